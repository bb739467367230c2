// Real boxes under the virtual display, answered by a user thread that finds
// the box on the X server and presses keys with xdotool (another process).
// Without a window manager a box gets no focus by itself: the user gives it.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "engine/os/Keys.h"
#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/InputState.h"
#include "engine/platform/Keyboard.h"
#include "tests/support/GlTestWindow.h"
#include "tests/support/X11Tools.h"

// Last: the X headers define macros that clash with the ones above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

class Boxes : public quilltest::GlTest {
protected:
    void TearDown() override {
        if (user.joinable()) user.join();
        answered();
    }
    // Runs fn on the user thread once a window titled title is on screen.
    template <typename Fn>
    void whenShown(const std::string& title, Fn fn) {
        user = std::thread([title, fn] {
            uint64_t xid = quilltest::findWindowByTitle(title, 20000);
            if (xid != 0) fn(xid);
        });
    }
    // SDL shows a message box from a child process it forks: no other
    // thread of ours may run then (a lock it held at the fork, the
    // allocator's or an X connection's, would stay locked in the child), so
    // the user of a message box is a shell of its own, started from this
    // thread before the box, that finds the box with xwininfo.
    void answerBox(const std::string& title, const std::string& keys) {
        std::string find = "for i in $(seq 1 400); do id=$(xwininfo -root -tree | grep -F '\"" + title +
                           "\":' | awk '{print $1}' | head -n 1); [ -n \"$id\" ] && break; sleep 0.05; done; ";
        std::string script = find + "xdotool windowfocus --sync \"$id\" key " + keys;
        answering = fork();
        if (answering == 0) {
            execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // The answering shell's exit status once it ended.
    int answered() {
        int status = 0;
        if (answering <= 0 || waitpid(answering, &status, 0) != answering) return -1;
        answering = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static int xdotool(uint64_t xid, const std::string& args) {
        return quilltest::runCommand("xdotool windowfocus --sync " + std::to_string(xid) + " " + args);
    }

    std::thread user;
    pid_t answering = -1;
};

int countColor(const std::vector<uint32_t>& px, int w, int x0, int y0, int x1, int y1, bool (*match)(uint32_t)) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            if (i < px.size() && match(px[i])) ++n;
        }
    }
    return n;
}

bool isSelection(uint32_t c) { return c == 0x3399FF; }

// Puts the keysyms on free keycodes of the server's keyboard map, as a
// keyboard layout with those letters would, so that xdotool types them
// without remapping keys while the prompt reads them.
bool bindKeysyms(std::initializer_list<KeySym> syms) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    int minK = 0, maxK = 0, per = 0;
    XDisplayKeycodes(d, &minK, &maxK);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(minK), maxK - minK + 1, &per);
    auto it = syms.begin();
    for (int k = maxK; map && k >= minK && it != syms.end(); --k) {
        bool used = false;
        for (int i = 0; i < per; ++i) used = used || map[(k - minK) * per + i] != NoSymbol;
        if (used) continue;
        KeySym both[2] = {*it, *it};
        XChangeKeyboardMapping(d, k, 2, both, 1);
        ++it;
    }
    if (map) XFree(map);
    XSync(d, False);
    XCloseDisplay(d);
    return it == syms.end();
}
bool isDark(uint32_t c) { return ((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80; }

TEST_F(Boxes, QuestionAnsweredYesWithEnterAndInformationClosedWithEscape) {
    Keyboard::setKeyState(os::VK_SPACE, 1);
    answerBox("Question", "Return");
    EXPECT_TRUE(App::askQuestion("Question", "Continuer la partie ?", 1));
    EXPECT_EQ(answered(), 0);
    EXPECT_EQ(Keyboard::keyDown[os::VK_SPACE], 0);
    EXPECT_EQ(Keyboard::keyChanged[os::VK_SPACE], 1);

    answerBox("Information", "Escape");
    App::informUser("Information", "Fin de la partie.");
    EXPECT_EQ(answered(), 0);
}

// On a bare X session nobody gives the focus back when a box closes: the
// main window takes it back, so frames run again without the user clicking.
TEST_F(Boxes, MainWindowIsActiveAgainAfterABoxCloses) {
    const uint64_t main = os::nativeWindowId(App::getHwnd());
    auto settle = [main]() {
        for (int i = 0; i < 250; ++i) {
            quilltest::pumpMessages(10);
            if (quilltest::inputFocus() == main && App::isInactive() == 0) {
                quilltest::pumpMessages(50);  // nothing deactivates it again
                if (App::isInactive() == 0) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    ASSERT_TRUE(quilltest::focusWindow(main));
    ASSERT_TRUE(settle());
    struct Case {
        const char* title;
        uint8_t question;
        const char* keys;
    } cases[] = {{"Reprise", 1, "Return"}, {"Pause", 0, "Return"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        answerBox(c.title, c.keys);
        EXPECT_EQ(App::askQuestion(c.title, "Continuer la partie ?", c.question), c.question == 1);
        EXPECT_EQ(answered(), 0);
        EXPECT_TRUE(settle()) << "focus 0x" << std::hex << quilltest::inputFocus() << ", inactive "
                              << int(App::isInactive());
    }
}

TEST_F(Boxes, PromptShowsTypedUtf8TextIgnoresEscapeAndCloseAndKeepsMainWindowEvents) {
    ASSERT_TRUE(bindKeysyms({XK_eacute, XK_odiaeresis}));
    // A wheel event for the main window, pending in SDL's queue while the
    // prompt runs: it must wait and reach the window procedure afterwards.
    quilltest::pumpMessages();
    Mouse::resetWheel();
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.wheel.y = 3;
    ASSERT_EQ(SDL_PushEvent(&e), 1);

    std::vector<uint32_t> before, after;
    int w = 0, h = 0;
    whenShown("Nom du joueur", [&](uint64_t xid) {
        // Look until the first drawing is on screen.
        for (int i = 0; i < 300; ++i) {
            before = quilltest::windowPixels(xid, &w, &h);
            if (!before.empty() && countColor(before, w, 11, 12, 417, 31, isSelection) > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        xdotool(xid, "key Escape");
        quilltest::sendDeleteWindow(xid);
        xdotool(xid, "type --delay 30 'h\xC3\xA9llo w\xC3\xB6rld'");
        // The line redraws on its own time: look until it changed.
        for (int i = 0; i < 300; ++i) {
            after = quilltest::windowPixels(xid, &w, &h);
            if (!after.empty() && countColor(after, w, 11, 12, 417, 31, isSelection) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        xdotool(xid, "key Return");
    });
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    SDL_Window* drawable = SDL_GL_GetCurrentWindow();
    std::string r = App::promptText(64, "abc", "Nom du joueur");
    user.join();
    // The game's GL context is still the current one.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), drawable);
    EXPECT_EQ(r, "h\xC3\xA9llo w\xC3\xB6rld");

    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(w, 429);
    EXPECT_EQ(h, 70);
    // The default text opened selected; the typed text replaced it and
    // shows in dark glyphs over a longer stretch than "abc" did.
    EXPECT_GT(countColor(before, w, 11, 12, 417, 31, isSelection), 50);
    EXPECT_EQ(countColor(after, w, 11, 12, 417, 31, isSelection), 0);
    EXPECT_GT(countColor(after, w, 10, 11, 418, 32, isDark), 60);
    EXPECT_GT(countColor(after, w, 60, 11, 418, 32, isDark), 10);  // beyond where "abc" ends
    EXPECT_GT(countColor(after, w, 99, 36, 174, 59, isDark), 20);  // "Valider" on its button

    EXPECT_EQ(Mouse::getWheel(), 0);
    quilltest::pumpMessages();
    EXPECT_EQ(Mouse::getWheel(), 3);
}

TEST_F(Boxes, PromptLineKeepsItsByteLimitInWholeCharacters) {
    ASSERT_TRUE(bindKeysyms({XK_eacute, XK_odiaeresis}));
    struct Case {
        uint32_t maximum;
        std::string defaultText;
        std::string typed;  // after End: appended to the default text
        std::string result;
    } cases[] = {
        {5000, std::string(4095, 'x'), "yz", std::string(4095, 'x')},  // full at 4095
        {4, "a", "\xC3\xA9\xC3\xA9", "a\xC3\xA9"},                     // no room for half a character
    };
    for (const Case& c : cases) {
        whenShown("Limite", [&c](uint64_t xid) {
            xdotool(xid, "key End");
            xdotool(xid, "type --delay 30 '" + c.typed + "'");
            xdotool(xid, "key Return");
        });
        EXPECT_EQ(App::promptText(c.maximum, c.defaultText, "Limite"), c.result) << c.maximum;
        user.join();
    }
}

TEST_F(Boxes, PromptCancelButtonGivesEmptyText) {
    whenShown("Annulation", [](uint64_t xid) {
        xdotool(xid, "type --delay 30 'xyz'");
        xdotool(xid, "key Tab");  // to the confirm button
        xdotool(xid, "key Tab");  // to the cancel button: Enter presses it
        xdotool(xid, "key Return");
    });
    EXPECT_EQ(App::promptText(10, "", "Annulation", "", ""), "");
    user.join();
}

// SIGTERM while the prompt is up: the prompt closes and the run is asked to end.
TEST_F(Boxes, PromptEndsWhenTheProcessIsAskedToEnd) {
    quilltest::pumpMessages();
    App::setQuitFlag(0);
    whenShown("Fin du programme", [](uint64_t) { kill(getpid(), SIGTERM); });
    EXPECT_EQ(App::promptText(20, "abc", "Fin du programme"), "");
    user.join();
    for (int i = 0; i < 20 && App::isQuitRequested() == 0; ++i) quilltest::pumpMessages();
    EXPECT_EQ(App::isQuitRequested(), 1);
    App::setQuitFlag(0);
    quilltest::pumpMessages();
}

}  // namespace
