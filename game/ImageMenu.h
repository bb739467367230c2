#pragma once
// A full-screen menu of pictures: a background, picture buttons and a
// pointer that follows the mouse or the direction actions. It fades in from
// black, lets the user point at a button (which then pulses), ends with the
// choose or leave action and fades out to black. One step per frame.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"
#include "game/ScreenContext.h"

class Texture;

struct MenuButton {
    // Given in pixels of a layout 272 pixels high, stored in screen heights.
    float x = 0, y = 0, width = 0, height = 0;
    // 1 pulses for 600 ms whenever the menu time restarts; 2 is a 2 x 2
    // sheet of four frames on a 10-second cycle; others are plain pictures.
    uint8_t kind = 0;
    // 1 when the button reacts to the pointer and can be chosen.
    uint8_t pointable = 0;
    Texture* picture = nullptr;  // not owned
    std::string name;
};

class ImageMenu {
public:
    enum State : uint8_t { FADING_IN = 1, INTERACTIVE = 2, IDLE = 3, FADING_OUT = 4 };

    ImageMenu();
    ~ImageMenu();
    ImageMenu(const ImageMenu&) = delete;
    ImageMenu& operator=(const ImageMenu&) = delete;

    // Where the pictures are looked up by name, the eye depth read and the
    // actions asked; given before setBackground.
    void setContext(const ScreenContext& c) { context = c; }

    // Places the background quad and looks the picture up by name in the
    // context (null when not registered).
    void setBackground(const std::string& name);
    // True when the pointer picture was found; the time then restarts.
    bool setCursorImage(const std::string& name);
    // The picture is looked up and written into button. When it is found,
    // the four values of button are divided by 272 and a copy is appended;
    // true then.
    bool addButton(MenuButton& button, const std::string& pictureName);
    // 0 changes nothing; any other value becomes the state, time 0.
    void setState(uint8_t state);
    // No buttons, no pictures, state 1, time 0.
    void clear();
    // Moves the pointer, draws and advances the states. False without a
    // background picture (nothing done) and once the fade-out has ended.
    bool step(uint32_t dt);

    uint8_t getState() const { return state; }
    uint32_t getTime() const { return time; }
    const std::vector<MenuButton>& getButtons() const { return buttons; }
    Texture* getBackground() const { return background; }
    Texture* getCursorImage() const { return pointerPicture; }
    // Index of the button under the pointer at the last step, or -1.
    int32_t getPointedButton() const { return pointed; }
    // The button pointed at when the choose action ended the interactive
    // state; -1 before that, after the leave action and after a restart.
    int32_t getChosenButton() const { return chosen; }

    // The pointer shared by every menu, in screen heights from the top left.
    static void getPointer(float* x, float* y);
    static void setPointer(float x, float y);

private:
    void drawFade(float alpha, float eyeZ);

    ScreenContext context;
    Sprite backgroundQuad;
    Sprite quad;
    Material material;
    Texture* background = nullptr;
    Texture* pointerPicture = nullptr;
    std::vector<MenuButton> buttons;
    uint32_t time = 0;
    uint8_t state = FADING_IN;
    int32_t pointed = -1;
    int32_t chosen = -1;
};
