// Client sizes no window can have: the run ends with 4, as for any window
// that cannot be made, with no crash and no X error. Each run is a process
// of its own, so a crash or an X error (which ends the process) shows as
// such instead of taking the test program down.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/Screen.h"
#include "tests/support/ChildProcess.h"

namespace {

int g_frames = 0;
int32_t countFrame() {
    ++g_frames;
    App::requestQuit();
    return 0;
}

int runWithSize(int32_t width, int32_t height) {
    Screen::setSize(width, height);
    int r = App::run(0, nullptr, nullptr, countFrame, nullptr);
    // No frame ran and nothing was left standing.
    if (r == 4 && (g_frames != 0 || os::windowCount() != 0 || App::getHwnd())) return 99;
    return r;
}

TEST(ImpossibleSize, RunEndsWith4WithoutCrashOrXError) {
    struct Case {
        int32_t w, h;
    } cases[] = {{-1, -1}, {2147483647, 2147483647}, {100000, 100000}, {-5, 300}, {0, 300}, {300, 0}, {32768, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        const quilltest::ChildResult o = quilltest::runChild([&c] { return runWithSize(c.w, c.h); }, -1, 2);
        EXPECT_EQ(o.exitCode, 4);
        EXPECT_EQ(o.out.find("X Error"), std::string::npos) << o.out;
    }
}

TEST(ImpossibleSize, BeyondWhatTheGlCanDrawEndsWith4AndAGoodSizeStillRuns) {
    const quilltest::ChildResult o = quilltest::runChild(
        [] {
            // A good size first: the run works, and the GL's own limit is read.
            if (runWithSize(320, 200) != 0 || g_frames != 1) return 10;
            GLint dims[2] = {0, 0};
            glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
            GLRenderer::instance()->shutdown();
            std::fprintf(stderr, "viewport limit %d x %d\n", dims[0], dims[1]);
            if (dims[0] <= 0 || dims[0] >= 32767) return 0;  // nothing between the GL's limit and the window system's
            g_frames = 0;
            int r = runWithSize(dims[0] + 1, 64);
            if (r != 4) return 20 + r;
            GLRenderer::instance()->shutdown();
            g_frames = 0;
            return runWithSize(320, 200) == 0 && g_frames == 1 ? 0 : 30;  // and a good size again
        },
        -1, 2);
    EXPECT_EQ(o.exitCode, 0) << o.out;
    EXPECT_EQ(o.out.find("X Error"), std::string::npos) << o.out;
    std::printf("%s", o.out.c_str());
}

}  // namespace
