// Typed sessions through the built program over a pipe, for the tests that
// check the whole output of a run.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/escaped.h"
#include "support/run_program.h"

inline const std::string kProgram = SUCET_PROGRAM;

inline const std::string kBanner = "Author: sucet maintainers <maintainers@sucet.example>";

// Everything the program writes when its input comes from a pipe (nothing
// typed is echoed), around the listing, which comes right after the heading
// "Vysledok: ".
inline std::string whole_output(const std::string& listing) {
    return kBanner +
           "\n"
           "Zadajte cisla: \n"
           "pici"
           "Zadajte sucet: \n"
           "Vysledok: \n" +
           listing + "Koniec\n";
}

// Runs the program on `typed` and expects the whole output around `listing`
// and the exit status 0; a failure names the case and shows what was typed.
inline void expect_session(const std::string& what, const std::string& typed,
                           const std::string& listing) {
    const ProgramRun run = run_program(kProgram, typed);
    EXPECT_EQ(run.output, whole_output(listing))
        << what << "; typed: [" << escaped(typed, 200) << "]";
    EXPECT_EQ(run.exit_status, 0) << what;
}
