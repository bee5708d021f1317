// Bytes shown as text in a failure report.
#pragma once

#include <string>

// Printable ASCII as it is, every other byte (and the backslash) as \xHH;
// past `most` bytes the rest is left out and only counted.
std::string escaped(const std::string& bytes, std::size_t most = 4096);
