// Writes the typed session of one benchmark family (see families.h):
//   make_input too-big|unreachable|ledger|counting N
#include <cstdio>
#include <cstdlib>
#include <string>

#include "families.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_input too-big|unreachable|ledger|counting N\n");
        return 2;
    }
    const std::string session = family_session(argv[1], std::strtoull(argv[2], nullptr, 10));
    if (session.empty()) {
        std::fprintf(stderr, "make_input: no family %s\n", argv[1]);
        return 2;
    }
    std::fwrite(session.data(), 1, session.size(), stdout);
    return 0;
}
