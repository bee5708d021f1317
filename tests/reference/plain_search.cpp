// The reference model of the search; see plain_search.h.
#include "reference/plain_search.h"

#include <sstream>

#include "listing/listing.h"
#include "search/tolerant_compare.h"

namespace {

// Collects combinations that add up to the sum by plain recursion, with a separate set of rows and
// rotation count for each Counter type. plain_search resets both, opens one empty row and starts
// find_sums. Nested calls append to the last row, and a level whose target still equals the total
// closes a finished row by opening the next. The listing functions turn the rows into text.
template <typename Counter>
ResultList results;

template <typename Counter>
Counter rotation_count = 0;

void rotate_last_to_front(NumberList& list) {
    const float tmp = list.back();
    list.insert(list.begin(), tmp);
    list.pop_back();
}

// True asks the caller to append its own number, so a row fills from the deepest choice outward:
// for 1, 2, 3 with the sum 3, the 2 is stored before the 1. A level whose target equals the total
// returns only false.
template <typename Counter>
bool find_sums(float target, NumberList numbers, float total) {
    ResultList& found = results<Counter>;
    NumberList numbers_tmp;
    const std::size_t n = numbers.size();
    for (std::size_t it = 0; it < n; ++it) {
        const float number = numbers[it];
        // A
        if (it == n - 1 && nearly_equal(target, total)) {
            numbers_tmp = numbers;
            rotate_last_to_front(numbers_tmp);
            ++rotation_count<Counter>;
            if (rotation_count<Counter> >= n - 1) {
                return false;
            }
            find_sums<Counter>(total, numbers_tmp, total);
        }
        if (definitely_less(number, target)) {
            // B
            numbers_tmp.assign(numbers.begin() + static_cast<std::ptrdiff_t>(it) + 1,
                               numbers.end());
            if (find_sums<Counter>(target - number, numbers_tmp, total)) {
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

template <typename Counter>
ResultList plain_search(const NumberList& numbers, float sum) {
    // The last run moved the rows out, so they are cleared before the first empty row is opened;
    // find_sums calls back() and needs that row.
    results<Counter>.clear();
    rotation_count<Counter> = 0;
    results<Counter>.emplace_back();
    find_sums<Counter>(sum, numbers, sum);
    return std::move(results<Counter>);
}

template ResultList plain_search<std::uint8_t>(const NumberList&, float);
template ResultList plain_search<std::uint16_t>(const NumberList&, float);
template ResultList plain_search<std::uint32_t>(const NumberList&, float);

std::string listing_text(ResultList rows) {
    std::ostringstream out;
    list_results(rows, out);
    return out.str();
}

std::string plain_listing(const NumberList& numbers, float sum) {
    return listing_text(plain_search<std::uint32_t>(numbers, sum));
}
