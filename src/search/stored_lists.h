// The lists the search works on, without a copy per call.
//
// Every list the search visits is a window of a stored list: the user's list
// itself, or, rarely, a rotated copy of a shorter list. A stored list of p
// entries is read as if it were written out twice, so that position i and
// position i + p hold the same entry; a window [begin, end) of at most p
// positions is then a list, the entries after a position are the window that
// starts one further on, and the whole list with its last entry moved to the
// front is the window one position earlier. Covered through the search by
// tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/number_list.h"

struct StoredList {
    // Which entry of the user's list stands at each position; empty when the
    // stored list is the user's list in its own order.
    std::vector<std::size_t> order;
    std::size_t period;  // how many entries it holds
    std::uint64_t id;    // never given to another stored list of the same run
    std::vector<float> fit_index;
};

// Moves the last element of a non-empty list to its front; the others keep
// their order and move one place towards the end.
template <typename Element>
void rotate_last_to_front(std::vector<Element>& list) {
    const Element tmp = list.back();
    list.insert(list.begin(), tmp);
    list.pop_back();
}

// The index, in the user's list, of the entry at `position` (below twice the
// period) of a stored list.
inline std::size_t entry_at(const StoredList& list, std::size_t position) {
    const std::size_t wrapped = position < list.period ? position : position - list.period;
    return list.order.empty() ? wrapped : list.order[wrapped];
}

// The user's list as the first stored list, with its fit index.
StoredList store_user_list(const NumberList& numbers);

// A stored copy of the window [begin, end) of `list`, its last entry moved to
// the front, to be read from position 0.
StoredList store_rotated_copy(const StoredList& list, std::size_t begin, std::size_t end,
                              const NumberList& numbers, std::uint64_t id);

// The first position in [begin, end) of `list` whose entry may fit `target`,
// or end when none does.
std::size_t next_fitting(const StoredList& list, std::size_t begin, std::size_t end, float target);
