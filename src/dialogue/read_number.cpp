// Reading one number per input line; see read_number.h.
#include "dialogue/read_number.h"

#include <cstdint>
#include <limits>

namespace {

// The lines typed most, amounts such as "49.99" or "1200", read without the
// scan: blanks, an optional sign, digits with at most one point, then the
// end of the line, a blank or a carriage return. When the digits make a whole
// number m of at most 2^24 and there are d of them after the point (at most
// the eight digits read; 10^d is a float exactly up to d = 10), both m and
// 10^d are floats exactly, and the division of one by the other, rounded
// once, is the float nearest to the decimal: what the scan gives. False for
// any other line, which is left to the scan.
bool read_plain_decimal(const char* text, float& number) {
    constexpr int kMostDigits = 8;  // below 10^8, so no overflow before the check
    constexpr float kPowersOfTen[kMostDigits + 1] = {1e0F, 1e1F, 1e2F, 1e3F, 1e4F,
                                                     1e5F, 1e6F, 1e7F, 1e8F};
    const char* p = text;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    std::uint32_t digits = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (++count > kMostDigits) {
                return false;
            }
            digits = digits * 10 + static_cast<std::uint32_t>(*p - '0');
            decimals += point ? 1 : 0;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (count == 0 || digits > (std::uint32_t{1} << 24)) {
        return false;
    }
    if (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r') {
        return false;  // an exponent, a hexadecimal number or other text: the scan decides
    }
    const float magnitude = static_cast<float>(digits) / kPowersOfTen[decimals];
    number = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

std::string read_line(std::FILE* in) {
    std::string input;
    for (int c = getc_unlocked(in); c != EOF && c != '\n'; c = getc_unlocked(in)) {
        input.push_back(static_cast<char>(c));
    }
    return input;
}

float scan_number(const std::string& input) {
    float number = 0.0F;
    if (read_plain_decimal(input.c_str(), number)) {
        return number;
    }
    const int scanned = std::sscanf(input.c_str(), "%f", &number);
    if (scanned == EOF) {
        return -1.0F;
    }
    if (scanned == 0) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return number;
}

float read_number() {
    return scan_number(read_line(stdin));
}
