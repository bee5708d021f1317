// Families of inputs for the benchmarks and the differential tests, as typed
// sessions: the list one number a line, the empty line that ends it, the sum,
// and the final Enter. The same family, size and seed always give the same
// session, on every platform.
//
// What people reconcile:
//   invoice N      invoice amounts with cents, many small and a few large
//                  (cents e^g rounded, g normal with mean 8.5 and deviation
//                  1.3, at least 1 cent); the payment is the total of 3 to 8
//   credit N       invoices and credit notes from 1.00 to 2000.00, a fifth of
//                  them negative; the balance is the total of 5
//   ledger N       amounts from 0.01 to 500.00 evenly spread; the total of 4
//   fees N         three quarters the same fee 49.99, the rest 1.00 to
//                  900.00; the payment is 12 fees
//   whole N        whole amounts from 1 to 2000; the total of 6
//   prices N       prices with three decimals from 0.001 to 99.999; the
//                  total of 4
//   statement N    amounts from cents to tens of thousands (evenly spread in
//                  their logarithm), a tenth of them negative; the total of 5
//   ones N         N ones, the sum N
//   ones-pair N    N ones, the sum 2
// Shapes where the search has little to do:
//   too-big N      N whole numbers, all above the sum
//   unreachable N  N even numbers from 2 to 200, an odd sum near half their
//                  total, which no choice can make
//   counting N     the numbers 1 to N, the sum N
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/number_list.h"

// The names of the families above, in that order.
const std::vector<std::string>& family_names();

// The session, or an empty string when there is no such family. `seed` picks
// one of many sessions of the same family and size.
std::string family_session(const std::string& family, std::uint64_t n, std::uint64_t seed = 0);

// The list and the sum the program reads from a session.
void read_session(const std::string& session, NumberList& numbers, float& sum);
