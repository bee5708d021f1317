// The program's own search and listing on fresh state; see program_search.h.
#include "support/program_search.h"

#include <sstream>

#include "listing/listing.h"
#include "search/find_sums.h"
#include "search/search_state.h"

std::string program_listing(const NumberList& numbers, float sum) {
    // Both are run-wide, so rows or a count left by an earlier call must not carry over into this
    // listing.
    results.clear();
    rotation_count = 0;
    search_sums(numbers, sum);
    std::ostringstream out;
    list_results(results, out);
    return out.str();
}

ResultList program_search(const NumberList& numbers, float sum, std::uint32_t& final_count) {
    // Starts with one empty row, as the last row is the current combination.
    ResultList rows(1);
    final_count = 0;
    find_sums(sum, numbers, sum, rows, final_count);
    return rows;
}
