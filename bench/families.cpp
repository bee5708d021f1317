// The benchmark families; see families.h.
#include "families.h"

#include <cstdio>
#include <vector>

#include "dialogue/read_number.h"

namespace {

// splitmix64: small, and the same on every platform.
std::uint64_t next_random(std::uint64_t& state) {
    // The state moves on by a fixed step before it is mixed, so each call continues the caller's
    // sequence; unsigned overflow simply wraps.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::string line_of(std::uint64_t value) {
    return std::to_string(value) + "\n";
}

std::string cents_line(std::uint64_t cents) {
    char text[32];
    // Two padded digits keep small cents right: 1205 becomes "12.05", not "12.5".
    std::snprintf(text, sizeof text, "%llu.%02llu\n", static_cast<unsigned long long>(cents / 100),
                  static_cast<unsigned long long>(cents % 100));
    return text;
}

}  // namespace

std::string family_session(const std::string& family, std::uint64_t n) {
    // The seed comes from the size and the name's length alone, which is what makes a session
    // repeatable.
    std::uint64_t state = n * 1000003 + family.size();
    std::string session;
    if (family == "too-big") {
        for (std::uint64_t i = 0; i < n; ++i) {
            session += line_of(1000 + next_random(state) % 9000);
        }
        return session + "\n500\n\n";
    }
    if (family == "unreachable") {
        std::uint64_t total = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t entry = 2 * (1 + next_random(state) % 100);
            total += entry;
            session += line_of(entry);
        }
        // Setting the lowest bit makes the sum odd: a total of 300 gives 150, then 151. Even
        // entries can't add up to it.
        return session + "\n" + line_of((total / 2) | 1U) + "\n";
    }
    if (family == "ledger") {
        std::vector<std::uint64_t> amounts;
        for (std::uint64_t i = 0; i < n; ++i) {
            amounts.push_back(1 + next_random(state) % 50000);
            session += cents_line(amounts.back());
        }
        std::uint64_t sum = 0;
        // A partial shuffle: each round swaps a position not yet chosen to the front, so no amount
        // counts twice. The bound on n keeps the modulus above zero and lets a shorter list use
        // all its amounts. The session text is already written, so its order stays.
        for (std::uint64_t chosen = 0; chosen < 4 && chosen < n; ++chosen) {
            const std::uint64_t at = chosen + next_random(state) % (n - chosen);
            std::swap(amounts[chosen], amounts[at]);
            sum += amounts[chosen];
        }
        return session + "\n" + cents_line(sum) + "\n";
    }
    if (family == "counting") {
        for (std::uint64_t i = 1; i <= n; ++i) {
            session += line_of(i);
        }
        return session + "\n" + line_of(n) + "\n";
    }
    return "";
}

void read_session(const std::string& session, NumberList& numbers, float& sum) {
    numbers.clear();
    std::size_t at = 0;
    auto next_line = [&]() {
        const std::size_t end = session.find('\n', at);
        // Without a line break the count is huge and substr stops at the end; past the last line
        // this gives an empty string.
        std::string line = session.substr(at, end - at);
        at = end == std::string::npos ? session.size() : end + 1;
        return line;
    };
    // A missing empty line still ends the loop, since the exhausted session scans as -1. A line
    // that is no number gives NaN, which differs from -1 and stays in the list.
    for (float number = scan_number(next_line()); number != -1.0F;
         number = scan_number(next_line())) {
        numbers.push_back(number);
    }
    sum = scan_number(next_line());
}
