// The real executable: its window under the display, its exit codes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildSanitizer.h"
#include "tests/support/X11Tools.h"

namespace {

// Runs the built executable as a child process and judges it from outside, through its X window
// and its exit status. startGame prepares the child between fork and execv, and waitExit polls for
// its end and checks the sanitizer report. With a display, the test finds the window by this
// title, watches its pixels change and asks it to close. Without one, the exit code alone tells
// the game from the tool.
const char* kTitle = "[ALPHA] Quillomir v1.39";

// Returns the child's pid, or -1 when fork fails, which the callers' ASSERT_GT catches. The child
// never returns from here: a failed chdir or execv ends it with 120 or 121, codes that no test
// expects.
pid_t startGame(const std::vector<std::string>& args, bool withDisplay) {
    std::string dir = std::string(QUILL_BINARY_DIR) + "/run";
    mkdir(dir.c_str(), 0755);
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0) _exit(120);
    if (!withDisplay) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QUILL_EXE_PATH));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 1);
    quilltest::prepareChildSanitizer();
    execv(QUILL_EXE_PATH, argv.data());
    // _exit skips the exit handlers and stdio buffers that the fork copied from the test program.
    _exit(121);
}

// Exit code, or -1 (and the process killed) after the time limit; what the
// sanitizers found in the child fails the test.
int waitExit(pid_t pid, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            EXPECT_EQ(quilltest::childSanitizerReport(pid), "");
            // A child ended by a signal gives -2, which cannot be mistaken for an exit code.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits without WNOHANG, so the killed child is reaped before the return.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(Startup, WindowOfTheGameRunsFramesAndEndsWith0OnACloseRequest) {
    pid_t pid = startGame({}, true);
    ASSERT_GT(pid, 0);
    uint64_t xid = quilltest::findWindowByTitle(kTitle, 30000);
    // Must come before the assertion, which leaves the test at once and would let the child run
    // on. The limit of 0 seconds kills it almost immediately.
    if (xid == 0) waitExit(pid, 0);
    ASSERT_NE(xid, 0u) << "no window titled " << kTitle;
    EXPECT_EQ(quilltest::windowTitle(xid), kTitle);
    int w = 0, h = 0;
    ASSERT_TRUE(quilltest::windowSize(xid, &w, &h));
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 272);

    // Frames run: what the window shows keeps changing.
    std::vector<uint32_t> first = quilltest::windowPixels(xid, &w, &h);
    bool changed = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!changed && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        changed = quilltest::windowPixels(xid, &w, &h) != first;
    }
    EXPECT_TRUE(changed);

    ASSERT_TRUE(quilltest::sendDeleteWindow(xid));
    EXPECT_EQ(waitExit(pid, 30), 0);
}

TEST(Startup, WithoutADisplayTheGameEndsWith4AndTheToolStillRuns) {
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{}, 4},
        {{"/reswriter"}, 4},   // case differs: the game
        {{"/resWriter "}, 4},  // continues after the switch: the game
        {{"/resWriterX"}, 4},
        {{"-x", "/resWriter"}, 4},  // only the first argument counts
        {{"/resWriter"}, 0},        // the tool, which needs no display
    };
    for (const Case& c : cases) {
        pid_t pid = startGame(c.args, false);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(waitExit(pid, 60), c.code) << (c.args.empty() ? "(none)" : c.args.back());
    }
}

}  // namespace
