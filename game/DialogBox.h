#pragma once
// A conversation shown page by page in the lower part of the screen: a box
// picture along the bottom, a large portrait on the left, the page's text in
// several colours and a blinking arrow. Each page fades in over 250 ms while
// the previous page's pictures fade out. Pages come from a script with one
// page per line of five "|"-separated fields.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "game/ScreenContext.h"

class TrueTypeFont;

// One run of text in one colour (0x00RRGGBB, 0 black).
struct DialogSegment {
    std::string text;
    uint32_t colour = 0;
};

struct DialogPage {
    std::vector<DialogSegment> segments;  // reading order, at least one
    TrueTypeFont* font = nullptr;         // not owned
    uint16_t pixelSize = 0;               // the text is rendered at twice this size
    Texture* box = nullptr;               // not owned, may be null
    Texture* portrait = nullptr;          // not owned, never null
};

class DialogBox {
public:
    DialogBox();
    ~DialogBox();
    DialogBox(const DialogBox&) = delete;
    DialogBox& operator=(const DialogBox&) = delete;

    // Where the pictures are looked up by name and the eye depth read at
    // every draw; given before parseScript.
    void setContext(const ScreenContext& c) { context = c; }

    // Replaces all pages. Pictures are looked up by name in the context. A
    // non-empty script is emptied when a font is given. True when at least
    // one page was made.
    bool parseScript(std::string& script, TrueTypeFont* font, const std::string& arrowName,
                     const std::string& playerName);
    // With next 1 moves to the following page (the very first call shows the
    // first page whatever next is). Draws and returns true while there is
    // something to show, false once the last page has faded out.
    bool advance(uint32_t dt, uint8_t next);
    bool step(uint32_t dt) { return advance(dt, 0); }
    // Back to the first page; the pages stay and the shown pictures fade out.
    void rewind();
    // Drops all pages and pictures.
    void clear();
    // The drawing and fading step of advance.
    void draw(uint32_t dt);

    // Read back for screens and tests.
    const std::vector<DialogPage>& getPages() const { return pages; }
    uint32_t getPageIndex() const { return pageIndex; }
    uint32_t getFadeTime() const { return fadeTime; }
    uint32_t getBlinkTime() const { return blinkTime; }
    float getFade() const { return fade; }
    float getArrowAlpha() const { return arrowAlpha; }
    uint8_t isTextReady() const { return textReady; }
    uint8_t isFirstPagePending() const { return firstPagePending; }
    const Texture& getTextTexture() const { return textTexture; }
    Texture* getArrow() const { return arrow; }
    Texture* getCurrentBox() const { return currentBox; }
    Texture* getCurrentPortrait() const { return currentPortrait; }
    Texture* getPreviousBox() const { return previousBox; }
    Texture* getPreviousPortrait() const { return previousPortrait; }
    const Sprite& getQuad() const { return quad; }

private:
    void changePage();
    void renderText(const DialogPage& page);
    void drawPicture(Texture* picture, float depth, float left, float top, float width, float height, float alpha,
                     float eyeZ);

    ScreenContext context;
    std::vector<DialogPage> pages;
    uint32_t pageIndex = 0;
    Texture textTexture;
    uint8_t textReady = 0;
    Sprite quad;
    Material material;
    uint8_t firstPagePending = 1;
    uint32_t fadeTime = 0;
    uint32_t blinkTime = 0;
    float fade = 0;
    float arrowAlpha = 0;
    Texture* currentBox = nullptr;
    Texture* previousBox = nullptr;
    Texture* currentPortrait = nullptr;
    Texture* previousPortrait = nullptr;
    Texture* arrow = nullptr;
};

// Reads a dialog script: fills out with the whole content of a regular
// file (an empty file is an empty script: true, out empty); an unreadable
// file leaves out empty and gives false. Nothing for an empty path or null
// out.
bool readWholeFile(const std::string& path, std::string* out);
