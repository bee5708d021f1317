// Runs a program with given bytes on its standard input and collects what it
// writes on standard output, as a pipe in a shell would.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    std::string output;  // everything written on standard output
    int exit_status;     // the exit status, or -1 when it did not exit normally
};

// Starts `program` with `arguments`, feeds it `input` from a file (so the
// program sees the end of input after the last byte) and waits for it.
ProgramRun run_program(const std::string& program, const std::string& input,
                       const std::vector<std::string>& arguments = {});

// Starts `program` on `input` as run_program does, but with its standard
// output on the file `output_path`, opened for writing (a regular file is
// emptied first), or closed when `output_path` is empty; waits for it and
// returns its exit status, or -1 when it did not exit normally.
int exit_status_writing_to(const std::string& program, const std::string& input,
                           const std::string& output_path);
