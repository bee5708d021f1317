// First completions packed (search/shortcuts/packed_completions.h): every
// completion comes back as it was added, whatever its distances.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "search/shortcuts/packed_completions.h"

namespace {

// Takes the positions by value and moves them into the result, so a braced list can be passed
// directly.
FirstCompletion completion(std::size_t lowest_end, std::size_t highest_end,
                           std::vector<std::uint32_t> positions) {
    FirstCompletion made;
    made.lowest_end = lowest_end;
    made.highest_end = highest_end;
    made.positions = std::move(positions);
    return made;
}

// The size check must be an ASSERT: it leaves this helper on a mismatch, before the loop could
// index past the shorter vector. It does not end the calling test.
void expect_same(const std::vector<FirstCompletion>& given,
                 const std::vector<FirstCompletion>& expected) {
    ASSERT_EQ(given.size(), expected.size());
    for (std::size_t k = 0; k < given.size(); ++k) {
        EXPECT_EQ(given[k].lowest_end, expected[k].lowest_end) << "completion " << k;
        EXPECT_EQ(given[k].highest_end, expected[k].highest_end) << "completion " << k;
        EXPECT_EQ(given[k].positions, expected[k].positions) << "completion " << k;
    }
}

// Unpacks over whatever `into` already holds. It is a copy, so the caller's vector stays as it was
// and can serve for a second call.
std::vector<FirstCompletion> round_trip(const std::vector<FirstCompletion>& added,
                                        std::vector<FirstCompletion> into = {}) {
    PackedCompletions packed;
    for (const FirstCompletion& c : added) {
        packed.add(c.lowest_end, c.highest_end, c.positions);
    }
    packed.unpack(into);
    return into;
}

// The distances in the third completion are 1, 128, 128 and 129, and in the fourth 16383, 16384
// and 16385. The fifth starts at 2^28, the first value that needs a 29th bit.
TEST(PackedCompletions, GiveBackWhatWasAdded) {
    // Distances that take one byte and more, at the edges of each; a first
    // position past what 28 bits tell; a single position; neighbours.
    const std::vector<FirstCompletion> added = {
        completion(5, 9, {4}),
        completion(3, 4, {0, 1, 2}),
        completion(200, 300, {127, 128, 256, 256 + 128, 256 + 128 + 129}),
        completion(20000, 40000, {0, 16383, 16384 + 16383, 16384 + 16383 + 16385}),
        completion(0xFFFFFFF0, 0xFFFFFFFF, {0x10000000, 0x10000001, 0xFFFFFFFE}),
        completion(7, 7, {6}),
    };
    expect_same(round_trip(added), added);
}

TEST(PackedCompletions, UnpackOverLongerCompletionsAndMoreOfThem) {
    const std::vector<FirstCompletion> added = {completion(2, 3, {1}), completion(1, 1, {0})};
    std::vector<FirstCompletion> before = {completion(9, 9, {1, 2, 3, 4, 5}),
                                           completion(8, 8, {6, 7}), completion(7, 7, {8})};
    // Three old completions with 5, 2 and 1 positions must shrink to two with one position each.
    expect_same(round_trip(added, before), added);
    // With nothing added, unpacking must leave the vector empty.
    expect_same(round_trip({}, before), {});
}

TEST(PackedCompletions, GiveBackRandomRisingPositions) {
    std::mt19937 random(8);
    std::vector<FirstCompletion> added;
    for (int c = 0; c < 2000; ++c) {
        std::vector<std::uint32_t> positions;
        // Each step adds at least 1, so positions rise strictly; 59 steps of at most 100000 from
        // below 5000 stay under 6 million, far from wrapping.
        std::uint32_t at = random() % 5000;
        const int count = 1 + static_cast<int>(random() % 60);
        for (int k = 0; k < count; ++k) {
            positions.push_back(at);
            // Mostly neighbours, now and then far apart.
            at += 1 + (random() % 8 == 0 ? random() % 100000 : random() % 4);
        }
        // The lowest end is at most 3999 and the highest at least 4000, so they stay in order
        // whichever argument is drawn first.
        added.push_back(completion(random() % 4000, 4000 + random() % 4000, positions));
    }
    expect_same(round_trip(added), added);
}

}  // namespace
