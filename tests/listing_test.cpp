// The result listing on hand-made results: order, repeats, zeros of either
// sign, and the format of each line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "listing/listing.h"
#include "support/test_name.h"

namespace {

// Feeds hand-made rows to list_results through a string stream and compares the whole text, line
// breaks included. The table drives the parameterized test for order, repeats and number format,
// while a separate test covers zeros of either sign. Both go through listing_of, which takes its
// rows by value, so the listing works on a copy and the const tables stay as written.
std::string listing_of(ResultList rows) {
    std::ostringstream out;
    list_results(rows, out);
    return out.str();
}

struct Listing {
    const char* what;
    ResultList rows;
    std::string expected;
};

constexpr float kInf = std::numeric_limits<float>::infinity();

// The leading line break in most expected texts is the line of the empty row, which sorts before
// every other; the row set without one starts directly with its numbers. In the last case the two
// values are one float step apart: both print as 0.1 yet count as distinct, while the repeated
// 0.1F is dropped.
const Listing kListings[] = {
    {"nothing found", {{}}, "\n"},
    {"found in search order", {{2, 1}, {3}, {2, 1}, {3}, {}}, "\n1+2\n3\n"},
    {"repeats from equal entries", {{1, 1}, {2}, {1, 1}, {}}, "\n1+1\n2\n"},
    {"ordered by numbers, not text", {{12, 9}, {11, 10}, {}}, "\n9+12\n10+11\n"},
    {"a prefix first", {{6, 1}, {4, 2, 1}, {5, 2}, {}}, "\n1+2+4\n1+6\n2+5\n"},
    {"negative first in a line", {{3.5F, -1.5F}, {2}, {}}, "\n-1.5+3.5\n2\n"},
    {"default stream format",
     {{1e6F, 0.1F, 2.5F}, {kInf}, {-kInf, 1e-7F}, {}},
     "\n-inf+1e-07\n0.1+2.5+1e+06\ninf\n"},
    {"an open combination with no empty list", {{-kInf}}, "-inf\n"},
    {"same print, different values",
     {{0.1F}, {std::nextafter(0.1F, 1.0F)}, {0.1F}, {}},
     "\n0.1\n0.1\n"},
};

void PrintTo(const Listing& listing, std::ostream* out) {
    *out << listing.what;
}

class ListResults : public testing::TestWithParam<Listing> {};

TEST_P(ListResults, PrintsEachDistinctCombinationInOrder) {
    EXPECT_EQ(listing_of(GetParam().rows), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Listing, ListResults, testing::ValuesIn(kListings),
                         [](const testing::TestParamInfo<Listing>& info) {
                             return test_name(info.param.what);
                         });

// Zeros of either sign compare equal; the line kept must not depend on the
// order in which the combinations were stored.
TEST(Listing, ZerosOfEitherSignGiveOneLineWhateverTheOrder) {
    const ResultList orders[] = {
        {{0.0F, 5}, {-0.0F, 5}, {3}, {}},
        {{-0.0F, 5}, {0.0F, 5}, {3}, {}},
        {{5, 0.0F}, {3}, {5, -0.0F}, {}},
        {{3}, {5, -0.0F}, {0.0F, 5}, {}},
    };
    for (const ResultList& rows : orders) {
        EXPECT_EQ(listing_of(rows), "\n-0+5\n3\n");
    }
    EXPECT_EQ(listing_of({{0.0F, -0.0F, 1}, {}}), "\n-0+0+1\n");
    // Zeros tie, so the second number decides: 0+2 comes before -0+3, and only the two rows ending
    // in 3 merge.
    EXPECT_EQ(listing_of({{0.0F, 3}, {0.0F, 2}, {-0.0F, 3}, {}}), "\n0+2\n-0+3\n");
}

}  // namespace
