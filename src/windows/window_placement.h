#pragma once

namespace design {

// Origin on one axis that centres a window of extent `ownExtent` within `usableExtent`: half
// the difference, truncated toward zero (so -191 gives -95, not -96). The usable area's own
// offset is not added and nothing is clamped.
int centredOrigin(int usableExtent, int ownExtent);

// Left edge that puts a window of `ownWidth` centred over the main window, truncated
// toward zero: main left + main width / 2 - own width / 2.
int centredLeft(int mainLeft, int mainWidth, int ownWidth);

} // namespace design
