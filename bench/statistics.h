#pragma once

#include <algorithm>
#include <vector>

// The value at fraction `p` (0 = smallest, 1 = largest) of `values`; -1 when there are none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}
