// The program as it was before its search was made fast: the same dialogue
// and listing, with the plain reference search (tests/reference). The
// benchmark script runs it side by side with the program.
#include <cstdint>

#include "dialogue/dialogue.h"
#include "reference/reference_search.h"
#include "search/search_state.h"

namespace {

void reference_search_stage(const NumberList& numbers, float sum) {
    std::uint32_t final_count = 0;
    results = reference_search(numbers, sum, final_count);
}

}  // namespace

int main() {
    return run_dialogue(reference_search_stage);
}
