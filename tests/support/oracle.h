// The one check of the program's search against the reference model, shared
// by the differential tests, the fuzz targets and the replay of their corpora.
#pragma once

#include <string>

#include "common/number_list.h"

// Runs the program's search and the reference on `numbers` and `sum`, each on
// fresh state: they must print the same listing byte for byte and leave the
// rotation counter at the same value. An empty string when they do, else a
// report of the input, both listings and both counters. The search runs
// twice: as the program runs it, and with every table of the last starts
// before an end worked out at once (reach_table.h).
std::string reference_difference(const NumberList& numbers, float sum);
