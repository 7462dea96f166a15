/*
 * Turns one datagram from a device into device-list rows. decodeAnswer checks the CPU header, then
 * the exact length, then the length-and-space pattern, and hands the bytes to one decoder per
 * kind. Each decoder builds the unit text from the bytes and their length alone. Every decoder
 * checks the answer's size before it reads at an offset, and printableText serves the kinds whose
 * text has no fixed layout.
 */
#include "discovery/answer_decoder.h"

#include "discovery/text_rules.h"

#include <array>

namespace discovery {

namespace {

constexpr char fp7Header[] = "\x88\xC0\x00";
constexpr qsizetype fp7HeaderSize = 3;
constexpr qsizetype printableStart = 61; // offset of byte 62

// Whether the four-byte code occurs anywhere in the answer, ASCII letter case aside.
bool containsCode(const QByteArray& answer, const char* code)
{
    const QByteArrayView wanted(code, 4);
    // Answers shorter than four bytes never enter the loop and find no code.
    for (qsizetype i = 0; i + 4 <= answer.size(); ++i) {
        if (equalsIgnoringAsciiCase(QByteArrayView(answer).sliced(i, 4), wanted))
            return true;
    }
    return false;
}

quint8 byteAt(const QByteArray& answer, qsizetype offset)
{
    // QByteArray::at gives a signed char, and the cast keeps bytes above 0x7F as 128 to 255.
    // Callers check the offset against the size first.
    return quint8(answer.at(offset));
}

DecodedRow decodeFp7(const QByteArray& answer)
{
    const qsizetype n = answer.size();

    QByteArray name;
    if (n > 31) {
        // The byte at offset 31 gives the name length, and mid clips it, so a length of 20 in a
        // 40-byte answer yields 8 bytes.
        const qsizetype length = byteAt(answer, 31);
        name = answer.mid(32, length); // shorter when the answer ends first, empty past its end
    }

    // Port: offsets 24 and 25, most significant first; just offset 24 when 25 is missing,
    // and no port at all when the answer stops before it.
    QString port;
    if (n > 25)
        port = QString::number((uint(byteAt(answer, 24)) << 8) | byteAt(answer, 25));
    else if (n > 24)
        port = QString::number(byteAt(answer, 24));

    QString mode = QStringLiteral("mode = other");
    if (n > 26) {
        switch (byteAt(answer, 26)) {
        case 0x00: mode = QStringLiteral("mode=Prog."); break;
        case 0x01: mode = QStringLiteral("mode=RUN"); break;
        default: break;
        }
    }
    // A match on this whole name, in any ASCII case, replaces whatever byte 26 gave.
    if (equalsIgnoringAsciiCase(name, "FP7 CPU"))
        mode = QStringLiteral("mode = -");

    QString dhcp = QStringLiteral("DHCP=other");
    if (n > 3) {
        switch (byteAt(answer, 3)) {
        case 0x00: dhcp = QStringLiteral("DHCP=off"); break;
        case 0x01: dhcp = QStringLiteral("DHCP=on"); break;
        default: break;
        }
    }

    const QString unit = QString::fromLatin1(name) + QStringLiteral(", ") + mode + QStringLiteral(", ") + dhcp;
    return {AnswerKind::Fp7, port, unit};
}

DecodedRow decodeAnswer84(const QByteArray& answer)
{
    QString unit;
    if (containsCode(answer, "UN30"))
        unit = QStringLiteral("HMI device class HM510/HM513 (WinCE)");
    else if (containsCode(answer, "UN31"))
        unit = QStringLiteral("HMI device class HM504/HM507 (WinCE)");
    else
        unit = printableText(answer);
    return {AnswerKind::Answer84, std::nullopt, unit};
}

DecodedRow decodeAnswer148(const QByteArray& answer)
{
    // Highest precedence first: the first code found decides.
    struct UnitCode
    {
        const char* code;
        const char* text;
    };
    static const std::array<UnitCode, 4> codes{{
        {"UN74", "FP - Industry 4.0 Communicator FP-I4C"},
        {"UN65", "HMI device class HMx707/HMx710/HMx715/HMx721"},
        {"UN60", "HMI device HMe04/HMe07/HMe10"},
        {"UN70", "HMI device HMx705"},
    }};
    // The table order, not the position in the answer, decides when several codes occur.
    for (const UnitCode& c : codes) {
        if (containsCode(answer, c.code))
            return {AnswerKind::Answer148, std::nullopt, QString::fromLatin1(c.text)};
    }
    return {AnswerKind::Answer148, std::nullopt, printableText(answer)};
}

DecodedRow decodeFpweb2(const QByteArray& answer)
{
    const QList<QByteArray> words = answer.split(' ');
    const qsizetype wordCount = words.size();
    // Words 9 to wordCount - 14 form the project. For example, 25 words give words 9, 10 and 11,
    // and fewer than 23 words give an empty project.
    const qsizetype last = wordCount - 14;

    QByteArray project;
    for (qsizetype i = 9; i <= last; ++i) {
        const QByteArray& word = words.at(i);
        project += word.isEmpty() ? QByteArray(" ") : word;
        if (i != last)
            project += ' ';
    }
    if (project.endsWith('8'))
        project.chop(1);

    // QByteArray::split returns at least one part, so word 0 always exists.
    const QString unit = QStringLiteral("FPWEB2, ID=") + QString::fromLatin1(words.at(0)) + QStringLiteral(", Project=")
                         + QString::fromLatin1(project);
    return {AnswerKind::Fpweb2, std::nullopt, unit};
}

} // namespace

QString printableText(const QByteArray& answer)
{
    QByteArray text;
    const qsizetype n = answer.size();
    if (n > printableStart)
        text.reserve(n - printableStart);
    // Starts false, so a leading run of other bytes also shows as a space. From offset 61, the
    // bytes 'A', 0x00, 0x0A, 'B' give "A B".
    bool spaceShown = false;
    for (qsizetype i = printableStart; i < n; ++i) {
        const quint8 b = byteAt(answer, i);
        if (b >= 0x20 && b <= 0x7E) {
            text += char(b);
            spaceShown = false;
        } else if (!spaceShown) {
            text += ' ';
            spaceShown = true;
        }
    }
    return QString::fromLatin1(text);
}

QList<DecodedRow> decodeAnswer(const QByteArray& answer)
{
    QList<DecodedRow> rows;
    const qsizetype n = answer.size();

    if (n >= fp7HeaderSize && answer.startsWith(QByteArray::fromRawData(fp7Header, fp7HeaderSize)))
        rows.append(decodeFp7(answer));

    // Each kind below starts from an empty unit text, even after a CPU row.
    if (n == 84)
        rows.append(decodeAnswer84(answer));
    else if (n == 148)
        rows.append(decodeAnswer148(answer));
    else if (n == 406)
        rows.append({AnswerKind::Answer406, std::nullopt, printableText(answer)});

    // More than 120 bytes makes offset 5 readable. A 148-byte answer with a space there yields
    // both a 148-byte row and an FPWEB2 row.
    if (n > 120 && n < 150 && answer.at(5) == ' ')
        rows.append(decodeFpweb2(answer));

    return rows;
}

} // namespace discovery
