// SDL2 backend of the GL side of the window layer (engine/os/Window.h): the
// pixel format of GL windows, GL contexts (compatibility profile), buffer
// swaps and the swap interval, entry points, and the format probe.
// Depends on: SDL2's GL functions and the system's libGL; the window layer's
// state (WindowState.h).
#include <SDL.h>

#include <new>

#include "engine/os/Window.h"
#include "engine/os/Backend.h"
#include "engine/os/sdl/WindowState.h"

namespace os {

struct GLContext {
    SDL_GLContext sdl = nullptr;
};

void applyFormat(const GLFormat& f) {
    SDL_GL_ResetAttributes();
    int r = 3, g = 3, b = 2;
    if (f.colorBits >= 24) {
        r = g = b = 8;
    } else if (f.colorBits >= 16) {
        r = 5;
        g = 6;
        b = 5;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, g);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, b);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, f.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, f.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, f.samples > 0 ? f.samples : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

namespace {

// Frames wait for the display's refresh: adaptive (a late frame is shown at
// once) where the driver offers it, else plain vertical sync; a driver that
// offers neither keeps its own default. Acts on the current context.
void requestSwapInterval() {
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
}

}  // namespace

GLContext* createGLContext(Window* window) {
    if (!isReal(window)) return nullptr;
    if (takeGLFault(GLFault::kCreate)) {
        noteVideoError("the OpenGL context could not be made (refused for a test)", false);
        return nullptr;
    }
    SDL_ClearError();
    SDL_GLContext c = SDL_GL_CreateContext(window->sdl);
    if (!c) {
        noteVideoError("the OpenGL context could not be made", true);
        return nullptr;
    }
    requestSwapInterval();  // SDL made the new context current
    GLContext* g = new (std::nothrow) GLContext;
    if (!g) {
        SDL_GL_DeleteContext(c);
        noteVideoError("the OpenGL context could not be made (out of memory)", false);
        return nullptr;
    }
    g->sdl = c;
    return g;
}

bool makeCurrent(Window* window, GLContext* context) {
    if (!g_state.videoUp) return context == nullptr;
    if (!context) {
        return SDL_GL_MakeCurrent(isReal(window) ? window->sdl : SDL_GL_GetCurrentWindow(), nullptr) == 0;
    }
    if (!isReal(window)) return false;
    if (takeGLFault(GLFault::kBind)) {
        noteVideoError("the OpenGL context could not be bound (refused for a test)", false);
        return false;
    }
    SDL_ClearError();
    if (SDL_GL_MakeCurrent(window->sdl, context->sdl) == 0) return true;
    noteVideoError("the OpenGL context could not be bound", true);
    return false;
}

void deleteGLContext(GLContext* context) {
    if (!context) return;
    if (SDL_GL_GetCurrentContext() == context->sdl) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    SDL_GL_DeleteContext(context->sdl);
    delete context;
}

bool isGLContextCurrent() { return SDL_GL_GetCurrentContext() != nullptr; }

bool swapBuffers(Window* window) {
    if (!isReal(window)) return false;
    SDL_GL_SwapWindow(window->sdl);
    return true;
}

int currentSamples() {
    if (!isGLContextCurrent()) return 0;
    int buffers = 0, samples = 0;
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    return buffers > 0 ? samples : 0;
}

void* glProcAddress(const char* name) {
    if (!name || !g_state.videoUp) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

bool probeGLFormat(const GLFormat& format) {
    if (!initVideo()) return false;
    SDL_Window* prevWin = SDL_GL_GetCurrentWindow();
    SDL_GLContext prevCtx = SDL_GL_GetCurrentContext();
    applyFormat(format);
    SDL_Window* s = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    bool ok = false;
    if (s) {
        SDL_GLContext c = SDL_GL_CreateContext(s);
        if (c) {
            int samples = 0;
            int buffers = 0;
            if (SDL_GL_MakeCurrent(s, c) == 0) {
                SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
                SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
                ok = format.samples > 0 ? (buffers > 0 && samples >= format.samples) : true;
            }
            SDL_GL_MakeCurrent(s, nullptr);
            SDL_GL_DeleteContext(c);
        }
        SDL_DestroyWindow(s);
    }
    if (prevCtx) SDL_GL_MakeCurrent(prevWin, prevCtx);
    return ok;
}

}  // namespace os
