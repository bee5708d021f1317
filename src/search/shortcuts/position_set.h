// A set of positions with a fast "next member from here on": a bit per
// position, and above it levels of summary bits, each telling whether any of
// 64 bits below it is set, up to a single word. Covered by
// tests/position_set_test.cpp, tests/pass_schedule_test.cpp and, through the
// search, tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PositionSet {
    // levels[0] holds a bit per position; levels[k + 1] a bit per word of
    // levels[k].
    std::vector<std::vector<std::uint64_t>> levels;
};

PositionSet make_position_set(std::size_t positions);

// The set whose members are the set bits of `bits`, 64 positions a word.
PositionSet position_set_from_bits(std::vector<std::uint64_t> bits);

void add_position(PositionSet& set, std::size_t position);

void remove_position(PositionSet& set, std::size_t position);

// The first member in [from, limit), or limit when there is none.
std::size_t next_position_in(const PositionSet& set, std::size_t from, std::size_t limit);
