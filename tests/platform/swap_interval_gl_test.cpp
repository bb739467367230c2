// The main window's context waits for the display's refresh: the swap
// interval is read back from the driver (GLX), where it reports one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/os/Window.h"
#include "engine/platform/GLExtensions.h"
#include "tests/support/GlTestWindow.h"

namespace {

// Reads the swap interval of the current context in two ways and expects them to agree: through
// SDL, then through the GLX function that belongs to the extension found. The extension list
// decides which values are right, and the test is skipped when neither control extension is
// present.
class SwapInterval : public quilltest::GlTest {};

constexpr int GLX_SWAP_INTERVAL = 0x20F1;    // GLX_SWAP_INTERVAL_EXT
constexpr int GLX_LATE_SWAPS_TEAR = 0x20F3;  // GLX_LATE_SWAPS_TEAR_EXT

TEST_F(SwapInterval, VerticalSyncIsAskedForWhenTheContextIsMade) {
    ASSERT_STREQ(os::glWindowSystem(), "GLX");
    const char* ext = os::glWindowSystemExtensions();
    const bool extControl = extensionListHas(ext, "GLX_EXT_swap_control");
    const bool mesaControl = extensionListHas(ext, "GLX_MESA_swap_control");
    const bool tear = extensionListHas(ext, "GLX_EXT_swap_control_tear");
    std::printf("swap control: EXT %d, MESA %d, tear %d; SDL reads %d\n", extControl, mesaControl, tear,
                SDL_GL_GetSwapInterval());
    if (!extControl && !mesaControl) GTEST_SKIP() << "the driver reports no swap interval";
    // SDL reads the driver's value back (negative: adaptive).
    EXPECT_EQ(SDL_GL_GetSwapInterval(), tear ? -1 : 1);
    if (extControl) {
        using GetDisplay = void* (*)();
        using GetDrawable = unsigned long (*)();
        using QueryDrawable = void (*)(void*, unsigned long, int, unsigned int*);
        auto dpy = reinterpret_cast<GetDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
        auto drawable = reinterpret_cast<GetDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
        auto query = reinterpret_cast<QueryDrawable>(SDL_GL_GetProcAddress("glXQueryDrawable"));
        ASSERT_TRUE(dpy && drawable && query);
        // Starting from 0 makes a query that writes nothing fail the checks for 1.
        unsigned int interval = 0, late = 0;
        query(dpy(), drawable(), GLX_SWAP_INTERVAL, &interval);
        EXPECT_EQ(interval, 1u);
        if (tear) {
            query(dpy(), drawable(), GLX_LATE_SWAPS_TEAR, &late);
            EXPECT_EQ(late, 1u);
        }
    } else {
        using GetMesa = int (*)();
        // The MESA function takes no display or drawable; it answers for the current context.
        auto get = reinterpret_cast<GetMesa>(SDL_GL_GetProcAddress("glXGetSwapIntervalMESA"));
        ASSERT_NE(get, nullptr);
        EXPECT_EQ(get(), 1);
    }
}

}  // namespace
