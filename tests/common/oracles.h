#pragma once

// Slow, obvious versions of rules the program implements fast: tests and benchmarks compare
// the fast ones against these.

#include "discovery/vendor_table.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace testsupport {

// Equality with ASCII letters compared without regard to case and nothing else folded, as
// device addresses are compared in the device list.
bool equalsIgnoringAsciiCase(QStringView a, QStringView b);

// The MAC of `address` in "arp -a" output by walking its lines from the top, as
// discovery::ArpTableIndex::macOf finds it: the first line after line 0 whose address field,
// blanks around it aside, equals the address (ASCII letter case aside); its MAC field in upper
// case, empty when not resolved. An empty or blank address finds nothing.
QString macFromArpOutput(QStringView arpOutput, QStringView address);

// A vendor table's rows walked in file order: the vendor of the first row whose prefix begins
// the MAC (ASCII letter case aside), as discovery::VendorTable::vendorOf finds it.
class VendorRowsByScan final
{
public:
    explicit VendorRowsByScan(const discovery::VendorTable& table);
    QString vendorOf(QStringView mac) const;

private:
    QList<discovery::VendorRow> m_rows;
};

// What tests and benchmarks read of a vendor table besides its lookups.
struct VendorTableProbe
{
    // Row `i` (0 to size() - 1) as the file gave it.
    static discovery::VendorRow row(const discovery::VendorTable& table, qsizetype i);
    // Bytes the table holds on the heap (text, offsets and index, reserved room included).
    static qsizetype memoryUsage(const discovery::VendorTable& table);
};

} // namespace testsupport
