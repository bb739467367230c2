#pragma once
// Internal seam between Image and its file readers and writers: the guarded
// allocation path and the two writers.

#include "engine/graphics/Image.h"

struct ImageCodec {
    static bool allocate(Image& image, int width, int height) { return image.allocate(width, height); }
    static unsigned* pixels(Image& image) { return image.pixels; }
    static bool savePng(const Image& image, const char* path);
    static bool saveJpeg(const Image& image, const char* path);
};
