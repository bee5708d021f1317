// The fuzz targets' checked-in corpora replayed through their checks, and the
// decoding of bytes into search cases that the search target relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "support/fuzz_checks.h"
#include "support/generated_lists.h"
#include "support/search_case.h"
#include "support/test_name.h"

namespace {

// The files of a target's checked-in corpus, in the order of their names;
// none when the folder cannot be read.
std::vector<std::filesystem::path> corpus(const std::string& target) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(SUCET_FUZZ_CORPUS) / target, error)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each input is a case of its own, named by its file.
std::string file_name(const testing::TestParamInfo<std::filesystem::path>& info) {
    return test_name(info.param.filename().string());
}

TEST(FuzzCorpus, EachTargetHasInputs) {
    EXPECT_FALSE(corpus("read_number").empty());
    EXPECT_FALSE(corpus("search").empty());
}

class ReaderInput : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(ReaderInput, CutsTheLinesOfTheInput) {
    EXPECT_EQ(reader_difference(contents(GetParam())), "");
}

INSTANTIATE_TEST_SUITE_P(FuzzCorpus, ReaderInput, testing::ValuesIn(corpus("read_number")),
                         file_name);

class SearchInput : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(SearchInput, ListsAsTheReference) {
    EXPECT_EQ(search_difference(contents(GetParam())), "");
}

INSTANTIATE_TEST_SUITE_P(FuzzCorpus, SearchInput, testing::ValuesIn(corpus("search")), file_name);

struct Decoding {
    std::vector<std::uint8_t> bytes;
    NumberList numbers;
    float sum;
};

TEST(FuzzCorpus, BytesDecodeIntoSearchCases) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Decoding cases[] = {
        {{}, {}, 0.0F},
        {{0x03, 0x01, 0x02, 0x03, 0x03}, {1, 2, 3}, 3},
        // 12 entries wrap around to 1; missing bytes read as zero.
        {{0x0c}, {0}, 0},
        // Each kind of value in turn: an integer, a negative integer, a half,
        // infinity, a repeat of the second entry, the sum of the first and
        // third, raw bits, and the half -1 moved towards zero; the sum one
        // step below the first entry.
        {{0x08, 0x09, 0x47, 0x62, 0x82, 0xa1, 0xc0, 0x05, 0xe0, 0x3f, 0x80, 0x00, 0x00, 0x6e, 0xc2,
          0x01},
         {9, -9, -7, inf, -9, 2, 1, std::nextafter(-1.0F, 0.0F)},
         std::nextafter(9.0F, -inf)},
        {{0x01, 0x84, 0x81, 0x84}, {nan}, -0.0F},
        // A chosen sum looks at the last eight values only.
        {{0x0a, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xc0, 0x01},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         2},
    };
    for (const Decoding& c : cases) {
        const SearchCase got = decode_search_case(std::string(c.bytes.begin(), c.bytes.end()));
        const std::string shown = describe(got.numbers, got.sum);
        ASSERT_EQ(got.numbers.size(), c.numbers.size()) << shown;
        for (std::size_t i = 0; i < got.numbers.size(); ++i) {
            EXPECT_TRUE(same_number(got.numbers[i], c.numbers[i])) << shown << ", entry " << i;
        }
        EXPECT_TRUE(same_number(got.sum, c.sum)) << shown;
    }
}

}  // namespace
