#pragma once
// A small waiting display: a textured cube that flies in from above, spins
// while one centred line of text shows under it, and flies out downwards,
// in front of a black full-screen backdrop.
#include <cstdint>
#include <string>

#include "engine/core/Float3.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "game/ScreenContext.h"

class TrueTypeFont;

class Caption3D : public Mesh {
public:
    enum State : uint32_t { kHidden = 0, kFlyingIn = 1, kShown = 2, kFlyingOut = 3 };

    Caption3D() = default;
    ~Caption3D();
    Caption3D(const Caption3D&) = delete;
    Caption3D& operator=(const Caption3D&) = delete;

    // The eye depth the caption is placed by; given before init.
    void setContext(const ScreenContext& c) { context = c; }

    // Builds the cube and renders the text; 1 once initialised. A null font
    // or an empty text gives 0 (the cube is built all the same). A second
    // call keeps the first text and picture.
    uint8_t init(TrueTypeFont* font, const std::string& text, Texture* picture);
    // Re-sizes the cube and re-places both quads for the current camera.
    void place();
    // Advances the show (hide 0) or hide (hide 1) animation and draws.
    void animate(uint32_t dt, uint8_t hide);
    // True once shown / once hidden.
    bool showStep(uint32_t dt);
    bool hideStep(uint32_t dt);

    uint32_t getState() const { return state; }
    uint32_t getTime() const { return time; }
    uint8_t isInitialised() const { return initialised; }
    float getTextLeft() const { return textLeft; }
    float getTextTop() const { return textTop; }
    const Texture& getTextTexture() const { return textTexture; }
    const Sprite& getTextQuad() const { return textQuad; }
    const Sprite& getBackdrop() const { return backdrop; }

private:
    void flyInStep();
    void spinStep();
    void flyOutStep();
    void drawAll();

    ScreenContext context;
    Sprite textQuad;
    Sprite backdrop;
    Material material;
    Texture* picture = nullptr;
    Texture textTexture;
    ORVA_Float3 cubePosition{0, 0, 0};
    uint32_t state = kHidden;
    float hideStartY = 0;
    uint32_t time = 0;
    uint8_t initialised = 0;
    float textLeft = 0;
    float textTop = 0;
};
