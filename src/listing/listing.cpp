// The result listing; see listing.h.
#include "listing/listing.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "search/search_state.h"

bool number_before(float a, float b) {
    return a < b || (a == b && std::signbit(a) && !std::signbit(b));
}

bool combination_before(const NumberList& a, const NumberList& b) {
    // Values decide first, in both directions; signs of zeros count only when neither list is
    // less. So {-0, 5} goes before {+0, 5}, but {+0, 4} before both.
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end())) {
        return true;
    }
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end())) {
        return false;
    }
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](float x, float y) { return std::signbit(x) && !std::signbit(y); });
}

void sort_each_result(ResultList& rows) {
    for (std::size_t riad = 0; riad < rows.size(); ++riad) {
        std::sort(rows[riad].begin(), rows[riad].end(), number_before);
    }
}

void print_results(const ResultList& rows, std::ostream& out) {
    for (std::size_t riad = 0; riad < rows.size(); ++riad) {
        const NumberList& row = rows[riad];
        for (std::size_t stlp = 0; stlp < row.size(); ++stlp) {
            if (stlp > 0) {
                out << "+";
            }
            out << row[stlp];
        }
        out << std::endl;
    }
}

void list_results(ResultList& rows, std::ostream& out) {
    // The order of steps matters: sorting each row first makes {3, 2} and {2, 3} identical, and
    // sorting the rows then puts repeats side by side, the only place where unique finds them.
    sort_each_result(rows);
    std::sort(rows.begin(), rows.end(), combination_before);
    // Equality ignores the sign of zero, and unique keeps the first of a group, so the row with -0
    // survives.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    print_results(rows, out);
}

void list_results() {
    // This reorders and shortens the run's results themselves, not a copy.
    list_results(results, std::cout);
}
