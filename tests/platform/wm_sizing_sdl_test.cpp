// The main window under a real window manager (openbox, started on this
// test's own display), sized from outside and dragged by its frame with the
// pointer as a user would (xdotool): the client area never goes below the
// size asked for, and a left-edge drag stops with the right edge unmoved.
#include <SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <thread>

#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/Screen.h"
#include "tests/support/GlTestWindow.h"
#include "tests/support/X11Tools.h"

namespace {

// openbox on this test program's own display, from before the first window
// to the end. A failure to start fails every test (see UnderWindowManager).
class WindowManager : public ::testing::Environment {
public:
    void SetUp() override {
        logPath() = "/tmp/quill_openbox." + std::to_string(getpid()) + ".log";
        // Seen once on a loaded machine: openbox ending at start. It gets
        // two more tries; the failure message says how it ended.
        for (int attempt = 0; attempt < 3 && !quilltest::windowManagerRunning(); ++attempt) start();
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        std::remove(logPath().c_str());
    }
    void start() {
        pid = fork();
        if (pid == 0) {
            int log = open(logPath().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 1);
            if (log >= 0) dup2(log, 2);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            std::perror("openbox");
            _exit(127);
        }
        for (int i = 0; pid > 0 && i < 1500 && !quilltest::windowManagerRunning(); ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) != 0) {
                ended = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid > 0 && !quilltest::windowManagerRunning()) {  // never took the display: not left behind
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = -1;
        }
    }
    static std::string log() {
        std::string out = ended < 0 ? std::string() : "openbox ended with " + std::to_string(ended) + "\n";
        if (FILE* f = std::fopen(logPath().c_str(), "r")) {
            char buf[256];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
            std::fclose(f);
        }
        return out;
    }

private:
    static std::string& logPath() {
        static std::string path;
        return path;
    }
    pid_t pid = -1;
    static inline int ended = -1;  // exit status (1000 + signal) when openbox ended early
};

::testing::Environment* const g_wm = ::testing::AddGlobalTestEnvironment(new WindowManager);

using quilltest::Frame;
using quilltest::frameExtents;
using quilltest::Geometry;
using quilltest::geometry;
using quilltest::minimumSizeHint;

class UnderWindowManager : public quilltest::GlTest {
protected:
    static void SetUpTestSuite() { Screen::setAntialiasing(1, 8); }  // as the game asks
    void SetUp() override {
        ASSERT_TRUE(quilltest::windowManagerRunning()) << "openbox did not take the display (is it installed?)\n"
                                                       << WindowManager::log();
        quilltest::GlTest::SetUp();
        xid = os::nativeWindowId(App::getHwnd());
        ASSERT_NE(xid, 0u);
    }
    // Lets the engine handle what the window manager did, for a while.
    static void settle(int ms = 600) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            quilltest::pumpMessages(20);
            SDL_Delay(5);
        }
    }
    static void xdotool(const std::string& args) {
        ASSERT_EQ(quilltest::runCommand("timeout 10 xdotool " + args + " >/dev/null 2>&1"), 0) << args;
    }
    // Lets the engine run until the window's geometry passes the check
    // (the window manager works at its own pace), at most 10 seconds.
    template <typename Check>
    Geometry waitFor(Check check) {
        Geometry g;
        for (int i = 0; i < 100; ++i) {
            settle(100);
            if (geometry(xid, &g) && check(g)) break;
        }
        settle(200);  // nothing undoes it afterwards
        geometry(xid, &g);
        return g;
    }
    // Presses the left button on the frame's left edge at x, drags it to
    // each of the given x in turn, and lets go.
    void dragLeftEdge(int from, int y, std::initializer_list<int> to) {
        ASSERT_TRUE(quilltest::movePointerFromOutside(from, y));
        xdotool("mousedown 1");
        for (int x : to) {
            ASSERT_TRUE(quilltest::movePointerFromOutside(x, y));
            settle(150);
        }
        xdotool("mouseup 1");
        settle();
    }

    uint64_t xid = 0;
};

TEST_F(UnderWindowManager, KeptWindowHasTheMinimumSizeWithItsFrame) {
    settle();
    EXPECT_EQ(os::windowCount(), 1);  // the antialiasing search's first window is gone
    int mw = 0, mh = 0;
    ASSERT_TRUE(minimumSizeHint(xid, &mw, &mh)) << "no minimum size on the kept window";
    EXPECT_EQ(mw, 480);  // a client size: the window manager adds its frame
    EXPECT_EQ(mh, 272);
    Frame f;
    ASSERT_TRUE(frameExtents(xid, &f));
    EXPECT_GT(f.top, 0);  // a title bar
    EXPECT_EQ(Screen::getMinWindowWidth(), static_cast<uint32_t>(480 + f.left + f.right));
    EXPECT_EQ(Screen::getMinWindowHeight(), static_cast<uint32_t>(272 + f.top + f.bottom));
    EXPECT_EQ(Screen::getClientWidth(), 480);
    EXPECT_EQ(Screen::getClientHeight(), 272);
}

TEST_F(UnderWindowManager, OutsideResizeBelowTheMinimumKeepsTheClientArea) {
    settle();
    ASSERT_TRUE(quilltest::resizeWindow(xid, 200, 100));
    settle(1000);
    Geometry g = waitFor([](const Geometry& now) { return now.clientWidth == 480 && now.clientHeight == 272; });
    EXPECT_EQ(g.clientWidth, 480);
    EXPECT_EQ(g.clientHeight, 272);
    EXPECT_EQ(Screen::getClientWidth(), 480);
    EXPECT_EQ(Screen::getClientHeight(), 272);
}

TEST_F(UnderWindowManager, LeftEdgeDragStopsAtTheMinimumWithTheRightEdgeUnmoved) {
    settle();
    Geometry start;
    ASSERT_TRUE(geometry(xid, &start));
    ASSERT_EQ(start.clientWidth, 480);
    const int y = (start.top + start.bottom) / 2;
    // Outward first: the window grows to the left.
    dragLeftEdge(start.left, y, {start.left - 40, start.left - 100});
    Geometry wide = waitFor([&start](const Geometry& now) { return now.left == start.left - 100; });
    EXPECT_EQ(wide.right, start.right);
    EXPECT_EQ(wide.left, start.left - 100) << "the drag did not take the frame's left edge";
    EXPECT_EQ(wide.clientWidth, 580);
    // Then inward past the minimum: it stops there, the right edge stays.
    dragLeftEdge(wide.left, y, {wide.left + 60, wide.left + 160, wide.left + 300});
    Geometry end = waitFor([](const Geometry& now) { return now.clientWidth == 480; });
    EXPECT_EQ(end.right, start.right);
    EXPECT_EQ(end.left, start.left);
    EXPECT_EQ(end.clientWidth, 480);
    EXPECT_EQ(end.clientHeight, 272);
    EXPECT_EQ(Screen::getClientWidth(), 480);
}

}  // namespace
