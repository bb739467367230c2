// SDL2 backend of the window layer (engine/os/Window.h, WindowMessage.h):
// video start-up, the window system's GL queries, windows, and the one
// translation of SDL events into the engine's window messages. GL contexts
// and the format probe are in GLContext.cpp.
// Depends on: SDL2 video and SDL_syswm (Xlib types under x11); the key table
// of KeyMap.cpp.
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/os/Keys.h"
#include "engine/os/Window.h"
#include "engine/os/sdl/KeyMap.h"
#include "engine/os/sdl/WindowInternal.h"
#include "engine/os/sdl/WindowState.h"

namespace os {

// Turns SDL events into engine messages and keeps the list of live windows that those messages
// point to. peekMessage pumps SDL, the hooks see each event first, what they leave is translated
// into g_state.queue, and dispatchMessage hands a taken message to its window's proc. The list in
// g_state decides whether a caller's pointer is still a window, so creation and destruction have
// to keep it in step with SDL. The size and rectangle remembered in each Window tie setWindowRect
// to the size events, which is how a resize by the user is told from one made here. Video has to
// be up before events flow, and createWindow sees to that itself.
WindowLayerState g_state;

// Null is a normal result: an event may name a destroyed window, or an SDL window that was not
// made by createWindow.
Window* findById(uint32_t id) {
    for (Window* w : g_state.windows) {
        if (w->id == id) return w;
    }
    return nullptr;
}

// Compares addresses only and does not read through w, so it can be asked about a pointer whose
// window has already been deleted.
bool isReal(const Window* w) {
    return w && std::find(g_state.windows.begin(), g_state.windows.end(), w) != g_state.windows.end();
}

void noteVideoError(const char* what, bool withSdlWord) {
    g_state.lastError = what ? what : "";
    const char* sdl = withSdlWord ? SDL_GetError() : nullptr;
    // SDL keeps its last error until it is cleared, so callers that pass withSdlWord call
    // SDL_ClearError before the attempt. Otherwise an older, unrelated reason could end up in the
    // brackets.
    if (sdl && *sdl) g_state.lastError += std::string(" (") + sdl + ")";
}

namespace {

// SIGHUP, as SDL turns SIGINT and SIGTERM into a quit event: the handler
// only raises the flag, and the next pump sends the quit.
std::atomic<bool> g_hangup{false};
// A signal can arrive while any code is running. If the atomic used a lock, the handler could
// interrupt the lock's holder and wait for ever.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores a lock-free flag");

extern "C" void onHangup(int) { g_hangup.store(true); }

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib's own answer to a protocol error ends the process (exit 1) from
// whatever call notices it, a broken GL driver's first context included.
// The error is dropped instead: the call that caused it fails by itself
// (SDL checks its GL requests), and the caller reports that.
extern "C" int ignoreXError(Display*, XErrorEvent*) { return 0; }
#endif

// Left alone when the process ignores it (nohup) or someone handles it.
void catchHangup() {
    struct sigaction old;
    // SA_SIGINFO is tested before sa_handler is read, because with that flag the handler is held
    // in the other member, sa_sigaction.
    if (sigaction(SIGHUP, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onHangup;
    sigemptyset(&sa.sa_mask);
    // Lets system calls that the signal interrupts resume where the system supports it, instead of
    // failing with EINTR in code that knows nothing of this handler.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &sa, nullptr);
}

// Leaves the message's rect zeroed. MSG_SIZING needs one and is therefore built by hand in
// translateWindowEvent. A null w makes a message that belongs to no window.
void queue(Window* w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    Message m{};
    m.window = w;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    g_state.queue.push_back(m);
}

bool tryDriver(const char* name) {
    // Override priority is needed because a hint of lower priority gives way to the
    // SDL_VIDEODRIVER environment variable, and then each candidate would try the same driver.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    return true;
}

SDL_SysWMinfo wmInfo(const Window* w, bool* ok) {
    SDL_SysWMinfo info;
    // SDL reads the version from the caller's struct to know its layout, so it must be filled in
    // before the call. The rest of info means something only when *ok comes back true.
    SDL_VERSION(&info.version);
    *ok = w && w->sdl && SDL_GetWindowWMInfo(w->sdl, &info) == SDL_TRUE;
    return info;
}

Window* anyWindow() {
    // The window of the current GL context comes first because the GL queries ask about that
    // context's display. The oldest layer window is the fallback.
    if (SDL_Window* cur = SDL_GL_GetCurrentWindow()) {
        if (Window* w = findById(SDL_GetWindowID(cur))) return w;
    }
    return g_state.windows.empty() ? nullptr : g_state.windows.front();
}

// Target of an event carrying a window id; keyboard and mouse events made
// before any window had the focus carry 0 and go to the focused or first one.
Window* eventWindow(uint32_t id) {
    // An unknown nonzero id gives null and is not sent to the focused window, so input meant for
    // some other SDL window does not leak into a layer window.
    if (id != 0) return findById(id);
    if (Window* f = focusedWindow()) return f;
    return g_state.windows.empty() ? nullptr : g_state.windows.front();
}

intptr_t packSize(int32_t w, int32_t h) {
    // Clamping keeps an oversized width from spilling into the height's half. For example, 640 by
    // 480 packs to 0x01E00280: 0x280 in the low 16 bits and 0x1E0 in the high ones.
    uint32_t cw = static_cast<uint32_t>(std::clamp(w, 0, 0xFFFF));
    uint32_t ch = static_cast<uint32_t>(std::clamp(h, 0, 0xFFFF));
    return static_cast<intptr_t>(cw | (ch << 16));
}

// The edge being dragged, from the outer rectangle before and after a
// resize: the side that moved while the opposite one stayed. A resize that
// moved neither or both sides of an axis counts as its right or bottom side.
uint32_t sizingEdge(const Rect& before, const Rect& now) {
    // With left and right going from 100 and 500 to 80 and 500, the left side counts as dragged.
    // Going to 50 and 550 moves both, so left is false and the right side is reported.
    const bool left = now.left != before.left && now.right == before.right;
    const bool right = now.right != before.right && !left;
    const bool top = now.top != before.top && now.bottom == before.bottom;
    const bool bottom = now.bottom != before.bottom && !top;
    if (left) return top ? SIZE_EDGE_TOPLEFT : bottom ? SIZE_EDGE_BOTTOMLEFT : SIZE_EDGE_LEFT;
    if (right) return top ? SIZE_EDGE_TOPRIGHT : bottom ? SIZE_EDGE_BOTTOMRIGHT : SIZE_EDGE_RIGHT;
    if (top) return SIZE_EDGE_TOP;
    if (bottom) return SIZE_EDGE_BOTTOM;
    return SIZE_EDGE_BOTTOMRIGHT;
}

// A move that kept the size is no resize: the next resize is measured from
// the new place. (A move that came with a resize is measured by the resize.)
void rememberMove(Window* w) {
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w->sdl, &cw, &ch);
    // When the size already differs, a resize event is still to come and needs the old rectangle.
    // Overwriting it here would hide that a drag of the left or top edge moved that edge.
    if (cw == w->knownWidth && ch == w->knownHeight) getWindowRect(w, &w->knownRect);
}

void translateWindowEvent(const SDL_WindowEvent& e) {
    Window* w = findById(e.windowID);
    if (!w) return;
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE: queue(w, MSG_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: queue(w, MSG_ACTIVATE, ACTIVATE_ACTIVE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: queue(w, MSG_ACTIVATE, ACTIVATE_INACTIVE, 0); break;
        case SDL_WINDOWEVENT_MOVED: rememberMove(w); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            Rect r{};
            getWindowRect(w, &r);
            // setWindowRect stores its size before it asks SDL for it, so the event that follows
            // matches and brings only MSG_SIZE. Without this test the program's own resizes would
            // come back as MSG_SIZING.
            if (e.data1 != w->knownWidth || e.data2 != w->knownHeight) {
                w->knownWidth = e.data1;
                w->knownHeight = e.data2;
                Message m{};
                m.window = w;
                m.message = MSG_SIZING;
                m.wParam = sizingEdge(w->knownRect, r);
                // The rectangle travels by value because the message outlives this call in the
                // queue. dispatchMessage later gives the proc a pointer to the message's own copy.
                m.rect = r;
                g_state.queue.push_back(m);
            }
            // Stored even when the size was already known, since the frame or position SDL reports
            // may differ from what setWindowRect worked out.
            w->knownRect = r;
            queue(w, MSG_SIZE, 0, packSize(e.data1, e.data2));
            break;
        }
        // Minimizing is reported as a size of 0 by 0. The known size is left alone, so coming back
        // at the same size does not look like a drag.
        case SDL_WINDOWEVENT_MINIMIZED: queue(w, MSG_SIZE, 0, 0); break;
        case SDL_WINDOWEVENT_RESTORED: {
            int cw = 0, ch = 0;
            // A restore event carries no size, so the current one is read from SDL.
            SDL_GetWindowSize(w->sdl, &cw, &ch);
            queue(w, MSG_SIZE, 0, packSize(cw, ch));
            break;
        }
        default: break;
    }
}

void translateKey(const SDL_KeyboardEvent& e) {
    Window* w = eventWindow(e.windowID);
    if (!w) return;
    uint16_t vk = virtualKeyFromSdl(e.keysym.sym, e.keysym.scancode);
    if (vk == 0) return;
    bool down = e.type == SDL_KEYDOWN;
    // The modifier test alone would miss the release of Alt itself, when the modifier may already
    // be gone, hence the separate VK_MENU test. F10 counts as a system key even without Alt.
    bool sys = (e.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU || vk == VK_F10;
    uint32_t msg = down ? (sys ? MSG_SYSKEYDOWN : MSG_KEYDOWN) : (sys ? MSG_SYSKEYUP : MSG_KEYUP);
    // lParam: repeat count 1, scan code in bits 16-23, bit 30 the previous
    // state (1 for an OS repeat and for every key-up), bit 31 set on key-up.
    uint32_t lp = 1u | ((static_cast<uint32_t>(e.keysym.scancode) & 0xFFu) << 16);
    // For scan code 4 the first press gives 0x00040001, a repeat 0x40040001 and the release
    // 0xC0040001. The scan code is SDL's number, cut to 8 bits.
    if (e.repeat || !down) lp |= 1u << 30;
    if (!down) lp |= 1u << 31;
    queue(w, msg, vk, static_cast<intptr_t>(lp));
}

void translateButton(const SDL_MouseButtonEvent& e) {
    // SDL also makes mouse events out of touches; those carry this id and are dropped here.
    if (e.which == SDL_TOUCH_MOUSEID) return;
    Window* w = eventWindow(e.windowID);
    if (!w) return;
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    uint32_t msg = 0;
    switch (e.button) {
        case SDL_BUTTON_LEFT: msg = down ? MSG_LBUTTONDOWN : MSG_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: msg = down ? MSG_RBUTTONDOWN : MSG_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: msg = down ? MSG_MBUTTONDOWN : MSG_MBUTTONUP; break;
        default: return;
    }
    // Each coordinate is cut to 16 bits, so a negative one wraps: x = -1 and y = 10 give
    // 0x000AFFFF. A reader has to sign-extend both halves.
    intptr_t lp =
        static_cast<intptr_t>((static_cast<uint32_t>(e.x) & 0xFFFFu) | ((static_cast<uint32_t>(e.y) & 0xFFFFu) << 16));
    queue(w, msg, 0, lp);
}

void translateWheel(const SDL_MouseWheelEvent& e) {
    if (e.which == SDL_TOUCH_MOUSEID) return;
    Window* w = eventWindow(e.windowID);
    if (!w) return;
    int32_t notches = e.y;
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // A purely horizontal scroll has y = 0 and makes no message.
    if (notches == 0) return;
    int32_t delta = std::clamp(notches * 120, -32768, 32767);
    // The signed delta sits in the upper half of the low 32 bits. One notch down is -120, which
    // becomes 0xFF88 and then 0xFF880000. The step through uint16_t keeps the sign from spreading
    // into higher bits.
    uintptr_t wp = static_cast<uintptr_t>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16;
    queue(w, MSG_MOUSEWHEEL, wp, 0);
}

// The one place where SDL events become engine messages.
void translate(const SDL_Event& e) {
    // Hooks run in slot order, and the first to return true stops both the later hooks and the
    // translation. Empty slots may lie between used ones, because removal leaves a gap.
    for (SdlEventHook h : g_state.hooks) {
        if (h && h(e)) return;
    }
    switch (e.type) {
        case SDL_QUIT:
            // Each window gets its own copy because peekMessage matches the window exactly; a
            // single copy would be missed by a loop that waits on another window.
            for (Window* w : g_state.windows) queue(w, MSG_QUIT, 0, 0);
            break;
        case SDL_WINDOWEVENT: translateWindowEvent(e.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: translateKey(e.key); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: translateButton(e.button); break;
        case SDL_MOUSEWHEEL: translateWheel(e.wheel); break;
        default: break;  // motion is polled, not queued
    }
}

void pump() {
    if (!g_state.videoUp) return;
    // Reading and clearing are one step, so a signal that lands just after it is kept for the next
    // pump. Several signals before one pump make a single quit.
    if (g_hangup.exchange(false)) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        quit.quit.timestamp = SDL_GetTicks();
        translate(quit);  // hooks (a prompt that is up) see it as SDL's own
    }
    SDL_PumpEvents();
    SDL_Event ev[32];
    for (;;) {
        // SDL_PeepEvents does not collect from the system itself, so SDL_PumpEvents has to come
        // first. Batches of up to 32 are taken until none are left, or until a negative result
        // reports failure.
        int n = SDL_PeepEvents(ev, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) translate(ev[i]);
    }
}

}  // namespace

intptr_t defWindowProc(Window*, uint32_t, uintptr_t, intptr_t) { return 0; }

SDL_Window* sdlWindowOf(const Window* window) { return isReal(window) ? window->sdl : nullptr; }

SDL_Window* anySdlWindow() {
    Window* w = anyWindow();
    return w ? w->sdl : nullptr;
}

Window* windowOfSdlId(uint32_t windowId) { return windowId ? findById(windowId) : nullptr; }

bool addSdlEventHook(SdlEventHook hook) {
    if (!hook) return false;
    for (SdlEventHook& h : g_state.hooks) {
        // Adding a hook twice succeeds without using a second slot; otherwise it would run twice
        // for each event.
        if (h == hook) return true;
    }
    for (SdlEventHook& h : g_state.hooks) {
        if (!h) {
            h = hook;
            return true;
        }
    }
    return false;
}

void pumpSdlEvents() { pump(); }

void removeSdlEventHook(SdlEventHook hook) {
    for (SdlEventHook& h : g_state.hooks) {
        // Only the slot is cleared and nothing moves, so a hook may remove itself while translate
        // is walking the array.
        if (h == hook) h = nullptr;
    }
}

void setVideoDriver(const char* name) {
    // Null or an empty name goes back to the automatic choice. The choice matters only until
    // initVideo has succeeded, since later calls return early.
    g_state.driverChosen = name && *name;
    g_state.driverChoice = g_state.driverChosen ? name : "";
}

bool initVideo() {
    if (g_state.videoUp) return true;
    // With SDL's default, closing the last window also raises SDL_QUIT, which would add MSG_QUIT
    // to the MSG_CLOSE already queued.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    std::vector<std::string> candidates;
    const char* env = std::getenv("SDL_VIDEODRIVER");
    // A driver named by setVideoDriver, or else by the environment, is the only candidate, so its
    // failure is reported and not hidden by a fallback. Otherwise x11 is tried before wayland when
    // both displays are set.
    if (g_state.driverChosen) {
        candidates.push_back(g_state.driverChoice);
    } else if (env && *env) {
        candidates.push_back(env);
    } else {
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        const char* x = std::getenv("DISPLAY");
        if (x && *x) candidates.push_back("x11");
        if (wl && *wl) candidates.push_back("wayland");
    }
    for (const std::string& c : candidates) {
        SDL_ClearError();
        if (tryDriver(c.c_str())) {
            g_state.videoUp = true;
            g_state.lastError.clear();
            catchHangup();
#if defined(SDL_VIDEO_DRIVER_X11)
            // Xlib keeps one error handler for the whole process, so it is replaced only once x11
            // is known to be the running driver.
            if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) XSetErrorHandler(ignoreXError);
#endif
            return true;
        }
    }
    if (candidates.empty()) {
        noteVideoError("no display (DISPLAY is not set)", false);
    } else if (g_state.driverChosen || (env && *env)) {
        noteVideoError(("the video driver \"" + candidates.front() + "\" did not start").c_str(), true);
    } else {
        // The real displays named by the environment, none of which answered.
        std::string named;
        const char* x = std::getenv("DISPLAY");
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        if (x && *x) named += std::string("DISPLAY=") + x;
        if (wl && *wl) named += std::string(named.empty() ? "" : " or ") + "WAYLAND_DISPLAY=" + wl;
        noteVideoError(("no display (cannot connect to " + named + ")").c_str(), false);
    }
    return false;
}

const char* videoError() { return g_state.lastError.c_str(); }

bool isVideoInitialised() { return g_state.videoUp; }

const char* videoDriverName() { return g_state.videoUp ? SDL_GetCurrentVideoDriver() : nullptr; }

const char* glWindowSystem() {
    const char* d = videoDriverName();
    if (!d) return nullptr;
    if (std::strcmp(d, "x11") == 0) return "GLX";
    if (std::strcmp(d, "wayland") == 0) return "EGL";
    return nullptr;
}

const char* glWindowSystemExtensions() {
    const char* sys = glWindowSystem();
    if (!sys) return nullptr;
    Window* w = anyWindow();
    bool ok = false;
    SDL_SysWMinfo info = wmInfo(w, &ok);
    if (!ok) return nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        using QueryExt = const char* (*)(Display*, int);
        auto fn = reinterpret_cast<QueryExt>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
        // The pointer test also covers a null function address, which SDL gives when the GL
        // library has no such entry.
        if (!fn || !info.info.x11.display) return nullptr;
        return fn(info.info.x11.display, DefaultScreen(info.info.x11.display));
    }
#endif
    if (std::strcmp(sys, "EGL") == 0) {
        using GetDisplay = void* (*)();
        using QueryString = const char* (*)(void*, int);
        auto gd = reinterpret_cast<GetDisplay>(SDL_GL_GetProcAddress("eglGetCurrentDisplay"));
        auto qs = reinterpret_cast<QueryString>(SDL_GL_GetProcAddress("eglQueryString"));
        if (!gd || !qs) return nullptr;
        // EGL reports a display only while a context is current on the calling thread; without one
        // the result is null.
        void* dpy = gd();
        return dpy ? qs(dpy, 0x3055 /* EGL_EXTENSIONS */) : nullptr;
    }
    return nullptr;
}

bool glWindowSystemVersion(int* major, int* minor) {
    int ma = 0, mi = 0;
    bool found = false;
    Window* w = anyWindow();
    bool ok = false;
    SDL_SysWMinfo info = wmInfo(w, &ok);
#if defined(SDL_VIDEO_DRIVER_X11)
    if (ok && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        using QueryVersion = int (*)(Display*, int*, int*);
        auto fn = reinterpret_cast<QueryVersion>(SDL_GL_GetProcAddress("glXQueryVersion"));
        // Only the x11 path can find a version. Elsewhere the result is false and both outputs are
        // set to 0.
        found = fn && fn(info.info.x11.display, &ma, &mi) != 0;
    }
#endif
    (void)ok;
    (void)info;
    if (major) *major = found ? ma : 0;
    if (minor) *minor = found ? mi : 0;
    return found;
}

Window* createWindow(const WindowDesc& desc) {
    if (!initVideo()) return nullptr;
    Uint32 flags = 0;
    if (desc.opengl) {
        // SDL reads the GL attributes while it creates the window, so setting them afterwards
        // would have no effect on this one.
        applyFormat(desc.format);
        flags |= SDL_WINDOW_OPENGL;
    }
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.hidden) flags |= SDL_WINDOW_HIDDEN;
    int cw = std::max(1, desc.width);
    int ch = std::max(1, desc.height);
    SDL_ClearError();
    SDL_Window* s = SDL_CreateWindow(desc.title ? desc.title : "", desc.x, desc.y, cw, ch, flags);
    if (!s) {
        noteVideoError("the window could not be made", true);
        return nullptr;
    }
    Window* w = new (std::nothrow) Window;
    if (!w) {
        SDL_DestroyWindow(s);
        noteVideoError("the window could not be made (out of memory)", false);
        return nullptr;
    }
    w->sdl = s;
    w->id = SDL_GetWindowID(s);
    w->proc = desc.proc;
    // The system may grant another size than the one asked for. Remembering the real one keeps the
    // first size event from passing for a drag.
    SDL_GetWindowSize(s, &w->knownWidth, &w->knownHeight);
    g_state.windows.push_back(w);
    // Has to follow the push_back, because getWindowRect refuses a window that is not in the list
    // and would leave a zero rectangle.
    getWindowRect(w, &w->knownRect);
    return w;
}

void destroyWindow(Window* window) {
    if (!isReal(window)) return;
    // The proc runs while the window is still listed, so it can still use the layer's calls on it.
    // The queue is purged afterwards, which also removes whatever the proc posted to this window.
    if (window->proc) window->proc(window, MSG_DESTROY, 0, 0);
    g_state.queue.erase(std::remove_if(g_state.queue.begin(), g_state.queue.end(),
                                       [window](const Message& m) { return m.window == window; }),
                        g_state.queue.end());
    g_state.windows.erase(std::find(g_state.windows.begin(), g_state.windows.end(), window));
    SDL_Window* s = window->sdl;
    delete window;
    // Events SDL still holds for it name an id that is never reused, and
    // translate() drops them.
    SDL_DestroyWindow(s);
}

bool isWindow(const Window* window) { return isReal(window); }

int windowCount() { return static_cast<int>(g_state.windows.size()); }

void showWindow(Window* window) {
    if (isReal(window)) SDL_ShowWindow(window->sdl);
}

void focusWindow(Window* window) {
    if (!isReal(window)) return;
    SDL_RaiseWindow(window->sdl);
    SDL_SetWindowInputFocus(window->sdl);
}

void setWindowTitle(Window* window, const char* title) {
    if (isReal(window)) SDL_SetWindowTitle(window->sdl, title ? title : "");
}

bool getWindowRect(const Window* window, Rect* out) {
    if (!out) return false;
    *out = Rect{};
    if (!isReal(window)) return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &w, &h);
    int top = 0, left = 0, bottom = 0, right = 0;
    // Not every driver can report borders. On failure they count as 0, and the outer rectangle
    // equals the client area.
    if (SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    // SDL's position is that of the client area. A 640 by 480 client at (100, 130) with borders of
    // 30 on top and 2 elsewhere gives left 98, top 100, right 742, bottom 612.
    out->left = x - left;
    out->top = y - top;
    out->right = x + w + right;
    out->bottom = y + h + bottom;
    return true;
}

bool setWindowRect(Window* window, int32_t x, int32_t y, int32_t outerWidth, int32_t outerHeight) {
    if (!isReal(window)) return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    int cw = std::max(1, outerWidth - left - right);
    int ch = std::max(1, outerHeight - top - bottom);
    // These are stored before the SDL calls so that the resulting events find the size already
    // known. The rectangle is built from the clamped client size, so it can be larger than the one
    // requested.
    window->knownWidth = cw;
    window->knownHeight = ch;
    window->knownRect = Rect{x, y, x + left + cw + right, y + top + ch + bottom};
    SDL_SetWindowSize(window->sdl, cw, ch);
    SDL_SetWindowPosition(window->sdl, x + left, y + top);
    return true;
}

bool getClientSize(const Window* window, int32_t* width, int32_t* height) {
    int w = 0, h = 0;
    bool ok = isReal(window);
    if (ok) SDL_GetWindowSize(window->sdl, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
    return ok;
}

namespace {

// The window's frame: SDL's, or, while SDL reports none under x11, what the
// window manager put in _NET_FRAME_EXTENTS (SDL reads that only when it
// handles the property change, some time after the window was shown).
void frameOf(const Window* w, int* top, int* left, int* bottom, int* right) {
    *top = *left = *bottom = *right = 0;
    if (SDL_GetWindowBordersSize(w->sdl, top, left, bottom, right) != 0) *top = *left = *bottom = *right = 0;
    if (*top != 0 || *left != 0 || *bottom != 0 || *right != 0) return;
#if defined(SDL_VIDEO_DRIVER_X11)
    bool ok = false;
    SDL_SysWMinfo info = wmInfo(w, &ok);
    if (!ok || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return;
    Display* d = info.info.x11.display;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for four 32-bit items and leaves the property in place. The type, format and count are
    // checked because any client can write a property in another shape.
    if (XGetWindowProperty(d, info.info.x11.window, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && n == 4) {
        // Xlib hands out format 32 data as an array of long, even where long has 64 bits, so
        // reading it as 32-bit integers would give wrong values.
        const long* v = reinterpret_cast<const long*>(data);  // left, right, top, bottom
        if (v[0] >= 0 && v[1] >= 0 && v[2] >= 0 && v[3] >= 0 && v[0] < 0x10000 && v[1] < 0x10000 && v[2] < 0x10000 &&
            v[3] < 0x10000) {
            *left = static_cast<int>(v[0]);
            *right = static_cast<int>(v[1]);
            *top = static_cast<int>(v[2]);
            *bottom = static_cast<int>(v[3]);
        }
    }
    // Data of the wrong type or length is Xlib's allocation too, so it is freed whether or not it
    // was used.
    if (data) XFree(data);
#endif
}

}  // namespace

bool adjustWindowSize(const Window* window, int32_t* width, int32_t* height) {
    if (!isReal(window)) return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    frameOf(window, &top, &left, &bottom, &right);
    // The arguments are client sizes on entry and outer sizes on return: 640 by 480 with borders
    // of 30 on top and 2 elsewhere becomes 644 by 512.
    if (width) *width += left + right;
    if (height) *height += top + bottom;
    return true;
}

void setMinimumSize(Window* window, int32_t outerWidth, int32_t outerHeight) {
    if (!isReal(window)) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    frameOf(window, &top, &left, &bottom, &right);
    // SDL's minimum applies to the client area, so the frame is taken off first. SDL rejects a
    // minimum of zero or less, hence the floor of 1.
    SDL_SetWindowMinimumSize(window->sdl, std::max(1, outerWidth - left - right),
                             std::max(1, outerHeight - top - bottom));
}

bool getScreenSize(int32_t* width, int32_t* height) {
    SDL_Rect r{0, 0, 0, 0};
    bool ok = g_state.videoUp && SDL_GetDisplayBounds(0, &r) == 0;
    if (width) *width = ok ? r.w : 0;
    if (height) *height = ok ? r.h : 0;
    return ok;
}

uint64_t nativeWindowId(const Window* window) {
    bool ok = false;
    // A destroyed window is passed on as null, so wmInfo reports failure without reading freed
    // memory.
    SDL_SysWMinfo info = wmInfo(isReal(window) ? window : nullptr, &ok);
    if (!ok) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<uint64_t>(info.info.x11.window);
#endif
    return 0;
}

Window* focusedWindow() {
    if (!g_state.videoUp) return nullptr;
    SDL_Window* f = SDL_GetKeyboardFocus();
    // Null also when the focus is in an SDL window outside the layer's list.
    return f ? findById(SDL_GetWindowID(f)) : nullptr;
}

bool peekMessage(Window* window, Message* out) {
    pump();
    for (auto it = g_state.queue.begin(); it != g_state.queue.end(); ++it) {
        // The match is exact: null takes only messages without a window, not those of every
        // window. Messages for others stay queued in their order.
        if (it->window == window) {
            if (out) *out = *it;
            g_state.queue.erase(it);
            return true;
        }
    }
    return false;
}

intptr_t dispatchMessage(Message* m) {
    if (!m) return 0;
    Window* w = m->window;
    // A message may outlive its window once it has been taken from the queue. It then goes to
    // defWindowProc, which ignores it and returns 0.
    WindowProc proc = isReal(w) && w->proc ? w->proc : defWindowProc;
    if (m->message == MSG_SIZING) {
        Rect before = m->rect;
        intptr_t r = proc(w, m->message, m->wParam, reinterpret_cast<intptr_t>(&m->rect));
        // The proc may have destroyed the window, so it is checked again. Only a changed rectangle
        // is applied: if the proc moves right from 742 to 800, the window is resized to the new
        // outer width.
        if (isReal(w) && std::memcmp(&before, &m->rect, sizeof before) != 0) {
            setWindowRect(w, m->rect.left, m->rect.top, m->rect.right - m->rect.left, m->rect.bottom - m->rect.top);
        }
        return r;
    }
    return proc(w, m->message, m->wParam, m->lParam);
}

bool postMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Null is accepted and posts a message without a window; a destroyed window is refused.
    if (window && !isReal(window)) return false;
    queue(window, message, wParam, lParam);
    return true;
}

void postQuitMessage(int exitCode) {
    // A thread message: only a take without a window filter sees it. One
    // pending quit is enough.
    for (const Message& m : g_state.queue) {
        // The first exit code wins: a second call before the quit is taken changes nothing.
        if (!m.window && m.message == MSG_QUIT) return;
    }
    queue(nullptr, MSG_QUIT, static_cast<uintptr_t>(exitCode), 0);
}

}  // namespace os
