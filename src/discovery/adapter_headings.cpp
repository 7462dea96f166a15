/*
 * Turns IP-configuration output into lines, finds the adapter heading above each of the PC's
 * addresses, and builds the interface range line from an address and its heading;
 * splitAtCarriageReturns feeds adapterHeading, and adapterHeadings runs it over a list of
 * addresses.
 */
#include "discovery/adapter_headings.h"

#include "discovery/text_rules.h"

namespace discovery {

namespace {
const QChar Blank = QLatin1Char(' ');
const QChar Dot = QLatin1Char('.');

bool beginsWithBlank(const QString& line)
{
    return line.startsWith(Blank);
}
} // namespace

QStringList splitAtCarriageReturns(const QString& output)
{
    QStringList lines;
    QString current;
    const qsizetype size = output.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = output.at(i);
        if (c == QLatin1Char('\r')) {
            lines.append(current);
            current.clear();
            ++i; // the LF of the pair
        } else {
            current.append(c);
        }
    }
    lines.append(current);
    return lines;
}

QString adapterHeading(const QStringList& lines, const QString& address)
{
    QString heading;
    qsizetype lineNo = lines.size() - 1;
    while (lineNo >= 1) {
        if (!containsWholeAddress(lines.at(lineNo), address, LeadingDot::DotLeaderAllowed)) {
            --lineNo;
            continue;
        }
        qsizetype walk = lineNo;
        while (walk >= 0 && beginsWithBlank(lines.at(walk)))
            --walk;
        // walk < 0: every line up to the top is indented; walk == 0: nothing stands above.
        if (walk <= 0) {
            heading.clear();
            break;
        }
        heading = lines.at(walk - 1);
        // Resuming at the heading line lets a find further up replace this heading.
        lineNo = walk - 1;
    }
    return heading;
}

QStringList adapterHeadings(const QStringList& lines, const QStringList& addresses)
{
    QStringList headings;
    headings.reserve(addresses.size());
    for (const QString& address : addresses)
        headings.append(adapterHeading(lines, address));
    return headings;
}

QString interfaceRangeLine(const QString& address, const QString& heading)
{
    QString line;
    if (!address.isEmpty()) {
        const QStringList fields = address.split(Dot);
        for (qsizetype i = 0; i < fields.size() && i < 3; ++i)
            line += fields.at(i) + Dot;
    }
    line += QLatin1String("2...254 ");
    line += heading;
    return line;
}

} // namespace discovery
