// The combination search; see find_sums.h.
//
// The procedure, step by step: a call visits the positions of its list in
// order, and at each takes the steps A (at the last position of a starting
// level, search the list again with its last entry moved to the front, while
// the run-wide budget of rotations lasts), B (the entry is definitely less
// than the target: look for the rest among the entries after it), C (the
// entry completes the combination) and D (too big: nothing). The calls are
// kept on an explicit stack (search_run.h) rather than the native one, so no
// list is too long; each shortcut is entered through one call of the run and
// lives in shortcuts/.
#include "search/find_sums.h"

#include "search/search_run.h"
#include "search/search_state.h"
#include "search/tolerant_compare.h"

bool find_sums(float target, const NumberList& numbers, float total, ResultList& rows,
               std::uint32_t& count) {
    SearchRun run(numbers, total, rows, count);
    run.enter_top(target);
    while (run.has_calls()) {
        SearchCall& call = run.current();
        if (call.at >= call.end) {
            run.finish(false);
            continue;
        }
        const float number = run.number();

        if (call.step == Step::kAfterRest) {
            // B, continued: the search for the rest has returned; when it
            // found a combination, this entry belongs to it.
            if (call.rest_found) {
                run.append(number);
                if (!call.starting) {
                    run.finish(true);
                    continue;
                }
                run.close_result();
                run.note_rest_closed(number);
            }
            run.advance();
            continue;
        }

        if (call.step == Step::kRotation) {
            // A level that cannot come back to a starting level from here
            // on only looks for its first completion.
            if (run.settle_remainder()) {
                continue;
            }
            call.step = Step::kChoice;
            // A. At the last position of a starting level, search the list
            // again with its last entry moved to the front, while the budget
            // lasts; once it has run out, this position is not examined.
            if (call.starting && call.at + 1 == call.end) {
                if (!run.count_rotation_attempt()) {
                    run.finish(false);
                    continue;
                }
                // What is left of the position does not depend on the
                // rotation: B would search the empty list after it, which
                // finds nothing, and C closes a one-entry combination. So C
                // comes first and the rotation then takes the call's place.
                if (!definitely_less(number, call.target) && nearly_equal(number, call.target)) {
                    run.append(number);
                    run.close_result();
                }
                run.enter_rotation_in_place();
                continue;
            }
        }

        if (definitely_less(number, call.target)) {
            // B. The entry leaves something to reach: look for the rest
            // among the entries after it.
            const float rest = call.target - number;
            const RestOutcome outcome = run.settle_rest(number, rest);
            if (outcome == RestOutcome::kMustSearch) {
                call.step = Step::kAfterRest;
                run.enter_rest(rest);
                continue;
            }
            if (outcome == RestOutcome::kFound) {
                run.append_found_entries();
                run.append(number);
                if (!call.starting) {
                    run.finish(true);
                    continue;
                }
                run.close_result();
            }
        } else if (nearly_equal(number, call.target)) {
            // C. The entry completes the combination.
            run.append(number);
            if (!call.starting) {
                run.note_taken_last();
                run.finish(true);
                continue;
            }
            run.close_result();
            run.note_closed_alone();
        }
        // D. Otherwise the entry is too big for what is left.
        run.advance();
    }
    return run.top_found();
}

bool find_sums(float target, const NumberList& numbers, float total) {
    return find_sums(target, numbers, total, results, rotation_count);
}

void search_sums(const NumberList& numbers, float sum) {
    start_new_result();
    find_sums(sum, numbers, sum);
}
