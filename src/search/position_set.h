// A set of positions with a fast "next member from here on": a bit per
// position and a bit per 64 positions that tells whether any of them is a
// member. Covered through the search by tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PositionSet {
    std::vector<std::uint64_t> members;
    std::vector<std::uint64_t> any_in_word;
};

PositionSet make_position_set(std::size_t positions);

void add_position(PositionSet& set, std::size_t position);

void remove_position(PositionSet& set, std::size_t position);

// The first member in [from, limit), or limit when there is none.
std::size_t next_position_in(const PositionSet& set, std::size_t from, std::size_t limit);
