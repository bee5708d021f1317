// Whole passes: what each position of them does, worked out once for all.
//
// The top call and each of its rotations search a whole stored list for the
// total itself; pass k reads the window [p - k, 2p - k) of a list of p
// entries. Pass k + 1 differs from pass k only in the entry moved to its
// front: every other position holds the same entry, and the window after it
// ends one entry earlier. So what a position does in every pass is known the
// first time a pass visits it, whenever the search for the rest after it
// cannot come back to a starting level: an entry too big does nothing, an
// entry nearly equal to the total closes the same one-entry combination, and
// the search for the rest completes, for each end of its window, the first
// completion that first_completions.h finds for that end. Such a position is
// settled: later passes go past it, and the combinations it completes in the
// passes to come are closed as each of them begins. The listing prints every
// distinct combination once, whatever the order in which they were stored,
// so this changes nothing in the output. Positions whose search may reach a
// starting level stay open and are visited in every pass. Covered by
// tests/pass_schedule_test.cpp (against a plain set and map) and, through the
// search, tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/number_list.h"
#include "search/shortcuts/position_set.h"

class PassSchedule {
  public:
    // The positions whose bits are set in `open` (64 a word) are open.
    explicit PassSchedule(std::vector<std::uint64_t> open);

    bool settled(std::size_t position) const;
    void settle(std::size_t position);

    // The first open position in [from, limit), or limit.
    std::size_t next_open(std::size_t from, std::size_t limit) const;

    // A combination to close when the pass whose window ends at `end` begins.
    void schedule(std::size_t end, NumberList combination);

    // The combinations to close as the pass ending at `end` begins.
    std::vector<NumberList> take_scheduled(std::size_t end);

  private:
    PositionSet open_;
    std::unordered_map<std::size_t, std::vector<NumberList>> scheduled_;
};
