// Arbitrary bytes turned into a short list and a sum for the search, as the
// search fuzz target and its corpus replay read them.
#pragma once

#include <string>

#include "common/number_list.h"

struct SearchCase {
    NumberList numbers;
    float sum;
};

// The entries a case holds at most: the reference search is exponential.
constexpr std::size_t kMostEntries = 10;

// The first byte gives the number of entries (modulo kMostEntries + 1); the
// entries follow, then the sum, each one value as decode_search_case's table
// says (missing bytes read as zero, bytes left over are ignored). The values
// come out small integers, repeats, zeros of either sign, negatives, halves,
// tiny, huge, infinite or NaN far more often than from raw bits. No entry is
// -1, which the program never has in its list (it ends the list); the sum may
// be.
SearchCase decode_search_case(const std::string& bytes);
