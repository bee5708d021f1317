// Reading one number per input line; see read_number.h.
#include "dialogue/read_number.h"

#include <limits>

std::string read_line(std::FILE* in) {
    std::string input;
    for (int c = getc_unlocked(in); c != EOF && c != '\n'; c = getc_unlocked(in)) {
        input.push_back(static_cast<char>(c));
    }
    return input;
}

float scan_number(const std::string& input) {
    float number = 0.0F;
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
