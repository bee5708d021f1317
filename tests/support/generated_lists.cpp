// Lists and sums for the tests and benchmarks; see generated_lists.h.
#include "support/generated_lists.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "dialogue/read_number.h"

// Makes repeatable lists and sums from a caller's random generator, and turns them back into text
// for reports. Amounts are first written as decimal text and then read through scan_number, so
// they carry the rounding of a typed line. The generator is the only state shared between the
// helpers: every draw advances it, so adding, dropping or reordering a draw changes all that
// follows from the same seed.
float read_as_typed(const std::string& text) {
    return scan_number(text);
}

float typed_cents(std::uint64_t cents) {
    return typed_units(cents, 2);
}

// Splits the units into a whole part and a remainder by a power of ten: 1205 with 2 decimals gives
// 12 and 5. The power must fit in 64 bits, so `decimals` can be at most 19.
float typed_units(std::uint64_t units, int decimals) {
    std::uint64_t per_unit = 1;
    for (int k = 0; k < decimals; ++k) {
        per_unit *= 10;
    }
    char text[48];
    // The remainder is padded with zeros to `decimals` digits; without that, 1205 cents would read
    // as 12.5 instead of 12.05.
    std::snprintf(text, sizeof text, "%llu.%0*llu",
                  static_cast<unsigned long long>(units / per_unit), decimals,
                  static_cast<unsigned long long>(units % per_unit));
    return read_as_typed(text);
}

std::string describe(const NumberList& entries) {
    std::string text;
    for (const float x : entries) {
        char one[48];
        std::snprintf(one, sizeof one, " %.9g", static_cast<double>(x));
        text += one;
    }
    return text;
}

namespace {

// A plain remainder gives the same numbers with every standard library, which
// std::uniform_int_distribution does not promise. `bound` must not be zero.
std::uint64_t below(std::mt19937_64& random, std::uint64_t bound) {
    return random() % bound;
}

float cents(std::mt19937_64& random, std::uint64_t most) {
    return typed_cents(1 + below(random, most));
}

// One entry. `style` weighs the kinds of values: 0 small whole numbers and
// zeros, 1 amounts with cents, 2 everything.
float random_entry(std::mt19937_64& random, int style) {
    const std::uint64_t kind = below(random, 100);
    if (style == 0) {
        if (kind < 15) {
            return kind < 10 ? 0.0F : -0.0F;
        }
        if (kind < 25) {
            return -static_cast<float>(1 + below(random, 4));
        }
        return static_cast<float>(1 + below(random, 9));
    }
    if (style == 1) {
        if (kind < 5) {
            return 0.0F;
        }
        if (kind < 12) {
            return -cents(random, 5000);
        }
        if (kind < 90) {
            // `kind` is used again here: 12 to 59 gives at most 20.00, 60 to 89 at most 500.00.
            return cents(random, kind < 60 ? 2000 : 50000);
        }
        // Large amounts, whose cents single precision cannot hold exactly.
        return cents(random, 100000000);
    }
    const float specials[] = {0.0F,
                              -0.0F,
                              1e-8F,
                              -1e-8F,
                              1e-30F,
                              std::numeric_limits<float>::denorm_min(),
                              1e30F,
                              3e38F,
                              -3e38F,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              0.5F,
                              -1.5F,
                              0.1F,
                              0.2F,
                              0.3F};
    if (kind < 30) {
        return specials[below(random, sizeof specials / sizeof specials[0])];
    }
    if (kind < 65) {
        // The draw becomes a float before 2 is taken away, since an unsigned 0 - 2 would wrap
        // around. The results run from -2 to 7.
        return static_cast<float>(below(random, 10)) - 2.0F;
    }
    return cents(random, 1000);
}

}  // namespace

void random_case(std::mt19937_64& random, std::size_t longest, NumberList& numbers, float& sum) {
    const int style = static_cast<int>(below(random, 3));
    // The length may be 0, and `longest` itself can be drawn.
    const std::size_t length = below(random, longest + 1);
    numbers.clear();
    for (std::size_t i = 0; i < length; ++i) {
        numbers.push_back(random_entry(random, style));
    }
    const std::uint64_t how = below(random, 10);
    // An empty list has no total to take, so it falls through to a random entry as its sum.
    if (how < 6 && !numbers.empty()) {
        // The total of some entries, added up in single precision.
        sum = 0.0F;
        for (const float x : numbers) {
            // Each entry joins with a chance of one in three, in list order; when none does, the
            // sum stays 0.
            if (below(random, 3) == 0) {
                sum += x;
            }
        }
    } else if (how < 9) {
        sum = random_entry(random, style);
    } else {
        const float specials[] = {0.0F, -1.0F, 1.0F, std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::quiet_NaN()};
        // The bound 5 must match the number of values in the table above.
        sum = specials[below(random, 5)];
    }
}

std::string describe(const NumberList& numbers, float sum) {
    std::string text = "list:";
    char buffer[64];
    for (const float x : numbers) {
        // Hexadecimal floats lose no bits of a finite value, and widening to double is exact.
        std::snprintf(buffer, sizeof buffer, " %a", static_cast<double>(x));
        text += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "; sum: %a", static_cast<double>(sum));
    return text + buffer;
}
