// The set of positions that whole passes still have to visit, against a plain
// set on random additions, removals and queries.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "search/shortcuts/position_set.h"

namespace {

// Runs the same random steps on a PositionSet and a std::set, and after each step asks both for
// the first position in a random range. The fixed seed makes a failure repeatable.
TEST(PositionSet, AgreesWithAPlainSet) {
    std::mt19937_64 random(64);
    for (const std::size_t size : {1UL, 63UL, 64UL, 65UL, 4095UL, 4096UL, 4097UL, 300000UL}) {
        PositionSet set = make_position_set(size);
        std::set<std::size_t> plain;
        for (int step = 0; step < 20000; ++step) {
            const std::size_t position = random() % size;
            // About a third of the steps remove and a sixth add, so the set stays sparse; removing
            // an absent position or adding a present one must change nothing.
            if (random() % 3 == 0) {
                remove_position(set, position);
                plain.erase(position);
            } else if (random() % 4 == 0) {
                add_position(set, position);
                plain.insert(position);
            }
            // Here from can equal size, which leaves an empty range whose answer is limit.
            const std::size_t from = random() % (size + 1);
            const std::size_t limit = from + random() % (size + 1 - from);
            const auto next = plain.lower_bound(from);
            const std::size_t expected = next != plain.end() && *next < limit ? *next : limit;
            ASSERT_EQ(next_position_in(set, from, limit), expected)
                << "size " << size << ", from " << from << ", limit " << limit;
        }
    }
}

}  // namespace
