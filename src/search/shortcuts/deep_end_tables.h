// Tables for the ends of windows that searches from far before the end keep
// asking about, with negative entries: of the amounts the searches complete,
// or of those from which they come back to a starting level.
//
// With negative entries the tables of the last starts before an end
// (reach_table.h) cover only a few starts: a table of every amount the
// choices of many entries make is far too big. But the searches that cost
// the most often share an end (those below a starting level that recurs,
// each over the rest of the list), begin a few dozen starts before it and
// look for amounts of the size of the list's entries. A table from the start
// before which few of them began, of the amounts up to where few looked for
// more (reach_table.h's ceiling: for each later start, up to what the
// searches from there can come to look for), answers most of them exactly,
// in a part of the room. Each is worked out once the searches of its end
// have taken about as much work as it costs; searches it does not answer
// count towards a wider one. Covered by tests/deep_end_tables_test.cpp and,
// through the search, tests/first_completions_test.cpp and
// tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "search/shortcuts/float_keys.h"
#include "search/shortcuts/reach_table.h"

// What the allocator may have handed out, in all, while a table is put
// together, for the program's tables of both kinds: room for the tables of
// the last starts beside it, within 64 MB.
inline constexpr std::size_t kMostRunWithDeepTable = std::size_t{53} << 20;

// The work after which an end's table is worked out: branches its searches
// looked at one by one, for the tables of completable amounts; calls the
// search entered, for those of the amounts that lead back to a starting
// level. kDeepTableBranches and kDeepTableCalls, unless the tests set others.
inline constexpr std::size_t kDeepTableBranches = std::size_t{1} << 21;
inline constexpr std::size_t kDeepTableCalls = std::size_t{1} << 16;
void set_deep_table_work(std::size_t branches, std::size_t calls);
std::size_t deep_table_branches();
std::size_t deep_table_calls();

class DeepEndTables {
  public:
    // For the entries entry_at(0), entry_at(1), ..., and amounts with keys
    // in `amounts`, in at most about `memory` bytes, and no more than
    // leaves what the allocator has handed out (bytes_in_use) within
    // `most_run` while one is put together: of the amounts the searches
    // complete or, with `landing` ranges, of those from which they enter a
    // search for an amount in them (reach_table.h). An end's table is
    // worked out once its searches have counted `first_work`, and may work
    // on up to `ranges_per_work` ranges for each unit they counted.
    DeepEndTables(std::function<float(std::size_t)> entry_at, KeyRange amounts,
                  std::vector<KeyRange> landing, std::size_t memory, std::size_t most_run,
                  std::size_t first_work, std::size_t ranges_per_work);

    // Counts the `work` that a search of [start, end) for `amount` took
    // (since it was last counted, for a search that goes on), which no
    // table answered; works out the end's table when that is due.
    void count(float amount, std::size_t start, std::size_t end, std::size_t work);

    // The table of the earliest end at or after `end`, or null. For an
    // earlier end it is only too hopeful: a window that ends sooner holds
    // fewer entries to complete an amount with.
    const ReachTable* at_or_after(std::size_t end) const {
        const ReachTable* found = nullptr;
        std::size_t found_end = SIZE_MAX;
        for (const Deep& deep : tables_) {
            if (deep.end >= end && deep.end < found_end && deep.table.complete()) {
                found = &deep.table;
                found_end = deep.end;
            }
        }
        return found;
    }

  private:
    // What a table answers for: the searches from its lowest start on, for
    // amounts up to its ceiling there (and more further on).
    struct Bounds {
        std::size_t lowest_start = 0;
        FloatKey ceiling = 0;
    };
    struct Deep {
        std::size_t end = 0;
        ReachTable table;      // none yet, or given up on, while incomplete
        std::size_t work = 0;  // counted since it was last worked out
        std::size_t due = 0;   // the work at which it is worked out
        // The work counted by start, and by amount in steps of an eighth
        // of a power of two (the top bits of its key), ascending.
        std::vector<std::pair<std::size_t, std::size_t>> by_start;
        std::vector<std::pair<FloatKey, std::size_t>> by_amount;
        std::size_t counted = 0;
        int tries = 0;
        bool built = false;  // a table was worked out, for these bounds
        Bounds built_bounds;
    };
    // The bounds that answer for `share` of the work counted for an end.
    static Bounds bounds_of(const Deep& deep, double share);
    void work_out(Deep& deep);

    std::function<float(std::size_t)> entry_at_;
    KeyRange amounts_;
    std::vector<KeyRange> landing_;  // none: the completable amounts
    std::size_t memory_;
    std::size_t most_run_;
    std::size_t first_work_;
    std::size_t ranges_per_work_;
    std::vector<Deep> tables_;  // a few ends at most
};
