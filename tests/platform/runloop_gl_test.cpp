// The run loop with the real main window under the display: frames, quit,
// close requests, activation changes made by the X server.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "engine/os/Clock.h"
#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/Screen.h"
#include "tests/support/GlTestWindow.h"
#include "tests/support/X11Tools.h"

namespace {

using Clock = std::chrono::steady_clock;

int g_inits = 0, g_frames = 0, g_shutdowns = 0;
Clock::time_point g_deadline;
std::atomic<bool> g_timedOut{false};

char g_prog[] = "/path/to/quillomir";
char g_arg1[] = "/resWriter";
char* g_argv[] = {g_prog, g_arg1, nullptr};

int32_t countInit() {
    ++g_inits;
    return 7;
}
void countShutdown() { ++g_shutdowns; }

// Ends a run that waits too long for the X server.
void guard() {
    if (Clock::now() > g_deadline) {
        g_timedOut = true;
        App::requestQuit();
    }
}

class RunLoop : public ::testing::Test {
protected:
    void SetUp() override {
        g_inits = g_frames = g_shutdowns = 0;
        g_timedOut = false;
        g_deadline = Clock::now() + std::chrono::seconds(30);
        Screen::setSize(480, 272);
        App::setActivationCallback(nullptr);
    }
    static int32_t run(AppFrameCallback frame) { return App::run(2, g_argv, countInit, frame, countShutdown); }
};

int32_t redFrameThenQuit() {
    ++g_frames;
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    App::requestQuit();
    return 0;
}

TEST_F(RunLoop, QuitInTheFirstFrameStillSwapsItAndShutsDownOnce) {
    ASSERT_EQ(run(redFrameThenQuit), 0);
    EXPECT_EQ(g_inits, 1);
    EXPECT_EQ(g_frames, 1);
    EXPECT_EQ(g_shutdowns, 1);
    // The swapped frame is what the window shows.
    int w = 0, h = 0;
    auto px = quilltest::windowPixels(os::nativeWindowId(App::getHwnd()), &w, &h);
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 272);
    EXPECT_EQ(px[136 * 480 + 240], 0xFF0000u);
    EXPECT_EQ(App::getArgc(), 2);
    EXPECT_STREQ(App::getArg(0), g_prog);
    EXPECT_STREQ(App::getArg(1), g_arg1);
    EXPECT_EQ(App::getArg(2), nullptr);
    EXPECT_EQ(App::getFps(), 60);
    EXPECT_EQ(App::getFramePeriod(), 16666);
}

TEST_F(RunLoop, SecondRunReusesTheWindowAndRunsInitAgain) {
    ASSERT_EQ(run(redFrameThenQuit), 0);
    os::Window* first = App::getHwnd();
    uint64_t xid = os::nativeWindowId(first);
    ASSERT_EQ(run(redFrameThenQuit), 0);
    EXPECT_EQ(App::getHwnd(), first);
    EXPECT_EQ(os::nativeWindowId(App::getHwnd()), xid);
    EXPECT_EQ(os::windowCount(), 1);
    EXPECT_EQ(g_inits, 2);
    EXPECT_EQ(g_shutdowns, 2);
}

int32_t closeRequestedFromOutside() {
    if (++g_frames == 1) quilltest::sendDeleteWindow(os::nativeWindowId(App::getHwnd()));
    guard();
    return 0;
}

TEST_F(RunLoop, CloseRequestOfTheWindowManagerEndsTheRun) {
    ASSERT_EQ(run(closeRequestedFromOutside), 0);
    EXPECT_FALSE(g_timedOut);
    EXPECT_EQ(g_shutdowns, 1);
    EXPECT_GE(g_frames, 1);
    EXPECT_EQ(os::windowCount(), 1);  // closing does not destroy the window
}

// Deactivation: the test focuses a second X window (there is no window
// manager). The loop sleeps 50 ms per inactive pass on the manual clock,
// so the inactive stretch is measured in manual ticks, not real time.
std::atomic<int> g_framesAtDeactivation{-1};
std::atomic<int> g_framesAtReactivation{-1};
std::atomic<uint32_t> g_ticksAtDeactivation{0};
std::atomic<uint32_t> g_inactiveTicks{0};
uint64_t g_otherWindow = 0;
std::atomic<bool> g_refocused{false};
// X id of the main window, taken on the main thread: the worker only talks
// to the X server, never to the engine's window list.
std::atomic<uint64_t> g_mainWindowId{0};

bool refocusLater(int32_t) {
    if (!g_refocused && os::tickCount() - g_ticksAtDeactivation.load() >= 2000) {
        g_inactiveTicks = os::tickCount() - g_ticksAtDeactivation.load();
        g_refocused = quilltest::focusWindow(g_mainWindowId.load());
    }
    if (Clock::now() > g_deadline) {
        g_timedOut = true;
        App::requestQuit();
        return false;
    }
    return g_framesAtReactivation.load() < 0;
}

void onActivation(int32_t inactive) {
    if (inactive == 1 && g_framesAtDeactivation < 0) {
        g_framesAtDeactivation = g_frames;
        g_ticksAtDeactivation = os::tickCount();
        g_mainWindowId = os::nativeWindowId(App::getHwnd());
        App::startWorker(refocusLater);
    } else if (inactive == 0 && g_framesAtDeactivation >= 0 && g_framesAtReactivation < 0) {
        g_framesAtReactivation = g_frames;
    }
}

int32_t focusAwayThenBack() {
    ++g_frames;
    if (g_frames == 3) quilltest::focusWindow(g_otherWindow);
    if (g_framesAtReactivation >= 0) App::requestQuit();
    guard();
    return 0;
}

TEST_F(RunLoop, NoFrameRunsWhileTheWindowIsInactive) {
    ASSERT_TRUE(quilltest::openGlWindow());
    g_otherWindow = quilltest::createPlainWindow(64, 64);
    ASSERT_NE(g_otherWindow, 0u);
    ASSERT_TRUE(quilltest::focusWindow(os::nativeWindowId(App::getHwnd())));
    quilltest::pumpMessages();
    App::setActivationCallback(onActivation);
    os::useManualClock(true);
    os::setManualTicks(1000);
    int32_t rc = run(focusAwayThenBack);
    os::useManualClock(false);
    App::setActivationCallback(nullptr);
    quilltest::destroyPlainWindow(g_otherWindow);
    ASSERT_EQ(rc, 0);
    ASSERT_FALSE(g_timedOut);
    ASSERT_GE(g_framesAtDeactivation.load(), 3);
    EXPECT_EQ(g_framesAtReactivation.load(), g_framesAtDeactivation.load());
    EXPECT_GE(g_inactiveTicks.load(), 2000u);  // at least 40 passes slept inactive
    EXPECT_EQ(g_frames, g_framesAtReactivation + 1);
    EXPECT_EQ(App::isInactive(), 0);
}

}  // namespace
