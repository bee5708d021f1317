// The program's whole dialogue; see dialogue.h.
#include "dialogue/dialogue.h"

#include <cstdio>
#include <iostream>

#include "dialogue/read_number.h"
#include "listing/listing.h"
#include "search/tolerant_compare.h"

int run_dialogue(void (*search_stage)(const NumberList& numbers, float sum)) {
    NumberList numbers;

    std::cout << "Author: sucet maintainers <maintainers@sucet.example>" << std::endl;
    std::cout << "Zadajte cisla: " << std::endl;

    // The comparison checks itself once; "pici" stays on the line where the
    // console then echoes the first number typed.
    const float check = 2.9F;
    if (nearly_equal(check, check)) {
        std::cout << "pici" << std::flush;
    }

    // An empty line, a line of blanks, -1 or the end of input ends the list.
    for (float number = read_number(); number != -1.0F; number = read_number()) {
        numbers.push_back(number);
    }

    std::cout << "Zadajte sucet: " << std::endl;
    const float sum = read_number();

    std::cout << "Vysledok: " << std::endl;
    search_stage(numbers, sum);
    list_results();
    std::cout << "Koniec" << std::endl;

    // Wait for Enter; at the end of input this returns at once.
    std::getchar();

    // Output that could not be written (a full disk, a closed descriptor)
    // fails the run, which has still read its input and waited as usual.
    // Once a write has failed, the stream stays failed and writes nothing.
    std::cout.flush();
    const bool written = !std::cout.fail() && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    return written ? 0 : 1;
}
