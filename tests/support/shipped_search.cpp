// The program's own search and listing on fresh state; see shipped_search.h.
#include "support/shipped_search.h"

#include <sstream>

#include "listing/listing.h"
#include "search/find_sums.h"
#include "search/search_state.h"

std::string shipped_listing(const NumberList& numbers, float sum) {
    results.clear();
    rotation_count = 0;
    search_sums(numbers, sum);
    std::ostringstream out;
    list_results(results, out);
    return out.str();
}
