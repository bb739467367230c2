// The game's antialiasing request (8 samples) under the virtual display,
// whose GLX offers 4-sample formats only.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/GLExtensions.h"
#include "engine/platform/Screen.h"
#include "tests/support/GlTestWindow.h"

namespace {

class Antialiasing : public quilltest::GlTest {
protected:
    static void SetUpTestSuite() {
        Screen::setAntialiasing(1, 8);
        // Asked for before any window exists: the window still gets the size.
        Screen::fitWindow(480, 272);
    }
};

TEST_F(Antialiasing, EightRequestedGivesAFourSampleContext) {
    GLint buffers = 0, samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(buffers, 1);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(Screen::getSamples(), 8);  // the request is kept
    EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
    // The first pass's window and every probe were torn down.
    EXPECT_EQ(os::windowCount(), 1);
    EXPECT_EQ(Screen::getClientWidth(), 480);
    EXPECT_EQ(Screen::getClientHeight(), 272);
}

TEST_F(Antialiasing, SearchTriesEvenCountsDownToTwoAndEndsForAnyCount) {
    int32_t format = -1;
    struct Case {
        uint16_t samples;
        uint16_t found;
    } cases[] = {{8, 4}, {6, 4}, {4, 4}, {2, 2}, {7, 3}, {1, 0}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(findMultisampleFormat(App::getHwnd(), c.samples, &format), c.found) << c.samples;
        EXPECT_EQ(format, c.found) << c.samples;
    }
    EXPECT_EQ(os::windowCount(), 1);
    EXPECT_NE(os::currentSamples(), 0);  // the main context is current again
}

TEST_F(Antialiasing, ProbesOfTheLayer) {
    os::GLFormat f;
    f.colorBits = 24;
    f.alphaBits = 8;
    f.samples = 8;
    EXPECT_FALSE(os::probeGLFormat(f));
    f.samples = 4;
    EXPECT_TRUE(os::probeGLFormat(f));
    f.samples = 0;
    EXPECT_TRUE(os::probeGLFormat(f));
}

}  // namespace
