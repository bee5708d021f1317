// The lists the search works on, without a copy per call.
//
// Every list the procedure copies is a window of a stored list: the user's
// list itself, or, rarely, a rotated copy of a shorter list. A stored list of
// p entries is read as if it were written out twice, so that position i and
// position i + p hold the same entry; a window [begin, end) of at most p
// positions is then a list, the entries after a position are the window that
// starts one further on, and the whole list with its last entry moved to the
// front is the window one position earlier. No entry is ever changed, so a
// window holds exactly the entries the procedure's copy would. Covered
// through the search by tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct StoredList {
    const std::vector<float>* entries = nullptr;  // the user's list, or `copy`
    std::unique_ptr<const std::vector<float>> copy;
    std::uint64_t id = 0;  // never given to another stored list of the same run

    std::size_t period() const {
        return entries->size();
    }

    // The entry at a position below twice the period.
    float at(std::size_t position) const {
        const std::size_t p = period();
        return (*entries)[position < p ? position : position - p];
    }
};

// Running totals over the reading, twice over, of the sizes of the list's
// negative entries (by how much they can raise what is left of an amount):
// entry p is the total of positions 0 to p - 1. Empty when no entry is
// negative.
std::vector<double> negative_lifts(const StoredList& list);

// The user's list, stored without a copy.
StoredList store_user_list(const std::vector<float>& numbers);

// A copy of the window [begin, end) of `list` with its last entry moved to
// the front: the list a rotation of that window searches.
StoredList store_rotated_copy(const StoredList& list, std::size_t begin, std::size_t end,
                              std::uint64_t id);
