// The program's search against the reference model: every short list
// over a small alphabet of values, and many random longer ones. Both must give
// the same listing byte for byte and leave the rotation counter at the same
// value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "search/shortcuts/deep_end_tables.h"
#include "search/shortcuts/first_completions.h"
#include "support/families.h"
#include "support/generated_lists.h"
#include "support/oracle.h"
#include "support/quick_run.h"
#include "support/test_name.h"

namespace {

// Compares both searches on one input; returns false (after reporting it) on
// the first difference.
bool same_search(const NumberList& numbers, float sum) {
    const std::string difference = reference_difference(numbers, sum);
    if (difference.empty()) {
        return true;
    }
    ADD_FAILURE() << difference;
    return false;
}

// In a quick run (support/quick_run.h) the same kinds of input are tried,
// fewer of them: lists one entry shorter, a fifth of the random cases.
std::size_t longest(std::size_t usual) {
    return quick_run() ? usual - 1 : usual;
}

// How many random cases to try: a fixed number, or as many as the
// environment variable SUCET_RANDOM_CASES asks for, for a longer run.
int random_cases(int usual) {
    const char* asked = std::getenv("SUCET_RANDOM_CASES");
    if (asked != nullptr) {
        return std::atoi(asked);
    }
    return quick_run() ? std::max(1, usual / 5) : usual;
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every input on which the search once differed from the reference, kept
// once the search was mended.
struct FoundDifference {
    const char* what;
    NumberList numbers;
    float sum;
};

const FoundDifference kFoundDifferences[] = {
    // An entry near the largest float among small ones: the totals of the
    // window's entries must neither overflow nor lose the small ones.
    {"huge entry in the window", {3e38F, 1.0F, 1.0F, 0.0F}, 2.0F},
    // An infinite entry is nearly equal to every finite amount, so it ends a
    // combination whatever is left, even past every total the window holds.
    {"infinity after cents", {read_as_typed("3.14"), kInf}, read_as_typed("3.14")},
    {"minus infinity after cents", {0x1.1ae148p+3F, 0x1.8p+1F, -kInf}, 5.0F},
    // The sum minus infinity is not nearly itself, so the user's own search
    // is no starting level; it must not be cut short like the searches below
    // one, whose amounts are what is left after an entry, always positive.
    {"minus infinity sum", {-kInf, kInf}, -kInf},
    // No entries: nothing found, no rotation attempt.
    {"empty list", {}, 0.0F},
    // A whole pass over a list of one entry has no position below its last
    // one to settle.
    {"one entry, its own sum", {5.0F}, 5.0F},
    {"one entry, another sum", {5.0F}, 4.0F},
    // What is left after 10.30 and 98.27 is not within the tolerance of
    // 455.71, which the listing must not show.
    {"a miss with cents",
     {read_as_typed("10.30"), read_as_typed("98.27"), read_as_typed("455.71")},
     read_as_typed("564.28")},
};

void PrintTo(const FoundDifference& found, std::ostream* out) {
    *out << describe(found.numbers, found.sum);
}

class FoundDifferenceCase : public testing::TestWithParam<FoundDifference> {};

TEST_P(FoundDifferenceCase, SearchesAsTheReference) {
    EXPECT_TRUE(same_search(GetParam().numbers, GetParam().sum));
}

INSTANTIATE_TEST_SUITE_P(Differential, FoundDifferenceCase, testing::ValuesIn(kFoundDifferences),
                         [](const testing::TestParamInfo<FoundDifference>& info) {
                             return test_name(info.param.what);
                         });

// Every list of up to `longest` entries over `alphabet`, with each sum.
void every_list_over(const std::vector<float>& alphabet, const std::vector<float>& sums,
                     std::size_t longest) {
    const std::size_t symbols = alphabet.size();
    NumberList numbers;
    for (std::size_t length = 0; length <= longest; ++length) {
        std::size_t lists = 1;
        for (std::size_t i = 0; i < length; ++i) {
            lists *= symbols;
        }
        for (std::size_t code = 0; code < lists; ++code) {
            numbers.clear();
            for (std::size_t rest = code, i = 0; i < length; ++i, rest /= symbols) {
                numbers.push_back(alphabet[rest % symbols]);
            }
            for (const float sum : sums) {
                ASSERT_TRUE(same_search(numbers, sum));
            }
        }
    }
}

TEST(Differential, EveryShortListOverASmallAlphabet) {
    every_list_over({0.0F, -0.0F, 1.0F, 2.0F, 3.0F, -1.5F, 0.5F, 1e-8F, 3e38F, kInf, kNaN},
                    {3.0F, 2.0F, 0.0F, 1e-8F, -1.5F, kInf}, longest(5));
}

// Amounts with cents as typed, none of which single precision holds exactly
// but 0.25, and a credit note; the sums are totals of two or three of them,
// so that whether the last entry is within the tolerance of what is left
// decides what is found.
TEST(Differential, EveryShortListOfCentAmounts) {
    std::vector<float> alphabet;
    for (const char* amount : {"0.01", "0.1", "0.25", "0.3", "9.99", "49.99", "100.01", "-9.99"}) {
        alphabet.push_back(read_as_typed(amount));
    }
    std::vector<float> sums;
    for (const char* sum : {"0.35", "0.6", "10", "59.98", "100.02", "150", "0.55"}) {
        sums.push_back(read_as_typed(sum));
    }
    every_list_over(alphabet, sums, longest(5));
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

// What people reconcile (invoices, credit notes, repeated fees, long runs of
// one value, ...; see families.h): many lists of every size up to 16, and a
// few of the sizes up to 22, where the reference takes up to a second.
class FamilyOfAmounts : public testing::TestWithParam<std::string> {};

TEST_P(FamilyOfAmounts, SearchesAsTheReference) {
    NumberList numbers;
    float sum = 0.0F;
    const int seeds = random_cases(12);
    for (std::uint64_t n = 1; n <= (quick_run() ? 16 : 22); n += n < 16 ? 1 : 2) {
        const int tried = n <= 16 ? seeds : std::max(1, seeds / 6);
        for (int seed = 0; seed < tried; ++seed) {
            read_session(family_session(GetParam(), n, static_cast<std::uint64_t>(seed)), numbers,
                         sum);
            ASSERT_TRUE(same_search(numbers, sum)) << GetParam() << " " << n << " seed " << seed;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Differential, FamilyOfAmounts, testing::ValuesIn(family_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return test_name(info.param);
                         });

// With negative entries the tables of the last starts before each end (of
// the amounts completable there, and of those that lead back to a starting
// level) cover more starts once the searches have done enough work, and the
// ends asked about most have tables from further back, which lists the
// reference can search seldom need: here they do from the first branch on,
// and after a few dozen.
class WidenedAtOnce : public testing::Test {
  protected:
    void SetUp() override {
        set_widening_work(0);
        set_deep_table_work(48, 8);
    }
    void TearDown() override {
        set_widening_work(kWideningWork);
        set_deep_table_work(kDeepTableBranches, kDeepTableCalls);
    }
};

TEST_F(WidenedAtOnce, CreditNotesAndStatementsSearchAsTheReference) {
    NumberList numbers;
    float sum = 0.0F;
    for (const char* family : {"credit", "statement"}) {
        // Windows of more entries than the tables had before they widened
        // come only with lists as long.
        for (std::uint64_t n = 2; n <= longest(20); n += n < 14 ? 1 : 3) {
            for (std::uint64_t seed = 0; seed < (quick_run() || n > 14 ? 2 : 5); ++seed) {
                read_session(family_session(family, n, seed), numbers, sum);
                ASSERT_TRUE(same_search(numbers, sum)) << family << " " << n << " seed " << seed;
            }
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
