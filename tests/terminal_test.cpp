// The program on a real terminal (a pseudo-terminal), watched as a person
// would watch the screen: what shows before anything is typed, what shows
// after each line, and that the program waits for Enter before it ends. The
// waits are only there so that a hung program fails instead of stalling the
// run; nothing is judged by how long anything takes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "support/expect_session.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(120);

// The program's lines as the terminal shows them: every line break becomes a
// carriage return and a line feed.
std::string on_screen(const std::string& text) {
    std::string screen;
    for (const char c : text) {
        screen += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return screen;
}

using Milliseconds = std::chrono::milliseconds;

// Adds to `screen` what the terminal shows next, waiting at most `patience`:
// 1 when something came, 0 when nothing did, -1 when the program has closed
// the terminal (it has ended).
int read_screen(int terminal, std::string& screen, Milliseconds patience) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(std::max<Milliseconds::rep>(patience.count(), 0))) <= 0) {
        return 0;
    }
    char buffer[4096];
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) {
        return -1;
    }
    screen.append(buffer, static_cast<std::size_t>(got));
    return 1;
}

Milliseconds left_until(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
}

// Reads the terminal until `wanted` is on the screen; false when the program
// ends first or kPatience passes.
bool wait_for(int terminal, std::string& screen, const std::string& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (screen.find(wanted) == std::string::npos) {
        if (read_screen(terminal, screen, left_until(deadline)) <= 0) {
            return false;
        }
    }
    return true;
}

// Reads the terminal until the program closes it; false after kPatience.
bool wait_for_end(int terminal, std::string& screen) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        const int got = read_screen(terminal, screen, left_until(deadline));
        if (got != 1) {
            return got == -1;
        }
    }
}

// Types `keys` on the terminal; a carriage return is the Enter key.
void type(int terminal, const std::string& keys) {
    ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

// Whether the program is still there and quiet: for a moment nothing more
// comes to the screen, the terminal stays open and the process has not ended.
// A program that does not wait may still be caught before it ends, so this
// can only ever pass a wrong program, never fail a right one.
bool still_waiting(pid_t pid, int terminal, std::string& screen) {
    if (read_screen(terminal, screen, Milliseconds(500)) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

// Waits for the process `pid` to end and takes its status; false after
// kPatience.
bool wait_for_exit(pid_t pid, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (left_until(deadline).count() <= 0) {
            return false;
        }
        usleep(10000);
    }
    return true;
}

std::string shown(const std::string& screen) {
    return "screen: [" + escaped(screen) + "]";
}

// The typical session, typed line by line on the terminal of the program
// `pid`, and watched; returns at the first thing that is not as it should be.
void watch_typical_session(pid_t pid, int terminal) {
    std::string screen;

    // Before anything is typed: the banner, the prompt, and "pici" on the
    // line where the first number will be echoed.
    const std::string greeting = on_screen(kBanner + "\nZadajte cisla: \n") + "pici";
    ASSERT_TRUE(wait_for(terminal, screen, greeting)) << shown(screen);
    ASSERT_EQ(screen, greeting);

    // The list, line by line; the terminal echoes each line as it is typed.
    for (const char* line : {"1", "2", "3", ""}) {
        type(terminal, std::string(line) + "\r");
        ASSERT_TRUE(wait_for(terminal, screen, std::string(line) + "\r\n")) << shown(screen);
    }
    ASSERT_TRUE(wait_for(terminal, screen, "Zadajte sucet: \r\n")) << shown(screen);
    type(terminal, "3\r");
    ASSERT_TRUE(wait_for(terminal, screen, "Koniec\r\n")) << shown(screen);
    ASSERT_EQ(screen, greeting + "1\r\n2\r\n3\r\n\r\n" +
                          on_screen("Zadajte sucet: \n3\nVysledok: \n\n1+2\n3\nKoniec\n"));

    // The answer is on the screen, and the program waits for Enter.
    ASSERT_TRUE(still_waiting(pid, terminal, screen)) << shown(screen);
    const std::string answered = screen;
    type(terminal, "\r");
    ASSERT_TRUE(wait_for_end(terminal, screen)) << "the program did not end after Enter";
    EXPECT_EQ(screen, answered + "\r\n") << "only the Enter is echoed";
}

// Starts the program on a new terminal, with its standard output on the
// terminal too, or on /dev/full (a full disk) when `output_full` holds.
pid_t start_on_terminal(int& terminal, bool output_full) {
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (output_full) {
            const int full = open("/dev/full", O_WRONLY);
            if (full < 0 || dup2(full, STDOUT_FILENO) < 0) {
                _exit(127);
            }
            close(full);
        }
        execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits for the program to end, killing it when a fatal failure has been
// found or it does not end; expects the exit status `expected`.
void expect_end(pid_t pid, int terminal, int expected) {
    if (testing::Test::HasFatalFailure()) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    if (!wait_for_exit(pid, status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end";
    } else if (!testing::Test::HasFatalFailure()) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected) << "status " << status;
    }
    close(terminal);
}

TEST(Terminal, TypedSessionAsAPersonSeesIt) {
    int terminal = -1;
    const pid_t pid = start_on_terminal(terminal, false);
    ASSERT_GE(pid, 0) << "forkpty failed";
    watch_typical_session(pid, terminal);
    expect_end(pid, terminal, 0);
}

// The typical session typed on the terminal of the program `pid`, whose own
// output goes nowhere: only the terminal's echo of each line shows, and the
// program still waits for Enter after the sum.
void type_session_unseen(pid_t pid, int terminal) {
    std::string screen;
    std::string echoed;
    for (const char* line : {"1", "2", "3", "", "3"}) {
        type(terminal, std::string(line) + "\r");
        echoed += std::string(line) + "\r\n";
        ASSERT_TRUE(wait_for(terminal, screen, echoed)) << shown(screen);
    }
    ASSERT_TRUE(still_waiting(pid, terminal, screen)) << shown(screen);
    type(terminal, "\r");
    ASSERT_TRUE(wait_for_end(terminal, screen)) << "the program did not end after Enter";
    EXPECT_EQ(screen, echoed + "\r\n") << "only what was typed shows";
}

// With its standard output on a full disk the program reads the list and the
// sum and waits for Enter as usual, then ends with the exit status 1.
TEST(Terminal, WaitsForEnterThoughItsOutputCannotBeWritten) {
    int terminal = -1;
    const pid_t pid = start_on_terminal(terminal, true);
    ASSERT_GE(pid, 0) << "forkpty failed";
    type_session_unseen(pid, terminal);
    expect_end(pid, terminal, 1);
}

}  // namespace
