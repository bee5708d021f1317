// The benchmark families, as typed sessions: the list one number a line, the
// empty line that ends it, the sum, and the final Enter. The same family and
// size always give the same session.
//
//   too-big N       N whole numbers, all above the sum
//   unreachable N   N even numbers from 2 to 200, an odd sum near half their
//                   total, which no choice can make
//   ledger N        N amounts with cents from 0.01 to 500.00, the sum being
//                   the total of 4 of them
//   counting N      the numbers 1 to N, the sum N
#pragma once

#include <cstdint>
#include <string>

#include "common/number_list.h"

// The session, or an empty string when there is no such family.
std::string family_session(const std::string& family, std::uint64_t n);

// The list and the sum the program reads from a session.
void read_session(const std::string& session, NumberList& numbers, float& sum);
