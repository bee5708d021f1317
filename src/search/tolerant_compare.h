// The two tolerant comparisons behind every decision of the search: whether
// an entry fits the amount still to be reached, and whether a search level
// is a starting level. The tolerance is relative to the first argument only,
// so the order of the arguments matters. Covered by
// tests/tolerant_compare_test.cpp.
#pragma once

#include <cmath>
#include <limits>

// Whether b lies within one unit in the last place of a, scaled by |a|.
// The difference is rounded to single precision; the limit is formed in
// double precision, where |a| * 2^-23 is exact. NaN anywhere gives false.
inline bool nearly_equal(float a, float b) {
    const float d = a - b;
    const double limit = std::fabs(static_cast<double>(a)) *
                         static_cast<double>(std::numeric_limits<float>::epsilon());
    return std::fabs(static_cast<double>(d)) <= limit;
}

// Whether a is below b by more than the tolerance of a.
inline bool definitely_less(float a, float b) {
    if (nearly_equal(a, b)) {
        return false;
    }
    return a < b;
}
