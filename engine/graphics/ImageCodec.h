#pragma once
// Internal seam between Image and its file readers and writers: the guarded
// allocation path and the two writers.

#include "engine/graphics/Image.h"
#include "engine/os/Path.h"

struct ImageCodec {
    // The readers' allocation: the size limit, then width x height pixels
    // that the reader fills all of. None, TooLarge or OutOfMemory.
    static ImageError allocate(Image& image, int width, int height);
    // The reason of a failed open, as a load error.
    static ImageError openError(os::OpenFailure failure);
    static unsigned* pixels(Image& image) { return image.pixels; }
    static bool savePng(const Image& image, const char* path);
    static bool saveJpeg(const Image& image, const char* path);
};
