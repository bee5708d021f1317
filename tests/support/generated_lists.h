// Lists and sums made up for the tests and the benchmarks: repeatable from a
// seed, and biased towards the values where the search is delicate.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "common/number_list.h"

// The value the program reads from a line holding `text`.
float read_as_typed(const std::string& text);

// A random list of at most `longest` entries and a sum for it: small whole
// numbers with repeats, amounts with cents, zeros of either sign, negative
// entries, entries too small to change a sum, huge ones, infinities and NaN,
// mixed in proportions that vary from case to case.
void random_case(std::mt19937_64& random, std::size_t longest, NumberList& numbers, float& sum);

// A list and its sum, written so that they can be typed back exactly.
std::string describe(const NumberList& numbers, float sum);

// The entries alone, each with the nine significant digits that tell floats
// apart.
std::string describe(const NumberList& entries);

// The value the program reads for an amount of `cents` cents typed as
// "D.CC".
float typed_cents(std::uint64_t cents);
// The same for `units` of a grid with `decimals` decimals (2: cents, 3:
// thousandths), typed with that many.
float typed_units(std::uint64_t units, int decimals);
