// Meshes and boxes drawn through the GL renderer: textured, lit, hidden by
// a faint material; checked on the pixels.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/App.h"
#include "engine/platform/Camera.h"
#include "engine/platform/Light.h"
#include "tests/support/GlTestWindow.h"

namespace {

class MeshGl : public quilltest::GlTest {
protected:
    void SetUp() override {
        quilltest::GlTest::SetUp();
        Mesh::setDrawRenderer(nullptr);
        Texture::setDefaultFilter(0);
        camera.setEye(ORVA_Float3{0, 0, -2});
        Camera::setCurrent(&camera);
    }
    void TearDown() override {
        Camera::setCurrent(nullptr);
        Light::setLightingEnabled(0);
        Light::get(1)->setEnabled(0);
    }
    static void expectPixel(int x, int y, int r, int g, int b, int tolerance, const std::string& what) {
        const auto px = quilltest::readPixel(x, y);
        EXPECT_NEAR(px[0], r, tolerance) << what;
        EXPECT_NEAR(px[1], g, tolerance) << what;
        EXPECT_NEAR(px[2], b, tolerance) << what;
    }
    // Square from (-1, -1) to (1, 1) at z = 0 with the given normal z and
    // texture rectangle s 0..s1, t t0..1 (top edge at t = 1).
    static void buildSquare(Mesh& m, float nz, float s1 = 1, float t0 = 0) {
        const MeshVertex v[6] = {
            {0, 1, 0, 0, nz, -1, 1, 0}, {0, t0, 0, 0, nz, -1, -1, 0}, {s1, t0, 0, 0, nz, 1, -1, 0},
            {0, 1, 0, 0, nz, -1, 1, 0}, {s1, t0, 0, 0, nz, 1, -1, 0}, {s1, 1, 0, 0, nz, 1, 1, 0},
        };
        ASSERT_TRUE(m.copyVertices(v, 6));
    }
    Camera camera;
};

TEST_F(MeshGl, TexturedSquareShowsThePictureUpright) {
    // 2 x 2 picture padded into 8 x 8: red, green over blue, white.
    Image img;
    ASSERT_TRUE(img.create(2, 2));
    unsigned* p = img.getPixels();
    p[0] = Image::pixelWord(0xFFFF0000u);
    p[1] = Image::pixelWord(0xFF00FF00u);
    p[2] = Image::pixelWord(0xFF0000FFu);
    p[3] = Image::pixelWord(0xFFFFFFFFu);
    Texture tex;
    ASSERT_TRUE(tex.fromImage(&img));
    Material mat;
    mat.setTexture(&tex);
    ASSERT_NE(tex.getId(), 0u);
    Mesh m;
    buildSquare(m, 1, 2.0f / 8, 1 - 2.0f / 8);  // the picture's corner of the texture
    m.setMaterial(&mat);
    App::getRenderer()->beginFrame();
    m.draw();
    // The square spans about 88 pixels either side of the centre (240, 136).
    expectPixel(240 - 44, 136 + 44, 255, 0, 0, 2, "top left");
    expectPixel(240 + 44, 136 + 44, 0, 255, 0, 2, "top right");
    expectPixel(240 - 44, 136 - 44, 0, 0, 255, 2, "bottom left");
    expectPixel(240 + 44, 136 - 44, 255, 255, 255, 2, "bottom right");
    expectPixel(240 + 120, 136, 0, 0, 0, 0, "outside");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MeshGl, LitByADirectionalLightFacingItOrNot) {
    Light::setLightingEnabled(1);
    Light* l = Light::get(1);
    l->setEnabled(1);
    l->setDirectional(1);
    l->setPosition(ORVA_Float3{0, 0, 10});
    l->setAmbient(ORVA_Float3{0, 0, 0});
    l->setDiffuse(ORVA_Float3{0.5f, 0.5f, 0.5f});
    // Material colours track ambient and diffuse: 0.2 of GL's global
    // ambient, plus the light's 0.5 when the normal faces it.
    struct Case {
        float nz;
        ORVA_Float3 colour;
        int r, g, b;
    } cases[] = {{1, {1, 1, 0}, 178, 178, 0}, {-1, {0, 1, 1}, 0, 51, 51}, {1, {0, 0, 1}, 0, 0, 178}};
    for (const Case& c : cases) {
        Mesh m;
        buildSquare(m, c.nz);
        Material mat;
        mat.setColour(c.colour);
        m.setMaterial(&mat);
        App::getRenderer()->beginFrame();
        m.draw();
        expectPixel(240, 136, c.r, c.g, c.b, 3, "normal z " + std::to_string(c.nz));
    }
}

TEST_F(MeshGl, TurnedBoxShowsTwoFacesEquallyLit) {
    Light::setLightingEnabled(1);
    Light* l = Light::get(1);
    l->setEnabled(1);
    l->setDirectional(1);
    l->setPosition(ORVA_Float3{0, 0, 1});
    l->setAmbient(ORVA_Float3{0, 0, 0});
    l->setDiffuse(ORVA_Float3{0.5f, 0.5f, 0.5f});
    camera.setEye(ORVA_Float3{0, 0, -6});
    Mesh box;
    ASSERT_TRUE(box.buildUnitBox());
    box.setRotation(ORVA_Float3{0, 45, 0});
    Material red;
    red.setColour(ORVA_Float3{1, 0, 0});
    box.setMaterial(&red);
    App::getRenderer()->beginFrame();
    box.draw();
    // Faces +Z and +X, each 45 degrees from the light: 0.2 + 0.5 * 0.707.
    const int lit = int(255 * (0.2 + 0.5 * 0.70710678) + 0.5);
    expectPixel(240 - 20, 136, lit, 0, 0, 3, "left face");
    expectPixel(240 + 20, 136, lit, 0, 0, 3, "right face");
    // The box is about 1.41 wide at depth 6: 1.41 / (6 * tan 37.5) * 136 = 42 pixels.
    expectPixel(240 - 70, 136, 0, 0, 0, 0, "beside the box");
    expectPixel(240, 136 + 60, 0, 0, 0, 0, "above the box");
    expectPixel(240, 136 + 30, lit, 0, 0, 3, "within the box's height");
}

TEST_F(MeshGl, FaintMaterialHidesTheMeshAndNoMaterialDrawsWhite) {
    Mesh m;
    buildSquare(m, 1);
    App::getRenderer()->beginFrame();
    m.draw();
    expectPixel(240, 136, 255, 255, 255, 0, "no material");

    Material faint;
    faint.setAlpha(0.04f);
    m.setMaterial(&faint);
    App::getRenderer()->beginFrame();
    m.draw();
    expectPixel(240, 136, 0, 0, 0, 0, "alpha 0.04");

    faint.setAlpha(0.05f);  // blended: about 5 % of white
    App::getRenderer()->beginFrame();
    m.draw();
    expectPixel(240, 136, 13, 13, 13, 2, "alpha 0.05");
}

}  // namespace
