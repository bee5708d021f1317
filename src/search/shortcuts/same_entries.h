// For each position of a stored list's reading (twice over), the previous
// position with the same entry, bit for bit.
//
// A search that has tried an entry at a node need not try the same value
// again there: it leaves the same rest in a smaller window. One reading's
// links are kept, a position each; the second reading finds the first of
// each value's positions linked to the last one of the first reading.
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

  private:
    // Marks the first position of a value in a reading.
    static constexpr std::uint32_t kFirstOfValue = std::uint32_t{1} << 31;
    // Per position of one reading, the previous one with the same entry; for
    // the first of its value, the last one of the reading, marked.
    std::vector<std::uint32_t> within_;
};
