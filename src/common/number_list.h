// The two list types every part of the program shares: a list of numbers
// (the user's list, the list of one search call, one combination) and the
// list of all combinations of a run.
#pragma once

#include <vector>

using NumberList = std::vector<float>;
using ResultList = std::vector<NumberList>;
