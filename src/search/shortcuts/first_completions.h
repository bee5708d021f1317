// The first combination that a search below a starting level completes, for
// every end of its window at once.
//
// A search that cannot come back to a starting level (see can_return_to_start
// in search_run.cpp) does nothing but look for its first completion: its
// outcome depends only on the amount it looks for, where its window starts
// and where it ends. Whole passes see the same position with the same amount
// and windows that end one entry earlier each time, so they ask the same
// question for many ends. As the end falls, the first completion stays the
// same until the end passes its last entry, since any completion of the
// shorter window was one of the longer window that came later. So one search
// in the procedure's own order answers for every end: it starts with the
// highest end, and each time it completes a combination it records it and
// lowers the end to that combination's last entry, going on from where it is.
// The completions it records, each with the ends it is first for, are the
// procedure's answers for those ends exactly.
//
// Branches are cut where no completion can end in time: an amount not
// completable from its start (reach_table.h: exactly, by a table of the last
// starts before the end, when the start is one of them; otherwise by a table
// of a later end, which is only too hopeful), not within whole grid units
// (grid_reach.h), more than the window's entries hold, or inside a window
// an earlier search for the same amount completed nothing in
// (fruitless_windows.h). Each cut is a proof that the branch finds nothing, so
// the order of the search and its answers are the procedure's. Covered by
// tests/first_completions_test.cpp (against a search of every window) and,
// through the search, tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "search/shortcuts/cell_table.h"
#include "search/shortcuts/deep_end_tables.h"
#include "search/shortcuts/first_completion.h"
#include "search/shortcuts/fit_index.h"
#include "search/shortcuts/fruitless_windows.h"
#include "search/shortcuts/grid_reach.h"
#include "search/shortcuts/grouped_completions.h"
#include "search/shortcuts/reach_table.h"
#include "search/shortcuts/same_entries.h"
#include "search/shortcuts/stored_lists.h"

// When the searches of the whole passes are worked out all together
// (grouped_completions.h): once that costs less than going on one by one,
// always, or never. The tests choose; the program leaves it as it is.
enum class GroupedUse : std::uint8_t { kWhenWorthIt, kAlways, kNever };
void set_grouped_use(GroupedUse use);

// For a list with negative entries: after how many branches looked at the
// tables of the amounts completable from the last starts before each end
// cover more starts (first_completions.cpp), and after how many questions
// those of the amounts that lead back to a starting level do
// (search_run.cpp). kWideningWork, unless the tests set another.
inline constexpr std::size_t kWideningWork = std::size_t{1} << 21;
void set_widening_work(std::size_t work);
std::size_t widening_work();

class FirstCompletions {
  public:
    // For searches of `list`, whose entries `fit` indexes and whose negative
    // entries `lifts` totals (negative_lifts), for amounts up to `largest`.
    FirstCompletions(const StoredList& list, const FitIndex& fit, const std::vector<double>& lifts,
                     float largest);

    // The first completions of the search for `amount` from `start`, for the
    // window ends lowest_end to highest_end, highest ends first; ends for
    // which the search finds nothing have none.
    // They stay valid until the next call.
    const std::vector<FirstCompletion>& find(float amount, std::size_t start,
                                             std::size_t lowest_end, std::size_t highest_end);

    // Whether the search for `amount` in [start, end) may complete anything:
    // false only when it provably completes nothing. `remembered`: whether to
    // consult the windows that searches run before completed nothing in. Each call
    // counts as work done, and builds the next table when that work is due.
    bool may_complete(float amount, std::size_t start, std::size_t end, bool remembered = true);

    // Whether the searches of the whole passes are worked out all together
    // (grouped_completions.h), and whether the first table of completable
    // amounts was given up on for them, as too costly.
    bool worked_out_together() const {
        return grouped_ != nullptr;
    }
    bool gave_up_first_table() const {
        return grouped_due_;
    }

  private:
    struct Node {
        float amount = 0.0F;
        std::uint32_t start = 0;
        std::uint32_t at = 0;         // the next position to visit
        std::uint32_t until = 0;      // the entries from here on need no visit...
        std::uint32_t until_end = 0;  // ...for this end
        double fits_below = 0.0;      // fit_bound(amount)
        std::size_t work_before = 0;  // work_ when it was entered
    };
    // The position from which no entry needs a visit in the search for
    // `amount` in [start, end), a start of none, `start` when the search
    // provably completes nothing (see may_complete).
    std::size_t visit_until(float amount, std::size_t start, std::size_t end, bool remembered);
    // Whether no entry of the node's window from its next visit on can
    // complete its amount before `end`, by the table of that end; false
    // when no table tells.
    bool nothing_left(const Node& node, std::size_t end);
    // The position from which no entry can start a combination that
    // completes `amount` in [start, end), by the deep tables: `start` when
    // none can, `end` when they do not tell.
    std::size_t deep_bound(float amount, std::size_t start, std::size_t end) const;
    void prepare();
    // Counts the work since `counted` towards the deep table of `end`, for
    // the search for `amount` from `start`, and moves `counted` up to now.
    void count_deep_work(float amount, std::size_t start, std::size_t end, std::size_t& counted);
    bool window_holds_enough(float amount, std::size_t start, std::size_t end) const;
    // The total of the entries that can be taken before `position` of the
    // reading.
    double running_total(std::size_t position) const;
    void add_table();
    void add_grid();
    // A table of fruitless windows as the list starts with, and the work
    // after which the grid's tables are worth working out.
    FruitlessWindows fresh_fruitless() const;
    std::size_t grid_delay() const;
    // The searches of the whole passes all together, from `start` down,
    // when they qualify and it is worth it now.
    void consider_grouped(std::size_t start);
    // About how many rows their tables would lower, 0 when the list does not
    // qualify; and what a cell of their grid takes, on cells of 28 lanes or,
    // where the grid's points lie too close for those, of 26 (0 when
    // neither can hold the grid's amounts; worked out once).
    double grouped_rows();
    std::size_t grouped_cell_bytes();

    const StoredList& list_;
    const FitIndex& fit_;
    const std::vector<double>& lifts_;
    float largest_;
    bool prepared_ = false;
    std::size_t work_ = 0;           // branches looked at so far
    double built_cost_ = 0.0;        // what the tables built so far cost, in branches
    std::size_t finds_ = 0;          // searches asked for so far
    std::size_t next_table_at_ = 0;  // the work at which the next table is due
    std::size_t next_grid_at_ = SIZE_MAX;
    std::size_t next_widen_at_ = SIZE_MAX;  // the work at which near_end_ covers more starts
    std::size_t table_memory_ = 0;
    std::size_t table_work_per_position_ = 0;  // the next table's budget, per position
    std::vector<ReachTable> reach_;
    // Each table laid out by grid cells; when that answers for every
    // amount, the table itself is let go.
    std::vector<CellTable> reach_cells_;
    std::vector<std::size_t> reach_ends_;  // descending
    // The tables of the starts just before each end.
    std::unique_ptr<NearEndTables> near_end_;
    // With negative entries, those of the ends searches from further back
    // keep asking about.
    std::unique_ptr<DeepEndTables> deep_end_;
    // The previous position of the reading with the same entry.
    SameEntries same_;
    GridUnits grid_;
    std::unique_ptr<GridReach> grid_reach_;
    // The searches of the whole passes worked out all together, and the
    // grid they need; tried once.
    SlimCellGrid cells_;
    CloseCellGrid close_cells_;
    std::unique_ptr<GroupedCompletions> grouped_;
    bool grouped_tried_ = false;
    bool cells_tried_ = false;
    // The first reachability table was given up on for them.
    bool grouped_due_ = false;
    // Windows whose searches were seen to complete nothing.
    FruitlessWindows fruitless_;
    std::vector<Node> nodes_;
    std::vector<FirstCompletion> found_;
    // Running totals of the positive entries of one reading.
    std::vector<double> running_;
    KeyRange amounts_;  // every amount a search may look for
    bool exact_ = false;
    bool infinite_ = false;
    bool signed_ = false;  // some entries are negative
};
