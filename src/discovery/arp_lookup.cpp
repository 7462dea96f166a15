#include "discovery/arp_lookup.h"

#include <QStringTokenizer>

namespace discovery {

namespace {
constexpr qsizetype AddressStart = 2; // character 3
constexpr qsizetype AddressWidth = 15;
constexpr qsizetype MacStart = 24; // character 25
constexpr qsizetype MacWidth = 17;
} // namespace

namespace {
// The MAC text of a neighbour's line: characters 25 to 41 in upper case, empty when the
// line ends before them or they name no MAC.
QString macOfLine(QStringView line)
{
    if (line.size() <= MacStart)
        return {};
    const QStringView mac = line.sliced(MacStart, qMin(MacWidth, line.size() - MacStart));
    return isResolvedMac(mac) ? mac.toString().toUpper() : QString();
}

QStringView addressField(QStringView line)
{
    return line.sliced(AddressStart, qMin(AddressWidth, line.size() - AddressStart)).trimmed();
}
} // namespace

QString macFromArpOutput(QStringView arpOutput, QStringView address)
{
    const QStringView wanted = address.trimmed();
    if (wanted.isEmpty())
        return {};
    bool firstLine = true;
    for (QStringView line : QStringTokenizer(arpOutput, u'\n')) {
        if (firstLine) {
            firstLine = false;
            continue;
        }
        if (line.size() <= AddressStart)
            continue;
        if (addressField(line).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        return macOfLine(line);
    }
    return {};
}

ArpTableIndex::ArpTableIndex(QStringView arpOutput)
{
    bool firstLine = true;
    for (QStringView line : QStringTokenizer(arpOutput, u'\n')) {
        if (firstLine) {
            firstLine = false;
            continue;
        }
        if (line.size() <= AddressStart)
            continue;
        const QStringView field = addressField(line);
        if (field.isEmpty())
            continue;
        // The first line of an address decides, as a walk from the top would find it.
        const QString key = field.toString().toCaseFolded();
        if (!m_macs.contains(key))
            m_macs.insert(key, macOfLine(line));
    }
}

QString ArpTableIndex::macOf(QStringView address) const
{
    const QStringView wanted = address.trimmed();
    if (wanted.isEmpty())
        return {};
    return m_macs.value(wanted.toString().toCaseFolded());
}

bool isResolvedMac(QStringView macField)
{
    for (QChar c : macField) {
        if (c != u'0' && c != u'-' && c != u':' && !c.isSpace())
            return true;
    }
    return false;
}

} // namespace discovery
