// The texts the secondary windows show, byte for byte as they are compiled into the program.
#include "app/quelmar.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {
// Reads a whole resource; a path that cannot be opened gives an empty array, which then fails the
// size and line checks instead of aborting the test.
QByteArray resource(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The lines of `text` without their CR LF; empty when any line lacks it or a CR or LF
// stands alone.
QList<QByteArray> crlfLines(const QByteArray& text)
{
    // For example, "a\r\nb\r\n" splits at LF into "a\r", "b\r" and an empty tail, which is
    // dropped, giving a and b. Text that does not end in CR LF, empty text included, returns an
    // empty list.
    if (!text.endsWith("\r\n"))
        return {};
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // after the last LF
    for (QByteArray& line : lines) {
        if (!line.endsWith('\r'))
            return {};
        line.chop(1);
        // A CR left after the chop stood alone inside the line.
        if (line.contains('\r'))
            return {};
    }
    return lines;
}

bool isAscii(const QByteArray& text)
{
    // Cast to unsigned so bytes 0x80 and above are not read as negative numbers, which would pass
    // the comparison.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct Entry
{
    QByteArray head;
    QList<QByteArray> body;
};

// The entries of the release history: a head, its body lines, one empty line before the next.
QList<Entry> historyEntries(const QList<QByteArray>& lines)
{
    QList<Entry> entries;
    // Starts true so the first head needs no empty line before it. Leading empty lines and several
    // empty lines in a row are accepted here; the line count in releaseHistory rules them out.
    bool separated = true;
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) {
            separated = true;
        } else if (line.startsWith('\t')) {
            // A body line needs a head above it with no empty line in between.
            if (entries.isEmpty() || separated)
                return {};
            entries.last().body.append(line);
        } else {
            if (!separated)
                return {}; // a head straight after the previous entry's body
            entries.append({line, {}});
            separated = false;
        }
    }
    return entries;
}

QByteArray newestHeadFromVersionData()
{
    // "1.4.2 - 02. Apr. 2023" -> "02.04.2023 - 1.4.2"
    static const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QRegularExpression date(QStringLiteral(R"(- (\d\d)\. ([A-Z][a-z]{2})\. (\d{4})$)"));
    const QRegularExpressionMatch m = date.match(QString::fromLatin1(Quelmar::ShortVersion));
    if (!m.hasMatch())
        return {};
    // indexOf gives 3 for Apr, so month 4, padded to 04; an abbreviation outside the list gives -1
    // and so 00, which fails the comparison.
    const int month = int(months.indexOf(m.captured(2))) + 1;
    return QStringLiteral("%1.%2.%3 - %4.%5.%6")
        .arg(m.captured(1))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(m.captured(3))
        .arg(Quelmar::MajorVersion)
        .arg(Quelmar::MinorVersion)
        .arg(Quelmar::BugVersion)
        .toLatin1();
}
} // namespace

class TestReleaseTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void releaseHistory_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("bodyLines");

        // Heads are listed newest first, each with its count of body lines; the counts sum to 31,
        // the total checked below. Heads such as 1.4. and 1.2 fit the head pattern's optional
        // third part.
        const QList<QPair<const char*, int>> heads{
            {"02.04.2023 - 1.4.2", 1}, {"24.11.2022 - 1.4.1", 1}, {"19.11.2022 - 1.4.", 4},
            {"28.09.2021 - 1.3.8", 1}, {"25.09.2021 - 1.3.7", 1}, {"29.08.2021 - 1.3.6", 2},
            {"23.08.2021 - 1.3.5", 1}, {"17.07.2021 - 1.3.4", 1}, {"11.07.2021 - 1.3.3", 1},
            {"10.07.2021 - 1.3.2", 4}, {"04.07.2021 - 1.3.1", 1}, {"03.07.2021 - 1.3.0", 3},
            {"10.06.2021 - 1.2.5", 2}, {"09.04.2021 - 1.2.4", 1}, {"04.04.2021 - 1.2.3", 1},
            {"29.11.2020 - 1.2.2", 1}, {"10.11.2020 - 1.2.1", 1}, {"08.11.2020 - 1.2", 1},
            {"28.10.2020 - 1.1", 2},   {"24.10.2020 - 1.0", 1},
        };
        for (qsizetype i = 0; i < heads.size(); ++i)
            QTest::addRow("%s", heads.at(i).first) << int(i) << QByteArray(heads.at(i).first) << heads.at(i).second;
    }

    // The whole text, then each entry in its place: one table, one parse.
    void releaseHistory()
    {
        QFETCH(int, index);
        QFETCH(QByteArray, head);
        QFETCH(int, bodyLines);

        const QByteArray text = resource(":/texts/release_history.txt");
        QCOMPARE(text.size(), 1790);
        QVERIFY(isAscii(text));
        const QList<QByteArray> lines = crlfLines(text);
        QVERIFY2(!lines.isEmpty(), "every line, the last included, ends with CR LF, and no CR or LF stands alone");

        const QList<Entry> entries = historyEntries(lines);
        QCOMPARE(entries.size(), 20);
        // Entries are separated by exactly one empty line; nothing before the first or after the last.
        int bodyTotal = 0;
        for (const Entry& e : entries)
            bodyTotal += int(e.body.size());
        QCOMPARE(bodyTotal, 31);
        // 20 heads, 31 body lines and 19 single separators, so any extra empty line would raise
        // the count.
        QCOMPARE(lines.size(), 20 + 31 + 19);
        QVERIFY(!lines.constFirst().isEmpty());
        QVERIFY(!lines.constLast().isEmpty());

        const Entry& entry = entries.at(index);
        QCOMPARE(entry.head, head);
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\d\d\.\d\d\.\d{4} - \d+\.\d+(\.\d*)?$)"))
                    .match(QString::fromLatin1(entry.head))
                    .hasMatch());
        QCOMPARE(int(entry.body.size()), bodyLines);
        for (const QByteArray& line : entry.body) {
            QVERIFY(line.startsWith('\t'));
            // A body line has exactly one leading tab followed by text, with no further tab or
            // space; a failing line is printed.
            QVERIFY2(line.size() > 1 && line.at(1) != '\t' && line.at(1) != ' ', line.constData());
        }
        // Only the newest entry is tied to the compiled version data.
        if (index == 0)
            QCOMPARE(entry.head, newestHeadFromVersionData());
    }

    void licence()
    {
        const QByteArray text = resource(":/texts/licence.txt");
        QVERIFY(isAscii(text));
        const QList<QByteArray> lines = crlfLines(text);
        QCOMPARE(lines.size(), 4);
        // The licence has four lines: the first three end in exactly one space, and the last ends
        // in none.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(lines.at(i).endsWith(' ') && !lines.at(i).endsWith("  "), lines.at(i).constData());
        QVERIFY(!lines.at(3).endsWith(' '));

        QVERIFY(lines.at(0).contains("04/2023"));

        const QByteArray permission = lines.at(1);
        QVERIFY(permission.contains("to any person obtaining a copy of this software"));
        QVERIFY(!permission.contains("documentation"));
        QVERIFY(permission.endsWith("subject to the following conditions: "));

        const QByteArray disclaimer = lines.at(2);
        // Upper-casing leaves the disclaimer unchanged only when it has no lower-case letter.
        QCOMPARE(disclaimer, disclaimer.toUpper());
        QVERIFY(disclaimer.contains("IN NO EVENT SHALL THE AUTHOR BE LIABLE"));
        QVERIFY(disclaimer.startsWith("THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND"));

        QVERIFY(lines.at(3).contains("https://"));
    }
};

// No GUI is created; the resources stay readable through QFile.
QTEST_GUILESS_MAIN(TestReleaseTexts)
#include "tst_release_texts.moc"
