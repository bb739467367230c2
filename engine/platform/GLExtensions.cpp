/*
 * Answers whether an extension is present and which multisample count a window can use, by asking
 * the window system and, when one is current, the GL context.
 */
#include "engine/platform/GLExtensions.h"

#include <GL/gl.h>

#include <cstring>

#include "engine/os/Window.h"

bool extensionListHas(const char* list, const char* name) {
    if (!list || !name || !*name) return false;
    const size_t len = std::strlen(name);
    const char* p = list;
    while ((p = std::strstr(p, name)) != nullptr) {
        // A hit inside a longer name is no match: GL_EXT_texture must not be found in
        // GL_EXT_texture3D.
        bool startOk = p == list || p[-1] == ' ';
        bool endOk = p[len] == '\0' || p[len] == ' ';
        if (startOk && endOk) return true;
        p += 1;
    }
    return false;
}

bool hasGlExtension(const char* name) {
    if (extensionListHas(os::glWindowSystemExtensions(), name)) return true;
    // glGetString gives valid results only with a current context.
    if (!os::isGLContextCurrent()) return false;
    const char* gl = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensionListHas(gl, name);
}

os::GLFormat multisampleGLFormat(int samples) {
    os::GLFormat f;
    f.colorBits = 24;
    f.alphaBits = 8;
    f.depthBits = 16;
    f.stencilBits = 0;
    f.doubleBuffer = true;
    f.samples = samples;
    return f;
}

uint16_t findMultisampleFormat(os::Window* window, uint16_t samples, int32_t* format) {
    (void)window;
    if (!format) return 0;
    *format = 0;
    const char* sys = os::glWindowSystem();
    if (sys && std::strcmp(sys, "GLX") == 0) {
        if (!hasGlExtension("GLX_ARB_multisample")) return 0;
        int major = 0, minor = 0;
        if (!os::glWindowSystemVersion(&major, &minor)) return 0;
        if (major < 1 || (major == 1 && minor < 3)) return 0;
    }
    if (samples == 0) return 0;
    // 8 is tried as 8, 6, 4, 2 and 5 as 5, 3; a request of 1 never enters the loop and yields 0.
    for (int n = samples; n >= 2; n -= 2) {
        if (os::probeGLFormat(multisampleGLFormat(n))) {
            *format = n;
            return static_cast<uint16_t>(n);
        }
    }
    return 0;
}
