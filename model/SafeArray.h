#pragma once
// An array as automation callers hand it over: its elements, the lower bound of its first
// dimension and its number of dimensions (0 for an array never dimensioned). Only the
// registry's array operations use it, and they accept nothing but one dimension with index 0.

#include <cstdint>
#include <vector>

namespace kolvex {

template <typename T> struct SafeArray {
    std::vector<T> aItems;   // every element, the first dimension varying fastest
    int32_t nLowerBound = 0; // of the first dimension
    int32_t nDimensions = 1;

    // The upper bound of a one-dimensional array.
    int32_t UpperBound() const { return nLowerBound + static_cast<int32_t>(aItems.size()) - 1; }
};

} // namespace kolvex
