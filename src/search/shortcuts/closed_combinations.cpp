// Closing completed combinations; see closed_combinations.h.
#include "search/shortcuts/closed_combinations.h"

#include <algorithm>
#include <bit>

namespace {

// Entries in the order of their bit patterns, so that the same entries give
// the same list whatever order they were found in.
bool bits_before(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) < std::bit_cast<std::uint32_t>(b);
}

// Compares bit patterns, so 0.0 and -0.0 differ and a NaN equals itself, in step with hash_of.
bool same_bits(const NumberList& a, const NumberList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](float x, float y) {
        return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
    });
}

std::uint64_t hash_of(const NumberList& combination) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const float x : combination) {
        h = (h ^ std::bit_cast<std::uint32_t>(x)) * 0x100000001B3ULL;
    }
    return h;
}

}  // namespace

// Sorts the last row, then either clears it as a duplicate or keeps it and appends an empty one,
// so the last row ends up empty either way. `rows` must not be empty on entry.
void close_current_result(ResultList& rows, ClosedCombinations& closed) {
    NumberList& current = rows.back();
    std::sort(current.begin(), current.end(), bits_before);
    const std::uint64_t h = hash_of(current);
    if (closed.last_row != SIZE_MAX && closed.last_hash == h &&
        same_bits(rows[closed.last_row], current)) {
        current.clear();
        return;
    }
    closed.last_hash = h;
    const auto [first, last] = closed.by_hash.equal_range(h);
    for (auto it = first; it != last; ++it) {
        // Different combinations can share a hash, so only equal bits make a duplicate.
        if (same_bits(rows[it->second], current)) {
            closed.last_row = it->second;
            current.clear();
            return;
        }
    }
    // Rows are remembered by index because emplace_back may reallocate them, which also leaves
    // `current` dangling.
    closed.last_row = rows.size() - 1;
    closed.by_hash.emplace(h, closed.last_row);
    rows.emplace_back();
}
