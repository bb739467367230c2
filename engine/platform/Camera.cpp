/*
 * Keeps the one pointer to the current camera, which applyCamera in the renderer reads whenever it
 * builds a view.
 */
#include "engine/platform/Camera.h"

namespace {
Camera* g_current = nullptr;
}

Camera::Camera() : mode(0), eye{0, 0, 0}, target{0, 0, 0}, up{0, 1, 0} {}

void Camera::setCurrent(Camera* camera) { g_current = camera; }

Camera* Camera::getCurrent() { return g_current; }

Camera* Camera::current(Camera* camera, uint8_t set) {
    if (set == 1) g_current = camera;
    return g_current;
}
