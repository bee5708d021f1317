// One first completion of a search below a starting level: the positions of
// the entries taken, in the order the search took them, and the ends of the
// window it is the first for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FirstCompletion {
    std::size_t lowest_end = 0;
    std::size_t highest_end = 0;
    std::vector<std::uint32_t> positions;
};
