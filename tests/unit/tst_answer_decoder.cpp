/*
 * Tests discovery::decodeAnswer, which turns one received answer into an ordered list of
 * DecodedRow entries of kind Fp7, Answer84, Answer148, Answer406 or Fpweb2. The helpers build
 * answers byte by byte: fp7 lays out a CPU answer, sized gives a zero-filled answer of a set
 * length with text from index 61, and fpweb2 with fpweb2Words builds answers of space-separated
 * words. Each _data function fills a table that its slot feeds to decodeAnswer, comparing rows,
 * ports or unit text. The last pair decodes random and filled payloads at edge lengths and checks
 * only the shape of the result.
 */
#include "discovery/answer_decoder.h"

#include <QRandomGenerator>
#include <QTest>

using discovery::AnswerKind;
using discovery::DecodedRow;

// Registers DecodedRow with the meta-type system so that it and QList<DecodedRow> can be used as
// QTest::addColumn and QFETCH types.
Q_DECLARE_METATYPE(DecodedRow)

namespace {

// A controller CPU answer with every field present.
QByteArray fp7(quint8 dhcp, quint16 port, quint8 mode, const QByteArray& name)
{
    // Header bytes 0 and 1, DHCP flag at index 3, port at 24 to 25, mode at 26 and name length at
    // 31. The name follows from index 32, so a name of n bytes gives 32 + n bytes, for example 35
    // for "CPU".
    QByteArray a(32, '\0');
    a[0] = char(0x88);
    a[1] = char(0xC0);
    a[3] = char(dhcp);
    // The port is stored big-endian: 8080 is 0x1F90, giving byte 24 = 0x1F and byte 25 = 0x90.
    a[24] = char(port >> 8);
    a[25] = char(port & 0xFF);
    a[26] = char(mode);
    // The name length fits one byte, so names longer than 255 bytes would wrap here.
    a[31] = char(name.size());
    return a + name;
}

// `length` zero bytes with `tail` from byte 62 on and `patches` (offset, bytes) written over.
QByteArray sized(int length, const QByteArray& tail = {}, const QList<QPair<int, QByteArray>>& patches = {})
{
    QByteArray a(length, '\0');
    // Index 61 is byte 62 when counting from one. A tail longer than length - 61 grows the array
    // past `length`, and the truncate below cuts it back.
    a.replace(61, tail.size(), tail);
    a.truncate(length);
    // Patches are applied after the tail, so a patch at index 61 or later overwrites tail bytes.
    for (const auto& [offset, bytes] : patches)
        a.replace(offset, bytes.size(), bytes);
    return a;
}

// An FPWEB2 answer made of `words` joined by single spaces, the last word padded with 'z'
// up to `length` bytes.
QByteArray fpweb2(QList<QByteArray> words, int length = 130)
{
    QByteArray a = words.join(' ');
    // An answer whose joined words already reach `length` is left as it is, not shortened.
    if (a.size() < length)
        a += QByteArray(length - a.size(), 'z');
    return a;
}

// Word 0 (the ID, five bytes so that byte 6 is the separating space), words 1 to 8, then
// `project` words, then the 13 words after the project.
QList<QByteArray> fpweb2Words(const QByteArray& id, const QList<QByteArray>& project)
{
    // With ID "ID001" and project {"P"} this gives 5 + 8 * 3 + 2 + 10 * 3 + 3 * 4 = 73 bytes
    // before padding, and 23 words in all.
    QList<QByteArray> words{id};
    for (int i = 1; i <= 8; ++i)
        words << "w" + QByteArray::number(i);
    words << project;
    for (int i = 0; i < 13; ++i)
        words << "t" + QByteArray::number(i);
    return words;
}

// A null QString port compares equal to an empty one, so the "header alone" row still matches a
// decoder that fills the port with empty text.
DecodedRow cpu(const QString& port, const QString& unit)
{
    return {AnswerKind::Fp7, port, unit};
}
// Rows other than Fp7 carry no port, which anyPayloadDecodesSafely also checks.
DecodedRow row(AnswerKind kind, const QString& unit)
{
    return {kind, std::nullopt, unit};
}

// Unit texts the decoder is expected to use in place of the printable text: hm510 for UN30, hm504
// for UN31, then un74, un65, un60 and un70 for the 148-byte codes.
const QString hm510 = QStringLiteral("HMI device class HM510/HM513 (WinCE)");
const QString hm504 = QStringLiteral("HMI device class HM504/HM507 (WinCE)");
const QString un74 = QStringLiteral("FP - Industry 4.0 Communicator FP-I4C");
const QString un65 = QStringLiteral("HMI device class HMx707/HMx710/HMx715/HMx721");
const QString un60 = QStringLiteral("HMI device HMe04/HMe07/HMe10");
const QString un70 = QStringLiteral("HMI device HMx705");

} // namespace

namespace QTest {
template <>
char* toString(const DecodedRow& r)
{
    // Indexed by int(r.kind), so the entries must follow the enum's order, Fp7 first through
    // Fpweb2.
    static const char* const kinds[] = {"Fp7", "Answer84", "Answer148", "Answer406", "Fpweb2"};
    const QString port = r.port ? QStringLiteral("\"%1\"").arg(*r.port) : QStringLiteral("none");
    // QTest frees the returned string with delete[], which is why it is copied with qstrdup.
    return qstrdup(QStringLiteral("{%1, port %2, \"%3\"}").arg(QLatin1String(kinds[int(r.kind)]), port, r.unit).toUtf8());
}
} // namespace QTest

class TestAnswerDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindsAndOrder_data();
    void kindsAndOrder();
    void cpuFields_data();
    void cpuFields();
    void unitCodes_data();
    void unitCodes();
    void printableText_data();
    void printableText();
    void fpweb2Project_data();
    void fpweb2Project();
    void anyPayloadDecodesSafely_data();
    void anyPayloadDecodesSafely();
};

void TestAnswerDecoder::kindsAndOrder_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QList<DecodedRow>>("rows");

    // 76 bytes of words padded to 148: long enough for Answer148 and inside the FPWEB2 length
    // window, so both rows are expected.
    const QByteArray webWords = fpweb2(fpweb2Words("ID001", {"Proj"}), 148);

    QTest::newRow("empty") << QByteArray() << QList<DecodedRow>{};
    // Fewer than the three header bytes gives no CPU row.
    QTest::newRow("header cut at two bytes") << QByteArray("\x88\xC0", 2) << QList<DecodedRow>{};
    QTest::newRow("header alone") << QByteArray("\x88\xC0\x00", 3)
                                  << QList<DecodedRow>{cpu(QString(), QStringLiteral(", mode = other, DHCP=other"))};
    // The third header byte must be zero for a CPU row.
    QTest::newRow("header with other third byte") << QByteArray("\x88\xC0\x01", 3) << QList<DecodedRow>{};
    QTest::newRow("request 9090") << QByteArray("\x88\x40\x00", 3) << QList<DecodedRow>{};
    QTest::newRow("request 8001") << QByteArray("0 1 ") << QList<DecodedRow>{};
    QTest::newRow("request 991") << QByteArray("WhereAreYou.02") << QList<DecodedRow>{};
    // Only exactly 84 bytes gives an Answer84 row; 83 and 85 give nothing.
    QTest::newRow("83 bytes") << sized(83, "UN30") << QList<DecodedRow>{};
    QTest::newRow("85 bytes") << sized(85, "UN30") << QList<DecodedRow>{};
    // The 23 text bytes are "Panel" followed by 18 zeros; the zero run becomes one trailing space.
    QTest::newRow("84 bytes") << sized(84, "Panel") << QList<DecodedRow>{row(AnswerKind::Answer84, "Panel ")};
    // 148 bytes with no space at index 5 fail the FPWEB2 test, leaving only Answer148.
    QTest::newRow("148 bytes, no space at byte 6")
        << sized(148, "Comm") << QList<DecodedRow>{row(AnswerKind::Answer148, "Comm ")};
    QTest::newRow("406 bytes") << sized(406, "X") << QList<DecodedRow>{row(AnswerKind::Answer406, "X ")};
    QTest::newRow("405 bytes") << sized(405, "X") << QList<DecodedRow>{};
    // FPWEB2 is expected only for lengths 121 to 149; the rows at 120 and 150 mark both edges.
    QTest::newRow("120 bytes with space") << fpweb2(fpweb2Words("ID001", {"P"}), 120) << QList<DecodedRow>{};
    QTest::newRow("121 bytes with space")
        << fpweb2(fpweb2Words("ID001", {"P"}), 121)
        << QList<DecodedRow>{row(AnswerKind::Fpweb2, "FPWEB2, ID=ID001, Project=P")};
    QTest::newRow("149 bytes with space")
        << fpweb2(fpweb2Words("ID001", {"P"}), 149)
        << QList<DecodedRow>{row(AnswerKind::Fpweb2, "FPWEB2, ID=ID001, Project=P")};
    QTest::newRow("150 bytes with space") << fpweb2(fpweb2Words("ID001", {"P"}), 150) << QList<DecodedRow>{};
    // A six-byte ID moves the first space to index 6, so index 5 is '2' and no row results.
    QTest::newRow("130 bytes, byte 6 not a space")
        << fpweb2(fpweb2Words("ID0012", {"P"}), 130) << QList<DecodedRow>{};
    // Bytes 62 to 148 of the FPWEB2 words: the end of " t9", then " t10 t11 t12" and the 'z' filling.
    QTest::newRow("148 bytes with space: panel then FPWEB2")
        << webWords
        << QList<DecodedRow>{row(AnswerKind::Answer148, QStringLiteral(" t9 t10 t11 t12") + QString(72, u'z')),
                             row(AnswerKind::Fpweb2, "FPWEB2, ID=ID001, Project=Proj")};

    // A CPU answer of a panel's length: its own row first, then the length's row, whose text
    // does not carry the CPU's unit name.
    QByteArray cpu84 = fp7(1, 8080, 1, "CPU") + QByteArray(84 - 35, '\0');
    // Index 61 is where the Answer84 text starts, so "Tail" becomes the whole row text.
    cpu84.replace(61, 4, "Tail");
    QTest::newRow("CPU answer of 84 bytes")
        << cpu84
        << QList<DecodedRow>{cpu("8080", "CPU, mode=RUN, DHCP=on"), row(AnswerKind::Answer84, "Tail ")};
    QByteArray cpu84Code = cpu84;
    // The code sits at index 40, before the text part, and still selects hm504: codes are looked
    // for in the whole answer.
    cpu84Code.replace(40, 4, "UN31");
    QTest::newRow("CPU answer of 84 bytes with unit code")
        << cpu84Code << QList<DecodedRow>{cpu("8080", "CPU, mode=RUN, DHCP=on"), row(AnswerKind::Answer84, hm504)};
    // 33 header and name bytes plus 115 'a' give 148. The text from index 61 is 87 'a', and too
    // few words leave the project empty.
    QByteArray cpu148 = fp7(0, 1, 0, "C") + QByteArray(148 - 33, 'a');
    cpu148[5] = ' ';
    // The ID is the first five bytes: 88 C0 00 00 00, taken over as Latin-1.
    const QString cpuId = QStringLiteral("\u0088\u00C0") + QString(3, QChar(0));
    QTest::newRow("CPU answer of 148 bytes with space: three rows")
        << cpu148
        << QList<DecodedRow>{cpu("1", "C, mode=Prog., DHCP=off"), row(AnswerKind::Answer148, QString(87, u'a')),
                             row(AnswerKind::Fpweb2, "FPWEB2, ID=" + cpuId + ", Project=")};
    // 406 - 61 = 345 bytes of 'b' make up the Answer406 text.
    QByteArray cpu406 = fp7(0, 1, 0, "C") + QByteArray(406 - 33, 'b');
    QTest::newRow("CPU answer of 406 bytes")
        << cpu406
        << QList<DecodedRow>{cpu("1", "C, mode=Prog., DHCP=off"),
                             row(AnswerKind::Answer406, QString(345, QLatin1Char('b')))};
    QByteArray cpu130 = fp7(0, 1, 0, "C") + QByteArray(130 - 33, 'c');
    // A space at index 5 lets the 130-byte CPU answer also pass the FPWEB2 check.
    cpu130[5] = ' ';
    QTest::newRow("CPU answer of FPWEB2 length")
        << cpu130
        << QList<DecodedRow>{cpu("1", "C, mode=Prog., DHCP=off"),
                             row(AnswerKind::Fpweb2, "FPWEB2, ID=" + cpuId + ", Project=")};
}

void TestAnswerDecoder::kindsAndOrder()
{
    QFETCH(QByteArray, answer);
    QFETCH(QList<DecodedRow>, rows);
    // Compares the whole row list, so both the set of kinds and their order must match.
    QCOMPARE(discovery::decodeAnswer(answer), rows);
}

void TestAnswerDecoder::cpuFields_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("unit");

    // 0x1F90 is 8080. A name equal to "FP7 CPU", ignoring case, shows " mode = -" whatever the
    // mode byte holds.
    QTest::newRow("plain CPU name, mode byte ignored") << fp7(1, 0x1F90, 0, "FP7 CPU") << "8080"
                                                       << "FP7 CPU, mode = -, DHCP=on";
    QTest::newRow("plain CPU name in mixed case") << fp7(0, 9094, 1, "fP7 cPu") << "9094"
                                                  << "fP7 cPu, mode = -, DHCP=off";
    QTest::newRow("longer name is not the plain CPU") << fp7(0, 1, 1, "FP7 CPU2") << "1"
                                                      << "FP7 CPU2, mode=RUN, DHCP=off";
    QTest::newRow("program mode") << fp7(0, 8080, 0, "Line 4") << "8080" << "Line 4, mode=Prog., DHCP=off";
    // Mode 0x81 and DHCP 2 are neither 0 nor 1, so both read as other.
    QTest::newRow("other mode and DHCP") << fp7(2, 65535, 0x81, "X") << "65535" << "X, mode = other, DHCP=other";
    QTest::newRow("port zero, no leading zeros") << fp7(1, 0x0050, 1, "X") << "80" << "X, mode=RUN, DHCP=on";
    QTest::newRow("port 0") << fp7(1, 0, 1, "X") << "0" << "X, mode=RUN, DHCP=on";
    QTest::newRow("empty name") << fp7(1, 8080, 1, "") << "8080" << ", mode=RUN, DHCP=on";
    QTest::newRow("name bytes outside ASCII, kept as Latin-1")
        << fp7(1, 8080, 1, QByteArray("\xC4\x00\x80\xFF", 4)) << "8080"
        << QString::fromLatin1(QByteArray("\xC4\x00\x80\xFF", 4)) + ", mode=RUN, DHCP=on";
    QTest::newRow("bytes after the name not read") << fp7(1, 8080, 1, "AB") + "CD" << "8080" << "AB, mode=RUN, DHCP=on";

    // Answers that stop early.
    const QByteArray full = fp7(1, 0x1F90, 1, "NAME");
    // Four bytes keep the DHCP byte (1, on); the missing port gives empty text and the missing
    // mode reads as other.
    QTest::newRow("stops after the DHCP byte") << full.left(4) << "" << ", mode = other, DHCP=on";
    QTest::newRow("stops before the port") << full.left(24) << "" << ", mode = other, DHCP=on";
    // With only byte 24 present the port is that byte alone: 0x1F gives "31".
    QTest::newRow("only the port's first byte") << full.left(25) << "31" << ", mode = other, DHCP=on";
    QTest::newRow("stops before the mode byte") << full.left(26) << "8080" << ", mode = other, DHCP=on";
    QTest::newRow("stops before the name length") << full.left(31) << "8080" << ", mode=RUN, DHCP=on";
    QTest::newRow("stops after the name length") << full.left(32) << "8080" << ", mode=RUN, DHCP=on";
    // Name length 4 with only 2 name bytes present gives "NA", not a failure.
    QTest::newRow("name length runs past the end") << full.left(34) << "8080" << "NA, mode=RUN, DHCP=on";
    QByteArray named255 = full;
    named255[31] = char(255);
    QTest::newRow("name length 255, four bytes there") << named255 << "8080" << "NAME, mode=RUN, DHCP=on";
    // left(38) keeps 32 + 6 bytes, "FP7 CP", which no longer matches the plain name, so the RUN
    // mode is shown.
    QTest::newRow("plain CPU name cut short is not the plain CPU")
        << fp7(0, 1, 1, "FP7 CPU").left(38) << "1" << "FP7 CP, mode=RUN, DHCP=off";
}

void TestAnswerDecoder::cpuFields()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, port);
    QFETCH(QString, unit);
    const QList<DecodedRow> rows = discovery::decodeAnswer(answer);
    // Every answer here must fall outside the panel and FPWEB2 lengths, or a second row would
    // appear.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).kind, AnswerKind::Fp7);
    QVERIFY(rows.at(0).port.has_value());
    QCOMPARE(*rows.at(0).port, port);
    QCOMPARE(rows.at(0).unit, unit);
}

void TestAnswerDecoder::unitCodes_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("unit");

    // No tail, so the text part is all zeros; a found code replaces the text as the unit.
    QTest::newRow("84: UN30") << sized(84, {}, {{10, "UN30"}}) << hm510;
    QTest::newRow("84: UN31") << sized(84, {}, {{10, "UN31"}}) << hm504;
    // UN30 wins over UN31 wherever each one sits.
    QTest::newRow("84: UN31 before UN30") << sized(84, {}, {{10, "UN31"}, {20, "UN30"}}) << hm510;
    QTest::newRow("84: UN30 before UN31") << sized(84, {}, {{10, "UN30"}, {20, "UN31"}}) << hm510;
    QTest::newRow("84: lower case") << sized(84, {}, {{10, "un31"}}) << hm504;
    QTest::newRow("84: mixed case") << sized(84, {}, {{10, "uN30"}}) << hm510;
    QTest::newRow("84: at the very start") << sized(84, {}, {{0, "UN30"}}) << hm510;
    QTest::newRow("84: at the very end") << sized(84, {}, {{80, "UN31"}}) << hm504;
    QTest::newRow("84: in the printable part") << sized(84, "xxUN31yy") << hm504;
    QTest::newRow("84: codes of the other length ignored") << sized(84, "UN74") << "UN74 ";
    QTest::newRow("84: cut code is no code") << sized(84, "UN3 0") << "UN3 0 ";
    QTest::newRow("148: UN70") << sized(148, {}, {{100, "UN70"}}) << un70;
    // For 148 bytes the precedence is UN74, then UN65, then UN60, then UN70, whatever the offsets.
    QTest::newRow("148: UN60 over UN70") << sized(148, {}, {{100, "UN70"}, {8, "UN60"}}) << un60;
    QTest::newRow("148: UN65 over UN60") << sized(148, {}, {{100, "UN60"}, {8, "UN65"}}) << un65;
    QTest::newRow("148: UN74 over UN70") << sized(148, {}, {{100, "UN70"}, {8, "UN74"}}) << un74;
    QTest::newRow("148: UN74 over all") << sized(148, {}, {{8, "UN70"}, {20, "UN60"}, {30, "UN65"}, {40, "UN74"}})
                                        << un74;
    QTest::newRow("148: lower case un65") << sized(148, {}, {{144, "un65"}}) << un65;
    QTest::newRow("148: codes of the other length ignored") << sized(148, "UN30") << "UN30 ";
    // 406-byte answers use no codes; the text stays as it is.
    QTest::newRow("406: no codes at all") << sized(406, "UN74") << "UN74 ";
}

void TestAnswerDecoder::unitCodes()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, unit);
    const QList<DecodedRow> rows = discovery::decodeAnswer(answer);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).unit, unit);
}

void TestAnswerDecoder::printableText_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("text");

    // The tail fills all 23 text bytes: "AB", three zeros, "C", then 17 zeros, giving "AB C ".
    QTest::newRow("letters, zero run, letter, zero run")
        << sized(84, QByteArray("AB\0\0\0C", 6) + QByteArray(17, '\0')) << "AB C ";
    QTest::newRow("non-printable first byte") << sized(84, QByteArray("\x01" "AB", 3)) << " AB ";
    // A printed space is kept and the zero after it adds another, so spaces are not merged.
    QTest::newRow("space then zero gives two spaces") << sized(84, QByteArray("A \0B", 4)) << "A  B ";
    // 0x7F is not printable and becomes a space like the zeros.
    QTest::newRow("printable ASCII ends at 7E") << sized(84, QByteArray("~\x7F~", 3)) << "~ ~ ";
    QTest::newRow("control byte 1F") << sized(84, QByteArray("a\x1F" "b", 3)) << "a b ";
    QTest::newRow("bytes from 80 up") << sized(84, QByteArray("a\x80\xFF\xE9" "b", 5)) << "a b ";
    QTest::newRow("all 23 bytes printable") << sized(84, QByteArray(23, 'q')) << QString(23, QLatin1Char('q'));
    // The 61 'Z' bytes lie at indexes 0 to 60, all before the text part.
    QTest::newRow("nothing before byte 62") << sized(84, QByteArray(23, 'q'), {{0, QByteArray(61, 'Z')}})
                                            << QString(23, QLatin1Char('q'));
    // The patch at index 61 overwrites the first tail byte, so the text starts with "Y".
    QTest::newRow("byte 62 is the first") << sized(84, QByteArray(23, 'q'), {{60, "Z"}, {61, "Y"}})
                                          << "Y" + QString(22, QLatin1Char('q'));
    // An all-zero text part collapses to a single space.
    QTest::newRow("148 bytes, all zero") << sized(148) << " ";
    QTest::newRow("406 bytes, 345 printable") << sized(406, QByteArray(345, '.')) << QString(345, QLatin1Char('.'));
}

void TestAnswerDecoder::printableText()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, text);
    const QList<DecodedRow> rows = discovery::decodeAnswer(answer);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).unit, text);
}

void TestAnswerDecoder::fpweb2Project_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("unit");

    QList<QByteArray> tooFew = fpweb2Words("ID001", {"P"});
    // Index 9 is the project word, leaving 22 words and an empty project.
    tooFew.removeAt(9); // 22 words
    QTest::newRow("22 words: no project") << fpweb2(tooFew) << "FPWEB2, ID=ID001, Project=";
    QTest::newRow("23 words: word 9 alone") << fpweb2(fpweb2Words("ID001", {"Mill"})) << "FPWEB2, ID=ID001, Project=Mill";
    QTest::newRow("several words") << fpweb2(fpweb2Words("ID001", {"Hall", "2", "Press"}))
                                   << "FPWEB2, ID=ID001, Project=Hall 2 Press";
    QTest::newRow("trailing 8 of a word") << fpweb2(fpweb2Words("ID001", {"Line", "18"}))
                                          << "FPWEB2, ID=ID001, Project=Line 1";
    QTest::newRow("only one 8 removed") << fpweb2(fpweb2Words("ID001", {"88"})) << "FPWEB2, ID=ID001, Project=8";
    QTest::newRow("project 8 alone") << fpweb2(fpweb2Words("ID001", {"8"})) << "FPWEB2, ID=ID001, Project=";
    QTest::newRow("8 inside stays") << fpweb2(fpweb2Words("ID001", {"8x"})) << "FPWEB2, ID=ID001, Project=8x";
    // Each empty word shows as one space and words are joined by single spaces: "A", " ", " ", "
    // ", "B" gives three spaces.
    QTest::newRow("empty word inside") << fpweb2(fpweb2Words("ID001", {"A", "", "B"}))
                                       << "FPWEB2, ID=ID001, Project=A   B";
    QTest::newRow("empty last word") << fpweb2(fpweb2Words("ID001", {"A", ""})) << "FPWEB2, ID=ID001, Project=A  ";
    QTest::newRow("empty only word") << fpweb2(fpweb2Words("ID001", {""})) << "FPWEB2, ID=ID001, Project= ";
    // The five ID bytes hold no space, so the separator stays at index 5; bytes map to Latin-1 one
    // for one.
    QTest::newRow("bytes outside ASCII kept as Latin-1")
        << fpweb2(fpweb2Words("\xC9t\xE9\x01\xFF", {"Caf\xE9", QByteArray("\x00\x7F", 2)}))
        << QStringLiteral("FPWEB2, ID=\u00C9t\u00E9\u0001\u00FF, Project=Caf\u00E9 ") + QString::fromLatin1("\0\x7F", 2);
    // 23 words: an empty ID, "abcd", w1 to w7, project "P", then t0 to t12. Spaces fall at index 0
    // and 5, and the ID is the empty word before the first space.
    QTest::newRow("leading space: empty ID")
        << fpweb2(QList<QByteArray>{""} + fpweb2Words("abcd", {"P"}).mid(0, 8) + QList<QByteArray>{"P"}
                  + fpweb2Words("x", {}).mid(9))
        << "FPWEB2, ID=, Project=P";
}

void TestAnswerDecoder::fpweb2Project()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, unit);
    // Guards the test data: each row must lie in the FPWEB2 length window, and the size is printed
    // on failure.
    QVERIFY2(answer.size() > 120 && answer.size() < 150, QByteArray::number(answer.size()));
    QCOMPARE(answer.at(5), ' ');
    const QList<DecodedRow> rows = discovery::decodeAnswer(answer);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).kind, AnswerKind::Fpweb2);
    // FPWEB2 rows never carry a port.
    QCOMPARE(rows.at(0).port, std::nullopt);
    QCOMPARE(rows.at(0).unit, unit);
}

void TestAnswerDecoder::anyPayloadDecodesSafely_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("cpuHeader");
    QTest::addColumn<char>("fill");

    // Lengths sit on either side of each field and length limit the other tests use: header, port,
    // mode, name length, text start, 84, the FPWEB2 window, 148 and 406.
    const int lengths[] = {0, 1, 2, 3, 4, 24, 25, 26, 27, 31, 32, 33, 61, 62, 83, 84, 85, 120, 121, 147,
                           148, 149, 150, 405, 406, 407, 1500, 65507};
    for (int length : lengths) {
        QTest::addRow("%d random", length) << length << false << '\0';
        QTest::addRow("%d random after CPU header", length) << length << true << '\0';
        QTest::addRow("%d spaces after CPU header", length) << length << true << ' ';
        QTest::addRow("%d bytes FF", length) << length << false << '\xFF';
    }
}

void TestAnswerDecoder::anyPayloadDecodesSafely()
{
    QFETCH(int, length);
    QFETCH(bool, cpuHeader);
    QFETCH(char, fill);

    // Seeded from the length and the header flag, so every row gets the same bytes on each run.
    QRandomGenerator random(quint32(length) * 7919u + (cpuHeader ? 1u : 0u));
    QByteArray answer(length, fill);
    // A fill of zero stands for random bytes; spaces and 0xFF are kept as they are.
    if (fill == '\0') {
        for (char& c : answer)
            c = char(random.bounded(256));
    }
    if (cpuHeader)
        answer.replace(0, qMin(3, length), QByteArray("\x88\xC0\x00", 3).left(length));

    // Decoded from storage of exactly `length` bytes: nothing may rely on a terminator.
    const QByteArray exact = QByteArray::fromRawData(answer.constData(), answer.size());
    const QList<DecodedRow> rows = discovery::decodeAnswer(exact);

    // At most one row per kind family, and kinds must rise in enum order, matching the order
    // kindsAndOrder expects.
    QVERIFY(rows.size() <= 3);
    for (qsizetype i = 1; i < rows.size(); ++i)
        QVERIFY(int(rows.at(i - 1).kind) < int(rows.at(i).kind));
    const bool hasCpuRow = !rows.isEmpty() && rows.first().kind == AnswerKind::Fp7;
    // A CPU row appears exactly when the full three-byte header is present.
    QCOMPARE(hasCpuRow, cpuHeader && length >= 3);
    for (const DecodedRow& r : rows)
        QCOMPARE(r.port.has_value(), r.kind == AnswerKind::Fp7);
    // Any 406-byte answer must end with its Answer406 row, whatever its bytes.
    if (length == 406)
        QCOMPARE(rows.last().kind, AnswerKind::Answer406);
}

// Runs the tests without creating a QApplication.
QTEST_APPLESS_MAIN(TestAnswerDecoder)
#include "tst_answer_decoder.moc"
