// A game of one's own on the engine: a window, a textured box that turns,
// Escape to quit. README.md's "Your own game" shows how to build it.
#include "engine/core/Timer.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Texture.h"
#include "engine/os/Keys.h"
#include "engine/platform/App.h"
#include "engine/platform/Camera.h"
#include "engine/platform/Keyboard.h"
#include "engine/platform/Screen.h"

namespace {

Texture checkers;
Material material;
Mesh box;
Camera camera;
Timer clock;

// Runs once the window and its GL context stand.
int32_t onInit() {
    // A picture made in memory: 8 x 8 squares, orange and dark blue.
    Image picture;
    if (picture.create(64, 64)) {
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                picture.getPixels()[y * 64 + x] = Image::pixelWord((x / 8 + y / 8) % 2 ? 0xFFFF8000u : 0xFF102060u);
        checkers.fromImage(&picture);
    }
    box.buildUnitBox();  // -1 to 1 on each axis
    box.setPosition(ORVA_Float3{0, 0, -5});
    material.setTexture(&checkers);  // uploads the picture
    box.setMaterial(&material);
    Camera::setCurrent(&camera);  // at the origin, looking along -Z
    clock.restart();
    return 0;
}

// Runs once a frame, between the clear and the buffer swap.
int32_t onFrame() {
    if (Keyboard::isKeyPressed(os::VK_ESCAPE)) App::requestQuit();
    const float degrees = static_cast<float>(clock.getElapsedMs() % 36000) * 0.05f;  // 50 degrees a second
    box.setRotation(ORVA_Float3{degrees * 0.6f, degrees, 0});
    box.draw();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Screen::setSize(640, 360);
    App::setTitle("Box");
    return App::run(argc, argv, onInit, onFrame, nullptr);
}
