// The first completions of the whole passes, group of ends by group; see
// grouped_completions.h.
#include "search/shortcuts/grouped_completions.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "search/shortcuts/earliest_ends.h"
#include "search/shortcuts/given_back_memory.h"
#include "search/tolerant_compare.h"

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;
// Ends per group at least: splitting a group further is not worth it.
constexpr std::size_t kNarrowest = 4;
// The share of its memory the next group's table is meant to fill.
constexpr double kFilled = 0.85;
std::size_t most_visits_before = kMostVisitsBefore;

}  // namespace

void set_most_visits_before(std::size_t visits) {
    most_visits_before = visits;
}

template <typename Grid>
GroupedCompletions::GroupedCompletions(const StoredList& list, const FitIndex& fit,
                                       const SameEntries& same, const Grid& grid, float total,
                                       std::size_t below, std::size_t memory,
                                       std::size_t most_memory)
    : list_(list), fit_(fit), same_(same) {
    const std::size_t period = list.period();
    const std::size_t positions = 2 * period;
    search_at_.assign(positions, kNone);
    // The first pass visits the positions period to 2 * period - 2 before
    // its last, each with the window up to the end of the reading; the pass
    // that moves position p < period to the front ends at p + period, and
    // only the positions from 2 on come to the front before the budget of
    // rotations runs out. No pass ends before period + 2.
    std::size_t highest = 0;
    std::size_t lowest = positions;
    for (std::size_t start = std::min(below, positions); start-- > 3;) {
        const std::size_t p = start - 1;
        const float x = list.at(p);
        if (!definitely_less(x, total)) {
            continue;
        }
        Search search;
        search.amount = total - x;
        search.start = static_cast<std::uint32_t>(start);
        search.lowest_end = static_cast<std::uint32_t>(std::max(start + 1, period + 2));
        search.highest_end = static_cast<std::uint32_t>(p >= period ? positions : p + period);
        if (search.lowest_end > search.highest_end) {
            continue;
        }
        highest = std::max<std::size_t>(highest, search.highest_end);
        lowest = std::min<std::size_t>(lowest, search.lowest_end);
        search_at_[start] = static_cast<std::uint32_t>(searches_.size());
        searches_.push_back(std::move(search));
    }
    // The groups of ends, from the highest down: (lo, hi] each, as wide as
    // the memory allows; a table that runs out of it keeps fewer ends.
    std::size_t width = kWidestGroup;
    Rungs rungs(grid, total, memory);
    // The lanes of the cells the next group's table begins on: those a
    // table went on to, as the tables of the lower ends, with their longer
    // windows, would stray as soon.
    int lanes = Grid::kLanes;
    for (std::size_t hi = highest; hi >= lowest && !searches_.empty();) {
        // The first start of the searches whose end lies in (lo, hi].
        const auto bottom_of = [this, hi](std::size_t lo) {
            std::size_t bottom = hi;
            for (const Search& search : searches_) {
                const std::size_t end = current_end(search);
                if (!search.finished && !search.left && end > lo && end <= hi) {
                    bottom = std::min<std::size_t>(bottom, search.start);
                }
            }
            return bottom;
        };
        // The ends left are spread evenly over as many groups as they need
        // at `width` ends a group: a last group of a few ends would cost a
        // table as much as the others, and one wider than the memory holds
        // would run out of it.
        const std::size_t left = hi - (lowest - 1);
        const std::size_t per_group = std::max<std::size_t>(width, 1);
        const std::size_t groups = std::max<std::size_t>((left + per_group - 1) / per_group, 1);
        const std::size_t lo = hi - (left + groups - 1) / groups;
        if (bottom_of(lo) == hi) {
            hi = lo;
            continue;
        }
        const std::function<std::size_t(std::size_t)> bottoms = bottom_of;
        const Group group{*list.entries, total, lo, hi, group_memory(memory, most_memory), bottoms};
        Worked worked;
        if (lanes == BroadCellGrid::kLanes) {
            worked = begin_group(*rungs.broad, group, rungs);
        } else if (lanes == CellGrid::kLanes && rungs.cells != nullptr) {
            worked = begin_group(*rungs.cells, group, rungs);
        } else {
            worked = begin_group(grid, group, rungs);
        }
        if (worked.too_many) {
            if (worked.lanes == Grid::kLanes) {
                return;
            }
            // Cells of more lanes take more memory: the group goes again on
            // the cells the table went on from (or those it began on), which
            // widen no further.
            const int fewer = worked.from_lanes != 0 ? worked.from_lanes : Grid::kLanes;
            rungs.most_lanes = fewer;
            lanes = fewer;
            continue;
        }
        lanes = worked.lanes;
        if (!worked.ran && worked.strayed) {
            // It left every search to the ways one by one: the tables of
            // the lower ends, with their longer windows, would stray as soon.
            return;
        }
        width = next_width(worked.bytes, worked.fixed_bytes, hi - worked.lo, group.memory);
        hi = worked.lo;
    }
}

std::size_t GroupedCompletions::next_width(std::size_t bytes, std::size_t fixed_bytes,
                                           std::size_t width, std::size_t memory) {
    if (fixed_bytes == 0 || bytes <= fixed_bytes) {
        // Too little known of what the ends took: twice as many when the
        // table took little of its memory.
        return bytes < memory / 4 ? std::min(kWidestGroup, 2 * width) : width;
    }
    // The next table takes about as much whatever its ends, and about as
    // much for each end: as many ends as then fill most of the memory, up
    // to twice as many. Fewer are left to the table itself, which keeps
    // fewer when its memory runs out (the changes of the tables of one list
    // vary by a fifth and more from group to group).
    const double per_end = static_cast<double>(bytes - fixed_bytes) / static_cast<double>(width);
    const double room = kFilled * static_cast<double>(memory) - static_cast<double>(fixed_bytes);
    const double fit = std::min(room / per_end, static_cast<double>(2 * width));
    if (!(fit > static_cast<double>(width))) {
        return width;
    }
    return std::min(kWidestGroup, static_cast<std::size_t>(fit));
}

std::size_t GroupedCompletions::group_memory(std::size_t memory, std::size_t most_memory) {
    if (most_memory == 0) {
        return memory;
    }
    // What the tables before gave back, returned to the system first, so
    // that the run holds what the allocator counts.
    give_back_freed_memory();
    const std::size_t used = bytes_in_use();
    if (used == 0 || used + memory >= most_memory) {
        return memory;
    }
    return std::min(most_memory - used, 2 * memory);
}

template <typename Grid>
GroupedCompletions::Rungs::Rungs(const Grid& grid, float total, std::size_t memory)
    : per_unit(grid.per_unit()), total(total), memory(memory), cell_count(grid.cells()) {
    if constexpr (std::is_same_v<Grid, CellGrid>) {
        cells = &grid;
        cells_tried = true;
    }
}

template <typename Grid>
bool GroupedCompletions::Rungs::may_widen() const {
    using Wider = typename WiderCells<Grid>::Type;
    if constexpr (std::is_void_v<Wider>) {
        return false;
    } else {
        const bool tried = std::is_same_v<Wider, CellGrid> ? cells_tried : broad_tried;
        const bool made = std::is_same_v<Wider, CellGrid> ? cells != nullptr : broad != nullptr;
        return Wider::kLanes <= most_lanes && (!tried || made) &&
               static_cast<double>(cell_count) *
                       static_cast<double>(EarliestEndsOf<Wider>::kBytesPerCell) <
                   static_cast<double>(memory) / 2;
    }
}

template <typename Grid>
const typename WiderCells<Grid>::Type* GroupedCompletions::Rungs::wider() {
    using Wider = typename WiderCells<Grid>::Type;
    const auto made = [this](bool& tried, std::unique_ptr<Wider>& own) -> const Wider* {
        if (!tried) {
            tried = true;
            own = std::make_unique<Wider>(per_unit, total);
            if (!own->usable()) {
                own.reset();
            }
        }
        return own.get();
    };
    if constexpr (std::is_same_v<Wider, CellGrid>) {
        if (cells == nullptr) {
            cells = made(cells_tried, own_cells);
        }
        return cells;
    } else {
        if (broad == nullptr) {
            broad = made(broad_tried, own_broad);
        }
        return broad;
    }
}

template <typename Grid>
GroupedCompletions::Worked GroupedCompletions::begin_group(const Grid& grid, const Group& group,
                                                           Rungs& rungs) {
    EarliestEndsOf<Grid> table(grid, group.entries, group.total, group.lo, group.hi, group.memory,
                               group.bottom_of, kNarrowest, rungs.may_widen<Grid>());
    return go_on(table, group, rungs);
}

template <typename Grid>
GroupedCompletions::Worked GroupedCompletions::go_on(EarliestEndsOf<Grid>& table,
                                                     const Group& group, Rungs& rungs) {
    ++tables_;
    if constexpr (Grid::kLanes == BroadCellGrid::kLanes) {
        ++broad_tables_;
    }
    Worked worked;
    worked.lanes = Grid::kLanes;
    if (table.outcome() == EarliestEndsOf<Grid>::Outcome::kTooManyChanges) {
        worked.too_many = true;
        return worked;
    }
    if constexpr (!std::is_void_v<typename WiderCells<Grid>::Type>) {
        if (table.widens()) {
            using WiderGrid = typename WiderCells<Grid>::Type;
            const WiderGrid* wider = rungs.wider<Grid>();
            if (wider == nullptr) {
                table.answer_as_it_is();
            } else {
                ++widened_;
                EarliestEndsOf<WiderGrid> next(*wider, std::move(table), group.memory,
                                               group.bottom_of, kNarrowest,
                                               rungs.may_widen<WiderGrid>());
                worked = go_on(next, group, rungs);
                if (worked.too_many && worked.from_lanes == 0) {
                    worked.from_lanes = Grid::kLanes;
                }
                return worked;
            }
        }
    }
    worked = run_group(table, group.hi);
    worked.lanes = Grid::kLanes;
    return worked;
}

template <typename Grid>
GroupedCompletions::Worked GroupedCompletions::run_group(const EarliestEndsOf<Grid>& table,
                                                         std::size_t hi) {
    Worked worked;
    worked.lo = table.lo();
    worked.bytes = table.bytes();
    worked.fixed_bytes = table.fixed_bytes();
    worked.strayed = table.outcome() == EarliestEndsOf<Grid>::Outcome::kStrayed;
    // A search that starts before the start a table that strayed answers
    // from runs with it all the same: the branches it enters from there on
    // are cut as exactly, and those before are visited as they come. The
    // fewer entries lie before that start, the fewer such visits; so the
    // searches go from the latest start down, and once one has made too
    // many, it and every search of the group that starts lower are left to
    // the searches one by one.
    bool before_too_costly = false;
    for (Search& search : searches_) {
        const std::size_t end = current_end(search);
        if (search.finished || search.left || end <= worked.lo || end > hi) {
            continue;
        }
        // (Only a search that starts before it can make such visits, and
        // stop for them.)
        const bool before = search.start < table.lowest_start();
        if ((before && before_too_costly) || !run(search, table, worked.lo)) {
            before_too_costly = true;
            search.left = true;
            search.nodes = std::vector<Node>();
            search.found = PackedCompletions();
            continue;
        }
        finished_before_ += before && search.finished ? 1 : 0;
        worked.ran = true;
    }
    return worked;
}

template <typename Grid>
bool GroupedCompletions::run(Search& search, const EarliestEndsOf<Grid>& table, std::size_t lo) {
    const std::size_t answered_from = table.lowest_start();
    std::size_t visits_before = 0;
    if (!search.begun) {
        search.begun = true;
        search.end = search.highest_end;
        search.nodes.push_back(
            {search.amount, search.start, search.start, 0, fit_bound(search.amount)});
    }
    while (!search.nodes.empty() && search.end >= search.lowest_end) {
        if (search.end <= lo) {
            return true;  // the next group's table answers from here
        }
        Node& node = search.nodes.back();
        if (node.at < answered_from && ++visits_before > most_visits_before) {
            return false;
        }
        // Once the end has fallen, a node whose amount cannot be completed
        // before it from where it has got to has nothing left to find (a
        // node the table does not answer for yet is asked once it does).
        if (node.checked_end != search.end && node.at >= answered_from) {
            node.checked_end = search.end;
            if (!table.completable(node.amount, node.at, search.end)) {
                search.nodes.pop_back();
                continue;
            }
        }
        // Entries too big for the amount do nothing; the next that may fit.
        const std::size_t i = fit_.first_fitting_in_reading(node.at, search.end, node.fits_below);
        if (i >= search.end) {
            search.nodes.pop_back();
            continue;
        }
        node.at = static_cast<std::uint32_t>(i + 1);
        const float number = list_.at(i);
        const float amount = node.amount;
        if (definitely_less(number, amount)) {
            // An entry of a value tried before at this node leaves the same
            // rest, in a window the earlier one's holds; that one was
            // searched in full for an end at least as late.
            // So is every one up to the next of a value not tried yet (see
            // first_completions.cpp).
            const std::uint32_t same = same_.previous(i);
            if (same != SameEntries::kNone && same >= node.start) {
                node.at = static_cast<std::uint32_t>(same_.next_new(i + 1, node.start, search.end));
                continue;
            }
            const float rest = amount - number;
            const bool answered = i + 1 >= answered_from;
            if (!answered || table.completable(rest, i + 1, search.end)) {
                search.nodes.push_back({rest, static_cast<std::uint32_t>(i + 1),
                                        static_cast<std::uint32_t>(i + 1),
                                        answered ? search.end : 0, fit_bound(rest)});
            }
        } else if (nearly_equal(number, amount)) {
            taken_.clear();
            for (std::size_t k = 1; k < search.nodes.size(); ++k) {
                taken_.push_back(search.nodes[k].start - 1);
            }
            taken_.push_back(static_cast<std::uint32_t>(i));
            search.found.add(i + 1, search.end, taken_);
            search.end = static_cast<std::uint32_t>(i);
        }
    }
    search.finished = true;
    search.nodes = std::vector<Node>();
    return true;
}

bool GroupedCompletions::complete() const {
    return std::all_of(searches_.begin(), searches_.end(),
                       [](const Search& search) { return search.finished; });
}

bool GroupedCompletions::answers_any() const {
    return std::any_of(searches_.begin(), searches_.end(),
                       [](const Search& search) { return search.finished; });
}

const std::vector<FirstCompletion>* GroupedCompletions::find(float amount, std::size_t start,
                                                             std::size_t lowest_end,
                                                             std::size_t highest_end) const {
    if (start >= search_at_.size() || search_at_[start] == kNone) {
        return nullptr;
    }
    const Search& search = searches_[search_at_[start]];
    if (std::bit_cast<std::uint32_t>(search.amount) != std::bit_cast<std::uint32_t>(amount) ||
        search.lowest_end != lowest_end || search.highest_end != highest_end || !search.finished) {
        return nullptr;
    }
    search.found.unpack(unpacked_);
    return &unpacked_;
}

template GroupedCompletions::GroupedCompletions(const StoredList&, const FitIndex&,
                                                const SameEntries&, const SlimCellGrid&, float,
                                                std::size_t, std::size_t, std::size_t);
template GroupedCompletions::GroupedCompletions(const StoredList&, const FitIndex&,
                                                const SameEntries&, const CellGrid&, float,
                                                std::size_t, std::size_t, std::size_t);
template GroupedCompletions::GroupedCompletions(const StoredList&, const FitIndex&,
                                                const SameEntries&, const CloseCellGrid&, float,
                                                std::size_t, std::size_t, std::size_t);
