// Whole passes; see pass_schedule.h.
#include "search/shortcuts/pass_schedule.h"

#include <utility>

PassSchedule::PassSchedule(std::vector<std::uint64_t> open)
    : open_(position_set_from_bits(std::move(open))) {}

// Looks for an open position in the one-position window [position, position + 1): getting back the
// limit, position + 1, means this one is not open.
bool PassSchedule::settled(std::size_t position) const {
    return next_position_in(open_, position, position + 1) != position;
}

void PassSchedule::settle(std::size_t position) {
    remove_position(open_, position);
}

std::size_t PassSchedule::next_open(std::size_t from, std::size_t limit) const {
    return next_position_in(open_, from, limit);
}

void PassSchedule::schedule(std::size_t end, NumberList combination) {
    scheduled_[end].push_back(std::move(combination));
}

std::vector<NumberList> PassSchedule::take_scheduled(std::size_t end) {
    const auto found = scheduled_.find(end);
    if (found == scheduled_.end()) {
        return {};
    }
    // The list is moved out before the erase destroys it, so a second call for the same end gives
    // an empty vector.
    std::vector<NumberList> combinations = std::move(found->second);
    scheduled_.erase(found);
    return combinations;
}
