/*
 * Runs a four-state animation from the elapsed time given to showStep and hideStep. Both go
 * through animate, which picks the step for the current state, lets it move or turn the cube and
 * perhaps change the state, then draws unless the result is hidden. The states share one time
 * counter, set back to 0 at each change. The text appears only if init has succeeded first.
 */
#include "game/Caption3D.h"

#include "engine/core/MathUtil.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/TrueTypeFont.h"

namespace {

// View-depth placement: sized at depth, then moved by the eye.
void placeAtDepth(Sprite& quad, float depth, float eyeZ) {
    // The two depths cancel the eye: at eye depth 3 the text gets 2 and -3, which is -1, and the
    // backdrop 0.9 and -3, which is -2.1.
    quad.setPosition(ORVA_Float3{0, 0, depth});
    quad.place(ORVA_Float3{0, 0, -eyeZ}, 1, 0);
}

float lerp(uint32_t total, uint32_t elapsed, float from, float to) {
    return static_cast<float>(Math::interpolate(total, elapsed, from, to));
}

}  // namespace

Caption3D::~Caption3D() {
    textTexture.free();
    material.reset();
    textQuad.clear();
    backdrop.clear();
    clear();
}

uint8_t Caption3D::init(TrueTypeFont* font, const std::string& text, Texture* pic) {
    if (initialised) return 1;
    picture = pic;
    buildUnitBox();
    normalizeSizeUniform(0.08f);
    cubePosition = ORVA_Float3{0, 0, -1};
    setPosition(cubePosition);
    // Leaves initialised at 0, so a later call with a font and text can still complete.
    if (!font || text.empty()) return 0;
    {
        Image image;
        if (image.create(256, 32)) {
            unsigned w = 0;
            int h = 0;
            // Measured at 13 but drawn at 26, because place() shows the 256 by 32 image at half
            // size. A width of 100 gives a left edge of 190.
            font->setSize(13);
            font->measureText(text.c_str(), &w, &h);
            font->setSize(26);
            font->setColour(0xFFFFFFFFu);
            font->drawTextTopLeft(text.c_str(), image.getPixels(), image.getWidth(), image.getHeight());
            textTexture.fromImage(&image);
            // Signed: a text wider than the layout starts left of it.
            textLeft = (480.0f - static_cast<float>(static_cast<int64_t>(w))) * 0.5f;
            textTop = 166.0f;
            textQuad.buildQuad();
            backdrop.buildQuad();
        }
    }
    // Must come before place(), which returns at once while this is 0.
    initialised = 1;
    place();
    return 1;
}

void Caption3D::place() {
    if (!initialised) return;
    const float z = context.eyeDepth();
    normalizeSizeUniform(z != 0.0f ? 0.5f : 0.085f);
    placeAtDepth(textQuad, z - 1.0f, z);
    textQuad.setTopLeft(textLeft / 272.0f, textTop / 272.0f);
    textQuad.setSize(128.0f / 272.0f, 16.0f / 272.0f);
    placeAtDepth(backdrop, z - 2.1f, z);
    backdrop.setTopLeft(0, 0);
    backdrop.setSize(getProjectionAspect(), 1);
}

void Caption3D::flyInStep() {
    // At time 240 a step of 20 gives 260: the cube lands at 0, spinning starts from 0 and the
    // extra 10 is dropped.
    if (time <= 250) {
        cubePosition.y = lerp(250, time, 10, 0);
        setPosition(cubePosition);
        return;
    }
    cubePosition.y = 0;
    setPosition(cubePosition);
    state = kShown;
    time = 0;
    spinStep();
}

void Caption3D::spinStep() {
    float angle = 0;
    if (time <= 10000) {
        angle = lerp(5000, time, 0, -360);
    } else {
        time = 0;
    }
    setRotation(ORVA_Float3{angle, angle, 0});
}

void Caption3D::flyOutStep() {
    if (time <= 250) {
        cubePosition.y = lerp(250, time, hideStartY, -10);
        setPosition(cubePosition);
        return;
    }
    state = kHidden;
    time = 0;
}

void Caption3D::animate(uint32_t dt, uint8_t hide) {
    const uint32_t t = time + dt;
    if (hide != 1) {
        switch (state) {
            case kHidden:
                state = kFlyingIn;
                time = 0;
                cubePosition = ORVA_Float3{0, 10, -1};
                flyInStep();
                break;
            case kFlyingIn:
                time = t;
                flyInStep();
                break;
            case kShown:
                time = t;
                spinStep();
                break;
            // A fly-out under way is finished first; the next show call then starts a new fly-in.
            default:
                time = t;
                flyOutStep();
                break;
        }
    } else {
        switch (state) {
            case kFlyingIn:
            case kShown:
                // Keeps the current height, so hiding during the fly-in continues from there
                // without a jump.
                hideStartY = cubePosition.y;
                state = kFlyingOut;
                time = 0;
                flyOutStep();
                break;
            case kFlyingOut:
                time = t;
                flyOutStep();
                break;
            default: time = t; break;
        }
    }
    if (state != kHidden) drawAll();
}

// One material serves all three draws, so it is reset between them to keep the backdrop's black
// off the cube.
void Caption3D::drawAll() {
    const ORVA_Float3 black{0, 0, 0};
    material.reset();
    material.setColour(black);
    material.setAmbient(black);
    material.setEmission(black);
    material.setDiffuse(black);
    backdrop.setMaterial(&material);
    backdrop.draw();

    material.reset();
    material.setTexture(picture);
    setMaterial(&material);
    draw();

    if (state == kShown) {
        material.reset();
        material.setTexture(&textTexture);
        textQuad.setMaterial(&material);
        textQuad.draw();
    }
}

bool Caption3D::showStep(uint32_t dt) {
    animate(dt, 0);
    return state == kShown;
}

bool Caption3D::hideStep(uint32_t dt) {
    animate(dt, 1);
    return state == kHidden;
}
