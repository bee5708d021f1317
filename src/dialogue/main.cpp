// The program's entry: the dialogue with the program's own search. Arguments
// are not used.
#include "dialogue/dialogue.h"
#include "search/find_sums.h"

int main() {
    return run_dialogue(search_sums);
}
