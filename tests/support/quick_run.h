// Whether the tests run in their quick form: under the sanitizers (`make
// test-asan` sets SUCET_QUICK), where the searches run many times slower,
// the comparisons try fewer inputs of the same kinds.
#pragma once

#include <cstdlib>

inline bool quick_run() {
    return std::getenv("SUCET_QUICK") != nullptr;
}
