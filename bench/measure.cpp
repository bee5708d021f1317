// Runs one program on one input and reports its wall time and peak memory:
//
//   measure SECONDS INPUT OUTPUT PROGRAM [ARGUMENT...]
//
// The program reads INPUT on its standard input and writes its standard
// output to OUTPUT. Prints "<seconds> <peak resident kilobytes>", or
// "timeout" when the program ran longer than SECONDS and was stopped.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: measure SECONDS INPUT OUTPUT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const double limit = std::atof(argv[1]);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(argv[2], O_RDONLY);
        const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) {
            _exit(127);
        }
        execv(argv[4], argv + 4);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            break;
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        if (spent.count() > limit) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            std::printf("timeout\n");
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("%.4f %ld\n", spent.count(), usage.ru_maxrss);
    return 0;
}
