// The program's search against the reference; see oracle.h.
#include "support/oracle.h"

#include <cstddef>
#include <cstdint>

#include "reference/reference_search.h"
#include "search/shortcuts/reach_table.h"
#include "support/generated_lists.h"
#include "support/program_search.h"

std::string reference_difference(const NumberList& numbers, float sum) {
    std::uint32_t reference_count = 0;
    const std::string reference = listing_text(reference_search(numbers, sum, reference_count));
    // With negative entries the tables of the last starts before each end
    // wait until their end has been asked for often, which the short
    // searches the reference can follow seldom do: the search runs as the
    // program runs it, and again with every such table worked out at its
    // end's first ask.
    const std::size_t usual = asks_before_table();
    for (const std::size_t waits : {usual, std::size_t{0}}) {
        if (waits == 0 && usual == 0) {
            break;
        }
        set_asks_before_table(waits);
        std::uint32_t search_count = 0;
        const std::string search = listing_text(program_search(numbers, sum, search_count));
        set_asks_before_table(usual);
        if (reference == search && reference_count == search_count) {
            continue;
        }
        // Listings are lines of printable text, shown as they are.
        return describe(numbers, sum) + "\nthe reference lists:\n" + reference + "(counter " +
               std::to_string(reference_count) + ")\nthe search" +
               (waits == 0 ? ", every table of the last starts at its first ask," : "") +
               " lists:\n" + search + "(counter " + std::to_string(search_count) + ")";
    }
    return "";
}
