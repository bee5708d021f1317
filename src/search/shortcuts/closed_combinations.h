// Closing the combinations the search completes. Each distinct combination is
// kept once: the listing prints every combination once whatever the number of
// times it was found, so a repeat need not be stored. Covered through the
// search by tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "common/number_list.h"

// The combinations closed so far, by a hash of their entries, and the one
// closed or found again last: whole passes close the same combination again
// and again, one after the other.
struct ClosedCombinations {
    std::unordered_multimap<std::uint64_t, std::size_t> by_hash;
    std::uint64_t last_hash = 0;
    std::size_t last_row = SIZE_MAX;
};

// Closes the current result (the last of `rows`) and starts a new one; a
// combination closed before is dropped and its place taken by the new one.
void close_current_result(ResultList& rows, ClosedCombinations& closed);
