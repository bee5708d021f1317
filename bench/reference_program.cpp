// The program with the reference search in place of its own: the same dialogue
// and listing (tests/reference/reference_search.h). The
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
