#pragma once

#include <QString>
#include <QStringList>

// Reading the IP-configuration output: which adapter carries each of the PC's own addresses,
// and the /24 range line that the interface combo box offers for each address.
namespace discovery {

// Cuts the command's output into lines: a CR ends a line and the character right after it
// (the LF of the CR LF pair) is dropped unseen. The last line is the text after the last CR,
// empty when the output ends with CR LF, so there is always at least one line.
QStringList splitAtCarriageReturns(const QString& output);

// The heading of the adapter block that holds `address`, or an empty text when none is found.
// The lines are searched from the last up to line 1 (line 0 is never searched). At a line that
// holds the address as a whole address (containsWholeAddress; a dot leader may stand right
// before it) the search walks up over the lines that begin with a blank; the first line
// that does not (an empty line does not) ends the walk, and the line directly above it is the
// heading. The search goes on from that heading line, and a later (higher) find replaces the
// heading, so the topmost occurrence wins. A walk that runs out of lines above gives an empty
// heading.
QString adapterHeading(const QStringList& lines, const QString& address);

// adapterHeading() for each address, in the given order.
QStringList adapterHeadings(const QStringList& lines, const QStringList& addresses);

// The range line for one interface: the first three dot-separated fields of the address, each
// followed by ".", then "2...254 " and the heading; the fourth field is dropped. An address
// with fewer fields gives the fields it has ("10.1" -> "10.1.2...254 "); an empty address
// gives no field.
QString interfaceRangeLine(const QString& address, const QString& heading);

} // namespace discovery
