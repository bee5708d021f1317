// First completions for every end; see first_completions.h.
#include "search/shortcuts/first_completions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "search/shortcuts/earliest_ends.h"
#include "search/shortcuts/given_back_memory.h"
#include "search/tolerant_compare.h"

namespace {

// Work on a reachability table, in ranges per entry of the reading: at most
// the first at first; a table given up on for its work is tried again with
// four times as much, up to the second. Past that the table is left out.
constexpr std::size_t kReachWorkPerPosition = std::size_t{1} << 17;
constexpr std::size_t kMostReachWorkPerPosition = std::size_t{1} << 21;
constexpr std::size_t kGridMemory = std::size_t{12} << 20;
// Amounts whose fruitless windows are kept, at most.
constexpr std::size_t kMostFruitless = std::size_t{1} << 17;
// Reachability tables for at most this many ends of windows, spread over the
// ends a pass can have, and in at most this much memory.
constexpr std::size_t kTables = 8;
constexpr std::size_t kTableMemory = std::size_t{12} << 20;
// A table of more ranges than fit in that memory laid out by cells (four
// bytes a range or gap) is given up on as soon as its ranges, and the
// amounts it has found completable, are more: while it is put together they
// take about twenty bytes each (a piece and a range held), so past this
// many bytes. (A smaller most would leave out tables that the prices with
// three decimals need.)
constexpr std::size_t kMostTableBytes = 20 * (kTableMemory / sizeof(std::uint32_t));
// Tables of the completable amounts of the last kSuffix starts before an end
// (at most 2^kSuffix ranges each), in at most kSuffixTableMemory bytes.
constexpr std::size_t kSuffix = 14;
constexpr std::size_t kSuffixTableMemory = std::size_t{8} << 20;
// With negative entries they are the only exact tables there are: once the
// searches have looked at kWideningWork branches, they cover the last
// kWideSuffix starts in kWideSuffixTableMemory. Each such table takes up to
// sixteen times the work of one of kSuffix, which searches that short do
// not pay back.
constexpr std::size_t kWideSuffix = 18;
constexpr std::size_t kWideSuffixTableMemory = std::size_t{14} << 20;
// The tables of the ends that searches from further back keep asking about,
// with negative entries, take at most this much, and leave the run within
// kMostRunWithDeepTable while one is put together.
constexpr std::size_t kDeepTableMemory = std::size_t{40} << 20;
// Each may work on as many ranges as the searches of its end looked at
// branches: a range worked on costs from a quarter of a branch (invoices
// and credit notes) to half of one (statements, from cents to tens of
// thousands), so that a table costs at most about half what they did.
constexpr std::size_t kDeepRangesPerBranch = 1;
// A search that goes on counts its work towards the deep table of its end
// each time it comes to this share of what earns a table
// (deep_table_branches), so that a table can be worked out while it runs.
constexpr std::size_t kCountsPerTable = 8;
// Branches looked at before the first reachability table is worth building.
constexpr std::size_t kFirstTableWork = std::size_t{1} << 14;
// The tables of the searches worked out all together take at most this
// much (so that with what the run keeps beside them it stays within 64
// MB), unless the run keeps little (kMostGroupedRun); a grid whose cells
// (SlimEarliestEnds::kBytesPerCell each on cells of 28 lanes, or
// CloseEarliestEnds::kBytesPerCell on cells of 26, whatever their changes)
// would take more than a third of it leaves too little for the changes. A
// branch looked at one by one costs about as much as this many rows of
// them.
constexpr std::size_t kGroupedMemory = std::size_t{38} << 20;
// A group's tables may take more while the run holds little beside them
// (the completions found so far, mostly): up to twice as much, as long as
// the allocator then holds at most this much with them. The tables take up
// to some 8 MiB more than they count while they are worked out (measured on
// invoices, evenly spread amounts and prices), which kept the runs measured
// within 61 MiB, 64 MB.
constexpr std::size_t kMostGroupedRun = std::size_t{52} << 20;
constexpr double kRowsPerBranch = 22.0;
// A range worked on in a reachability table costs about this much of a branch.
constexpr double kRangesPerBranch = 20.0;
// The first reachability table, while the searches of the whole passes may
// still be worked out all together, is worth at most this share of what
// those tables would take.
constexpr double kFirstTableShare = 1.0 / 12.0;

GroupedUse grouped_use = GroupedUse::kWhenWorthIt;
std::size_t widening_after = kWideningWork;

// The place among kTables evenly spread ends of the i-th table built, so that
// each halves a gap left by those before: its bits reversed (0, 4, 2, 6, ...).
std::size_t halving_order(std::size_t i) {
    std::size_t reversed = 0;
    for (std::size_t bit = 1; bit < kTables; bit <<= 1) {
        reversed = (reversed << 1) | (i & 1);
        i >>= 1;
    }
    return reversed;
}

}  // namespace

void set_grouped_use(GroupedUse use) {
    grouped_use = use;
}

void set_widening_work(std::size_t work) {
    widening_after = work;
}

std::size_t widening_work() {
    return widening_after;
}

FirstCompletions::FirstCompletions(const StoredList& list, const FitIndex& fit,
                                   const std::vector<double>& lifts, float largest)
    : list_(list),
      fit_(fit),
      lifts_(lifts),
      largest_(largest),
      table_work_per_position_(kReachWorkPerPosition) {}

void FirstCompletions::prepare() {
    prepared_ = true;
    const std::size_t period = list_.period();
    same_ = SameEntries(list_);
    signed_ = !lifts_.empty();
    // Running totals of the entries that can be taken (positive and, when
    // no entry is negative, no larger than the largest amount, which an
    // entry must nearly equal at least to be taken), over one reading.
    running_.assign(period + 1, 0.0);
    exact_ = !signed_;
    // Bound: an entry nearly equal to an amount r is below r * (1 + 2^-22)
    // (see find_grid); 2^-21 leaves room for the product's rounding.
    const double biggest = static_cast<double>(largest_) * (1.0 + 0x1p-21);
    for (std::size_t position = 0; position < period; ++position) {
        const float x = list_.at(position);
        const bool counts =
            x > 0.0F && (signed_ ? std::isfinite(x) : static_cast<double>(x) <= biggest);
        running_[position + 1] = running_[position] + (counts ? static_cast<double>(x) : 0.0);
        exact_ = exact_ && (!counts || (x < 0x1p23F && x == std::nearbyint(x)));
        infinite_ = infinite_ || std::isinf(x);
    }
    exact_ = exact_ && largest_ < 0x1p24F && largest_ == std::nearbyint(largest_);
    // Every amount a search below a starting level looks for is what is left
    // after an entry definitely less than the amount before it: positive,
    // and never 0, since with gradual underflow the rounded difference of
    // two different floats is not. Without negative entries it is no larger
    // than the sum. With them it may grow past it, by at most the sizes of
    // the negative entries taken and the rounding of each rest, less than
    // 2^-23 of it per entry taken.
    double most = static_cast<double>(largest_);
    if (signed_) {
        most = (std::max(most, 0.0) + lifts_[period]) *
               (1.0 + static_cast<double>(period + 2) * 0x1p-23);
        most = std::nextafter(static_cast<float>(most), std::numeric_limits<float>::infinity());
    }
    amounts_ = {key_of(std::numeric_limits<float>::denorm_min()), key_of(static_cast<float>(most))};
    // Without negative entries a table of the last starts holds no amount
    // above the sum, and is soon worked out; with them it holds all that
    // the choices of those entries make, and waits for its end to be asked
    // for often.
    near_end_ = std::make_unique<NearEndTables>(
        [this](std::size_t position) { return list_.at(position); }, kSuffix, kSuffixTableMemory,
        std::vector<KeyRange>{}, amounts_,
        signed_ ? TableTiming::kAfterAsks : TableTiming::kFirstAsk);
    if (signed_ && !infinite_) {
        deep_end_ = std::make_unique<DeepEndTables>(
            [this](std::size_t position) { return list_.at(position); }, amounts_,
            std::vector<KeyRange>{}, kDeepTableMemory, kMostRunWithDeepTable, deep_table_branches(),
            kDeepRangesPerBranch);
    }
    fruitless_ = fresh_fruitless();
    grid_ = find_grid(*list_.entries, largest_);
    // The grid's tables once the searches have done about as much work as
    // working them out takes, some 2 * positions * units steps of a few
    // instructions each, against a few dozen per branch looked at. When the
    // grid is exact the reachability tables wait for it, since it tells all
    // they would; otherwise they do not.
    next_table_at_ = kFirstTableWork;
    // With negative entries the amounts a whole window can make are far too
    // many for a table; only the starts near the end have one.
    if (signed_) {
        next_table_at_ = SIZE_MAX;
        next_widen_at_ = widening_after;
    }
    if (grid_.found) {
        next_grid_at_ = grid_delay();
        if (grid_.exact) {
            next_table_at_ = SIZE_MAX;
        }
    }
}

FruitlessWindows FirstCompletions::fresh_fruitless() const {
    return FruitlessWindows(
        std::min(std::max<std::size_t>(1024, 512 * list_.period()), kMostFruitless));
}

std::size_t FirstCompletions::grid_delay() const {
    const double units = static_cast<double>(largest_) * grid_.per_unit;
    return static_cast<std::size_t>(
        std::min(1e18, static_cast<double>(2 * list_.period()) * units / 16.0));
}

void FirstCompletions::add_grid() {
    next_grid_at_ = SIZE_MAX;
    built_cost_ += static_cast<double>(grid_delay());
    grid_reach_ = std::make_unique<GridReach>(grid_, list_.period(), 2 * list_.period(), largest_,
                                              kGridMemory);
    if (!grid_reach_->usable()) {
        grid_reach_.reset();
    }
    if (grid_.exact) {
        next_table_at_ = grid_reach_ ? SIZE_MAX : work_ + kFirstTableWork;
    }
}

void FirstCompletions::add_table() {
    // The tables cost work in proportion to the list and to the amounts the
    // entries can make, which the searches may never need: each is built only
    // once the searches since the last one have done about as much work as it
    // took, so that they at most double the time of a search that needs none.
    const std::size_t positions = 2 * list_.period();
    if (reach_.size() == kTables || table_memory_ > kTableMemory) {
        next_table_at_ = SIZE_MAX;
        return;
    }
    // Windows ending at the end of the reading, then at ends spread below it
    // down to the period, since no pass ends earlier, each halving a gap.
    const std::size_t period = list_.period();
    const std::size_t step = std::max<std::size_t>(1, (period + kTables - 1) / kTables);
    const std::size_t below = std::min(positions, halving_order(reach_.size()) * step);
    const std::size_t end = positions - below;
    if (end < period) {
        next_table_at_ = SIZE_MAX;
        return;
    }
    const auto known = std::find(reach_ends_.begin(), reach_ends_.end(), end);
    if (end == 0 || known != reach_ends_.end()) {
        next_table_at_ = SIZE_MAX;
        return;
    }
    // A pass's windows hold fewer entries than the list, and the table is
    // asked about the ends down to the next table's below it (or the lowest
    // end a pass has): it needs no starts a period or more before that.
    const auto lower = std::find_if(reach_ends_.begin(), reach_ends_.end(),
                                    [end](std::size_t other) { return other < end; });
    const std::size_t lowest_end = lower != reach_ends_.end() ? *lower : period;
    const std::size_t lowest_start = lowest_end > period ? lowest_end - period : 0;
    std::size_t built_work = 0;
    std::size_t budget = table_work_per_position_ * positions;
    // The searches that the first table would spare are most of those the
    // whole passes make, which the tables of earliest ends then answer all
    // together. Where the amounts each start can make are so many that the
    // first table would take more than a share of what those would, it is
    // given up on as soon as it is seen to, and the tables of earliest ends
    // are worked out at the next search.
    bool for_grouped = false;
    if (reach_.empty() && !grouped_tried_ && grouped_use == GroupedUse::kWhenWorthIt) {
        const double share = grouped_rows() / kRowsPerBranch * kRangesPerBranch * kFirstTableShare;
        if (share > 0.0 && share < static_cast<double>(budget)) {
            budget = static_cast<std::size_t>(share);
            for_grouped = true;
        }
    }
    ReachTable table = build_reach_table(
        [this](std::size_t position) { return list_.at(position); }, end, amounts_, budget,
        &built_work, lowest_start, nullptr, kMostTableBytes, for_grouped);
    built_cost_ += static_cast<double>(built_work) / kRangesPerBranch;
    if (for_grouped && built_work > budget) {
        grouped_due_ = true;
        next_table_at_ = SIZE_MAX;
        return;
    }
    if (!table.complete()) {
        // Too much work: searches that go on long enough are worth a table
        // that takes more, tried again once they have done as much work as
        // this one took. Too many ranges: the tables of other ends would be
        // as many.
        if (built_work > budget && table_work_per_position_ < kMostReachWorkPerPosition) {
            table_work_per_position_ *= 4;
            next_table_at_ = work_ + built_work;
        } else {
            next_table_at_ = SIZE_MAX;
        }
        return;
    }
    // Most amounts the searches ask about lie near the grid points the
    // table's ranges crowd around: laid out by grid cells, the table takes
    // about half the room and a lookup reads one place.
    CellTable cells;
    const float largest = float_of(amounts_.hi);
    const std::size_t cell_bytes = CellTable::cell_bytes(grid_.per_unit, largest);
    if (grid_.found && cell_bytes != 0 && cell_bytes <= table.bytes()) {
        cells = CellTable(table, grid_.per_unit, largest);
        if (cells.whole()) {
            table = ReachTable();
        }
    }
    table_memory_ += table.bytes() + cells.bytes();
    // Kept by descending end.
    const auto offset = lower - reach_ends_.begin();
    reach_ends_.insert(lower, end);
    reach_.insert(reach_.begin() + offset, std::move(table));
    reach_cells_.insert(reach_cells_.begin() + offset, std::move(cells));
    next_table_at_ = work_ + std::max(kFirstTableWork, built_work / 4);
}

double FirstCompletions::running_total(std::size_t position) const {
    // Past the first reading: all of it, then the second up to the position.
    const std::size_t period = running_.size() - 1;
    return position <= period ? running_[position] : running_[period] + running_[position - period];
}

bool FirstCompletions::window_holds_enough(float amount, std::size_t start, std::size_t end) const {
    // The entries of a combination that completes the amount add up to it
    // but for the rounding of the rests and the last comparison: with L
    // entries at most (L - 1) / 2 + 2 units in the last place of the
    // largest rest, and nothing when the arithmetic is exact (whole numbers
    // below 2^23, whole amounts below 2^24, none negative). So its positive
    // entries add up to the amount and the sizes of its negative ones, but
    // for that rounding: to no more than all the positive entries of the
    // window. Every rest is positive (an entry is taken only when definitely
    // less than what is left), and below the amount when no entry is
    // negative; with negative ones, below the amount and the sizes of the
    // negative entries of the window, but for the rounding of the rests, a
    // part in 2^23 of it per entry. The running totals are in double, exact
    // for whole numbers and within a part in 2^52 of the largest running
    // total per entry added otherwise.
    if (infinite_) {
        return true;  // an infinity of either sign ends a combination whatever is left
    }
    if (signed_ && end - start >= (std::size_t{1} << 22)) {
        return true;  // the bound on the rests below needs fewer entries
    }
    const double value = static_cast<double>(amount);
    const double held = running_total(end) - running_total(start);
    double slack = 0.0;
    if (!exact_) {
        const auto entries = static_cast<double>(end - start);
        double largest_rest = value;
        double totals = running_total(end);
        if (signed_) {
            largest_rest =
                (value + lifts_[end] - lifts_[start]) * (1.0 + (entries + 2.0) * 0x1p-23);
            totals += lifts_[end];
        }
        // Bound: a unit in the last place of the largest rest is at most
        // largest_rest * 2^-23, a combination holds at most end - start
        // entries, and twice that covers the sums of this bound in double;
        // each running total (of the positive entries or of the sizes of the
        // negative ones) adds at most 2 * size entries, so it is within
        // 2 * size * 2^-53 of the one at the end, and 2 * size * 2^-51
        // covers two of each kind.
        const double ulp = largest_rest * 0x1p-23;
        slack = (entries / 2.0 + 2.0) * 2.0 * ulp +
                totals * static_cast<double>(2 * running_.size()) * 0x1p-51;
    }
    return held + slack >= value;
}

bool FirstCompletions::may_complete(float amount, std::size_t start, std::size_t end,
                                    bool remembered) {
    return visit_until(amount, start, end, remembered) > start;
}

std::size_t FirstCompletions::visit_until(float amount, std::size_t start, std::size_t end,
                                          bool remembered) {
    if (end <= start) {
        return start;
    }
    if (!prepared_) {
        prepare();
    }
    if (!window_holds_enough(amount, start, end)) {
        return start;
    }
    if (++work_ >= next_table_at_) {
        add_table();
    }
    if (work_ >= next_grid_at_) {
        add_grid();
    }
    if (work_ >= next_widen_at_) {
        next_widen_at_ = SIZE_MAX;
        near_end_->widen(kWideSuffix, kWideSuffixTableMemory);
    }
    // Most branches of a search lie near the end of its window, where few
    // entries are left: a table of the last kSuffix starts before each end
    // answers for them exactly (with negative entries, once the end has been
    // asked about often enough to pay for it: see prepare()). (With negative
    // entries the amounts a window can make are too many for a table over
    // the whole window.) Whole numbers add up exactly, and the grid tells as
    // much for less.
    if (!grid_.exact && near_end_->covers(start, end)) {
        if (const ReachTable* near = near_end_->at(end)) {
            return near->completable(amount, start) ? end : start;
        }
    }
    const std::size_t bound = deep_bound(amount, start, end);
    if (bound == start) {
        return start;
    }
    // The table of the earliest end at or after this one, then the grid:
    // the table rules out most of what the grid does, and more.
    for (std::size_t j = reach_.size(); j-- > 0;) {
        if (reach_ends_[j] >= end) {
            const CellTable::Answer answer = reach_cells_[j].completable(amount, start);
            if (answer == CellTable::Answer::kNo || (answer == CellTable::Answer::kAskTheTable &&
                                                     !reach_[j].completable(amount, start))) {
                return start;
            }
            break;
        }
    }
    if (grid_reach_ && !grid_reach_->may_complete(amount, start, end)) {
        return start;
    }
    return remembered ? std::min(bound, fruitless_.fruitless_from(amount, start, end)) : bound;
}

std::size_t FirstCompletions::deep_bound(float amount, std::size_t start, std::size_t end) const {
    // The deep table of this end or a later one tells the latest start
    // from which the amount can be completed before that end: no entry
    // after it can start a combination that completes it before this one.
    if (deep_end_) {
        if (const ReachTable* deep = deep_end_->at_or_after(end)) {
            const std::int64_t latest = deep->latest_known(amount, start);
            if (latest < static_cast<std::int64_t>(start)) {
                return start;
            }
            if (latest < static_cast<std::int64_t>(end)) {
                return static_cast<std::size_t>(latest) + 1;
            }
        }
    }
    return end;
}

bool FirstCompletions::nothing_left(const Node& node, std::size_t end) {
    // Once the rest of a node's window lies among the last starts before
    // its end, the table of that end tells at once whether any entry left
    // completes its amount: one question in place of one per entry.
    if (grid_.exact || !near_end_->covers(node.at, end)) {
        return false;
    }
    const ReachTable* near = near_end_->held(end);
    if (near == nullptr || near->completable(node.amount, node.at)) {
        return false;
    }
    // The questions it spares count as the work they would have been, for
    // when the next tables are due.
    work_ += end - node.at;
    return true;
}

double FirstCompletions::grouped_rows() {
    // Lists with a negative entry or an infinity, or off every grid, are
    // left to the searches one by one; so are whole numbers, whose grid
    // tells all (grid_reach.h), and grids too fine for the tables' memory
    // on the cells their points leave room for. (The tables keep a start in
    // 16 bits.)
    const std::size_t period = list_.period();
    const double cells = static_cast<double>(largest_) * grid_.per_unit;
    const auto fits = [cells](std::size_t bytes_per_cell) {
        return cells * static_cast<double>(bytes_per_cell) <
               static_cast<double>(kGroupedMemory) / 3;
    };
    if (signed_ || infinite_ || !grid_.found || grid_.exact || period < 2 ||
        period + GroupedCompletions::kWidestGroup > 0xFFFF ||
        !fits(CloseEarliestEnds::kBytesPerCell)) {
        return 0.0;
    }
    const std::size_t cell_bytes = grouped_cell_bytes();
    if (cell_bytes == 0 || !fits(cell_bytes)) {
        return 0.0;
    }
    // The tables work out a row of labels per cell for each start of each
    // group of ends, from the group's highest end down to a period below
    // its lowest, and keep what changes: for each of some fifteen lanes a
    // cell, about one change for every sixteen ends of a group (twice that
    // where the amounts lie thick), each costing about as much as two rows.
    const auto widest = static_cast<double>(GroupedCompletions::kWidestGroup);
    const auto ends = static_cast<double>(period);
    const double width = std::min(ends, widest);
    const double groups = std::ceil(ends / widest);
    return cells * groups * (ends + width + 60.0 * (1.0 + width / 16.0));
}

std::size_t FirstCompletions::grouped_cell_bytes() {
    if (!cells_tried_) {
        cells_tried_ = true;
        cells_ = SlimCellGrid(grid_.per_unit, largest_);
        if (!cells_.usable()) {
            close_cells_ = CloseCellGrid(grid_.per_unit, largest_);
        }
    }
    if (cells_.usable()) {
        return SlimEarliestEnds::kBytesPerCell;
    }
    return close_cells_.usable() ? CloseEarliestEnds::kBytesPerCell : 0;
}

void FirstCompletions::consider_grouped(std::size_t start) {
    if (grouped_tried_ || grouped_use == GroupedUse::kNever) {
        return;
    }
    // Searches that have not yet needed what prepare() works out (each
    // ended on its first entry) have cost nothing worth sparing.
    if (!prepared_) {
        if (grouped_use != GroupedUse::kAlways) {
            return;
        }
        prepare();
    }
    const double rows = grouped_rows();
    if (rows == 0.0) {
        grouped_tried_ = true;
        return;
    }
    const std::size_t period = list_.period();
    if (grouped_use == GroupedUse::kWhenWorthIt && !grouped_due_) {
        // A branch looked at one by one costs about as much as
        // kRowsPerBranch rows of the tables (grouped_rows), the tables the
        // searches one by one have built as much as the branches they took
        // (the grid's as much as the work it waited for). The searches to
        // come cost at least what those so far cost on average, since the
        // windows of the first pass grow: once the searches one by one would
        // so cost more than the tables, the rest are worked out together.
        const auto ends = static_cast<double>(period);
        // Every position of the first pass but its last, and every one a
        // later pass moves to the front.
        const double searches = 2.0 * ends - 3.0;
        const auto asked = static_cast<double>(std::max<std::size_t>(1, finds_));
        const double to_come = static_cast<double>(work_) / asked * std::max(0.0, searches - asked);
        if ((static_cast<double>(work_) + built_cost_ + to_come) * kRowsPerBranch < rows) {
            return;
        }
    }
    grouped_tried_ = true;
    // The tables of the searches one by one are given back first, for the
    // memory of these: only the searches the whole passes do not make are
    // left to them, and they are built again as those go on.
    reach_ = std::vector<ReachTable>();
    reach_cells_ = std::vector<CellTable>();
    reach_ends_.clear();
    table_memory_ = 0;
    grid_reach_.reset();
    next_table_at_ = work_ + kFirstTableWork;
    next_grid_at_ = work_ + grid_delay();
    fruitless_ = fresh_fruitless();
    const auto grouped_on = [this, start](const auto& grid) {
        return std::make_unique<GroupedCompletions>(list_, fit_, same_, grid, largest_, start + 1,
                                                    kGroupedMemory, kMostGroupedRun);
    };
    grouped_ = cells_.usable() ? grouped_on(cells_) : grouped_on(close_cells_);
    if (!grouped_->answers_any()) {
        grouped_.reset();
    }
    // The tables that worked out the whole passes were of many small
    // blocks, now all given back.
    give_back_freed_memory();
}

const std::vector<FirstCompletion>& FirstCompletions::find(float amount, std::size_t start,
                                                           std::size_t lowest_end,
                                                           std::size_t highest_end) {
    ++finds_;
    if (!grouped_) {
        consider_grouped(start);
    }
    if (grouped_) {
        const std::vector<FirstCompletion>* worked_out =
            grouped_->find(amount, start, lowest_end, highest_end);
        if (worked_out != nullptr) {
            return *worked_out;
        }
    }
    std::size_t count = 0;
    const double fits_below = fit_bound(amount);
    const std::size_t first = lowest_end > highest_end
                                  ? highest_end
                                  : fit_.first_fitting_in_reading(start, highest_end, fits_below);
    if (first >= highest_end) {
        found_.clear();
        return found_;
    }
    // The search's first step, taken at once: when the first entry that may
    // fit ends the combination on its own, it is the first completion for
    // every end past it, and the entries before it are all too big.
    const float first_entry = list_.at(first);
    if (!definitely_less(first_entry, amount) && nearly_equal(first_entry, amount)) {
        found_.resize(1);
        found_[0].lowest_end = first + 1;
        found_[0].highest_end = highest_end;
        found_[0].positions.assign(1, static_cast<std::uint32_t>(first));
        return found_;
    }
    if (!may_complete(amount, start, highest_end, false)) {
        found_.clear();
        return found_;
    }
    std::size_t end = highest_end;  // completions must lie before this position
    // The work is counted towards the deep table of the end it was done
    // for, as it goes: once a completion brings the end down, the table of
    // the end before is only too hopeful, and one long search can earn the
    // table of its new end. (Lists with no negative entry have no deep
    // tables, and their searches count nothing as they go.)
    std::size_t counted = work_;
    const std::size_t count_every = deep_end_ ? deep_table_branches() / kCountsPerTable : SIZE_MAX;
    nodes_.clear();
    // The entries before the first that may fit are too big: its visits
    // begin there.
    nodes_.push_back({amount, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(first),
                      static_cast<std::uint32_t>(highest_end),
                      static_cast<std::uint32_t>(highest_end), fits_below, work_});
    while (!nodes_.empty() && end >= lowest_end) {
        Node& node = nodes_.back();
        // Entries too big for the amount do nothing; the next that may fit.
        // None from `until` on can start a combination that completes it;
        // for an earlier end, windows seen since, or the deep table of that
        // end, may tell more.
        if (node.until_end != end && node.until > node.at) {
            node.until = static_cast<std::uint32_t>(
                std::min(deep_bound(node.amount, node.at, end),
                         fruitless_.fruitless_from(node.amount, node.at, end)));
            node.until_end = static_cast<std::uint32_t>(end);
        }
        const std::size_t limit = std::min<std::size_t>(end, node.until);
        const std::size_t i = nothing_left(node, end)
                                  ? limit
                                  : fit_.first_fitting_in_reading(node.at, limit, node.fits_below);
        if (i >= limit) {
            // Searched up to the end: its first completion, if any was found
            // in it, ended just there, and none ends before.
            fruitless_.add(node.amount, node.start, end, work_ - node.work_before);
            nodes_.pop_back();
            continue;
        }
        node.at = static_cast<std::uint32_t>(i + 1);
        const float number = list_.at(i);
        const float amount_here = node.amount;
        if (definitely_less(number, amount_here)) {
            // An entry of a value tried before at this node is skipped: its
            // window is the earlier one's without a few entries at the
            // front, and the earlier one was searched in full for an end at
            // least as late, so it can complete nothing the other did not.
            // So is every one up to the next of a value not tried yet: each
            // of those that could be taken was tried, and one that could
            // end the combination would have ended it, which leaves the
            // end before this entry.
            const std::uint32_t same = same_.previous(i);
            if (same != SameEntries::kNone && same >= node.start) {
                node.at = static_cast<std::uint32_t>(same_.next_new(i + 1, node.start, limit));
                continue;
            }
            const float rest = amount_here - number;
            const std::size_t until = visit_until(rest, i + 1, end, true);
            if (until > i + 1) {
                nodes_.push_back({rest, static_cast<std::uint32_t>(i + 1),
                                  static_cast<std::uint32_t>(i + 1),
                                  static_cast<std::uint32_t>(until),
                                  static_cast<std::uint32_t>(end), fit_bound(rest), work_});
            }
        } else if (nearly_equal(number, amount_here)) {
            if (count == found_.size()) {
                found_.emplace_back();
            }
            FirstCompletion& completion = found_[count++];
            completion.lowest_end = i + 1;
            completion.highest_end = end;
            completion.positions.clear();
            for (std::size_t k = 1; k < nodes_.size(); ++k) {
                completion.positions.push_back(nodes_[k].start - 1);
            }
            completion.positions.push_back(static_cast<std::uint32_t>(i));
            count_deep_work(amount, start, end, counted);
            end = i;
        }
        if (work_ - counted >= count_every) {
            count_deep_work(amount, start, end, counted);
        }
    }
    found_.resize(count);
    count_deep_work(amount, start, end, counted);
    return found_;
}

void FirstCompletions::count_deep_work(float amount, std::size_t start, std::size_t end,
                                       std::size_t& counted) {
    if (deep_end_ && !near_end_->covers(start, end)) {
        deep_end_->count(amount, start, end, work_ - counted);
    }
    counted = work_;
}
