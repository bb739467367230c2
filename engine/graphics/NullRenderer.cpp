/*
 * Supplies one shared NullRenderer, constructed on the first instance() call.
 */
#include "engine/graphics/NullRenderer.h"

NullRenderer* NullRenderer::instance() {
    static NullRenderer r;
    return &r;
}

NullRenderer::~NullRenderer() { initialised = 0; }
