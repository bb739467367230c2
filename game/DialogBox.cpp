/*
 * Turns a script into pages and plays them over the scene. The context must be set before
 * parseScript, which resolves picture names while parsing. After that advance runs once per frame:
 * it picks the page, changePage moves the shown pictures to the outgoing slots and has the new
 * text rendered into one texture, and draw blends both sets by the time spent on the page. Pages
 * hold plain pointers to pictures and fonts, which must outlive them.
 */
#include "game/DialogBox.h"

#include <cstdio>
#include <new>

#include "engine/core/MathUtil.h"
#include "engine/data/Encoding.h"
#include "engine/data/FileUtils.h"
#include "engine/data/StringUtils.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/TrueTypeFont.h"

namespace {

const char kColourOpener[] = "<font color=\"#";

constexpr int kTextWidth = 1024;
constexpr int kTextHeight = 512;

// "00" to "99"; -1 for anything else.
int parseSize(const std::string& field) {
    if (field.size() != 2) return -1;
    const char a = field[0], b = field[1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return 10 * (a - '0') + (b - '0');
}

// One page from a line of five fields, or false when the line is skipped.
bool parseLine(const std::string& line, const ScreenContext& context, TrueTypeFont* font, const std::string& playerName,
               DialogPage* page) {
    // Counted from 0: a field that is not read, the size, the portrait, the box and the text. A
    // missing portrait skips the line; a missing box is accepted and draw leaves it out.
    const std::vector<std::string> fields = splitString(line, "|");
    if (fields.size() != 5) return false;
    const int size = parseSize(fields[1]);
    if (size < 0) return false;
    Texture* portrait = context.findPicture(fields[2]);
    if (!portrait) return false;
    std::string text = fields[4];
    // Cuts 3 characters off the front and 5 off the end: of 20 characters, the 12 at positions 3
    // to 14 remain. Shorter text is kept whole, which also keeps size() - 8 from wrapping below
    // zero.
    if (text.size() > 8) text = text.substr(3, text.size() - 8);
    text = replaceAll(text, "<br>", "\n");
    text = replaceAll(text, "{playerName}", playerName);
    for (const std::string& piece : splitString(text, kColourOpener)) {
        DialogSegment segment;
        // Six digits, a quote and a bracket form an eight-character prefix: digits ff0000 give
        // colour 0x00ff0000, and the text starts at position 8. A piece without it, such as text
        // before the first opener, stays whole and black.
        if (piece.size() > 7 && piece[6] == '"' && piece[7] == '>') {
            segment.colour = hexToU32("00" + piece.substr(0, 6));
            segment.text = piece.substr(8);
        } else {
            segment.text = piece;
        }
        if (!segment.text.empty()) page->segments.push_back(segment);
    }
    if (page->segments.empty()) return false;
    page->font = font;
    page->pixelSize = static_cast<uint16_t>(size);
    page->box = context.findPicture(fields[3]);
    page->portrait = portrait;
    return true;
}

}  // namespace

DialogBox::DialogBox() = default;

DialogBox::~DialogBox() {
    pages.clear();
    textTexture.free();
    quad.clear();
}

bool DialogBox::parseScript(std::string& script, TrueTypeFont* font, const std::string& arrowName,
                            const std::string& playerName) {
    pageIndex = 0;
    pages.clear();
    textTexture.free();
    fadeTime = 0;
    fade = 0;
    currentBox = previousBox = currentPortrait = previousPortrait = nullptr;
    firstPagePending = 1;
    textReady = 0;
    arrow = context.findPicture(arrowName);
    quad.buildQuad();
    if (script.empty() || !font) return false;
    // Line ends are unified first, or a carriage return would count among the five characters cut
    // from the end of the text.
    const std::vector<std::string> lines = splitString(replaceAll(script, "\r\n", "\n"), "\n");
    script.clear();
    for (const std::string& line : lines) {
        DialogPage page;
        if (parseLine(line, context, font, playerName, &page)) pages.push_back(std::move(page));
    }
    return !pages.empty();
}

void DialogBox::renderText(const DialogPage& page) {
    Image image;
    if (!image.create(kTextWidth, kTextHeight)) return;
    TrueTypeFont* font = page.font;
    // The 1024-wide texture is drawn 2.0 units wide, which is 544 pixels at 272 per unit, so
    // doubled glyphs come out near their nominal size: 20 is rendered at 40 and shown at about 21.
    font->setSize(page.pixelSize * 2);
    // Segments run on where the previous one ended; a line break inside any
    // segment goes back to the left edge, one line step down.
    const int step = font->getSize() * 5 / 4;
    int x = 0, y = 0;
    for (const DialogSegment& segment : page.segments) {
        font->setColour(segment.colour);
        const std::vector<std::string> lines = splitString(segment.text, "\n");
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                x = 0;
                y += step;
            }
            font->drawText(x, y, lines[i].c_str(), image.getPixels(), kTextWidth, kTextHeight, &x, &y);
        }
    }
    textReady = textTexture.fromImage(&image) ? 1 : 0;
}

void DialogBox::changePage() {
    fadeTime = 0;
    blinkTime = 0;
    fade = 0;
    // Must precede the clearing of the current slots, since draw fades these out. Past the last
    // page nothing refills the current slots, so the old pictures fade out without successors.
    previousBox = currentBox;
    previousPortrait = currentPortrait;
    currentBox = nullptr;
    currentPortrait = nullptr;
    textTexture.free();
    textReady = 0;
    if (pageIndex >= pages.size()) return;
    const DialogPage& page = pages[pageIndex];
    currentBox = page.box;
    currentPortrait = page.portrait;
    if (page.font) renderText(page);
}

bool DialogBox::advance(uint32_t dt, uint8_t next) {
    const bool pending = firstPagePending == 1;
    firstPagePending = 0;
    if (next == 1) {
        ++pageIndex;
        changePage();
    } else if (pending) {
        changePage();
    }
    // Past the end, drawing goes on until fade is 1. draw assigns exactly 1 from 250 ms on, so the
    // exact comparison works; the call that reaches it still returns true.
    if (pageIndex < pages.size() || fade != 1.0f) {
        draw(dt);
        return true;
    }
    return false;
}

void DialogBox::rewind() {
    pageIndex = 0;
    fadeTime = 0;
    blinkTime = 0;
    fade = 0;
    // The current pictures stay set: this flag makes the next step call changePage, which moves
    // them to the outgoing slots.
    firstPagePending = 1;
    textReady = 0;
}

void DialogBox::clear() {
    pageIndex = 0;
    pages.clear();
    textTexture.free();
    firstPagePending = 1;
    fadeTime = 0;
    fade = 0;
    currentBox = previousBox = currentPortrait = previousPortrait = arrow = nullptr;
    textReady = 0;
}

void DialogBox::drawPicture(Texture* picture, float depth, float left, float top, float width, float height,
                            float alpha, float eyeZ) {
    quad.setPosition(ORVA_Float3{0, 0, depth});
    quad.setTopLeft(left, top);
    quad.setSize(width, height);
    quad.place(ORVA_Float3{0, 0, -eyeZ}, 1, 0);
    material.setAlpha(alpha);
    material.setTexture(picture);
    quad.setMaterial(&material);
    quad.draw();
}

void DialogBox::draw(uint32_t dt) {
    const float eyeZ = context.eyeDepth();
    fadeTime += dt;
    const float aspect = getProjectionAspect();
    const float px = 1.0f / 272.0f;
    if (fadeTime <= 249) {
        blinkTime = 0;
        fade = static_cast<float>(Math::interpolate(250, fadeTime, 0, 1));
        arrowAlpha = fade;
        if (previousBox) drawPicture(previousBox, -8.2f - eyeZ, 0, 0.75f, aspect, 0.25f, 1 - fade, eyeZ);
        if (previousPortrait)
            drawPicture(previousPortrait, -8.1f - eyeZ, 0, 16 * px, 256 * px, 256 * px, 1 - fade, eyeZ);
    } else {
        fade = 1;
        blinkTime += dt;
        // The arrow fades from 1 to 0 over 250 ms and back over the next 250: 125 gives 0.5, 250
        // gives 0, 375 gives 0.5. Past 500 the count restarts at 0 and the excess is dropped.
        if (blinkTime > 500) {
            blinkTime = 0;
            arrowAlpha = 1;
        } else if (blinkTime <= 250) {
            arrowAlpha = 1 - static_cast<float>(blinkTime) / 250;
        } else {
            arrowAlpha = static_cast<float>(blinkTime - 250) / 250;
        }
    }
    if (currentBox) drawPicture(currentBox, -8.0f - eyeZ, 0, 0.75f, aspect, 0.25f, fade, eyeZ);
    if (textReady == 1) drawPicture(&textTexture, -7.9f - eyeZ, 0.35f, 0.78f, 2.0f, 1.0f, fade, eyeZ);
    if (currentPortrait) drawPicture(currentPortrait, -7.9f - eyeZ, 0, 16 * px, 256 * px, 256 * px, fade, eyeZ);
    if (arrow) drawPicture(arrow, -7.9f - eyeZ, 457 * px, 247 * px, 20 * px, 20 * px, arrowAlpha, eyeZ);
}

bool readWholeFile(const std::string& path, std::string* out) {
    if (path.empty() || !out) return false;
    out->clear();
    WholeFile file(path.c_str(), static_cast<uint64_t>(out->max_size()));
    if (!file.isOpen()) return false;
    if (file.size() == 0) return true;  // an empty script
    try {
        out->resize(static_cast<size_t>(file.size()));
    } catch (const std::bad_alloc&) {
        return false;  // too large to hold: unreadable
    }
    // Empty files have returned above, so there is a first character to point at. A short read
    // counts as failure and its partial text is dropped.
    if (file.read(&(*out)[0]) == file.size()) return true;
    out->clear();
    return false;
}
