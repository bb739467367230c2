#pragma once
// Running a piece of a test in a forked child, with one of its output
// streams captured and its sanitizer report checked.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ChildSanitizer.h"

namespace quilltest {

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string out;    // what it wrote to the captured stream
};

// Runs body in a forked child whose standard output (or, with capturedFd 2,
// standard error) is captured; its return value is the exit code.
// fileSizeLimit (bytes, when >= 0) caps the size of files the child writes,
// with SIGXFSZ ignored so that a write fails with an error instead of
// killing the child.
inline ChildResult runChild(const std::function<int()>& body, long long fileSizeLimit = -1, int capturedFd = 1) {
    ChildResult r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        dup2(fds[1], capturedFd);
        close(fds[0]);
        close(fds[1]);
        prepareChildSanitizer();  // for a body that executes a program
        if (fileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        const int code = body();
        std::fflush(nullptr);
        _exit(code);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        EXPECT_EQ(childSanitizerReport(pid), "");
    }
    return r;
}

}  // namespace quilltest
