/*
 * Carries a picture from decoded pixels to a renderer texture in two stages. Loading goes through
 * fromImage, which fits the RGBA rows to power-of-two sizes and keeps them in memory; upload later
 * flips them, packs them on request, hands them to the current renderer and drops them. Replacing
 * the contents starts with free, which also resets the filter, so a filter of one's own must be
 * set between loading and upload.
 */
#include "engine/graphics/Texture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/graphics/Image.h"
#include "engine/graphics/Renderer.h"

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
        // With no renderer left (at exit) the name went with it.
        if (Renderer* r = Renderer::getCurrent()) r->deleteTexture(id);
        id = 0;
    }
}

bool Texture::fromImage(Image* image) {
    free();
    if (!image) return false;
    const int srcW = image->getWidth();
    const int srcH = image->getHeight();
    uint8_t* src = reinterpret_cast<uint8_t*>(image->detach());
    if (!src || srcW <= 0 || srcH <= 0) {
        delete[] reinterpret_cast<unsigned*>(src);
        return false;
    }
    const uint32_t w = textureSize(static_cast<uint32_t>(srcW));
    const uint32_t h = textureSize(static_cast<uint32_t>(srcH));
    if (w == static_cast<uint32_t>(srcW) && h == static_cast<uint32_t>(srcH)) {
        pixels = src;
        width = w;
        height = h;
        return true;
    }
    // At most 8192 x 8192 x 4 bytes: fits every size_t of a 64-bit build
    // and 32-bit ones alike (256 MiB).
    const size_t dstRow = static_cast<size_t>(w) * 4;
    // The trailing parentheses zero the array, which makes the padding transparent. A 100 x 50
    // picture becomes 128 x 64: 50 rows of 400 bytes are copied to a stride of 512, leaving 28
    // columns and 14 rows at zero.
    uint8_t* dst = new (std::nothrow) uint8_t[dstRow * h]();
    if (!dst) {
        delete[] reinterpret_cast<unsigned*>(src);
        return false;
    }
    const size_t srcRow = static_cast<size_t>(srcW) * 4;
    const size_t copyRow = static_cast<size_t>(std::min<uint32_t>(static_cast<uint32_t>(srcW), w)) * 4;
    const uint32_t rows = std::min<uint32_t>(static_cast<uint32_t>(srcH), h);
    for (uint32_t r = 0; r < rows; ++r) std::memcpy(dst + r * dstRow, src + r * srcRow, copyRow);
    delete[] reinterpret_cast<unsigned*>(src);
    pixels = dst;
    width = w;
    height = h;
    return true;
}

bool Texture::loadFile(const char* path, int32_t type, ImageError* why) {
    if (why) *why = path ? ImageError::NotPicture : ImageError::Missing;
    if (!path || type < IMAGE_TYPE_PNG || type > IMAGE_TYPE_TGA) return false;
    // Decoding into a local Image keeps the present contents through a failed read; once fromImage
    // runs, they are gone even if it fails.
    Image image;
    const bool read = image.loadFile(path, type);
    if (why) *why = image.getLoadError();
    if (!read) return false;
    if (fromImage(&image)) return true;
    if (why) *why = ImageError::OutOfMemory;
    return false;
}

bool Texture::loadMemory(const void* data, uint32_t size, int32_t type) {
    if (!data || type < IMAGE_TYPE_PNG || type > IMAGE_TYPE_TGA) return false;
    Image image;
    if (!image.loadMemory(data, size, type)) return false;
    return fromImage(&image);
}

void Texture::setPixels(void* data, uint32_t w, uint32_t h) {
    free();
    // Refused data is not adopted and stays with the caller, but the old contents have already
    // been freed.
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
    // The renderer makes the texture on the drawing thread: until it can,
    // the Texture stays loaded and a later upload sends it.
    Renderer* renderer = Renderer::getCurrent();
    if (!renderer || !renderer->canMakeTextures()) return;
    rgba4444 = use16 ? 1 : 0;
    // Set before makeTexture runs, so a texture that could not be made shows as id 0 with uploaded
    // 1, and later calls return early.
    uploaded = 1;

    // The picture's top row goes last in memory, where the texture has t = 1.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Swaps rows in pairs from the outside in: with height 64 the last pair is 31 and 32.
    for (uint32_t i = 0; i < height / 2; ++i) {
        uint8_t* a = pixels + static_cast<size_t>(i) * rowBytes;
        uint8_t* b = pixels + static_cast<size_t>(height - 1 - i) * rowBytes;
        std::swap_ranges(a, a + rowBytes, b);
    }

    if (use16) {
        const size_t count = static_cast<size_t>(width) * height;
        uint8_t* packed = new (std::nothrow) uint8_t[count * 2];
        if (packed) {
            // Little-endian 16-bit words R4 G4 B4 A4 from the high bits down.
            for (size_t i = 0; i < count; ++i) {
                // Keeps the high four bits of each channel: R 12, G 34, B 56, A 78 (hex) gives
                // bytes 57 and 13, the word 1357.
                const uint8_t* p = pixels + i * 4;
                packed[i * 2] = static_cast<uint8_t>((p[2] & 0xF0) | (p[3] >> 4));
                packed[i * 2 + 1] = static_cast<uint8_t>((p[0] & 0xF0) | (p[1] >> 4));
            }
            delete[] pixels;
            pixels = packed;
        } else {
            rgba4444 = 0;  // no room for the packed copy: send 32-bit pixels
        }
    }

    id = renderer->makeTexture(Renderer::TextureImage{pixels, width, height, filter, rgba4444 == 1});
    delete[] pixels;
    pixels = nullptr;
}

void Texture::setFilter(TextureFilter f) {
    // The filter is read once, when upload passes it to makeTexture.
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
    // The bound ends the doubling at 8192: 0 gives 8, 100 gives 128, 10000 gives 8192.
    uint32_t s = 8;
    while (s < n && s < 8192) s <<= 1;
    return s;
}
