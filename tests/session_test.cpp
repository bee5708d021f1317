// Typed sessions through the built program over a pipe: the bytes typed in,
// the whole standard output expected back. Every expectation was worked out
// by hand from the steps of the dialogue, the reader, the search and the
// listing. Then the exit status of runs whose output cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/expect_session.h"
#include "support/test_name.h"

namespace {

TEST(Session, TypicalRunByteForByte) {
    const ProgramRun run = run_program(kProgram, "1\n2\n3\n\n3\n\n");
    EXPECT_EQ(run.output,
              "Author: sucet maintainers <maintainers@sucet.example>\n"
              "Zadajte cisla: \n"
              "piciZadajte sucet: \n"
              "Vysledok: \n"
              "\n"
              "1+2\n"
              "3\n"
              "Koniec\n");
    EXPECT_EQ(run.exit_status, 0);
}

TEST(Session, ArgumentsAreIgnored) {
    const ProgramRun run = run_program(kProgram, "1\n2\n3\n\n3\n\n", {"--help", "-v", "7"});
    EXPECT_EQ(run.output, whole_output("\n1+2\n3\n"));
    EXPECT_EQ(run.exit_status, 0);
}

struct Session {
    const char* what;
    std::string typed;
    std::string listing;
};

const Session kSessions[] = {
    // How the list ends. With 2, 1 and the sum 2 the program finds 2; had a
    // typed -1 been kept, the list 2, 1, -1 would also find -1+1+2.
    {"an empty first line gives an empty list", "\n5\n\n", "\n"},
    {"an empty line ends the list", "2\n1\n\n2\n\n", "\n2\n"},
    {"a line of blanks ends the list", "2\n1\n \t \n2\n\n", "\n2\n"},
    {"-1 ends the list and is not kept", "2\n1\n-1\n2\n\n", "\n2\n"},
    {"-1.0 ends the list", "2\n1\n-1.0\n2\n\n", "\n2\n"},
    {"-1e0 ends the list", "2\n1\n-1e0\n2\n\n", "\n2\n"},
    {"end of input before any line", "", "\n"},
    {"end of input inside the list: the sum is -1", "-3\n2", "\n-3+2\n"},
    {"end of input before the sum: the sum is -1", "-3\n2\n\n", "\n-3+2\n"},
    {"end of input before the final key", "2\n1\n\n2\n", "\n2\n"},
    {"a key after the sum line is only waited for", "2\n1\n\n2\nxyz\n", "\n2\n"},
    {"a sum line holding no number", "2\n1\n\nsum\n\n", "\n"},

    // The reader's rules.
    {"12abc reads as 12, 1 2 as 1", "12abc\n1 2\n\n13\n\n", "\n1+12\n"},
    {"2,5 reads as 2", "2,5\n3\n\n5\n\n", "\n2+3\n"},
    {"without a line holding no number, 1, 2 finds nothing", "1\n2\n\n2\n\n", "\n"},
    {"a line holding no number takes a place in the list", "abc\n1\n2\n\n2\n\n", "\n2\n"},
    {"CR LF line ends", "2\r\n1\r\n\r\n2\r\n\r\n", "\n2\n"},

    // The rotation budget.
    {"a single entry is never examined", "5\n\n5\n\n", "\n"},
    {"the last entry of two is never examined", "1\n2\n\n2\n\n", "\n"},
    {"the first of two is", "2\n1\n\n2\n\n", "\n2\n"},
    {"the second 5 is never a first choice", "5\n5\n\n5\n\n", "\n5\n"},
    {"a zero makes a starting level that spends the budget", "0\n3\n\n3\n\n", "\n"},
    {"an entry too small to change the target does too", "1e-8\n1\n\n1\n\n", "\n"},
    {"one to six with the sum 7", "1\n2\n3\n4\n5\n6\n\n7\n\n", "\n1+2+4\n1+6\n2+5\n3+4\n"},
    {"3+6 is not found", "3\n2\n4\n6\n1\n\n9\n\n", "\n1+2+6\n2+3+4\n"},
    {"a negative and a positive entry", "-1.5\n2\n3.5\n\n2\n\n", "\n-1.5+3.5\n2\n"},
    {"single precision with the tolerance", "0.1\n0.2\n0.3\n\n0.3\n\n", "\n0.1+0.2\n0.3\n"},

    // The listing's order and the removal of repeats.
    {"repeats print once", "1\n1\n2\n\n2\n\n", "\n1+1\n2\n"},
    {"lines ordered by their numbers", "9\n10\n11\n12\n\n21\n\n", "\n9+12\n10+11\n"},

    // Infinities. The sum -inf is not nearly equal to itself (the difference
    // is NaN), so the top level is no starting level: the infinity, nearly
    // equal to -inf (the difference and the limit are both infinite),
    // completes the sum and is never closed, and no empty line comes first.
    {"a sum of -inf with an infinite entry", "inf\n5\n\n-inf\n\n", "inf\n"},
};

void PrintTo(const Session& session, std::ostream* out) {
    *out << session.what << "; typed: [" << escaped(session.typed, 200) << "]";
}

class TypedSession : public testing::TestWithParam<Session> {};

TEST_P(TypedSession, ListsWhatTheSearchFinds) {
    expect_session(GetParam().what, GetParam().typed, GetParam().listing);
}

INSTANTIATE_TEST_SUITE_P(Session, TypedSession, testing::ValuesIn(kSessions),
                         [](const testing::TestParamInfo<Session>& info) {
                             return test_name(info.param.what);
                         });

// Standard output that cannot be written: on a full disk (/dev/full) and
// when it is closed, the run ends with the exit status 1; to a file it writes
// the same bytes as to a pipe and ends with 0. The run still reads its input
// and waits for Enter, which tests/terminal_test.cpp watches on a terminal.
const Session kUnwritten[] = {
    {"the typical session", "1\n2\n3\n\n3\n\n", "\n1+2\n3\n"},
    {"nothing found", "5\n\n5\n\n", "\n"},
    {"end of input before any line", "", "\n"},
};

class UnwritableOutput : public testing::TestWithParam<Session> {};

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_P(UnwritableOutput, FailsTheRunOnlyWhenOutputIsLost) {
    const Session& session = GetParam();
    EXPECT_EQ(exit_status_writing_to(kProgram, session.typed, "/dev/full"), 1) << "/dev/full";
    EXPECT_EQ(exit_status_writing_to(kProgram, session.typed, ""), 1) << "closed";

    char name[] = "/tmp/sucet-output-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(exit_status_writing_to(kProgram, session.typed, name), 0) << "a file";
    EXPECT_EQ(contents(name), whole_output(session.listing)) << "a file";
    std::remove(name);
}

INSTANTIATE_TEST_SUITE_P(Session, UnwritableOutput, testing::ValuesIn(kUnwritten),
                         [](const testing::TestParamInfo<Session>& info) {
                             return test_name(info.param.what);
                         });

}  // namespace
