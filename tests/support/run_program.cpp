// Runs a program over a pipe; see run_program.h.
#include "support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// mkstemp replaces the Xs in `name` with the path it created, which is what is returned; the
// caller removes the file.
std::string input_file(const std::string& input) {
    char name[] = "/tmp/sucet-input-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    std::size_t done = 0;
    // write may take fewer bytes than asked, so each round goes on from `done`; empty input leaves
    // an empty file.
    while (done < input.size()) {
        const ssize_t written = write(fd, input.data() + done, input.size() - done);
        if (written <= 0) {
            close(fd);
            throw std::runtime_error("writing the input file failed");
        }
        done += static_cast<std::size_t>(written);
    }
    close(fd);
    return name;
}

// Starts `program` with `arguments`, its standard input read from the file
// `input_path` and its standard output on the descriptor `output` (closed
// when `output` is negative). The child closes `other` as well, the parent's
// end of a pipe.
pid_t start(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& input_path, int output, int other) {
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int in_fd = open(input_path.c_str(), O_RDONLY);
        // The child leaves by _exit, not exit, so that it does not flush its copy of the parent's
        // output buffers or run the parent's exit handlers.
        if (in_fd < 0 || dup2(in_fd, STDIN_FILENO) < 0) {
            _exit(127);
        }
        close(in_fd);
        if (output < 0) {
            close(STDOUT_FILENO);
        } else if (dup2(output, STDOUT_FILENO) < 0) {
            _exit(127);
        } else {
            close(output);
        }
        if (other >= 0) {
            close(other);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        // execv returns only when it fails, so the line after it reports a program that could not
        // be started as status 127.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int exit_status_of(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProgramRun run_program(const std::string& program, const std::string& input,
                       const std::vector<std::string>& arguments) {
    // With the input in a file, the parent only has to read: feeding a second pipe could block
    // both sides, each waiting for the other.
    const std::string input_path = input_file(input);
    int out_pipe[2];
    if (pipe(out_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = start(program, arguments, input_path, out_pipe[1], out_pipe[0]);
    // The parent must give up its write end, or read would never see the end of output and the
    // loop would hang.
    close(out_pipe[1]);
    ProgramRun run{"", -1};
    char buffer[65536];
    // Output is drained before the wait: a child that fills the pipe blocks until someone reads,
    // so waiting first could hang.
    for (;;) {
        const ssize_t got = read(out_pipe[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(out_pipe[0]);
    run.exit_status = exit_status_of(pid);
    // Removed only after the child has ended, since the child opens the file by its path some time
    // after the fork.
    std::remove(input_path.c_str());
    return run;
}

int exit_status_writing_to(const std::string& program, const std::string& input,
                           const std::string& output_path) {
    const std::string input_path = input_file(input);
    // Stays -1 for an empty path, which makes start close the child's standard output.
    int output = -1;
    if (!output_path.empty()) {
        output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (output < 0) {
            std::remove(input_path.c_str());
            throw std::runtime_error("opening " + output_path + " failed");
        }
    }
    const pid_t pid = start(program, {}, input_path, output, -1);
    if (output >= 0) {
        close(output);
    }
    const int status = exit_status_of(pid);
    std::remove(input_path.c_str());
    return status;
}
