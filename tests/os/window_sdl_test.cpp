// The window layer under the X display: real SDL events in, engine window
// messages out.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/os/Keys.h"
#include "engine/os/Window.h"
#include "engine/os/sdl/KeyMap.h"
#include "tests/support/X11Tools.h"

namespace {

// Shared by the tests of this process. Teardown of the fixture also destroys a window with this
// procedure, so a test clears the list before it counts entries.
std::vector<os::Message> g_destroyed;

intptr_t recordDestroy(os::Window* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    if (msg == os::MSG_DESTROY) g_destroyed.push_back(os::Message{w, msg, wp, lp, {}});
    return 0;
}

class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(os::initVideo());
        os::WindowDesc d;
        d.title = "layer test";
        d.width = 200;
        d.height = 100;
        d.proc = recordDestroy;
        win = os::createWindow(d);
        ASSERT_NE(win, nullptr);
        os::showWindow(win);
        // Discards what creating and showing the window has queued so far, so a test starts from
        // its own events.
        drain();
    }
    // Also runs with a null win, which the destroy test leaves behind after destroying the window
    // itself.
    void TearDown() override { os::destroyWindow(win); }

    void drain() {
        os::Message m;
        while (os::peekMessage(win, &m)) {}
    }
    // Input messages of the window after pushing the events (the window
    // system may still be reporting focus or exposure of the new window).
    std::vector<os::Message> take() {
        std::vector<os::Message> out;
        os::Message m;
        while (os::peekMessage(win, &m)) {
            // Relies on the order of the message numbers: input codes start at MSG_KEYDOWN, and
            // the two window messages that the range test would let through are excluded by name.
            if (m.message >= os::MSG_KEYDOWN && m.message != os::MSG_SYSCOMMAND && m.message != os::MSG_SIZING)
                out.push_back(m);
        }
        return out;
    }
    static void pushKey(Uint32 type, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = 0, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        // Zero is not the ID of an SDL window. The tests rely on such an event still being
        // delivered to win.
        e.key.windowID = 0;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        // SDL copies the event into its queue, so the local may go out of scope here.
        SDL_PushEvent(&e);
    }

    os::Window* win = nullptr;
};

TEST_F(WindowLayer, RealDisplayDriverAndGlxVersion) {
    // The test needs an X server with GLX. Under another SDL video driver it fails here, and the
    // later tests that use X tools could not work either.
    EXPECT_STREQ(os::videoDriverName(), "x11");
    EXPECT_STREQ(os::glWindowSystem(), "GLX");
    EXPECT_NE(os::nativeWindowId(win), 0u);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(os::getClientSize(win, &w, &h));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    ASSERT_TRUE(os::getScreenSize(&w, &h));
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
}

TEST_F(WindowLayer, KeyTranslationTable) {
    // Letters and digits map to their upper-case ASCII code, so SDLK_a (97) becomes 'A' (65). Left
    // and right Ctrl share code 17, and Return and keypad Enter share 13. The row that pairs
    // SDLK_INSERT with the keypad 0 scancode expects 96, so for that key the scancode decides and
    // not the symbol.
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode sc;
        uint16_t vk;
    } cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A'},
        {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_9, SDL_SCANCODE_9, '9'},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
        {SDLK_UP, SDL_SCANCODE_UP, 38},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
        {SDLK_F1, SDL_SCANCODE_F1, 0x70},
        {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 96},
        {SDLK_INSERT, SDL_SCANCODE_KP_0, 96},  // keypad 0, lock off
        {SDLK_KP_9, SDL_SCANCODE_KP_9, 105},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 17},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
    };
    for (const Case& c : cases) {
        pushKey(SDL_KEYDOWN, c.sym, c.sc);
        pushKey(SDL_KEYUP, c.sym, c.sc);
        auto msgs = take();
        // A fatal check, because the lines below index both entries. It also shows that a press
        // gives one message and not a second one for text.
        ASSERT_EQ(msgs.size(), 2u) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(msgs[0].message, os::MSG_KEYDOWN) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(msgs[0].wParam, c.vk) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(msgs[1].message, os::MSG_KEYUP);
        EXPECT_EQ(msgs[1].wParam, c.vk);
        EXPECT_EQ(msgs[0].window, win);
    }
    // Alt, F10 and keys held with Alt are system keys.
    pushKey(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
    // X is an ordinary key, and it becomes a system key here through the Alt modifier in the
    // event.
    pushKey(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LALT);
    // The release of Alt carries no modifier, yet it has to arrive as MSG_SYSKEYUP: the key itself
    // decides here.
    pushKey(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, 0);
    pushKey(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10);
    auto msgs = take();
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].message, os::MSG_SYSKEYDOWN);
    EXPECT_EQ(msgs[0].wParam, 18u);
    EXPECT_EQ(msgs[1].message, os::MSG_SYSKEYDOWN);
    EXPECT_EQ(msgs[1].wParam, static_cast<uintptr_t>('X'));
    EXPECT_EQ(msgs[2].message, os::MSG_SYSKEYUP);
    EXPECT_EQ(msgs[3].message, os::MSG_SYSKEYDOWN);
    // Function keys are numbered in sequence, so F10 is F1's 0x70 plus 9.
    EXPECT_EQ(msgs[3].wParam, 0x79u);
    // Keys without a code are not queued.
    EXPECT_EQ(os::virtualKeyFromSdl(SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN), 0);
}

// The second and third events carry SDL's repeat flag. They reach the queue as the same message as
// the first press, and a reader tells them apart by bit 30 of lParam.
TEST_F(WindowLayer, OsRepeatOfAHeldKeyGivesKeyDownsOnly) {
    pushKey(SDL_KEYDOWN, SDLK_DOWN, SDL_SCANCODE_DOWN);
    pushKey(SDL_KEYDOWN, SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 1);
    pushKey(SDL_KEYDOWN, SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 1);
    auto msgs = take();
    ASSERT_EQ(msgs.size(), 3u);
    for (const os::Message& m : msgs) {
        EXPECT_EQ(m.message, os::MSG_KEYDOWN);
        EXPECT_EQ(m.wParam, 40u);
    }
    EXPECT_EQ((msgs[0].lParam >> 30) & 1, 0);  // previous state up
    EXPECT_EQ((msgs[1].lParam >> 30) & 1, 1);  // repeat: already down
}

TEST_F(WindowLayer, RealKeyPressFromTheXServer) {
    // The X server sends key events to the window that has the focus, so the focus has to be set
    // before the key is typed. The drain that follows removes the messages this causes.
    ASSERT_TRUE(quilltest::focusWindow(os::nativeWindowId(win)));
    drain();
    ASSERT_EQ(system("xdotool key --delay 0 q"), 0);
    std::vector<os::Message> keys;
    // The key travels through another process and the X server, so it arrives some time later. The
    // loop polls up to 2000 times with a sleep of 1 ms and ends early once both halves are there.
    for (int i = 0; i < 2000 && keys.size() < 2; ++i) {
        os::Message m;
        while (os::peekMessage(win, &m)) {
            if (m.message == os::MSG_KEYDOWN || m.message == os::MSG_KEYUP) keys.push_back(m);
        }
        SDL_Delay(1);
    }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].message, os::MSG_KEYDOWN);
    // The code names the key and not the character, so typing a lower-case q gives 'Q'.
    EXPECT_EQ(keys[0].wParam, static_cast<uintptr_t>('Q'));
    EXPECT_EQ(keys[1].message, os::MSG_KEYUP);
}

TEST_F(WindowLayer, WheelInHundredTwentiethsAndButtons) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 2;
    SDL_PushEvent(&e);
    e.wheel.y = -1;
    SDL_PushEvent(&e);
    // SDL_Event is a union, so the button events start from a fresh zeroed one and carry no
    // leftover wheel fields.
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&b);
    // Just the release of the middle button is sent. It has to be reported without a press before
    // it, so the two button events give two messages.
    b.type = SDL_MOUSEBUTTONUP;
    b.button.button = SDL_BUTTON_MIDDLE;
    SDL_PushEvent(&b);
    auto msgs = take();
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].message, os::MSG_MOUSEWHEEL);
    // One notch is 120 units in the high word of wParam: 2 notches give 240. A notch towards the
    // user gives -120, stored as 65416 in 16 bits, so the word must be read as signed.
    EXPECT_EQ(static_cast<int16_t>(os::hiWord(msgs[0].wParam)), 240);
    EXPECT_EQ(static_cast<int16_t>(os::hiWord(msgs[1].wParam)), -120);
    EXPECT_EQ(msgs[2].message, os::MSG_RBUTTONDOWN);
    EXPECT_EQ(msgs[3].message, os::MSG_MBUTTONUP);
}

TEST_F(WindowLayer, CloseRequestAndOneMessageAtATimePerWindow) {
    os::WindowDesc d;
    d.title = "other";
    os::Window* other = os::createWindow(d);
    ASSERT_NE(other, nullptr);
    // Queued before win is polled, so it would turn up in the loop below if peekMessage ignored
    // its window argument.
    os::postMessage(other, os::MSG_SIZE, 0, 1);
    ASSERT_TRUE(quilltest::sendDeleteWindow(os::nativeWindowId(win)));
    os::Message m{};
    bool closed = false;
    for (int i = 0; i < 2000 && !closed; ++i) {
        while (os::peekMessage(win, &m)) {
            // The polling must hand out messages of win alone, although other has one waiting the
            // whole time.
            EXPECT_EQ(m.window, win);
            closed = closed || m.message == os::MSG_CLOSE;
        }
        if (!closed) SDL_Delay(1);
    }
    EXPECT_TRUE(closed);
    ASSERT_TRUE(os::peekMessage(other, &m));  // left queued for its own window
    EXPECT_EQ(m.message, os::MSG_SIZE);
    // The one posted message was taken above, so the queue of other is empty now.
    EXPECT_FALSE(os::peekMessage(other, &m));
    g_destroyed.clear();
    os::destroyWindow(other);
    EXPECT_TRUE(g_destroyed.empty());  // other has no procedure
    EXPECT_FALSE(os::isWindow(other));
}

TEST_F(WindowLayer, DestroySendsDestroyAndDropsPendingMessages) {
    g_destroyed.clear();
    os::postMessage(win, os::MSG_CLOSE, 0, 0);
    // Kept as a plain handle for the checks below. The test does not dereference it, but
    // peekMessage and isWindow must cope with a window that is gone.
    os::Window* w = win;
    os::destroyWindow(win);
    // Keeps TearDown from destroying the same window a second time.
    win = nullptr;
    // Exactly one entry: the procedure runs during destroyWindow itself, since nothing is
    // dispatched in this test.
    ASSERT_EQ(g_destroyed.size(), 1u);
    EXPECT_EQ(g_destroyed[0].window, w);
    os::Message m;
    EXPECT_FALSE(os::peekMessage(w, &m));
    EXPECT_FALSE(os::isWindow(w));
}

// Answers a sizing message by editing the rectangle that lParam points to and returning 1. It
// holds the left side and moves the right one: left 10 and right 160 is 150 wide, so right becomes
// 310.
intptr_t enlarge(os::Window*, uint32_t msg, uintptr_t, intptr_t lp) {
    if (msg == os::MSG_SIZING) {
        os::Rect* r = reinterpret_cast<os::Rect*>(lp);
        if (r->right - r->left < 300) r->right = r->left + 300;
        return 1;
    }
    return 0;
}

TEST_F(WindowLayer, UserResizeComesAsSizingThenSizeAndTheAnswerIsApplied) {
    os::WindowDesc d;
    d.title = "sizing";
    d.width = 320;
    d.height = 100;
    d.hidden = false;
    d.proc = enlarge;
    os::Window* s = os::createWindow(d);
    ASSERT_NE(s, nullptr);
    os::showWindow(s);
    os::Message m;
    while (os::peekMessage(s, &m)) {}
    // The request differs from the current 320 by 100 in both directions, and its width lies below
    // the 300 that the procedure insists on.
    ASSERT_TRUE(quilltest::resizeWindow(os::nativeWindowId(s), 150, 120));
    bool sizing = false, size = false;
    for (int i = 0; i < 2000 && !(sizing && size); ++i) {
        while (os::peekMessage(s, &m)) {
            if (m.message == os::MSG_SIZING) {
                sizing = true;
                EXPECT_FALSE(size);  // sizing comes first
                // Before dispatch the rectangle still holds the width asked for from outside.
                EXPECT_EQ(m.rect.right - m.rect.left, 150);
                // Hands the message to enlarge, which widens the rectangle to 300. Without this
                // call the procedure would give no answer.
                os::dispatchMessage(&m);
            } else if (m.message == os::MSG_SIZE && sizing) {
                size = true;
                // The high word is the height, which the procedure leaves alone. The final width
                // is read from the window after the loop.
                EXPECT_EQ(os::hiWord(static_cast<uintptr_t>(m.lParam)), 120);
            }
        }
        if (!(sizing && size)) SDL_Delay(1);
    }
    EXPECT_TRUE(sizing);
    EXPECT_TRUE(size);
    int32_t w = 0, h = 0;
    os::getClientSize(s, &w, &h);
    EXPECT_EQ(w, 300);  // the procedure's answer
    EXPECT_EQ(h, 120);
    os::destroyWindow(s);
}

// The sizing message names the edge that moved: a left-edge drag moves the
// left side and keeps the right one, and so on; a plain move in between is
// no resize.
TEST_F(WindowLayer, SizingNamesTheEdgeThatMoved) {
    os::Rect r{};
    // Starting point for the table: left 300, top 200, right 700, bottom 500.
    ASSERT_TRUE(os::setWindowRect(win, 300, 200, 400, 300));
    drain();
    const uint64_t xid = os::nativeWindowId(win);
    // A row is measured from where the row before left the window, so the order matters. The first
    // row moves the left side from 300 to 350 while the right stays at 350 + 350 = 700. The second
    // keeps 350 and moves the right side to 350 + 380 = 730.
    struct Case {
        int x, y, w, h;  // the client rectangle asked for from outside
        uint32_t edge;
    } cases[] = {
        {350, 200, 350, 300, os::SIZE_EDGE_LEFT},
        {350, 200, 380, 300, os::SIZE_EDGE_RIGHT},
        {350, 240, 380, 260, os::SIZE_EDGE_TOP},
        {350, 240, 380, 300, os::SIZE_EDGE_BOTTOM},
        {300, 200, 430, 340, os::SIZE_EDGE_TOPLEFT},
        {300, 200, 400, 300, os::SIZE_EDGE_BOTTOMRIGHT},
        {280, 200, 420, 320, os::SIZE_EDGE_BOTTOMLEFT},
        {280, 180, 440, 340, os::SIZE_EDGE_TOPRIGHT},
        {500, 100, 440, 340, 0},                   // moved only: no sizing
        {450, 100, 490, 340, os::SIZE_EDGE_LEFT},  // measured from where the move left it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        ASSERT_TRUE(quilltest::moveResizeWindow(xid, c.x, c.y, c.w, c.h));
        bool sized = false, moved = false;
        for (int i = 0; i < 2000 && !sized && !moved; ++i) {
            os::Message m;
            while (os::peekMessage(win, &m)) {
                // The message is inspected but not dispatched, so the test's procedure does not
                // alter the rectangle that the next row starts from.
                if (m.message == os::MSG_SIZING) {
                    sized = true;
                    EXPECT_EQ(m.wParam, c.edge);
                    EXPECT_EQ(m.rect.left, c.x);
                    EXPECT_EQ(m.rect.right, c.x + c.w);
                }
            }
            // A plain move has no sizing message to wait for, so its arrival is read from the
            // window's own rectangle.
            if (c.edge == 0 && os::getWindowRect(win, &r) && r.left == c.x && r.top == c.y) moved = true;
            if (!sized && !moved) SDL_Delay(1);
        }
        EXPECT_TRUE(c.edge == 0 ? moved : sized);
        // Removes the size messages that may follow, so they are not taken for the next row's.
        drain();
    }
}

}  // namespace
