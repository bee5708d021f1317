// The run-wide state of the search. It exists once per run: created at program
// start, filled by the search stage, reordered and printed by the listing.
#pragma once

#include <cstdint>

#include "common/number_list.h"

// Every combination of the run, in the order the search stored them. The
// combination that completed entries are appended to (the current result) is
// always the last element, so it needs no cursor of its own.
extern ResultList results;

// Raised by every rotation attempt and never reset: the run-wide budget of
// rotations. A 32-bit counter, compared as an unsigned number. It stops at
// its largest value instead of wrapping around to zero: a budget that came
// back after four billion attempts would let rotations start again deep inside
// the search, without end.
extern std::uint32_t rotation_count;

// Raises the rotation counter by `attempts`, stopping at its largest value.
void count_rotation_attempts(std::uint32_t& count, std::uint64_t attempts);

// Appends an empty combination; the current result is then that new element.
void start_new_result();
