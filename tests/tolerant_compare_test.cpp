// The tolerant comparisons, case by case: symmetry broken on purpose, zeros,
// the ulp boundaries, subnormal numbers kept as they are, infinities and NaN.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "search/tolerant_compare.h"
#include "support/test_name.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// The spacing of floats from 1 up to 2. It doubles from 2 up to 4, so 3 + 2 * kEps is one ulp
// above 3, and it halves just below 1, so 1 - kEps is two ulps below 1.
constexpr float kEps = std::numeric_limits<float>::epsilon();  // 2^-23

// Reaches values by their exact encoding, with no decimal rounding: pattern 1 is the smallest
// subnormal, 0x007fffff the largest, and 0x00800000 the smallest normal number.
float from_bits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// The expected results hold for this operand order only. At most one flag is true in a row; both
// are false when a lies clearly above b, for a NaN, or for an infinity paired with itself.
struct Case {
    const char* what;
    float a;
    float b;
    bool nearly_equal;
    bool definitely_less;
};

// The expectations fit a limit of kEps times the magnitude of a, with equality counting as near.
// For (1, 1 - kEps) the difference kEps equals the limit; swapped, the limit shrinks to kEps * (1
// - kEps) and the same difference exceeds it. An infinite a gives an infinite limit, so even minus
// infinity is near plus infinity, while infinity minus itself is NaN and fails the comparison.
const Case kCases[] = {
    {"zero with itself", 0.0F, 0.0F, true, false},
    {"zero with minus zero", 0.0F, -0.0F, true, false},
    {"minus zero with zero", -0.0F, 0.0F, true, false},
    {"one with itself", 1.0F, 1.0F, true, false},
    {"large with itself", 3e38F, 3e38F, true, false},
    {"tiny with itself", 1e-45F, 1e-45F, true, false},
    {"one, just below one", 1.0F, 1.0F - kEps, true, false},
    {"just below one, one", 1.0F - kEps, 1.0F, false, true},
    {"zero, tiny", 0.0F, 1e-30F, false, true},
    {"tiny, zero", 1e-30F, 0.0F, false, false},
    {"minus tiny, zero", -1e-30F, 0.0F, false, true},
    {"three, one ulp above", 3.0F, 3.0F + 2 * kEps, true, false},
    {"three, two ulps above", 3.0F, 3.0F + 4 * kEps, false, true},
    {"three, one ulp below", 3.0F, 3.0F - 2 * kEps, true, false},
    {"two, one ulp above (the boundary counts)", 2.0F, 2.0F + 2 * kEps, true, false},
    {"two, two ulps above", 2.0F, 2.0F + 4 * kEps, false, true},
    {"two, two ulps below", 2.0F, 2.0F - 2 * kEps, true, false},
    {"two ulps below two, two", 2.0F - 2 * kEps, 2.0F, false, true},
    {"one, one ulp above", 1.0F, 1.0F + kEps, true, false},
    {"one, two ulps above", 1.0F, 1.0F + 2 * kEps, false, true},
    {"minus one, one ulp below", -1.0F, -1.0F - kEps, true, false},
    {"minus one, two ulps above", -1.0F, -1.0F + 2 * kEps, false, true},
    // The limit is formed in double precision: in single precision it would
    // round up to the smallest subnormal here and let the pair through.
    {"largest subnormal, one step below", from_bits(0x007fffff), from_bits(0x007ffffe), false,
     false},
    {"smallest normal, one step below", from_bits(0x00800000), from_bits(0x007fffff), true, false},
    // Subnormal numbers take part as they are, never flushed to zero.
    {"smallest subnormal, twice it", from_bits(1), from_bits(2), false, true},
    {"plus infinity, one", kInf, 1.0F, true, false},
    {"plus infinity, minus infinity", kInf, -kInf, true, false},
    {"plus infinity with itself", kInf, kInf, false, false},
    {"one, plus infinity", 1.0F, kInf, false, true},
    {"minus infinity, one", -kInf, 1.0F, true, false},
    {"minus infinity, plus infinity", -kInf, kInf, true, false},
    {"minus infinity with itself", -kInf, -kInf, false, false},
    {"one, minus infinity", 1.0F, -kInf, false, false},
    {"NaN, one", kNaN, 1.0F, false, false},
    {"one, NaN", 1.0F, kNaN, false, false},
    {"NaN with itself", kNaN, kNaN, false, false},
    {"NaN, infinity", kNaN, kInf, false, false},
    {"the self-check value", 2.9F, 2.9F, true, false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// otherwise a failing parameter is printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.what << ": (" << c.a << ", " << c.b << ")";
}

class TolerantCompareCase : public testing::TestWithParam<Case> {};

TEST_P(TolerantCompareCase, DecidesBothComparisons) {
    const Case& c = GetParam();
    // EXPECT rather than ASSERT, so a mismatch here still lets the second comparison run and
    // report.
    EXPECT_EQ(nearly_equal(c.a, c.b), c.nearly_equal)
        << "nearly_equal(" << c.a << ", " << c.b << ")";
    EXPECT_EQ(definitely_less(c.a, c.b), c.definitely_less)
        << "definitely_less(" << c.a << ", " << c.b << ")";
}

INSTANTIATE_TEST_SUITE_P(TolerantCompare, TolerantCompareCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // GoogleTest needs unique names within the suite, so two rows must
                             // not have descriptions that produce the same name.
                             return test_name(info.param.what);
                         });

// Every finite value is nearly equal to itself and never definitely less.
TEST(TolerantCompare, EveryFiniteValueMatchesItself) {
    // The bound is the pattern of plus infinity, which keeps infinities and NaN out. The stride
    // samples 28688 patterns, from zero through the subnormals to the large normal numbers.
    for (std::uint32_t bits = 0; bits < 0x7f800000U; bits += 0x00012345U) {
        // Negation flips the sign bit, so the first pass also covers minus zero.
        for (const float x : {from_bits(bits), -from_bits(bits)}) {
            EXPECT_TRUE(nearly_equal(x, x)) << x;
            EXPECT_FALSE(definitely_less(x, x)) << x;
        }
    }
}

}  // namespace
