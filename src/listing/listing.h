// The result listing: every distinct combination once, its numbers ascending,
// the combinations in ascending order, one per line. Covered by the typed
// sessions of tests/session_test.cpp and by tests/listing_test.cpp.
#pragma once

#include <ostream>

#include "common/number_list.h"

// Ascending number order. Numbers that compare equal print alike, except +0
// and -0; -0 goes first so that the line does not depend on the order in
// which the search stored them.
bool number_before(float a, float b);

// Ascending combination order: entry by entry, a prefix before the longer
// list. Combinations equal entry by entry but for the signs of zeros are
// ordered by those signs, -0 first, so the one kept of them is always the same.
bool combination_before(const NumberList& a, const NumberList& b);

// Sorts the numbers of every combination (row cursor `riad`).
void sort_each_result(ResultList& rows);

// Writes every combination on a line of its own, "+" between neighbouring
// numbers (column cursor `stlp`), each number in the stream's default format.
void print_results(const ResultList& rows, std::ostream& out);

// The whole listing of `rows`: sorts each one, sorts them, drops repeats and
// prints what is left.
void list_results(ResultList& rows, std::ostream& out);

// The listing stage: lists the run's results on standard output.
void list_results();
