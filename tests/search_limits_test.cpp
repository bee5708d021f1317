// The search where the plain procedure cannot go: lists long enough to
// overflow a recursive search on the default stack, long chains of choices,
// and runs that would make more than four billion rotation attempts. Every
// expectation is worked out by hand in the comment beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "reference/reference_search.h"
#include "support/expect_session.h"
#include "support/program_search.h"

namespace {

std::string repeated_lines(const std::string& line, std::size_t times) {
    std::string text;
    text.reserve((line.size() + 1) * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += line;
        text += '\n';
    }
    return text;
}

// A million entries, all above the sum: each pass finds nothing and rotates,
// n - 1 passes nested one in another, a million levels deep for a recursive
// search. The program must still answer, with nothing found.
TEST(SearchLimits, AMillionEntriesThatAllExceedTheSum) {
    expect_session("a million entries above the sum", repeated_lines("1000", 1000000) + "\n5\n\n",
                   "\n");
    std::uint32_t count = 0;
    const ResultList rows = program_search(NumberList(1000000, 1000.0F), 5.0F, count);
    EXPECT_EQ(listing_text(rows), "\n");
    // Passes 0 to n - 2 each make one attempt; the last one finds the budget
    // spent.
    EXPECT_EQ(count, 999999U);
}

// A million entries of 3 with the sum 5: every entry fits, but what it leaves,
// 2, nothing after it can make. Each pass examines its last entry after its
// rotation returns, so the n - 1 passes stay nested, a million deep.
TEST(SearchLimits, AMillionRotationsNestedInOneAnother) {
    std::uint32_t count = 0;
    const ResultList rows = program_search(NumberList(1000000, 3.0F), 5.0F, count);
    EXPECT_EQ(listing_text(rows), "\n");
    EXPECT_EQ(count, 999999U);
}

// n ones with the sum n: in every pass, the first position takes every one
// after it, n levels deep, and no other position can; all passes find the
// same combination of n ones.
TEST(SearchLimits, ALongChainOfChoices) {
    const std::size_t n = 2000;
    std::string ones = "1";
    for (std::size_t i = 1; i < n; ++i) {
        ones += "+1";
    }
    std::uint32_t count = 0;
    const ResultList rows = program_search(NumberList(n, 1.0F), static_cast<float>(n), count);
    EXPECT_EQ(listing_text(rows), "\n" + ones + "\n");
    EXPECT_EQ(count, n - 1);
}

// With z zeros before the other entries, every choice of zeros makes a
// starting level: 2^z of them, each of which makes its rotation attempt. The
// counter stops at its largest value instead of wrapping around to zero and
// letting rotations begin again deep inside the search.
TEST(SearchLimits, TheRotationCounterStopsAtItsLargestValue) {
    const std::uint32_t full = std::numeric_limits<std::uint32_t>::max();

    // 0 (40 times), 5 with the sum 5: the 5 is always the last entry of a
    // starting level, where the attempt comes first and fails (the deepest
    // level, 5 alone, spends the budget at once; each level above has made
    // at least as many attempts as it has entries by the time it gets
    // there), so the 5 is never examined and nothing is found.
    NumberList numbers(40, 0.0F);
    numbers.push_back(5.0F);
    std::uint32_t count = 0;
    EXPECT_EQ(listing_text(program_search(numbers, 5.0F, count)), "\n");
    EXPECT_EQ(count, full);
    expect_session("forty zeros and a 5", repeated_lines("0", 40) + "5\n\n5\n\n", "\n");

    // 0 (60 times), 1, 2, 3 with the sum 3: the deepest starting level, the
    // list 1, 2, 3 itself, finds 1+2, rotates once (the only rotation of the
    // run) to 3, 1, 2 and finds 3, then finds 3 at its own last position.
    // Levels above it find 1+2 again and never rotate; a zero never fits a
    // level that is not a starting level, so no combination holds one.
    numbers.assign(60, 0.0F);
    numbers.insert(numbers.end(), {1.0F, 2.0F, 3.0F});
    count = 0;
    EXPECT_EQ(listing_text(program_search(numbers, 3.0F, count)), "\n1+2\n3\n");
    EXPECT_EQ(count, full);

    // The same with a few zeros, which the plain search can still run.
    numbers.assign(12, 0.0F);
    numbers.insert(numbers.end(), {1.0F, 2.0F, 3.0F});
    EXPECT_EQ(reference_listing(numbers, 3.0F), "\n1+2\n3\n");
    EXPECT_EQ(listing_text(program_search(numbers, 3.0F, count)), "\n1+2\n3\n");
}

}  // namespace
