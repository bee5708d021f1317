// The combination search; see find_sums.h.
//
// The search is a walk over calls, each with a target and a list: at each
// position of its list a call takes the steps A (rotate the whole list, at the
// last position of a starting level), B (look for the rest among the entries
// after this one), C (this entry completes the combination) and D (too big).
// The calls are kept on an explicit stack rather than the native one, so no
// list is too long for it; a call's list is a window of a stored list rather
// than a copy of its own; and a call is skipped where it provably cannot
// change anything (see call_memo.h and grid_oracle.h).
#include "search/find_sums.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "search/call_memo.h"
#include "search/found_combinations.h"
#include "search/grid_oracle.h"
#include "search/position_set.h"
#include "search/search_state.h"
#include "search/stored_lists.h"
#include "search/tolerant_compare.h"

namespace {

enum class Step : std::uint8_t {
    kRotation,   // A is due at the current position
    kChoice,     // B, C or D is due at the current position
    kAfterRest,  // the search for the rest (B) has returned
};

struct SearchCall {
    std::size_t begin;  // the call's list: positions [begin, end) of a stored list
    std::size_t end;
    std::size_t at;                 // the position being visited
    std::uint64_t attempts_before;  // rotation attempts made before the call began
    GridSteps rest_steps;           // the target in grid steps, below a starting level
    float target;
    std::uint32_t list;  // which stored list
    Step step;
    bool starting;        // the target is nearly the total
    bool owns_list;       // the call's list is a copy made for it, dropped when it returns
    bool rotated_inside;  // a rotation was made in this call or below it
};

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

}  // namespace

bool find_sums(float target, const NumberList& numbers, float total, ResultList& rows,
               std::uint32_t& count) {
    std::vector<StoredList> lists;
    lists.push_back(store_user_list(numbers));
    std::uint64_t next_list_id = 1;
    std::vector<SearchCall> calls;
    CallMemo memo = make_call_memo(numbers.size());
    GridOracle grid{};
    bool grid_ready = false;
    ClosedCombinations closed;
    std::uint64_t attempts = 0;  // rotation attempts so far, without the counter's limit
    bool found = false;          // what the call that returned last reported
    std::size_t last_taken = 0;  // when it found: the position of the last entry taken
    bool returned_pure = false;  // it made no rotation attempt

    // Windows that start in the second reading of a stored list are
    // remembered as the same window one reading earlier.
    auto reading_of = [&](const StoredList& list, std::size_t begin) {
        return begin >= list.period ? list.period : 0;
    };
    auto key_of = [&](const StoredList& list, float call_target, std::size_t begin) {
        return CallKey{std::bit_cast<std::uint32_t>(call_target), list.id,
                       begin - reading_of(list, begin)};
    };

    // Whole passes: the top call and its rotations, each a search of the
    // whole user's list for the sum, pass k on the window [n - k, 2n - k).
    // Pass k + 1 differs from pass k only in the entry moved to its front:
    // every other position sees the same entry, the same target and the
    // window after it one entry shorter. Where the search after a position
    // is settled without running (see must_search_rest), it stays settled
    // for every shorter window while its reason holds, so later passes pass
    // over that position at once. The positions still to visit are kept in
    // `pass_open`; a position whose reason ends at some pass is reopened
    // then (`reopen`, by pass).
    const std::size_t n_all = numbers.size();
    PositionSet pass_open;
    bool passes_ready = false;
    std::vector<std::pair<std::size_t, std::size_t>> reopen;  // (pass, position), a heap
    auto is_whole_pass = [&](const SearchCall& call) {
        return call.list == 0 && call.starting && call.end - call.begin == n_all &&
               call.begin <= n_all &&
               std::bit_cast<std::uint32_t>(call.target) == std::bit_cast<std::uint32_t>(total);
    };
    auto open_passes = [&](std::size_t pass) {
        if (!passes_ready) {
            pass_open = make_position_set(2 * n_all);
            for (std::size_t at = next_fitting(lists[0], 0, 2 * n_all, total); at < 2 * n_all;
                 at = next_fitting(lists[0], at + 1, 2 * n_all, total)) {
                add_position(pass_open, at);
            }
            passes_ready = true;
        }
        while (!reopen.empty() && reopen.front().first <= pass) {
            add_position(pass_open, reopen.front().second);
            std::pop_heap(reopen.begin(), reopen.end(), std::greater<>());
            reopen.pop_back();
        }
    };
    // The position `at` of whole passes is settled for windows that end
    // after `needs_end_above`.
    auto settle_in_passes = [&](std::size_t at, std::size_t needs_end_above) {
        remove_position(pass_open, at);
        if (needs_end_above > at + 1) {
            reopen.emplace_back(2 * n_all - needs_end_above, at);
            std::push_heap(reopen.begin(), reopen.end(), std::greater<>());
        }
    };

    // The position to visit next from `from` on: entries too big for the
    // target do nothing (step D), so they are passed over at once, except
    // that a starting level always stops at its last position for step A.
    auto next_position = [&](const SearchCall& call, std::size_t from) {
        if (is_whole_pass(call) && from < call.end) {
            return next_position_in(pass_open, from, call.end - 1);
        }
        const std::size_t at =
            grid_ready && grid.active
                ? next_live_position(grid, lists[call.list], from, call.end, call.target,
                                     call.starting ? grid.total_steps : call.rest_steps)
                : next_fitting(lists[call.list], from, call.end, call.target);
        return call.starting && from < call.end && at == call.end ? call.end - 1 : at;
    };

    auto enter = [&](float call_target, std::uint32_t list, std::size_t begin, std::size_t end,
                     GridSteps rest_steps, bool owns_list) {
        SearchCall call{begin,
                        end,
                        begin,
                        attempts,
                        rest_steps,
                        call_target,
                        list,
                        Step::kRotation,
                        nearly_equal(call_target, total),
                        owns_list,
                        false};
        if (is_whole_pass(call)) {
            open_passes(n_all - begin);
        }
        call.at = next_position(call, begin);
        calls.push_back(call);
    };

    auto finish = [&](bool status) {
        const SearchCall& call = calls.back();
        const std::uint64_t made = attempts - call.attempts_before;
        if (!call.rotated_inside && (!status || made == 0)) {
            const StoredList& list = lists[call.list];
            const std::size_t shift = reading_of(list, call.begin);
            remember_call(memo, key_of(list, call.target, call.begin), call.end - shift, made,
                          status, last_taken - shift);
        }
        if (call.owns_list) {
            lists.pop_back();
        }
        const bool rotated_inside = call.rotated_inside;
        calls.pop_back();
        if (rotated_inside && !calls.empty()) {
            calls.back().rotated_inside = true;
        }
        found = status;
        returned_pure = made == 0 && !rotated_inside;
    };

    // Whether what is remembered of the search for `rest` from `begin` on
    // settles it: it finds nothing and makes the rotation attempts it is
    // remembered to make, or it finds a combination that this level would
    // close into one stored already.
    // `*needs_end_above` receives, when the answer also holds for every
    // window from `begin` that ends earlier, the position such a window must
    // end after; otherwise it is left alone.
    auto settled_by_memo = [&](const SearchCall& call, float number, float rest, std::size_t begin,
                               std::size_t* needs_end_above) {
        const StoredList& list = lists[call.list];
        const MemoSlot* remembered = remembered_call(memo, key_of(list, rest, begin));
        if (remembered == nullptr) {
            return false;
        }
        const std::size_t shift = reading_of(list, begin);
        const std::size_t end = call.end - shift;
        if (remembered->attempts > 0) {
            if (remembered->end != end) {
                return false;
            }
            count_rotation_attempts(count, remembered->attempts);
            attempts = add_saturating(attempts, remembered->attempts);
            return true;
        }
        if (!remembered->found) {
            *needs_end_above = begin;
            return end <= remembered->end;
        }
        const bool same_choice = remembered->last_taken < end && end <= remembered->end;
        *needs_end_above = remembered->last_taken + shift;
        return same_choice && call.starting && remembered->closed &&
               remembered->closed_with == std::bit_cast<std::uint32_t>(number);
    };

    // Whether the search for `rest` among the entries after the current
    // position must run; when it need not, it is settled here.
    // `*needs_end_above` as for settled_by_memo.
    auto must_search_rest = [&](const SearchCall& call, float number, float rest, std::size_t entry,
                                GridSteps* rest_steps, std::size_t* needs_end_above) {
        const std::size_t begin = call.at + 1;
        if (begin == call.end) {
            return false;  // no entries after it: no position to visit
        }
        if (!grid_ready) {
            grid = prepare_grid(numbers, target, total);
            grid_ready = true;
        }
        if (grid.active) {
            const bool rest_starting = nearly_equal(rest, total);
            const GridSteps from = call.starting ? grid.total_steps : call.rest_steps;
            *rest_steps = rest_starting ? grid.total_steps : steps_after(from, grid.steps[entry]);
            if (!rest_starting &&
                !may_find_or_start(grid, lists[call.list], begin, call.end, rest, *rest_steps)) {
                // Fewer entries can make fewer totals: a shorter window is
                // just as hopeless.
                *needs_end_above = begin;
                return false;
            }
        }
        if (settled_by_memo(call, number, rest, begin, needs_end_above)) {
            return false;
        }
        *needs_end_above = 0;
        return true;
    };

    // The top call reads the user's list from its second reading, so that
    // its rotations are the windows one position earlier each time.
    enter(target, 0, numbers.size(), 2 * numbers.size(), kNoSteps, false);
    while (!calls.empty()) {
        SearchCall& call = calls.back();
        if (call.at == call.end) {
            finish(false);
            continue;
        }
        const std::size_t entry = entry_at(lists[call.list], call.at);
        const float number = numbers[entry];

        if (call.step == Step::kRotation) {
            call.step = Step::kChoice;
            // A. At the last position of a starting level, search the list
            // again with its last entry moved to the front, while the run-wide
            // budget of rotations lasts. When it has run out, this position is
            // not examined.
            if (call.starting && call.at == call.end - 1) {
                const std::uint64_t n = call.end - call.begin;
                count_rotation_attempts(count, 1);
                attempts = add_saturating(attempts, 1);
                if (count >= n - 1) {
                    finish(false);
                    continue;
                }
                call.rotated_inside = true;
                const StoredList& list = lists[call.list];
                if (n == list.period) {
                    // The whole stored list: its rotation is the window one
                    // position earlier.
                    const std::size_t begin = call.begin == 0 ? list.period - 1 : call.begin - 1;
                    const std::uint32_t same_list = call.list;
                    bool owns_list = false;
                    if (!definitely_less(number, call.target) &&
                        !nearly_equal(number, call.target)) {
                        // After the rotation this call would only pass over
                        // its last entry, too big, and return nothing, so
                        // the rotation takes its place on the stack: a list
                        // whose entries all pass by then needs one call, not
                        // one per rotation. The call made a rotation, which
                        // its caller must learn; its list, if it owns it, goes
                        // to the rotation, which reads the same copy.
                        owns_list = call.owns_list;
                        calls.pop_back();
                        if (!calls.empty()) {
                            calls.back().rotated_inside = true;
                        }
                    }
                    enter(total, same_list, begin, begin + n, kNoSteps, owns_list);
                } else {
                    // A shorter list: its rotation is stored once, and its own
                    // rotations are then windows of that copy.
                    StoredList copy =
                        store_rotated_copy(list, call.begin, call.end, numbers, next_list_id++);
                    lists.push_back(std::move(copy));
                    enter(total, static_cast<std::uint32_t>(lists.size() - 1), 0, n, kNoSteps,
                          true);
                }
                continue;
            }
        }

        if (call.step == Step::kChoice) {
            if (definitely_less(number, call.target)) {
                // B. The entry leaves something to reach: look for the rest
                // among the entries after it.
                const float rest = call.target - number;
                GridSteps rest_steps = kNoSteps;
                std::size_t needs_end_above = 0;
                if (must_search_rest(call, number, rest, entry, &rest_steps, &needs_end_above)) {
                    call.step = Step::kAfterRest;
                    enter(rest, call.list, call.at + 1, call.end, rest_steps, false);
                    continue;
                }
                if (needs_end_above != 0 && is_whole_pass(call)) {
                    settle_in_passes(call.at, needs_end_above);
                }
            } else if (nearly_equal(number, call.target)) {
                // C. The entry completes the combination.
                rows.back().push_back(number);
                if (!call.starting) {
                    last_taken = call.at;
                    finish(true);
                    continue;
                }
                close_current_result(rows, closed);
                if (is_whole_pass(call) && call.at + 1 < call.end) {
                    // Every later pass would close this same one-entry
                    // combination again.
                    settle_in_passes(call.at, 0);
                }
            }
            // D. Otherwise the entry is too big for what is left.
        } else if (found) {
            // B, continued: the rest was found; this entry belongs to it.
            rows.back().push_back(number);
            if (!call.starting) {
                finish(true);
                continue;
            }
            close_current_result(rows, closed);
            remember_closing(memo, key_of(lists[call.list], call.target - number, call.at + 1),
                             std::bit_cast<std::uint32_t>(number));
            if (returned_pure && is_whole_pass(call)) {
                // Later passes find the same first choice while their window
                // still holds its last entry, and close the same combination.
                settle_in_passes(call.at, last_taken);
            }
        } else if (returned_pure && is_whole_pass(call)) {
            // B, continued: nothing found, and shorter windows find nothing.
            settle_in_passes(call.at, 0);
        }
        call.at = next_position(call, call.at + 1);
        call.step = Step::kRotation;
    }
    return found;
}

bool find_sums(float target, const NumberList& numbers, float total) {
    return find_sums(target, numbers, total, results, rotation_count);
}

void search_sums(const NumberList& numbers, float sum) {
    start_new_result();
    find_sums(sum, numbers, sum);
}
