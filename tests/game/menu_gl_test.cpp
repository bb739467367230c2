// The image-button menu in the engine's real window under the virtual
// display: the pointer follows the X server's pointer (moved with the
// engine's cursor call), is drawn where the mouse is,
// points at a button under it, and is left to the direction keys (real SDL
// key events through the window procedure, read by a keyboard of the
// test's own) while the mouse stays still.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/graphics/Image.h"
#include "engine/graphics/Texture.h"
#include "engine/os/Cursor.h"
#include "engine/os/Keys.h"
#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/Camera.h"
#include "engine/platform/Keyboard.h"
#include "engine/platform/Mouse.h"
#include "game/ImageMenu.h"
#include "tests/game/ScreenStage.h"
#include "tests/support/GlTestWindow.h"

namespace {

void solid(Texture& t, int side, unsigned colour) {
    Image img;
    ASSERT_TRUE(img.create(side, side));
    img.fill(colour);
    ASSERT_TRUE(t.fromImage(&img));
}

Texture g_bg, g_pointer, g_button;

class MenuGl : public quilltest::GlTest {
protected:
    void SetUp() override {
        quilltest::GlTest::SetUp();
        Mesh::setDrawRenderer(nullptr);
        camera.setEye(ORVA_Float3{0, 0, stage.eyeZ});
        Camera::setCurrent(&camera);
        keys.setAllDelays(500, 50);
        ScreenContext context = stage.context();
        // The menu's actions 20 to 25 on the keys the game gives them.
        context.actions = [this](uint32_t a) -> uint8_t {
            static const uint16_t kKeys[6] = {os::VK_UP, os::VK_DOWN, os::VK_LEFT, os::VK_RIGHT, 'A', 'Z'};
            return a >= 20 && a <= 25 ? keys.poll(kKeys[a - 20]) : 0;
        };
        menu.setContext(context);
        ASSERT_TRUE(os::clientOrigin(App::getHwnd(), &ox, &oy));
        ASSERT_TRUE(os::getClientSize(App::getHwnd(), &w, &h));
        ASSERT_EQ(w, 480);
        ASSERT_EQ(h, 272);
        static bool registered = false;
        if (!registered) {
            solid(g_bg, 16, 0xFF303030);
            solid(g_pointer, 16, 0xFFE00000);
            solid(g_button, 16, 0xFF00C000);
            registered = true;
        }
        stage.pictures = {{"gl-menu-bg", &g_bg}, {"gl-menu-pointer", &g_pointer}, {"gl-menu-button", &g_button}};
        menu.setBackground("gl-menu-bg");
        ASSERT_TRUE(menu.setCursorImage("gl-menu-pointer"));
        MenuButton b;
        b.x = 300;
        b.y = 40;
        b.width = 100;
        b.height = 60;
        b.pointable = 1;
        ASSERT_TRUE(menu.addButton(b, "gl-menu-button"));
        menu.setState(ImageMenu::INTERACTIVE);
    }
    void TearDown() override { Camera::setCurrent(nullptr); }

    // Moves the X server's pointer with the engine's own cursor call, in
    // client pixels. (Motion made by another X client, such as xdotool, is
    // not seen by the cursor reading under the virtual display: SDL keeps
    // its last global reading until raw motion events say otherwise.)
    void moveTo(int x, int y) {
        ASSERT_TRUE(Mouse::setCursorPos(ox + x, oy + y));
        int32_t cx = -1, cy = -1;
        Mouse::getClientCursorPos(&cx, &cy);
        ASSERT_EQ(cx, x);
        ASSERT_EQ(cy, y);
    }
    bool frame(uint32_t dt) {
        quilltest::pumpMessages();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return menu.step(dt);
    }
    static void pointer(float* x, float* y) { ImageMenu::getPointer(x, y); }
    // RGB at client pixel (x, y) from the top left.
    static std::array<uint8_t, 4> pixel(int x, int y) {
        glFinish();
        return quilltest::readPixel(x, 271 - y);
    }

    int32_t ox = 0, oy = 0, w = 0, h = 0;
    screentest::Stage stage;
    Camera camera;
    Keyboard keys;
    ImageMenu menu;
};

TEST_F(MenuGl, PointerFollowsRealMouseMotionAndIsDrawnThere) {
    moveTo(120, 68);
    ASSERT_TRUE(frame(16));
    float x = 0, y = 0;
    pointer(&x, &y);
    EXPECT_FLOAT_EQ(x, 120.0f / 480 * 1.7777778f);
    EXPECT_FLOAT_EQ(y, 0.25f);
    auto p = pixel(120, 68);
    EXPECT_GT(p[0], 180);  // the red pointer under the mouse
    EXPECT_LT(p[1], 60);
    p = pixel(200, 200);
    EXPECT_NEAR(p[0], 0x30, 8);  // the background elsewhere
    EXPECT_EQ(menu.getPointedButton(), -1);

    // Over the button (300..400 by 40..100 layout pixels of 272: the
    // window is 480 x 272, so the same pixels): it is pointed at.
    moveTo(350, 70);
    ASSERT_TRUE(frame(16));
    EXPECT_EQ(menu.getPointedButton(), 0);
    pointer(&x, &y);
    EXPECT_FLOAT_EQ(x, 350.0f / 480 * 1.7777778f);
    p = pixel(310, 50);
    EXPECT_GT(p[1], 150);  // the button

    moveTo(240, 136);
    ASSERT_TRUE(frame(16));
    pointer(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.8888889f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_EQ(menu.getPointedButton(), -1);
}

TEST_F(MenuGl, StillMouseOrAnEdgeLeavesThePointerToTheKeys) {
    moveTo(100, 100);
    ASSERT_TRUE(frame(16));
    float x0 = 0, y0 = 0, x = 0, y = 0;
    pointer(&x0, &y0);
    EXPECT_FLOAT_EQ(y0, 100.0f / 272);

    // The mouse stays: a real Right key press moves the pointer.
    uint32_t id = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    ASSERT_NE(id, 0u);
    auto key = [&](SDL_Keycode sym, SDL_Scancode scan, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scan;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
    ASSERT_TRUE(frame(16));
    pointer(&x, &y);
    EXPECT_FLOAT_EQ(x, x0 + 0.01f);
    EXPECT_FLOAT_EQ(y, y0);
    key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
    key(SDLK_DOWN, SDL_SCANCODE_DOWN, true);
    ASSERT_TRUE(frame(16));
    pointer(&x, &y);
    EXPECT_FLOAT_EQ(y, y0 + 0.01f);
    key(SDLK_DOWN, SDL_SCANCODE_DOWN, false);
    ASSERT_TRUE(frame(16));

    // On the client's left edge (x = 0) the mouse is not inside: ignored.
    moveTo(0, 50);
    ASSERT_TRUE(frame(16));
    float x2 = 0, y2 = 0;
    pointer(&x2, &y2);
    EXPECT_FLOAT_EQ(x2, x0 + 0.01f);
    EXPECT_FLOAT_EQ(y2, y0 + 0.01f);
    moveTo(1, 50);  // one pixel in: followed
    ASSERT_TRUE(frame(16));
    pointer(&x2, &y2);
    EXPECT_FLOAT_EQ(x2, 1.0f / 480 * 1.7777778f);
}

}  // namespace
