// The fuzz targets' checks; see fuzz_checks.h.
#include "support/fuzz_checks.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "dialogue/read_number.h"
#include "reference/plain_search.h"
#include "support/escaped.h"
#include "support/generated_lists.h"
#include "support/search_case.h"
#include "support/shipped_search.h"

namespace {

std::string hexadecimal(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return text;
}

// The lines read_line cuts from `bytes`, read until the end of input and two
// more reads past it.
std::vector<std::string> lines_read(const std::string& bytes) {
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

bool same_number(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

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
    lines.resize(lines.size() + 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (read[i] != lines[i]) {
            return "input [" + escaped(bytes) + "]: line " + std::to_string(i) + " read as [" +
                   escaped(read[i]) + "], not [" + escaped(lines[i]) + "]";
        }
        const float got = scan_number(lines[i]);
        float value = 0.0F;
        const int scanned = std::sscanf(lines[i].c_str(), "%f", &value);
        const bool same = scanned == EOF ? same_number(got, -1.0F)
                          : scanned == 0 ? std::isnan(got)
                                         : same_number(got, value);
        if (!same) {
            return "line [" + escaped(lines[i]) + "]: scan_number gave " + hexadecimal(got) +
                   ", the \"%f\" scan " + std::to_string(scanned) + " conversions, " +
                   hexadecimal(value);
        }
    }
    return "";
}

std::string search_difference(const std::string& bytes) {
    const SearchCase search_case = decode_search_case(bytes);
    const std::string shipped = shipped_listing(search_case.numbers, search_case.sum);
    const std::string plain = plain_listing(search_case.numbers, search_case.sum);
    if (shipped == plain) {
        return "";
    }
    return describe(search_case.numbers, search_case.sum) + ": the program lists [" +
           escaped(shipped) + "], the reference [" + escaped(plain) + "]";
}
