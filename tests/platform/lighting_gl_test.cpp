// What the renderer's beginFrame makes of the lights and the camera, read
// back from GL state and pixels under the virtual display.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "engine/graphics/Renderer.h"
#include "engine/platform/App.h"
#include "engine/platform/Camera.h"
#include "engine/platform/Light.h"
#include "tests/support/GlTestWindow.h"

namespace {

class Lighting : public quilltest::GlTest {
protected:
    void TearDown() override {
        Light::setLightingEnabled(0);
        for (uint16_t n = 1; n <= 8; ++n) {
            Light::get(n)->setEnabled(0);
            Light::get(n)->setPosition(ORVA_Float3{0, 0, 0});
        }
        Camera::setCurrent(nullptr);
    }

    // Brightness of a white quad facing +Z at depth 2, drawn after beginFrame.
    static int quadBrightness() {
        App::getRenderer()->beginFrame();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_BLEND);
        glBegin(GL_QUADS);
        glNormal3f(0, 0, 1);
        glVertex3f(-1, -1, -2);
        glVertex3f(1, -1, -2);
        glVertex3f(1, 1, -2);
        glVertex3f(-1, 1, -2);
        glEnd();
        glFinish();
        return quilltest::readPixel(240, 136)[0];
    }
};

TEST_F(Lighting, UntouchedLightsSendNothingAndOnlyFlagOneCounts) {
    Light::setLightingEnabled(1);
    Light::get(2)->setEnabled(2);  // counts as off
    App::getRenderer()->beginFrame();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
    Light::setLightingEnabled(2);
    App::getRenderer()->beginFrame();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(Lighting, LightOneAtPlusZLightsTheSceneFromPlusZAsADirection) {
    Camera cam;  // a new camera: identity view
    Camera::setCurrent(&cam);
    Light::setLightingEnabled(1);
    Light* l = Light::get(1);
    l->setEnabled(1);
    l->setPosition(ORVA_Float3{0, 0, 10});
    int front = quadBrightness();
    GLfloat p[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, p);
    EXPECT_FLOAT_EQ(p[2], 10.0f);
    EXPECT_FLOAT_EQ(p[3], 0.0f);  // directional
    l->setPosition(ORVA_Float3{0, 0, -10});
    int back = quadBrightness();
    EXPECT_GT(front, 200);
    EXPECT_LT(back, 100);
    Light::setLightingEnabled(0);
    EXPECT_EQ(quadBrightness(), 255);  // unlit: plain white
}

}  // namespace
