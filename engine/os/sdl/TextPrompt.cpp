// The text prompt under engine/os/Dialogs.cpp (Backend.h): a small modal
// window of our own with an edit line and two buttons, drawn into the
// window's surface with DejaVu Sans through SDL_ttf. Its events are taken
// through the window layer's hook; every other window's events stay in the
// layer's queue for later.
// Depends on: SDL2 video, SDL_ttf, POSIX stat for the font files; the event
// hook and pump of the window layer (WindowInternal.h).
#include <SDL.h>
#include <SDL_ttf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/os/Backend.h"
#include "engine/os/Window.h"
#include "engine/os/sdl/WindowInternal.h"

namespace os {

namespace {

// Runs a modal line editor as a loop inside one call. textPrompt puts a Prompt on its stack,
// publishes it through g_prompt and pumps the window layer, whose hook passes the prompt's own
// events to handle. Handlers change the text, selection or focus and mark the picture dirty; the
// loop then redraws it, and ends once an answer is set. The text is UTF-8, and caret and anchor
// are byte offsets that must stay on character boundaries.
const char* const FONT_FILES[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};
// SDL_ttf takes a size in points, which at its default 72 dots per inch equals pixels.
constexpr int FONT_PIXELS = 12;

// Client area and parts, in pixels (the classic 286 by 43 dialog units).
constexpr int CLIENT_W = 429;
constexpr int CLIENT_H = 70;
constexpr SDL_Rect EDIT = {10, 11, 408, 21};
// Index 0 confirms and index 1 cancels; pressed, activate and drawButton share this numbering.
constexpr SDL_Rect BUTTONS[2] = {{99, 36, 75, 23}, {236, 36, 75, 23}};
// Both drawing and hit testing use this inset, so a click lands on the character seen under it.
constexpr int EDIT_PAD = 3;

// The values matter: Tab steps through them modulo 3, and button b has the focus value b + 1.
enum Focus { FOCUS_EDIT = 0, FOCUS_CONFIRM = 1, FOCUS_CANCEL = 2 };

// Colours are written as 0xRRGGBB and converted to the surface's own pixel format, so 0x0078D7 is
// red 0, green 120, blue 215.
Uint32 rgb(const SDL_Surface* s, Uint32 c) {
    return SDL_MapRGB(s->format, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

bool inside(const SDL_Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

bool isRegularFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the previous character. In
// "aé", bytes 61 C3 A9, offset 3 goes to 1, not 2; offset 0 stays 0.
size_t prevChar(const std::string& s, size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

// Counterpart of prevChar: in "aé" offset 1 goes to 3, past both bytes of the é. At the end it
// returns the size again, so a loop over it needs its own stop.
size_t nextChar(const std::string& s, size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

class Prompt {
public:
    Prompt(const TextPromptDesc& d)
        : maxBytes(d.maxBytes),
          confirm(d.confirmLabel ? d.confirmLabel : ""),
          cancel(d.cancelLabel ? d.cancelLabel : "") {
        const char* t = d.text ? d.text : "";
        text.assign(t);
        text.resize(utf8Prefix(text, maxBytes));
        // With the anchor at the start and the caret at the end, the first typed character
        // replaces the whole initial text.
        anchor = 0;
        caret = text.size();  // all selected
    }

    // Also cleans up after an open that stopped halfway, so each part is tested. The font has to
    // be closed before TTF_Quit shuts the library down.
    ~Prompt() {
        if (window) SDL_DestroyWindow(window);
        if (font) TTF_CloseFont(font);
        if (ttfUp) TTF_Quit();
    }
    Prompt(const Prompt&) = delete;
    Prompt& operator=(const Prompt&) = delete;

    // A failing step just returns false; whatever was acquired by then is left to the destructor.
    bool open(SDL_Window* owner, const char* caption) {
        if (TTF_Init() != 0) return false;
        ttfUp = true;
        // The first file that loads wins; one that exists but cannot be loaded passes the search
        // on to the next path.
        for (const char* f : FONT_FILES) {
            if (isRegularFile(f) && (font = TTF_OpenFont(f, FONT_PIXELS)) != nullptr) break;
        }
        if (!font) return false;
        // Draw straight into the window's own framebuffer: an accelerated one
        // would recreate the window with a GL renderer of its own and leave
        // that context current in place of the caller's.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        window = SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, CLIENT_W,
                                  CLIENT_H, SDL_WINDOW_HIDDEN);
        if (!window) return false;
        id = SDL_GetWindowID(window);
        // Set while the window is still hidden, so the window manager can know the relation when
        // the window appears.
        if (owner) SDL_SetWindowModalFor(window, owner);
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        return render();
    }

    Uint32 windowId() const { return id; }
    // Zero stands for no answer yet, so the confirmed and cancelled codes must both be nonzero or
    // the loop would not end.
    bool finished() const { return answer != 0; }
    int result() const { return answer; }
    const std::string& line() const { return text; }
    bool needsDrawing() const { return dirty; }

    // The process was asked to end: the prompt closes as if cancelled.
    void abandon() { answer = TEXTPROMPT_CANCELLED; }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                    e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    dirty = true;
                }
                break;  // the close box does nothing
            case SDL_KEYDOWN: key(e.key.keysym); break;
            // Characters arrive here, not through key, which handles commands such as Ctrl+A. A
            // space typed in the edit line therefore does nothing as a key press and is inserted
            // by this event.
            case SDL_TEXTINPUT:
                if (focus == FOCUS_EDIT) insert(e.text.text);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) mouseDown(e.button.x, e.button.y);
                break;
            case SDL_MOUSEMOTION:
                // Only the caret follows the pointer; the anchor stays where the press put it, and
                // so the selection grows.
                if (dragging) {
                    caret = charAt(e.motion.x);
                    dirty = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) mouseUp(e.button.x, e.button.y);
                break;
            default: break;
        }
    }

    bool render() {
        dirty = false;
        // Fetched anew for each drawing, because SDL invalidates a window's surface when the
        // window is resized.
        SDL_Surface* s = SDL_GetWindowSurface(window);
        if (!s) return false;
        SDL_FillRect(s, nullptr, rgb(s, 0xF0F0F0));
        drawEdit(s);
        for (int b = 0; b < 2; ++b) drawButton(s, b);
        return SDL_UpdateWindowSurface(window) == 0;
    }

private:
    bool hasSelection() const { return anchor != caret; }
    size_t selStart() const { return std::min(anchor, caret); }
    size_t selEnd() const { return std::max(anchor, caret); }

    void eraseSelection() {
        size_t a = selStart();
        text.erase(a, selEnd() - a);
        caret = anchor = a;
    }

    // Typing and pasting both end here. The selection goes first so that its bytes count as free:
    // with a limit of 10, a full text and 4 bytes selected, there is room for 4. A null string
    // still erases the selection.
    void insert(const char* utf8) {
        if (hasSelection()) eraseSelection();
        std::string add(utf8 ? utf8 : "");
        // The comparison keeps the unsigned subtraction from wrapping to a huge value if the text
        // were longer than the limit.
        size_t room = maxBytes > text.size() ? maxBytes - text.size() : 0;
        add.resize(utf8Prefix(add, room));
        text.insert(caret, add);
        caret += add.size();
        anchor = caret;
        dirty = true;
    }

    void activate(int button) { answer = button == 0 ? TEXTPROMPT_CONFIRMED : TEXTPROMPT_CANCELLED; }

    void moveCaret(size_t to, bool extend) {
        caret = to;
        if (!extend) anchor = caret;
        dirty = true;
    }

    // Works in two stages: Enter, Tab and Space are handled whatever has the focus, while the
    // editing keys below count only in the edit line.
    void key(const SDL_Keysym& k) {
        bool shift = (k.mod & KMOD_SHIFT) != 0;
        bool ctrl = (k.mod & KMOD_CTRL) != 0;
        switch (k.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                activate(focus == FOCUS_CANCEL ? 1 : 0);  // Enter presses the default button
                return;
            case SDLK_TAB:
                // Adding 2 modulo 3 is a step back without a negative value: from the edit line
                // (0), Shift+Tab gives 2, the cancel button.
                focus = (focus + (shift ? 2 : 1)) % 3;
                dirty = true;
                return;
            case SDLK_SPACE:
                if (focus != FOCUS_EDIT) activate(focus == FOCUS_CONFIRM ? 0 : 1);
                return;
            default: break;
        }
        if (focus != FOCUS_EDIT) return;
        switch (k.sym) {
            case SDLK_BACKSPACE:
                // Without a selection, the character before the caret is selected and then erased.
                // At the start prevChar returns 0, so nothing is removed.
                if (!hasSelection()) anchor = prevChar(text, caret);
                eraseSelection();
                dirty = true;
                break;
            case SDLK_DELETE:
                if (!hasSelection()) anchor = nextChar(text, caret);
                eraseSelection();
                dirty = true;
                break;
            case SDLK_LEFT: moveCaret(prevChar(text, caret), shift); break;
            case SDLK_RIGHT: moveCaret(nextChar(text, caret), shift); break;
            case SDLK_HOME: moveCaret(0, shift); break;
            case SDLK_END: moveCaret(text.size(), shift); break;
            case SDLK_a:
                if (ctrl) {
                    // The anchor is moved first, and extend is true so that moveCaret does not
                    // pull it along to the end.
                    anchor = 0;
                    moveCaret(text.size(), true);
                }
                break;
            case SDLK_c:
            case SDLK_x:
                if (ctrl && hasSelection()) {
                    SDL_SetClipboardText(text.substr(selStart(), selEnd() - selStart()).c_str());
                    if (k.sym == SDLK_x) {
                        eraseSelection();
                        dirty = true;
                    }
                }
                break;
            case SDLK_v:
                if (ctrl && SDL_HasClipboardText()) {
                    char* clip = SDL_GetClipboardText();
                    if (clip) {
                        std::string one(clip);
                        SDL_free(clip);
                        // Drops line breaks, tabs and other control bytes, so "a\nb" is pasted as
                        // "ab". The unsigned cast matters: where char is signed, the bytes of
                        // non-ASCII characters are negative and would be dropped as well.
                        one.erase(std::remove_if(one.begin(), one.end(),
                                                 [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                                  one.end());
                        insert(one.c_str());
                    }
                }
                break;
            default: break;
        }
    }

    // Measures the whole prefix in one go, as it is drawn, so caret and selection line up with the
    // text. The offset must be a character boundary; a failed measurement counts as 0.
    int textWidth(size_t bytes) const {
        if (bytes == 0) return 0;
        int w = 0, h = 0;
        std::string part = text.substr(0, bytes);
        return TTF_SizeUTF8(font, part.c_str(), &w, &h) == 0 ? w : 0;
    }

    // Byte offset of the character boundary nearest to client x.
    size_t charAt(int x) const {
        // Undoes the offset that drawEdit applies: with no scrolling, client x 50 is 50 - 13 = 37
        // pixels into the text.
        int target = x - (EDIT.x + EDIT_PAD) + scroll;
        size_t best = 0;
        int bestDist = std::abs(target);
        for (size_t i = nextChar(text, 0); i <= text.size();) {
            int d = std::abs(textWidth(i) - target);
            if (d < bestDist) {
                bestDist = d;
                best = i;
            }
            // Needed to end the loop, since nextChar returns the size again at the end; it also
            // covers an empty text.
            if (i == text.size()) break;
            i = nextChar(text, i);
        }
        return best;
    }

    void mouseDown(int x, int y) {
        pressed = -1;
        if (inside(EDIT, x, y)) {
            focus = FOCUS_EDIT;
            moveCaret(charAt(x), false);
            dragging = true;
            return;
        }
        for (int b = 0; b < 2; ++b) {
            if (inside(BUTTONS[b], x, y)) {
                pressed = b;
                focus = b == 0 ? FOCUS_CONFIRM : FOCUS_CANCEL;
                dirty = true;
            }
        }
    }

    // A button acts on release, and only if the pointer is still over the one that was pressed;
    // dragging off it calls the press off.
    void mouseUp(int x, int y) {
        dragging = false;
        if (pressed >= 0 && inside(BUTTONS[pressed], x, y)) activate(pressed);
        pressed = -1;
        dirty = true;
    }

    void blitText(SDL_Surface* s, const std::string& str, int x, int y, SDL_Color color) {
        if (str.empty()) return;
        SDL_Surface* t = TTF_RenderUTF8_Blended(font, str.c_str(), color);
        if (!t) return;
        SDL_Rect at = {x, y, t->w, t->h};
        SDL_BlitSurface(t, nullptr, s, &at);
        SDL_FreeSurface(t);
    }

    // Draws nested one-pixel rings inwards, so the outer size stays that of r. With width 2 on a
    // 75 by 23 button, the second ring is 73 by 21.
    void frame(SDL_Surface* s, const SDL_Rect& r, Uint32 color, int width) {
        for (int i = 0; i < width; ++i) {
            SDL_Rect top = {r.x + i, r.y + i, r.w - 2 * i, 1};
            SDL_Rect bottom = {r.x + i, r.y + r.h - 1 - i, r.w - 2 * i, 1};
            SDL_Rect left = {r.x + i, r.y + i, 1, r.h - 2 * i};
            SDL_Rect right = {r.x + r.w - 1 - i, r.y + i, 1, r.h - 2 * i};
            for (const SDL_Rect& e : {top, bottom, left, right}) SDL_FillRect(s, &e, rgb(s, color));
        }
    }

    void drawEdit(SDL_Surface* s) {
        SDL_FillRect(s, &EDIT, rgb(s, 0xFFFFFF));
        frame(s, EDIT, focus == FOCUS_EDIT ? 0x0078D7 : 0x7A7A7A, 1);
        const int innerW = EDIT.w - 2 * EDIT_PAD;
        // Keep the caret in view.
        int cx = textWidth(caret);
        // The inner width is 402, so a caret at 500 with no scrolling sets scroll to 99 and lands
        // on the last inner pixel, 401. A caret left of the view pulls scroll down to its own
        // position.
        if (cx - scroll > innerW - 1) scroll = cx - innerW + 1;
        if (cx < scroll) scroll = cx;
        // Leaves out the one-pixel border, so scrolled text cannot paint over it. The clip must be
        // lifted afterwards, as the buttons are drawn on the same surface.
        SDL_Rect clip = {EDIT.x + 1, EDIT.y + 1, EDIT.w - 2, EDIT.h - 2};
        SDL_SetClipRect(s, &clip);
        const int x0 = EDIT.x + EDIT_PAD - scroll;
        const int y0 = EDIT.y + (EDIT.h - TTF_FontHeight(font)) / 2;
        blitText(s, text, x0, y0, SDL_Color{0, 0, 0, 255});
        if (hasSelection()) {
            int a = textWidth(selStart());
            int b = textWidth(selEnd());
            SDL_Rect sel = {x0 + a, EDIT.y + 3, b - a, EDIT.h - 6};
            SDL_FillRect(s, &sel, rgb(s, focus == FOCUS_EDIT ? 0x3399FF : 0xCCCCCC));
            // The selected part is drawn a second time over the highlight, which has just covered
            // the text beneath it.
            blitText(s, text.substr(selStart(), selEnd() - selStart()), x0 + a, y0,
                     focus == FOCUS_EDIT ? SDL_Color{255, 255, 255, 255} : SDL_Color{0, 0, 0, 255});
        }
        if (focus == FOCUS_EDIT) {
            SDL_Rect bar = {x0 + cx, EDIT.y + 3, 1, EDIT.h - 6};
            SDL_FillRect(s, &bar, rgb(s, 0x000000));
        }
        SDL_SetClipRect(s, nullptr);
    }

    void drawButton(SDL_Surface* s, int b) {
        const SDL_Rect& r = BUTTONS[b];
        // Marks the button that Enter would press, so this must agree with the Enter case in key.
        bool isDefault = (b == 0 && focus != FOCUS_CANCEL) || (b == 1 && focus == FOCUS_CANCEL);
        SDL_FillRect(s, &r, rgb(s, pressed == b ? 0xCCE4F7 : 0xE1E1E1));
        frame(s, r, isDefault ? 0x0078D7 : 0xADADAD, isDefault ? 2 : 1);
        const std::string& label = b == 0 ? confirm : cancel;
        int w = 0, h = 0;
        if (!label.empty() && TTF_SizeUTF8(font, label.c_str(), &w, &h) == 0) {
            // A label wider than its button is still centred and loses both ends to this clip,
            // which also spares the two-pixel default frame.
            SDL_Rect clip = {r.x + 2, r.y + 2, r.w - 4, r.h - 4};
            SDL_SetClipRect(s, &clip);
            blitText(s, label, r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, SDL_Color{0, 0, 0, 255});
            SDL_SetClipRect(s, nullptr);
        }
        if (focus == b + 1) {
            SDL_Rect inner = {r.x + 4, r.y + 4, r.w - 8, r.h - 8};
            frame(s, inner, 0x505050, 1);
        }
    }

    uint32_t maxBytes;
    std::string confirm;
    std::string cancel;
    std::string text;
    // The fixed end of the selection, with caret as the moving one; equal values mean that nothing
    // is selected, and either may be the larger.
    size_t anchor = 0;
    size_t caret = 0;
    // Pixels by which the text is shifted left. drawEdit updates it and charAt reads it.
    int scroll = 0;
    int focus = FOCUS_EDIT;
    int pressed = -1;
    bool dragging = false;
    bool dirty = true;
    int answer = 0;
    bool ttfUp = false;
    TTF_Font* font = nullptr;
    SDL_Window* window = nullptr;
    Uint32 id = 0;
};

// Borrowed pointer to the prompt on textPrompt's stack, through which the hook finds it; non-null
// also marks a prompt as running.
Prompt* g_prompt = nullptr;

// SDL keeps the window id in a different member for each event kind. Window ids start at 1, so 0
// can stand for an event that is not handled per window.
Uint32 eventWindowId(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT: return e.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return e.key.windowID;
        case SDL_TEXTINPUT: return e.text.windowID;
        case SDL_TEXTEDITING: return e.edit.windowID;
        case SDL_MOUSEMOTION: return e.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return e.button.windowID;
        case SDL_MOUSEWHEEL: return e.wheel.windowID;
        default: return 0;
    }
}

bool promptHook(const SDL_Event& e) {
    if (!g_prompt) return false;
    if (e.type == SDL_QUIT) {
        // SIGINT, SIGTERM or SIGHUP: the prompt ends, and the quit goes on to the
        // windows so the run ends too.
        g_prompt->abandon();
        return false;
    }
    Uint32 id = eventWindowId(e);
    if (id == 0 || id != g_prompt->windowId()) return false;
    g_prompt->handle(e);
    return true;
}

}  // namespace

namespace host {

// Blocks until the prompt is answered. The caller's string is written only on confirmation and
// keeps its content on cancel or failure.
int textPrompt(Window* owner, const TextPromptDesc& desc, std::string* text) {
    if (g_prompt || !initVideo()) return TEXTPROMPT_FAILED;  // one prompt at a time
    SDL_Window* ownerSdl = sdlWindowOf(owner);
    // Focus and text input state are noted before the prompt opens, since opening it changes both.
    bool ownerFocused = ownerSdl && SDL_GetKeyboardFocus() == ownerSdl;
    bool textInputWasOn = SDL_IsTextInputActive() == SDL_TRUE;
    int answer = TEXTPROMPT_FAILED;
    {
        // The inner scope destroys the prompt's window before the owner is given back the focus.
        Prompt prompt(desc);
        if (!addSdlEventHook(promptHook)) return TEXTPROMPT_FAILED;
        g_prompt = &prompt;
        if (prompt.open(ownerSdl, desc.caption)) {
            SDL_StartTextInput();
            while (!prompt.finished()) {
                pumpSdlEvents();
                // The pump may just have delivered the answer; leaving here saves a last drawing
                // and a wait of up to 100 ms.
                if (prompt.finished()) break;
                if (prompt.needsDrawing()) prompt.render();
                // With a null event SDL leaves what arrived in the queue, so the next pump still
                // sees it.
                SDL_WaitEventTimeout(nullptr, 100);
            }
            answer = prompt.result();
            if (answer == TEXTPROMPT_CONFIRMED) *text = prompt.line();
        }
        // Cleared and unhooked while the prompt still exists, so the hook cannot reach a destroyed
        // object.
        g_prompt = nullptr;
        removeSdlEventHook(promptHook);
    }
    if (!textInputWasOn) SDL_StopTextInput();
    if (ownerFocused) focusWindow(owner);
    return answer;
}

}  // namespace host
}  // namespace os
