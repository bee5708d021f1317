// For each position of a stored list's reading (twice over), the previous
// position with the same entry, bit for bit.
//
// A search that has tried an entry at a node need not try the same value
// again there: it leaves the same rest in a smaller window. One reading's
// links are kept, a position each; the second reading finds the first of
// each value's positions linked to the last one of the first reading. A
// node goes past a run of such entries at once (a fee repeated hundreds of
// times among other amounts): for blocks of positions, the earliest link of
// each, and a tree of their least.
// Covered by tests/grouped_completions_test.cpp (against a plain scan) and,
// through the searches, tests/first_completions_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/shortcuts/stored_lists.h"

class SameEntries {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    SameEntries() = default;
    explicit SameEntries(const StoredList& list);

    // The previous position of the reading with the entry at `position`
    // (below twice the period), or kNone.
    std::uint32_t previous(std::size_t position) const;

    // The first position from `from` on, below `limit`, whose entry does not
    // occur from `start` (at most `from`) up to it: whose previous position
    // is before `start`, or none. `limit` when there is none.
    std::size_t next_new(std::size_t from, std::size_t start, std::size_t limit) const;

  private:
    static constexpr std::size_t kBlock = 16;

    // What a position's link is compared by: 0 for none, else the previous
    // position plus one. The entry is new from `start` on when it is at
    // most `start`.
    std::uint32_t link_key(std::size_t position) const;
    // The first position in [from, to) whose entry is new from `start` on,
    // or `to`.
    std::size_t first_new_in(std::size_t from, std::size_t to, std::size_t start) const;

    // Marks the first position of a value in a reading.
    static constexpr std::uint32_t kFirstOfValue = std::uint32_t{1} << 31;
    // Per position of one reading, the previous one with the same entry; for
    // the first of its value, the last one of the reading, marked.
    std::vector<std::uint32_t> within_;
    // Over the blocks of kBlock positions of the reading twice over: the
    // least link key of each (leaves from least_[leaves_] on) and, above
    // them, of each pair of nodes.
    std::size_t leaves_ = 0;
    std::vector<std::uint32_t> least_;
};
