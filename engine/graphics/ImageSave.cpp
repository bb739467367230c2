/*
 * Sends a picture with pixels to the writer for the given type; without a path or pixels nothing
 * is written.
 */
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCodec.h"

bool Image::save(const char* path, ImageType type) const {
    if (!path || !pixels || width <= 0 || height <= 0) return false;
    switch (type) {
        case IMAGE_TYPE_PNG: return ImageCodec::savePng(*this, path);
        case IMAGE_TYPE_JPEG: return ImageCodec::saveJpeg(*this, path);
        default: return false;
    }
}
