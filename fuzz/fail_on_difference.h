// How a fuzz target reports a finding: the check's report on standard error,
// then an abort, which makes libFuzzer save the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

inline void fail_on_difference(const std::string& difference) {
    if (!difference.empty()) {
        std::fprintf(stderr, "difference: %s\n", difference.c_str());
        std::abort();
    }
}
