// GLRenderer::init failing after its window exists: the driver refuses to
// make the GL context, or to bind it (a fault the OS layer injects). The
// failed init leaves no window, no context and no binding behind, and the
// next init starts afresh.
#include <gtest/gtest.h>

#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/GLRenderer.h"
#include "engine/graphics/Renderer.h"
#include "engine/platform/Screen.h"

namespace {

void expectNothingLeft() {
    EXPECT_EQ(os::windowCount(), 0);
    EXPECT_EQ(App::getHwnd(), nullptr);
    EXPECT_EQ(App::getHdc(), nullptr);
    EXPECT_EQ(GLRenderer::getContext(), nullptr);
    EXPECT_FALSE(os::isGLContextCurrent());
}

TEST(RendererInitFailure, RefusedContextTakesTheWindowDownAndTheNextInitWorks) {
    Screen::setSize(480, 272);
    for (os::GLFault fault : {os::GLFault::kCreate, os::GLFault::kBind}) {
        SCOPED_TRACE(fault == os::GLFault::kCreate ? "context creation" : "context binding");
        // From the second round on, a shut-down renderer's window stands too.
        os::failNextGLContext(fault);
        EXPECT_FALSE(initRenderer());
        expectNothingLeft();
        App::setQuitFlag(0);  // the window's destruction set it

        ASSERT_TRUE(initRenderer());
        EXPECT_EQ(os::windowCount(), 1);
        EXPECT_NE(GLRenderer::getContext(), nullptr);
        EXPECT_TRUE(os::isGLContextCurrent());
        App::getRenderer()->shutdown();
    }
}

int32_t noFrameExpected() {
    ADD_FAILURE() << "a frame ran without a renderer";
    App::requestQuit();
    return 0;
}

TEST(RendererInitFailure, RunLoopEndsWith4AndLeavesNothing) {
    Screen::setSize(480, 272);
    char prog[] = "quillomir";
    char* argv[] = {prog, nullptr};
    os::failNextGLContext(os::GLFault::kBind);
    EXPECT_EQ(App::run(1, argv, nullptr, noFrameExpected, nullptr), 4);
    expectNothingLeft();
    App::setQuitFlag(0);
}

}  // namespace
