#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <QList>

namespace discovery {

// Where a neighbour's line of "arp -a" holds its fields (counted from 0).
inline constexpr qsizetype ArpAddressStart = 2; // character 3
inline constexpr qsizetype ArpAddressWidth = 15;
inline constexpr qsizetype ArpMacStart = 24; // character 25
inline constexpr qsizetype ArpMacWidth = 17;

// The lines of "arp -a" output that may describe neighbours: cut at LF (a CR before the LF
// stays in its line), line 0 (the text before the first LF) left out.
QList<QStringView> arpEntryLines(QStringView arpOutput);

// Characters 3 to 17 of a neighbour's line, blanks kept (fewer where the line ends).
QStringView arpAddressField(QStringView line);

// The MAC text of a neighbour's line: characters 25 to 41 in upper case, empty when the line
// ends before them or they name no MAC (isResolvedMac).
QString arpLineMac(QStringView line);

// Whether the MAC field of a neighbour's line names a MAC address. An entry the system has
// not resolved shows none: Windows lists it as "00-00-00-00-00-00" with the type "invalid".
// Such a field, one of zeros and separators only, or a blank one, is no MAC: the entry
// gives no MAC cell and no vendor.
bool isResolvedMac(QStringView macField);

// One reading of "arp -a" output, where a neighbour's line holds two blanks, its IPv4 address
// left-aligned in characters 3 to 17 (counted from 1) and its MAC address with hyphens in
// characters 25 to 41. Lines are cut at LF (a CR before the LF stays in its line); line 0,
// the text before the first LF, is never a neighbour's line. Made into an index from address
// to MAC once, so that any number of lookups cost a hash probe each instead of a walk over
// the output.
class ArpTableIndex final
{
public:
    explicit ArpTableIndex(QStringView arpOutput);

    // Characters 25 to 41, in upper case, of the first line after line 0 whose address field
    // is `address`; empty when there is none or when that line's MAC field is not resolved
    // (isResolvedMac). The address is compared as a whole, blanks around it aside and ASCII
    // letters without regard to case, so "192.168.1.5" never takes the line of 192.168.1.50,
    // and both a bare address and a 15-character field padded with blanks find their line.
    // An empty address finds nothing.
    QString macOf(QStringView address) const;

private:
    // Address field (ASCII upper case, blanks around it removed) -> the MAC text of its first
    // line, empty when that line gives none.
    QHash<QString, QString> m_macs;
};

} // namespace discovery
