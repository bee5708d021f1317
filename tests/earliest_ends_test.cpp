// The tables of earliest ends (search/shortcuts/earliest_ends.h) and the lanes
// of grid cells they keep (search/shortcuts/cell_grid.h), 22 to 64 a cell,
// against the plain search (support/inner_search.h): for lists on grids of
// cents, of mils and of whole numbers, groups of ends of every width, starts
// down to a period below them and rows lowered either way, the table must
// say that the search of a window completes an amount exactly when the plain
// search does, for amounts a few floats either side of what some entries
// leave of the sum (where the rounding of the rests decides) and any amount
// of units. A table that gives up has to say so, and why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "search/shortcuts/cell_grid.h"
#include "search/shortcuts/earliest_ends.h"
#include "search/shortcuts/float_keys.h"
#include "search/shortcuts/grid_reach.h"
#include "support/generated_lists.h"
#include "support/inner_search.h"
#include "support/quick_run.h"
#include "support/test_name.h"

namespace {

enum class Kind {
    kInvoices,       // invoice amounts: e^g cents, g normal with mean 6.5 and deviation 1.3
    kRepeatedCents,  // a few cent values, each many times, and some others
    kQuarters,       // multiples of 0.05 and 0.25, whose few low bits make ties
    kMils,           // prices with three decimals
    kWhole,          // small whole numbers
    kCentsAndZeros,  // cent amounts with zeros and entries above the sum
    kLargeMils,      // prices with three decimals from 55 to 100, five making 275 to 500
};

struct ListCase {
    const char* what;
    Kind kind;
    std::size_t shortest;
    std::size_t longest;
    int lists;
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.what;
}

const ListCase kLists[] = {
    {"invoices", Kind::kInvoices, 10, 14, 6},
    {"a few cent values repeated", Kind::kRepeatedCents, 14, 26, 8},
    {"multiples of a quarter and a twentieth", Kind::kQuarters, 12, 22, 10},
    {"prices with three decimals", Kind::kMils, 8, 14, 8},
    {"small whole numbers", Kind::kWhole, 14, 26, 6},
    {"cents with zeros and entries above the sum", Kind::kCentsAndZeros, 10, 18, 8},
};

float entry_of(Kind kind, std::mt19937_64& random) {
    switch (kind) {
        case Kind::kInvoices: {
            std::normal_distribution<double> g(6.5, 1.3);
            const double cents = std::round(std::exp(g(random)));
            return typed_cents(static_cast<std::uint64_t>(std::max(1.0, cents)));
        }
        case Kind::kRepeatedCents: {
            const std::uint64_t values[] = {5, 10, 25, 99, 150, 199};
            return random() % 8 == 0 ? typed_cents(1 + random() % 500)
                                     : typed_cents(values[random() % 6]);
        }
        case Kind::kQuarters:
            return typed_cents(random() % 2 == 0 ? 25 * (1 + random() % 40)
                                                 : 5 * (1 + random() % 200));
        case Kind::kMils:
            return read_as_typed(std::to_string(random() % 10) + "." +
                                 std::to_string(100 + random() % 900));
        case Kind::kLargeMils:
            return read_as_typed(std::to_string(55 + random() % 45) + "." +
                                 std::to_string(100 + random() % 900));
        case Kind::kWhole:
            return static_cast<float>(1 + random() % 12);
        case Kind::kCentsAndZeros:
            switch (random() % 8) {
                case 0:
                    return 0.0F;
                case 1:
                    return 1e6F;
                default:
                    return typed_cents(1 + random() % 900);
            }
    }
    return 0.0F;
}

// The sum: what a few entries add up to, as the searches' largest amount.
float sum_of(const std::vector<float>& entries, std::mt19937_64& random) {
    float sum = 0.0F;
    for (int taken = 0; taken < 5; ++taken) {
        const float x = entries[random() % entries.size()];
        sum += x < 1e5F ? x : 0.0F;
    }
    return sum > 0.0F ? sum : 1.0F;
}

// Amounts a search of the list may look for: what one to four entries leave
// of the sum (which is where the searches' rests lie), each with the floats
// up to `spread` either side, and any amount of units.
std::vector<float> amounts_for(const std::vector<float>& entries, float sum, double per_unit,
                               std::mt19937_64& random) {
    std::vector<float> amounts;
    for (int k = 0; k < 40; ++k) {
        float rest = sum;
        for (std::uint64_t taken = 1 + random() % 4; taken > 0; --taken) {
            const float x = entries[random() % entries.size()];
            if (x < rest) {
                rest = rest - x;
            }
        }
        const int spread = k % 4 == 0 ? 30 : 6;
        for (int d = -spread; d <= spread; ++d) {
            amounts.push_back(float_of(key_of(rest) + d));
        }
    }
    for (int k = 0; k < 60; ++k) {
        const double units = std::floor(static_cast<double>(sum) * per_unit);
        amounts.push_back(static_cast<float>(
            static_cast<double>(1 + random() % static_cast<std::uint64_t>(units)) / per_unit));
    }
    std::vector<float> positive;
    for (const float amount : amounts) {
        if (amount > 0.0F && amount <= sum) {
            positive.push_back(amount);
        }
    }
    return positive;
}

// The tables of lists of a case on cells of Grid, for random groups of ends
// and bottoms, against the plain search.
template <typename Grid>
void tell_what_the_plain_search_completes(const ListCase& c) {
    std::mt19937_64 random(static_cast<std::uint64_t>(c.kind) * 7919 + 11);
    int complete_tables = 0;
    int usable = 0;
    const int lists = quick_run() ? 2 : c.lists;
    for (int list_number = 0; list_number < lists; ++list_number) {
        const std::size_t period = c.shortest + random() % (c.longest - c.shortest + 1);
        std::vector<float> entries;
        for (std::size_t i = 0; i < period; ++i) {
            entries.push_back(entry_of(c.kind, random));
        }
        const float sum = sum_of(entries, random);
        const GridUnits units = find_grid(entries, sum);
        ASSERT_TRUE(units.found) << describe(entries);
        const Grid grid(units.per_unit, sum);
        // Cells of 64 lanes want more floats to a unit than those of 56.
        if (Grid::kLanes > CellGrid::kLanes && !grid.usable()) {
            continue;
        }
        ASSERT_TRUE(grid.usable()) << describe(entries);
        ++usable;
        const auto entry_at = [&entries](std::size_t i) { return entries[i % entries.size()]; };
        const std::vector<float> amounts = amounts_for(entries, sum, units.per_unit, random);
        NothingFound nothing;
        const std::size_t positions = 2 * period;
        for (int table_number = 0; table_number < 3; ++table_number) {
            const std::size_t hi = period + 1 + random() % period;
            const std::size_t width = 1 + random() % std::min<std::size_t>(hi, 60);
            const std::size_t lo = hi - width;
            const std::size_t bottom = random() % hi;
            // Rows lowered sixteen lanes at a time, and whole rows at a time
            // where the processor can.
            use_wide_rows(false);
            const EarliestEndsOf<Grid> narrow(grid, entries, sum, lo, hi, bottom,
                                              std::size_t{64} << 20);
            use_wide_rows(true);
            const EarliestEndsOf<Grid> table(grid, entries, sum, lo, hi, bottom,
                                             std::size_t{64} << 20);
            ASSERT_NE(table.outcome(), EarliestEndsOf<Grid>::Outcome::kTooManyChanges);
            ASSERT_EQ(narrow.outcome(), table.outcome());
            ASSERT_EQ(narrow.lowest_start(), table.lowest_start());
            // A table that strayed answers from the start it got to.
            const std::size_t from = table.lowest_start();
            if (table.outcome() == EarliestEndsOf<Grid>::Outcome::kComplete) {
                ASSERT_EQ(from, bottom);
                ++complete_tables;
            } else if (from >= hi) {
                continue;
            }
            for (const float amount : amounts) {
                // A few windows each: ends in the group, starts from there.
                for (int window = 0; window < 6; ++window) {
                    const std::size_t end = lo + 1 + random() % width;
                    const std::size_t start = from + random() % (hi - from);
                    const bool plain = start < end && inner_search_completes(entry_at, amount,
                                                                             start, end, &nothing);
                    const auto where = [&]() {
                        std::ostringstream text;
                        text << "entries" << describe(entries) << "\nsum " << sum << ", amount "
                             << amount << ", window [" << start << ", " << end << "), table ends ("
                             << lo << ", " << hi << "], from " << bottom << ", reading of "
                             << positions;
                        return text.str();
                    };
                    ASSERT_EQ(table.completable(amount, start, end), plain) << where();
                    ASSERT_EQ(narrow.completable(amount, start, end), plain)
                        << "rows sixteen lanes at a time, " << where();
                }
            }
        }
    }
    // Most tables of such short lists keep their amounts near the centres.
    EXPECT_GT(usable, 0);
    EXPECT_GE(complete_tables, usable * 2);
}

class EarliestEndsCase : public testing::TestWithParam<ListCase> {};

TEST_P(EarliestEndsCase, TellWhatThePlainSearchCompletes) {
    tell_what_the_plain_search_completes<CellGrid>(GetParam());
}

TEST_P(EarliestEndsCase, TellWhatThePlainSearchCompletesOnSlimCells) {
    tell_what_the_plain_search_completes<SlimCellGrid>(GetParam());
}

TEST_P(EarliestEndsCase, TellWhatThePlainSearchCompletesOnBroadCells) {
    tell_what_the_plain_search_completes<BroadCellGrid>(GetParam());
}

TEST_P(EarliestEndsCase, TellWhatThePlainSearchCompletesOnCloseCells) {
    tell_what_the_plain_search_completes<CloseCellGrid>(GetParam());
}

// Thousandths above 256 lie under 33 floats apart: too close for cells of 28
// lanes or more, not for those of 26, on which the tables are as exact.
TEST(EarliestEnds, TellWhatThePlainSearchCompletesOnCloseCellsPast256) {
    const ListCase large{"prices with three decimals past 256", Kind::kLargeMils, 8, 14, 8};
    EXPECT_FALSE(SlimCellGrid(1000.0, read_as_typed("275.000")).usable());
    tell_what_the_plain_search_completes<CloseCellGrid>(large);
}

INSTANTIATE_TEST_SUITE_P(EarliestEnds, EarliestEndsCase, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             return test_name(info.param.what);
                         });

// Checks the table against the plain search on every lane of the cells
// first_cents to last_cents (each `step` cents), for the windows from each
// of `starts` to each of `ends`. Gives how many of the amounts the plain
// search completes lie more than `far` floats from their centre.
template <typename Grid, typename EntryAt>
std::size_t check_every_lane(const EarliestEndsOf<Grid>& table, const Grid& grid,
                             const EntryAt& entry_at, std::uint64_t first_cents,
                             std::uint64_t last_cents, std::uint64_t step,
                             const std::vector<std::size_t>& starts,
                             const std::vector<std::size_t>& ends, int far,
                             const std::string& what) {
    NothingFound nothing;
    std::size_t far_completed = 0;
    for (std::uint64_t cents = first_cents; cents <= last_cents; cents += step) {
        for (int lane = 0; lane < Grid::kLanes; ++lane) {
            const int offset = lane - Grid::kCentre;
            const float amount = float_of(grid.centre_key(cents) + offset);
            for (const std::size_t start : starts) {
                for (const std::size_t end : ends) {
                    const bool plain =
                        inner_search_completes(entry_at, amount, start, end, &nothing);
                    if (table.completable(amount, start, end) != plain) {
                        ADD_FAILURE()
                            << what << "amount " << amount << " (lane " << lane << " of " << cents
                            << " cents), window [" << start << ", " << end << "): the plain search "
                            << (plain ? "completes it" : "does not");
                        return far_completed;
                    }
                    far_completed += plain && (offset < -far || offset > far) ? 1 : 0;
                }
            }
        }
    }
    return far_completed;
}

// Eighty cents and then 299.20, the sum 300.00: every time a cent is taken
// from an amount near 300 the rest rounds by about a third of a unit in its
// last place, the same way, so the amounts the chain completes lie up to
// twenty-eight floats from the float nearest their grid point, past the
// lanes a table gives labels to on cells of 56 lanes (26 from the centre),
// not on cells of 64.
std::vector<float> straying_list() {
    std::vector<float> entries(80, read_as_typed("0.01"));
    entries.push_back(read_as_typed("299.20"));
    return entries;
}

TEST(EarliestEnds, StopWhereCompletionsStrayFromTheCentres) {
    const std::vector<float> entries = straying_list();
    const float sum = read_as_typed("300.00");
    const CellGrid grid(100.0, sum);
    ASSERT_TRUE(grid.usable());
    const std::size_t positions = 2 * entries.size();
    const EarliestEnds table(grid, entries, sum, positions - 10, positions, entries.size(),
                             std::size_t{64} << 20);
    ASSERT_EQ(table.outcome(), EarliestEnds::Outcome::kStrayed);
    // It answers for the windows from the start it got to: the chains of
    // the shorter windows stay within the lanes it labels. The window from
    // the start below completes an amount far past them.
    const std::size_t from = table.lowest_start();
    ASSERT_GT(from, entries.size());
    ASSERT_LT(from, positions - 20);
    const auto straying_at = [&entries](std::size_t i) { return entries[i % entries.size()]; };
    check_every_lane(table, grid, straying_at, 29920, 30000, 1, {from, from + 1, positions - 11},
                     {positions, positions - 9}, 18, "");
    NothingFound nothing;
    bool far_below = false;
    for (std::uint64_t cents = 29920; cents <= 30000 && !far_below; ++cents) {
        for (int offset = CellGrid::kReach + 1; offset < 40 && !far_below; ++offset) {
            for (const int sign : {-1, 1}) {
                const float amount = float_of(grid.centre_key(cents) + sign * offset);
                far_below = far_below || inner_search_completes(straying_at, amount, from - 1,
                                                                positions, &nothing);
            }
        }
    }
    EXPECT_TRUE(far_below);
    // Sixty cents stray by some twenty floats, within the lanes given
    // labels: the table keeps them.
    const std::vector<float> fewer(entries.begin() + 20, entries.end());
    const EarliestEnds kept(grid, fewer, sum, 2 * fewer.size() - 10, 2 * fewer.size(), fewer.size(),
                            std::size_t{64} << 20);
    ASSERT_EQ(kept.outcome(), EarliestEnds::Outcome::kComplete);
    // It tells what the plain search completes on every lane of the cells
    // the chain reaches, out to the lanes past eighteen floats from the
    // centre, which it does complete.
    const auto entry_at = [&fewer](std::size_t i) { return fewer[i % fewer.size()]; };
    const std::size_t hi = 2 * fewer.size();
    EXPECT_GT(
        check_every_lane(kept, grid, entry_at, 29920, 30000, 1,
                         {fewer.size(), fewer.size() + 9, hi - 25}, {hi, hi - 1, hi - 7}, 18, ""),
        0U);
    // On cells of 64 lanes the eighty cents too stay within the lanes given
    // labels: the table keeps them, and tells what the plain search
    // completes on every lane, the amounts past the labelled lanes of 56
    // among them.
    const BroadCellGrid broad_grid(100.0, sum);
    ASSERT_TRUE(broad_grid.usable());
    const BroadEarliestEnds broad(broad_grid, entries, sum, positions - 10, positions,
                                  entries.size(), std::size_t{64} << 20);
    ASSERT_EQ(broad.outcome(), BroadEarliestEnds::Outcome::kComplete);
    ASSERT_EQ(broad.lowest_start(), entries.size());
    EXPECT_GT(check_every_lane(broad, broad_grid, straying_at, 29920, 30000, 1,
                               {entries.size(), entries.size() + 1, positions - 11},
                               {positions, positions - 9}, CellGrid::kReach, ""),
              0U);
}

// Chains of one small amount taken many times from amounts just above a
// power of two: each rest rounds the same way, by some two fifths of a unit
// in its last place, and below the power a unit halves, so the amounts the
// chains complete lie far from their centres (the farthest a table keeps,
// or past it). A table that keeps them tells what the plain search
// completes on every lane of the cells below the sum.
struct ChainList {
    std::vector<float> entries;
    float sum = 0.0F;
    std::uint64_t sum_cents = 0;
    std::uint64_t step = 1;  // the small amount's cents
};

// Such lists for sums just above 256, 512 and 1024.
std::vector<ChainList> chain_lists() {
    std::mt19937_64 random(31);
    std::vector<ChainList> lists;
    for (const std::uint64_t power : {256, 512, 1024}) {
        for (int trial = 0; trial < (quick_run() ? 4 : 16); ++trial) {
            ChainList list;
            list.sum_cents = power * 100 + 1 + random() % 150;
            list.sum = typed_cents(list.sum_cents);
            // The amount of cents whose rests round by the most, short of a
            // tie.
            double most = 0.0;
            for (std::uint64_t cents = 1; cents < 100; ++cents) {
                const float x = typed_cents(cents);
                const double exact = static_cast<double>(list.sum) - static_cast<double>(x);
                const double ulp =
                    static_cast<double>(float_of(key_of(list.sum - x) + 1) - (list.sum - x));
                const double rounded = std::fabs(static_cast<double>(list.sum - x) - exact) / ulp;
                if (rounded < 0.45 && rounded > most) {
                    most = rounded;
                    list.step = cents;
                }
            }
            const std::uint64_t taken = 30 + random() % 40;
            list.entries.assign(taken, typed_cents(list.step));
            for (const std::uint64_t fewer : {taken, taken - 4, taken - 9}) {
                list.entries.push_back(typed_cents(list.sum_cents - fewer * list.step));
            }
            lists.push_back(std::move(list));
        }
    }
    return lists;
}

// Checks a table of a chain list (ends hi - 4 to hi, starts from the
// period) against the plain search on every lane of the cells below the sum,
// for windows from its lowest start and a few above; how many amounts it
// completes more than `far` floats from the centre.
template <typename Grid>
std::size_t check_chain_table(const EarliestEndsOf<Grid>& table, const Grid& grid,
                              const ChainList& list, int far) {
    const auto entry_at = [&list](std::size_t i) { return list.entries[i % list.entries.size()]; };
    const std::size_t from = table.lowest_start();
    const std::size_t hi = 2 * list.entries.size();
    std::ostringstream what;
    what << "entries" << describe(list.entries) << "\nsum " << list.sum << ", ";
    return check_every_lane(table, grid, entry_at, list.sum_cents - 60 * list.step, list.sum_cents,
                            list.step, {from, std::min(from + 7, hi - 1)}, {hi}, far, what.str());
}

// The tables of such chains on cells of Grid that keep them: how many, and
// how many amounts they complete more than `far` floats from the centre.
template <typename Grid>
std::pair<std::size_t, std::size_t> long_chains_across_a_power_of_two(int far) {
    std::size_t complete = 0;
    std::size_t far_completed = 0;
    for (const ChainList& list : chain_lists()) {
        const Grid grid(100.0, list.sum);
        if (!grid.usable()) {
            ADD_FAILURE() << "no grid for " << list.sum;
            continue;
        }
        const std::size_t period = list.entries.size();
        const std::size_t hi = 2 * period;
        const EarliestEndsOf<Grid> table(grid, list.entries, list.sum, hi - 4, hi, period,
                                         std::size_t{64} << 20);
        if (table.outcome() != EarliestEndsOf<Grid>::Outcome::kComplete) {
            continue;
        }
        ++complete;
        far_completed += check_chain_table(table, grid, list, far);
    }
    return {complete, far_completed};
}

TEST(EarliestEnds, LongChainsAcrossAPowerOfTwo) {
    const auto [complete, far_completed] = long_chains_across_a_power_of_two<CellGrid>(18);
    EXPECT_GT(complete, 0U);
    EXPECT_GT(far_completed, 0U);
    // Cells of 64 lanes keep more of them, out past the lanes that cells of
    // 56 give labels to.
    const auto [broad_complete, broad_far_completed] =
        long_chains_across_a_power_of_two<BroadCellGrid>(CellGrid::kReach);
    EXPECT_GT(broad_complete, complete);
    EXPECT_GT(broad_far_completed, 0U);
    // These chains stray by under 8 floats, or past 12. Cells of 26 lanes
    // keep fewer, those that reach 7 floats from their centres among them.
    constexpr int kSevenOff = 7;
    const auto [close_complete, close_far_completed] =
        long_chains_across_a_power_of_two<CloseCellGrid>(kSevenOff);
    EXPECT_GT(close_complete, 0U);
    EXPECT_LT(close_complete, complete);
    EXPECT_GT(close_far_completed, 0U);
    // Cells of 28 lanes keep no fewer than those of 26, and as far out.
    const auto [slim_complete, slim_far_completed] =
        long_chains_across_a_power_of_two<SlimCellGrid>(kSevenOff);
    EXPECT_GE(slim_complete, close_complete);
    EXPECT_LT(slim_complete, complete);
    EXPECT_GT(slim_far_completed, 0U);
}

// A table that strays goes on on cells of more lanes from where it got to,
// as though it had been worked out on them from the first: the same starts
// answered, the plain search's answers. The chains stray past 28 lanes and
// 56 from a shorter window than past 64.
TEST(EarliestEnds, GoOnOnWiderCellsFromWhereTheyStray) {
    const std::size_t memory = std::size_t{64} << 20;
    std::size_t widened = 0;
    std::size_t twice = 0;
    for (const ChainList& list : chain_lists()) {
        const SlimCellGrid slim_grid(100.0, list.sum);
        const CellGrid grid(100.0, list.sum);
        const BroadCellGrid broad_grid(100.0, list.sum);
        ASSERT_TRUE(slim_grid.usable() && grid.usable() && broad_grid.usable());
        const std::size_t period = list.entries.size();
        const std::size_t hi = 2 * period;
        const EarliestEnds::Bottoms bottom_of = [period](std::size_t) { return period; };
        const auto slim = [&]() {
            return SlimEarliestEnds(slim_grid, list.entries, list.sum, hi - 4, hi, memory,
                                    bottom_of, 4, true);
        };
        const EarliestEnds plain(grid, list.entries, list.sum, hi - 4, hi, period, memory);
        SlimEarliestEnds first = slim();
        if (!first.widens()) {
            ASSERT_EQ(first.outcome(), SlimEarliestEnds::Outcome::kComplete);
            continue;
        }
        EXPECT_FALSE(first.answers());
        ++widened;
        // On 56 lanes, as the table made on them.
        const EarliestEnds wider(grid, std::move(first), memory, bottom_of, 4);
        ASSERT_EQ(wider.outcome(), plain.outcome());
        ASSERT_EQ(wider.lowest_start(), plain.lowest_start());
        if (wider.answers()) {
            check_chain_table(wider, grid, list, 0);
        }
        if (plain.outcome() != EarliestEnds::Outcome::kStrayed) {
            continue;
        }
        // And on from there on 64.
        ++twice;
        SlimEarliestEnds again = slim();
        ASSERT_TRUE(again.widens());
        EarliestEnds middle(grid, std::move(again), memory, bottom_of, 4, true);
        ASSERT_TRUE(middle.widens());
        const BroadEarliestEnds broad(broad_grid, std::move(middle), memory, bottom_of, 4);
        const BroadEarliestEnds broad_plain(broad_grid, list.entries, list.sum, hi - 4, hi, period,
                                            memory);
        ASSERT_EQ(broad.outcome(), broad_plain.outcome());
        ASSERT_EQ(broad.lowest_start(), broad_plain.lowest_start());
        if (broad.answers()) {
            check_chain_table(broad, broad_grid, list, 0);
        }
    }
    EXPECT_GT(widened, twice);
    EXPECT_GT(twice, 0U);
}

// A table that may widen, left to answer as it is when no wider cells go on
// from it, answers as one that may not.
TEST(EarliestEnds, AnswerAsTheyAreWhereTheyWouldWiden) {
    const std::vector<float> entries = straying_list();
    const float sum = read_as_typed("300.00");
    const SlimCellGrid grid(100.0, sum);
    const std::size_t positions = 2 * entries.size();
    const EarliestEnds::Bottoms bottom_of = [&entries](std::size_t) { return entries.size(); };
    SlimEarliestEnds table(grid, entries, sum, positions - 10, positions, std::size_t{64} << 20,
                           bottom_of, 10, true);
    ASSERT_TRUE(table.widens());
    table.answer_as_it_is();
    const SlimEarliestEnds plain(grid, entries, sum, positions - 10, positions, entries.size(),
                                 std::size_t{64} << 20);
    ASSERT_EQ(plain.outcome(), SlimEarliestEnds::Outcome::kStrayed);
    EXPECT_FALSE(table.widens());
    EXPECT_EQ(table.outcome(), plain.outcome());
    EXPECT_EQ(table.lowest_start(), plain.lowest_start());
    ASSERT_TRUE(table.answers());
    const auto entry_at = [&entries](std::size_t i) { return entries[i % entries.size()]; };
    const std::size_t from = table.lowest_start();
    check_every_lane(table, grid, entry_at, 29920, 30000, 1, {from, from + 1, positions - 11},
                     {positions, positions - 9}, 0, "");
}

// A list whose few small amounts lie some 300 entries apart, past amounts
// above the sum that change nothing: the same amount's label falls at starts
// that far apart, and its cells span many blocks. The table must tell what
// the plain search completes all the same.
TEST(EarliestEnds, KeepChangesManyStartsApart) {
    std::mt19937_64 random(4242);
    std::vector<float> entries;
    for (int run = 0; run < 3; ++run) {
        for (int k = 0; k < 6; ++k) {
            entries.push_back(typed_cents(1 + random() % 40000));
        }
        entries.insert(entries.end(), 140, read_as_typed("900.00"));
    }
    const float sum = read_as_typed("600.00");
    const CellGrid grid(100.0, sum);
    ASSERT_TRUE(grid.usable());
    const auto entry_at = [&entries](std::size_t i) { return entries[i % entries.size()]; };
    const std::vector<float> amounts = amounts_for(entries, sum, 100.0, random);
    const std::size_t positions = 2 * entries.size();
    const std::size_t lo = positions - 200;
    const EarliestEnds table(grid, entries, sum, lo, positions, 0, std::size_t{64} << 20);
    ASSERT_EQ(table.outcome(), EarliestEnds::Outcome::kComplete);
    NothingFound nothing;
    for (const float amount : amounts) {
        for (int window = 0; window < 2; ++window) {
            const std::size_t end = lo + 1 + random() % 200;
            const std::size_t start = random() % end;
            EXPECT_EQ(table.completable(amount, start, end),
                      inner_search_completes(entry_at, amount, start, end, &nothing))
                << "amount " << amount << ", window [" << start << ", " << end << ")";
        }
    }
}

// An amount whose earliest end falls by one end every 256 starts, 130 times
// over: each change takes two records (the second telling how far it came
// after the one before), more than a byte counts for its lane. The table of
// 253 ends keeps the upper 126, whose changes a byte counts, and must tell
// what the plain search completes for those. The list is mostly entries
// above the sum, which change nothing, and the amount is made only of a
// pair: a small entry, and far after it the rest of the amount.
TEST(EarliestEnds, KeepTheEndsWhoseRecordsAByteCounts) {
    constexpr std::size_t kPairs = 130;
    const std::size_t period = 70000;
    const std::size_t hi = 2 * period - 10;
    const std::size_t lo = hi - 253;
    const std::size_t bottom = lo - 256 * (kPairs + 1);
    ASSERT_GE(bottom, period);
    const float sum = read_as_typed("10.00");
    std::vector<float> entries(period, 1e6F);
    for (std::size_t k = 0; k < kPairs; ++k) {
        entries[hi - 1 - k - period] = typed_cents(666 - k);
        entries[lo - 256 * (k + 1) - period] = typed_cents(334 + k);
    }
    const CellGrid grid(100.0, sum);
    ASSERT_TRUE(grid.usable());
    const EarliestEnds table(grid, entries, sum, lo, hi, bottom, std::size_t{64} << 20);
    ASSERT_EQ(table.outcome(), EarliestEnds::Outcome::kComplete);
    ASSERT_EQ(table.lo(), hi - 126);
    const auto entry_at = [&entries](std::size_t i) { return entries[i % entries.size()]; };
    NothingFound nothing;
    std::size_t completed = 0;
    for (int offset = -1; offset <= 1; ++offset) {
        const float amount = float_of(key_of(sum) + offset);
        // (The plain search of so long a window takes a while.)
        for (std::size_t start = bottom; start < hi; start += 499) {
            for (const std::size_t end : {table.lo() + 1, table.lo() + 60, hi}) {
                const bool plain = inner_search_completes(entry_at, amount, start, end, &nothing);
                ASSERT_EQ(table.completable(amount, start, end), plain)
                    << "amount " << amount << ", window [" << start << ", " << end << ")";
                completed += plain ? 1 : 0;
            }
        }
    }
    EXPECT_GT(completed, 0U);
}

// A table that would keep more changes than its memory allows gives up too,
// and says which way.
TEST(EarliestEnds, GiveUpBeyondTheirMemory) {
    std::vector<float> entries;
    for (int i = 1; i <= 40; ++i) {
        entries.push_back(typed_cents(static_cast<std::uint64_t>(37 * i % 500 + 1)));
    }
    const float sum = read_as_typed("20.00");
    const CellGrid grid(100.0, sum);
    ASSERT_TRUE(grid.usable());
    const EarliestEnds roomy(grid, entries, sum, 60, 80, 0, std::size_t{64} << 20);
    ASSERT_EQ(roomy.outcome(), EarliestEnds::Outcome::kComplete);
    ASSERT_GT(roomy.changes(), 0U);
    const EarliestEnds cramped(grid, entries, sum, 60, 80, 0, roomy.bytes() / 4);
    EXPECT_EQ(cramped.outcome(), EarliestEnds::Outcome::kTooManyChanges);
}

// A table whose changes outgrow its memory may keep only the upper half (up
// to three quarters) of its ends, again and again, and go on from the start
// it got to, down to the bottom of the ends it keeps. It must then give
// exactly the answers of a table made for those ends alone, and those of the
// plain search, and keep exactly its changes when both sweep the same
// starts; with too little memory for its narrowest, it gives up.
TEST(EarliestEnds, NarrowToTheEndsTheirMemoryHolds) {
    std::mt19937_64 random(977);
    std::vector<float> entries(60);
    for (float& entry : entries) {
        entry = typed_cents(1 + random() % 900);
    }
    const float sum = read_as_typed("25.00");
    const CellGrid grid(100.0, sum);
    ASSERT_TRUE(grid.usable());
    const auto entry_at = [&entries](std::size_t i) { return entries[i % entries.size()]; };
    const std::vector<float> amounts = amounts_for(entries, sum, 100.0, random);
    const std::size_t hi = 2 * entries.size();
    const std::size_t lo = hi - 64;
    const std::size_t lowest = lo - 32;
    const EarliestEnds roomy(grid, entries, sum, lo, hi, lowest, std::size_t{64} << 20);
    ASSERT_EQ(roomy.outcome(), EarliestEnds::Outcome::kComplete);
    // The fewer the ends, the fewer the starts wanted; or always as many.
    const EarliestEnds::Bottoms rising = [hi](std::size_t ends_from) {
        return ends_from - (hi - ends_from) / 2;
    };
    const EarliestEnds::Bottoms same = [lowest](std::size_t) { return lowest; };
    std::size_t narrowest_kept = hi;
    for (const bool rises : {false, true}) {
        for (const std::size_t share : {80, 50, 30, 20, 10}) {
            // Room for that share of the records the whole table takes.
            const std::size_t memory = roomy.bytes() - 2 * roomy.changes() * (100 - share) / 100;
            const EarliestEnds table(grid, entries, sum, lo, hi, memory, rises ? rising : same, 2);
            ASSERT_EQ(table.outcome(), EarliestEnds::Outcome::kComplete) << share;
            narrowest_kept = std::min(narrowest_kept, hi - table.lo());
            const std::size_t bottom = rises ? rising(table.lo()) : lowest;
            const EarliestEnds alone(grid, entries, sum, table.lo(), hi, bottom,
                                     std::size_t{64} << 20);
            ASSERT_EQ(alone.outcome(), EarliestEnds::Outcome::kComplete);
            if (!rises) {
                EXPECT_EQ(table.changes(), alone.changes()) << share;
            }
            NothingFound nothing;
            for (const float amount : amounts) {
                for (std::size_t start = bottom; start < hi; start += 1 + random() % 4) {
                    const std::size_t end = table.lo() + 1 + random() % (hi - table.lo());
                    const bool completes = table.completable(amount, start, end);
                    ASSERT_EQ(completes, alone.completable(amount, start, end))
                        << share << "%: amount " << amount << ", window [" << start << ", " << end
                        << ")";
                    // (The plain search, over short windows only: it takes
                    // exponential time.)
                    if (end - start <= 24 && random() % 32 == 0) {
                        ASSERT_EQ(completes,
                                  inner_search_completes(entry_at, amount, start, end, &nothing))
                            << share << "%: amount " << amount << ", window [" << start << ", "
                            << end << ")";
                    }
                }
            }
        }
    }
    EXPECT_LE(narrowest_kept, 8U) << "the memory never ran short";
    const EarliestEnds starved(grid, entries, sum, lo, hi, roomy.bytes() - 2 * roomy.changes(),
                               same, 2);
    EXPECT_EQ(starved.outcome(), EarliestEnds::Outcome::kTooManyChanges);
}

// The lanes of a cell are the floats around the one nearest its grid point,
// each a lane of that cell alone; floats beyond them, or not positive, are
// lanes of none.
template <typename Grid>
void number_the_floats_around_each_grid_point() {
    const Grid grid(100.0, read_as_typed("1500.00"));
    ASSERT_TRUE(grid.usable());
    for (const std::uint64_t cents : {1ULL, 99ULL, 100ULL, 12800ULL, 102399ULL, 150000ULL}) {
        const float centre = grid.centre(cents);
        ASSERT_NEAR(static_cast<double>(centre), static_cast<double>(typed_cents(cents)), 1e-3);
        const auto cell = static_cast<std::int64_t>(cents);
        EXPECT_EQ(grid.state_of(centre), cell * Grid::kLanes + Grid::kCentre) << cents;
        EXPECT_EQ(grid.state_of(float_of(key_of(centre) - Grid::kCentre)), cell * Grid::kLanes)
            << cents;
        EXPECT_EQ(grid.state_of(float_of(key_of(centre) + Grid::kCentre - 1)),
                  cell * Grid::kLanes + Grid::kLanes - 1)
            << cents;
        EXPECT_EQ(grid.state_of(float_of(key_of(centre) + Grid::kCentre)), -1) << cents;
    }
    EXPECT_EQ(grid.state_of(0.0F), -1);
    EXPECT_EQ(grid.state_of(-1.0F), -1);
    EXPECT_EQ(grid.state_of(read_as_typed("1600.00")), -1);
}

TEST(CellGrid, NumbersTheFloatsAroundEachGridPoint) {
    number_the_floats_around_each_grid_point<CellGrid>();
}

TEST(CellGrid, NumbersMoreFloatsOnBroadCells) {
    number_the_floats_around_each_grid_point<BroadCellGrid>();
}

TEST(CellGrid, NumbersFewerFloatsOnCloseCells) {
    number_the_floats_around_each_grid_point<CloseCellGrid>();
}

TEST(CellGrid, NumbersFewerFloatsOnSlimCells) {
    number_the_floats_around_each_grid_point<SlimCellGrid>();
}

// The grids each layout holds: those whose points lie far enough apart in
// floats for its lanes and the margins past them (which rows read a few
// lanes off rely on), up to the sum.
TEST(CellGrid, HoldTheGridsWhosePointsLieFarEnoughApart) {
    struct Case {
        double per_unit;
        const char* largest;
        bool close;  // 26 lanes
        bool slim;   // 28
        bool plain;  // 56
        bool broad;  // 64
        const char* apart;
    };
    const Case cases[] = {
        {1000.0, "120.000", true, true, true, true, "mils up to 128: 131 floats"},
        {1000.0, "200.000", true, true, true, false, "mils up to 256: 65"},
        {1000.0, "300.000", true, false, false, false, "mils up to 512: 33"},
        {1000.0, "500.000", true, false, false, false, "mils up to 512: 33"},
        {1000.0, "600.000", false, false, false, false, "mils up to 1024: 16"},
        {100.0, "3000.00", true, true, false, false, "cents up to 4096: 41"},
        {100.0, "5000.00", false, false, false, false, "cents up to 8192: 20"},
        {20.0, "8000.00", true, true, true, true, "twentieths up to 8192: 102"},
        {20.0, "9000.00", true, true, false, false, "twentieths up to 16384: 51"},
    };
    for (const Case& c : cases) {
        const float largest = read_as_typed(c.largest);
        EXPECT_EQ(CloseCellGrid(c.per_unit, largest).usable(), c.close) << c.apart;
        EXPECT_EQ(SlimCellGrid(c.per_unit, largest).usable(), c.slim) << c.apart;
        EXPECT_EQ(CellGrid(c.per_unit, largest).usable(), c.plain) << c.apart;
        EXPECT_EQ(BroadCellGrid(c.per_unit, largest).usable(), c.broad) << c.apart;
    }
}

}  // namespace
