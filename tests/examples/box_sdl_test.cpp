// The program of README.md's "Your own game" (examples/box.cpp) under the
// virtual display: its window shows the textured box turning, frame after
// frame, and a real Escape key press (xdotool, through XTEST) ends it with
// exit code 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "tests/support/ChildSanitizer.h"
#include "tests/support/GlTestWindow.h"
#include "tests/support/X11Tools.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Counts {
    int orange = 0, blue = 0, black = 0;
};

// The box's two colours and the cleared background among the pixels.
Counts count(const std::vector<uint32_t>& px) {
    Counts c;
    for (uint32_t p : px) {
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        if (r > 200 && g > 100 && g < 160 && b < 60) ++c.orange;
        if (r < 40 && g > 16 && g < 48 && b > 80 && b < 112) ++c.blue;
        if (r < 8 && g < 8 && b < 8) ++c.black;
    }
    return c;
}

TEST(ExampleBox, ShowsTheTurningBoxAndQuitsOnEscape) {
    const pid_t pid = fork();
    if (pid == 0) {
        quilltest::prepareChildSanitizer();
        execl(QUILL_EXAMPLE_BOX_PATH, QUILL_EXAMPLE_BOX_PATH, static_cast<char*>(nullptr));
        _exit(121);
    }
    ASSERT_GT(pid, 0);
    const uint64_t xid = quilltest::findWindowByTitle("Box", 20000);
    if (xid == 0) kill(pid, SIGKILL);
    ASSERT_NE(xid, 0u) << "no window";

    // A few frames: the box covers part of the window in both colours, the
    // rest is the cleared background, and the picture changes as it turns.
    std::vector<uint32_t> first, now;
    int w = 0, h = 0, changes = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (changes < 3 && Clock::now() < deadline) {
        now = quilltest::windowPixels(xid, &w, &h);
        const Counts c = count(now);
        if (c.orange > 500 && c.blue > 500 && c.black > int(now.size()) / 2) {
            if (!first.empty() && now != first) ++changes;
            first = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_EQ(changes, 3) << "the textured box was not seen turning";

    // Still running until Escape.
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0);
    ASSERT_TRUE(quilltest::focusWindow(xid));
    EXPECT_EQ(quilltest::runCommand("xdotool key --delay 30 Escape"), 0);
    pid_t r = 0;
    for (int i = 0; i < 1000 && (r = waitpid(pid, &status, WNOHANG)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (r != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "Escape did not end the program";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(quilltest::childSanitizerReport(pid), "");
}

}  // namespace
