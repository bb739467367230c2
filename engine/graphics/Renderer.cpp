#include "engine/graphics/Renderer.h"

#include "engine/graphics/Mesh.h"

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
