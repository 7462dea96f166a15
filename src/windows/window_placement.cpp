#include "windows/window_placement.h"

#include <cmath>

namespace design {

int centredOrigin(int usableExtent, int ownExtent)
{
    return int(std::trunc((usableExtent - ownExtent) / 2.0));
}

int centredLeft(int mainLeft, int mainWidth, int ownWidth)
{
    return int(std::trunc(mainWidth / 2.0 + mainLeft - ownWidth / 2.0));
}

} // namespace design
