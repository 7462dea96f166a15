// The small text rules the readers share: ASCII letter case, strict decimal numbers and a
// whole address inside a line, and text shown on one line.
#include "common/oracles.h"
#include "discovery/text_rules.h"

#include <QTest>

using discovery::LeadingDot;
using discovery::LeadingZeros;

// Data-driven Qt test: for each slot X with a matching X_data, QtTest runs X once per row that
// X_data adds, and QFETCH reads that row's columns by name.
class TestTextRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs an input with the text expected after upper-casing, where only a to z may
    // change.
    void asciiUpper_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");

        QTest::newRow("empty") << QString() << QString();
        // Only the ASCII letters change: f, e and a become F, E and A; the digits, colons, hyphen
        // and the B already in upper case stay.
        QTest::newRow("ASCII letters") << "fe80::1a-Bc" << "FE80::1A-BC";
        QTest::newRow("digits and signs kept") << "0123456789 .:-_" << "0123456789 .:-_";
        // The neighbours of a-z and A-Z in the code table, which a bit trick would change.
        QTest::newRow("characters around the letters") << "@[`{" << "@[`{";
        // A Unicode-aware upper-casing would change these letters; the rule leaves them, because
        // it maps nothing outside a to z.
        QTest::newRow("non-ASCII letters keep their case")
            << QStringLiteral("\u00e9\u00e4\u00df\u0131") << QStringLiteral("\u00e9\u00e4\u00df\u0131");
        // U+212A lower-cases to ASCII 'k' under Unicode case rules, so any folding that follows
        // Unicode would reach the ASCII range from outside it.
        QTest::newRow("Kelvin sign kept") << QStringLiteral("\u212a") << QStringLiteral("\u212a");
    }

    // Checks all three forms of the rule against the same row: the whole QString, each UTF-16 unit
    // through unicode(), and each byte of the UTF-8 text.
    void asciiUpper()
    {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        QCOMPARE(discovery::asciiUpper(text), upper);
        // Comparing unit by unit depends on every row's expected text being as long as its input,
        // which holds because the rule maps one unit to one unit.
        for (qsizetype i = 0; i < text.size(); ++i)
            QCOMPARE(discovery::asciiUpper(text.at(i).unicode()), upper.at(i).unicode());
        // The byte rule on the same text in UTF-8: multi-byte sequences stay as they are.
        QByteArray bytes = text.toUtf8();
        // char may be signed, so bytes of 0x80 and above arrive as negative values; comparing
        // against upper.toUtf8() checks that the byte overload leaves them unchanged.
        for (char& c : bytes)
            c = discovery::asciiUpper(c);
        QCOMPARE(bytes, upper.toUtf8());
    }

    // Checked on the tests' own text version (the device list's yardstick) and on the
    // program's byte version with the same texts in UTF-8.
    void asciiCaseOnly_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // The expected result holds in both argument orders, because the test calls each version
        // both ways round.
        QTest::addColumn<bool>("equal");

        QTest::newRow("same") << "198.18.1.2" << "198.18.1.2" << true;
        QTest::newRow("ASCII case") << "Host-A" << "hOST-a" << true;
        // Blanks are not trimmed, so texts of different lengths are never equal.
        QTest::newRow("trailing blanks differ") << "198.18.1.2" << "198.18.1.2    " << false;
        // A match of one text at the start of the other is not equality.
        QTest::newRow("prefix") << "198.18.1.2" << "198.18.1.20" << false;
        // É and é differ only outside ASCII, so they stay unequal.
        QTest::newRow("non-ASCII case not folded") << QStringLiteral("\u00C9") << QStringLiteral("\u00E9") << false;
        QTest::newRow("Kelvin sign is not k") << QStringLiteral("\u212A") << "k" << false;
        // These differ by the 0x20 bit just as a letter's two cases do; the rule must test for a
        // letter range rather than mask that bit.
        QTest::newRow("@ is not `") << "@" << "`" << false;
        // Identical non-ASCII text still compares equal, byte for byte in the UTF-8 version.
        QTest::newRow("same non-ASCII text") << QStringLiteral("\u00C41-00") << QStringLiteral("\u00C41-00") << true;
        QTest::newRow("empty") << "" << "" << true;
    }

    void asciiCaseOnly()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        // The testsupport version on QString is the yardstick, and the discovery version on UTF-8
        // bytes must agree with it in both orders.
        QCOMPARE(testsupport::equalsIgnoringAsciiCase(a, b), equal);
        QCOMPARE(testsupport::equalsIgnoringAsciiCase(b, a), equal);
        QCOMPARE(discovery::equalsIgnoringAsciiCase(a.toUtf8(), b.toUtf8()), equal);
        QCOMPARE(discovery::equalsIgnoringAsciiCase(b.toUtf8(), a.toUtf8()), equal);
    }

    void decimalNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<bool>("leadingZerosAllowed");
        QTest::addColumn<int>("value"); // -1: no number

        // An address's numbers: 0 to 255, no leading zeros.
        QTest::newRow("zero") << "0" << 0 << 255 << false << 0;
        QTest::newRow("highest") << "255" << 0 << 255 << false << 255;
        // 256 has three digits but lies above high, 255.
        QTest::newRow("above the range") << "256" << 0 << 255 << false << -1;
        // With leading zeros refused, "0" alone is still accepted (the zero row), but any other
        // number that starts with 0 is not.
        QTest::newRow("leading zero refused") << "010" << 0 << 255 << false << -1;
        QTest::newRow("two zeros refused") << "00" << 0 << 255 << false << -1;
        // Four digits already exceed 255, so this is refused in either leading-zero mode.
        QTest::newRow("four digits") << "1000" << 0 << 255 << false << -1;
        // Ping counts and waits: leading zeros allowed, at most nine digits.
        QTest::newRow("leading zeros allowed") << "007" << 1 << 100 << true << 7;
        QTest::newRow("two zeros allowed") << "00" << 0 << 255 << true << 0;
        QTest::newRow("below the range") << "0" << 1 << 100 << true << -1;
        // The nine-digit bound counts digits and not value: 999999999 passes at the very top of
        // its range.
        QTest::newRow("nine digits") << "999999999" << 1 << 999999999 << true << 999999999;
        QTest::newRow("nine digits with zeros") << "000000001" << 1 << 100 << true << 1;
        // Ten digits are refused even though the value, 1, lies inside 1 to 100, while the
        // nine-digit "000000001" above passes.
        QTest::newRow("ten digits, small value") << "0000000001" << 1 << 100 << true << -1;
        // Twenty digits overflow int; the expected result is no number, never a wrapped-around
        // value.
        QTest::newRow("would overflow") << "99999999999999999999" << 0 << 2147483647 << true << -1;
        // Nothing but ASCII digits.
        QTest::newRow("empty") << "" << 0 << 255 << true << -1;
        QTest::newRow("plus sign") << "+1" << 0 << 255 << true << -1;
        // The sign is refused even though low is -5, so no text can reach a negative value.
        QTest::newRow("minus sign") << "-1" << -5 << 255 << true << -1;
        QTest::newRow("blank before") << " 1" << 0 << 255 << true << -1;
        QTest::newRow("blank after") << "1 " << 0 << 255 << true << -1;
        QTest::newRow("letter") << "1a" << 0 << 255 << true << -1;
        // U+0661 and U+FF11 below are decimal digits to Unicode and to QChar::isDigit, yet only
        // '0' to '9' count here.
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("\u0661") << 0 << 255 << true << -1;
        QTest::newRow("fullwidth digit") << QStringLiteral("\uff11") << 0 << 255 << false << -1;
    }

    void decimalNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(bool, leadingZerosAllowed);
        QFETCH(int, value);
        // A value of -1 in the table stands for "no number": has_value must match value >= 0, and
        // when there is a value it must be equal.
        const std::optional<int> n = discovery::decimalNumber(
            text, low, high, leadingZerosAllowed ? LeadingZeros::Allowed : LeadingZeros::Refused);
        QCOMPARE(n.has_value(), value >= 0);
        if (n)
            QCOMPARE(*n, value);
    }

    // The adapter headings allow a dot leader right before an address; the ping replies
    // allow no dot there. Everything else is the same rule.
    void containsWholeAddress_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("foundAfterDotLeader"); // LeadingDot::DotLeaderAllowed
        QTest::addColumn<bool>("foundWithNoDot");      // LeadingDot::NeverAllowed

        // The leader's dots are set apart by blanks, so the text right before the address is ": "
        // and both modes find it.
        QTest::newRow("after the dot leaders") << QStringLiteral("   IPv4 Address. . . : 192.168.1.1")
                                               << QStringLiteral("192.168.1.1") << true << true;
        // '(' is neither a digit nor a dot followed by a digit, so it ends the address cleanly.
        QTest::newRow("followed by (Preferred)") << QStringLiteral(": 192.168.1.1(Preferred)")
                                                 << QStringLiteral("192.168.1.1") << true << true;
        QTest::newRow("inside a longer last field") << QStringLiteral(": 192.168.1.10")
                                                    << QStringLiteral("192.168.1.1") << false << false;
        QTest::newRow("inside a longer first field") << QStringLiteral(": 10.0.0.5")
                                                     << QStringLiteral("0.0.0.5") << false << false;
        QTest::newRow("inside a longer number at both ends") << QStringLiteral("1192.168.1.12")
                                                             << QStringLiteral("192.168.1.1") << false << false;
        // A dot followed by a digit continues the number, so ".5" makes this a longer address.
        QTest::newRow("continued by a dot and a digit") << QStringLiteral(": 192.168.1.1.5")
                                                        << QStringLiteral("192.168.1.1") << false << false;
        // A dot with a digit before it is refused in both modes, unlike the lone dot in the leader
        // rows below.
        QTest::newRow("preceded by a digit and a dot") << QStringLiteral(": 10.192.168.1.1")
                                                       << QStringLiteral("192.168.1.1") << false << false;
        // A dot followed by no digit, as a full stop or before a letter, still ends the address.
        QTest::newRow("a full stop after it") << QStringLiteral("reached at 192.168.1.1.")
                                              << QStringLiteral("192.168.1.1") << true << true;
        QTest::newRow("a dot and a letter after it") << QStringLiteral("192.168.1.1.x")
                                                     << QStringLiteral("192.168.1.1") << true << true;
        // Only DotLeaderAllowed accepts a dot right before the address, and in these rows that dot
        // has no digit before it (a blank, or the start of the line).
        QTest::newRow("a dot leader right before it") << QStringLiteral("Address. .192.168.1.1")
                                                      << QStringLiteral("192.168.1.1") << true << false;
        QTest::newRow("a dot at the line's start before it") << QStringLiteral(".192.168.1.1")
                                                             << QStringLiteral("192.168.1.1") << true << false;
        // The first occurrence fails because it runs into "10"; the search carries on and finds
        // the later whole occurrence.
        QTest::newRow("second occurrence stands alone")
            << QStringLiteral("192.168.1.10 via 192.168.1.1") << QStringLiteral("192.168.1.1") << true << true;
        // The address at the very start of the line counts as whole; the non-ASCII text after it
        // follows a blank.
        QTest::newRow("at the line's start") << QStringLiteral("192.168.1.5 \u304b\u3089\u306e\u5fdc\u7b54")
                                             << QStringLiteral("192.168.1.5") << true << true;
        QTest::newRow("whole line") << QStringLiteral("198.18.3.7") << QStringLiteral("198.18.3.7") << true << true;
        // U+0661 is not an ASCII digit, so it does not continue the address.
        QTest::newRow("non-ASCII digit after it is no digit") << QStringLiteral("192.168.1.1\u0661")
                                                              << QStringLiteral("192.168.1.1") << true << true;
        QTest::newRow("line shorter than the address") << QStringLiteral("192.168")
                                                       << QStringLiteral("192.168.1.1") << false << false;
        QTest::newRow("absent") << QStringLiteral(": 192.168.2.1") << QStringLiteral("192.168.1.1") << false << false;
        // An empty address is never found, even in an empty line, so an empty search text cannot
        // match everywhere.
        QTest::newRow("empty address") << QStringLiteral("anything") << QString() << false << false;
        QTest::newRow("empty line and address") << QString() << QString() << false << false;
    }

    void containsWholeAddress()
    {
        QFETCH(QString, line);
        QFETCH(QString, address);
        QFETCH(bool, foundAfterDotLeader);
        QFETCH(bool, foundWithNoDot);
        // Each row is checked under both LeadingDot modes; they differ only in the rows with a dot
        // right before the address.
        QCOMPARE(discovery::containsWholeAddress(line, address, LeadingDot::DotLeaderAllowed), foundAfterDotLeader);
        QCOMPARE(discovery::containsWholeAddress(line, address, LeadingDot::NeverAllowed), foundWithNoDot);
    }

    void singleLineForDisplay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        QTest::newRow("plain") << QStringLiteral("FP7 CPU, mode=RUN") << QStringLiteral("FP7 CPU, mode=RUN");
        QTest::newRow("empty") << QString() << QString();
        // C0 controls become the Control Pictures character at U+2400 plus their code: line feed
        // 0x0A becomes U+240A.
        QTest::newRow("line feeds") << QStringLiteral("a\nb\n\n") << QStringLiteral("a\u240Ab\u240A\u240A");
        // Carriage return 0x0D becomes U+240D and tab 0x09 becomes U+2409, by the same offset.
        QTest::newRow("carriage return and tab") << QStringLiteral("\ra\tb") << QStringLiteral("\u240Da\u2409b");
        // NUL, code 0, becomes U+2400, the first picture.
        QTest::newRow("NUL") << QString(QChar(0)) + QStringLiteral("x") << QStringLiteral("\u2400x");
        // ESC 0x1B becomes U+241B, so the "[2J" after it shows as plain text, and the unit
        // separator 0x1F becomes U+241F.
        QTest::newRow("escape and unit separator")
            << QStringLiteral("\x1b[2J\x1f") << QStringLiteral("\u241B[2J\u241F");
        // DEL 0x7F has its own picture, U+2421, outside the 0x2400-plus-code pattern of the C0
        // range.
        QTest::newRow("DEL") << QStringLiteral("a\x7f") << QStringLiteral("a\u2421");
        // The C1 controls 0x80 to 0x9F have no pictures, so each one becomes U+FFFD.
        QTest::newRow("C1: next line, CSI, APC")
            << QStringLiteral("a\u0085b\u009b\u009f") << QStringLiteral("a\uFFFDb\uFFFD\uFFFD");
        // U+2028 and U+2029 also break lines, and each becomes U+FFFD.
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029") << QStringLiteral("a\uFFFDb\uFFFD");
        // Next to the controls, and kept: blank, no-break space, Latin-1 letters, a picture
        // already in the text, other scripts, a pair of surrogates.
        QTest::newRow("kept") << QStringLiteral(" \u00a0\u00a0\u00e4\u2424\u65e5\U0001F600")
                              << QStringLiteral(" \u00a0\u00a0\u00e4\u2424\u65e5\U0001F600");
    }

    void singleLineForDisplay()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QString result = discovery::singleLineForDisplay(text);
        QCOMPARE(result, shown);
        // Each replaced character is one UTF-16 unit and is replaced by one unit, so the lengths
        // match, the surrogate pair counting two on each side.
        QCOMPARE(result.size(), text.size()); // one character for one
    }
};

// Builds main with no application object, which these free functions on text need none of.
QTEST_APPLESS_MAIN(TestTextRules)
#include "tst_text_rules.moc"
