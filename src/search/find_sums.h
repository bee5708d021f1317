// The combination search: which entries of a list add up to the sum. Covered
// by the typed sessions of tests/session_test.cpp.
#pragma once

#include "common/number_list.h"

// Moves the last entry of a non-empty list to its front; the others keep
// their order and move one place towards the end.
void rotate_last_to_front(NumberList& list);

// Searches `numbers` for entries that make up `target`, appending every
// combination it completes to the run's results. A level whose target is
// nearly the total is a starting level: it closes each combination it
// completes and goes on; any other level stops at its first completion and
// reports it (returns true) so that its caller adds its own entry.
bool find_sums(float target, NumberList numbers, float total);

// The search stage: one empty result to append to, then the search of the
// user's list for the sum.
void search_sums(const NumberList& numbers, float sum);
