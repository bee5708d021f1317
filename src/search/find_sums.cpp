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

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "search/call_memo.h"
#include "search/found_combinations.h"
#include "search/grid_oracle.h"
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

    auto key_of = [&](const StoredList& list, float call_target, std::size_t begin,
                      std::size_t end) {
        if (begin >= list.period) {
            begin -= list.period;
            end -= list.period;
        }
        return CallKey{std::bit_cast<std::uint32_t>(call_target), list.id, begin, end};
    };

    // The position to visit next from `from` on: entries too big for the
    // target do nothing (step D), so they are passed over at once, except
    // that a starting level always stops at its last position for step A.
    auto next_position = [&](const SearchCall& call, std::size_t from) {
        const std::size_t at = next_fitting(lists[call.list], from, call.end, call.target);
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
        call.at = next_position(call, begin);
        calls.push_back(call);
    };

    auto finish = [&](bool status) {
        const SearchCall& call = calls.back();
        if (!status && !call.rotated_inside) {
            remember_call(memo, key_of(lists[call.list], call.target, call.begin, call.end),
                          attempts - call.attempts_before);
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
    };

    // Whether the search for `rest` among the entries after the current
    // position must run; when it need not, it is settled here: it finds
    // nothing, and makes the rotation attempts it is remembered to make.
    auto must_search_rest = [&](const SearchCall& call, float rest, std::size_t entry,
                                GridSteps* rest_steps) {
        const std::size_t begin = call.at + 1;
        if (begin == call.end) {
            return false;  // no entries after it: no position to visit
        }
        const StoredList& list = lists[call.list];
        const bool rest_starting = nearly_equal(rest, total);
        if (!grid_ready) {
            grid = prepare_grid(numbers, target, total);
            grid_ready = true;
        }
        if (grid.active) {
            const GridSteps from = call.starting ? grid.total_steps : call.rest_steps;
            *rest_steps = rest_starting ? grid.total_steps : steps_after(from, grid.steps[entry]);
            if (!rest_starting &&
                !may_find_or_start(grid, list, begin, call.end, rest, *rest_steps)) {
                return false;
            }
        }
        const std::uint64_t* remembered =
            remembered_attempts(memo, key_of(list, rest, begin, call.end));
        if (remembered != nullptr) {
            count_rotation_attempts(count, *remembered);
            attempts = add_saturating(attempts, *remembered);
            return false;
        }
        return true;
    };

    enter(target, 0, 0, numbers.size(), kNoSteps, false);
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
                if (must_search_rest(call, rest, entry, &rest_steps)) {
                    call.step = Step::kAfterRest;
                    enter(rest, call.list, call.at + 1, call.end, rest_steps, false);
                    continue;
                }
            } else if (nearly_equal(number, call.target)) {
                // C. The entry completes the combination.
                rows.back().push_back(number);
                if (!call.starting) {
                    finish(true);
                    continue;
                }
                close_current_result(rows, closed);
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
