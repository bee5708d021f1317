// The program's search against the reference; see oracle.h.
#include "support/oracle.h"

#include <cstdint>

#include "reference/reference_search.h"
#include "support/generated_lists.h"
#include "support/program_search.h"

std::string reference_difference(const NumberList& numbers, float sum) {
    std::uint32_t reference_count = 0;
    std::uint32_t search_count = 0;
    const std::string reference = listing_text(reference_search(numbers, sum, reference_count));
    const std::string search = listing_text(program_search(numbers, sum, search_count));
    if (reference == search && reference_count == search_count) {
        return "";
    }
    // Listings are lines of printable text, shown as they are.
    return describe(numbers, sum) + "\nthe reference lists:\n" + reference + "(counter " +
           std::to_string(reference_count) + ")\nthe search lists:\n" + search + "(counter " +
           std::to_string(search_count) + ")";
}
