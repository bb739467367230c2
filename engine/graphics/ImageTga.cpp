// Uncompressed TGA reader.
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCodec.h"
#include "engine/graphics/WrittenFile.h"
#include "engine/os/Path.h"

namespace {

constexpr size_t TGA_HEADER_SIZE = 18;

// Where the pixel data comes from: the open file or the block after the header.
struct TgaInput {
    FILE* file;
    const unsigned char* data;

    bool take(unsigned char* out, size_t count) {
        if (file) return std::fread(out, 1, count, file) == count;
        std::memcpy(out, data, count);
        data += count;
        return true;
    }
};

}  // namespace

bool Image::loadTga(const char* source, unsigned size, bool fromFile) {
    free();
    if (!source) {
        loadError = fromFile ? ImageError::Missing : ImageError::NotPicture;
        return false;
    }
    loadError = ImageError::NotPicture;

    unsigned char header[TGA_HEADER_SIZE];
    uint64_t available = 0;  // bytes after the header: the ID field, then the pixel data
    TgaInput input{nullptr, nullptr};
    if (fromFile) {
        os::OpenFailure why = os::OpenFailure::None;
        input.file = os::openRegularFile(source, "rb", &why);
        if (!input.file) {
            loadError = ImageCodec::openError(why);
            return false;
        }
        const int64_t fileSize = os::fileSize(input.file);
        if (fileSize < int64_t(TGA_HEADER_SIZE) ||
            std::fread(header, 1, TGA_HEADER_SIZE, input.file) != TGA_HEADER_SIZE) {
            if (std::ferror(input.file)) loadError = ImageError::Unreadable;
            std::fclose(input.file);
            return false;
        }
        available = uint64_t(fileSize) - TGA_HEADER_SIZE;
    } else {
        if (size < 20) return false;
        std::memcpy(header, source, TGA_HEADER_SIZE);
        input.data = reinterpret_cast<const unsigned char*>(source) + TGA_HEADER_SIZE;
        available = size - TGA_HEADER_SIZE;
    }

    const unsigned idLength = header[0];
    const unsigned colourMapType = header[1];
    const unsigned imageType = header[2];
    const int width = header[12] | (header[13] << 8);
    const int height = header[14] | (header[15] << 8);
    const unsigned bits = header[16];

    bool ok = colourMapType == 0
              // Run-length data (types 9 to 11) is not decoded; reading it as
              // raw pixels would give a wrong picture.
              && (imageType < 9 || imageType > 11) && (bits == 8 || bits == 24 || bits == 32) && width != 0 &&
              height != 0;
    if (ok && !readableSize(uint64_t(width), uint64_t(height))) {
        ok = false;
        loadError = ImageError::TooLarge;
    }
    // The ID field (a free-form comment of up to 255 bytes) is skipped; every
    // row of pixels must be there before anything is allocated.
    const uint64_t pixelCount = uint64_t(width) * uint64_t(height);
    const size_t bytesPerPixel = bits / 8;
    ok = ok && available >= idLength + pixelCount * bytesPerPixel;
    if (ok && idLength > 0) {
        if (input.file) {
            ok = std::fseek(input.file, long(TGA_HEADER_SIZE + idLength), SEEK_SET) == 0;
        } else {
            input.data += idLength;
        }
    }
    if (ok) {
        loadError = ImageCodec::allocate(*this, width, height);
        ok = loadError == ImageError::None;
        if (ok) loadError = ImageError::NotPicture;
    }

    if (ok) {
        unsigned char* buffer = reinterpret_cast<unsigned char*>(pixels);
        const size_t count = size_t(pixelCount);
        if (bits == 32) {
            const size_t rowBytes = size_t(width) * 4u;
            for (int row = 0; ok && row < height; ++row) {
                unsigned char* out = buffer + size_t(row) * rowBytes;
                ok = input.take(out, rowBytes);
                for (size_t k = 0; ok && k < rowBytes; k += 4) std::swap(out[k], out[k + 2]);
            }
        } else if (bits == 24) {
            // Read packed, then spread from the last pixel to the first so no
            // byte is overwritten before it is used.
            ok = input.take(buffer, count * 3u);
            for (size_t k = count; ok && k-- > 0;) {
                const unsigned char b = buffer[3 * k], g = buffer[3 * k + 1], r = buffer[3 * k + 2];
                buffer[4 * k] = r;
                buffer[4 * k + 1] = g;
                buffer[4 * k + 2] = b;
                buffer[4 * k + 3] = 255;
            }
        } else {
            ok = input.take(buffer, count);
            for (size_t k = count; ok && k-- > 0;) {
                const unsigned char g = buffer[k];
                buffer[4 * k] = buffer[4 * k + 1] = buffer[4 * k + 2] = g;
                buffer[4 * k + 3] = 255;
            }
        }
    }
    if (input.file) {
        if (!ok && std::ferror(input.file)) loadError = ImageError::Unreadable;
        std::fclose(input.file);
    }
    if (ok) loadError = ImageError::None;
    if (!ok) free();
    return ok;
}
