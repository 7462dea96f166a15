#pragma once

#include <QString>
#include <QStringView>

namespace discovery {

// Reads "arp -a" output, where a neighbour's line holds two blanks, its IPv4 address
// left-aligned in characters 3 to 17 (counted from 1) and its MAC address with hyphens in
// characters 25 to 41. Lines are cut at LF (a CR before the LF stays in its line); line 0,
// the text before the first LF, is never a neighbour's line.
//
// Returns characters 25 to 41, in upper case, of the first line after line 0 whose address
// field is `address`; empty when there is none or when that line's MAC field is not
// resolved (isResolvedMac). The address is compared as a whole, blanks around it aside, so
// "192.168.1.5" never takes the line of 192.168.1.50, and both a bare address and a
// 15-character field padded with blanks find their line. An empty address finds nothing.
QString macFromArpOutput(QStringView arpOutput, QStringView address);

// Whether the MAC field of a neighbour's line names a MAC address. An entry the system has
// not resolved shows none: Windows lists it as "00-00-00-00-00-00" with the type "invalid".
// Such a field, one of zeros and separators only, or a blank one, is no MAC: the entry
// gives no MAC cell and no vendor.
bool isResolvedMac(QStringView macField);

} // namespace discovery
