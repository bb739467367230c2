#include "engine/graphics/Texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <new>

#include "engine/os/Window.h"

TextureFilter Texture::defaultFilter = 0;

Texture::Texture() : filter(defaultFilter) {}

Texture::~Texture() { free(); }

void Texture::free() {
    delete[] pixels;
    pixels = nullptr;
    width = 0;
    height = 0;
    filter = defaultFilter;
    uploaded = 0;
    rgba4444 = 0;
    if (id != 0) {
        // Without a current context (at exit, after the renderer released
        // it) the name died with its context.
        if (os::isGLContextCurrent()) {
            GLuint name = id;
            glDeleteTextures(1, &name);
        }
        id = 0;
    }
}

void Texture::setPixels(void* data, uint32_t w, uint32_t h) {
    free();
    if (!data || w == 0 || h == 0) return;
    pixels = static_cast<uint8_t*>(data);
    width = w;
    height = h;
}

void Texture::upload(bool use16) {
    if (width == 0 || height == 0) {
        free();
        return;
    }
    if (uploaded == 1 || !pixels) return;
    rgba4444 = use16 ? 1 : 0;
    uploaded = 1;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    uint8_t* scratch = new (std::nothrow) uint8_t[rowBytes];
    if (scratch) {
        for (uint32_t i = 0; i < height / 2; ++i) {
            uint8_t* a = pixels + static_cast<size_t>(i) * rowBytes;
            uint8_t* b = pixels + static_cast<size_t>(height - 1 - i) * rowBytes;
            std::memcpy(scratch, a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, scratch, rowBytes);
        }
        delete[] scratch;
    }
    GLenum type = GL_UNSIGNED_BYTE;
    if (use16) {
        const size_t count = static_cast<size_t>(width) * height;
        uint8_t* packed = new (std::nothrow) uint8_t[count * 2];
        if (packed) {
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* p = pixels + i * 4;
                packed[i * 2] = static_cast<uint8_t>((p[2] & 0xF0) | (p[3] >> 4));
                packed[i * 2 + 1] = static_cast<uint8_t>((p[0] & 0xF0) | (p[1] >> 4));
            }
            delete[] pixels;
            pixels = packed;
            type = GL_UNSIGNED_SHORT_4_4_4_4;
        } else {
            rgba4444 = 0;
        }
    }
    if (os::isGLContextCurrent()) {
        GLuint name = 0;
        glGenTextures(1, &name);
        id = name;
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (filter == 2) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, static_cast<GLint>(width), static_cast<GLint>(height),
                              GL_RGBA, type, pixels);
        } else {
            GLint f = filter == 0 ? GL_NEAREST : GL_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                         GL_RGBA, type, pixels);
        }
    }
    delete[] pixels;
    pixels = nullptr;
}

void Texture::setFilter(TextureFilter f) {
    if (uploaded == 1) return;
    filter = f;
}

void Texture::setDefaultFilter(TextureFilter f) { defaultFilter = f; }

TextureFilter Texture::getDefaultFilter() { return defaultFilter; }

TextureFilter Texture::setOrGetDefaultFilter(TextureFilter value, uint8_t set) {
    if (set == 1) defaultFilter = value;
    return defaultFilter;
}

uint32_t textureSize(uint32_t n) {
    uint32_t s = 8;
    while (s < n && s < 8192) s <<= 1;
    return s;
}
