// Uncompressed TGA reader.
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/graphics/Image.h"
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
    if (!source) return false;

    unsigned char header[TGA_HEADER_SIZE];
    uint64_t available = 0;  // pixel data bytes after the header
    TgaInput input{nullptr, nullptr};
    if (fromFile) {
        input.file = os::openRegularFile(source, "rb");
        if (!input.file) return false;
        const int64_t fileSize = os::fileSize(input.file);
        if (fileSize < int64_t(TGA_HEADER_SIZE) || std::fread(header, 1, TGA_HEADER_SIZE, input.file) != TGA_HEADER_SIZE) {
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
    const uint64_t pixelCount = uint64_t(width) * uint64_t(height);
    const size_t bytesPerPixel = bits / 8;
    ok = ok && available >= pixelCount * bytesPerPixel && allocate(width, height);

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
    if (input.file) std::fclose(input.file);
    if (!ok) free();
    return ok;
}
