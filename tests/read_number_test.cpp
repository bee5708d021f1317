// The number line reader: how lines become numbers, and how lines are cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>

#include "dialogue/read_number.h"
#include "support/escaped.h"
#include "support/fuzz_checks.h"
#include "support/test_name.h"

namespace {

struct Line {
    std::string input;
    float expected;  // compared bit for bit, except that any NaN matches NaN
};

const float kNaN = std::nanf("");

const Line kLines[] = {
    {"", -1.0F},
    {"   ", -1.0F},
    {"\t \t", -1.0F},
    {"\r", -1.0F},
    {"\v\f", -1.0F},
    {std::string("\0"
                 "5",
                 2),
     -1.0F},
    {"-1", -1.0F},
    {"-1.0", -1.0F},
    {"-1e0", -1.0F},
    {"12", 12.0F},
    {"  7", 7.0F},
    {"12abc", 12.0F},
    {"1 2", 1.0F},
    {"2,5", 2.0F},
    {"0.1", 0.1F},
    {"-.5", -0.5F},
    {"1e3", 1000.0F},
    {"1e", 1.0F},
    {"3.5\r", 3.5F},
    {"-0", -0.0F},
    {"1e-45", 1e-45F},
    {"1.5e-50", 0.0F},
    {"3.4e39", INFINITY},
    {"inf", INFINITY},
    {"-infinity", -INFINITY},
    {"0x10", 16.0F},
    {std::string("4\0"
                 "5",
                 3),
     4.0F},
    {"abc", kNaN},
    {"-", kNaN},
    {".", kNaN},
    {"- 1", kNaN},
    {"nan", kNaN},
    {"\xff", kNaN},
    {"\xc2\xa0"
     "5",
     kNaN},
    {"1\x80", 1.0F},
};

void PrintTo(const Line& line, std::ostream* out) {
    *out << "line [" << escaped(line.input) << "]";
}

class ScanNumber : public testing::TestWithParam<Line> {};

TEST_P(ScanNumber, ReadsTheLine) {
    const Line& line = GetParam();
    const float got = scan_number(line.input);
    if (std::isnan(line.expected)) {
        EXPECT_TRUE(std::isnan(got)) << "gave " << got;
    } else {
        EXPECT_EQ(std::signbit(got), std::signbit(line.expected)) << "gave " << got;
        EXPECT_EQ(got, line.expected);
    }
}

// Each case is named by its place in the table and its line's letters and
// digits.
INSTANTIATE_TEST_SUITE_P(ReadNumber, ScanNumber, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<Line>& info) {
                             return "line" + std::to_string(info.index) + "_" +
                                    test_name(info.param.input);
                         });

// Amounts are read without the scan when they are plain decimals; every line
// must still come out as the scan makes it. Every line of up to five
// characters from those that make or end such amounts, or stop them being
// plain.
TEST(ReadNumber, ReadsEveryShortLineAsTheScan) {
    const std::string alphabet = "0159.-+ \te\rx";
    std::string line;
    std::size_t checked = 0;
    const auto check_all = [&](auto& self, std::size_t length) -> void {
        if (line.size() == length) {
            ASSERT_TRUE(same_number(scan_number(line), scanned_alone(line)))
                << "line [" << escaped(line) << "] gave " << scan_number(line);
            ++checked;
            return;
        }
        for (const char c : alphabet) {
            line.push_back(c);
            self(self, length);
            line.pop_back();
            if (testing::Test::HasFatalFailure()) {
                return;
            }
        }
    };
    for (std::size_t length = 0; length <= 5; ++length) {
        check_all(check_all, length);
    }
    EXPECT_GT(checked, alphabet.size() * alphabet.size() * alphabet.size());
}

// Amounts with up to ten digits, the point anywhere, some signed, some with
// blanks around: around the largest digits read without the scan (2^24) and
// beyond.
TEST(ReadNumber, ReadsAmountsAsTheScan) {
    std::mt19937 random(7);
    const auto digit = [&random] { return static_cast<char>('0' + random() % 10); };
    const std::string mantissas[] = {"16777216", "16777217", "16777215", "99999999", "10000000"};
    for (int i = 0; i < 200000; ++i) {
        std::string digits;
        if (i % 10 == 0) {
            digits = mantissas[random() % std::size(mantissas)];
        } else {
            const std::size_t count = 1 + random() % 10;
            for (std::size_t k = 0; k < count; ++k) {
                digits.push_back(digit());
            }
        }
        const std::size_t point = random() % (digits.size() + 2);
        std::string line = random() % 4 == 0 ? " " : "";
        line += random() % 3 == 0 ? "-" : "";
        line +=
            point > digits.size() ? digits : digits.substr(0, point) + "." + digits.substr(point);
        line += random() % 5 == 0 ? "\r" : random() % 7 == 0 ? " 12" : "";
        ASSERT_TRUE(same_number(scan_number(line), scanned_alone(line)))
            << "line [" << escaped(line) << "] gave " << scan_number(line);
    }
}

std::FILE* memory_input(const std::string& bytes) {
    std::FILE* in = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), in);
    std::rewind(in);
    return in;
}

TEST(ReadNumber, CutsLinesAtLineBreaks) {
    const char bytes[] = "1\n\n  \r\nx\0y\nlast";
    std::FILE* in = memory_input(std::string(bytes, sizeof bytes - 1));
    EXPECT_EQ(read_line(in), "1");
    EXPECT_EQ(read_line(in), "");
    EXPECT_EQ(read_line(in), "  \r");
    EXPECT_EQ(read_line(in), std::string("x\0y", 3));
    EXPECT_EQ(read_line(in), "last");
    EXPECT_EQ(read_line(in), "");
    EXPECT_EQ(read_line(in), "");
    std::fclose(in);
}

TEST(ReadNumber, LeavesTheRestOfTheInputUnread) {
    std::FILE* in = memory_input("5\nrest");
    EXPECT_EQ(scan_number(read_line(in)), 5.0F);
    EXPECT_EQ(std::getc(in), 'r');
    std::fclose(in);
}

}  // namespace
