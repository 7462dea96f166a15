#pragma once

namespace discovery {

// Origin on one axis that centres a window of extent `ownExtent` within `usableExtent`: half
// the difference, truncated toward zero (so -191 gives -95, not -96). The usable area's own
// offset is not added and nothing is clamped.
int centredOrigin(int usableExtent, int ownExtent);

} // namespace discovery
