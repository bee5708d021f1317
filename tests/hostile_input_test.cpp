// Hostile input through the built program over a pipe: NUL bytes, CR line
// ends, bytes 0x80 to 0xFF, lines of 10 MB, input cut off anywhere. The
// program absorbs each by the reader's rules and always ends its dialogue
// with the exit status 0. Every expectation was worked out by hand from the
// rules of the dialogue, the reader, the search and the listing.
#include <gtest/gtest.h>

#include <string>

#include "support/expect_session.h"
#include "support/test_name.h"

namespace {

// A string literal with the NUL bytes inside it kept.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

struct Hostile {
    const char* what;
    std::string typed;
    std::string listing;
};

void PrintTo(const Hostile& hostile, std::ostream* out) {
    *out << hostile.what << "; typed: [" << escaped(hostile.typed, 200) << "]";
}

class HostileSession : public testing::TestWithParam<Hostile> {};

TEST_P(HostileSession, EndsTheDialogueByTheReadersRules) {
    expect_session(GetParam().what, GetParam().typed, GetParam().listing);
}

std::string hostile_name(const testing::TestParamInfo<Hostile>& info) {
    return test_name(info.param.what);
}

// The list 2, 1 with the sum 2 lists 2; the list 1, 2 with the sum 2 lists
// nothing, but with a value that is not a number in front of it (NaN, 1, 2)
// it lists 2: the rotation then reaches the 2.
const Hostile kNulBytesAndCarriageReturns[] = {
    // The scan sees a line only up to its first NUL byte.
    {"a NUL after the number: 2\\0 9 reads as 2",
     bytes("2\0"
           "9\n1\n\n2\0"
           "x\n\n"),
     "\n2\n"},
    {"a line starting with NUL reads as empty and ends the list",
     bytes("2\n1\n\0"
           "5\n2\n\n"),
     "\n2\n"},
    {"a sum line starting with NUL gives the sum -1, so 2, 1 finds nothing",
     bytes("2\n1\n\n\0"
           "2\n\n"),
     "\n"},
    {"a NUL as the final key", bytes("2\n1\n\n2\n\0"), "\n2\n"},
    // A carriage return is a blank to the scan, and no line break: a
    // whole session with CR line ends is one line, the list 2, and the
    // end of input then ends the list and gives the sum -1.
    {"CR alone as line end", "2\r1\r\r2\r\r", "\n"},
    {"CR LF line ends in the typical session", "1\r\n2\r\n3\r\n\r\n3\r\n\r\n", "\n1+2\n3\n"},
};

INSTANTIATE_TEST_SUITE_P(NulBytesAndCarriageReturns, HostileSession,
                         testing::ValuesIn(kNulBytesAndCarriageReturns), hostile_name);

// A byte from 0x80 to 0xFF is no blank and no digit: alone on a line it is a
// value that is not a number, after a number it is ignored.
TEST(HostileInput, BytesFrom0x80To0xFF) {
    for (int code = 0x80; code <= 0xff; ++code) {
        const std::string b(1, static_cast<char>(code));
        const std::string typed = b + "\n1" + b + "\n2" + b + "\n\n2" + b + "\n" + b;
        expect_session("byte " + std::to_string(code) + ": the list NaN, 1, 2 and the sum 2", typed,
                       "\n2\n");
    }
}

// A session with a line of ten megabytes: `before`, then ten megabytes of the
// byte `fill`, then `after`.
struct LongLine {
    const char* what;
    const char* before;
    char fill;
    const char* after;
    const char* listing;
};

const LongLine kLinesOfTenMegabytes[] = {
    {"a line of blanks ends the list", "2\n1\n", ' ', "\n2\n\n", "\n2\n"},
    {"a number followed by letters", "2", 'x', "\n1\n\n2\n\n", "\n2\n"},
    {"a number after leading zeros", "", '0', "2\n1\n\n2\n\n", "\n2\n"},
    {"a number with trailing decimal zeros", "2.", '0', "\n1\n\n2\n\n", "\n2\n"},
    {"a line of letters takes a place in the list", "", 'x', "\n1\n2\n\n2\n\n", "\n2\n"},
    // 1 followed by ten million zeros is too large for single precision and
    // reads as infinity, which nearly equals every finite target: in the list
    // inf, 2 with the sum 3 the infinity completes the sum.
    {"a number too large reads as infinity", "1", '0', "\n2\n\n3\n\n", "\ninf\n"},
    {"a sum line with no line break and no final key", "2\n1\n\n2", ' ', "", "\n2\n"},
};

void PrintTo(const LongLine& line, std::ostream* out) {
    *out << line.what;
}

class LongLineSession : public testing::TestWithParam<LongLine> {};

TEST_P(LongLineSession, EndsTheDialogueByTheReadersRules) {
    const LongLine& line = GetParam();
    const std::size_t size = std::size_t{10} * 1024 * 1024;
    expect_session(line.what, line.before + std::string(size, line.fill) + line.after,
                   line.listing);
}

INSTANTIATE_TEST_SUITE_P(LinesOfTenMegabytes, LongLineSession,
                         testing::ValuesIn(kLinesOfTenMegabytes),
                         [](const testing::TestParamInfo<LongLine>& info) {
                             return test_name(info.param.what);
                         });

// A session and what the program lists when its input ends after a given
// number of bytes: `listing` from `from_length` bytes on, up to the next row.
struct Cut {
    std::size_t from_length;
    const char* listing;
};

void expect_every_cut(const std::string& session, const std::vector<Cut>& cuts) {
    std::size_t row = 0;
    for (std::size_t length = 0; length <= session.size(); ++length) {
        while (row + 1 < cuts.size() && cuts[row + 1].from_length <= length) {
            ++row;
        }
        expect_session("cut after " + std::to_string(length) + " bytes", session.substr(0, length),
                       cuts[row].listing);
    }
}

// Cut anywhere before the sum line, the input ends inside the list or right
// after it, so the sum line is missing and the sum is -1, which no
// combination of 1, 2, 3 makes. Cut after the sum line has begun, the sum is
// 3, with or without its line break and the final key.
TEST(HostileInput, TypicalSessionCutOffAtEveryByte) {
    expect_every_cut("1\n2\n3\n\n3\n\n", {{0, "\n"}, {8, "\n1+2\n3\n"}});
}

// Here the sum typed is -1 itself, so a missing sum line gives the same
// answer as the whole session, -3+2, once the 2 has been read. Cut after one
// byte, the list is a lone value that is not a number ("-"); a lone -3 finds
// nothing either (a single entry is never examined). Cut after the "-" of
// the sum line, the sum is not a number and nothing fits it.
TEST(HostileInput, SessionWithNegativesCutOffAtEveryByte) {
    expect_every_cut("-3\n2\n1\n\n-1\n\n",
                     {{0, "\n"}, {4, "\n-3+2\n"}, {9, "\n"}, {10, "\n-3+2\n"}});
}

}  // namespace
