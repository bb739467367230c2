// Placeholder flow until the game proper lands: clears to a slowly
// changing colour and draws one lit triangle.
#include "game/GameFlow.h"

#include "engine/graphics/Mesh.h"
#include "engine/platform/Camera.h"
#include "engine/platform/Light.h"

namespace {

Camera g_camera;
Mesh g_triangle;
int g_frame = 0;

}  // namespace

int32_t onInit() {
    Light::setLightingEnabled(1);
    Light* l = Light::get(1);
    l->setAmbient(ORVA_Float3{1, 1, 1});
    l->setDiffuse(ORVA_Float3{1, 1, 1});
    l->setPosition(ORVA_Float3{0, 0, 10});
    l->setEnabled(1);
    g_camera.setEye(ORVA_Float3{0, 0, -3});
    Camera::setCurrent(&g_camera);
    MeshVertex v[3] = {
        {0, 0, 0, 0, 1, -1, -1, 0},
        {1, 0, 0, 0, 1, 1, -1, 0},
        {0.5f, 1, 0, 0, 1, 0, 1, 0},
    };
    g_triangle.copyVertices(v, 3);
    g_frame = 0;
    return 0;
}

int32_t onFrame() {
    ++g_frame;
    g_triangle.setRotation(ORVA_Float3{0, 0, static_cast<float>(g_frame % 360)});
    g_triangle.draw();
    return 0;
}

void onShutdown() {}
