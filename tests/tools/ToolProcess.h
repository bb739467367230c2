#pragma once
// The archive tool as a process of its own: started with its standard output
// and error going to files, stopped at the tool's QUILL_TEST_STOP_AT points,
// waited for with a deadline, and run whole with both streams captured.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/capability.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/data/DataTestUtil.h"
#include "tests/support/ChildSanitizer.h"

namespace tooltest {

struct Start {
    std::string stopAt;          // QUILL_TEST_STOP_AT for the tool
    bool fileModeRules = false;  // run as a user that file permissions hold for, root included
};

// Starts "quillomir /resWriter args..." with standard output to outPath and
// standard error to errPath.
inline pid_t startTool(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath,
                       const Start& how = Start()) {
    std::vector<std::string> all = {QUILL_EXE_PATH, "/resWriter"};
    all.insert(all.end(), args.begin(), args.end());
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        if (how.stopAt.empty()) {
            unsetenv("QUILL_TEST_STOP_AT");
        } else {
            setenv("QUILL_TEST_STOP_AT", how.stopAt.c_str(), 1);
        }
        // Root passes every permission check by its capabilities; without
        // them in the bounding set the program it starts does not.
        if (how.fileModeRules && geteuid() == 0) {
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
        }
        quilltest::prepareChildSanitizer();
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

constexpr int kTimedOut = -2;

// The exit code, 1000 + the signal that ended the process, or kTimedOut when
// it had not ended after the deadline (it is then killed). A process that
// ended by itself has its sanitizer report checked.
inline int waitEnd(pid_t pid, std::chrono::seconds deadline = std::chrono::seconds(120)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return kTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) {
        EXPECT_EQ(quilltest::childSanitizerReport(pid), "");
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
}

inline bool waitStopped(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
}

struct Run {
    int exitCode = -1;  // as waitEnd gives it
    std::string out, err;
};

// Runs the tool to its end; its two streams go through files in folder.
inline Run runTool(const std::string& folder, const std::vector<std::string>& args, const Start& how = Start()) {
    const std::string out = folder + "/tool.out", err = folder + "/tool.err";
    Run r;
    r.exitCode = waitEnd(startTool(args, out, err, how), std::chrono::seconds(60));
    r.out = datatest::readFile(out);
    r.err = datatest::readFile(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return r;
}

}  // namespace tooltest
