// The grid reachability oracle; see grid_oracle.h.
#include "search/grid_oracle.h"

#include "search/fit_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr double kEpsilon = 0x1p-23;
constexpr int kMostDecimals = 6;
constexpr std::int64_t kWidestRange = std::int64_t{1} << 24;   // grid steps a table covers
constexpr std::int64_t kLargestSteps = std::int64_t{1} << 28;  // of the sum or one entry
constexpr std::size_t kLargestTable = std::size_t{1} << 22;    // 64-bit words in one table
constexpr std::size_t kTablesKept = 3;
// Table words the oracle works out in one run at most; past that it answers
// without tables, and the search finds out for itself.
constexpr std::size_t kTableBudget = std::size_t{1} << 28;

// A unit in the last place of a single-precision number of size v, or more.
double float_ulp(double v) {
    if (!(v >= 0x1p-126)) {
        return 0x1p-149;
    }
    int exponent = 0;
    std::frexp(v, &exponent);
    return std::ldexp(1.0, exponent - 24);
}

// The steps of x on a grid of 1/scale, if x lies within a unit in its last
// place of a grid point; *error receives how far from it it lies, rounded up.
bool on_grid(float x, double scale, std::int64_t* steps, double* error) {
    const double value = static_cast<double>(x);
    const double scaled = value * scale;
    if (!(std::fabs(scaled) < static_cast<double>(kLargestSteps))) {
        return false;
    }
    *steps = std::llround(scaled);
    // Scaling by a power of ten may round in double precision; by one it
    // does not.
    const double scaling_error = scale == 1.0 ? 0.0 : std::fabs(value) * 0x1p-50;
    *error = std::fabs(scaled - static_cast<double>(*steps)) / scale + scaling_error;
    return x == 0.0F || *error <= float_ulp(std::fabs(value));
}

// How many entries a chain below an amount of this size can take at most.
std::size_t longest_chain(const GridOracle& grid, double amount) {
    return static_cast<std::size_t>(
        std::upper_bound(grid.smallest_sums.begin(), grid.smallest_sums.end(), amount) -
        grid.smallest_sums.begin());
}

}  // namespace

GridOracle prepare_grid(const NumberList& numbers, float target, float total) {
    GridOracle grid{&numbers, false, 1.0, {},  0,  true, 0,  0,  0, 1.0,
                    false,    0,     0,   0.0, {}, {},   {}, {}, 0, 0};
    if (!(target == total) || !std::isfinite(total)) {
        return grid;
    }
    const auto n = static_cast<double>(numbers.size());
    // Room for the rounding of every step of the longest chain.
    const double slack = 1.0 + std::max(0x1p-10, n * 0x1p-22);
    double negatives = 0.0;
    for (const float x : numbers) {
        if (std::isinf(x)) {
            return grid;  // an infinity is nearly equal to any amount
        }
        if (x < 0.0F) {
            negatives += -static_cast<double>(x);
        }
    }
    // Every amount left along a chain from a starting level stays within the
    // size of the sum plus all negative entries; entries beyond that, and NaN,
    // are never chosen.
    const double sum_size = std::fabs(static_cast<double>(total)) * (1.0 + 0x1p-20);
    const double largest_amount = (sum_size + negatives) * slack;
    const double largest_entry = largest_amount * (1.0 + 0x1p-20);
    auto can_be_chosen = [&](float x) {
        return !std::isnan(x) && std::fabs(static_cast<double>(x)) <= largest_entry;
    };

    double scale = 1.0;
    std::int64_t steps = 0;
    std::int64_t total_steps = 0;
    double error = 0.0;
    double total_error = 0.0;
    int decimals = 0;
    for (; decimals <= kMostDecimals; ++decimals, scale *= 10.0) {
        bool all_on_grid = on_grid(total, scale, &steps, &total_error);
        for (std::size_t i = 0; all_on_grid && i < numbers.size(); ++i) {
            all_on_grid = !can_be_chosen(numbers[i]) || on_grid(numbers[i], scale, &steps, &error);
        }
        if (all_on_grid) {
            break;
        }
    }
    if (decimals > kMostDecimals) {
        return grid;
    }

    grid.scale = scale;
    grid.slack = slack;
    on_grid(total, scale, &total_steps, &total_error);
    grid.total_steps = static_cast<GridSteps>(total_steps);
    grid.steps.assign(numbers.size(), kNoSteps);
    grid.nonnegative = negatives == 0.0;
    double worst_error = 0.0;
    double chosen_size = 0.0;
    std::size_t nonzero = 0;
    std::int64_t low = 0;
    std::int64_t high = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const float x = numbers[i];
        if (!can_be_chosen(x)) {
            continue;
        }
        on_grid(x, scale, &steps, &error);
        grid.steps[i] = static_cast<GridSteps>(steps);
        worst_error = std::max(worst_error, error);
        if (x != 0.0F) {
            grid.relative_error =
                std::max(grid.relative_error, error / std::fabs(static_cast<double>(x)));
        }
        chosen_size = std::max(chosen_size, std::fabs(static_cast<double>(x)));
        if (x != 0.0F) {
            ++nonzero;
        }
        if (x > 0.0F) {
            grid.smallest_sums.push_back(static_cast<double>(x));
        }
        (grid.steps[i] < 0 ? low : high) += grid.steps[i];
        grid.step_gcd = std::gcd(grid.step_gcd, std::int64_t{grid.steps[i]});
    }
    std::sort(grid.smallest_sums.begin(), grid.smallest_sums.end());
    for (std::size_t i = 1; i < grid.smallest_sums.size(); ++i) {
        grid.smallest_sums[i] += grid.smallest_sums[i - 1];
    }

    // The errors a chain can pile up: the sum's own distance from the grid,
    // how far a starting level may lie from the sum, and per entry taken its
    // distance from the grid and the rounding of one difference. Zeros are
    // exact and round nothing; so do whole numbers while every amount along
    // the chain stays below 2^24, where single precision holds them all.
    const bool whole_numbers =
        scale == 1.0 && worst_error == 0.0 && total_error == 0.0 && largest_amount < 0x1p24;
    const double rounding = whole_numbers ? 0.0 : float_ulp(largest_amount) / 2.0;
    grid.whole_numbers = whole_numbers;
    const std::size_t chain = grid.nonnegative ? longest_chain(grid, sum_size * slack) : nonzero;
    const double chain_error =
        total_error + sum_size * kEpsilon + static_cast<double>(chain) * (worst_error + rounding);
    const double half_step = 0.5 / scale;
    if (!(largest_amount * kEpsilon + chain_error + total_error < half_step) ||
        !(chosen_size * kEpsilon + worst_error + chain_error < half_step)) {
        return grid;
    }

    if (grid.nonnegative) {
        grid.lowest = 0;
        grid.highest = static_cast<std::int64_t>(std::ceil(largest_amount * scale)) + 2;
    } else {
        grid.lowest = low;
        grid.highest = high;
    }
    if (grid.highest - grid.lowest > kWidestRange) {
        return grid;
    }
    grid.words = static_cast<std::size_t>(grid.highest - grid.lowest) / 64 + 1;
    grid.active = true;
    return grid;
}

namespace {

// Adds to `row` (the totals reachable so far) every total plus `step`, and
// `step` alone.
void add_entry(const std::uint64_t* previous, std::uint64_t* row, std::size_t words, GridSteps step,
               std::int64_t lowest) {
    std::copy(previous, previous + words, row);
    const std::int64_t bits = static_cast<std::int64_t>(words) * 64;
    if (step >= bits || step <= -bits) {
        return;
    }
    if (step >= 0) {
        const auto word_shift = static_cast<std::size_t>(step / 64);
        const auto bit_shift = static_cast<unsigned>(step % 64);
        for (std::size_t w = words; w-- > word_shift;) {
            const std::size_t from = w - word_shift;
            std::uint64_t moved = previous[from] << bit_shift;
            if (bit_shift != 0 && from > 0) {
                moved |= previous[from - 1] >> (64 - bit_shift);
            }
            row[w] |= moved;
        }
    } else {
        const auto word_shift = static_cast<std::size_t>(-step / 64);
        const auto bit_shift = static_cast<unsigned>(-step % 64);
        for (std::size_t w = 0; w + word_shift < words; ++w) {
            const std::size_t from = w + word_shift;
            std::uint64_t moved = previous[from] >> bit_shift;
            if (bit_shift != 0 && from + 1 < words) {
                moved |= previous[from + 1] << (64 - bit_shift);
            }
            row[w] |= moved;
        }
    }
    const std::int64_t alone = step - lowest;
    if (alone >= 0 && alone < bits) {
        row[alone / 64] |= std::uint64_t{1} << (alone % 64);
    }
}

// The least recently used of `kept` (adding a new one while there are fewer
// than `most`), for a new list or window to take over.
template <typename Cached>
Cached& slot_to_reuse(std::vector<Cached>& kept, std::size_t most, Cached empty) {
    if (kept.size() < most) {
        kept.push_back(std::move(empty));
        return kept.back();
    }
    Cached* oldest = &kept.front();
    for (Cached& cached : kept) {
        if (cached.last_use < oldest->last_use) {
            oldest = &cached;
        }
    }
    return *oldest;
}

const StepTotals& totals_for(GridOracle& grid, const StoredList& list) {
    for (StepTotals& totals : grid.totals) {
        if (totals.list_id == list.id) {
            totals.last_use = grid.uses;
            return totals;
        }
    }
    StepTotals& totals = slot_to_reuse(grid.totals, kTablesKept, StepTotals{0, {}, {}, 0});
    totals.list_id = list.id;
    totals.last_use = grid.uses;
    totals.positive.assign(list.period + 1, 0);
    totals.negative.assign(list.period + 1, 0);
    for (std::size_t i = 0; i < list.period; ++i) {
        const GridSteps step = grid.steps[entry_at(list, i)];
        const std::int64_t chosen = step == kNoSteps ? 0 : step;
        totals.positive[i + 1] = totals.positive[i] + std::max<std::int64_t>(chosen, 0);
        totals.negative[i + 1] = totals.negative[i] + std::min<std::int64_t>(chosen, 0);
    }
    return totals;
}

// The total of the positions [begin, end) of a stored list read twice.
std::int64_t window_total(const std::vector<std::int64_t>& running, std::size_t period,
                          std::size_t begin, std::size_t end) {
    auto upto = [&](std::size_t position) {
        return position <= period ? running[position]
                                  : running[period] + running[position - period];
    };
    return upto(end) - upto(begin);
}

// The table for windows ending at `end` of `list`, or null when it would be
// too large.
ReachTable* table_for(GridOracle& grid, const StoredList& list, std::size_t end) {
    // Most questions in a row are about the same list end.
    if (grid.last_table < grid.tables.size()) {
        ReachTable& last = grid.tables[grid.last_table];
        if (last.list_id == list.id && last.end == end) {
            last.last_use = grid.uses;
            return &last;
        }
    }
    for (ReachTable& table : grid.tables) {
        if (table.list_id == list.id && table.end == end) {
            table.last_use = grid.uses;
            grid.last_table = static_cast<std::size_t>(&table - grid.tables.data());
            return &table;
        }
    }
    if ((list.period + 1) * grid.words > kLargestTable) {
        return nullptr;
    }
    ReachTable& table = slot_to_reuse(grid.tables, kTablesKept, ReachTable{0, 0, 0, {}, 0});
    table.list_id = list.id;
    table.end = end;
    table.rows = 1;
    table.last_use = grid.uses;
    table.bits.assign(grid.words, 0);  // row 0: the empty window reaches nothing
    grid.last_table = static_cast<std::size_t>(&table - grid.tables.data());
    return &table;
}

// Row `length` of `table`, worked out as far as needed; null when that would
// go over the budget.
const std::uint64_t* row_for(GridOracle& grid, ReachTable& table, const StoredList& list,
                             std::size_t length) {
    const std::size_t words = grid.words;
    if (table.rows <= length) {
        const std::size_t more = (length + 1 - table.rows) * words;
        if (grid.table_work + more > kTableBudget) {
            return nullptr;
        }
        grid.table_work += more;
        table.bits.resize((length + 1) * words);
        for (std::size_t r = table.rows; r <= length; ++r) {
            const GridSteps step = grid.steps[entry_at(list, table.end - r)];
            std::uint64_t* row = table.bits.data() + r * words;
            const std::uint64_t* previous = row - words;
            if (step == kNoSteps) {
                std::copy(previous, previous + words, row);
            } else {
                add_entry(previous, row, words, step, grid.lowest);
            }
        }
        table.rows = length + 1;
    }
    return table.bits.data() + length * words;
}

// Whether some non-empty choice of the window's entries may total `value`.
bool may_total(const GridOracle& grid, const std::uint64_t* row, std::int64_t value) {
    if (value < grid.lowest) {
        return false;
    }
    if (value > grid.highest) {
        // Entries are never negative here, and the table stops at the largest
        // amount; nothing beyond it is known.
        return grid.nonnegative;
    }
    const auto bit = static_cast<std::uint64_t>(value - grid.lowest);
    return ((row[bit / 64] >> (bit % 64)) & 1U) != 0;
}

// The table of one list end, as far as it is worked out, for the questions
// of one call about the windows that end there.
struct TableCursor {
    ReachTable* table;
    bool looked_up;
};

// Narrows down whether a non-empty choice of the entries in [begin, end),
// whose totals lie in [least, most], may total `first` or `second`: the
// cheap tests first (the range, the common step of all entries, the totals
// reached by taking every positive or every negative entry, and whether any
// entry there fits `rest` at all), the table of totals last.
void narrow_totals(GridOracle& grid, const StoredList& list, std::size_t begin, std::size_t end,
                   std::int64_t least, std::int64_t most, float rest, TableCursor& cursor,
                   std::int64_t first, bool* may_first, std::int64_t second, bool* may_second) {
    auto possible = [&](std::int64_t value) {
        return least <= value && value <= most &&
               (grid.step_gcd <= 1 || value % grid.step_gcd == 0);
    };
    auto surely = [&](std::int64_t value) {
        return value != 0 && (value == most || value == least);
    };
    *may_first = possible(first);
    *may_second = possible(second);
    if ((!*may_first && !*may_second) || (*may_first && surely(first)) ||
        (*may_second && surely(second))) {
        return;
    }
    if (!cursor.looked_up) {
        cursor.table = table_for(grid, list, end);
        cursor.looked_up = true;
    }
    ReachTable* table = cursor.table;
    const std::size_t length = end - begin;
    if (table == nullptr || table->rows <= length) {
        // A search in which no entry fits does nothing; that is quicker to
        // see than a table is to work out.
        if (next_fitting(list, begin, end, rest) == end) {
            *may_first = false;
            *may_second = false;
            return;
        }
        if (table == nullptr || row_for(grid, *table, list, length) == nullptr) {
            return;
        }
    }
    const std::uint64_t* row = table->bits.data() + length * grid.words;
    *may_first = *may_first && may_total(grid, row, first);
    *may_second = *may_second && may_total(grid, row, second);
}

// Amounts are put in classes by their binary exponent and the first five
// bits after their leading one; a class stands for its largest amount.
constexpr int kLowestExponent = -160;
constexpr int kHighestExponent = 140;
constexpr int kClassesPerExponent = 33;

// How far, at most, the entries and roundings still to come below an amount
// of this size can move what is left, with the tolerance of the last entry.
// Each difference rounds by at most half a unit in the last place of its
// result, and results only shrink; taking the smallest entries first keeps
// them largest for the most steps, so that chain bounds every other. The
// entries taken, and the last one, lie within their share of the grid
// error, and add up to about the amount.
double reach_below(const GridOracle& grid, double amount) {
    double rounding = 0.0;
    if (!grid.whole_numbers) {
        for (const double taken : grid.smallest_sums) {
            if (!(taken < amount * grid.slack)) {
                break;
            }
            const double left = std::max(amount - taken, 0.0) * (1.0 + 0x1p-20) + amount * 0x1p-20;
            rounding += float_ulp(left) / 2.0;
        }
    }
    return rounding + amount * kEpsilon * (1.0 + 0x1p-20) +
           grid.relative_error * amount * (1.0 + 0x1p-10) + amount * 0x1p-48 + 0x1p-149;
}

// Whether an amount that far from its grid point can still be met: the
// entries and roundings still to come, and the tolerance of the last entry,
// must be able to make up the distance.
bool may_still_meet(GridOracle& grid, float rest, GridSteps rest_steps) {
    if (!grid.nonnegative || grid.whole_numbers) {
        return true;
    }
    const double amount = std::fabs(static_cast<double>(rest));
    const double off =
        std::fabs(static_cast<double>(rest) - static_cast<double>(rest_steps) / grid.scale);
    if (!(amount > 0.0)) {
        return off <= reach_below(grid, 0.0);
    }
    // The reach only grows with the amount, so the largest amount of the
    // class bounds every amount in it.
    int exponent = 0;
    const double fraction = std::frexp(amount, &exponent);
    const int step = static_cast<int>(std::ceil((fraction - 0.5) * 64.0));
    const double largest = std::ldexp(0.5 + step / 64.0, exponent);
    if (exponent < kLowestExponent || exponent > kHighestExponent) {
        return off <= reach_below(grid, largest);
    }
    if (grid.reach_by_class.empty()) {
        grid.reach_by_class.assign(
            static_cast<std::size_t>(kHighestExponent - kLowestExponent + 1) * kClassesPerExponent,
            -1.0);
    }
    double& reach = grid.reach_by_class[static_cast<std::size_t>(exponent - kLowestExponent) *
                                            kClassesPerExponent +
                                        static_cast<std::size_t>(step)];
    if (reach < 0.0) {
        reach = reach_below(grid, largest);
    }
    return off <= reach;
}

}  // namespace

std::size_t next_live_position(GridOracle& grid, const StoredList& list, std::size_t from,
                               std::size_t end, float rest, GridSteps rest_steps) {
    if (!grid.active || rest_steps == kNoSteps || from >= end) {
        return next_fitting(list, from, end, rest);
    }
    ++grid.uses;
    const StepTotals& totals = totals_for(grid, list);
    const std::int64_t most_to_end = window_total(totals.positive, list.period, 0, end);
    const std::int64_t least_to_end = window_total(totals.negative, list.period, 0, end);
    const double bound = fit_bound(rest);
    const std::size_t leaves = list.fit_index.size() / 2;
    TableCursor cursor{nullptr, false};
    const std::uint64_t* complete_rows = nullptr;
    // The totals of the window after `at`, kept up to date as `at` moves on
    // one by one, and read afresh after a jump.
    std::size_t at = from;
    std::int64_t most = most_to_end - window_total(totals.positive, list.period, 0, at + 1);
    std::int64_t least = least_to_end - window_total(totals.negative, list.period, 0, at + 1);
    while (at < end) {
        const std::size_t leaf = leaves + (at < list.period ? at : at - list.period);
        if (!(list.fit_index[leaf] <= bound)) {
            at = next_fitting(list, at + 1, end, rest);
            if (at < end) {
                most = most_to_end - window_total(totals.positive, list.period, 0, at + 1);
                least = least_to_end - window_total(totals.negative, list.period, 0, at + 1);
            }
            continue;
        }
        const GridSteps step = grid.steps[entry_at(list, at)];
        // An entry of the same steps may complete the amount; one that leaves
        // the steps of the sum may lead to a starting level; an entry no chain
        // can take is beyond what the grid knows.
        if (step == kNoSteps || step == rest_steps ||
            std::int64_t{rest_steps} - step == grid.total_steps) {
            return at;
        }
        const std::int64_t left = std::int64_t{rest_steps} - step;
        const std::int64_t to_start = left - grid.total_steps;
        bool may_start = least <= to_start && to_start <= most;
        bool may_meet = least <= left && left <= most;
        if (may_start || may_meet) {
            if (complete_rows != nullptr) {
                // The table covers every window asked about here: it alone
                // decides.
                const std::uint64_t* row = complete_rows + (end - at - 1) * grid.words;
                may_start = may_start && may_total(grid, row, to_start);
                may_meet = may_meet && may_total(grid, row, left);
            } else {
                narrow_totals(grid, list, at + 1, end, least, most,
                              rest - (*grid.numbers)[entry_at(list, at)], cursor, to_start,
                              &may_start, left, &may_meet);
                if (cursor.table != nullptr && cursor.table->rows >= end - from) {
                    complete_rows = cursor.table->bits.data();
                }
            }
            if (may_start || may_meet) {
                return at;
            }
        }
        ++at;
        if (at < end) {
            const GridSteps next = grid.steps[entry_at(list, at)];
            if (next != kNoSteps) {
                most -= std::max<std::int64_t>(next, 0);
                least -= std::min<std::int64_t>(next, 0);
            }
        }
    }
    return end;
}

GridSteps steps_after(GridSteps from, GridSteps entry_steps) {
    if (from == kNoSteps || entry_steps == kNoSteps) {
        return kNoSteps;
    }
    const std::int64_t left = std::int64_t{from} - entry_steps;
    return left > -kLargestSteps * 4 && left < kLargestSteps * 4 ? static_cast<GridSteps>(left)
                                                                 : kNoSteps;
}

bool may_find_or_start(GridOracle& grid, const StoredList& list, std::size_t begin, std::size_t end,
                       float rest, GridSteps rest_steps) {
    if (!grid.active || rest_steps == kNoSteps) {
        return true;
    }
    // What the window's entries can total lies between the total of its
    // negative and the total of its positive entries; either end is reached
    // by taking all of them. Only a value strictly between needs the table.
    ++grid.uses;
    const StepTotals& totals = totals_for(grid, list);
    const std::int64_t most = window_total(totals.positive, list.period, begin, end);
    const std::int64_t least = window_total(totals.negative, list.period, begin, end);
    const std::int64_t to_start = std::int64_t{rest_steps} - grid.total_steps;
    bool may_start = false;
    bool may_meet = false;
    TableCursor cursor{nullptr, false};
    narrow_totals(grid, list, begin, end, least, most, rest, cursor, to_start, &may_start,
                  rest_steps, &may_meet);
    // The distance from the grid is checked last, and only where the totals
    // leave it open: it costs the most.
    return may_start || (may_meet && may_still_meet(grid, rest, rest_steps));
}
