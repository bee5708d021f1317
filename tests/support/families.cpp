// The families of inputs; see families.h.
#include "support/families.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dialogue/read_number.h"

namespace {

// splitmix64: small, and the same on every platform.
std::uint64_t next_random(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// A number in [0, 1).
double next_unit(std::uint64_t& state) {
    // The shift keeps the top 53 bits, as many as a double holds exactly, so the largest result is
    // 1 - 2^-53 and rounding never gives 1.
    return static_cast<double>(next_random(state) >> 11) * 0x1p-53;
}

// A number of a normal distribution with this mean and deviation
// (Box-Muller).
double next_normal(std::uint64_t& state, double mean, double deviation) {
    // Subtracting from 1 moves the range to (0, 1], so the logarithm never gets 0. The two draws
    // are separate statements because their order must be fixed for a seed to repeat its session.
    const double u = 1.0 - next_unit(state);
    const double v = next_unit(state);
    return mean + deviation * std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

std::uint64_t next_below(std::uint64_t& state, std::uint64_t bound) {
    return next_random(state) % bound;
}

// An amount written with `decimals` decimals (0, 2 or 3), from a count of its
// smallest units.
std::string amount_line(std::int64_t units, int decimals) {
    // The sign is kept apart from the size because dividing would lose it on small amounts: -50
    // with two decimals has the whole part 0 but must print as -0.50.
    const std::uint64_t size = static_cast<std::uint64_t>(units < 0 ? -units : units);
    const char* sign = units < 0 ? "-" : "";
    char text[48];
    if (decimals == 0) {
        std::snprintf(text, sizeof text, "%s%llu\n", sign, static_cast<unsigned long long>(size));
    } else {
        // The remainder is padded with zeros to the number of decimals, so 1205 units print as
        // 12.05 and not 12.5.
        const std::uint64_t scale = decimals == 2 ? 100 : 1000;
        std::snprintf(text, sizeof text, "%s%llu.%0*llu\n", sign,
                      static_cast<unsigned long long>(size / scale), decimals,
                      static_cast<unsigned long long>(size % scale));
    }
    return text;
}

// How a family draws its entries and its sum.
struct Shape {
    int decimals;
    std::int64_t (*entry)(std::uint64_t& state);
    std::uint64_t chosen;  // the sum is the total of this many entries (when not fixed)
    std::int64_t fixed_sum;
};

// The result is in cents: the middle of the distribution is e^8.5, about 4915, or 49.15. An amount
// that rounds to 0 is raised to 1.
std::int64_t invoice_entry(std::uint64_t& state) {
    return std::max<std::int64_t>(1, std::llround(std::exp(next_normal(state, 8.5, 1.3))));
}

// The amount runs from 100 to 200000 cents, and a second draw negates it one time in five.
// Swapping the two draws would change the sessions that existing seeds give.
std::int64_t credit_entry(std::uint64_t& state) {
    const auto amount = static_cast<std::int64_t>(100 + next_below(state, 199901));
    return next_below(state, 5) == 0 ? -amount : amount;
}

std::int64_t ledger_entry(std::uint64_t& state) {
    return static_cast<std::int64_t>(1 + next_below(state, 50000));
}

// Only the quarter that is not the fixed fee takes a second draw, so the state advances by one or
// two steps per entry.
std::int64_t fee_entry(std::uint64_t& state) {
    return next_below(state, 4) != 0 ? 4999
                                     : static_cast<std::int64_t>(100 + next_below(state, 89901));
}

std::int64_t whole_entry(std::uint64_t& state) {
    return static_cast<std::int64_t>(1 + next_below(state, 2000));
}

std::int64_t price_entry(std::uint64_t& state) {
    return static_cast<std::int64_t>(1 + next_below(state, 99999));
}

std::int64_t statement_entry(std::uint64_t& state) {
    // 1 cent to 50,000.00, evenly spread in the logarithm.
    const auto amount = static_cast<std::int64_t>(std::exp(next_unit(state) * std::log(5e6)));
    return next_below(state, 10) == 0 ? -amount : amount;
}

std::int64_t one_entry(std::uint64_t& /*state*/) {
    return 1;
}

std::int64_t too_big_entry(std::uint64_t& state) {
    return static_cast<std::int64_t>(1000 + next_below(state, 9000));
}

std::int64_t even_entry(std::uint64_t& state) {
    return static_cast<std::int64_t>(2 * (1 + next_below(state, 100)));
}

// Marks a shape whose sum is to be drawn from its entries; no fixed sum used below can equal it.
constexpr std::int64_t kNoSum = INT64_MIN;

// Works in whole smallest units throughout, so the sum is exact in the typed text. The entry lines
// are written before the shuffle below, which therefore leaves the typed order alone.
std::string session_of(const Shape& shape, std::uint64_t n, std::uint64_t& state) {
    std::string session;
    std::vector<std::int64_t> entries;
    for (std::uint64_t i = 0; i < n; ++i) {
        entries.push_back(shape.entry(state));
        session += amount_line(entries.back(), shape.decimals);
    }
    std::int64_t sum = shape.fixed_sum;
    if (sum == kNoSum) {
        // The total of `chosen` entries picked at random, each once.
        sum = 0;
        for (std::uint64_t k = 0; k < shape.chosen && k < n; ++k) {
            // Position k takes one of the entries from k to the end, so none is counted twice. The
            // loop also stops at n: with 2 entries and 5 chosen, both are totalled.
            std::swap(entries[k], entries[k + next_below(state, n - k)]);
            sum += entries[k];
        }
    }
    return session + "\n" + amount_line(sum, shape.decimals) + "\n";
}

}  // namespace

const std::vector<std::string>& family_names() {
    static const std::vector<std::string> names = {
        "invoice",   "credit", "ledger",    "fees",    "whole",       "prices",
        "statement", "ones",   "ones-pair", "too-big", "unreachable", "counting"};
    return names;
}

std::string family_session(const std::string& family, std::uint64_t n, std::uint64_t seed) {
    // Only the length of the name enters the state, so families with names of equal length start
    // from the same state and differ through their shapes.
    std::uint64_t state = n * 1000003 + family.size() + seed * 0x5851F42D4C957F2DULL;
    if (family == "invoice") {
        // The number of entries to total, 3 to 8, is drawn before session_of draws the first
        // entry.
        return session_of({2, invoice_entry, 3 + next_below(state, 6), kNoSum}, n, state);
    }
    if (family == "credit") {
        return session_of({2, credit_entry, 5, kNoSum}, n, state);
    }
    if (family == "ledger") {
        return session_of({2, ledger_entry, 4, kNoSum}, n, state);
    }
    if (family == "fees") {
        // Twelve fees are 59988 cents, typed as 599.88; `chosen` is not used when the sum is
        // fixed.
        return session_of({2, fee_entry, 0, std::int64_t{12} * 4999}, n, state);
    }
    if (family == "whole") {
        return session_of({0, whole_entry, 6, kNoSum}, n, state);
    }
    if (family == "prices") {
        return session_of({3, price_entry, 4, kNoSum}, n, state);
    }
    if (family == "statement") {
        return session_of({2, statement_entry, 5, kNoSum}, n, state);
    }
    if (family == "ones" || family == "ones-pair") {
        return session_of({0, one_entry, 0, family == "ones" ? static_cast<std::int64_t>(n) : 2}, n,
                          state);
    }
    if (family == "too-big") {
        return session_of({0, too_big_entry, 0, 500}, n, state);
    }
    if (family == "unreachable") {
        // The total is needed before session_of runs, so the entries are drawn once ahead from a
        // copy. session_of then draws the same ones from the untouched state.
        std::uint64_t copy = state;
        std::int64_t total = 0;
        for (std::uint64_t i = 0; i < n; ++i) {
            total += even_entry(copy);
        }
        // Setting the lowest bit makes the sum odd: a total of 12 gives 7, and 10 gives 5.
        return session_of({0, even_entry, 0, (total / 2) | 1}, n, state);
    }
    if (family == "counting") {
        std::string session;
        for (std::uint64_t i = 1; i <= n; ++i) {
            session += amount_line(static_cast<std::int64_t>(i), 0);
        }
        return session + "\n" + amount_line(static_cast<std::int64_t>(n), 0) + "\n";
    }
    return "";
}

void read_session(const std::string& session, NumberList& numbers, float& sum) {
    numbers.clear();
    std::size_t at = 0;
    auto next_line = [&]() {
        const std::size_t end = session.find('\n', at);
        std::string line = session.substr(at, end - at);
        // At the end of the text the position stays at the size, since npos + 1 would wrap to 0
        // and read the session again from its start. Further calls return empty lines.
        at = end == std::string::npos ? session.size() : end + 1;
        return line;
    };
    // An empty line scans as -1 and ends the list, as a typed -1 does. NaN from a line without a
    // number differs from -1, so it is kept as an entry.
    for (float number = scan_number(next_line()); number != -1.0F;
         number = scan_number(next_line())) {
        numbers.push_back(number);
    }
    sum = scan_number(next_line());
}
