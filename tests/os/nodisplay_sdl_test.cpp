// Without a display the layer refuses to start video, unless a driver is
// chosen explicitly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/os/Window.h"

namespace {

// SDL reads these variables to choose a driver; a leftover SDL_VIDEODRIVER would count as an
// explicit choice.
void unsetDisplay() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
}

TEST(NoDisplay, VideoDoesNotFallBackToAnInvisibleDriver) {
    unsetDisplay();
    EXPECT_FALSE(os::initVideo());
    EXPECT_FALSE(os::isVideoInitialised());
    os::WindowDesc d;
    // Without OpenGL, a failure to create the window cannot come from a missing GL context.
    d.opengl = false;
    EXPECT_EQ(os::createWindow(d), nullptr);
    EXPECT_EQ(os::windowCount(), 0);
    // Starts at -1 to show that the failed call writes 0.
    int32_t w = -1, h = -1;
    EXPECT_FALSE(os::getScreenSize(&w, &h));
    EXPECT_EQ(w, 0);
}

TEST(NoDisplay, OffscreenDriverWhenChosenExplicitly) {
    unsetDisplay();
    os::setVideoDriver("offscreen");
    ASSERT_TRUE(os::initVideo());
    EXPECT_STREQ(os::videoDriverName(), "offscreen");
    os::WindowDesc d;
    d.opengl = false;
    os::Window* win = os::createWindow(d);
    EXPECT_NE(win, nullptr);
    os::destroyWindow(win);
    // Clears the choice so that it does not carry over to later tests.
    os::setVideoDriver(nullptr);
}

}  // namespace
