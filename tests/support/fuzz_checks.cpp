// The fuzz targets' checks; see fuzz_checks.h.
#include "support/fuzz_checks.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "dialogue/read_number.h"
#include "support/escaped.h"
#include "support/oracle.h"
#include "support/search_case.h"

namespace {

// The lines read_line cuts from `bytes`, read until the end of input and two
// more reads past it.
std::vector<std::string> lines_read(const std::string& bytes) {
    // fmemopen takes a writable buffer, hence the copy, which must outlive the stream.
    std::string buffer = bytes;
    std::FILE* in = fmemopen(buffer.data(), buffer.size(), "r");
    const std::size_t count = split_lines(bytes).size() + 2;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        lines.push_back(read_line(in));
    }
    std::fclose(in);
    return lines;
}

}  // namespace

// NaNs match whatever their bits. Other values are compared bit by bit, so 0.0 and -0.0 count as
// different although == would accept them.
bool same_number(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// sscanf gives EOF when the text ends before a number starts, as with an empty or blank line, and
// 0 when other text is in the way: "" gives -1 and "abc" gives NaN.
float scanned_alone(const std::string& line) {
    float number = 0.0F;
    const int scanned = std::sscanf(line.c_str(), "%f", &number);
    return scanned == EOF ? -1.0F : scanned == 0 ? std::nanf("") : number;
}

// A newline ends a line and does not start another: "a\n" is one line, "a\n\n" is two, and a last
// line without a newline still counts.
std::vector<std::string> split_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string reader_difference(const std::string& bytes) {
    std::vector<std::string> lines = split_lines(bytes);
    const std::vector<std::string> read = lines_read(bytes);
    // The two added empty strings are what reads past the end must return; they also bring the
    // list to the length of `read`, which keeps the index in range.
    lines.resize(lines.size() + 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (read[i] != lines[i]) {
            return "input [" + escaped(bytes) + "]: line " + std::to_string(i) + " read as [" +
                   escaped(read[i]) + "], not [" + escaped(lines[i]) + "]";
        }
        if (!same_number(scan_number(lines[i]), scanned_alone(lines[i]))) {
            return "line [" + escaped(lines[i]) + "] read as " +
                   std::to_string(scan_number(lines[i])) + ", not as the scan reads it, " +
                   std::to_string(scanned_alone(lines[i]));
        }
    }
    // Empty text means that the lines and their numbers agreed.
    return "";
}

std::string search_difference(const std::string& bytes) {
    const SearchCase search_case = decode_search_case(bytes);
    return reference_difference(search_case.numbers, search_case.sum);
}
