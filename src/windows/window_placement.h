#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace design {

// Origin on one axis that centres a window of extent `ownExtent` within `usableExtent`: half
// the difference, truncated toward zero (so -191 gives -95, not -96). The usable area's own
// offset is not added and nothing is clamped.
int centredOrigin(int usableExtent, int ownExtent);

// Left edge that puts a window of `ownWidth` centred over the main window, truncated
// toward zero: main left + main width / 2 - own width / 2.
int centredLeft(int mainLeft, int mainWidth, int ownWidth);

// A window's frame rectangle fitted into a screen's available area: a window that lies within
// it keeps its place and size; otherwise it is moved, as little as it takes, and where it is
// still larger than the area, shrunk to the area's size but not below `minimum` (frame
// included). What stays too large starts at the area's left or top edge, so that its title
// bar can be reached.
QRect fittedInto(QRect frame, QRect available, QSize minimum);

// Fits a shown or placed top-level window into the available area of the screen it is on
// (fittedInto, with its frame as the window system reports it); a window that fits is left as
// it is.
void fitToScreen(QWidget* window);

} // namespace design
