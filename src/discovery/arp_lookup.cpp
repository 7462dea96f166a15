#include "discovery/arp_lookup.h"

#include <QStringTokenizer>

namespace discovery {

namespace {
constexpr qsizetype AddressStart = 2; // character 3
constexpr qsizetype AddressWidth = 15;
constexpr qsizetype MacStart = 24; // character 25
constexpr qsizetype MacWidth = 17;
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
        const QStringView field = line.sliced(AddressStart, qMin(AddressWidth, line.size() - AddressStart)).trimmed();
        if (field.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        if (line.size() <= MacStart)
            return {};
        const QStringView mac = line.sliced(MacStart, qMin(MacWidth, line.size() - MacStart));
        return isResolvedMac(mac) ? mac.toString().toUpper() : QString();
    }
    return {};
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
