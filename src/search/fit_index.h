// Finding the next entry that may fit a target without looking at the entries
// that are too big: a tree of minima over the entries of a stored list, built
// once per list and queried in logarithmic time. Covered by
// tests/fit_index_test.cpp and, through the search, tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <vector>

// The value an entry is filed under: its own value, except that infinities,
// which are nearly equal to every finite target, are filed as minus infinity so
// that no target skips them, and NaN, which fits nothing, stays NaN so that no
// target visits it.
float fit_key(float entry);

// The largest key an entry may have and still fit `target`: every entry that
// is definitely less than the target, or nearly equal to it, has a key at or
// below this bound. NaN when nothing fits (the target is NaN).
double fit_bound(float target);

// The tree over `keys`: leaves hold the keys, each inner node the minimum of
// its two children (NaN counts as no key at all); element 1, the root, holds
// the minimum of all keys.
std::vector<float> build_fit_index(const std::vector<float>& keys);

// The first position in [lo, hi) whose key is at or below `bound`, or hi when
// there is none.
std::size_t first_fitting(const std::vector<float>& index, std::size_t lo, std::size_t hi,
                          double bound);
