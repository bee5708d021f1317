// The first completions of every search that the whole passes over a list
// make below their starting level, worked out all together against exact
// tables of the earliest ends (earliest_ends.h).
//
// Every pass over the user's list looks, at each position p whose entry x is
// definitely less than the total, for total - x after it: the first pass in
// the window [p + 1, 2n) of the list read twice over (n entries), and the
// pass that moves the entry at p < n to the front in [p + 1, p + n). As
// first_completions.h tells, one search in the procedure's order answers for
// every end of such a window: it records each completion it meets whose last
// entry comes before the last one's, and the end it searches up to falls to
// that entry. Whether a branch can complete anything before the current end
// is then asked of the table of earliest ends, which answers exactly: every
// branch entered completes something, and a node whose amount cannot be
// completed before the new end once the end has fallen is left at once.
//
// The table of one group of ends holds a byte per amount and start, and
// every change of it; so the ends are taken a group at a time, from the
// highest down. Each search runs while its end lies in the group, and waits
// for the next group once it falls below. Each group takes as many ends as
// the table before it tells the memory holds (what a table takes whatever
// its ends, and what each end adds); a group whose table would keep more
// changes than the memory allows is split in two. A table that stops
// because an amount strayed from the grid's lanes goes on from the start it
// got to on cells of more lanes (cell_grid.h: from 28 to 56 and then 64),
// where the grid allows them, and the groups below begin on those. One that
// strays even so answers for the windows from the start it got to. The
// searches of its group that start below still run with it: every branch
// of theirs that starts before it is visited, and the others are cut as
// exactly as ever; those that would visit too many such branches are left
// to first_completions.h. The groups below go on while such a table leaves
// any search to answer. When a table gives up for its memory, so does
// this, and every search not yet worked out is left to first_completions.h. Covered by
// tests/grouped_completions_test.cpp (against the plain search) and,
// through the search, tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "search/shortcuts/cell_grid.h"
#include "search/shortcuts/first_completion.h"
#include "search/shortcuts/fit_index.h"
#include "search/shortcuts/packed_completions.h"
#include "search/shortcuts/same_entries.h"
#include "search/shortcuts/stored_lists.h"

template <typename Grid>
class EarliestEndsOf;

// How many branches that start before where a table that strayed answers
// from a search may visit with it before it is left to the searches one by
// one. kMostVisitsBefore, unless the tests set another.
inline constexpr std::size_t kMostVisitsBefore = std::size_t{1} << 22;
void set_most_visits_before(std::size_t visits);

class GroupedCompletions {
  public:
    // Ends per group at most, so that a byte tells the end within it.
    static constexpr std::size_t kWidestGroup = 253;

    // The searches of the whole passes over `list` (no entry negative, all
    // on the grid's points; `same` links its equal entries) for `total`,
    // after every position below `below - 1`: those whose windows start
    // below `below`. The tables take about `memory` bytes at most; given
    // `most_memory`, a group's table may take more, up to twice that, as
    // long as the allocator then holds no more than `most_memory` bytes
    // with it (bytes_in_use() before the group). On cells of 28 lanes
    // (SlimCellGrid), 56 (CellGrid) or 26 (CloseCellGrid).
    template <typename Grid>
    GroupedCompletions(const StoredList& list, const FitIndex& fit, const SameEntries& same,
                       const Grid& grid, float total, std::size_t below, std::size_t memory,
                       std::size_t most_memory = 0);

    // Whether every search is worked out here, and whether any is.
    bool complete() const;
    bool answers_any() const;

    // The completions of the search for `amount` from `start` for the ends
    // lowest_end to highest_end, highest first, as FirstCompletions::find
    // gives them; null when that is not one of the searches worked out here.
    // They stay valid until the next call.
    const std::vector<FirstCompletion>* find(float amount, std::size_t start,
                                             std::size_t lowest_end, std::size_t highest_end) const;

    // The ends of the next group's table, after one of `width` ends that
    // had `memory` and took `bytes`, `fixed_bytes` of them whatever its
    // ends (EarliestEndsOf::fixed_bytes; 0 when not known).
    static std::size_t next_width(std::size_t bytes, std::size_t fixed_bytes, std::size_t width,
                                  std::size_t memory);

    // How many tables were worked out, and how many of them on cells of
    // more lanes.
    std::size_t tables() const {
        return tables_;
    }
    std::size_t broad_tables() const {
        return broad_tables_;
    }
    // How many tables went on on cells of more lanes from where they
    // strayed.
    std::size_t widened_tables() const {
        return widened_;
    }
    // How many searches that start before where their table answers from
    // were worked out with it to the end.
    std::size_t finished_before() const {
        return finished_before_;
    }

  private:
    struct Node {
        float amount = 0.0F;
        std::uint32_t start = 0;
        std::uint32_t at = 0;           // the next position to visit
        std::uint32_t checked_end = 0;  // the end it was last found completable before
        double fits_below = 0.0;        // fit_bound(amount)
    };
    struct Search {
        float amount = 0.0F;
        std::uint32_t start = 0;
        std::uint32_t lowest_end = 0;
        std::uint32_t highest_end = 0;
        std::uint32_t end = 0;  // completions must lie before this position
        bool begun = false;
        bool finished = false;
        bool left = false;  // to the searches one by one
        std::vector<Node> nodes;
        PackedCompletions found;
    };
    // The end the search is at, or starts from.
    static std::size_t current_end(const Search& search) {
        return search.begun ? search.end : search.highest_end;
    }
    // What a group's table was: the lowest of the ends it kept, about how
    // many bytes it took (and how many of them it would have taken with
    // any ends: EarliestEndsOf::fixed_bytes), whether it strayed, and
    // whether any search ran with it; the lanes of its cells, and whether
    // it ran out of memory (after a table of the lanes `from_lanes` went
    // on on them, or as the first of its group).
    struct Worked {
        std::size_t lo = 0;
        std::size_t bytes = 0;
        std::size_t fixed_bytes = 0;
        bool strayed = false;
        bool ran = false;
        int lanes = 0;
        bool too_many = false;
        int from_lanes = 0;
    };
    // The cells a group's table may go on on, from those it began on to
    // those of more lanes for the same grid points (cell_grid.h). Those of
    // more lanes are made when a table first strays past the fewer; none
    // where the grid's points lie too close together in floats for them,
    // or their tables would take too much of the memory whatever their
    // changes.
    struct Rungs {
        template <typename Grid>
        Rungs(const Grid& grid, float total, std::size_t memory);
        // Whether a table on `Grid` may widen, and the cells it widens to.
        template <typename Grid>
        bool may_widen() const;
        template <typename Grid>
        const typename WiderCells<Grid>::Type* wider();

        double per_unit = 1.0;
        float total = 0.0F;
        std::size_t memory = 0;
        std::size_t cell_count = 0;
        int most_lanes = BroadCellGrid::kLanes;  // no table widens past these
        const CellGrid* cells = nullptr;
        const BroadCellGrid* broad = nullptr;
        bool cells_tried = false;
        bool broad_tried = false;
        std::unique_ptr<CellGrid> own_cells;
        std::unique_ptr<BroadCellGrid> own_broad;
    };
    // The memory of the next group's table: `memory`, or more as
    // `most_memory` leaves room (see the constructor).
    static std::size_t group_memory(std::size_t memory, std::size_t most_memory);
    // What one group's table needs.
    struct Group {
        const std::vector<float>& entries;
        float total;
        std::size_t lo;
        std::size_t hi;
        std::size_t memory;
        const std::function<std::size_t(std::size_t)>& bottom_of;
    };
    // The group's table on `grid`, and on wider cells should it widen; the
    // searches run with the table they end on.
    template <typename Grid>
    Worked begin_group(const Grid& grid, const Group& group, Rungs& rungs);
    template <typename Grid>
    Worked go_on(EarliestEndsOf<Grid>& table, const Group& group, Rungs& rungs);
    // Runs the searches whose end lies in the table's group, up to hi.
    template <typename Grid>
    Worked run_group(const EarliestEndsOf<Grid>& table, std::size_t hi);
    // False when the search visited too many branches that start before
    // where the table answers from, and stopped.
    template <typename Grid>
    bool run(Search& search, const EarliestEndsOf<Grid>& table, std::size_t lo);

    const StoredList& list_;
    const FitIndex& fit_;
    const SameEntries& same_;
    std::size_t tables_ = 0;
    std::size_t broad_tables_ = 0;
    std::size_t widened_ = 0;
    std::size_t finished_before_ = 0;
    std::vector<Search> searches_;
    // Per start of a window, its search in searches_ (or none).
    std::vector<std::uint32_t> search_at_;
    // The positions of a completion as it is packed, and the completions
    // of the search asked for last, unpacked.
    std::vector<std::uint32_t> taken_;
    mutable std::vector<FirstCompletion> unpacked_;
};
