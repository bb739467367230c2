/*
 * Gives graphics tests one shared window and a known GL state. openGlWindow tries to open the
 * window once per process and remembers the outcome, so a failure is not retried. SetUp then
 * resets camera, lights, projection and GL switches, because tests share one context and would
 * otherwise inherit each other's settings.
 */
#include "tests/support/GlTestWindow.h"

#include <GL/gl.h>

#include <cstdlib>

#include "engine/graphics/Renderer.h"
#include "engine/platform/App.h"
#include "engine/platform/Camera.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/Light.h"
#include "engine/platform/Screen.h"

namespace quilltest {

bool openGlWindow() {
    static int state = 0;  // 0 not tried, 1 open, -1 failed
    if (state == 0) {
        Screen::setSize(480, 272);
        state = initRenderer() ? 1 : -1;
        // The antialiasing search's first window set it on its destruction.
        App::setQuitFlag(0);
        pumpMessages();
    }
    return state == 1;
}

void GlTest::SetUp() {
    ASSERT_TRUE(openGlWindow()) << "no main window / GL context (is an X display running?)";
    Renderer* r = App::getRenderer();
    ASSERT_NE(r, nullptr);
    Camera::setCurrent(nullptr);
    Light::setLightingEnabled(0);
    for (uint16_t n = 1; n <= 8; ++n) Light::get(n)->setEnabled(0);
    r->setViewport(Screen::getWidth(), Screen::getHeight());
    r->setPerspective(75.0f, 1.7777778f, 0.1f, 1000.0f);
    glDisable(GL_LIGHTING);
    for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Empties the error queue, so that a test checking glGetError sees only its own errors.
    while (glGetError() != GL_NO_ERROR) {}
}

void pumpMessages(int passes) {
    for (int i = 0; i < passes; ++i) App::handlePendingMessage();
}

std::array<uint8_t, 4> readPixel(int x, int y) {
    std::array<uint8_t, 4> px{};
    // Reads the back buffer, so call it before the buffers are swapped; y counts from the bottom
    // row.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

int runCommand(const std::string& command) { return std::system(command.c_str()); }

}  // namespace quilltest
