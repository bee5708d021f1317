// Floats as ordered keys, and the ranges of them that the search's tests pick
// out: the amounts an entry is nearly equal to, and the amounts that, less an
// entry, land in a given range. The reachability tables (reach_table.h) are
// unions of such ranges. Covered by tests/float_keys_test.cpp.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

// Every float but NaN has a key. Keys are ordered as the numbers they stand
// for, -0 just below +0, and neighbouring floats have neighbouring keys.
using FloatKey = std::int32_t;

inline FloatKey key_of(float value) {
    const auto bits = std::bit_cast<std::int32_t>(value);
    return bits >= 0 ? bits : -(bits & 0x7FFFFFFF) - 1;
}

inline float float_of(FloatKey key) {
    const std::int32_t bits = key >= 0 ? key : (-(key + 1)) | INT32_MIN;
    return std::bit_cast<float>(bits);
}

// The keys lo to hi, both included; empty when lo > hi.
struct KeyRange {
    FloatKey lo = 1;
    FloatKey hi = 0;

    bool empty() const {
        return lo > hi;
    }
};

// Every amount r with nearly_equal(entry, r): the amounts a combination can
// end on with this entry. An unbroken range, since the rounded difference
// grows with r; empty for NaN.
KeyRange nearly_equal_range(float entry);

// Every amount a with nearly_equal(a, total): the targets that make a search
// level a starting level. Those near the total are found by stepping out
// from it key by key; the infinities are as well (their tolerance is
// infinite). `found` is false when the amounts near the total are not the
// unbroken range that stepping out finds (checked some way past each end),
// or the total is not finite.
struct NearlyEqualled {
    std::vector<KeyRange> ranges;  // ascending and disjoint
    bool found = false;
};
NearlyEqualled nearly_equalled_range(float total);

// Every amount r with definitely_less(entry, r) whose rest r - entry, rounded
// to single precision, has a key in `rests`: the amounts that taking this
// entry turns into one of `rests`. Also an unbroken range, since the rounded
// rest never falls as r grows; empty when the entry cannot be taken from any
// amount (NaN or an infinity).
KeyRange amounts_leaving(KeyRange rests, float entry);

// The same when the first amount the entry is definitely less than is known:
// `lowest_amount`, one above the entry's nearly-equal range.
KeyRange amounts_leaving(KeyRange rests, float entry, FloatKey lowest_amount);

// Whether the amounts from `lowest_amount` on whose rest, less `entry`, has a
// key in `rests` all lie in `within`: two rests tell, since the rest never
// falls as the amount grows. When there are no such amounts the answer may
// be either. `entry` must be finite.
bool leaves_only_within(KeyRange rests, float entry, FloatKey lowest_amount, KeyRange within);
