#pragma once
// Runs a piece of the base layer in a forked child, so that the process-wide diagnostics
// state, statistics and tables of each case start from the test binary's own start-up
// state, and so that fatal paths that end the process can be observed.

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "testkit.h"

struct Isolated {
    int exitCode = -1;   // exit status, or -1 when the child was killed
    int signal = 0;      // the signal that ended the child, 0 when it exited
    std::string out;     // standard output
    std::string err;     // standard error
};

inline Isolated runIsolated(const std::function<void()>& body) {
    testkit::TempDir dir;
    const std::string outName = dir.file("out.txt");
    const std::string errName = dir.file("err.txt");
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int outFd = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        body();
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Isolated result;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = testkit::read_file(outName);
    result.err = testkit::read_file(errName);
    return result;
}
