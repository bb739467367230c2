// The real executable: its window under the display, its exit codes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ChildSanitizer.h"
#include "tests/support/X11Tools.h"

namespace {

// Runs the built executable as a child process and judges it from outside, through its X window
// and its exit status. startGame prepares the child between fork and execv, and waitExit polls for
// its end and checks the sanitizer report. With a display, the test finds the window by this
// title, watches its pixels change and asks it to close. Without one, the exit code alone tells
// the game from the tool.
const char* kTitle = "[ALPHA] Quillomir v1.39";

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
    // As a terminal starts it, whatever the test runner ignores.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    quilltest::prepareChildSanitizer();
    execv(QUILL_EXE_PATH, argv.data());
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

// The game's standard error and exit code (-1 when it did not exit), with
// the environment changed as given (a null value unsets the variable); a
// run that does not end by itself is ended after 60 s.
quilltest::ChildResult runGameForError(const std::vector<std::string>& args,
                                       const std::vector<std::pair<const char*, const char*>>& env) {
    return quilltest::runChild(
        [&] {
            const std::string dir = std::string(QUILL_BINARY_DIR) + "/run";
            mkdir(dir.c_str(), 0755);
            if (chdir(dir.c_str()) != 0) return 120;
            for (const auto& [name, value] : env) {
                if (value) {
                    setenv(name, value, 1);
                } else {
                    unsetenv(name);
                }
            }
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 1);
            alarm(60);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(QUILL_EXE_PATH));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(QUILL_EXE_PATH, argv.data());
            return 121;
        },
        -1, 2);
}

// A display number that no server has taken here.
std::string unusedDisplay() {
    for (int n = 4242; n < 4342; ++n) {
        struct stat st;
        const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (stat(sock.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) return ":" + std::to_string(n);
    }
    return ":4242";
}

// Without a display the game says so in one line and ends with 4; the
// archive tool needs none.
TEST(Startup, WithoutADisplayTheGameSaysSoInOneLineAndEndsWith4) {
    const std::string noServer = unusedDisplay();
    const std::string unset = "quillomir: no window could be made: no display (DISPLAY is not set)\n";
    const std::string unreachable =
        "quillomir: no window could be made: no display (cannot connect to DISPLAY=" + noServer + ")\n";
    struct Case {
        std::vector<std::string> args;
        const char* display;  // null: unset
        int code;
        std::string err;  // the whole standard error; not checked for the tool
    } cases[] = {
        {{}, nullptr, 4, unset},
        {{"/reswriter"}, nullptr, 4, unset},   // case differs: the game
        {{"/resWriter "}, nullptr, 4, unset},  // continues after the switch: the game
        {{"/resWriterX"}, nullptr, 4, unset},
        {{"-x", "/resWriter"}, nullptr, 4, unset},  // only the first argument counts
        {{}, noServer.c_str(), 4, unreachable},     // names a display with no server
        {{"/resWriter"}, nullptr, 0, ""},           // the tool, which needs no display
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.args.empty() ? "(none)" : c.args.back()) + " DISPLAY=" + (c.display ? c.display : "(unset)"));
        const quilltest::ChildResult r = runGameForError(
            c.args, {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", nullptr}});
        EXPECT_EQ(r.exitCode, c.code);
        if (c.code == 4) {
            EXPECT_EQ(r.out, c.err);
        }
    }
}

// A GL driver that cannot be loaded: the context cannot be made, and the
// game says so on its last line and ends with 4 (not with the window
// system library's own exit). The lines before it are the GL library's.
TEST(Startup, AGLDriverThatCannotLoadEndsWith4AndSaysWhy) {
    const quilltest::ChildResult r = runGameForError({}, {{"LIBGL_DRIVERS_PATH", "/nonexistent"}});
    EXPECT_EQ(r.exitCode, 4);
    const std::string line = "quillomir: no window could be made: the OpenGL context could not be made (";
    const size_t at = r.out.rfind('\n', r.out.size() >= 2 ? r.out.size() - 2 : 0);
    const std::string last = r.out.substr(at == std::string::npos ? 0 : at + 1);
    EXPECT_EQ(last.compare(0, line.size(), line), 0) << r.out;
    EXPECT_EQ(r.out.find("quillomir:"), r.out.size() - last.size()) << "one line of the game's own: " << r.out;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Asked to end by a signal while it plays (SIGHUP: its terminal went away),
// the game ends its run loop, shuts down and exits with 0 at once: within
// 0.5 s (it takes some 20 ms), or 5 s under the sanitizers, whose own work
// at exit takes some 0.3 s (address) to 1 s (thread). Killed by the
// signal, it would not exit with 0.
TEST(Startup, SignalsEndThePlayWith0WithinHalfASecond) {
    const int64_t boundMs = kSanitized ? 5000 : 500;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        pid_t pid = startGame({}, true);
        ASSERT_GT(pid, 0);
        uint64_t xid = quilltest::findWindowByTitle(kTitle, 30000);
        if (xid == 0) waitExit(pid, 0);
        ASSERT_NE(xid, 0u) << "no window titled " << kTitle;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // frames run
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(pid, sig), 0);
        const int code = waitExit(pid, 30);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
        std::printf("%s: exit %d after %lld ms\n", strsignal(sig), code, static_cast<long long>(ms));
        EXPECT_EQ(code, 0);
        EXPECT_LT(ms, boundMs);
    }
}

}  // namespace
