#pragma once
// Internal seam between Image and its file readers and writers: the guarded
// allocation path, the opening of a picture file and the two writers.

#include <cstdint>
#include <cstdio>

#include "engine/graphics/Image.h"

struct ImageCodec {
    // The readers' allocation: the size limit, then width x height pixels
    // that the reader fills all of. None, TooLarge or OutOfMemory.
    static ImageError allocate(Image& image, int width, int height);
    // Opens a regular file for reading and tells its size in bytes (0 when
    // it cannot be told). Missing, NotRegularFile or Unreadable when *file
    // stays null; a null path is Missing.
    static ImageError openFile(const char* path, FILE** file, uint64_t* size);
    // The load error of a failed read: a read error of the file is
    // Unreadable, whatever the decoder made of the short data.
    static ImageError readFailure(ImageError decoderError, FILE* file);
    static unsigned* pixels(Image& image) { return image.pixels; }
    static void setLoadError(Image& image, ImageError error) { image.loadError = error; }
    static bool savePng(const Image& image, const char* path);
    static bool saveJpeg(const Image& image, const char* path);
};
