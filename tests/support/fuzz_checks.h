// The checks behind the fuzz targets under fuzz/, on arbitrary bytes. Each
// returns an empty string when all is well, or else a report of the input and
// of the difference. tests/fuzz_corpus_test.cpp replays the checked-in corpora
// through them.
#pragma once

#include <string>
#include <vector>

// Whether two numbers are the same bit for bit, any NaN matching any NaN.
bool same_number(float a, float b);

// The lines the program reads from `bytes`: each up to a line break, which is
// consumed and not kept; NUL bytes stay in their line. Bytes after the last
// line break make a last line; when there are none, no line is added (every
// read from there on gives the empty line of the end of input).
std::vector<std::string> split_lines(const std::string& bytes);

// What the "%f" scan alone makes of a line, as scan_number reports it: -1
// for the end of input (an empty or blank line), NaN when nothing converts.
float scanned_alone(const std::string& line);

// The reader on `bytes` as standard input: read_line must cut the lines of
// split_lines, NUL bytes and all, and then give empty lines at the end of
// input, and scan_number must read each line as the scan alone does (the
// table of lines in tests/read_number_test.cpp says what the scan gives).
std::string reader_difference(const std::string& bytes);

// The case decode_search_case makes of `bytes`, through reference_difference
// (oracle.h): the program's search must list what the reference lists and
// leave the counter where it does.
std::string search_difference(const std::string& bytes);
