/*
 * Computes a window's centred origin on one axis.
 */
#include "discovery/window_placement.h"

#include <cmath>

namespace discovery {

int centredOrigin(int usableExtent, int ownExtent)
{
    return int(std::trunc((usableExtent - ownExtent) / 2.0));
}

} // namespace discovery
