// The program's entry: the dialogue with the program's own search. Arguments
// are not used.
#include "dialogue/dialogue.h"
#include "search/find_sums.h"
#include "search/shortcuts/given_back_memory.h"

int main() {
    give_back_large_blocks();
    return run_dialogue(search_sums);
}
