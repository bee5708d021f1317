// The index that passes over entries too big for an amount
// (search/shortcuts/fit_index.h), against a linear scan of fit_key and
// fit_bound over the same entries, read once and read twice over; and
// fit_bound against the tolerant comparisons themselves, on random pairs and
// on neighbours one ulp apart.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "search/shortcuts/fit_index.h"
#include "search/tolerant_compare.h"
#include "support/test_name.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();

float from_bits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// A value of any of the kinds the search meets: NaN, infinities, negative
// numbers, zeros, tiny and huge ones, ordinary amounts.
float any_value(std::mt19937_64& random) {
    switch (random() % 12) {
        case 0:
            return kNaN;
        case 1:
            return random() % 2 == 0 ? kInf : -kInf;
        case 2:
            return -static_cast<float>(random() % 10000) / 100.0F;
        case 3:
            return random() % 2 == 0 ? 0.0F : -0.0F;
        case 4:
            return kDenormMin * static_cast<float>(random() % 100);
        case 5:
            return random() % 2 == 0 ? kMax : 1e30F;
        case 6:
            return from_bits(static_cast<std::uint32_t>(random()));
        default:
            return static_cast<float>(random() % 10000) / 100.0F;
    }
}

// The plain scan the index stands for: the first position in [from, to),
// counting position i as the entry i modulo the list's length, whose key is
// at or below the bound.
std::size_t scan(const std::vector<float>& entries, std::size_t from, std::size_t to,
                 double bound) {
    for (std::size_t i = from; i < to; ++i) {
        if (static_cast<double>(fit_key(entries[i % entries.size()])) <= bound) {
            return i;
        }
    }
    return to;
}

struct ListCase {
    const char* what;
    std::size_t size;
    // The share of entries of any kind; the others are too big for every
    // bound but the largest, so that whole blocks can be passed over.
    double mixed;
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.what << ": " << c.size << " entries";
}

const ListCase kLists[] = {
    {"one entry", 1, 1.0},
    {"two entries", 2, 0.5},
    {"a block less one", 63, 0.5},
    {"a block", 64, 0.1},
    {"a block and one", 65, 0.05},
    {"two blocks and one", 129, 0.02},
    {"two levels less one", 4095, 0.01},
    {"two levels", 4096, 0.001},
    {"two levels and one", 4097, 0.0005},
    {"two levels and one, all mixed", 4097, 1.0},
    {"three levels and one, sparse", 262145, 0.0001},
    {"nothing that fits but at the very end", 262145, 0.0},
};

std::vector<float> make_list(const ListCase& c, std::mt19937_64& random) {
    std::vector<float> entries(c.size);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (float& x : entries) {
        x = share(random) < c.mixed ? any_value(random) : 1e35F;
    }
    if (c.mixed == 0.0) {
        entries.back() = 1.0F;
    }
    return entries;
}

// Bounds for amounts of every kind, a NaN bound and a few bare ones.
std::vector<double> make_bounds(std::mt19937_64& random) {
    std::vector<double> bounds = {fit_bound(kNaN),  fit_bound(kInf),
                                  fit_bound(-kInf), fit_bound(0.0F),
                                  fit_bound(1e36F), 0.5,
                                  -1e300,           static_cast<double>(kDenormMin)};
    for (int i = 0; i < 8; ++i) {
        bounds.push_back(fit_bound(any_value(random)));
    }
    return bounds;
}

// A position near a boundary of blocks or of levels, or anywhere.
std::size_t random_position(std::mt19937_64& random, std::size_t most) {
    std::size_t at = random() % (most + 1);
    if (random() % 2 == 0) {
        const std::size_t block = random() % 3 == 0 ? 4096 : 64;
        at = (at / block) * block + random() % 5;
        at = at >= 2 ? at - 2 : at;
    }
    return at > most ? most : at;
}

class FitIndexCase : public testing::TestWithParam<ListCase> {};

TEST_P(FitIndexCase, FindsWhatALinearScanFinds) {
    const ListCase& c = GetParam();
    std::mt19937_64 random(c.size * 31 + static_cast<std::size_t>(c.mixed * 1000));
    const std::vector<float> entries = make_list(c, random);
    const FitIndex index(entries);
    const std::size_t n = entries.size();
    const std::vector<double> bounds = make_bounds(random);
    auto check = [&](std::size_t from, std::size_t to, double bound) {
        if (to <= n) {
            ASSERT_EQ(index.first_fitting(from, to, bound), scan(entries, from, to, bound))
                << "first_fitting(" << from << ", " << to << ", " << bound << ")";
        }
        ASSERT_EQ(index.first_fitting_in_reading(from, to, bound), scan(entries, from, to, bound))
            << "first_fitting_in_reading(" << from << ", " << to << ", " << bound << ")";
    };
    if (n <= 65) {
        // Every pair of positions of the reading twice over, empty ones too.
        for (const double bound : bounds) {
            for (std::size_t from = 0; from <= 2 * n; ++from) {
                for (std::size_t to = 0; to <= 2 * n; ++to) {
                    check(from, to, bound);
                    if (HasFatalFailure()) {
                        return;
                    }
                }
            }
        }
        return;
    }
    const int queries = n > 100000 ? 150 : 1500;
    for (int q = 0; q < queries; ++q) {
        std::size_t from = random_position(random, 2 * n);
        std::size_t to = random_position(random, 2 * n);
        if (from > to && random() % 8 != 0) {
            std::swap(from, to);
        }
        check(from, to, bounds[random() % bounds.size()]);
        if (HasFatalFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FitIndex, FitIndexCase, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             return test_name(info.param.what);
                         });

TEST(FitIndex, AnEmptyListHasNothingToFind) {
    const std::vector<float> entries;
    const FitIndex index(entries);
    EXPECT_EQ(index.first_fitting(0, 0, 1.0), 0U);
    EXPECT_EQ(index.first_fitting_in_reading(0, 0, 1.0), 0U);
}

// The keys the header gives: infinities filed as minus infinity, NaN as NaN,
// every other entry as itself.
TEST(FitIndex, KeysOfTheSpecialEntries) {
    EXPECT_EQ(fit_key(kInf), -kInf);
    EXPECT_EQ(fit_key(-kInf), -kInf);
    EXPECT_TRUE(std::isnan(fit_key(kNaN)));
    EXPECT_TRUE(std::isnan(fit_bound(kNaN)));
    for (const float x : {0.0F, -0.0F, kDenormMin, -1.5F, 12.34F, kMax, -kMax}) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fit_key(x)), std::bit_cast<std::uint32_t>(x)) << x;
    }
}

// Every entry that the search could take or end on at a level looking for an
// amount has a key at or below the amount's bound.
TEST(FitIndex, EveryEntryThatFitsAnAmountIsWithinItsBound) {
    std::mt19937_64 random(2024);
    auto check = [](float entry, float amount) {
        if (definitely_less(entry, amount) || nearly_equal(entry, amount)) {
            ASSERT_LE(static_cast<double>(fit_key(entry)), fit_bound(amount))
                << "entry " << entry << " (bits " << std::bit_cast<std::uint32_t>(entry)
                << "), amount " << amount << " (bits " << std::bit_cast<std::uint32_t>(amount)
                << ")";
        }
    };
    for (int i = 0; i < 300000; ++i) {
        const float amount =
            random() % 2 == 0 ? any_value(random) : from_bits(static_cast<std::uint32_t>(random()));
        // Any entry at all.
        check(any_value(random), amount);
        check(from_bits(static_cast<std::uint32_t>(random())), amount);
        if (std::isnan(amount)) {
            continue;
        }
        // Neighbours a few ulps either side, where nearly_equal changes.
        const auto bits = std::bit_cast<std::uint32_t>(amount);
        for (std::uint32_t step = 0; step <= 4; ++step) {
            check(from_bits(bits + step), amount);
            check(from_bits(bits - step), amount);
        }
        // Entries just above the amount by a part in 2^22 or so, and
        // amounts of the other sign just across zero.
        const double a = static_cast<double>(amount);
        check(static_cast<float>(a + std::fabs(a) * 0x1p-22), amount);
        check(static_cast<float>(a + std::fabs(a) * 0x1p-23), amount);
        check(-amount, amount);
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
