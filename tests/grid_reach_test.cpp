// The grid of whole units a list's entries lie on, and the tables of which
// numbers of units a window can make (search/shortcuts/grid_reach.h): the
// grid of lists typed by hand against the units they were typed in, and
// may_complete against the plain search of the same window
// (support/inner_search.h), which it may be more hopeful than but must never
// contradict.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dialogue/read_number.h"
#include "search/shortcuts/grid_reach.h"
#include "support/generated_lists.h"
#include "support/inner_search.h"
#include "support/test_name.h"

namespace {

// --- find_grid ---------------------------------------------------------------

constexpr std::int64_t kNone = kNoUnits;

struct GridCase {
    const char* what;
    std::vector<const char*> typed;  // the entries, as typed
    const char* largest;
    bool found;
    double per_unit;
    bool exact;
    std::vector<std::int64_t> units;
};

void PrintTo(const GridCase& c, std::ostream* out) {
    *out << c.what;
}

const GridCase kGrids[] = {
    {"whole numbers", {"3", "5", "12", "5"}, "20", true, 1, true, {3, 5, 12, 5}},
    {"whole numbers and zeros", {"0", "-0", "2"}, "2", true, 1, true, {0, 0, 2}},
    {"tenths", {"3", "4.5"}, "20", true, 10, false, {30, 45}},
    {"cents", {"12.34", "0.05", "7"}, "100", true, 100, false, {1234, 5, 700}},
    {"tenths typed with cents", {"0.10", "0.20", "0.30"}, "0.60", true, 10, false, {1, 2, 3}},
    {"thousandths", {"0.333", "1"}, "10", true, 1000, false, {333, 1000}},
    {"a whole list with a sum that is not whole", {"3", "4"}, "7.5", true, 1, false, {3, 4}},
    {"whole numbers with a large sum", {"999999", "1"}, "1000000", true, 1, true, {999999, 1}},
    {"NaN is left out", {"12.34", "x"}, "20", true, 100, false, {1234, kNone}},
    {"entries above the sum are left out",
     {"1.5", "1000.333"},
     "100",
     true,
     10,
     false,
     {15, kNone}},
    {"a third", {"0.33333334", "1"}, "2", false, 0, false, {}},
    {"a hundred-millionth", {"1e-8", "1"}, "2", false, 0, false, {}},
    {"a negative entry", {"5", "-1"}, "4", false, 0, false, {}},
    {"plus infinity", {"5", "inf"}, "5", false, 0, false, {}},
    {"minus infinity", {"5", "-inf"}, "5", false, 0, false, {}},
    {"cents with too large a sum", {"0.01", "5"}, "100000", false, 0, false, {}},
};

class FindGridCase : public testing::TestWithParam<GridCase> {};

TEST_P(FindGridCase, FindsTheCoarsestGridTheEntriesWereTypedOn) {
    const GridCase& c = GetParam();
    std::vector<float> entries;
    for (const char* text : c.typed) {
        entries.push_back(scan_number(text));
    }
    const GridUnits grid = find_grid(entries, scan_number(c.largest));
    ASSERT_EQ(grid.found, c.found);
    if (!c.found) {
        return;
    }
    EXPECT_EQ(grid.per_unit, c.per_unit);
    EXPECT_EQ(grid.exact, c.exact);
    EXPECT_EQ(grid.units, c.units);
}

INSTANTIATE_TEST_SUITE_P(GridReach, FindGridCase, testing::ValuesIn(kGrids),
                         [](const testing::TestParamInfo<GridCase>& info) {
                             return test_name(info.param.what);
                         });

// --- may_complete ------------------------------------------------------------

enum class Kind { kCents, kWhole, kMixed, kRepeated };

struct ReachCase {
    const char* what;
    Kind kind;
    // The memory the tables may take: none keeps the fewest tables, so that
    // most starts are answered from the table of an earlier one.
    std::size_t memory;
};

void PrintTo(const ReachCase& c, std::ostream* out) {
    *out << c.what;
}

const ReachCase kReach[] = {
    {"cent amounts", Kind::kCents, 1 << 20},
    {"cent amounts, fewest tables", Kind::kCents, 0},
    {"whole numbers", Kind::kWhole, 1 << 20},
    {"whole numbers, fewest tables", Kind::kWhole, 0},
    {"whole numbers, halves and cents", Kind::kMixed, 1 << 20},
    {"whole numbers, halves and cents, fewest tables", Kind::kMixed, 0},
    {"a few cent values repeated", Kind::kRepeated, 0},
};

float entry_of(Kind kind, std::mt19937_64& random) {
    switch (kind) {
        case Kind::kCents:
            return typed_cents(1 + random() % 3000);
        case Kind::kWhole:
            return static_cast<float>(1 + random() % 9);
        case Kind::kMixed:
            switch (random() % 3) {
                case 0:
                    return static_cast<float>(1 + random() % 20);
                case 1:
                    return static_cast<float>(1 + random() % 20) + 0.5F;
                default:
                    return typed_cents(1 + random() % 2000);
            }
        case Kind::kRepeated: {
            const std::uint64_t values[] = {5, 10, 25, 199, 1000};
            return typed_cents(values[random() % 5]);
        }
    }
    return 0.0F;
}

class GridReachCase : public testing::TestWithParam<ReachCase> {};

TEST_P(GridReachCase, NeverRulesOutWhatThePlainSearchCompletes) {
    const ReachCase& c = GetParam();
    std::mt19937_64 random(static_cast<std::uint64_t>(c.kind) * 13 + c.memory);
    std::size_t ruled_out = 0;
    for (int list = 0; list < 12; ++list) {
        const std::size_t period = 1 + random() % 10;
        std::vector<float> entries;
        double total = 0.0;
        for (std::size_t i = 0; i < period; ++i) {
            entries.push_back(entry_of(c.kind, random));
            total += static_cast<double>(entries.back());
        }
        // The sum the searches look for: about half the list, or all of it.
        const float largest = static_cast<float>(list % 2 == 0 ? total : std::ceil(total / 2.0));
        const GridUnits grid = find_grid(entries, largest);
        ASSERT_TRUE(grid.found) << describe(entries);
        const std::size_t positions = 2 * period;
        GridReach reach(grid, period, positions, largest, c.memory);
        ASSERT_TRUE(reach.usable()) << describe(entries);
        const auto entry_at = [&entries, period](std::size_t i) { return entries[i % period]; };
        NothingFound nothing;
        for (int query = 0; query < 400; ++query) {
            const std::size_t start = random() % positions;
            const std::size_t end = start + 1 + random() % (positions - start);
            // An amount near what some entries of the window add up to, or
            // a cent or a unit off it, a few ulps off it, or anything.
            float amount = 0.0F;
            for (std::size_t i = start; i < end; ++i) {
                if (random() % 2 == 0) {
                    amount += entry_at(i);
                }
            }
            switch (random() % 5) {
                case 0:
                    amount += random() % 2 == 0 ? 0.01F : -0.01F;
                    break;
                case 1:
                    amount += random() % 2 == 0 ? 1.0F : -1.0F;
                    break;
                case 2:
                    for (int step = static_cast<int>(random() % 3); step >= 0; --step) {
                        amount = std::nextafter(amount, random() % 2 == 0 ? 0.0F : largest);
                    }
                    break;
                case 3:
                    amount = typed_cents(1 + random() % 5000);
                    break;
                default:
                    break;
            }
            if (!(amount > 0.0F) || amount > largest) {
                continue;  // the searches look only for positive amounts up to the sum
            }
            if (!reach.may_complete(amount, start, end)) {
                ++ruled_out;
                ASSERT_FALSE(inner_search_completes(entry_at, amount, start, end, &nothing))
                    << "entries" << describe(entries) << ", sum " << largest << ", amount "
                    << amount << ", window [" << start << ", " << end << ")";
            }
        }
    }
    // Amounts the grid can rule out were asked about, or this showed nothing.
    EXPECT_GT(ruled_out, 0U);
}

INSTANTIATE_TEST_SUITE_P(GridReach, GridReachCase, testing::ValuesIn(kReach),
                         [](const testing::TestParamInfo<ReachCase>& info) {
                             return test_name(info.param.what);
                         });

// An empty window completes nothing.
TEST(GridReach, AnEmptyWindowCompletesNothing) {
    const std::vector<float> entries = {1.0F, 2.0F};
    const GridUnits grid = find_grid(entries, 3.0F);
    ASSERT_TRUE(grid.found);
    GridReach reach(grid, 2, 4, 3.0F, 1 << 20);
    ASSERT_TRUE(reach.usable());
    EXPECT_FALSE(reach.may_complete(1.0F, 1, 1));
    EXPECT_FALSE(reach.may_complete(1.0F, 2, 1));
    EXPECT_TRUE(reach.may_complete(1.0F, 0, 1));
}

}  // namespace
