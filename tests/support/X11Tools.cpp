/*
 * Drives X windows through short-lived connections of its own, so a test sees what the server
 * holds and not what the engine believes. Most calls take a window id, open a display, make a
 * request and close again; findWindowByTitle is a way to get such an id. Moving the pointer and
 * setting the focus go through xdotool as a separate process. Plain windows are the exception:
 * they share one connection that outlives the call.
 */
#include "tests/support/X11Tools.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quilltest {
namespace {

// Requests on a window that went away or is not viewable report an error
// through the result, not by ending the process.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// One connection per call keeps the helpers independent of each other.
struct Connection {
    Display* d = open();
    static Display* open() {
        // The handler is process-wide and stays installed after the connection closes. Xlib's
        // default handler would end the process on the first error, such as a BadWindow for a
        // window that closed between two requests.
        XSetErrorHandler(ignoreErrors);
        return XOpenDisplay(nullptr);
    }
    ~Connection() {
        if (d) XCloseDisplay(d);
    }
};

// Prefers the UTF-8 title and falls back to WM_NAME when that is missing, of another type or
// empty.
std::string readTitle(Display* d, Window w) {
    Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    // The length 1024 counts 32-bit units, so up to 4096 bytes of title are fetched. The items are
    // single bytes here, which makes n the byte length.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data &&
        type == utf8) {
        out.assign(reinterpret_cast<char*>(data), n);
    }
    if (data) XFree(data);
    if (!out.empty()) return out;
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        out = name;
        XFree(name);
    }
    return out;
}

}  // namespace

// Examines only direct children of the root, in the server's stacking order from the bottom up, so
// among equal titles the lowest viewable window wins. The deadline is tested after a scan, so a
// timeout of 0 still looks once.
uint64_t findWindowByTitle(const std::string& title, int timeoutMs) {
    Connection c;
    if (!c.d) return 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Window root = DefaultRootWindow(c.d), parent = 0, *kids = nullptr;
        unsigned int n = 0;
        uint64_t found = 0;
        if (XQueryTree(c.d, root, &root, &parent, &kids, &n)) {
            for (unsigned int i = 0; i < n && !found; ++i) {
                // The title is compared first; a window that vanishes meanwhile fails the
                // attribute request and is passed over.
                XWindowAttributes a{};
                if (readTitle(c.d, kids[i]) == title && XGetWindowAttributes(c.d, kids[i], &a) &&
                    a.map_state == IsViewable) {
                    found = kids[i];
                }
            }
            if (kids) XFree(kids);
        }
        if (found || std::chrono::steady_clock::now() > deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string windowTitle(uint64_t xid) {
    Connection c;
    return c.d ? readTitle(c.d, static_cast<Window>(xid)) : std::string();
}

bool windowSize(uint64_t xid, int* width, int* height) {
    Connection c;
    XWindowAttributes a{};
    if (!c.d || !XGetWindowAttributes(c.d, static_cast<Window>(xid), &a)) return false;
    *width = a.width;
    *height = a.height;
    return true;
}

// Pixel (x, y) ends up at index y * width + x; a 480 by 272 window gives 130560 values. The sizes
// are written only on success, and either pointer may be null.
std::vector<uint32_t> windowPixels(uint64_t xid, int* width, int* height) {
    std::vector<uint32_t> out;
    int w = 0, h = 0;
    Connection c;
    XWindowAttributes a{};
    // XGetImage raises BadMatch on a window that is not viewable, so the state is checked first;
    // should it change in between, the null image below covers it.
    if (!c.d || !XGetWindowAttributes(c.d, static_cast<Window>(xid), &a) || a.map_state != IsViewable) return out;
    w = a.width;
    h = a.height;
    XImage* img = XGetImage(c.d, static_cast<Window>(xid), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    if (!img) return out;
    out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        // The mask drops whatever lies above the 24 colour bits: 0xFF102030 becomes 0x102030.
        for (int x = 0; x < w; ++x) out.push_back(static_cast<uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF));
    }
    XDestroyImage(img);
    if (width) *width = w;
    if (height) *height = h;
    return out;
}

bool sendDeleteWindow(uint64_t xid) {
    Connection c;
    if (!c.d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(xid);
    e.xclient.message_type = XInternAtom(c.d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(c.d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The status only tells that the event could be encoded, not that the window exists or
    // will close.
    Status s = XSendEvent(c.d, static_cast<Window>(xid), False, NoEventMask, &e);
    XSync(c.d, False);
    return s != 0;
}

// True means the request went out, not that the size was granted: a window manager may intercept
// and change it.
bool resizeWindow(uint64_t xid, int width, int height) {
    Connection c;
    if (!c.d) return false;
    XResizeWindow(c.d, static_cast<Window>(xid), static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Waits until the server has processed the request; False keeps queued events instead of
    // discarding them.
    XSync(c.d, False);
    return true;
}

bool moveResizeWindow(uint64_t xid, int x, int y, int width, int height) {
    Connection c;
    if (!c.d) return false;
    XMoveResizeWindow(c.d, static_cast<Window>(xid), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(c.d, False);
    return true;
}

// The time limit keeps a focus change that never happens from hanging the test; it then counts as
// failure.
bool focusWindow(uint64_t xid) {
    std::string cmd = "timeout 10 xdotool windowfocus --sync " + std::to_string(xid) + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The server's special answers come through as numbers: None as 0, PointerRoot as 1. A display
// that cannot be opened also gives 0.
uint64_t inputFocus() {
    Connection c;
    if (!c.d) return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(c.d, &focus, &revert);
    return focus;
}

bool pointerPosition(int* x, int* y) {
    Connection c;
    if (!c.d) return false;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(c.d, DefaultRootWindow(c.d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    *x = rx;
    *y = ry;
    return true;
}

// Polls for the exact position, so a target outside the screen, where the server confines the
// pointer, fails after ten seconds.
bool movePointerFromOutside(int x, int y) {
    // Not --sync: it waits for motion that never comes when the pointer is there already.
    std::string cmd =
        "timeout 10 xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        int px = 0, py = 0;
        if (pointerPosition(&px, &py) && px == x && py == y) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool windowManagerRunning() {
    Connection c;
    if (!c.d) return false;
    Atom check = XInternAtom(c.d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // A property of another type yields no items, so n == 1 confirms the type too.
    bool found = XGetWindowProperty(c.d, DefaultRootWindow(c.d), check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                    &after, &data) == Success &&
                 n == 1;
    if (data) XFree(data);
    return found;
}

bool frameExtents(uint64_t xid, Frame* frame) {
    Connection c;
    if (!c.d) return false;
    Atom extents = XInternAtom(c.d, "_NET_FRAME_EXTENTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(c.d, static_cast<Window>(xid), extents, 0, 4, False, XA_CARDINAL, &type, &format, &n,
                                 &after, &data) == Success &&
              n == 4 && data;
    if (ok) {
        // Xlib hands out 32-bit items as an array of long, even where long has 64 bits. Their
        // order, left, right, top, bottom, matches the fields of Frame.
        const long* v = reinterpret_cast<const long*>(data);
        *frame = Frame{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
    }
    if (data) XFree(data);
    return ok;
}

bool minimumSizeHint(uint64_t xid, int* width, int* height) {
    Connection c;
    if (!c.d) return false;
    XSizeHints hints{};
    long supplied = 0;
    // The hints may exist without a minimum size, hence the flag test.
    if (!XGetWMNormalHints(c.d, static_cast<Window>(xid), &hints, &supplied) || !(hints.flags & PMinSize)) return false;
    *width = hints.min_width;
    *height = hints.min_height;
    return true;
}

// Fails when no frame extents are set. A client area at (100, 120) of 480 by 272 with a frame of 5
// left, 5 right, 20 top and 5 bottom gives the rectangle 95, 100, 585, 397.
bool geometry(uint64_t xid, Geometry* g) {
    Frame f;
    Connection c;
    if (!c.d || !frameExtents(xid, &f)) return false;
    XWindowAttributes a{};
    Window child = 0;
    int x = 0, y = 0;
    // The attributes hold a position relative to the parent, which may be a frame window, so the
    // client's origin is translated to root coordinates.
    if (!XGetWindowAttributes(c.d, static_cast<Window>(xid), &a) ||
        !XTranslateCoordinates(c.d, static_cast<Window>(xid), DefaultRootWindow(c.d), 0, 0, &x, &y, &child)) {
        return false;
    }
    *g = Geometry{x - f.left, y - f.top, x + a.width + f.right, y + a.height + f.bottom, a.width, a.height};
    return true;
}

namespace {
// Closing a connection destroys the windows created through it, so a per-call Connection would not
// do here.
Display* g_plain = nullptr;  // kept open while plain windows live
}

uint64_t createPlainWindow(int width, int height) {
    if (!g_plain) g_plain = Connection::open();
    if (!g_plain) return 0;
    Window w = XCreateSimpleWindow(g_plain, DefaultRootWindow(g_plain), 0, 0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, 0);
    // Must precede the mapping, or MapNotify could be missed and the loop below would wait
    // forever.
    XSelectInput(g_plain, w, StructureNotifyMask);
    XMapWindow(g_plain, w);
    for (;;) {
        XEvent e;
        XNextEvent(g_plain, &e);
        if (e.type == MapNotify && e.xmap.window == w) break;
    }
    return w;
}

// Does nothing before the first createPlainWindow; the shared connection stays open for later
// windows.
void destroyPlainWindow(uint64_t xid) {
    if (!g_plain) return;
    XDestroyWindow(g_plain, static_cast<Window>(xid));
    XSync(g_plain, False);
}

}  // namespace quilltest
