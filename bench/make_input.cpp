// Writes the typed session of one family of inputs (see
// tests/support/families.h):
//   make_input FAMILY N [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/families.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_input FAMILY N [SEED]\n");
        return 2;
    }
    const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 0;
    const std::string session = family_session(argv[1], std::strtoull(argv[2], nullptr, 10), seed);
    if (session.empty()) {
        std::fprintf(stderr, "make_input: no family %s\n", argv[1]);
        return 2;
    }
    std::fwrite(session.data(), 1, session.size(), stdout);
    return 0;
}
