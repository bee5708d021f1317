// The combination search: which entries of a list add up to the sum. Covered
// by tests/differential_test.cpp (against the plain reference model) and the
// typed sessions of tests/session_test.cpp.
#pragma once

#include <cstdint>

#include "common/number_list.h"

// Searches `numbers` for entries that make up `target`, appending the
// combinations it completes to `rows`, the last of which is the current
// result; `count` is the run-wide budget of rotations. A level whose target is
// nearly the total is a starting level: it closes each combination it
// completes and goes on; any other level stops at its first completion and
// reports it (returns true) so that its caller adds its own entry. A
// combination completed more than once is kept once.
bool find_sums(float target, const NumberList& numbers, float total, ResultList& rows,
               std::uint32_t& count);

// The same on the run's own state.
bool find_sums(float target, const NumberList& numbers, float total);

// The search stage: one empty result to append to, then the search of the
// user's list for the sum.
void search_sums(const NumberList& numbers, float sum);
