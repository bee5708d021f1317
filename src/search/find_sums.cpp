// The combination search, written as directly as its steps read: every call
// takes its own copy of its list and recurses. See find_sums.h.
#include "search/find_sums.h"

#include "search/search_state.h"
#include "search/tolerant_compare.h"

void rotate_last_to_front(NumberList& list) {
    const float tmp = list.back();
    list.insert(list.begin(), tmp);
    list.pop_back();
}

bool find_sums(float target, NumberList numbers, float total) {
    NumberList numbers_tmp;
    const std::size_t n = numbers.size();
    for (std::size_t it = 0; it < n; ++it) {
        const float number = numbers[it];

        // A. At the last position of a starting level, search the list again
        // with its last entry moved to the front, while the run-wide budget of
        // rotations lasts. When it has run out, this position is not examined.
        if (it == n - 1 && nearly_equal(target, total)) {
            numbers_tmp = numbers;
            rotate_last_to_front(numbers_tmp);
            ++rotation_count;
            if (rotation_count >= n - 1) {
                return false;
            }
            find_sums(total, numbers_tmp, total);
        }

        if (definitely_less(number, target)) {
            // B. The entry leaves something to reach: look for the rest among
            // the entries after it.
            numbers_tmp.assign(numbers.begin() + static_cast<std::ptrdiff_t>(it) + 1,
                               numbers.end());
            if (find_sums(target - number, numbers_tmp, total)) {
                results.back().push_back(number);
                if (!nearly_equal(target, total)) {
                    return true;
                }
                start_new_result();
            }
        } else if (nearly_equal(number, target)) {
            // C. The entry completes the combination.
            results.back().push_back(number);
            if (nearly_equal(target, total)) {
                start_new_result();
            } else {
                return true;
            }
        }
        // D. Otherwise the entry is too big for what is left.
    }
    return false;
}

void search_sums(const NumberList& numbers, float sum) {
    start_new_result();
    find_sums(sum, numbers, sum);
}
