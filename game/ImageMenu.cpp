/*
 * Runs a picture menu one frame at a time. Each step adds the elapsed time, draws the background,
 * moves the pointer, draws and hit-tests the buttons, draws the pointer picture and then lets the
 * state decide on the black veil. Fades, pulses and sheet frames all read the same time, so
 * whatever restarts it restarts them together. The pointer and the last mouse position are
 * process-wide, so a second menu takes the pointer up where the first one left it. Buttons,
 * pointer and veil share one quad, which is why its material, position and size are set again
 * before it is drawn.
 */
#include "game/ImageMenu.h"

#include "engine/core/MathUtil.h"
#include "engine/platform/Mouse.h"
#include "engine/platform/Screen.h"

namespace {

constexpr uint32_t kMenuUp = 20;
constexpr uint32_t kMenuDown = 21;
constexpr uint32_t kMenuLeft = 22;
constexpr uint32_t kMenuRight = 23;
constexpr uint32_t kMenuChoose = 24;
constexpr uint32_t kMenuLeave = 25;

// Shared by every menu: the pointer, the last mouse position seen, the
// mouse that reads the cursor and the black veil's material.
struct MenuShared {
    // Half of 1.7777778, the x range that step maps the mouse to, so the pointer starts in the
    // middle.
    float pointerX = 0.8888889f;
    float pointerY = 0.5f;
    int32_t lastMouseX = 0;
    int32_t lastMouseY = 0;
    Mouse mouse;
    Material fade;
};

MenuShared& shared() {
    static MenuShared s;
    return s;
}

float interp(uint32_t total, uint32_t elapsed, double from, double to) {
    return static_cast<float>(Math::interpolate(total, elapsed, from, to));
}

// Two beats in the first 600 ms.
float introPulse(uint32_t t) {
    if (t <= 149) return interp(150, t, 1, 1.2);
    if (t <= 299) return interp(150, t - 150, 1.2, 1);
    if (t <= 449) return interp(150, t - 300, 1, 1.2);
    if (t <= 599) return interp(150, t - 450, 1.2, 1);
    return 1;
}

// A one-second beat.
float pointerPulse(uint32_t t) {
    const uint32_t m = t % 1000;
    // At t = 2700, m is 700, so the way back from 1.2 to 1 is 200 of its 500 ms along.
    return m <= 499 ? interp(500, m, 1, 1.2) : interp(500, m - 500, 1.2, 1);
}

struct Rect {
    float left, top, right, bottom;
};

// The frame of a 2 x 2 sheet shown at time t.
Rect sheetFrame(uint32_t t) {
    // Outside three short windows the top left frame is shown: t = 2100 gives the bottom left one,
    // t = 3000 the top left again.
    if (t <= 249) return Rect{0.5f, 0, 1, 0.5f};
    if (t >= 2001 && t <= 2249) return Rect{0, 0.5f, 0.5f, 1};
    if (t >= 7001 && t <= 7249) return Rect{0.5f, 0.5f, 1, 1};
    return Rect{0, 0, 0.5f, 0.5f};
}

}  // namespace

// The state shared by every menu is made with the first menu rather than at
// its first step: the first Mouse of the process clears the button state.
ImageMenu::ImageMenu() { shared(); }

ImageMenu::~ImageMenu() {
    buttons.clear();
    quad.clear();
    backgroundQuad.clear();
}

void ImageMenu::getPointer(float* x, float* y) {
    if (x) *x = shared().pointerX;
    if (y) *y = shared().pointerY;
}

void ImageMenu::setPointer(float x, float y) {
    shared().pointerX = x;
    shared().pointerY = y;
}

void ImageMenu::setBackground(const std::string& name) {
    const float z = context.eyeDepth();
    // The background has a quad of its own because it is placed only here; step just draws it, so
    // the eye depth read at this call stays in use.
    backgroundQuad.buildQuad();
    backgroundQuad.setPosition(ORVA_Float3{0, 0, -8.3f - z});
    backgroundQuad.setTopLeft(0, 0);
    backgroundQuad.place(ORVA_Float3{0, 0, -z}, 1, 0);
    background = context.findPicture(name);
}

bool ImageMenu::setCursorImage(const std::string& name) {
    // An unknown name also drops the former pointer picture. Without one, step neither moves nor
    // draws the pointer, though buttons are still tested against the shared position.
    pointerPicture = context.findPicture(name);
    if (!pointerPicture) return false;
    quad.buildQuad();
    time = 0;
    return true;
}

bool ImageMenu::addButton(MenuButton& button, const std::string& pictureName) {
    button.picture = context.findPicture(pictureName);
    if (!button.picture) return false;
    // The caller's own struct is scaled, not just the stored copy: 136 pixels become 0.5. It has
    // to be filled with pixels again before it is added a second time.
    button.x /= 272.0f;
    button.y /= 272.0f;
    button.width /= 272.0f;
    button.height /= 272.0f;
    buttons.push_back(button);
    quad.buildQuad();
    return true;
}

void ImageMenu::setState(uint8_t value) {
    if (value == 0) return;
    state = value;
    time = 0;
    chosen = -1;
}

void ImageMenu::clear() {
    buttons.clear();
    background = nullptr;
    pointerPicture = nullptr;
    state = FADING_IN;
    time = 0;
    pointed = -1;
    chosen = -1;
}

void ImageMenu::drawFade(float alpha, float z) {
    // The veil's material outlives this call, so the address handed to quad stays valid after the
    // return.
    Material& fade = shared().fade;
    fade.reset();
    const ORVA_Float3 black{0, 0, 0};
    fade.setColour(black);
    fade.setAmbient(black);
    fade.setEmission(black);
    fade.setDiffuse(black);
    fade.setAlpha(alpha);
    quad.setMaterial(&fade);
    quad.setPosition(ORVA_Float3{0, 0, -8.0f - z});
    quad.setSize(getProjectionAspect(), 1);
    quad.setTopLeft(0, 0);
    quad.place(ORVA_Float3{0, 0, -z}, 1, 0);
    quad.draw();
}

bool ImageMenu::step(uint32_t dt) {
    if (!background) return false;
    MenuShared& s = shared();
    const float z = context.eyeDepth();
    time += dt;
    material.setTexture(background);
    backgroundQuad.setMaterial(&material);
    backgroundQuad.draw();

    if (pointerPicture) {
        int32_t mx = 0, my = 0;
        Mouse::getClientCursorPos(&mx, &my);
        const int32_t w = Screen::getClientWidth();
        const int32_t h = Screen::getClientHeight();
        // The mouse counts only when it has moved and lies strictly inside the client area; a
        // resting mouse therefore does not pull back a pointer moved by the direction actions.
        if (mx > 0 && mx < w && my > 0 && my < h && (mx != s.lastMouseX || my != s.lastMouseY)) {
            s.lastMouseX = mx;
            s.lastMouseY = my;
            // Dividing by the client size makes the result independent of the window: mx = 960 of
            // w = 1920 gives 0.8888889.
            s.pointerX = static_cast<float>(mx) / static_cast<float>(w) * 1.7777778f;
            s.pointerY = static_cast<float>(my) / static_cast<float>(h);
        } else {
            // One axis moves by 0.01 per step whatever dt is. Up wins over down and left over
            // right, while both axes can move in the same step.
            if (context.action(kMenuUp)) {
                s.pointerY -= 0.01f;
            } else if (context.action(kMenuDown)) {
                s.pointerY += 0.01f;
            }
            if (context.action(kMenuLeft)) {
                s.pointerX -= 0.01f;
            } else if (context.action(kMenuRight)) {
                s.pointerX += 0.01f;
            }
        }
    }

    // This copy keeps the frame's time for the fades below, since setState puts time back to 0.
    const uint32_t t = time;
    const float p1 = introPulse(t);
    const float p2 = pointerPulse(t);
    const Rect frame = sheetFrame(t);
    pointed = -1;
    for (size_t i = 0; i < buttons.size(); ++i) {
        const MenuButton& b = buttons[i];
        material.setTexture(b.picture);
        quad.setMaterial(&material);
        quad.setPosition(ORVA_Float3{0, 0, -8.2f - z});
        if (b.kind == 2) {
            quad.setTextureRect(frame.left, frame.top, frame.right, frame.bottom);
        } else {
            // The quad may still hold a sheet frame from the button before, so the full rectangle
            // is set again.
            quad.setTextureRect(0, 0, 1, 1);
        }
        // The test uses the unscaled size, so a pulsing button does not flicker in and out at its
        // border. Points exactly on an edge are outside.
        const bool inside =
            b.x < s.pointerX && s.pointerX < b.x + b.width && b.y < s.pointerY && s.pointerY < b.y + b.height;
        if (b.pointable == 1 && inside) {
            quad.setSize(b.width * p2, b.height * p2);
            // The loop goes on after a hit, so where pointable buttons overlap, the last one added
            // is the one pointed at.
            pointed = static_cast<int32_t>(i);
        } else if (b.kind == 1) {
            quad.setSize(b.width * p1, b.height * p1);
        } else {
            quad.setSize(b.width, b.height);
        }
        quad.setTopLeft(b.x, b.y);
        quad.place(ORVA_Float3{0, 0, -z}, 1, 0);
        quad.draw();
    }

    if (pointerPicture) {
        material.setTexture(pointerPicture);
        quad.setMaterial(&material);
        quad.setTextureRect(0, 0, 1, 1);
        // Background, buttons, pointer and veil sit at -8.3, -8.2, -8.1 and -8.0 less the eye
        // depth, in the order they are drawn.
        quad.setPosition(ORVA_Float3{0, 0, -8.1f - z});
        quad.setSize(0.1f, 0.1f);
        quad.setTopLeft(s.pointerX - 0.05f, s.pointerY - 0.05f);
        quad.place(ORVA_Float3{0, 0, -z}, 1, 0);
        quad.draw();
    }

    switch (state) {
        case FADING_IN:
            if (t > 999) {
                // Time restarts here, so buttons of kind 1 pulse again as the interactive state
                // begins.
                setState(INTERACTIVE);
                return true;
            }
            drawFade(interp(1000, t, 1, 0), z);
            return true;
        case INTERACTIVE: {
            // This restart closes the cycle of the sheet frames and sets off the pulses of kind 1
            // again.
            if (t > 10000) time = 0;
            // Choosing needs a button under the pointer; without one only the leave action ends
            // the state. When both actions are active on a button, the choice wins.
            const bool choose = context.action(kMenuChoose) == 1 && pointed >= 0;
            if (choose || context.action(kMenuLeave) == 1) {
                const int32_t choice = choose ? pointed : -1;
                setState(FADING_OUT);
                // Stored after setState, which resets chosen to -1.
                chosen = choice;
            }
            return true;
        }
        case FADING_OUT:
            if (t > 999) {
                // The state stays FADING_OUT, so further steps keep the screen black and return
                // false until setState or clear is called.
                drawFade(1, z);
                return false;
            }
            drawFade(interp(1000, t, 0, 1), z);
            return true;
        default: return true;
    }
}
