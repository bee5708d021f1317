// Ranges of float keys; see float_keys.h.
#include "search/shortcuts/float_keys.h"

#include <cmath>
#include <limits>

#include "search/tolerant_compare.h"

namespace {

constexpr FloatKey kLowest = -0x7F800001;  // minus infinity
constexpr FloatKey kHighest = 0x7F800000;  // plus infinity

// The key of the rest that taking `entry` leaves of the amount with key `at`.
FloatKey rest_key(FloatKey at, float entry) {
    return key_of(float_of(at) - entry);
}

// The smallest key in [lo, hi] whose rest has a key of at least `target`, or
// hi + 1 when there is none. The rest never falls as the key grows, so a
// search by halves finds it.
FloatKey first_rest_at_least(FloatKey lo, FloatKey hi, FloatKey target, float entry) {
    std::int64_t low = lo;
    std::int64_t high = static_cast<std::int64_t>(hi) + 1;
    while (low < high) {
        const std::int64_t mid = low + (high - low) / 2;
        if (rest_key(static_cast<FloatKey>(mid), entry) >= target) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return static_cast<FloatKey>(low);
}

// The same from a guess: the answer is almost always the guess or a
// neighbour, so a few steps are tried before the search by halves.
FloatKey first_rest_at_least_near(FloatKey guess, FloatKey lo, FloatKey hi, FloatKey target,
                                  float entry) {
    constexpr int kSteps = 4;
    FloatKey at = guess < lo ? lo : (guess > hi ? hi : guess);
    if (rest_key(at, entry) >= target) {
        for (int i = 0; i < kSteps; ++i) {
            if (at == lo || rest_key(at - 1, entry) < target) {
                return at;
            }
            --at;
        }
        return first_rest_at_least(lo, at, target, entry);
    }
    for (int i = 0; i < kSteps; ++i) {
        if (at == hi) {
            return hi + 1;
        }
        ++at;
        if (rest_key(at, entry) >= target) {
            return at;
        }
    }
    return first_rest_at_least(at, hi, target, entry);
}

}  // namespace

NearlyEqualled nearly_equalled_range(float total) {
    NearlyEqualled result;
    if (!std::isfinite(total)) {
        return result;
    }
    // Within a few units in the last place of the total; past the first key
    // that is not, a further stretch of keys must not be either.
    constexpr std::int64_t kCheckedPast = 64;
    const std::int64_t at = key_of(total);
    auto equalled = [total](std::int64_t key) {
        return key >= kLowest && key <= kHighest &&
               nearly_equal(float_of(static_cast<FloatKey>(key)), total);
    };
    std::int64_t lo = at;
    std::int64_t hi = at;
    while (equalled(lo - 1)) {
        --lo;
    }
    while (equalled(hi + 1)) {
        ++hi;
    }
    for (std::int64_t k = 1; k <= kCheckedPast; ++k) {
        if (equalled(lo - 1 - k) || equalled(hi + 1 + k)) {
            return result;
        }
    }
    if (!equalled(at)) {
        return result;
    }
    if (lo > kLowest && equalled(kLowest)) {
        result.ranges.push_back({kLowest, kLowest});
    }
    result.ranges.push_back({static_cast<FloatKey>(lo), static_cast<FloatKey>(hi)});
    if (hi < kHighest && equalled(kHighest)) {
        result.ranges.push_back({kHighest, kHighest});
    }
    result.found = true;
    return result;
}

KeyRange nearly_equal_range(float entry) {
    if (std::isnan(entry)) {
        return {};
    }
    if (std::isinf(entry)) {
        // Nearly equal to every amount but the infinity of its own sign.
        return entry > 0 ? KeyRange{kLowest, kHighest - 1} : KeyRange{kLowest + 1, kHighest};
    }
    // The tolerance is about a unit in the last place, so the range reaches
    // only a few keys either side of the entry.
    const FloatKey at = key_of(entry);
    KeyRange range{at, at};
    while (range.lo > kLowest && nearly_equal(entry, float_of(range.lo - 1))) {
        --range.lo;
    }
    while (range.hi < kHighest && nearly_equal(entry, float_of(range.hi + 1))) {
        ++range.hi;
    }
    return range;
}

KeyRange amounts_leaving(KeyRange rests, float entry) {
    if (!std::isfinite(entry)) {
        return {};
    }
    // definitely_less(entry, r) holds exactly above the entry's nearly-equal
    // range; NaN amounts have no key and take part in nothing.
    return amounts_leaving(rests, entry, nearly_equal_range(entry).hi + 1);
}

KeyRange amounts_leaving(KeyRange rests, float entry, FloatKey lowest) {
    if (rests.empty() || !std::isfinite(entry) || lowest > kHighest) {
        return {};
    }
    const float low_guess = float_of(rests.lo) + entry;
    const float high_guess = float_of(rests.hi) + entry;
    const FloatKey first = first_rest_at_least_near(
        std::isnan(low_guess) ? lowest : key_of(low_guess), lowest, kHighest, rests.lo, entry);
    if (first > kHighest) {
        return {};
    }
    if (rests.hi == kHighest) {
        return {first, kHighest};
    }
    // The last amount whose rest is at most rests.hi is one below the first
    // whose rest is above it.
    const FloatKey after = first_rest_at_least_near(
        std::isnan(high_guess) ? first : key_of(high_guess), first, kHighest, rests.hi + 1, entry);
    return {first, after - 1};
}

bool leaves_only_within(KeyRange rests, float entry, FloatKey lowest_amount, KeyRange within) {
    // No amount below `within` leaves a rest as high as rests.lo, and none
    // above it one as low as rests.hi.
    const bool none_below = within.lo <= lowest_amount || rest_key(within.lo - 1, entry) < rests.lo;
    return none_below && (within.hi >= kHighest || rest_key(within.hi + 1, entry) > rests.hi);
}
