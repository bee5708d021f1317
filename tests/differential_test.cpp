// The program's search against the plain reference model: every short list
// over a small alphabet of values, and many random longer ones. Both must give
// the same listing byte for byte and leave the rotation counter at the same
// value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>

#include "reference/plain_search.h"
#include "support/generated_lists.h"
#include "support/shipped_search.h"

namespace {

// Compares both searches on one input; returns false (after reporting it) on
// the first difference.
bool same_search(const NumberList& numbers, float sum) {
    std::uint32_t plain_count = 0;
    std::uint32_t shipped_count = 0;
    const std::string plain = listing_text(plain_search(numbers, sum, plain_count));
    const std::string shipped = listing_text(shipped_search(numbers, sum, shipped_count));
    if (plain == shipped && plain_count == shipped_count) {
        return true;
    }
    ADD_FAILURE() << describe(numbers, sum) << "\nreference listing:\n"
                  << plain << "counter " << plain_count << "\nshipped listing:\n"
                  << shipped << "counter " << shipped_count;
    return false;
}

// How many random cases to try: a fixed number, or more when the environment
// variable SUCET_RANDOM_CASES asks for a longer run.
int random_cases(int usual) {
    const char* asked = std::getenv("SUCET_RANDOM_CASES");
    return asked != nullptr ? std::atoi(asked) : usual;
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Differential, EveryShortListOverASmallAlphabet) {
    const float alphabet[] = {0.0F, -0.0F, 1.0F, 2.0F, 3.0F, -1.5F, 0.5F, 1e-8F, 3e38F, kInf, kNaN};
    const float sums[] = {3.0F, 2.0F, 0.0F, 1e-8F, -1.5F, kInf};
    constexpr std::size_t kSymbols = sizeof alphabet / sizeof alphabet[0];
    constexpr std::size_t kLongest = 5;
    NumberList numbers;
    for (std::size_t length = 0; length <= kLongest; ++length) {
        std::size_t lists = 1;
        for (std::size_t i = 0; i < length; ++i) {
            lists *= kSymbols;
        }
        for (std::size_t code = 0; code < lists; ++code) {
            numbers.clear();
            for (std::size_t rest = code, i = 0; i < length; ++i, rest /= kSymbols) {
                numbers.push_back(alphabet[rest % kSymbols]);
            }
            for (const float sum : sums) {
                ASSERT_TRUE(same_search(numbers, sum));
            }
        }
    }
}

TEST(Differential, RandomListsUpToFourteenEntries) {
    std::mt19937_64 random(20261215);
    NumberList numbers;
    float sum = 0.0F;
    for (int i = random_cases(15000); i > 0; --i) {
        random_case(random, 14, numbers, sum);
        ASSERT_TRUE(same_search(numbers, sum));
    }
}

// Longer lists make many more passes, which is where the program reuses what
// earlier passes settled.
TEST(Differential, RandomListsOfFifteenToTwentyTwoEntries) {
    std::mt19937_64 random(1215);
    NumberList numbers;
    float sum = 0.0F;
    for (int i = random_cases(150); i > 0;) {
        random_case(random, 22, numbers, sum);
        if (numbers.size() >= 15) {
            ASSERT_TRUE(same_search(numbers, sum));
            --i;
        }
    }
}

// Zeros, entries too small to change the sum, and negative entries that
// cancel positive ones make nested starting levels: each spends the rotation
// budget, and each completion inside one starts a new result in the middle of
// a pass.
TEST(Differential, NestedStartingLevels) {
    std::mt19937_64 random(7);
    const float entries[] = {0.0F, -0.0F, 1e-8F, 1.0F, 2.0F, 3.0F, -1.0F, -2.0F, 0.5F};
    NumberList numbers;
    for (int i = random_cases(8000); i > 0; --i) {
        numbers.clear();
        const std::size_t length = 4 + random() % 10;
        for (std::size_t j = 0; j < length; ++j) {
            numbers.push_back(entries[random() % (sizeof entries / sizeof entries[0])]);
        }
        const float sum = static_cast<float>(random() % 6);
        ASSERT_TRUE(same_search(numbers, sum));
    }
}

}  // namespace
