#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCodec.h"

bool Image::save(const char* path, int format) const {
    if (!path || !pixels || width <= 0 || height <= 0) return false;
    switch (format) {
    case 0: return ImageCodec::savePng(*this, path);
    case 1: return ImageCodec::saveJpeg(*this, path);
    default: return false;
    }
}
