// Proving, for amounts on a decimal grid (whole numbers, money in cents), that
// a search below some entry can neither complete a combination nor reach a
// starting level, so that it need not be run.
//
// Why it is sound. Say every entry that can ever be chosen, and the sum, lie
// within a unit in the last place of a multiple k * g of the grid step g. Along
// a chain of choices from a starting level, each difference rounded to single
// precision moves the amount left by at most half a unit in its last place. If
// the longest possible chain cannot pile up errors of half a step, then the
// amount left stays nearest to (k of the sum) minus (the k of the entries
// chosen), and the tolerant comparisons, which allow a unit in the last place,
// can only hold when those whole numbers agree. A search below a level that
// still needs K steps of the grid can then complete a combination only if some
// entries after it add up to exactly K steps, and reach a starting level only
// if some add up to K minus the steps of the sum. A table per list end records
// which totals the entries from each position onward can make. On top of that,
// the amount left is known exactly at each level: if it already lies further
// from its grid point than the errors still to come could make up, no entry
// can ever be nearly equal to what is left. Whatever cannot be proved sends the
// search down as usual, so a doubt costs time, never a different answer.
// Covered through the search by tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/number_list.h"
#include "search/stored_lists.h"

// An amount in steps of the grid. Amounts the oracle works with stay far
// within its range.
using GridSteps = std::int32_t;

// Grid steps of an entry that no chain can ever take, and of a level whose
// steps are not known.
constexpr GridSteps kNoSteps = INT32_MIN;

struct ReachTable {
    std::uint64_t list_id;
    std::size_t end;
    std::size_t rows;  // row r: the totals of the entries in [end - r, end)
    std::vector<std::uint64_t> bits;
    std::uint64_t last_use;
};

// Running totals of the grid steps of a stored list, positive and negative
// apart: entry i of each is the total of the positions before i.
struct StepTotals {
    std::uint64_t list_id;
    std::vector<std::int64_t> positive;
    std::vector<std::int64_t> negative;
    std::uint64_t last_use;
};

struct GridOracle {
    const NumberList* numbers;  // the user's list, which outlives the oracle
    bool active;
    double scale;                  // grid steps per unit
    std::vector<GridSteps> steps;  // per entry of the user's list
    GridSteps total_steps;
    bool nonnegative;  // no entry that can be chosen is negative
    std::int64_t lowest;
    std::int64_t highest;  // the totals the tables can tell apart
    std::size_t words;
    double slack;            // room for the rounding along the longest chain
    bool whole_numbers;      // every difference along a chain is exact
    std::int64_t step_gcd;   // every total of entries is a multiple of it (0: all are zeros)
    std::size_t table_work;  // table words worked out so far, against a budget
    double relative_error;   // the largest distance of an entry from the grid, per unit of size
    // Sums of the smallest positive entries, one, two, ...: the longest chain
    // that fits an amount.
    std::vector<double> smallest_sums;
    // How far, at most, the entries and roundings below an amount can move
    // it; by classes of amounts (see may_still_meet), worked out when needed.
    std::vector<double> reach_by_class;
    std::vector<StepTotals> totals;
    std::vector<ReachTable> tables;
    std::size_t last_table;  // the table asked for last
    std::uint64_t uses;
};

// Looks for a grid the user's list and the sum lie on and checks that the
// errors of any chain stay within it; the oracle is inactive otherwise.
GridOracle prepare_grid(const NumberList& numbers, float target, float total);

// The first position in [from, end) of `list` that a call for `rest`,
// `rest_steps` in grid steps, has to visit, or end: its entry may fit, and
// either it may complete the amount itself, or the search for what it leaves
// may find something or reach a starting level. A position passed over would
// have done nothing: its entry is too big, or it leaves an amount that the
// entries after it provably can neither make nor turn into a starting level.
std::size_t next_live_position(GridOracle& grid, const StoredList& list, std::size_t from,
                               std::size_t end, float rest, GridSteps rest_steps);

// The steps left after taking an entry of `entry_steps` from an amount of
// `from` steps: unknown when either is.
GridSteps steps_after(GridSteps from, GridSteps entry_steps);

// Whether the search of the window [begin, end) of `list` for the amount
// `rest`, `rest_steps` in grid steps, may complete a combination or reach a
// starting level. False only when it provably does neither.
bool may_find_or_start(GridOracle& grid, const StoredList& list, std::size_t begin, std::size_t end,
                       float rest, GridSteps rest_steps);
