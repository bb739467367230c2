// The GL renderer against a real context under the display, read back from
// GL state. Antialiasing is off in this program.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Texture.h"
#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/Camera.h"
#include "engine/platform/GLExtensions.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/Light.h"
#include "engine/platform/Screen.h"
#include "engine/platform/WindowProc.h"
#include "tests/support/GlTestWindow.h"
#include "tests/support/X11Tools.h"

namespace {

using M4 = std::array<float, 16>;  // column after column, as GL keeps it

// Column-major order puts element (row, column) at index column * 4 + row.
M4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Returns a * b, so b acts on a vertex first. Chained from left to right, this matches a sequence
// of GL calls, each of which multiplies the current matrix on its right.
M4 mul(const M4& a, const M4& b) {
    M4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

M4 translation(float x, float y, float z) {
    M4 m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

M4 scaling(float x, float y, float z) {
    M4 m = identity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return m;
}

// Builds the same matrix as glRotate about one axis. For axis 2 (Z), i = 0 and j = 1: elements 0
// and 5 get the cosine, 1 the sine and 4 its negative. Taking i and j cyclically keeps the sign
// right for Y too.
M4 rotation(float deg, int axis) {
    float a = deg * 3.14159265358979f / 180.0f, c = std::cos(a), s = std::sin(a);
    M4 m = identity();
    int i = (axis + 1) % 3, j = (axis + 2) % 3;  // the plane the axis turns
    m[i * 4 + i] = c;
    m[j * 4 + j] = c;
    m[i * 4 + j] = s;
    m[j * 4 + i] = -s;
    return m;
}

// Matches glRotate calls for X, Y and Z in that order; a vertex is therefore turned about Z first.
M4 eulerXYZ(const ORVA_Float3& a) { return mul(mul(rotation(a.x, 0), rotation(a.y, 1)), rotation(a.z, 2)); }

M4 getMatrix(GLenum which) {
    M4 m{};
    glGetFloatv(which, m.data());
    return m;
}

void expectNear(const M4& got, const M4& want, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " element " << i;
}

class RendererGl : public quilltest::GlTest {
protected:
    Renderer* r() { return App::getRenderer(); }
};

TEST_F(RendererGl, WindowAndSingleSampleFramebufferWhenAntialiasingIsOff) {
    EXPECT_EQ(Screen::getClientWidth(), 480);
    EXPECT_EQ(Screen::getClientHeight(), 272);
    GLint buffers = -1;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    EXPECT_EQ(buffers, 0);
    EXPECT_EQ(os::windowCount(), 1);
    EXPECT_STREQ(os::videoDriverName(), "x11");
    // A second init returns at once and makes nothing.
    os::Window* w = App::getHwnd();
    EXPECT_TRUE(r()->init());
    // Same handle and still one window: the second init did not replace it.
    EXPECT_EQ(App::getHwnd(), w);
    EXPECT_EQ(os::windowCount(), 1);
}

TEST_F(RendererGl, FixedFunctionStateAfterInit) {
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // Scaling the model-view changes the length of normals as well, and lighting needs unit
    // normals.
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    GLint v = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    EXPECT_EQ(v, GL_LEQUAL);
    glGetIntegerv(GL_BLEND_SRC, &v);
    EXPECT_EQ(v, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &v);
    EXPECT_EQ(v, GL_ONE_MINUS_SRC_ALPHA);
}

// Width and height are raised independently: -5 by 300 becomes 1 by 300. GL rejects negative sizes
// with an error and would keep the old viewport.
TEST_F(RendererGl, ViewportRaisesValuesBelowOneToOne) {
    struct Case {
        int32_t w, h, ew, eh;
    } cases[] = {{0, 0, 1, 1}, {-5, 300, 1, 300}, {480, 272, 480, 272}, {7, -1, 7, 1}};
    for (const Case& c : cases) {
        r()->setViewport(c.w, c.h);
        GLint vp[4] = {-1, -1, -1, -1};
        glGetIntegerv(GL_VIEWPORT, vp);
        EXPECT_EQ(vp[0], 0);
        EXPECT_EQ(vp[1], 0);
        EXPECT_EQ(vp[2], c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(vp[3], c.eh) << c.w << "x" << c.h;
    }
}

TEST_F(RendererGl, SizeMessageOfAMinimisedWindowGivesOneByOne) {
    // A minimised window reports 0 by 0, which goes through the same lower limit of 1.
    windowProc(App::getHwnd(), os::MSG_SIZE, 0, 0);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 1);
    EXPECT_EQ(vp[3], 1);
    // The size is packed into one value, width in the low 16 bits and height in the next 16.
    windowProc(App::getHwnd(), os::MSG_SIZE, 0, 300 | (200 << 16));
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 300);
    EXPECT_EQ(vp[3], 200);
}

// Z takes no part in the decision: {2, 2, 0} is applied and flattens the depth, while one bad X or
// Y drops the whole scale.
TEST_F(RendererGl, ScaleOnlyWhenXAndYArePositive) {
    struct Case {
        ORVA_Float3 s;
        bool applied;
    } cases[] = {{{0, 2, 2}, false}, {{2, -1, 2}, false}, {{-1, -1, 1}, false}, {{2, 2, 0}, true}, {{1, 3, 4}, true}};
    for (const Case& c : cases) {
        // scale multiplies the current matrix, so each case has to start from identity.
        glLoadIdentity();
        r()->scale(c.s);
        M4 want = c.applied ? scaling(c.s.x, c.s.y, c.s.z) : identity();
        expectNear(getMatrix(GL_MODELVIEW_MATRIX), want, "scale");
    }
}

TEST_F(RendererGl, ProjectionIsTheSeventyFiveDegreePerspective) {
    const float fovy = 75.0f, aspect = 1.7777778f, n = 0.1f, f = 1000.0f;
    // The angle is halved: 75 * pi / 360 is 37.5 degrees in radians, so cot is about 1.3032 and
    // element 0 about 0.7331.
    const float cot = 1.0f / std::tan(fovy * 3.14159265358979f / 360.0f);
    M4 want{};
    want[0] = cot / aspect;
    want[5] = cot;
    want[10] = (f + n) / (n - f);
    // Puts -z into w, so points in front of the viewer have negative z and are divided by their
    // distance.
    want[11] = -1;
    want[14] = 2 * f * n / (n - f);
    expectNear(getMatrix(GL_PROJECTION_MATRIX), want, "projection");
    EXPECT_FLOAT_EQ(r()->getFovy(), 75.0f);
    EXPECT_FLOAT_EQ(r()->getAspect(), 1.7777778f);
}

TEST_F(RendererGl, SetMaterialNullAndTranslucentRed) {
    // Null selects the defaults: opaque white, black specular, shininess 128 and no texture.
    r()->setMaterial(nullptr);
    GLfloat c[4], v[4], shin = 0;
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[1], 1);
    EXPECT_FLOAT_EQ(c[2], 1);
    EXPECT_FLOAT_EQ(c[3], 1);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shin);
    EXPECT_FLOAT_EQ(shin, 128);
    glGetMaterialfv(GL_BACK, GL_SPECULAR, v);
    EXPECT_FLOAT_EQ(v[0], 0);
    EXPECT_FLOAT_EQ(v[3], 1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Colour tracking lets the current colour act as the lit material's colour.
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));

    Material red;
    red.setColour(ORVA_Float3{1, 0, 0});
    red.setAlpha(0.5f);
    red.setShininess(1.0f);
    red.setEmission(ORVA_Float3{0.1f, 0.2f, 0.3f});
    r()->setMaterial(&red);
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[1], 0);
    EXPECT_FLOAT_EQ(c[2], 0);
    // Alpha travels with the current colour.
    EXPECT_FLOAT_EQ(c[3], 0.5f);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shin);
    // The scale is not passed through: a material shininess of 1 arrives in GL as 0.
    EXPECT_FLOAT_EQ(shin, 0);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, v);
    EXPECT_FLOAT_EQ(v[0], 0.1f);
    EXPECT_FLOAT_EQ(v[1], 0.2f);
    EXPECT_FLOAT_EQ(v[2], 0.3f);
    EXPECT_FLOAT_EQ(v[3], 1);  // the alpha is not part of the lighting colours
}

TEST_F(RendererGl, TexturedMaterialBindsItsTextureOnce) {
    Texture t;
    uint8_t* px = new uint8_t[8 * 8 * 4]();
    // The texture takes over the array, so there is no delete here; setTexture uploads it and
    // drops the pixel pointer.
    t.setPixels(px, 8, 8);
    Material m;
    m.setTexture(&t);
    ASSERT_NE(t.getId(), 0u);
    EXPECT_EQ(t.getPixels(), nullptr);
    uint32_t id = t.getId();
    m.setTexture(&t);
    // A second upload would make a new GL name and lose the first one.
    EXPECT_EQ(t.getId(), id);  // uploaded once
    r()->setMaterial(&m);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), id);
    t.free();
    EXPECT_FALSE(glIsTexture(id));
}

// GL calls need a current context, so freeing without one can only forget the name on the engine's
// side.
TEST_F(RendererGl, TextureFreedWithoutACurrentContextMakesNoGlCall) {
    Texture t;
    Material m;
    t.setPixels(new uint8_t[8 * 8 * 4](), 8, 8);
    m.setTexture(&t);
    uint32_t id = t.getId();
    ASSERT_NE(id, 0u);
    // A null context unbinds the current one while the window stays.
    ASSERT_TRUE(os::makeCurrent(App::getHwnd(), nullptr));
    t.free();
    EXPECT_EQ(t.getId(), 0u);
    ASSERT_TRUE(os::makeCurrent(App::getHwnd(), GLRenderer::getContext()));
    EXPECT_TRUE(glIsTexture(id));  // not deleted: no call reached GL
    // The texture object no longer knows this name, so the test has to delete it itself.
    GLuint name = id;
    glDeleteTextures(1, &name);
}

TEST_F(RendererGl, LightsOneAndThreeBecomeGlLightsZeroAndTwo) {
    Light::setLightingEnabled(1);
    // Light numbers start at 1 and GL's at 0, so light n drives GL_LIGHT0 + n - 1.
    Light* l1 = Light::get(1);
    Light* l3 = Light::get(3);
    l1->setEnabled(1);
    l1->setPosition(ORVA_Float3{0, 0, 10});
    l1->setDiffuse(ORVA_Float3{0.5f, 0.25f, 1});
    l3->setEnabled(1);
    l3->setDirectional(0)->setPosition(ORVA_Float3{1, 2, 3});
    Light::get(2)->setEnabled(2);  // only 1 enables
    // The settings are sent to GL by beginFrame, so GL state is read only after it.
    r()->beginFrame();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(glIsEnabled(GL_LIGHT0 + i) != 0, i == 0 || i == 2) << "GL light " << i;
    GLfloat p[4], d[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, p);
    EXPECT_FLOAT_EQ(p[2], 10);
    // A w of 0 marks a direction and 1 a position; light 1 was never told to be directional, so
    // that is the default.
    EXPECT_FLOAT_EQ(p[3], 0);  // directional
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, d);
    EXPECT_FLOAT_EQ(d[0], 0.5f);
    EXPECT_FLOAT_EQ(d[1], 0.25f);
    EXPECT_FLOAT_EQ(d[3], 1);
    glGetLightfv(GL_LIGHT2, GL_POSITION, p);
    EXPECT_FLOAT_EQ(p[0], 1);
    EXPECT_FLOAT_EQ(p[1], 2);
    EXPECT_FLOAT_EQ(p[2], 3);
    EXPECT_FLOAT_EQ(p[3], 1);  // point light
    // The lights are shared by the whole process, so the default goes back for later tests.
    l3->setDirectional(1);

    Light::setLightingEnabled(2);  // anything but 1 is off
    r()->beginFrame();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

// GL multiplies a light's position by the model-view at the moment it is set. beginFrame must
// therefore apply the camera first, then the lights, and finally reset the matrix: 10 moved by -5
// reads back as 5.
TEST_F(RendererGl, LightPositionsAreTakenThroughTheCamera) {
    Camera cam;
    cam.setEye(ORVA_Float3{0, 0, -5});
    Camera::setCurrent(&cam);
    Light::setLightingEnabled(1);
    Light::get(1)->setEnabled(1);
    Light::get(1)->setDirectional(0);
    Light::get(1)->setPosition(ORVA_Float3{0, 0, 10});
    r()->beginFrame();
    GLfloat p[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, p);
    EXPECT_FLOAT_EQ(p[2], 5);  // eye coordinates
    expectNear(getMatrix(GL_MODELVIEW_MATRIX), identity(), "model-view after beginFrame");
    Light::get(1)->setDirectional(1);
    // The current camera is a plain pointer to a local variable and must be cleared before that
    // variable goes out of scope.
    Camera::setCurrent(nullptr);
}

TEST_F(RendererGl, CameraModes) {
    glLoadIdentity();
    applyCamera();  // no camera: nothing
    expectNear(getMatrix(GL_MODELVIEW_MATRIX), identity(), "no camera");

    Camera euler;
    euler.setEye(ORVA_Float3{0, 0, -5});
    Camera::setCurrent(&euler);
    glLoadIdentity();
    applyCamera();
    // In Euler mode the eye is used as the translation itself, not negated.
    expectNear(getMatrix(GL_MODELVIEW_MATRIX), translation(0, 0, -5), "euler");

    euler.setMode(2);  // any mode but 1 is Euler
    // In Euler mode the target holds angles in degrees, applied before the eye's translation.
    euler.setTarget(ORVA_Float3{10, 20, 30});
    glLoadIdentity();
    applyCamera();
    expectNear(getMatrix(GL_MODELVIEW_MATRIX), mul(eulerXYZ(ORVA_Float3{10, 20, 30}), translation(0, 0, -5)),
               "euler angles");

    Camera look;
    look.setMode(1);
    look.setEye(ORVA_Float3{0, 0, 5});
    Camera::setCurrent(&look);
    glLoadIdentity();
    applyCamera();
    // Look-at mode moves the world by the negated eye: an eye at +5 gives the same matrix as an
    // Euler eye at -5.
    expectNear(getMatrix(GL_MODELVIEW_MATRIX), translation(0, 0, -5), "look-at");
    Camera::setCurrent(nullptr);
}

// Checks the matrix in two stages: first the camera and parent chain alone, then a whole drawMesh
// call, by where its vertices land on screen.
TEST_F(RendererGl, CameraAndThreeLevelParentChain) {
    Camera cam;
    cam.setEye(ORVA_Float3{1, -2, -20});
    cam.setTarget(ORVA_Float3{5, 10, 0});
    Camera::setCurrent(&cam);
    Mesh root, middle, leaf;
    root.setPosition(ORVA_Float3{1, 2, 3});
    root.setRotation(ORVA_Float3{10, 20, 30});
    root.setScale(4.0f);  // a parent's scale is never applied
    middle.attach(&root, ORVA_Float3{0.5f, 0, 0});
    middle.setPosition(ORVA_Float3{0, 1, 0});
    middle.setRotation(ORVA_Float3{0, 45, 0});
    leaf.attach(&middle, ORVA_Float3{0, 0, -1});

    M4 cameraM = mul(eulerXYZ(cam.getTarget()), translation(1, -2, -20));
    // Each level contributes position, rotation and then the offset at which its child is
    // attached, from the root down. The leaf adds only its offset; its own position, rotation and
    // scale are left to drawMesh.
    M4 chain = mul(mul(mul(translation(1, 2, 3), eulerXYZ(ORVA_Float3{10, 20, 30})), translation(0.5f, 0, 0)),
                   mul(mul(translation(0, 1, 0), eulerXYZ(ORVA_Float3{0, 45, 0})), translation(0, 0, -1)));
    glLoadIdentity();
    applyCamera();
    applyParentTransforms(&leaf);
    expectNear(getMatrix(GL_MODELVIEW_MATRIX), mul(cameraM, chain), "camera and chain");

    // drawMesh issues the same, then the leaf's translation, scale and
    // rotation: the vertices land where that matrix puts them. Feedback
    // mode returns their window coordinates.
    const ORVA_Float3 pos{0.25f, 0, 0}, rot{0, 0, 90}, scl{2, 2, 2};
    // The last three numbers of a vertex are its position: the origin, one unit along X and one
    // along Y.
    MeshVertex tri[3] = {{0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 0, 0, 1, 0, 1, 0}};
    // Scale stands before rotation, as drawMesh issues them. It is equal on all axes here, so
    // swapping the two would give the same matrix and this test would not notice.
    M4 full = mul(mul(mul(getMatrix(GL_PROJECTION_MATRIX), mul(cameraM, chain)),
                      mul(translation(pos.x, pos.y, pos.z), scaling(2, 2, 2))),
                  eulerXYZ(rot));
    std::vector<GLfloat> fb(256);
    // The buffer must be given before feedback mode is entered, or GL refuses the switch.
    glFeedbackBuffer(static_cast<GLsizei>(fb.size()), GL_3D, fb.data());
    glRenderMode(GL_FEEDBACK);
    // drawMesh applies the camera itself, so it needs identity here; a camera left in the matrix
    // would count twice.
    glLoadIdentity();
    r()->drawMesh(tri, 3, nullptr, &leaf, &pos, &rot, &scl, 1);
    // Leaving feedback mode returns the number of values written, or a negative number if the
    // buffer was too small.
    GLint n = glRenderMode(GL_RENDER);
    // One triangle takes 11 values: the token, the vertex count and three times x, y, z.
    ASSERT_GE(n, 11);
    ASSERT_EQ(fb[0], GL_POLYGON_TOKEN);
    ASSERT_EQ(fb[1], 3);
    for (int i = 0; i < 3; ++i) {
        const MeshVertex& v = tri[i];
        float clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = full[row] * v.x + full[4 + row] * v.y + full[8 + row] * v.z + full[12 + row];
        // Divides by w, then maps -1..1 onto the window: 0 lands at pixel 240 of 480.
        float wx = (clip[0] / clip[3] + 1) * 0.5f * 480;
        float wy = (clip[1] / clip[3] + 1) * 0.5f * 272;
        // Clipping may reorder nothing here: the triangle is inside the view.
        EXPECT_NEAR(fb[2 + i * 3], wx, 0.05f) << "vertex " << i;
        EXPECT_NEAR(fb[3 + i * 3], wy, 0.05f) << "vertex " << i;
    }
    expectNear(getMatrix(GL_MODELVIEW_MATRIX), identity(), "drawMesh pops its matrix");
    Camera::setCurrent(nullptr);
}

TEST_F(RendererGl, MeshDrawReachesThePixelsAndNullVerticesDrawNothing) {
    Camera cam;
    cam.setEye(ORVA_Float3{0, 0, -2});
    Camera::setCurrent(&cam);
    MeshVertex tri[3] = {{0, 0, 0, 0, 1, -1, -1, 0}, {0, 0, 0, 0, 1, 1, -1, 0}, {0, 0, 0, 0, 1, 0, 1, 0}};
    r()->beginFrame();
    // Null vertices and counts of 0 or below must draw nothing and raise no GL error; the centre
    // pixel stays black.
    r()->drawMesh(nullptr, 3, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    r()->drawMesh(tri, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    r()->drawTriangles(nullptr, 3);
    r()->drawTriangles(tri, -1);
    EXPECT_EQ(quilltest::readPixel(240, 136)[0], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    Mesh m;
    ASSERT_TRUE(m.copyVertices(tri, 3));
    m.draw();
    // The triangle spans -1 to 1 at distance 2, where half the view's height is about 1.53: it
    // covers the centre but not the corner.
    auto px = quilltest::readPixel(240, 136);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(quilltest::readPixel(2, 2)[0], 0);

    Material faint;
    faint.setAlpha(0.04f);  // below 0.05: hidden
    m.setMaterial(&faint);
    r()->beginFrame();
    m.draw();
    // Blended in, white at 0.04 would leave about 10 here, so 0 shows that the mesh was skipped.
    EXPECT_EQ(quilltest::readPixel(240, 136)[0], 0);
    Camera::setCurrent(nullptr);
}

// With colour tracking the material's colour becomes its ambient and
// diffuse colour, also when the colour equals the current one.
TEST_F(RendererGl, LitMaterialColourIsTrackedEvenWhenUnchanged) {
    Camera cam;
    cam.setEye(ORVA_Float3{0, 0, -2});
    Camera::setCurrent(&cam);
    Light::setLightingEnabled(1);
    Light& l = *Light::get(1);
    // With no ambient of its own, the light adds just its diffuse part to the scene ambient.
    l.setAmbient(ORVA_Float3{0, 0, 0});
    l.setDiffuse(ORVA_Float3{0.5f, 0.5f, 0.5f});
    // Directional and along the triangle's normal, so the diffuse part arrives at full strength.
    l.setPosition(ORVA_Float3{0, 0, 10});
    l.setDirectional(1);
    l.setEnabled(1);
    MeshVertex tri[3] = {{0, 0, 0, 0, 1, -1, -1, 0}, {0, 0, 0, 0, 1, 1, -1, 0}, {0, 0, 0, 0, 1, 0, 1, 0}};
    Material grey, white;
    grey.setColour(ORVA_Float3{0.5f, 0.5f, 0.5f});
    // Going back to white after grey shows that no colour from the draw before sticks.
    for (const Material* m : {static_cast<const Material*>(&white), static_cast<const Material*>(&grey),
                              static_cast<const Material*>(&white)}) {
        r()->beginFrame();
        r()->drawMesh(tri, 3, m, nullptr, nullptr, nullptr, nullptr, 1);
        // Light 0.5 plus the scene ambient 0.2, both times the colour.
        int want = m == &white ? 178 : 89;
        // White gives (0.5 + 0.2) * 255 = 178.5 and grey half of that, 89.25; the tolerance covers
        // rounding.
        EXPECT_NEAR(quilltest::readPixel(240, 136)[0], want, 3);
    }
    l.setEnabled(0);
    Light::setLightingEnabled(0);
    Camera::setCurrent(nullptr);
}

// The edge being dragged is the one that gives way: for a left or top edge the minimum is measured
// back from the opposite side, otherwise forward from left and top. Dragging the top-left corner
// of {0, 0, 10, 10} keeps 10, 10 fixed and yields {10 - mw, 10 - mh, 10, 10}.
TEST_F(RendererGl, SizingKeepsTheMinimumWindowSize) {
    // This is the size of the whole window, so it can exceed the 480 by 272 client area.
    const int32_t mw = static_cast<int32_t>(Screen::getMinWindowWidth());
    const int32_t mh = static_cast<int32_t>(Screen::getMinWindowHeight());
    ASSERT_GE(mw, 480);
    ASSERT_GE(mh, 272);
    struct Case {
        uint32_t edge;
        os::Rect in, out;
    } cases[] = {
        // the left edge dragged inward stops with the right edge unmoved
        {os::SIZE_EDGE_LEFT, {300, 100, 500, 100 + mh}, {500 - mw, 100, 500, 100 + mh}},
        {os::SIZE_EDGE_RIGHT, {300, 100, 500, 100 + mh}, {300, 100, 300 + mw, 100 + mh}},
        {os::SIZE_EDGE_BOTTOMRIGHT, {0, 0, 10, 10}, {0, 0, mw, mh}},
        {os::SIZE_EDGE_TOP, {0, 50, mw, 60}, {0, 60 - mh, mw, 60}},
        {os::SIZE_EDGE_TOPLEFT, {0, 0, 10, 10}, {10 - mw, 10 - mh, 10, 10}},
        {os::SIZE_EDGE_BOTTOM, {0, 0, mw + 5, mh + 5}, {0, 0, mw + 5, mh + 5}},  // large enough already
    };
    for (const Case& c : cases) {
        os::Rect rc = c.in;
        // The rectangle is passed by address and corrected in place; 1 tells the caller that it
        // was handled.
        EXPECT_EQ(windowProc(App::getHwnd(), os::MSG_SIZING, c.edge, reinterpret_cast<intptr_t>(&rc)), 1);
        EXPECT_EQ(rc.left, c.out.left) << c.edge;
        EXPECT_EQ(rc.top, c.out.top) << c.edge;
        EXPECT_EQ(rc.right, c.out.right) << c.edge;
        EXPECT_EQ(rc.bottom, c.out.bottom) << c.edge;
    }
}

// A resize from outside that takes the left edge below the minimum (as a
// window manager that ignores the size hints would) is undone by moving the
// left edge back: the right edge stays where it was.
TEST_F(RendererGl, LeftEdgeResizeBelowTheMinimumIsUndoneWithTheRightEdgeKept) {
    os::Window* w = App::getHwnd();
    os::Rect before{};
    ASSERT_TRUE(os::getWindowRect(w, &before));
    // Moves the left edge right by 150 and narrows by the same amount, so the right edge stays
    // put.
    ASSERT_TRUE(quilltest::moveResizeWindow(os::nativeWindowId(w), before.left + 150, before.top,
                                            before.right - before.left - 150, before.bottom - before.top));
    os::Rect after{};
    int32_t cw = 0, ch = 0;
    // The window system answers in its own time, so this polls for at least two seconds before
    // giving up.
    for (int i = 0; i < 400; ++i) {
        quilltest::pumpMessages(10);
        os::getWindowRect(w, &after);
        os::getClientSize(w, &cw, &ch);
        // Before the resize arrives the window already has the wanted size and place; the first
        // rounds are not accepted, or that old state would pass as the result.
        if (i > 20 && cw == 480 && after.left == before.left) break;
        SDL_Delay(5);
    }
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(cw, 480);
    EXPECT_EQ(ch, 272);
}

TEST_F(RendererGl, ExtensionSearchLooksInWindowSystemAndGlStrings) {
    EXPECT_TRUE(hasGlExtension("GLX_ARB_multisample"));  // a window-system name
    EXPECT_TRUE(hasGlExtension("GL_ARB_multitexture"));  // a GL name
    // Merely the beginning of a longer name, so it must not match.
    EXPECT_FALSE(hasGlExtension("GL_ARB_multi"));
    int major = 0, minor = 0;
    ASSERT_TRUE(os::glWindowSystemVersion(&major, &minor));
    // Compared as a pair, so that a 2.0 would pass although its minor number is below 3.
    EXPECT_TRUE(major > 1 || (major == 1 && minor >= 3));
}

}  // namespace

namespace {

// Kept last: it replaces the window of this program.
TEST_F(RendererGl, InitAfterShutdownReplacesTheWindowInsteadOfAddingOne) {
    os::Window* before = App::getHwnd();
    // Shutdown gives up the context but leaves the window, so the next init finds an old window to
    // replace.
    r()->shutdown();
    EXPECT_EQ(GLRenderer::getContext(), nullptr);
    EXPECT_FALSE(os::isGLContextCurrent());
    EXPECT_EQ(App::getHwnd(), before);  // the window stays after shutdown
    ASSERT_TRUE(r()->init());
    EXPECT_EQ(os::windowCount(), 1);
    EXPECT_NE(GLRenderer::getContext(), nullptr);
    EXPECT_TRUE(os::isGLContextCurrent());
    EXPECT_EQ(Screen::getClientWidth(), 480);
    // A flag left set would tell a later run loop to quit.
    App::setQuitFlag(0);  // the replaced window's destruction set it
}

}  // namespace
