// Reading one number per input line. An empty line, a line of blanks and the
// end of input all come back as -1, which ends the user's list. Covered by
// tests/read_number_test.cpp and the typed sessions of tests/session_test.cpp.
#pragma once

#include <cstdio>
#include <string>

// Reads the next line of `in` (up to a line break, which is consumed and not
// kept, or to the end of input). At the end of input the line is empty.
std::string read_line(std::FILE* in);

// Scans a line with the "%f" conversion: leading blanks are skipped and the
// longest prefix that forms a number is read, the rest ignored. A line that
// is empty or blank gives -1; a line that starts with no number gives a quiet
// NaN, which never fits any sum but still takes a place in the list.
float scan_number(const std::string& input);

// One line of standard input as a number. Standard input is read through C
// stdio only, so the dialogue's final getchar() sees exactly what is left.
float read_number();
