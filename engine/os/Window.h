#pragma once
// Windows with an OpenGL context, and the message queue of the engine's
// window messages (engine/os/WindowMessage.h).
//
// Video comes from a real display driver (x11 or wayland); with no display
// initVideo() fails. Another driver (offscreen, dummy) is used only when it
// is chosen explicitly: setVideoDriver() or the SDL_VIDEODRIVER variable.
#include <cstdint>

#include "engine/os/WindowMessage.h"

namespace os {

struct Window;     // opaque; also the drawable a GL context draws into
struct GLContext;  // opaque

// Pixel format of a GL window. samples 0: single-sampled.
struct GLFormat {
    int colorBits = 16;  // minimum total of red, green and blue bits
    int alphaBits = 0;
    int depthBits = 16;
    int stencilBits = 0;
    bool doubleBuffer = true;
    int samples = 0;
};

struct WindowDesc {
    const char* title = "";
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 300;  // client size
    int32_t height = 300;
    bool resizable = true;
    bool hidden = true;  // made hidden; showWindow() maps it
    bool opengl = true;
    GLFormat format;
    WindowProc proc = nullptr;  // receives dispatched and synchronous messages
};

// Chooses the video driver by name for the next initVideo(); null or ""
// returns to the automatic choice of a real display driver.
void setVideoDriver(const char* name);
// Starts video once; true while it runs.
bool initVideo();
bool isVideoInitialised();
// "x11", "wayland", ... or null before initVideo().
const char* videoDriverName();
// Why the last initVideo, createWindow, createGLContext or makeCurrent
// (binding a context) that failed did fail, in words for a user: "no
// display (DISPLAY is not set)", "the OpenGL context could not be made
// (...)"; "" while none has failed.
const char* videoError();

// Window-system side of GL: "GLX" under x11, "EGL" under wayland, null
// otherwise. The extension string is the window system's own (GLX/EGL);
// null when there is none. The version is the window system's (GLX 1.4...).
const char* glWindowSystem();
const char* glWindowSystemExtensions();
bool glWindowSystemVersion(int* major, int* minor);

// A window; null on failure. With opengl the pixel format is desc.format.
Window* createWindow(const WindowDesc& desc);
// Sends MSG_DESTROY to the window's procedure, drops its pending messages,
// then destroys it. Null is ignored.
void destroyWindow(Window* window);
bool isWindow(const Window* window);
// Number of windows that exist.
int windowCount();

void showWindow(Window* window);
// Raises the window and gives it the keyboard focus.
void focusWindow(Window* window);
void setWindowTitle(Window* window, const char* title);
// Outer rectangle (frame included) and moves/sizes by it.
bool getWindowRect(const Window* window, Rect* out);
bool setWindowRect(Window* window, int32_t x, int32_t y, int32_t outerWidth, int32_t outerHeight);
// Client area size; false (0 by 0) without a window.
bool getClientSize(const Window* window, int32_t* width, int32_t* height);
// Adds the window's frame (decorations) to a client size; the frame is 0
// where the window system does not report one (no window manager).
bool adjustWindowSize(const Window* window, int32_t* width, int32_t* height);
// Minimum outer size that the window system keeps while the user drags.
void setMinimumSize(Window* window, int32_t outerWidth, int32_t outerHeight);
// Size of the primary screen; false without video.
bool getScreenSize(int32_t* width, int32_t* height);
// Native window id (the X window under x11); 0 when unknown. For tests and tools.
uint64_t nativeWindowId(const Window* window);
// The window that holds the keyboard focus, or null.
Window* focusedWindow();

// GL context of a window; compatibility profile (fixed-function GL).
GLContext* createGLContext(Window* window);
// Binds the context to the window on this thread; a null context releases
// the current one.
bool makeCurrent(Window* window, GLContext* context);
void deleteGLContext(GLContext* context);
bool isGLContextCurrent();
// For tests: the next createGLContext (kCreate) or makeCurrent binding a
// context (kBind) fails once, as a driver that refuses would.
enum class GLFault { kNone, kCreate, kBind };
void failNextGLContext(GLFault fault);
bool swapBuffers(Window* window);
// Samples of the current context's framebuffer (0 when single-sampled).
int currentSamples();
// GL entry point by name; null when missing.
void* glProcAddress(const char* name);

// Whether a GL window with this format can be made: a hidden window and
// context are made and torn down again; the current context is restored.
bool probeGLFormat(const GLFormat& format);

// Takes at most one pending message addressed to the window (all others
// stay queued), after pumping the OS events into the queue. Mouse motion is
// not queued. False when none is pending.
bool peekMessage(Window* window, Message* out);
// Calls the window's procedure with the message; the answer to a sizing
// message (the adjusted rectangle) is applied to the window. Returns the
// procedure's result.
intptr_t dispatchMessage(Message* message);
// Queues a message for a window, as if the OS had sent it.
bool postMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues MSG_QUIT for every window (the process was asked to end).
void postQuitMessage(int exitCode);
// Once video runs, a request of the host to end the process (on POSIX:
// SIGINT, SIGTERM, and SIGHUP when its terminal goes away; each unless the
// process ignores it) also queues MSG_QUIT for every window, at the next
// pump of events, instead of ending the process at once.

}  // namespace os
