// The run loop without any display: exit code 4 and no game callback.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/GLRenderer.h"

namespace {

// Shared by all three callbacks, so a single zero shows that none of them ran.
int g_calls = 0;
int32_t onInit() {
    ++g_calls;
    return 0;
}
int32_t onFrame() {
    ++g_calls;
    return 0;
}
void onShutdown() { ++g_calls; }

TEST(NoDisplay, RunReturns4WithoutCallingAnyCallbackAndRetriesCleanly) {
    // With these unset no display is named, and no SDL driver is forced from outside that could
    // let the run succeed.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    char prog[] = "quillomir";
    char* argv[] = {prog, nullptr};
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(App::run(1, argv, onInit, onFrame, onShutdown), 4) << attempt;
        EXPECT_EQ(g_calls, 0);
        EXPECT_EQ(App::getHwnd(), nullptr);
        EXPECT_EQ(GLRenderer::getContext(), nullptr);
        EXPECT_EQ(GLRenderer::instance()->isInitialised(), 0);  // a later run tries again
        EXPECT_EQ(os::windowCount(), 0);
    }
    // The renderer pointer stays set after a failed run; only window and context are gone.
    EXPECT_EQ(App::getRenderer(), GLRenderer::instance());
}

}  // namespace
