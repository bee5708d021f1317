// What whole passes keep (search/shortcuts/pass_schedule.h): the open
// positions, given as bits, against a std::set, on random settlings and
// queries; and the combinations scheduled for the pass ending at each end,
// against a std::map of lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "search/shortcuts/pass_schedule.h"

namespace {

// A word with about one bit in eight set: three random words, anded.
std::uint64_t sparse_bits(std::mt19937_64& random) {
    const std::uint64_t a = random();
    const std::uint64_t b = random();
    const std::uint64_t c = random();
    return a & b & c;
}

TEST(PassSchedule, OpenPositionsAgreeWithAPlainSet) {
    std::mt19937_64 random(49);
    for (const std::size_t positions : {1UL, 63UL, 64UL, 65UL, 130UL, 4097UL, 70000UL}) {
        // Bits for the positions, some words dense, some sparse, some empty.
        std::vector<std::uint64_t> bits((positions + 63) / 64, 0);
        std::set<std::size_t> open;
        for (std::size_t word = 0; word < bits.size(); ++word) {
            const std::uint64_t kind = random() % 3;
            const std::uint64_t value =
                kind == 0 ? 0 : (kind == 1 ? random() : sparse_bits(random));
            for (std::size_t bit = 0; bit < 64 && word * 64 + bit < positions; ++bit) {
                if (((value >> bit) & 1U) != 0) {
                    bits[word] |= std::uint64_t{1} << bit;
                    open.insert(word * 64 + bit);
                }
            }
        }
        PassSchedule schedule(bits);
        for (int step = 0; step < 20000; ++step) {
            const std::size_t position = random() % positions;
            ASSERT_EQ(schedule.settled(position), open.count(position) == 0)
                << positions << " positions, position " << position;
            if (random() % 3 == 0) {
                schedule.settle(position);
                open.erase(position);
                ASSERT_TRUE(schedule.settled(position));
            }
            const std::size_t from = random() % (positions + 1);
            const std::size_t limit = from + random() % (positions + 1 - from);
            const auto next = open.lower_bound(from);
            const std::size_t expected = next != open.end() && *next < limit ? *next : limit;
            ASSERT_EQ(schedule.next_open(from, limit), expected)
                << positions << " positions, from " << from << ", limit " << limit;
        }
    }
}

TEST(PassSchedule, GivesEachPassTheCombinationsScheduledForIt) {
    std::mt19937_64 random(50);
    PassSchedule schedule(std::vector<std::uint64_t>(4, 0));
    std::map<std::size_t, std::vector<NumberList>> plain;
    for (int step = 0; step < 5000; ++step) {
        const std::size_t end = random() % 40;
        if (random() % 3 == 0) {
            // In any order: the listing sorts what is closed.
            std::vector<NumberList> taken = schedule.take_scheduled(end);
            std::vector<NumberList> expected = plain[end];
            std::sort(taken.begin(), taken.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(taken, expected) << "end " << end;
            plain.erase(end);
            // Taken once: the next pass with that end has none until more
            // are scheduled.
            ASSERT_TRUE(schedule.take_scheduled(end).empty()) << "end " << end;
        } else {
            NumberList combination;
            for (std::size_t k = 1 + random() % 4; k > 0; --k) {
                combination.push_back(static_cast<float>(random() % 100) / 4.0F);
            }
            schedule.schedule(end, combination);
            plain[end].push_back(combination);
        }
    }
}

}  // namespace
