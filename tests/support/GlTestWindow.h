#pragma once
// Shared helpers for tests that need the engine's real main window and GL
// context under the (virtual) X display.
//
//   class MyTest : public quilltest::GlTest {};   // window once per process
//   TEST_F(MyTest, Something) { ... GL calls ... }
//
// The window is made by the engine itself (initRenderer) with the Screen
// settings in force at the first call: 480 by 272, antialiasing as the test
// program set it before (off unless Screen::setAntialiasing was called).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace quilltest {

// Makes the GLRenderer current and initialised once per process; true
// while the main window and its context stand.
bool openGlWindow();

// Fixture: SetUp opens the window (fails the test when it cannot) and puts
// back the state that GLRenderer::init leaves: viewport 480 x 272, the
// 75-degree perspective, identity model-view, no camera, lighting off,
// every light disabled, white colour, depth test and blending on.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// Dispatches every pending message of the main window through the
// engine's window procedure (a few passes of App::handlePendingMessage).
void pumpMessages(int passes = 50);

// RGBA of one pixel of the back buffer (origin bottom left).
std::array<uint8_t, 4> readPixel(int x, int y);

// Runs a shell command; its exit status, or -1.
int runCommand(const std::string& command);

}  // namespace quilltest
