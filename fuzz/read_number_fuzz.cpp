// Arbitrary bytes as standard input of the number reader: the lines it cuts
// (see fuzz_checks.h).
#include <cstddef>
#include <cstdint>

#include "fail_on_difference.h"
#include "support/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fail_on_difference(reader_difference(std::string(reinterpret_cast<const char*>(data), size)));
    return 0;
}
