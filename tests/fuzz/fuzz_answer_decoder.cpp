// Feeds arbitrary datagrams to the answer decoder. Besides crashes and reads past the end
// (AddressSanitizer), it stops on rows that break the decoder's own promises.
#include "discovery/answer_decoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using discovery::AnswerKind;

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "answer decoder: %s\n", what);
        std::abort();
    }
}

bool printableOnly(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // No copy: the decoder sees exactly `size` bytes with nothing after them.
    const QByteArray answer = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<discovery::DecodedRow> rows = discovery::decodeAnswer(answer);

    const bool cpuHeader = size >= 3 && data[0] == 0x88 && data[1] == 0xC0 && data[2] == 0x00;
    const bool web = size > 120 && size < 150 && data[5] == ' ';
    const qsizetype expected = (cpuHeader ? 1 : 0) + (size == 84 || size == 148 || size == 406 ? 1 : 0) + (web ? 1 : 0);
    require(rows.size() == expected, "wrong number of rows");
    for (qsizetype i = 1; i < rows.size(); ++i)
        require(int(rows.at(i - 1).kind) < int(rows.at(i).kind), "rows out of order");

    for (const discovery::DecodedRow& row : rows) {
        require(row.port.has_value() == (row.kind == AnswerKind::Fp7), "port on a row that has none");
        switch (row.kind) {
        case AnswerKind::Fp7:
            require(row.unit.endsWith(QLatin1String("DHCP=on")) || row.unit.endsWith(QLatin1String("DHCP=off"))
                        || row.unit.endsWith(QLatin1String("DHCP=other")),
                    "CPU row without DHCP text");
            require(row.port->size() <= 5, "port text too long");
            require(row.unit.size() <= 255 + 2 + 12 + 2 + 10, "CPU unit text too long");
            break;
        case AnswerKind::Answer406:
            require(printableOnly(row.unit), "non-printable character in printable text");
            require(row.unit.size() <= 345, "printable text longer than its bytes");
            break;
        case AnswerKind::Answer84:
        case AnswerKind::Answer148:
            require(printableOnly(row.unit), "non-printable character in unit text");
            break;
        case AnswerKind::Fpweb2:
            require(row.unit.startsWith(QLatin1String("FPWEB2, ID=")), "FPWEB2 row without its prefix");
            // An empty word shows as a space plus its separator: at most two characters a byte.
            require(row.unit.size() <= 11 + 10 + 2 * qsizetype(size), "FPWEB2 text too long for its answer");
            break;
        }
    }
    return 0;
}
