// The program's whole dialogue, from the banner to the last wait for Enter.
// Covered by the typed sessions of tests/session_test.cpp and the terminal
// test of tests/terminal_test.cpp.
#pragma once

#include "common/number_list.h"

// Runs the dialogue once: reads the list and the sum, runs `search_stage` on
// them (which leaves its combinations in the run's results), lists the
// results and waits for Enter. Returns the exit status: 0 when all of the
// output was written, 1 when standard output could not be written.
int run_dialogue(void (*search_stage)(const NumberList& numbers, float sum));
