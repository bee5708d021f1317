// One run of the search: its calls on an explicit stack, the lists they read,
// and the steps that change them. find_sums.cpp drives it step by step
// through A to D; each shortcut is entered through one call here and lives
// in shortcuts/. Covered by tests/differential_test.cpp (against the plain
// reference model) and the typed sessions of tests/session_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/number_list.h"
#include "search/shortcuts/call_memo.h"
#include "search/shortcuts/closed_combinations.h"
#include "search/shortcuts/deep_end_tables.h"
#include "search/shortcuts/first_completions.h"
#include "search/shortcuts/fit_index.h"
#include "search/shortcuts/float_keys.h"
#include "search/shortcuts/pass_schedule.h"
#include "search/shortcuts/reach_table.h"
#include "search/shortcuts/stored_lists.h"

enum class Step : std::uint8_t {
    kRotation,   // A is due at the current position
    kChoice,     // B, C or D is due at the current position
    kAfterRest,  // the search for the rest (B) has returned
};

// One call of the search: the procedure's find_sums(target, numbers, total),
// its list a window of a stored list.
struct SearchCall {
    float target = 0.0F;
    std::uint32_t list = 0;  // which stored list
    std::size_t begin = 0;   // the window [begin, end) of it
    std::size_t end = 0;
    std::size_t at = 0;                 // the position being visited
    std::uint64_t attempts_before = 0;  // rotation attempts made before the call began
    Step step = Step::kRotation;
    bool starting = false;        // the target is nearly the total
    bool whole_pass = false;      // a starting level over a whole stored list, for the total itself
    bool owns_list = false;       // its stored list is a copy made for it, dropped when it returns
    bool rotated_inside = false;  // a rotation was entered in this call or below it
    bool rest_found = false;      // what the search for the rest (B) reported
};

// What a shortcut settled about the search for the rest after an entry (B).
enum class RestOutcome : std::uint8_t {
    kMustSearch,  // nothing: the search has to run
    kNotFound,    // it finds nothing and changes nothing
    kFound,       // it completes a combination, whose entries found_entries() holds
};

class SearchRun {
  public:
    SearchRun(const NumberList& numbers, float total, ResultList& rows, std::uint32_t& count);
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    bool has_calls() const {
        return !calls_.empty();
    }
    // The call on top of the stack. Any step that enters or finishes a call
    // may move it, so it is asked for again after each.
    SearchCall& current() {
        return calls_.back();
    }
    // The entry at the current call's position.
    float number() const;
    // What the top call reported when it returned.
    bool top_found() const {
        return top_found_;
    }

    // The top call: the search of the user's list for `target`.
    void enter_top(float target);

    // A: counts a rotation attempt at the current call's last position;
    // false when the budget had run out.
    bool count_rotation_attempt();
    // A: the current call's list with its last entry moved to the front,
    // searched for the total. The current call has nothing left to do after
    // it (see find_sums.cpp), so the rotation takes its place on the stack.
    void enter_rotation_in_place();

    // B: settles the search for `rest` after the current position without
    // running it, when a shortcut can.
    RestOutcome settle_rest(float number, float rest);
    // Finishes the current call, when it is not a starting level and
    // nothing from its current position (which lies before its end) on can
    // lead back to one, with the first completion of what is left of it;
    // false when it must go on.
    bool settle_remainder();
    // B: the search for `rest` after the current position, as a call.
    void enter_rest(float rest);
    // The entries of the combination settle_rest found, in the order taken.
    const NumberList& found_entries() const {
        return found_entries_;
    }

    // Appends to the current result.
    void append(float number);
    void append_found_entries();
    // Starts a new result, closing the current one.
    void close_result();
    // A starting level closed a one-entry combination at the current
    // position; in whole passes every later pass would close it again.
    void note_closed_alone();
    // A level that is not a starting level completes its combination with
    // the entry at its current position (C).
    void note_taken_last();
    // A starting level closed the combination its search for the rest after
    // `number` found.
    void note_rest_closed(float number);

    // The current call returns.
    void finish(bool found);

    // Moves the current call on to its next position that can do anything.
    void advance();

  private:
    struct ListState;

    void enter(float target, std::uint32_t list, std::size_t begin, std::size_t end,
               bool owns_list);
    std::size_t next_position(const SearchCall& call, std::size_t from);
    ListState& state_of(std::uint32_t list);
    static const FitIndex& fit_of(ListState& state);
    FirstCompletions& completions_of(std::uint32_t list);
    // The table of amounts that may lead back to a starting level, for
    // windows [begin, end) of the list, worked out for `end` once it has
    // been asked for often enough (reach_table.h); null when there is none
    // for such a window, or none yet.
    const ReachTable* returns_near_end(std::uint32_t list, std::size_t begin, std::size_t end);
    // The first completion of the search below a starting level for
    // `amount` in [begin, end), kept for the calls to come; null for none.
    const FirstCompletion* first_completion(ListState& state, FirstCompletions& completions,
                                            float amount, std::size_t begin, std::size_t end);
    // A search for the total itself, or one for NaN, is left to run: no
    // table rules it out.
    bool left_to_run(float rest) const;
    bool can_return_to_start(std::uint32_t list, float rest, std::size_t begin, std::size_t end,
                             const ReachTable* returns) const;
    // Whether a search for `rest`, at most the total, in [begin, end) may be
    // lifted by the negative entries there to a level nearly the total.
    bool lifted_past_total(const ListState& state, float rest, std::size_t begin,
                           std::size_t end) const;
    void settle_whole_pass(const SearchCall& call);
    std::unique_ptr<ListState> list_state(StoredList list) const;
    bool close_whole_list(const SearchCall& call);
    RestOutcome from_completions(const FirstCompletion* found);
    void close_combination(const NumberList& combination);
    CallKey memo_key(const SearchCall& call, float target, std::size_t begin) const;
    bool count_memo_lookup();
    // Counts a search for `rest` in [begin, end) that may come back to a
    // starting level, as far as the sizes of the negative entries tell,
    // towards a table of its end from further back.
    void count_deep_return(ListState& state, float rest, std::size_t begin, std::size_t end);

    const NumberList& numbers_;
    float total_;
    ResultList& rows_;
    std::uint32_t& count_;
    std::uint64_t attempts_ = 0;  // rotation attempts so far, without the counter's limit
    std::uint64_t next_list_id_ = 1;
    std::vector<std::unique_ptr<ListState>> lists_;
    std::vector<SearchCall> calls_;
    ClosedCombinations closed_;
    CallMemo memo_;
    // The targets that make a level a starting level.
    NearlyEqualled starting_;
    // How often the memo has answered lately (see count_memo_lookup).
    struct MemoUse {
        bool on = true;
        std::uint64_t asked = 0;
        std::uint64_t answered = 0;
        std::uint64_t skipped = 0;
    };
    MemoUse memo_use_;
    NumberList found_entries_;
    NumberList combination_;      // where whole passes put together what they close
    std::size_t last_taken_ = 0;  // when a call found: the position of the last entry taken
    bool top_found_ = false;
};
