// The first completions of one search, packed while they wait to be asked
// for.
//
// The searches of whole passes are worked out long before the passes ask
// for them, and a search over a long list of small amounts may find tens of
// thousands of completions of forty entries and more. Kept as they are, a
// vector of positions each, they take four bytes a position and the
// vector's own, which is memory the tables of earliest ends then lack. The
// positions a completion took rise (each is taken after the one before), so
// each is kept as its distance from the one before, seven bits a byte:
// mostly one byte a position. Covered by
// tests/packed_completions_test.cpp and, through the searches,
// tests/grouped_completions_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/shortcuts/first_completion.h"

class PackedCompletions {
  public:
    // Adds a completion after those added before: the ends it is first
    // for, and the positions it took, rising.
    void add(std::size_t lowest_end, std::size_t highest_end,
             const std::vector<std::uint32_t>& positions);

    // The completions in the order they were added, in place of what
    // `completions` held (its vectors are reused).
    void unpack(std::vector<FirstCompletion>& completions) const;

  private:
    std::vector<std::uint32_t> ends_;  // lowest and highest end of each
    // Per completion: its count of positions, its first position, then the
    // distance of each from the one before, less one.
    std::vector<std::uint8_t> taken_;
};
