// Stored lists; see stored_lists.h.
#include "search/shortcuts/stored_lists.h"

#include <algorithm>
#include <cmath>

// Builds the lists that are read through at(), and running totals over them. The user's list is
// only pointed to, so it must outlive the result, while a rotated copy owns its entries.
StoredList store_user_list(const std::vector<float>& numbers) {
    StoredList list;
    list.entries = &numbers;
    return list;
}

StoredList store_rotated_copy(const StoredList& list, std::size_t begin, std::size_t end,
                              std::uint64_t id) {
    auto entries = std::make_unique<std::vector<float>>();
    entries->reserve(end - begin);
    // The window must not be empty, or there is no last entry to read.
    entries->push_back(list.at(end - 1));
    for (std::size_t position = begin; position + 1 < end; ++position) {
        entries->push_back(list.at(position));
    }
    StoredList copy;
    copy.entries = entries.get();
    // Moving the pointer leaves the vector in place, so the address taken above stays valid.
    copy.copy = std::move(entries);
    copy.id = id;
    return copy;
}

std::vector<double> negative_lifts(const StoredList& list) {
    auto negative = [](float x) { return std::isfinite(x) && x < 0.0F; };
    const std::size_t period = list.period();
    std::vector<double> lifts;
    if (std::none_of(list.entries->begin(), list.entries->end(), negative)) {
        return lifts;
    }
    lifts.assign(2 * period + 1, 0.0);
    for (std::size_t p = 0; p < 2 * period; ++p) {
        const float x = list.at(p);
        // Entries 3, -2 give 0, 0, 2, 2, 4. Minus infinity adds nothing, which keeps the totals
        // finite.
        lifts[p + 1] = lifts[p] - (negative(x) ? static_cast<double>(x) : 0.0);
    }
    return lifts;
}
