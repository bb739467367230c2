#pragma once
// What the screens (splash and background, caption, dialog box, tile grid,
// menu) take from the game: the pictures registered by name, the depth of
// the camera's eye and the frame's actions. The game flow fills one from
// the game world and hands it to each screen; a test gives a screen one of
// its own. A part left unset answers nothing: no picture, the eye at 0, no
// action.
#include <cstdint>
#include <functional>
#include <string>

class Texture;

struct ScreenContext {
    // The picture registered under a name; null for an empty or unknown one.
    std::function<Texture*(const std::string& name)> pictures;
    // The z of the camera's eye, read at each call.
    std::function<float()> eye;
    // The frame's answer for one action (1 active, else 0).
    std::function<uint8_t(uint32_t action)> actions;

    Texture* findPicture(const std::string& name) const { return pictures ? pictures(name) : nullptr; }
    float eyeDepth() const { return eye ? eye() : 0.0f; }
    uint8_t action(uint32_t a) const { return actions ? actions(a) : 0; }
};
