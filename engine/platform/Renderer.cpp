/*
 * Keeps the current renderer and the shared view values, and multiplies camera and parent
 * transforms onto the current GL matrix. The caller must have chosen the matrix and pushed it if
 * it is needed again, since nothing here saves or restores it.
 */
#include "engine/platform/Renderer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/graphics/Mesh.h"
#include "engine/platform/Camera.h"
#include "engine/platform/GLRenderer.h"

float Renderer::s_fovy = 0.0f;
float Renderer::s_aspect = 0.0f;

namespace {
Renderer* g_current = nullptr;
}

Renderer::~Renderer() {
    initialised = 0;
    if (g_current == this) g_current = nullptr;
    // Meshes remember the renderer of their first draw; never leave them a
    // dangling one.
    if (Mesh::getDrawRenderer() == this) Mesh::setDrawRenderer(nullptr);
}

void Renderer::setFovy(float fovy) { s_fovy = fovy; }
void Renderer::setAspect(float aspect) { s_aspect = aspect; }
Renderer* Renderer::getCurrent() { return g_current; }
void Renderer::setCurrent(Renderer* renderer) { g_current = renderer; }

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
    // In modes other than 1 the target holds angles in degrees and the eye a translation. GL
    // applies the last call to a vertex first, so the translation acts before the turns about z, y
    // and x.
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
    // Recursing first puts the root outermost. The mesh's own position and rotation are not
    // applied here, only its offset within the parent.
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
    // Set before init, so the renderer stays current even if init fails.
    Renderer::setCurrent(r);
    return r->init();
}
