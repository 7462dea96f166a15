/*
 * Reference versions of ASCII case-insensitive comparison, ARP output lookup and vendor-prefix
 * lookup. They are built on the discovery code's own line splitting and row accessors, and each
 * search is a plain front-to-back scan.
 */
#include "common/oracles.h"

#include "discovery/arp_lookup.h"

namespace testsupport {

namespace {
char16_t upper(char16_t c)
{
    // Only a to z change, so "é" and "É" stay different.
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}
} // namespace

bool equalsIgnoringAsciiCase(QStringView a, QStringView b)
{
    // Strings of different sizes are unequal at once; "Ab" and "aB" pass the loop.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (upper(a.at(i).unicode()) != upper(b.at(i).unicode()))
            return false;
    }
    return true;
}

QString macFromArpOutput(QStringView arpOutput, QStringView address)
{
    const QStringView wanted = address.trimmed();
    if (wanted.isEmpty())
        return {};
    // The first matching line wins; a later line for the same address is never reached.
    for (QStringView line : discovery::arpEntryLines(arpOutput)) {
        if (equalsIgnoringAsciiCase(discovery::arpAddressField(line).trimmed(), wanted))
            return discovery::arpLineMac(line);
    }
    return {};
}

VendorRowsByScan::VendorRowsByScan(const discovery::VendorTable& table)
{
    m_rows.reserve(table.size());
    for (qsizetype i = 0; i < table.size(); ++i)
        m_rows.append(VendorTableProbe::row(table, i));
}

QString VendorRowsByScan::vendorOf(QStringView mac) const
{
    for (const discovery::VendorRow& row : m_rows) {
        // The size check makes a prefix longer than the MAC fail instead of reading past it.
        // "00:1a" matches "00:1A:2B:3C:4D:5E" through the case folding.
        if (row.prefix.size() <= mac.size() && equalsIgnoringAsciiCase(mac.first(row.prefix.size()), row.prefix))
            return row.vendor;
    }
    return {};
}

discovery::VendorRow VendorTableProbe::row(const discovery::VendorTable& table, qsizetype i)
{
    const auto r = quint32(i);
    return {QString::fromUtf8(table.prefixOf(r)), QString::fromUtf8(table.vendorBytesOf(r))};
}

qsizetype VendorTableProbe::memoryUsage(const discovery::VendorTable& table)
{
    const auto bytes = [](const std::vector<quint32>& v) { return qsizetype(v.capacity() * sizeof(quint32)); };
    return table.m_text.capacity() + bytes(table.m_prefixStart) + bytes(table.m_vendorStart) + bytes(table.m_slots)
           + bytes(table.m_lengths);
}

} // namespace testsupport
