// The previous positions with the same entry; see same_entries.h.
#include "search/shortcuts/same_entries.h"

#include <bit>
#include <unordered_map>

SameEntries::SameEntries(const StoredList& list) {
    const std::size_t period = list.period();
    within_.assign(period, kNone);
    std::unordered_map<std::uint32_t, std::uint32_t> last_seen;
    for (std::size_t position = 0; position < period; ++position) {
        const auto bits = std::bit_cast<std::uint32_t>(list.at(position));
        const auto seen = last_seen.find(bits);
        if (seen != last_seen.end()) {
            within_[position] = seen->second;
            seen->second = static_cast<std::uint32_t>(position);
        } else {
            last_seen.emplace(bits, static_cast<std::uint32_t>(position));
        }
    }
    for (std::size_t position = 0; position < period; ++position) {
        if (within_[position] == kNone) {
            const auto bits = std::bit_cast<std::uint32_t>(list.at(position));
            within_[position] = last_seen[bits] | kFirstOfValue;
        }
    }
}

std::uint32_t SameEntries::previous(std::size_t position) const {
    const std::size_t period = within_.size();
    if (position < period) {
        const std::uint32_t within = within_[position];
        return (within & kFirstOfValue) != 0 ? kNone : within;
    }
    const std::uint32_t within = within_[position - period];
    const auto first_reading = (within & kFirstOfValue) != 0;
    return first_reading ? within & ~kFirstOfValue : within + static_cast<std::uint32_t>(period);
}
