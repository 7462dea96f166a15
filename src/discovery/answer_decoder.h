#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace discovery {

// The kinds of device answer, in the order they are tested.
enum class AnswerKind {
    Fp7,       // controller CPU: starts with 88 C0 00
    Answer84,  // operator panel: exactly 84 bytes
    Answer148, // operator panel or communicator unit: exactly 148 bytes
    Answer406, // exactly 406 bytes
    Fpweb2,    // FPWEB2 unit: 121 to 149 bytes with a space at offset 5
};

// One device-list row that an answer yields (the address is the sender's, added by the caller).
struct DecodedRow
{
    AnswerKind kind;
    // Only controller CPU answers carry a port; it is empty when the answer stops before it.
    std::optional<QString> port;
    QString unit;

    friend bool operator==(const DecodedRow&, const DecodedRow&) = default;
};

// The rows one datagram yields, in the order they go into the list: a CPU row first, then
// the row of its length's kind, then an FPWEB2 row. Empty for anything that is not an answer.
// Reads no byte outside `answer`; bytes outside printable ASCII in names are kept as Latin-1.
QList<DecodedRow> decodeAnswer(const QByteArray& answer);

// The printable text of bytes 62 to the end: printable ASCII kept, each run of other bytes
// shown as one space.
QString printableText(const QByteArray& answer);

} // namespace discovery
