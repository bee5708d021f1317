// The ordered keys of floats and the ranges of amounts the search's tests pick
// out (search/shortcuts/float_keys.h), against brute force over float bit
// patterns: every key near the ends of each range, every key of small
// stretches around zero and the denormal numbers, and a sample spread over
// all keys, each tested with nearly_equal and definitely_less themselves.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "search/shortcuts/float_keys.h"
#include "search/tolerant_compare.h"
#include "support/test_name.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kMinNormal = std::numeric_limits<float>::min();
constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();

// Minus infinity and plus infinity: the lowest and highest keys.
const FloatKey kLowest = key_of(-kInf);
const FloatKey kHighest = key_of(kInf);

// Keys scanned one by one on each side of each end of a range.
constexpr std::int64_t kWindow = 200;
// Every key from -kDenormals to kDenormals, for the cases near zero: the
// denormal numbers up to 2^20 of the smallest, of either sign.
constexpr std::int64_t kDenormals = 1 << 20;
// About this many keys sampled evenly over all of them.
constexpr std::int64_t kSamples = 20000;

float from_bits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

std::string show(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g (bits %08x)", static_cast<double>(value),
                  std::bit_cast<std::uint32_t>(value));
    return text;
}

std::string show(KeyRange range) {
    char text[48];
    std::snprintf(text, sizeof text, "[%d, %d]", static_cast<int>(range.lo),
                  static_cast<int>(range.hi));
    return text;
}

bool in_range(std::int64_t key, KeyRange range) {
    return range.lo <= key && key <= range.hi;
}

// The keys to test for a range a predicate picks out: every key within the
// window of each end and of each extra point, every key from -span to span,
// and the sample over all keys.
std::vector<FloatKey> keys_to_scan(KeyRange range, const std::vector<FloatKey>& extra,
                                   std::int64_t span) {
    std::vector<FloatKey> keys;
    auto around = [&keys](std::int64_t at, std::int64_t width) {
        for (std::int64_t k = at - width; k <= at + width; ++k) {
            if (k >= kLowest && k <= kHighest) {
                keys.push_back(static_cast<FloatKey>(k));
            }
        }
    };
    if (!range.empty()) {
        around(range.lo, kWindow);
        around(range.hi, kWindow);
    }
    for (const FloatKey at : extra) {
        around(at, kWindow);
    }
    around(0, span);
    const std::int64_t all = static_cast<std::int64_t>(kHighest) - kLowest;
    for (std::int64_t k = kLowest; k <= kHighest; k += all / kSamples) {
        keys.push_back(static_cast<FloatKey>(k));
    }
    keys.push_back(kHighest);
    return keys;
}

// --- Keys ---------------------------------------------------------------

TEST(FloatKeys, KeysFollowTheOrderOfTheNumbersAndNeighboursAreOneApart) {
    EXPECT_EQ(key_of(-0.0F) + 1, key_of(0.0F));
    EXPECT_EQ(key_of(0.0F), 0);
    EXPECT_EQ(key_of(kDenormMin), 1);
    EXPECT_EQ(key_of(-kDenormMin), -2);
    EXPECT_EQ(float_of(key_of(kMax) + 1), kInf);
    EXPECT_EQ(float_of(key_of(-kMax) - 1), -kInf);
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        const float a = from_bits(static_cast<std::uint32_t>(random()));
        const float b = from_bits(static_cast<std::uint32_t>(random()));
        if (std::isnan(a) || std::isnan(b)) {
            continue;
        }
        // Keys round-trip bit for bit.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(float_of(key_of(a))),
                  std::bit_cast<std::uint32_t>(a))
            << show(a);
        // Ordered as the numbers, the two zeros apart.
        if (a < b) {
            ASSERT_LT(key_of(a), key_of(b)) << show(a) << " " << show(b);
        } else if (a > b) {
            ASSERT_GT(key_of(a), key_of(b)) << show(a) << " " << show(b);
        } else if (a == 0.0F) {
            ASSERT_LE(std::abs(key_of(a) - key_of(b)), 1) << show(a) << " " << show(b);
        } else {
            ASSERT_EQ(key_of(a), key_of(b)) << show(a) << " " << show(b);
        }
        // The next key is the next float up (from -0 it is +0).
        if (a != kInf && std::bit_cast<std::uint32_t>(a) != 0x80000000U) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(float_of(key_of(a) + 1)),
                      std::bit_cast<std::uint32_t>(std::nextafter(a, kInf)))
                << show(a);
        }
    }
}

// --- nearly_equal_range ------------------------------------------------

struct EntryCase {
    const char* what;
    float entry;
    // How far from zero every key is scanned as well.
    std::int64_t span = 1 << 12;
};

void PrintTo(const EntryCase& c, std::ostream* out) {
    *out << c.what << ": " << show(c.entry);
}

const EntryCase kEntries[] = {
    {"zero", 0.0F, kDenormals},
    {"minus zero", -0.0F, kDenormals},
    {"smallest denormal", kDenormMin, kDenormals},
    {"minus smallest denormal", -kDenormMin, kDenormals},
    {"three smallest denormals", 3 * kDenormMin, kDenormals},
    {"largest denormal", from_bits(0x007fffff), kDenormals},
    {"smallest normal", kMinNormal, kDenormals},
    {"minus smallest normal", -kMinNormal, kDenormals},
    {"just above the smallest normal", from_bits(0x00800001), kDenormals},
    {"one", 1.0F},
    {"just below one", from_bits(0x3f7fffff)},
    {"just above one", from_bits(0x3f800001)},
    {"two", 2.0F},
    {"minus two", -2.0F},
    {"minus just below two", -from_bits(0x3fffffff)},
    {"three", 3.0F},
    {"a cent amount", 12.34F},
    {"a tenth", 0.1F},
    {"largest float", kMax},
    {"minus largest float", -kMax},
    {"a large power of two", 0x1p100F},
    {"plus infinity", kInf},
    {"minus infinity", -kInf},
    {"NaN", kNaN},
};

class NearlyEqualRangeCase : public testing::TestWithParam<EntryCase> {};

// The range is exactly the amounts r with nearly_equal(entry, r) among every
// key scanned.
void check_nearly_equal_range(float entry, std::int64_t span) {
    const KeyRange range = nearly_equal_range(entry);
    std::vector<FloatKey> extra;
    if (!std::isnan(entry)) {
        extra.push_back(key_of(entry));
    }
    for (const FloatKey k : keys_to_scan(range, extra, span)) {
        ASSERT_EQ(in_range(k, range), nearly_equal(entry, float_of(k)))
            << "entry " << show(entry) << ", amount " << show(float_of(k)) << ", range "
            << show(range);
    }
}

TEST_P(NearlyEqualRangeCase, HoldsExactlyTheNearlyEqualAmounts) {
    check_nearly_equal_range(GetParam().entry, GetParam().span);
}

INSTANTIATE_TEST_SUITE_P(FloatKeys, NearlyEqualRangeCase, testing::ValuesIn(kEntries),
                         [](const testing::TestParamInfo<EntryCase>& info) {
                             return test_name(info.param.what);
                         });

// Random entries of every size and sign, and the neighbours of powers of two,
// where the spacing of floats changes.
TEST(FloatKeys, NearlyEqualRangeOfRandomEntries) {
    std::mt19937_64 random(5);
    for (int i = 0; i < 300; ++i) {
        const float entry = from_bits(static_cast<std::uint32_t>(random()));
        check_nearly_equal_range(entry, 0);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        const float power = std::ldexp(1.0F, static_cast<int>(random() % 250) - 125);
        const float near = from_bits(std::bit_cast<std::uint32_t>(power) +
                                     static_cast<std::uint32_t>(random() % 5) - 2U);
        check_nearly_equal_range((random() % 2 == 0) ? near : -near, 0);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// --- amounts_leaving ---------------------------------------------------

// Whether taking `entry` from the amount with key k is allowed and leaves a
// rest, rounded to single precision, with a key in `rests`.
bool leaves(FloatKey k, KeyRange rests, float entry) {
    const float amount = float_of(k);
    if (!definitely_less(entry, amount)) {
        return false;
    }
    const float rest = amount - entry;
    return !std::isnan(rest) && in_range(key_of(rest), rests);
}

void check_amounts_leaving(KeyRange rests, float entry, std::int64_t span) {
    const KeyRange range = amounts_leaving(rests, entry);
    // Where the ends should lie: the amounts rest + entry, each way rounded.
    std::vector<FloatKey> extra;
    if (!rests.empty()) {
        for (const FloatKey end : {rests.lo, rests.hi}) {
            const float guess = float_of(end) + entry;
            if (!std::isnan(guess)) {
                extra.push_back(key_of(guess));
            }
        }
    }
    if (!std::isnan(entry)) {
        const KeyRange equal = nearly_equal_range(entry);
        if (!equal.empty()) {
            extra.push_back(equal.hi);
        }
    }
    for (const FloatKey k : keys_to_scan(range, extra, span)) {
        ASSERT_EQ(in_range(k, range), leaves(k, rests, entry))
            << "entry " << show(entry) << ", rests " << show(rests) << " ("
            << show(float_of(rests.lo)) << " to " << show(float_of(rests.hi)) << "), amount "
            << show(float_of(k)) << ", range " << show(range);
    }
    // The form that is told where the entry's nearly-equal range ends.
    if (std::isfinite(entry)) {
        const KeyRange told = amounts_leaving(rests, entry, nearly_equal_range(entry).hi + 1);
        ASSERT_TRUE((told.empty() && range.empty()) || (told.lo == range.lo && told.hi == range.hi))
            << "entry " << show(entry) << ", rests " << show(rests) << ": " << show(told)
            << " against " << show(range);
        // Whether those amounts, when there are any, lie within a range, told
        // by two rests: for the range itself, one key narrower at either
        // end, one wider, and every key.
        if (rests.empty() || range.empty()) {
            return;
        }
        const FloatKey lowest = nearly_equal_range(entry).hi + 1;
        const std::int64_t lo = range.lo;
        const std::int64_t hi = range.hi;
        const std::int64_t ends[][2] = {
            {lo, hi}, {lo + 1, hi}, {lo, hi - 1}, {lo - 1, hi + 1}, {kLowest, kHighest}};
        for (const auto& end : ends) {
            const KeyRange within{static_cast<FloatKey>(std::max<std::int64_t>(end[0], kLowest)),
                                  static_cast<FloatKey>(std::min<std::int64_t>(end[1], kHighest))};
            const bool holds = within.lo <= range.lo && range.hi <= within.hi;
            ASSERT_EQ(leaves_only_within(rests, entry, lowest, within), holds)
                << "entry " << show(entry) << ", rests " << show(rests) << ", within "
                << show(within) << ", amounts " << show(range);
        }
    }
}

struct LeavingCase {
    const char* what;
    float entry;
    float rest_lo;
    float rest_hi;
    std::int64_t span = 1 << 12;
};

void PrintTo(const LeavingCase& c, std::ostream* out) {
    *out << c.what << ": entry " << show(c.entry) << ", rests " << show(c.rest_lo) << " to "
         << show(c.rest_hi);
}

const LeavingCase kLeaving[] = {
    {"one cent from a cent range", 0.01F, 0.05F, 0.25F},
    {"a cent amount leaving one amount", 12.34F, 7.5F, 7.5F},
    {"one leaving from one to two", 1.0F, 1.0F, 2.0F},
    {"one leaving just the neighbours of one", 1.0F, from_bits(0x3f7fffff), from_bits(0x3f800001)},
    {"three leaving one ulp", 3.0F, kDenormMin, kDenormMin},
    {"a whole number leaving every positive rest", 7.0F, kDenormMin, kInf},
    {"a whole number leaving every rest", 7.0F, -kInf, kInf},
    {"a whole number leaving negative rests", 7.0F, -kInf, -1.0F},
    {"a negative entry leaving every rest", -2.5F, -kInf, kInf},
    {"a negative entry leaving small rests", -2.5F, 0.0F, 1.0F},
    {"zero leaving a range", 0.0F, 1.0F, 4.0F},
    {"zero leaving zeros", 0.0F, -0.0F, 0.0F},
    {"minus zero leaving tiny rests", -0.0F, kDenormMin, 8 * kDenormMin, kDenormals},
    {"a denormal leaving denormals", 3 * kDenormMin, kDenormMin, 40 * kDenormMin, kDenormals},
    {"a denormal leaving around zero", 5 * kDenormMin, -10 * kDenormMin, 10 * kDenormMin,
     kDenormals},
    {"the smallest normal leaving denormals", kMinNormal, kDenormMin, from_bits(0x007fffff),
     kDenormals},
    {"a tiny entry leaving rests near one", 1e-30F, 0.5F, 1.0F},
    {"a tiny entry leaving one", 1e-8F, 1.0F, 1.0F},
    {"the largest float leaving huge rests", kMax, 1e38F, kInf},
    {"minus the largest float leaving the infinity", -kMax, kInf, kInf},
    {"minus the largest float leaving huge rests", -kMax, 1e38F, kMax},
    {"a huge entry leaving small rests", 1e30F, 1.0F, 2.0F},
    {"rests of zero only", 2.0F, 0.0F, 0.0F},
    {"plus infinity", kInf, -kInf, kInf},
    {"minus infinity", -kInf, -kInf, kInf},
    {"NaN", kNaN, -kInf, kInf},
};

class AmountsLeavingCase : public testing::TestWithParam<LeavingCase> {};

TEST_P(AmountsLeavingCase, HoldsExactlyTheAmountsThatLeaveARest) {
    const LeavingCase& c = GetParam();
    check_amounts_leaving({key_of(c.rest_lo), key_of(c.rest_hi)}, c.entry, c.span);
}

INSTANTIATE_TEST_SUITE_P(FloatKeys, AmountsLeavingCase, testing::ValuesIn(kLeaving),
                         [](const testing::TestParamInfo<LeavingCase>& info) {
                             return test_name(info.param.what);
                         });

TEST(FloatKeys, NoAmountLeavesAnEmptyRangeOfRests) {
    EXPECT_TRUE(amounts_leaving(KeyRange{}, 1.0F).empty());
    EXPECT_TRUE(amounts_leaving(KeyRange{5, 4}, 1.0F).empty());
}

// Random entries and ranges of rests of every width, from one key to all.
TEST(FloatKeys, AmountsLeavingRandomRests) {
    std::mt19937_64 random(17);
    auto random_float = [&random]() {
        switch (random() % 4) {
            case 0:
                return from_bits(static_cast<std::uint32_t>(random()));
            case 1:
                return static_cast<float>(random() % 100000) / 100.0F;
            case 2:
                return -static_cast<float>(random() % 1000) / 8.0F;
            default:
                return std::ldexp(static_cast<float>(random() % 16 + 1),
                                  static_cast<int>(random() % 60) - 30);
        }
    };
    for (int i = 0; i < 400; ++i) {
        const float entry = random_float();
        float lo = random_float();
        float hi = random_float();
        if (std::isnan(lo) || std::isnan(hi)) {
            continue;
        }
        FloatKey lo_key = key_of(lo);
        FloatKey hi_key = key_of(hi);
        if (random() % 3 == 0) {
            hi_key = lo_key + static_cast<FloatKey>(random() % 4);  // a few keys only
            hi_key = hi_key > kHighest ? kHighest : hi_key;
        } else if (lo_key > hi_key) {
            std::swap(lo_key, hi_key);
        }
        check_amounts_leaving({lo_key, hi_key}, entry, 0);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

// The targets nearly equal to a total, for the entries above and random
// totals: exactly the keys with nearly_equal(key, total) among every key
// scanned, the infinities included.
TEST(FloatKeys, NearlyEqualledRangesHoldExactlyTheTargetsNearlyEqualToTheTotal) {
    std::vector<float> totals;
    for (const EntryCase& c : kEntries) {
        totals.push_back(c.entry);
    }
    std::mt19937_64 random(11);
    for (int i = 0; i < 300; ++i) {
        totals.push_back(from_bits(static_cast<std::uint32_t>(random())));
    }
    for (const float total : totals) {
        const NearlyEqualled found = nearly_equalled_range(total);
        if (!std::isfinite(total)) {
            EXPECT_FALSE(found.found) << show(total);
            continue;
        }
        ASSERT_TRUE(found.found) << show(total);
        auto held = [&found](std::int64_t key) {
            for (const KeyRange& range : found.ranges) {
                if (in_range(key, range)) {
                    return true;
                }
            }
            return false;
        };
        for (std::size_t r = 1; r < found.ranges.size(); ++r) {
            ASSERT_LT(static_cast<std::int64_t>(found.ranges[r - 1].hi) + 1, found.ranges[r].lo);
        }
        std::vector<FloatKey> extra = {key_of(total), kLowest, kHighest};
        for (const FloatKey k : keys_to_scan(KeyRange{}, extra, 0)) {
            ASSERT_EQ(held(k), nearly_equal(float_of(k), total))
                << "total " << show(total) << ", target " << show(float_of(k));
        }
    }
}

}  // namespace
