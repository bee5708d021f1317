// The run-wide state of the search; see search_state.h.
#include "search/search_state.h"

#include <limits>

// Defines the run's shared result list and its saturating rotation counter.
ResultList results;
std::uint32_t rotation_count = 0;

void count_rotation_attempts(std::uint32_t& count, std::uint64_t attempts) {
    const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    // Subtracting from the limit cannot wrap, whereas count + attempts could in 64 bits.
    count = static_cast<std::uint32_t>(attempts >= limit - count ? limit : count + attempts);
}

void start_new_result() {
    results.emplace_back();
}
