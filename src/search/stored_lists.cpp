// The lists the search works on; see stored_lists.h.
#include "search/stored_lists.h"

#include <algorithm>

#include "search/fit_index.h"

StoredList store_user_list(const NumberList& numbers) {
    std::vector<float> keys(numbers.size());
    std::transform(numbers.begin(), numbers.end(), keys.begin(), fit_key);
    return StoredList{{}, numbers.size(), 0, build_fit_index(keys)};
}

StoredList store_rotated_copy(const StoredList& list, std::size_t begin, std::size_t end,
                              const NumberList& numbers, std::uint64_t id) {
    std::vector<std::size_t> order;
    order.reserve(end - begin);
    for (std::size_t position = begin; position < end; ++position) {
        order.push_back(entry_at(list, position));
    }
    rotate_last_to_front(order);
    std::vector<float> keys(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        keys[i] = fit_key(numbers[order[i]]);
    }
    const std::size_t period = order.size();
    return StoredList{std::move(order), period, id, build_fit_index(keys)};
}

std::size_t next_fitting(const StoredList& list, std::size_t begin, std::size_t end, float target) {
    const double bound = fit_bound(target);
    // When even the smallest entry of the whole stored list is too big,
    // nothing in any window of it fits.
    if (!(list.fit_index[1] <= bound)) {
        return end;
    }
    // The window may run past the end of the stored entries into their second
    // reading; the index covers one reading, so the two parts are asked apart.
    const std::size_t period = list.period;
    if (begin < period) {
        const std::size_t found =
            first_fitting(list.fit_index, begin, std::min(end, period), bound);
        if (found < std::min(end, period) || end <= period) {
            return found < std::min(end, period) ? found : end;
        }
        begin = period;
    }
    const std::size_t found = first_fitting(list.fit_index, begin - period, end - period, bound);
    return found + period;
}
