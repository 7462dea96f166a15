/*
 * Tests VendorTable, which loads a TAB-separated file of MAC prefixes and vendor names and answers
 * vendorOf for the text of a MAC address. initTestCase runs scripts/make-vendor-file on the
 * installed IEEE registry and loads the result into m_registry, which the registry, file-form and
 * memory slots then read. Small in-memory files fix the load rules (line ends, byte-order marks,
 * length bounds, skipped lines) and the lookup rules (ASCII case, the earliest matching row in
 * file order), with most lookups also checked against testsupport::VendorRowsByScan, which walks
 * the rows. Further slots measure heap use through glibc's counters and check
 * PublishedVendorTable's waiting, the stop flag, and the script's failure when the registry is
 * absent.
 */
#include "common/oracles.h"
#include "discovery/vendor_table.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using discovery::VendorTable;

namespace {
// Where Debian's ieee-data package puts the registry; initTestCase stops at once if oui.csv is not
// there.
const QString RegistryDir = QStringLiteral("/usr/share/ieee-data");

// `text` in a UTF-16 encoding, led by its byte-order mark.
QByteArray utf16(QStringConverter::Encoding encoding, const QString& text)
{
    // WriteBom makes the encoder put the byte-order mark first, and the table picks the UTF-16
    // byte order from that mark, as the rows_data rows show.
    QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
    return encode(text);
}

// load's result is dropped here; the slots that care about it call load directly.
VendorTable loaded(const QByteArray& content)
{
    VendorTable table;
    table.load(content);
    return table;
}

// Bytes the allocator has handed out and not got back; -1 where that cannot be told (not
// glibc, or a sanitizer's allocator in its place).
qint64 heapInUse()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // mallinfo2 is glibc's allocator report: uordblks counts bytes in use in the arenas and hblkhd
    // bytes in separately mapped blocks, so their sum is what is in use.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

// `rows` lines shaped like the registry's: a MA-L, MA-M or MA-S prefix and a vendor name.
QByteArray registryLikeFile(int rows)
{
    // The fixed seed gives the same file on every run, so a size-bound failure can be repeated.
    QRandomGenerator random(99);
    QByteArray content;
    const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < rows; ++i) {
        QByteArray prefix;
        // Every fifth row gets 9 digits (MA-S), otherwise every seventh gets 7 (MA-M), and the
        // rest 6 (MA-L): i = 0 gives 9, i = 7 gives 7, and i = 35 gives 9 because the test for 5
        // comes first.
        const int digits = (i % 5 == 0) ? 9 : (i % 7 == 0) ? 7 : 6;
        for (int d = 0; d < digits; ++d) {
            // A hyphen goes before each even digit index after the first, so 6 digits come out as
            // "AB-CD-EF" and 9 as "AB-CD-EF-GH-I".
            if (d > 0 && d % 2 == 0)
                prefix += '-';
            prefix += hex[random.bounded(16)];
        }
        // Random prefixes can repeat, and repeats still become rows; the CR LF ends and long names
        // follow the shape of the registry's lines.
        content += prefix + '\t' + "Vendor " + QByteArray::number(i) + " Industrial Co., Ltd\r\n";
    }
    return content;
}
} // namespace

class TestVendorTable : public QObject
{
    Q_OBJECT

private:
    // Holds the made vendor file for the whole run; memoryBoundedByTheFile_data reads it again
    // from here.
    QTemporaryDir m_dir;
    VendorTable m_registry; // made from the IEEE registry by scripts/make-vendor-file

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(RegistryDir + QStringLiteral("/oui.csv")),
                 "The IEEE registry is missing: install Debian's ieee-data (scripts/setup does).");
        QVERIFY(m_dir.isValid());
        // QFINDTESTDATA gives an empty string when it cannot find the path, and the next check
        // turns that into a clear failure.
        const QString script = QFINDTESTDATA("../../scripts/make-vendor-file");
        QVERIFY2(!script.isEmpty(), "scripts/make-vendor-file not found");
        // The output takes the program's own file name, VendorFileName, inside the temporary
        // directory.
        const QString out = m_dir.filePath(QLatin1String(discovery::VendorFileName));
        QProcess make;
        make.start(script, {out});
        // waitForFinished returns false if the script fails to start or takes more than 60 s.
        QVERIFY(make.waitForFinished(60000));
        // Both a normal exit and exit code 0 are required, and the script's stderr becomes the
        // failure message.
        QVERIFY2(make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0,
                 make.readAllStandardError().constData());
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The load's result is not checked here; registry() later requires more than 40000 rows.
        m_registry.load(file.readAll());
    }

    // Rules of one small vendor file: content, a MAC address, the vendor it gets.
    void lookup_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("vendor");

        const QByteArray intel = "00-1B-21\tIntel Corporate\n";
        QTest::newRow("plain prefix") << intel << "00-1B-21-3A-4B-5C" << "Intel Corporate";
        QTest::newRow("no match") << intel << "00-1B-22-3A-4B-5C" << "";
        QTest::newRow("empty MAC") << intel << "" << "";
        // "00-1B-2" is shorter than the 8-character prefix, so it cannot begin with it.
        QTest::newRow("MAC shorter than prefix") << intel << "00-1B-2" << "";
        // The heading line is kept as an ordinary row, and ASCII case is ignored, so "mac prefix
        // 1" begins with "Mac Prefix" and gets the heading's "Vendor Name".
        QTest::newRow("heading loaded as row 0 matches its own text")
            << QByteArray("Mac Prefix\tVendor Name\n00-1B-21\tIntel\n") << "mac prefix 1" << "Vendor Name";
        QTest::newRow("heading does not hide the rows below")
            << QByteArray("Mac Prefix\tVendor Name\n00-1B-21\tIntel\n") << "00-1B-21-00-00-01" << "Intel";
        // Case is ignored in both directions: a lower-case prefix matches an upper-case MAC, and
        // the next row checks the reverse.
        QTest::newRow("lower-case prefix") << QByteArray("00-1b-2c\tLower\n") << "00-1B-2C-00-00-01" << "Lower";
        QTest::newRow("lower-case MAC") << QByteArray("00-1B-2C\tUpper\n") << "00-1b-2c-00-00-01" << "Upper";
        // Prefixes are compared as text, so a prefix written with colons can never begin a
        // hyphenated MAC.
        QTest::newRow("colon prefix never matches") << QByteArray("00:1B:21\tColons\n") << "00-1B-21-3A-4B-5C" << "";
        // Across the next three rows, the earliest matching row in file order wins whatever its
        // length, and a shorter row still serves the parts of its block that no earlier row
        // claims.
        QTest::newRow("top row wins over a longer lower one")
            << QByteArray("70-B3-D5\tIEEE Registration Authority\n70-B3-D5-F2-F\tTELEPLATFORMS\n")
            << "70-B3-D5-F2-F0-01" << "IEEE Registration Authority";
        QTest::newRow("longer top row wins")
            << QByteArray("70-B3-D5-F2-F\tTELEPLATFORMS\n70-B3-D5\tIEEE Registration Authority\n")
            << "70-B3-D5-F2-F0-01" << "TELEPLATFORMS";
        QTest::newRow("shorter row still serves the rest of its block")
            << QByteArray("70-B3-D5-F2-F\tTELEPLATFORMS\n70-B3-D5\tIEEE Registration Authority\n")
            << "70-B3-D5-F3-00-01" << "IEEE Registration Authority";
        // Repeating a prefix in another letter case does not replace the first row.
        QTest::newRow("same prefix twice: first wins, whatever the case")
            << QByteArray("00-1b-21\tFirst\n00-1B-21\tSecond\n") << "00-1B-21-00-00-01" << "First";
        // Only the second field is the name; anything after a further TAB is dropped.
        QTest::newRow("fields after the second TAB ignored")
            << QByteArray("00-1B-21\tIntel\tCorporate\tMY\n") << "00-1B-21-3A-4B-5C" << "Intel";
        QTest::newRow("CR LF ends leave no CR in the name")
            << QByteArray("00-1B-20\tA\r\n00-1B-21\tIntel\r\n") << "00-1B-21-3A-4B-5C" << "Intel";
        QTest::newRow("last line without an end") << QByteArray("00-1B-20\tA\n00-1B-21\tIntel") << "00-1B-21-3A"
                                                  << "Intel";
        QTest::newRow("UTF-8 name") << QByteArray("58-B5-68\tSECURITAS DIRECT ESPA\xC3\x91" "A, SAU\n")
                                    << "58-B5-68-01-02-03" << QString::fromUtf8("SECURITAS DIRECT ESPAÑA, SAU");
        // Without dropping the mark, the first prefix would start with U+FEFF and never match.
        QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBF" "00-1B-21\tIntel\n") << "00-1B-21-3A"
                                                 << "Intel";
        // A row with an empty prefix would begin every MAC; rows_data shows that such a line makes
        // no row.
        QTest::newRow("empty prefix names no one")
            << QByteArray("\tEveryone\n00-1B-21\tIntel\n") << "AA-BB-CC-DD-EE-FF" << "";
        QTest::newRow("line without TAB skipped")
            << QByteArray("just a note\n00-1B-21\tIntel\n") << "00-1B-21-3A" << "Intel";
        // An empty name gives the same empty result as no match at all.
        QTest::newRow("row without a vendor name") << QByteArray("00-1B-21\t\n") << "00-1B-21-3A" << "";
        // Each byte that is not valid UTF-8 becomes U+FFFD, so the name reads A, U+FFFD, B.
        QTest::newRow("bytes that are not UTF-8 read as U+FFFD")
            << QByteArray("00-1B-21\tA\xFF" "B\n") << "00-1B-21-3A" << QStringLiteral("A\uFFFDB");
        // Non-ASCII prefix letters match only in the same case: Ä matches Ä, while ä in the next
        // row does not.
        QTest::newRow("non-ASCII prefix, same letters") << QByteArray("\xC3\x84" "1\tUmlaut\n") << QStringLiteral("\u00C41-00")
                                                        << "Umlaut";
        QTest::newRow("non-ASCII letters keep their case")
            << QByteArray("\xC3\x84" "1\tUmlaut\n") << QStringLiteral("\u00E41-00") << "";
    }

    void lookup()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, mac);
        QFETCH(QString, vendor);
        const VendorTable table = loaded(content);
        QCOMPARE(table.vendorOf(mac), vendor);
        // The indexed lookup and the row-walking VendorRowsByScan must give the same vendor for
        // every row.
        QCOMPARE(testsupport::VendorRowsByScan(table).vendorOf(mac), vendor);
    }

    // Which prefixes some MAC address's text (00-1B-21-3A-4B-5C) can begin with.
    void macTextPrefix_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("canBegin");

        QTest::newRow("MA-L") << QByteArray("00-1B-21") << true;
        QTest::newRow("MA-M") << QByteArray("20-85-93-B") << true;
        QTest::newRow("MA-S") << QByteArray("70-B3-D5-F2-F") << true;
        // Hyphens must stand at indexes 2, 5, 8 and so on; any number of digits up to a full
        // address may come before the end.
        QTest::newRow("odd number of digits") << QByteArray("00-1B-2") << true;
        QTest::newRow("ends in a hyphen") << QByteArray("00-1B-") << true;
        QTest::newRow("one digit") << QByteArray("0") << true;
        // The full 17-character address is the longest text accepted; the 18- and 19-character
        // rows are refused.
        QTest::newRow("whole MAC address") << QByteArray("00-1B-21-3A-4B-5C") << true;
        // The table compares letters without regard to case.
        QTest::newRow("lower-case hex") << QByteArray("0a-1b-2c") << true;
        QTest::newRow("mixed-case hex") << QByteArray("aB-Cd-eF") << true;

        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("colons") << QByteArray("0A:1B:2C") << false;
        QTest::newRow("heading") << QByteArray("Mac Prefix") << false;
        QTest::newRow("no hyphens") << QByteArray("001B21") << false;
        // Moving a hyphen one place either way breaks the 2, 5, 8 pattern.
        QTest::newRow("hyphen one place early") << QByteArray("0-01B-21") << false;
        QTest::newRow("hyphen one place late") << QByteArray("001-B21") << false;
        QTest::newRow("two hyphens") << QByteArray("00--1B") << false;
        QTest::newRow("leading hyphen") << QByteArray("-00-1B") << false;
        QTest::newRow("hyphen alone") << QByteArray("-") << false;
        QTest::newRow("not hex") << QByteArray("00-1G-21") << false;
        QTest::newRow("trailing blank") << QByteArray("00-1B-21 ") << false;
        QTest::newRow("leading blank") << QByteArray(" 00-1B-21") << false;
        // The last three bytes are one fullwidth digit in UTF-8; only ASCII hex digits are
        // accepted.
        QTest::newRow("full-width digit") << QByteArray("00-1B-2\xEF\xBC\x91") << false;
        QTest::newRow("18 characters") << QByteArray("00-1B-21-3A-4B-5C-") << false;
        QTest::newRow("19 characters") << QByteArray("00-1B-21-3A-4B-5C-6") << false;
    }

    void macTextPrefix()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(bool, canBegin);
        QCOMPARE(discovery::canBeginMacText(prefix), canBegin);
        if (!canBegin)
            return;
        // And the table does find it at the start of a MAC address's text as the program shows
        // it: upper case, the rest of the address after it.
        QString mac = QStringLiteral("00-00-00-00-00-00");
        // The all-zero MAC's first prefix.size() characters are replaced by the prefix in upper
        // case: "00-1B-" gives "00-1B-00-00-00-00", and "0a-1b-2c" gives "0A-1B-2C-00-00-00".
        mac.replace(0, prefix.size(), QString::fromLatin1(prefix).toUpper());
        QCOMPARE(loaded(prefix + "\tFound\n").vendorOf(mac), QStringLiteral("Found"));
    }

    // Whether a loaded file has a row that can name a device's vendor; each load starts
    // afresh, after one that had such a row.
    void namesAnyMac_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("namesAnyMac");

        QTest::newRow("vendor lines") << QByteArray("00-1B-21\tIntel\r\n00-0E-8C\tSiemens AG\r\n") << true;
        QTest::newRow("lower-case prefixes") << QByteArray("00-1b-21\tIntel\n") << true;
        // One good line is enough, even when it comes after a heading, a colon prefix, a line with
        // no TAB and a prefix without hyphens.
        QTest::newRow("vendor line after lines that are not")
            << QByteArray("Mac Prefix\tVendor Name\n0A:1B:2C\tColons\nno tab\n001B21\tPlain\n00-0E-8C\tSiemens AG\n")
            << true;
        QTest::newRow("vendor line before lines that are not")
            << QByteArray("00-0E-8C\tSiemens AG\n0A:1B:2C\tColons\nMac Prefix\tVendor Name\n") << true;
        QTest::newRow("UTF-16 with BOM") << utf16(QStringConverter::Utf16LE, QStringLiteral("00-1B-21\tIntel\r\n"))
                                         << true;

        QTest::newRow("empty file") << QByteArray() << false;
        // With no TAB in any line, no row is made at all.
        QTest::newRow("comma-separated") << QByteArray("00-1B-21,Intel\n00-0E-8C,Siemens AG\n") << false;
        // The heading becomes a row, but "Mac Prefix" cannot begin a MAC's text, so it names no
        // device.
        QTest::newRow("only a heading") << QByteArray("Mac Prefix\tVendor Name\r\n") << false;
        QTest::newRow("prefixes with colons") << QByteArray("00:1B:21\tIntel\n0A:1B:2C\tAlpha\n") << false;
        QTest::newRow("heading and prefixes with colons")
            << QByteArray("Mac Prefix\tVendor Name\r\n00:1B:21\tIntel\r\n") << false;
        // The 20-character prefix is longer than the 17 characters of a MAC address.
        QTest::newRow("prefixes longer than a MAC address")
            << QByteArray("00-1B-21-3A-4B-5C-00\tLong\n") << false;
        QTest::newRow("UTF-16 with colons") << utf16(QStringConverter::Utf16LE, QStringLiteral("00:1B:21\tIntel\r\n"))
                                            << false;
    }

    void namesAnyMac()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, namesAnyMac);
        // Starting from a table that names MACs shows that each load resets the flag; load must
        // return true even for files that give no usable row, such as an empty file.
        VendorTable table = loaded("00-1B-21\tIntel\n");
        QVERIFY(table.namesAnyMac());
        QVERIFY(table.load(content));
        QCOMPARE(table.namesAnyMac(), namesAnyMac);
    }

    // Which lines become rows, in file order.
    void rows_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("prefixes");
        QTest::addColumn<QStringList>("vendors");

        // Any line with a non-empty prefix and a TAB becomes a row in file order, so the heading
        // is row 0.
        QTest::newRow("heading is row 0") << QByteArray("Mac Prefix\tVendor Name\r\n00-1B-21\tIntel\r\n")
                                          << QStringList{"Mac Prefix", "00-1B-21"}
                                          << QStringList{"Vendor Name", "Intel"};
        // An empty line, an empty prefix and a line with no TAB make no row; the extra field after
        // Intel is dropped.
        QTest::newRow("skipped lines take no row")
            << QByteArray("\n\tnobody\nno tab here\r\n00-1B-21\tIntel\tx\n\n")
            << QStringList{"00-1B-21"} << QStringList{"Intel"};
        QTest::newRow("empty file") << QByteArray() << QStringList{} << QStringList{};
        // A lone CR ends a line, as in files written with the classic Mac line end.
        QTest::newRow("lone CR ends the line")
            << QByteArray("00-1B-21\tA\rB\r\n") << QStringList{"00-1B-21"} << QStringList{"A"};
        QTest::newRow("CR-only line ends")
            << QByteArray("Mac Prefix\tVendor Name\r00-1B-21\tIntel\r00-0E-8C\tSiemens AG\r")
            << QStringList{"Mac Prefix", "00-1B-21", "00-0E-8C"} << QStringList{"Vendor Name", "Intel", "Siemens AG"};
        // "\r\r\n" and "\n\r" each give an empty line between rows, and empty lines make no row,
        // so three rows remain.
        QTest::newRow("mixed line ends, empty lines between")
            << QByteArray("00-1B-21\tIntel\r\r\n00-0E-8C\tSiemens AG\n\r00-00-5E\tICANN")
            << QStringList{"00-1B-21", "00-0E-8C", "00-00-5E"} << QStringList{"Intel", "Siemens AG", "ICANN"};

        // The byte-order mark names the encoding, as Qt reads text.
        QTest::newRow("UTF-16 little-endian with BOM, CR LF")
            << QByteArray("\xFF\xFE" "0\0" "0\0" "-\0" "1\0" "B\0" "\t\0" "\xC4\0" "x\0" "\r\0\n\0", 20)
            << QStringList{"00-1B"} << QStringList{QStringLiteral("\u00C4x")};
        QTest::newRow("UTF-16 big-endian with BOM, CR only")
            << utf16(QStringConverter::Utf16BE, QStringLiteral("00-1B-21\tIntel\r70-B3-D5\tIEEE \u00C9\r"))
            << QStringList{"00-1B-21", "70-B3-D5"} << QStringList{"Intel", QStringLiteral("IEEE \u00C9")};
        QTest::newRow("UTF-16 little-endian with BOM, CR only")
            << utf16(QStringConverter::Utf16LE, QStringLiteral("00-1B-21\tIntel\r70-B3-D5\tIEEE"))
            << QStringList{"00-1B-21", "70-B3-D5"} << QStringList{"Intel", "IEEE"};

        // Lines as long as no real record is: what one line adds to the table stays bounded.
        // A cut name still names its vendor; a prefix too long to begin a MAC gives no row.
        const QByteArray longName = QByteArray(300, 'N');
        // The name is cut to MaxVendorNameLength characters, and the next line still loads as a
        // row of its own.
        QTest::newRow("name cut at its bound")
            << QByteArray("00-1B-21\t" + longName + "\n00-0E-8C\tSiemens AG\n")
            << QStringList{"00-1B-21", "00-0E-8C"}
            << QStringList{QString(discovery::MaxVendorNameLength, QLatin1Char('N')), "Siemens AG"};
        QTest::newRow("name of exactly the bound kept whole")
            << QByteArray("00-1B-21\t" + QByteArray(discovery::MaxVendorNameLength, 'N') + "\tmore\n")
            << QStringList{"00-1B-21"} << QStringList{QString(discovery::MaxVendorNameLength, QLatin1Char('N'))};
        // Each "\xC3\x91" is one character, Ñ (U+00D1), so the cut keeps MaxVendorNameLength
        // characters, twice as many bytes, without splitting a sequence.
        QTest::newRow("cut counts characters, not bytes, and splits none")
            << QByteArray("00-1B-21\t" + QByteArray("\xC3\x91").repeated(300) + "\n")
            << QStringList{"00-1B-21"} << QStringList{QString(discovery::MaxVendorNameLength, QChar(0xD1))};
        // A name of one mebibyte is read through and cut, and the row after it is unaffected.
        QTest::newRow("megabyte name on one line, then a row")
            << QByteArray("00-1B-21\t" + QByteArray(1 << 20, 'x') + "\r\n00-0E-8C\tSiemens AG\r\n")
            << QStringList{"00-1B-21", "00-0E-8C"}
            << QStringList{QString(discovery::MaxVendorNameLength, QLatin1Char('x')), "Siemens AG"};
        // The bound is inclusive: a prefix of MaxPrefixLength characters is kept in the next row,
        // and one character more is skipped.
        QTest::newRow("prefix longer than its bound skipped")
            << QByteArray(QByteArray(discovery::MaxPrefixLength + 1, 'A') + "\tToo Long\n00-0E-8C\tSiemens AG\n")
            << QStringList{"00-0E-8C"} << QStringList{"Siemens AG"};
        QTest::newRow("prefix of exactly its bound kept")
            << QByteArray(QByteArray(discovery::MaxPrefixLength, 'A') + "\tLong\n")
            << QStringList{QString(discovery::MaxPrefixLength, QLatin1Char('A'))} << QStringList{"Long"};
        // The TAB lies far beyond MaxPrefixLength, so the prefix is too long and the line gives no
        // row.
        QTest::newRow("TAB only far into a long line: no row")
            << QByteArray(QByteArray(1 << 20, 'A') + "\tFar\n00-0E-8C\tSiemens AG\n")
            << QStringList{"00-0E-8C"} << QStringList{"Siemens AG"};
        QTest::newRow("UTF-8 with BOM, CR only")
            << QByteArray("\xEF\xBB\xBF" "00-1B-21\tEspa\xC3\xB1" "a\r00-0E-8C\tX\r")
            << QStringList{"00-1B-21", "00-0E-8C"} << QStringList{QStringLiteral("Espa\u00F1a"), "X"};
    }

    void rows()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, prefixes);
        QFETCH(QStringList, vendors);
        const VendorTable table = loaded(content);
        QCOMPARE(table.size(), prefixes.size());
        for (qsizetype i = 0; i < table.size(); ++i) {
            // VendorTableProbe::row reads the i-th row in file order, which these rows compare
            // column by column.
            QCOMPARE(testsupport::VendorTableProbe::row(table, i).prefix, prefixes.at(i));
            QCOMPARE(testsupport::VendorTableProbe::row(table, i).vendor, vendors.at(i));
        }
    }

    // A second load replaces the rows rather than adding to them: the Intel row is gone, and only
    // Siemens AG remains.
    void loadReplacesEarlierRows()
    {
        VendorTable table = loaded("00-1B-21\tIntel\n");
        table.load("00-0E-8C\tSiemens AG\n");
        QCOMPARE(table.size(), 1);
        QCOMPARE(table.vendorOf(u"00-1B-21-00-00-01"), QString());
        QCOMPARE(table.vendorOf(u"00-0E-8C-00-00-01"), QStringLiteral("Siemens AG"));
    }

    // No fixed row limit: rows far beyond 100001 load and are found.
    void manyRows()
    {
        // Each prefix is the row number in six-digit upper-case hex: 149999 is 0x249EF, so the
        // last row's prefix is "0249EF".
        QByteArray content;
        const int count = 150000;
        for (int i = 0; i < count; ++i)
            content += QByteArray::number(i, 16).rightJustified(6, '0').toUpper() + "\tV" + QByteArray::number(i) + "\n";
        const VendorTable table = loaded(content);
        QCOMPARE(table.size(), count);
        QCOMPARE(table.vendorOf(u"0249EF-rest"), QStringLiteral("V149999")); // the last row
        QCOMPARE(table.vendorOf(u"000000-rest"), QStringLiteral("V0"));
    }

    // The index gives the same vendor as walking the rows, on tables mixing prefix lengths,
    // letter cases and prefixes that nest inside each other.
    void indexAgreesWithScan()
    {
        // A fixed seed keeps the random tables the same on every run, so a mismatch can be
        // repeated.
        QRandomGenerator random(4711);
        // The alphabet mixes both letter cases with a hyphen, so the MACs exercise case folding
        // and hyphens.
        const QString digits = QStringLiteral("0123456789ABCDEFabcdef-");
        auto randomText = [&](int length) {
            QString text;
            for (int i = 0; i < length; ++i)
                text += digits.at(random.bounded(int(digits.size())));
            return text;
        };
        for (int round = 0; round < 20; ++round) {
            QByteArray content;
            QStringList macs;
            for (int r = 0; r < 300; ++r) {
                // Short prefixes over a small alphabet, so that rows nest and collide often.
                const QString prefix = randomText(1 + random.bounded(4)).replace(QLatin1Char('-'), QLatin1Char('0'))
                                           .left(1 + random.bounded(4));
                content += prefix.toUtf8() + "\trow " + QByteArray::number(r) + "\n";
                // Each of these MACs begins with a row's prefix and so is found by at least that
                // row, while the random MACs added after them mostly match nothing, and some are
                // empty.
                macs << prefix + randomText(random.bounded(6));
            }
            for (int m = 0; m < 200; ++m)
                macs << randomText(random.bounded(8));
            const VendorTable table = loaded(content);
            // Every generated line has a non-empty prefix and a TAB, so all 300 become rows,
            // duplicates included.
            QCOMPARE(table.size(), 300);
            const testsupport::VendorRowsByScan scan(table);
            for (const QString& mac : std::as_const(macs))
                QCOMPARE(table.vendorOf(mac), scan.vendorOf(mac));
        }
    }

    // The registry's own rows name real devices; the longer registrations win over the
    // IEEE's MA-L blocks that hold them.
    void registry_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("vendor");
        QTest::newRow("MA-L Intel") << "00-1B-21-3A-4B-5C" << "Intel Corporate";
        QTest::newRow("MA-L Rockwell") << "08-61-95-12-34-56" << "Rockwell Automation";
        QTest::newRow("MA-L Siemens") << "00-0E-8C-01-02-03" << "Siemens AG";
        QTest::newRow("MA-L lower-case MAC") << "00-0e-8c-01-02-03" << "Siemens AG";
        QTest::newRow("MA-L UTF-8 name") << "58-B5-68-01-02-03" << QString::fromUtf8("SECURITAS DIRECT ESPAÑA, SAU");
        // The expected names carry no TAB, which registryFileForm also requires of every row of
        // the made file.
        QTest::newRow("MA-L name with a TAB in the registry") << "90-12-34-00-00-01"
                                                              << "Shenzhen YOUHUA Technology Co., Ltd";
        QTest::newRow("MA-M") << "20-85-93-B1-22-33" << "IOG Products LLC";
        QTest::newRow("MA-M name with a leading TAB") << "84-11-C2-31-22-33" << "FUJIFILM Healthcare Corporation";
        // These rows expect the longer MA-S and IAB registrations inside the 70-B3-D5 and 00-50-C2
        // blocks to win, while an unassigned part of a block falls back to the block's own row.
        QTest::newRow("MA-S inside the IEEE's block") << "70-B3-D5-F2-F0-01" << "TELEPLATFORMS";
        QTest::newRow("IAB inside the IEEE's block") << "00-50-C2-7D-5A-BC" << "DEUTA-WERKE GmbH";
        QTest::newRow("unassigned MA-S of the IEEE's block")
            << "70-B3-D5-1E-C0-01" << "IEEE Registration Authority";
        // A locally administered address (second bit of the first byte set, as in 02) is not in
        // the registry.
        QTest::newRow("locally administered") << "02-00-00-00-00-01" << "";
        QTest::newRow("empty MAC") << "" << "";
    }

    void registry()
    {
        QFETCH(QString, mac);
        QFETCH(QString, vendor);
        // The row count is checked first, so a cut or empty made file fails here with its size
        // shown.
        QVERIFY2(m_registry.size() > 40000, qPrintable(QString::number(m_registry.size())));
        QCOMPARE(m_registry.vendorOf(mac), vendor);
        QCOMPARE(testsupport::VendorRowsByScan(m_registry).vendorOf(mac), vendor);
    }

    // Every row of the made file has the program's prefix form, one that a MAC address's text
    // can begin with, and a name without line breaks or TABs.
    void registryFileForm()
    {
        // The three accepted forms are MA-L "XX-XX-XX", MA-M with "-X" added, and MA-S with
        // "-XX-X" added, all in upper-case hex.
        const QRegularExpression prefixForm(QStringLiteral("^[0-9A-F]{2}(-[0-9A-F]{2}){2}(-[0-9A-F]|-[0-9A-F]{2}-[0-9A-F])?$"));
        for (qsizetype i = 0; i < m_registry.size(); ++i) {
            const auto& row = testsupport::VendorTableProbe::row(m_registry, i);
            QVERIFY2(prefixForm.match(row.prefix).hasMatch(), qPrintable(row.prefix));
            QVERIFY2(discovery::canBeginMacText(row.prefix.toUtf8()), qPrintable(row.prefix));
            QVERIFY2(!row.vendor.contains(QLatin1Char('\r')) && !row.vendor.contains(QLatin1Char('\t')),
                     qPrintable(row.prefix));
        }
    }

    // What the table costs, as it reports itself and as the allocator counts it: at most three
    // times the file's size for the registry and for a big file of registry-like rows, and at
    // most eight and a half times for the shortest lines where the hash index is emptiest (just
    // past a power of two rows).
    void memoryBoundedByTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<double>("most");
        QFile registry(m_dir.filePath(QLatin1String(discovery::VendorFileName)));
        QVERIFY(registry.open(QIODevice::ReadOnly));
        QTest::newRow("IEEE registry") << registry.readAll() << 3.0;
        QTest::newRow("300000 registry-like rows") << registryLikeFile(300000) << 3.0;
        // Each "A\t\n" line is three bytes and makes a row; 2^20 + 1 rows lies just past a power
        // of two, where the index is emptiest.
        QTest::newRow("2^20 + 1 shortest lines") << QByteArray("A\t\n").repeated((1 << 20) + 1) << 8.5;
    }

    void memoryBoundedByTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(double, most);
        // The table itself is made on the heap with make_unique, so the allocator count between
        // before and after covers its own object too.
        const qint64 before = heapInUse();
        auto table = std::make_unique<VendorTable>();
        table->load(content);
        const qint64 after = heapInUse();
        // Every data row has more than 40000 rows, so a load that failed cannot pass on size
        // alone.
        QVERIFY(table->size() > 40000);
        const double reported = double(testsupport::VendorTableProbe::memoryUsage(*table)) / double(content.size());
        QVERIFY2(reported <= most, qPrintable(QStringLiteral("%1 x the file").arg(reported)));
        if (before >= 0) {
            // This is checked only where heapInUse gives a count, that is on glibc without a
            // sanitizer.
            const double counted = double(after - before) / double(content.size());
            QVERIFY2(counted <= most, qPrintable(QStringLiteral("%1 x the file").arg(counted)));
            // What the table reports is what it holds, give or take the allocator's headers.
            QVERIFY2(qAbs(counted - reported) < 0.1, qPrintable(QStringLiteral("%1 / %2").arg(counted).arg(reported)));
        }
        // A lookup after the load still finds the first row.
        QCOMPARE(table->vendorOf(testsupport::VendorTableProbe::row(*table, 0).prefix + QStringLiteral("-00-00-00")), testsupport::VendorTableProbe::row(*table, 0).vendor);
    }

    // A load under way is waited for; once a wait has run out, the same load is not waited for
    // again until it ends, and the next load is waited for afresh.
    void publishedTableWaitsOncePerStuckLoad()
    {
        discovery::PublishedVendorTable published;
        // This marks a load as under way while no table has been published.
        published.beginLoading();
        QElapsedTimer timer;
        timer.start();
        // A 300 ms wait returns no table, and the 250 ms floor allows for coarse timers.
        QVERIFY(!published.awaitLoaded(300));
        QVERIFY(timer.elapsed() >= 250);

        // Would wait half a minute if each waited.
        timer.restart();
        // Three waits of 10 s each must all return at once, well under the 15 s limit.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!published.awaitLoaded(10000));
        QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));

        // A load that ends is still taken, and a new load is waited for until it ends.
        auto table = std::make_shared<VendorTable>();
        table->load("00-1B-21\tIntel\n");
        published.publish(table);
        // Once published, the very same table object comes back, not a copy.
        QCOMPARE(published.awaitLoaded(60000).get(), static_cast<const VendorTable*>(table.get()));
        auto next = std::make_shared<VendorTable>();
        // A new beginLoading starts the next load, so this wait must last until the thread
        // publishes 200 ms later.
        published.beginLoading();
        std::unique_ptr<QThread> publisher(QThread::create([&] {
            QThread::msleep(200);
            published.publish(next);
        }));
        publisher->start();
        QCOMPARE(published.awaitLoaded(60000).get(), static_cast<const VendorTable*>(next.get()));
        // The thread captures published and next by reference, so it is joined before they go out
        // of scope.
        QVERIFY(publisher->wait(60000));
    }

    // A stop asked for ends a load with an empty table; without one the same content loads.
    void stoppedLoadLeavesNoTable()
    {
        const QByteArray content = registryLikeFile(20000);
        VendorTable table = loaded("00-1B-21\tIntel\n");
        // The stop flag is set before the load starts, so load returns false and leaves an empty
        // table rather than the earlier Intel row.
        std::atomic<bool> stop{true};
        QVERIFY(!table.load(content, &stop));
        QCOMPARE(table.size(), 0);
        QVERIFY(!table.namesAnyMac());
        QCOMPARE(table.vendorOf(u"00-1B-21-00-00-01"), QString());
        stop = false;
        QVERIFY(table.load(content, &stop));
        // All 20000 generated lines have hyphenated prefixes and a TAB, so each becomes a row.
        QCOMPARE(table.size(), 20000);
        QVERIFY(table.namesAnyMac());
    }

    void makeVendorFileFailsWithoutRegistry()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("vendors.csv"));
        QProcess make;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // IEEE_DATA_DIR is pointed at a directory that does not exist.
        env.insert(QStringLiteral("IEEE_DATA_DIR"), dir.filePath(QStringLiteral("no-such-dir")));
        make.setProcessEnvironment(env);
        make.start(QFINDTESTDATA("../../scripts/make-vendor-file"), {out});
        QVERIFY(make.waitForFinished(60000));
        // The script must fail with a non-zero exit code, mention ieee-data on stderr, and leave
        // no output file behind.
        QCOMPARE_NE(make.exitCode(), 0);
        QVERIFY(make.readAllStandardError().contains("ieee-data"));
        QVERIFY(!QFile::exists(out));
    }
};

// Creates a QCoreApplication without a GUI, for QProcess and QThread.
QTEST_GUILESS_MAIN(TestVendorTable)
#include "tst_vendor_table.moc"
