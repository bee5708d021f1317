// The search below a starting level, written as plainly as the procedure
// reads, for the tests of the shortcuts that stand for it. A call looks for
// `amount` among the entries at positions start to end - 1, in order: an
// entry definitely less than the amount is taken and the rest is looked for
// after it (step B); otherwise an entry nearly equal to the amount ends the
// combination (step C); any other entry does nothing (step D). The first
// combination completed is the answer, as the positions taken, in the order
// they were taken. Also: whether such a search enters a starting level.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "search/tolerant_compare.h"

// Searches known to find nothing, by amount and start: the latest end of a
// window in which each was searched in full. A search that finds nothing in
// a window finds nothing in any window with the same start that ends
// earlier, since it has fewer entries to choose from; so such a search need
// not be run again. Optional: it only saves time on long lists.
using NothingFound = std::unordered_map<std::uint64_t, std::size_t>;

// Whether the search for `amount` in [start, end) completes a combination;
// when it does, `taken` ends with the positions of its entries.
template <typename EntryAt>
bool inner_search(const EntryAt& entry_at, float amount, std::size_t start, std::size_t end,
                  std::vector<std::uint32_t>& taken, NothingFound* nothing = nullptr) {
    const std::uint64_t key = (std::uint64_t{std::bit_cast<std::uint32_t>(amount)} << 32) |
                              static_cast<std::uint32_t>(start);
    if (nothing != nullptr) {
        const auto known = nothing->find(key);
        if (known != nothing->end() && known->second >= end) {
            return false;
        }
    }
    for (std::size_t i = start; i < end; ++i) {
        const float x = entry_at(i);
        if (definitely_less(x, amount)) {
            taken.push_back(static_cast<std::uint32_t>(i));
            if (inner_search(entry_at, amount - x, i + 1, end, taken, nothing)) {
                return true;
            }
            taken.pop_back();
        } else if (nearly_equal(x, amount)) {
            taken.push_back(static_cast<std::uint32_t>(i));
            return true;
        }
    }
    if (nothing != nullptr) {
        std::size_t& latest = (*nothing)[key];
        latest = std::max(latest, end);
    }
    return false;
}

// The same when only whether it completes anything matters.
template <typename EntryAt>
bool inner_search_completes(const EntryAt& entry_at, float amount, std::size_t start,
                            std::size_t end, NothingFound* nothing = nullptr) {
    std::vector<std::uint32_t> taken;
    return inner_search(entry_at, amount, start, end, taken, nothing);
}

// The first completion of the plain search for each end from `highest_end`
// down to `lowest_end` (and above `start`): the positions taken, or none.
template <typename EntryAt>
std::vector<std::vector<std::uint32_t>> plain_first_completions(const EntryAt& entry_at,
                                                                float amount, std::size_t start,
                                                                std::size_t lowest_end,
                                                                std::size_t highest_end,
                                                                NothingFound& nothing) {
    std::vector<std::vector<std::uint32_t>> firsts;
    for (std::size_t end = highest_end; end >= lowest_end && end > start; --end) {
        std::vector<std::uint32_t> taken;
        if (!inner_search(entry_at, amount, start, end, taken, &nothing)) {
            taken.clear();
        }
        firsts.push_back(taken);
    }
    return firsts;
}

// Whether the plain search for `amount` in [start, end) enters a search for
// an amount nearly equal to `total` (a starting level): it takes an entry
// definitely less than what is left, and what it then leaves is nearly the
// total or leads to it.
template <typename EntryAt>
bool plain_search_lands(const EntryAt& entry_at, float amount, std::size_t start, std::size_t end,
                        float total) {
    for (std::size_t i = start; i < end; ++i) {
        const float x = entry_at(i);
        if (definitely_less(x, amount)) {
            const float rest = amount - x;
            if (nearly_equal(rest, total) ||
                plain_search_lands(entry_at, rest, i + 1, end, total)) {
                return true;
            }
        }
    }
    return false;
}
