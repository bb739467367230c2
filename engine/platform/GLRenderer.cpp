/*
 * Draws the game through fixed-function OpenGL and makes the window and context it draws into.
 * init builds that pair, twice when a multisampled format is found, and sets the GL state the
 * later calls rely on. beginFrame clears the buffers and places the lights, leaving an identity
 * model-view matrix; drawMesh then puts camera, parent and mesh transforms on it for one mesh at a
 * time, and endFrame shows the result. Frame start, projection, viewport and texture calls test
 * for a current context first, while the drawing calls expect one.
 */
#include "engine/platform/GLRenderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <string>

#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshVertex.h"
#include "engine/graphics/Texture.h"
#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/Camera.h"
#include "engine/platform/GLExtensions.h"
#include "engine/platform/Light.h"
#include "engine/platform/Screen.h"
#include "engine/platform/WindowProc.h"

namespace {

os::GLContext* g_context = nullptr;
std::string g_initFailure;

os::GLFormat basicFormat() {
    os::GLFormat f;
    f.colorBits = 16;
    f.alphaBits = 0;
    f.depthBits = 16;
    f.stencilBits = 0;
    f.doubleBuffer = true;
    f.samples = 0;
    return f;
}

// Client sizes no window can have: below 1, or beyond the window system's
// 16-bit coordinates (X keeps positions and sizes in 16 bits, and the size
// message carries them so).
constexpr int32_t MAX_WINDOW_SIDE = 32767;

bool windowSizeAllowed(int32_t width, int32_t height) {
    return width >= 1 && height >= 1 && width <= MAX_WINDOW_SIDE && height <= MAX_WINDOW_SIDE;
}

// Whether the current context can draw over the whole client area.
bool glCovers(int32_t width, int32_t height) {
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    if (dims[0] <= 0 || dims[1] <= 0) return true;  // not reported: the window system's limit holds
    return width <= dims[0] && height <= dims[1];
}

// Takes down the window and context of a pass (or of a failed init).
void dismantle() {
    // Kept in a local because the global is cleared before destroyWindow, so code reached from the
    // destruction no longer finds this window through App.
    os::Window* w = App::getHwnd();
    if (g_context) {
        os::makeCurrent(w, nullptr);
        os::deleteGLContext(g_context);
        g_context = nullptr;
    }
    App::setHdc(nullptr);
    App::setHwnd(nullptr);
    if (w) os::destroyWindow(w);  // the procedure sees the destruction
}

}  // namespace

GLRenderer* GLRenderer::instance() {
    static GLRenderer r;
    return &r;
}

GLRenderer::~GLRenderer() {
    initialised = 0;
    releaseContext();
}

os::GLContext* GLRenderer::getContext() { return g_context; }

// Does nothing once the context is gone, so the destructor can follow shutdown. The window stays;
// a later init replaces it.
void GLRenderer::releaseContext() {
    if (!g_context) return;
    os::makeCurrent(nullptr, nullptr);
    os::deleteGLContext(g_context);
    g_context = nullptr;
}

bool GLRenderer::init() {
    if (initialised) return true;
    // Set before the work starts, so a nested call returns at once instead of building a second
    // window; fail clears it again to allow another try.
    initialised = 1;
    auto fail = [this](const char* why) {
        g_initFailure = why;  // before the teardown's calls
        dismantle();
        initialised = 0;
        return false;
    };
    if (!os::initVideo()) return fail(os::videoError());
    if (!windowSizeAllowed(Screen::getWidth(), Screen::getHeight())) return fail("the window size is out of range");
    // A window left by an earlier shutdown is replaced, never doubled.
    if (App::getHwnd()) dismantle();

    const bool antialiasing = Screen::getSamples() != 0;
    // A window's pixel format is fixed when it is created, and the search for a multisampled one
    // is given a window to work on. The first pass supplies that window, the second builds the
    // real one.
    const int passes = antialiasing ? 2 : 1;
    int32_t chosen = 0;  // 0: the basic format
    for (int pass = 0; pass < passes; ++pass) {
        os::WindowDesc d;
        d.title = App::getTitle();
        d.x = 0;
        d.y = 0;
        d.width = 300;
        d.height = 300;
        d.resizable = true;
        d.hidden = true;
        d.opengl = true;
        d.format = chosen == 0 ? basicFormat() : multisampleGLFormat(chosen);
        d.proc = windowProc;
        os::Window* w = os::createWindow(d);
        if (!w) return fail(os::videoError());
        App::setHwnd(w);

        Screen::fitWindow(static_cast<uint32_t>(Screen::getWidth()), static_cast<uint32_t>(Screen::getHeight()));
        int32_t mw = static_cast<int32_t>(Screen::getMinWindowWidth());
        int32_t mh = static_cast<int32_t>(Screen::getMinWindowHeight());
        if (mw <= 0 || mh <= 0) {
            mw = Screen::getWidth() > 0 ? Screen::getWidth() : 1;
            mh = Screen::getHeight() > 0 ? Screen::getHeight() : 1;
        }
        int32_t sw = 0, sh = 0;
        os::getScreenSize(&sw, &sh);
        // Centres the window: on a 1920 by 1080 screen, 800 by 600 goes to x 960 - 400 = 560 and y
        // 540 - 300 = 240.
        os::setWindowRect(w, sw / 2 - mw / 2, sh / 2 - mh / 2, mw, mh);

        App::setHdc(w);
        g_context = os::createGLContext(w);
        if (!g_context) return fail(os::videoError());
        if (!os::makeCurrent(w, g_context)) return fail(os::videoError());
        if (!glCovers(Screen::getWidth(), Screen::getHeight()))
            return fail("the OpenGL viewport cannot cover the window");

        if (pass == 0 && passes == 2) {
            int32_t format = 0;
            uint16_t found = findMultisampleFormat(w, static_cast<uint16_t>(Screen::getSamples()), &format);
            // With no such format the first window is kept as the final one, so the loop stops
            // before dismantle takes it down.
            if (found == 0) {
                Screen::setAntialiasing(0, 0);
                break;
            }
            chosen = format;
            dismantle();
        }
    }

    os::Window* w = App::getHwnd();
    os::showWindow(w);
    os::focusWindow(w);
    // The window that stays gets the minimum (the search's first window had
    // it), now with the frame a window manager gave it on mapping.
    Screen::refreshMinimum(true);

    setViewport(Screen::getWidth(), Screen::getHeight());
    setPerspective(75.0f, 1.7777778f, 0.1f, 1000.0f);

    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClearStencil(0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Scaling in the model-view matrix also changes the length of normals; lighting needs them at
    // unit length again.
    glEnable(GL_NORMALIZE);
    if (antialiasing) glEnable(GL_MULTISAMPLE);
    return true;
}

void GLRenderer::shutdown() {
    initialised = 0;
    releaseContext();
}

void GLRenderer::beginFrame() {
    if (!os::isGLContextCurrent()) return;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearDepth(1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL transforms a light position by the model-view matrix in force when it is set, so the
    // camera must be applied before the lights.
    applyCamera();
    if (Light::isLightingEnabled() == 1) {
        glEnable(GL_LIGHTING);
        // Clears last frame's lights, so one disabled since then does not stay on. Light number 1
        // maps to GL_LIGHT0 and number 8 to GL_LIGHT7.
        for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
        for (uint16_t n = 1; n <= 8; ++n) {
            Light* l = Light::get(n);
            if (l->isEnabled() != 1) continue;
            GLenum id = GL_LIGHT0 + (n - 1);
            ORVA_Float3 a = l->getAmbient();
            ORVA_Float3 d = l->getDiffuse();
            ORVA_Float3 p = l->getPosition();
            GLfloat amb[4] = {a.x, a.y, a.z, 1.0f};
            GLfloat dif[4] = {d.x, d.y, d.z, 1.0f};
            // A fourth component of 0 makes GL treat the vector as a direction from an infinitely
            // distant light; 1 makes it a point.
            GLfloat pos[4] = {p.x, p.y, p.z, l->isDirectional() == 1 ? 0.0f : 1.0f};
            glLightfv(id, GL_AMBIENT, amb);
            glLightfv(id, GL_DIFFUSE, dif);
            glLightfv(id, GL_POSITION, pos);
            glEnable(id);
        }
    } else {
        glDisable(GL_LIGHTING);
    }
    // Drops the camera again, because drawMesh and pushCameraMatrix each apply it themselves and
    // would otherwise apply it twice.
    glLoadIdentity();
}

void GLRenderer::endFrame() { os::swapBuffers(App::getHdc()); }

void GLRenderer::setViewport(int32_t width, int32_t height) {
    if (!os::isGLContextCurrent()) return;
    glViewport(0, 0, width < 1 ? 1 : width, height < 1 ? 1 : height);
}

void GLRenderer::setPerspective(float fovy, float aspect, float zNear, float zFar) {
    // Recorded even without a context, so the getters report the last values asked for.
    s_fovy = fovy;
    s_aspect = aspect;
    if (!os::isGLContextCurrent()) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, aspect, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GLRenderer::pushMatrix() { pushCameraMatrix(); }

void GLRenderer::pushCameraMatrix() {
    glPushMatrix();
    applyCamera();
}

void GLRenderer::translate(const ORVA_Float3& p) { glTranslatef(p.x, p.y, p.z); }

void GLRenderer::rotate(const ORVA_Float3& a) {
    glRotatef(a.x, 1, 0, 0);
    glRotatef(a.y, 0, 1, 0);
    glRotatef(a.z, 0, 0, 1);
}

void GLRenderer::scale(const ORVA_Float3& s) {
    if (s.x > 0 && s.y > 0) glScalef(s.x, s.y, s.z);
}

void GLRenderer::setShadeModel(uint8_t smooth) { glShadeModel(smooth == 1 ? GL_SMOOTH : GL_FLAT); }

void GLRenderer::setMaterial(const Material* material) {
    static const Material defaults;
    const Material& m = material ? *material : defaults;
    // Colour tracking makes the colour the ambient and diffuse colour. Some
    // drivers only track a colour that changed, so those two are also given
    // the colour directly while tracking is off; the result is the same.
    glDisable(GL_COLOR_MATERIAL);
    auto send = [](GLenum what, const ORVA_Float3& c) {
        GLfloat v[4] = {c.x, c.y, c.z, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, what, v);
    };
    send(GL_AMBIENT, m.getAmbient());
    send(GL_DIFFUSE, m.getDiffuse());
    send(GL_SPECULAR, m.getSpecular());
    send(GL_EMISSION, m.getEmission());
    // GL takes exponents from 0 to 128 and a larger one gives a tighter highlight, so this scale
    // runs backwards: 0 gives 128, 0.25 gives 96, 1 gives 0.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128.0f - 128.0f * m.getShininess());
    ORVA_Float3 c = m.getColour();
    const GLfloat tracked[4] = {c.x, c.y, c.z, m.getAlpha()};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, tracked);
    glEnable(GL_COLOR_MATERIAL);
    // Sent after tracking is on, so the material follows it; it is also the colour used when
    // lighting is off.
    glColor4f(c.x, c.y, c.z, m.getAlpha());
    const Texture* t = m.getTexture();
    if (t && t->getId() != 0) {
        glBindTexture(GL_TEXTURE_2D, t->getId());
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void GLRenderer::drawTriangles(const MeshVertex* vertices, int32_t count) {
    if (!vertices || count < 1) return;
    // The format demands eight packed floats per vertex, texture pair, normal, then position, so
    // the layout of MeshVertex must stay exactly that.
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, vertices);
    glDrawArrays(GL_TRIANGLES, 0, count);
}

void GLRenderer::popMatrix() { glPopMatrix(); }

void GLRenderer::drawMesh(const MeshVertex* vertices, int32_t count, const Material* material, const Mesh* mesh,
                          const ORVA_Float3* position, const ORVA_Float3* angles, const ORVA_Float3* scaleBy,
                          uint8_t smooth) {
    if (!vertices || count < 1) return;
    glPushMatrix();
    applyCamera();
    applyParentTransforms(mesh);
    if (position) glTranslatef(position->x, position->y, position->z);
    // Scale is issued before rotation, so a vertex is rotated first and then stretched along the
    // unrotated axes: with scale (2, 1, 1) and 90 degrees about z, (1, 0, 0) becomes (0, 1, 0) and
    // keeps its length.
    if (scaleBy && scaleBy->x > 0 && scaleBy->y > 0) glScalef(scaleBy->x, scaleBy->y, scaleBy->z);
    if (angles) {
        glRotatef(angles->x, 1, 0, 0);
        glRotatef(angles->y, 0, 1, 0);
        glRotatef(angles->z, 0, 0, 1);
    }
    glShadeModel(smooth == 1 ? GL_SMOOTH : GL_FLAT);
    setMaterial(material);
    glInterleavedArrays(GL_T2F_N3F_V3F, 0, vertices);
    glDrawArrays(GL_TRIANGLES, 0, count);
    // Only the matrix is restored; shade model, material and texture state stay as this mesh set
    // them.
    glPopMatrix();
}

float GLRenderer::getFovy() { return s_fovy; }

float GLRenderer::getAspect() { return s_aspect; }

bool GLRenderer::canMakeTextures() { return os::isGLContextCurrent(); }

uint32_t GLRenderer::makeTexture(const TextureImage& image) {
    if (!image.pixels || image.width == 0 || image.height == 0 || !os::isGLContextCurrent()) return 0;
    const GLenum type = image.rgba4444 ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_BYTE;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are read without padding: three 4444 pixels take 6 bytes, where GL's default alignment
    // of 4 would step 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLsizei w = static_cast<GLsizei>(image.width);
    const GLsizei h = static_cast<GLsizei>(image.height);
    if (image.filter == 2) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, w, h, GL_RGBA, type, image.pixels);
    } else {
        const GLint f = image.filter == 0 ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        // The default minifying filter expects mipmaps, and a texture with a single level would
        // count as incomplete under it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, type, image.pixels);
    }
    return name;
}

void GLRenderer::deleteTexture(uint32_t name) {
    // Without a current context (at exit, after the context was released,
    // or on another thread) the name went or goes with its context.
    if (name == 0 || !os::isGLContextCurrent()) return;
    GLuint n = name;
    glDeleteTextures(1, &n);
}

void applyCamera() {
    Camera* c = Camera::getCurrent();
    if (!c) return;
    if (c->getMode() == 1) {
        ORVA_Float3 e = c->getEye();
        ORVA_Float3 t = c->getTarget();
        ORVA_Float3 u = c->getUp();
        gluLookAt(e.x, e.y, e.z, t.x, t.y, t.z, u.x, u.y, u.z);
        return;
    }
    // Here target holds angles and eye moves the world, not the viewer: eye (0, 0, -5) pushes the
    // scene 5 units away, before the turn is applied.
    ORVA_Float3 a = c->getTarget();
    ORVA_Float3 e = c->getEye();
    glRotatef(a.x, 1, 0, 0);
    glRotatef(a.y, 0, 1, 0);
    glRotatef(a.z, 0, 0, 1);
    glTranslatef(e.x, e.y, e.z);
}

void applyParentTransforms(const Mesh* mesh) {
    if (!mesh) return;
    const Mesh* parent = mesh->getParent();
    if (!parent) return;
    // Outermost ancestor first. For C under B under A the order is A's position and rotation, B's
    // offset, then B's position and rotation, C's offset. Parent scale is not used, and the chain
    // must end in a mesh without a parent.
    applyParentTransforms(parent);
    ORVA_Float3 p = parent->getPosition();
    ORVA_Float3 r = parent->getRotation();
    ORVA_Float3 o = mesh->getOffset();
    glTranslatef(p.x, p.y, p.z);
    glRotatef(r.x, 1, 0, 0);
    glRotatef(r.y, 0, 1, 0);
    glRotatef(r.z, 0, 0, 1);
    glTranslatef(o.x, o.y, o.z);
}

bool initRenderer() {
    GLRenderer* r = GLRenderer::instance();
    // Made current before init, so code that asks for the renderer during window creation gets
    // this one; it stays current after a failure.
    Renderer::setCurrent(r);
    if (!r->init()) return false;
    g_initFailure.clear();
    return true;
}

const char* rendererInitFailure() { return g_initFailure.c_str(); }
