// One run of the search; see search_run.h.
#include "search/search_run.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "search/search_state.h"
#include "search/tolerant_compare.h"

namespace {

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

std::uint32_t bits_of(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// Whether `entry` can do anything at a level looking for `amount`: be taken
// (B) or end the combination (C).
bool may_fit(float entry, float amount) {
    return definitely_less(entry, amount) || nearly_equal(entry, amount);
}

// The entries a first completion took, in the order it took them, in place
// of what `entries` held.
void take_entries(const StoredList& list, const FirstCompletion& completion, NumberList& entries) {
    entries.clear();
    for (const std::uint32_t q : completion.positions) {
        entries.push_back(list.at(q));
    }
}

// First completions found for searches below starting levels that are not
// whole passes, kept for the calls to come: the same level recurs in later
// passes with windows that end earlier.
struct KnownCompletions {
    std::uint64_t key = UINT64_MAX;  // the rest's bits and the start
    std::size_t highest_end = 0;
    std::vector<FirstCompletion> found;
};

// How many starts before a window's end the tables of `returns` cover (each
// holds at most 2^kReturnStarts ranges), and in how many bytes at most; once
// they have been asked widening_work() times for a list (first_completions.h),
// kWideReturnStarts in kWideReturnTableMemory. Every start they cover spares
// the searches of the windows from there a level of calls that the sizes of
// the negative entries alone cannot rule out, but a table of more starts
// takes up to twice the work for each one more, which short searches do not
// pay back.
constexpr std::size_t kReturnStarts = 14;
constexpr std::size_t kReturnTableMemory = std::size_t{8} << 20;
constexpr std::size_t kWideReturnStarts = 18;
constexpr std::size_t kWideReturnTableMemory = std::size_t{4} << 20;
// Tables from further back (deep_end_tables.h) take at most this much. The
// calls they count are those of searches that the sizes of the negative
// entries alone could not rule out; a call costs about as much as
// kRangesPerCall ranges worked on.
constexpr std::size_t kDeepReturnMemory = std::size_t{8} << 20;
constexpr std::size_t kRangesPerCall = 64;

// Slots for searches below levels that are not whole passes: 64 per entry of
// the list, up to 2^14.
constexpr int kMostKnownBits = 14;

}  // namespace

// A stored list and what the shortcuts keep about it; it lives as long as the
// list does.
struct SearchRun::ListState {
    StoredList list;
    // It holds a negative entry, which makes what is left grow, so that a
    // search below a starting level may come back to one.
    bool raises_rests = false;
    // When it does: running totals over the reading of the sizes of its
    // negative entries, by how much they can raise what is left.
    std::vector<double> lifts;
    // By window end: the amounts from which a search of a window that starts
    // at most kReturnStarts before that end enters a starting level (made
    // the first time it is asked for).
    std::unique_ptr<NearEndTables> returns;
    std::size_t returns_asked = 0;  // how often `returns` has been asked for a table
    // And for the ends that searches from further back keep entering, of the
    // amounts they ask about.
    std::unique_ptr<DeepEndTables> deep_returns;
    std::unique_ptr<FitIndex> fit;
    std::unique_ptr<PassSchedule> passes;
    bool first_pass_settled = false;
    std::unique_ptr<FirstCompletions> completions;
    // A table of fixed size where a newer search takes the place of an older
    // one when their slots collide.
    std::vector<KnownCompletions> known;
    int known_bits = 0;    // it has 2^known_bits slots
    bool adds_up = false;  // the whole list adds up to the total exactly
    bool whole_list_closed = false;
};

SearchRun::SearchRun(const NumberList& numbers, float total, ResultList& rows, std::uint32_t& count)
    : numbers_(numbers),
      total_(total),
      rows_(rows),
      count_(count),
      memo_(make_call_memo(numbers.size())),
      starting_(nearly_equalled_range(total)) {}

SearchRun::~SearchRun() = default;

SearchRun::ListState& SearchRun::state_of(std::uint32_t list) {
    return *lists_[list];
}

float SearchRun::number() const {
    const SearchCall& call = calls_.back();
    return lists_[call.list]->list.at(call.at);
}

void SearchRun::enter_top(float target) {
    lists_.push_back(list_state(store_user_list(numbers_)));
    // The top call reads the list from its second reading, so that its
    // rotations are the windows one position earlier each time.
    enter(target, 0, numbers_.size(), 2 * numbers_.size(), false);
}

void SearchRun::enter(float target, std::uint32_t list, std::size_t begin, std::size_t end,
                      bool owns_list) {
    SearchCall call;
    call.target = target;
    call.list = list;
    call.begin = begin;
    call.end = end;
    call.attempts_before = attempts_;
    call.starting = nearly_equal(target, total_);
    call.owns_list = owns_list;
    call.whole_pass = call.starting && bits_of(target) == bits_of(total_) &&
                      end - begin == lists_[list]->list.period();
    if (call.whole_pass) {
        ListState& state = state_of(list);
        if (!state.passes) {
            // Positions whose entry is too big for the total do nothing in
            // any pass; they start out settled.
            const std::size_t period = state.list.period();
            std::vector<std::uint64_t> open((2 * period + 63) / 64, 0);
            for (std::size_t i = 0; i < period; ++i) {
                if (may_fit(state.list.at(i), total_)) {
                    open[i / 64] |= std::uint64_t{1} << (i % 64);
                    open[(i + period) / 64] |= std::uint64_t{1} << ((i + period) % 64);
                }
            }
            state.passes = std::make_unique<PassSchedule>(std::move(open));
        }
        for (const NumberList& combination : state.passes->take_scheduled(end)) {
            close_combination(combination);
        }
        if (!state.first_pass_settled) {
            state.first_pass_settled = true;
            settle_whole_pass(call);
        }
    }
    call.at = next_position(call, begin);
    calls_.push_back(call);
}

std::size_t SearchRun::next_position(const SearchCall& call, std::size_t from) {
    if (from >= call.end) {
        return call.end;
    }
    ListState& state = state_of(call.list);
    // A starting level always stops at its last position, for step A.
    const std::size_t last = call.end - 1;
    if (call.whole_pass) {
        return state.passes->next_open(from, last);
    }
    // Entries too big for the target do nothing (step D).
    const std::size_t found =
        fit_of(state).first_fitting_in_reading(from, call.end, fit_bound(call.target));
    return call.starting && found >= last ? last : found;
}

bool SearchRun::count_rotation_attempt() {
    const SearchCall& call = calls_.back();
    const std::uint64_t n = call.end - call.begin;
    count_rotation_attempts(count_, 1);
    attempts_ = add_saturating(attempts_, 1);
    return count_ < n - 1;
}

void SearchRun::enter_rotation_in_place() {
    const SearchCall call = calls_.back();
    calls_.pop_back();
    if (!calls_.empty()) {
        calls_.back().rotated_inside = true;
    }
    ListState& state = state_of(call.list);
    const std::size_t period = state.list.period();
    if (call.end - call.begin == period) {
        // The whole stored list: its rotation is the window one position
        // earlier, and the list goes to the rotation if the call owned it.
        const std::size_t begin = call.begin == 0 ? period - 1 : call.begin - 1;
        enter(total_, call.list, begin, begin + period, call.owns_list);
        return;
    }
    // A shorter list: its rotation is stored once, and its own rotations are
    // then windows of that copy. Only calls over a whole list own one, so
    // this call owned none.
    lists_.push_back(
        list_state(store_rotated_copy(state.list, call.begin, call.end, next_list_id_++)));
    const std::size_t length = call.end - call.begin;
    enter(total_, static_cast<std::uint32_t>(lists_.size() - 1), length, 2 * length, true);
}

const FitIndex& SearchRun::fit_of(ListState& state) {
    if (!state.fit) {
        state.fit = std::make_unique<FitIndex>(*state.list.entries);
    }
    return *state.fit;
}

FirstCompletions& SearchRun::completions_of(std::uint32_t list) {
    ListState& state = state_of(list);
    if (!state.completions) {
        state.completions =
            std::make_unique<FirstCompletions>(state.list, fit_of(state), state.lifts, total_);
    }
    return *state.completions;
}

const ReachTable* SearchRun::returns_near_end(std::uint32_t list, std::size_t begin,
                                              std::size_t end) {
    ListState& state = state_of(list);
    if (!state.raises_rests || !starting_.found) {
        return nullptr;
    }
    if (!state.returns) {
        const StoredList& stored = state.list;
        state.returns = std::make_unique<NearEndTables>(
            [&stored](std::size_t position) { return stored.at(position); }, kReturnStarts,
            kReturnTableMemory, starting_.ranges, every_amount(), TableTiming::kAfterAsks);
    }
    if (state.returns_asked++ == widening_work()) {
        state.returns->widen(kWideReturnStarts, kWideReturnTableMemory);
    }
    return state.returns->covers(begin, end) ? state.returns->at(end) : nullptr;
}

bool SearchRun::left_to_run(float rest) const {
    return std::isnan(rest) || nearly_equal(rest, total_);
}

bool SearchRun::can_return_to_start(std::uint32_t list, float rest, std::size_t begin,
                                    std::size_t end, const ReachTable* returns) const {
    if (left_to_run(rest)) {
        return true;
    }
    // Without negative entries what is left only falls along a chain, so from
    // an amount below the total that is not nearly the total it never comes
    // back to one that is.
    if (!lists_[list]->raises_rests && !(rest <= total_)) {
        return true;
    }
    const ListState& state = *lists_[list];
    if (!state.raises_rests) {
        return false;
    }
    if (returns != nullptr) {
        return returns->completable(rest, begin);
    }
    // With negative entries: from the table of the window's end when the
    // window starts close enough to it (exact: the amounts from which some
    // choice of entries leaves a rest nearly equal to the total), or else
    // from the sizes of the negative entries, when the amount is no more
    // than the total, and from a table of a later end from further back.
    if (rest <= total_ && !lifted_past_total(state, rest, begin, end)) {
        return false;
    }
    if (state.deep_returns) {
        if (const ReachTable* deep = state.deep_returns->at_or_after(end)) {
            return deep->completable(rest, begin);
        }
    }
    return true;
}

bool SearchRun::lifted_past_total(const ListState& state, float rest, std::size_t begin,
                                  std::size_t end) const {
    // A negative entry raises what is left by its size (an infinite one
    // ends a combination instead, being nearly equal to every amount), so
    // along a chain in [begin, end) what is left stays at or below the
    // amount plus the sizes of the window's negative entries, but for the
    // rounding of each raise: 2^-24 of what it comes to, at most
    // |rest| + lift. Bound: the first amount at or below the total to be
    // nearly equal to it lies above total * (1 - 2^-22), for a positive
    // total; 2^-21 and a rounding of 2^-22 per step leave room for the
    // arithmetic here in double.
    if (!(total_ > 0.0F) || !std::isfinite(total_)) {
        return true;
    }
    // The running totals round by at most 2^-53 of the last one per entry.
    const double lift = state.lifts[end] - state.lifts[begin] +
                        state.lifts.back() * static_cast<double>(state.lifts.size()) * 0x1p-52;
    const double value = static_cast<double>(rest);
    const double steps = static_cast<double>(end - begin) + 2.0;
    const double highest = value + lift + (std::fabs(value) + lift) * steps * 0x1p-22;
    return !(highest < static_cast<double>(total_) * (1.0 - 0x1p-21));
}

std::unique_ptr<SearchRun::ListState> SearchRun::list_state(StoredList list) const {
    auto state = std::make_unique<ListState>();
    state->list = std::move(list);
    const std::size_t period = state->list.period();
    state->lifts = negative_lifts(state->list);
    state->raises_rests = !state->lifts.empty();
    // Whole numbers below 2^23 with a total below 2^24 are added and
    // subtracted exactly, and are nearly equal only when equal. When the
    // whole list then adds up to the total, the first position of a pass
    // takes every entry after it: each leaves a rest that the entries after
    // it make exactly, and none but the last equals its rest. Its
    // combination is the whole list in every pass; it is closed once, and a
    // list this regular can be long (every entry 1, the sum the count).
    double sum = 0.0;
    bool whole = total_ > 0.0F && total_ < 0x1p24F;
    for (std::size_t i = 0; whole && i < period; ++i) {
        const float x = state->list.at(i);
        whole = x > 0.0F && x < 0x1p23F && x == std::nearbyint(x);
        sum += static_cast<double>(x);
    }
    state->adds_up = whole && sum == static_cast<double>(total_);
    return state;
}

bool SearchRun::close_whole_list(const SearchCall& call) {
    ListState& state = state_of(call.list);
    if (call.at != call.begin || !state.adds_up) {
        return false;
    }
    if (!state.whole_list_closed) {
        state.whole_list_closed = true;
        close_combination(*state.list.entries);
    }
    state.passes->settle(call.at);
    return true;
}

void SearchRun::settle_whole_pass(const SearchCall& call) {
    // The first pass over a list settles every position it can, from the
    // back, which is the order the tables of first_completions.h are worked
    // out in; what each position closes does not depend on the order. The
    // last position is left to step A.
    ListState& state = state_of(call.list);
    const std::size_t period = state.list.period();
    if (call.end - call.begin < 2) {
        return;
    }
    for (std::size_t p = call.end - 1; p-- > call.begin;) {
        if (state.passes->settled(p)) {
            continue;
        }
        const float x = state.list.at(p);
        if (p == call.begin) {
            SearchCall first = call;
            first.at = p;
            if (close_whole_list(first)) {
                continue;
            }
        }
        if (definitely_less(x, total_)) {
            const float rest = total_ - x;
            if (can_return_to_start(call.list, rest, p + 1, call.end,
                                    returns_near_end(call.list, p + 1, call.end))) {
                continue;
            }
            const std::vector<FirstCompletion>& found =
                completions_of(call.list).find(rest, p + 1, std::max(p + 2, period + 2), call.end);
            for (const FirstCompletion& completion : found) {
                take_entries(state.list, completion, combination_);
                combination_.push_back(x);
                if (completion.highest_end == call.end) {
                    close_combination(combination_);
                } else {
                    state.passes->schedule(completion.highest_end, combination_);
                }
            }
        } else if (nearly_equal(x, total_)) {
            close_combination({x});
        }
        state.passes->settle(p);
    }
}

RestOutcome SearchRun::from_completions(const FirstCompletion* found) {
    if (found == nullptr) {
        return RestOutcome::kNotFound;
    }
    take_entries(lists_[calls_.back().list]->list, *found, found_entries_);
    last_taken_ = found->positions.back();
    return RestOutcome::kFound;
}

CallKey SearchRun::memo_key(const SearchCall& call, float target, std::size_t begin) const {
    // Windows that start in the second reading of a stored list are
    // remembered as the same window one reading earlier.
    const StoredList& list = lists_[call.list]->list;
    const std::size_t shift = begin >= list.period() ? list.period() : 0;
    return CallKey{bits_of(target), list.id, begin - shift};
}

const FirstCompletion* SearchRun::first_completion(ListState& state, FirstCompletions& completions,
                                                   float amount, std::size_t begin,
                                                   std::size_t end) {
    const std::uint64_t key = (std::uint64_t{bits_of(amount)} << 32) | begin;
    if (state.known.empty()) {
        const std::size_t wanted = std::bit_ceil(64 * state.list.period());
        state.known_bits = std::min(kMostKnownBits, std::countr_zero(wanted));
        state.known.resize(std::size_t{1} << state.known_bits);
    }
    // The slot: the top bits of the key's hash.
    KnownCompletions& known = state.known[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >>
                                                                   (64 - state.known_bits))];
    if (known.key != key || known.highest_end < end) {
        known.key = key;
        known.found = completions.find(amount, begin, begin + 1, end);
        known.highest_end = end;
    }
    for (const FirstCompletion& completion : known.found) {
        if (completion.lowest_end <= end && end <= completion.highest_end) {
            return &completion;
        }
    }
    return nullptr;
}

bool SearchRun::settle_remainder() {
    // The user's own search is left as it is: it is no starting level only
    // for a sum that is not nearly itself (an infinity, NaN), and the first
    // completions are worked out only for what is left after an entry, a
    // positive amount. Every other call's target is such a rest.
    SearchCall& call = calls_.back();
    if (call.starting || calls_.size() == 1) {
        return false;
    }
    // Once nothing from the current position on can lead back to a starting
    // level, what is left of the call is a search below one: its first
    // completion in what is left of its window, if any, is what it returns.
    const ReachTable* returns = returns_near_end(call.list, call.at, call.end);
    if (can_return_to_start(call.list, call.target, call.at, call.end, returns)) {
        return false;
    }
    const FirstCompletion* found = first_completion(state_of(call.list), completions_of(call.list),
                                                    call.target, call.at, call.end);
    if (from_completions(found) == RestOutcome::kFound) {
        append_found_entries();
        finish(true);
    } else {
        finish(false);
    }
    return true;
}

RestOutcome SearchRun::settle_rest(float number, float rest) {
    const SearchCall& call = calls_.back();
    const std::size_t begin = call.at + 1;
    if (begin >= call.end) {
        return RestOutcome::kNotFound;  // no entries after it: no position to visit
    }
    ListState& state = state_of(call.list);
    const ReachTable* returns = returns_near_end(call.list, begin, call.end);
    if (!can_return_to_start(call.list, rest, begin, call.end, returns)) {
        if (call.whole_pass && close_whole_list(call)) {
            return RestOutcome::kNotFound;  // closed already, once for all passes
        }
        FirstCompletions& completions = completions_of(call.list);
        if (call.whole_pass) {
            // A position a pass visits for the first time (the entry just
            // moved to the front): its completions for every pass to come.
            const std::size_t period = state.list.period();
            const std::vector<FirstCompletion>& found =
                completions.find(rest, begin, std::max(call.at + 2, period + 2), call.end);
            state.passes->settle(call.at);
            const FirstCompletion* now = nullptr;
            for (const FirstCompletion& completion : found) {
                if (completion.highest_end == call.end) {
                    now = &completion;
                    continue;
                }
                take_entries(state.list, completion, combination_);
                combination_.push_back(number);
                state.passes->schedule(completion.highest_end, combination_);
            }
            return from_completions(now);
        }
        return from_completions(first_completion(state, completions, rest, begin, call.end));
    }

    if (returns == nullptr && state.raises_rests && starting_.found && !left_to_run(rest)) {
        count_deep_return(state, rest, begin, call.end);
    }
    // What is remembered of the same search (see call_memo.h).
    if (!count_memo_lookup()) {
        return RestOutcome::kMustSearch;
    }
    const MemoSlot* remembered = remembered_call(memo_, memo_key(call, rest, begin));
    if (remembered == nullptr) {
        return RestOutcome::kMustSearch;
    }
    const std::size_t shift = begin >= state.list.period() ? state.list.period() : 0;
    const std::size_t end = call.end - shift;
    ++memo_use_.answered;
    if (remembered->attempts > 0) {
        if (remembered->end != end) {
            return RestOutcome::kMustSearch;
        }
        // It makes the same attempts again, all failing, and finds nothing.
        count_rotation_attempts(count_, remembered->attempts);
        attempts_ = add_saturating(attempts_, remembered->attempts);
        return RestOutcome::kNotFound;
    }
    if (!remembered->found) {
        return end <= remembered->end ? RestOutcome::kNotFound : RestOutcome::kMustSearch;
    }
    const bool same_choice = remembered->last_taken < end && end <= remembered->end;
    if (same_choice && call.starting && remembered->closed &&
        remembered->closed_with == bits_of(number)) {
        return RestOutcome::kNotFound;  // it would close a combination stored already
    }
    return RestOutcome::kMustSearch;
}

void SearchRun::count_deep_return(ListState& state, float rest, std::size_t begin,
                                  std::size_t end) {
    if (!state.deep_returns) {
        const StoredList& stored = state.list;
        state.deep_returns = std::make_unique<DeepEndTables>(
            [&stored](std::size_t position) { return stored.at(position); }, every_amount(),
            starting_.ranges, kDeepReturnMemory, kMostRunWithDeepTable, deep_table_calls(),
            kRangesPerCall);
    }
    state.deep_returns->count(rest, begin, end, 1);
}

bool SearchRun::count_memo_lookup() {
    // Counts a lookup of the memo; false when the memo is left aside for now.
    // The memo only ever saves work, so leaving it aside changes nothing but
    // the time: when searches seldom repeat (amounts with cents and credit
    // notes make ever new rests), looking them up and remembering them costs
    // more than it saves. Its use is measured over windows of lookups and it
    // is left aside while it pays in fewer than one in 32; now and then it is
    // tried again, since a run's searches may come to repeat.
    constexpr std::uint64_t kWindow = std::uint64_t{1} << 14;
    constexpr std::uint64_t kTrialAfter = std::uint64_t{1} << 18;
    if (!memo_use_.on) {
        if (++memo_use_.skipped < kTrialAfter) {
            return false;
        }
        memo_use_ = MemoUse{};
    }
    if (++memo_use_.asked == kWindow) {
        memo_use_.on = memo_use_.answered * 32 >= memo_use_.asked;
        memo_use_.asked = 0;
        memo_use_.answered = 0;
    }
    return true;
}

void SearchRun::enter_rest(float rest) {
    const SearchCall& call = calls_.back();
    enter(rest, call.list, call.at + 1, call.end, false);
}

void SearchRun::append(float number) {
    rows_.back().push_back(number);
}

void SearchRun::append_found_entries() {
    // The combination holds its entries in the reverse order of their choice;
    // the listing sorts them, so any order does.
    for (const float x : found_entries_) {
        rows_.back().push_back(x);
    }
}

void SearchRun::close_result() {
    close_current_result(rows_, closed_);
}

void SearchRun::close_combination(const NumberList& combination) {
    rows_.back() = combination;
    close_current_result(rows_, closed_);
}

void SearchRun::note_closed_alone() {
    const SearchCall& call = calls_.back();
    if (call.whole_pass && call.at + 1 < call.end) {
        state_of(call.list).passes->settle(call.at);
    }
}

void SearchRun::note_taken_last() {
    last_taken_ = calls_.back().at;
}

void SearchRun::note_rest_closed(float number) {
    const SearchCall& call = calls_.back();
    if (!memo_use_.on) {
        return;
    }
    remember_closing(memo_, memo_key(call, call.target - number, call.at + 1), bits_of(number));
}

void SearchRun::finish(bool found) {
    const SearchCall call = calls_.back();
    const std::uint64_t made = attempts_ - call.attempts_before;
    if (memo_use_.on && !call.rotated_inside && (!found || made == 0)) {
        const StoredList& list = lists_[call.list]->list;
        const std::size_t shift = call.begin >= list.period() ? list.period() : 0;
        remember_call(memo_, memo_key(call, call.target, call.begin), call.end - shift, made, found,
                      last_taken_ - shift);
    }
    if (call.owns_list) {
        lists_.pop_back();
    }
    calls_.pop_back();
    if (calls_.empty()) {
        top_found_ = found;
        return;
    }
    SearchCall& caller = calls_.back();
    caller.rotated_inside = caller.rotated_inside || call.rotated_inside;
    caller.rest_found = found;
}

void SearchRun::advance() {
    SearchCall& call = calls_.back();
    call.at = next_position(call, call.at + 1);
    call.step = Step::kRotation;
}
