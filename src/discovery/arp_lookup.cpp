/*
 * Reads the neighbour lines of "arp -a" output at fixed columns and indexes them by address, so
 * ArpTableIndex answers each MAC lookup from one pass over the text.
 */
#include "discovery/arp_lookup.h"

#include "discovery/text_rules.h"

#include <QStringTokenizer>

namespace discovery {

QList<QStringView> arpEntryLines(QStringView arpOutput)
{
    QList<QStringView> lines;
    bool firstLine = true;
    // Empty parts are kept, so blank lines appear here; the index skips them by their empty
    // address field.
    for (QStringView line : QStringTokenizer(arpOutput, u'\n')) {
        if (firstLine) {
            firstLine = false;
            continue;
        }
        lines.append(line);
    }
    return lines;
}

QStringView arpAddressField(QStringView line)
{
    if (line.size() <= ArpAddressStart)
        return {};
    // Clipped to the line's end: a 10-character line gives characters 3 to 10.
    return line.sliced(ArpAddressStart, qMin(ArpAddressWidth, line.size() - ArpAddressStart));
}

QString arpLineMac(QStringView line)
{
    if (line.size() <= ArpMacStart)
        return {};
    const QStringView mac = line.sliced(ArpMacStart, qMin(ArpMacWidth, line.size() - ArpMacStart));
    return isResolvedMac(mac) ? mac.toString().toUpper() : QString();
}

ArpTableIndex::ArpTableIndex(QStringView arpOutput)
{
    for (QStringView line : arpEntryLines(arpOutput)) {
        const QStringView field = arpAddressField(line).trimmed();
        if (field.isEmpty())
            continue;
        // The first line of an address decides, as a walk from the top would find it.
        const QString key = asciiUpper(field);
        if (!m_macs.contains(key))
            m_macs.insert(key, arpLineMac(line));
    }
}

QString ArpTableIndex::macOf(QStringView address) const
{
    const QStringView wanted = address.trimmed();
    if (wanted.isEmpty())
        return {};
    return m_macs.value(asciiUpper(wanted));
}

bool isResolvedMac(QStringView macField)
{
    for (QChar c : macField) {
        // Any character but '0', '-', ':' or whitespace makes the field a MAC. "00-00-00-00-00-00"
        // is not one, while "00-1A-00-00-00-00" is.
        if (c != u'0' && c != u'-' && c != u':' && !c.isSpace())
            return true;
    }
    return false;
}

} // namespace discovery
