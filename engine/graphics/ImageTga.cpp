// Uncompressed TGA reader.
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCodec.h"

namespace {

constexpr size_t TGA_HEADER_SIZE = 18;

// The bytes of a TGA: an open file or a block in memory, and how many of
// them are left.
struct TgaInput {
    FILE* file = nullptr;
    const unsigned char* data = nullptr;
    uint64_t left = 0;

    bool take(unsigned char* out, size_t count) {
        if (count > left) return false;
        left -= count;
        if (file) return std::fread(out, 1, count, file) == count;
        std::memcpy(out, data, count);
        data += count;
        return true;
    }
    bool skip(size_t count) {
        if (count > left) return false;
        left -= count;
        if (file) return std::fseek(file, long(count), SEEK_CUR) == 0;
        data += count;
        return true;
    }
};

// The one decoder behind both entry points.
ImageError decodeTga(Image& image, TgaInput& input) {
    unsigned char header[TGA_HEADER_SIZE];
    if (!input.take(header, TGA_HEADER_SIZE)) return ImageError::NotPicture;
    const unsigned idLength = header[0];
    const unsigned colourMapType = header[1];
    const unsigned imageType = header[2];
    const int width = header[12] | (header[13] << 8);
    const int height = header[14] | (header[15] << 8);
    const unsigned bits = header[16];

    if (colourMapType != 0) return ImageError::NotPicture;
    // Run-length data (types 9 to 11) is not decoded; reading it as raw
    // pixels would give a wrong picture.
    if (imageType >= 9 && imageType <= 11) return ImageError::NotPicture;
    if ((bits != 8 && bits != 24 && bits != 32) || width == 0 || height == 0) return ImageError::NotPicture;
    if (!Image::readableSize(uint64_t(width), uint64_t(height))) return ImageError::TooLarge;
    // The ID field (a free-form comment of up to 255 bytes) is skipped; every
    // row of pixels must be there before anything is allocated.
    const uint64_t pixelCount = uint64_t(width) * uint64_t(height);
    const size_t bytesPerPixel = bits / 8;
    if (input.left < idLength + pixelCount * bytesPerPixel || !input.skip(idLength)) return ImageError::NotPicture;

    const ImageError allocated = ImageCodec::allocate(image, width, height);
    if (allocated != ImageError::None) return allocated;
    unsigned char* buffer = reinterpret_cast<unsigned char*>(ImageCodec::pixels(image));
    const size_t count = size_t(pixelCount);
    if (bits == 32) {
        const size_t rowBytes = size_t(width) * 4u;
        for (int row = 0; row < height; ++row) {
            unsigned char* out = buffer + size_t(row) * rowBytes;
            if (!input.take(out, rowBytes)) return ImageError::NotPicture;
            for (size_t k = 0; k < rowBytes; k += 4) std::swap(out[k], out[k + 2]);
        }
    } else if (bits == 24) {
        // Read packed, then spread from the last pixel to the first so no
        // byte is overwritten before it is used.
        if (!input.take(buffer, count * 3u)) return ImageError::NotPicture;
        for (size_t k = count; k-- > 0;) {
            const unsigned char b = buffer[3 * k], g = buffer[3 * k + 1], r = buffer[3 * k + 2];
            buffer[4 * k] = r;
            buffer[4 * k + 1] = g;
            buffer[4 * k + 2] = b;
            buffer[4 * k + 3] = 255;
        }
    } else {
        if (!input.take(buffer, count)) return ImageError::NotPicture;
        for (size_t k = count; k-- > 0;) {
            const unsigned char g = buffer[k];
            buffer[4 * k] = buffer[4 * k + 1] = buffer[4 * k + 2] = g;
            buffer[4 * k + 3] = 255;
        }
    }
    return ImageError::None;
}

ImageError readTga(Image& image, TgaInput& input) {
    const ImageError error = ImageCodec::readFailure(decodeTga(image, input), input.file);
    if (error != ImageError::None) image.free();
    return error;
}

}  // namespace

bool Image::loadTgaFile(const char* path) {
    free();
    TgaInput input;
    loadError = ImageCodec::openFile(path, &input.file, &input.left);
    if (loadError != ImageError::None) return false;
    loadError = readTga(*this, input);
    std::fclose(input.file);
    return loadError == ImageError::None;
}

bool Image::loadTgaMemory(const void* data, unsigned size) {
    free();
    // Blocks of fewer than 20 bytes are refused (a file may have 19).
    if (!data || size < 20) {
        loadError = ImageError::NotPicture;
        return false;
    }
    TgaInput input;
    input.data = static_cast<const unsigned char*>(data);
    input.left = size;
    loadError = readTga(*this, input);
    return loadError == ImageError::None;
}
