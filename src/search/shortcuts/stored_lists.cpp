// Stored lists; see stored_lists.h.
#include "search/shortcuts/stored_lists.h"

StoredList store_user_list(const std::vector<float>& numbers) {
    StoredList list;
    list.entries = &numbers;
    return list;
}

StoredList store_rotated_copy(const StoredList& list, std::size_t begin, std::size_t end,
                              std::uint64_t id) {
    auto entries = std::make_unique<std::vector<float>>();
    entries->reserve(end - begin);
    entries->push_back(list.at(end - 1));
    for (std::size_t position = begin; position + 1 < end; ++position) {
        entries->push_back(list.at(position));
    }
    StoredList copy;
    copy.entries = entries.get();
    copy.copy = std::move(entries);
    copy.id = id;
    return copy;
}
