// The reference model of the search, for testing only.
//
// This is the combination search written as literally as its steps read:
// every call receives its own copy of its list, every nested search is a
// native recursive call, every rotation copies and shifts the whole list,
// and every combination found is stored, repeats and all. It is slow, it
// needs memory quadratic in the list and stack linear in it, and it is a good
// reference precisely because it is that simple. The program's own search is
// checked against it on many inputs (tests/differential_test.cpp); it is
// linked only into the tests, never into the program.
//
// It keeps its own copy of the run-wide state.
#pragma once

#include <cstdint>
#include <string>

#include "common/number_list.h"

// Runs the search stage once on fresh state and returns every combination it
// stored, in search order, the last (current) one included; `final_count`
// receives where the rotation counter stands afterwards.
ResultList reference_search(const NumberList& numbers, float sum, std::uint32_t& final_count);

// The listing the program would print for the results of reference_search.
std::string reference_listing(const NumberList& numbers, float sum);

// The listing text of any results.
std::string listing_text(ResultList rows);
