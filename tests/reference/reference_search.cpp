// The reference model of the search; see reference_search.h.
#include "reference/reference_search.h"

#include <limits>
#include <sstream>

#include "listing/listing.h"
#include "search/tolerant_compare.h"

namespace {

// Searches depth first over copied lists, while the nested calls share one set of rows and one
// rotation count. reference_search resets both, runs find_sums and hands both back, so runs must
// not overlap. At its last entry, a level that still has the full target first searches the
// rotated list and only then examines that entry.
ResultList results;
std::uint32_t rotation_count = 0;

// The list must not be empty; find_sums calls this only from inside its loop, where at least one
// entry exists. 1, 2, 3 becomes 3, 1, 2.
void rotate_last_to_front(NumberList& list) {
    const float tmp = list.back();
    list.insert(list.begin(), tmp);
    list.pop_back();
}

bool find_sums(float target, NumberList numbers, float total) {
    ResultList& found = results;
    NumberList numbers_tmp;
    const std::size_t n = numbers.size();
    for (std::size_t it = 0; it < n; ++it) {
        const float number = numbers[it];
        // A
        if (it == n - 1 && nearly_equal(target, total)) {
            numbers_tmp = numbers;
            rotate_last_to_front(numbers_tmp);
            // The counter stops at its largest value.
            if (rotation_count < std::numeric_limits<std::uint32_t>::max()) {
                ++rotation_count;
            }
            // Returning here skips the last entry. A lone 5 with the sum 5 has n - 1 = 0, so the
            // first attempt stops the level and nothing is found; with 2, 1 and the sum 2, the 2
            // is stored before the count reaches 1.
            if (rotation_count >= n - 1) {
                return false;
            }
            find_sums(total, numbers_tmp, total);
        }
        if (definitely_less(number, target)) {
            // B
            numbers_tmp.assign(numbers.begin() + static_cast<std::ptrdiff_t>(it) + 1,
                               numbers.end());
            if (find_sums(target - number, numbers_tmp, total)) {
                found.back().push_back(number);
                if (!nearly_equal(target, total)) {
                    return true;
                }
                found.emplace_back();
            }
        } else if (nearly_equal(number, target)) {
            // C
            found.back().push_back(number);
            if (nearly_equal(target, total)) {
                found.emplace_back();
            } else {
                return true;
            }
        }
        // D
    }
    return false;
}

}  // namespace

ResultList reference_search(const NumberList& numbers, float sum, std::uint32_t& final_count) {
    results.clear();
    rotation_count = 0;
    results.emplace_back();
    find_sums(sum, numbers, sum);
    final_count = rotation_count;
    return std::move(results);
}

std::string listing_text(ResultList rows) {
    std::ostringstream out;
    list_results(rows, out);
    return out.str();
}

std::string reference_listing(const NumberList& numbers, float sum) {
    std::uint32_t final_count = 0;
    return listing_text(reference_search(numbers, sum, final_count));
}
