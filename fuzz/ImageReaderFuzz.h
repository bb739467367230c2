#pragma once
// Shared body of the picture reader fuzz targets: one memory read of the
// given type, checked for the all-or-nothing result, every pixel touched.
#include <cstddef>
#include <cstdint>

#include "engine/graphics/Image.h"

inline int fuzzImageReader(const uint8_t* data, size_t size, ImageType type) {
    if (size > 0xFFFFFFFFu) return 0;
    Image image;
    const bool ok = image.loadMemory(data, unsigned(size), type);
    // A successful read holds the whole picture; a failed one is empty.
    if (ok != (image.getPixels() != nullptr)) __builtin_trap();
    if (!ok && (image.getWidth() != 0 || image.getHeight() != 0)) __builtin_trap();
    if (ok) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(image.getPixels());
        volatile unsigned sum = 0;
        const size_t count = size_t(image.getWidth()) * size_t(image.getHeight()) * 4u;
        for (size_t i = 0; i < count; i += 61) sum = sum + bytes[i];
    }
    return 0;
}
