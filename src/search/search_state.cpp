// The run-wide state of the search; see search_state.h.
#include "search/search_state.h"

ResultList results;
std::uint32_t rotation_count = 0;

void start_new_result() {
    results.emplace_back();
}
