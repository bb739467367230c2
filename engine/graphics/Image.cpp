/*
 * Owns a picture as one new[] block of 32-bit pixels with its width and height, and fills, blends
 * and loads into it. The allocation functions release the old picture before they ask for memory,
 * so a failure there leaves the image empty. ImageCodec adds the helpers that turn file and size
 * problems into an ImageError, while the load functions pick a decoder by image type. Pixels lie
 * in memory as red, green, blue, alpha bytes, an order that the colour conversion and the blending
 * both depend on.
 */
#include "engine/graphics/Image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/graphics/ImageCodec.h"
#include "engine/os/Path.h"

namespace {

// Largest byte count a buffer may have: the pixel and byte counts must fit in
// 32 bits. Fuzzing builds stop far lower, so that a tiny header claiming a
// huge but legal picture is refused here instead of tripping the fuzzer's
// allocation limit.
#ifdef QUILL_FUZZING
constexpr uint64_t MAX_PIXEL_BYTES = uint64_t(1) << 24;
#else
// 32768 x 32768 pixels need 2^32 bytes, one more than this, and are refused; 32768 x 32767 pass.
constexpr uint64_t MAX_PIXEL_BYTES = 0xFFFFFFFFu;
#endif

bool sizeAllowed(int w, int h) {
    if (w <= 0 || h <= 0) return false;
    // Two positive ints multiplied together and by 4 stay below 2^64, so the product cannot wrap
    // before it is compared.
    return uint64_t(w) * uint64_t(h) * 4u <= MAX_PIXEL_BYTES;
}

}  // namespace

const char* imageErrorText(ImageError error) {
    switch (error) {
        case ImageError::None: return "";
        case ImageError::Missing: return "missing";
        case ImageError::NotRegularFile: return "not a regular file";
        case ImageError::Unreadable: return "unreadable";
        case ImageError::TooLarge: return "too large";
        case ImageError::NotPicture: return "not a picture";
        case ImageError::OutOfMemory: return "out of memory";
    }
    return "";
}

bool Image::readableSize(uint64_t w, uint64_t h) {
    // The sides are bounded before they are multiplied, so huge 64-bit arguments cannot wrap into
    // a small product.
    return w >= 1 && h >= 1 && w <= uint64_t(MAX_SIDE) && h <= uint64_t(MAX_SIDE) && w * h <= MAX_PIXELS &&
           w * h * 4u <= MAX_PIXEL_BYTES;
}

Image::~Image() { free(); }

void Image::free() {
    delete[] pixels;
    pixels = nullptr;
    width = 0;
    height = 0;
}

bool Image::allocate(int newWidth, int newHeight) {
    free();
    if (!sizeAllowed(newWidth, newHeight)) return false;
    size_t count = size_t(newWidth) * size_t(newHeight);
    // A failed allocation gives null here instead of throwing. The pixels are uninitialised: the
    // caller must write them all, as create does with zeros.
    unsigned* buffer = new (std::nothrow) unsigned[count];
    if (!buffer) return false;
    pixels = buffer;
    width = newWidth;
    height = newHeight;
    return true;
}

ImageError ImageCodec::allocate(Image& image, int width, int height) {
    image.free();
    // Sizes that make no sense are told apart from sizes that are merely too large, which allocate
    // alone reports as the same false.
    if (width <= 0 || height <= 0) return ImageError::NotPicture;
    if (!Image::readableSize(uint64_t(width), uint64_t(height))) return ImageError::TooLarge;
    return image.allocate(width, height) ? ImageError::None : ImageError::OutOfMemory;
}

ImageError ImageCodec::openFile(const char* path, FILE** file, uint64_t* size) {
    *file = nullptr;
    *size = 0;
    if (!path) return ImageError::Missing;
    os::OpenFailure why = os::OpenFailure::None;
    *file = os::openRegularFile(path, "rb", &why);
    if (*file) {
        // A size that cannot be told is reported as 0, and the open still succeeds.
        const int64_t bytes = os::fileSize(*file);
        *size = bytes > 0 ? uint64_t(bytes) : 0;
        return ImageError::None;
    }
    switch (why) {
        case os::OpenFailure::Missing: return ImageError::Missing;
        case os::OpenFailure::NotRegular: return ImageError::NotRegularFile;
        case os::OpenFailure::None:
        case os::OpenFailure::Unreadable: break;
    }
    return ImageError::Unreadable;
}

ImageError ImageCodec::readFailure(ImageError decoderError, FILE* file) {
    // A decoder sees a failed read as broken data, so the stream's error flag decides whether the
    // file or its content is to blame.
    if (decoderError == ImageError::NotPicture && file && std::ferror(file)) return ImageError::Unreadable;
    return decoderError;
}

bool Image::create(int newWidth, int newHeight) {
    // Checked ahead of allocate, which frees first: a refused size thus keeps the current picture.
    if (!sizeAllowed(newWidth, newHeight)) return false;
    if (!allocate(newWidth, newHeight)) return false;
    std::memset(pixels, 0, size_t(newWidth) * size_t(newHeight) * sizeof(unsigned));
    return true;
}

// The receiver takes ownership and must release the block with delete[]; the image is left empty.
unsigned* Image::detach() {
    unsigned* buffer = pixels;
    pixels = nullptr;
    width = 0;
    height = 0;
    return buffer;
}

unsigned Image::pixelWord(unsigned colour) {
    // Built byte by byte, so the memory order holds on any byte order: 0xFF102030 becomes 10 20 30
    // FF.
    const unsigned char bytes[4] = {static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8),
                                    static_cast<unsigned char>(colour), static_cast<unsigned char>(colour >> 24)};
    unsigned word;
    std::memcpy(&word, bytes, 4);
    return word;
}

void Image::fill(unsigned colour) {
    if (!pixels || width <= 0 || height <= 0) return;
    const unsigned word = pixelWord(colour);
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) pixels[i] = word;
}

bool Image::blit(int x, int y, const Image* source) {
    if (!source || !pixels || source->width <= 0 || source->height <= 0 || !source->pixels) return false;
    if (x >= width || y >= height) return true;
    int skipX = 0;
    int skipY = 0;
    if (x < 0) {
        // -x in 64 bits: x may be INT_MIN.
        if (-int64_t(x) >= source->width) return true;
        skipX = -x;
        x = 0;
    }
    if (y < 0) {
        if (-int64_t(y) >= source->height) return true;
        skipY = -y;
        y = 0;
    }
    // With a source 8 wide and a target 10 wide, x = -3 skips 3 columns and draws 5, while x = 6
    // draws 4.
    const int cols = std::min(source->width - skipX, width - x);
    const int rows = std::min(source->height - skipY, height - y);
    for (int r = 0; r < rows; ++r) {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(
            source->pixels + size_t(r + skipY) * size_t(source->width) + size_t(skipX));
        unsigned char* d = reinterpret_cast<unsigned char*>(pixels + size_t(r + y) * size_t(width) + size_t(x));
        for (int c = 0; c < cols; ++c, s += 4, d += 4) {
            const unsigned as = s[3];
            if (as == 0) continue;
            // Copying keeps opaque colours exact, which the shift below would round down, and
            // keeps the colour of an empty target pixel out of the mix.
            if (as == 255 || d[3] == 0) {
                std::memcpy(d, s, 4);
                continue;
            }
            // Source 200 at alpha 128 over 100 gives (25600 + 12700) >> 8 = 149.
            for (int k = 0; k < 3; ++k) d[k] = static_cast<unsigned char>((s[k] * as + d[k] * (255u - as)) >> 8);
            // Transparencies multiply: alpha 128 over 128 gives 255 - (127 * 127 >> 8) = 192, and
            // an opaque target stays 255.
            d[3] = static_cast<unsigned char>(255u - (((255u - d[3]) * (255u - as)) >> 8));
        }
    }
    return true;
}

bool Image::loadMemory(const void* data, unsigned size, ImageType type) {
    switch (type) {
        case IMAGE_TYPE_PNG: return loadPngMemory(data, size);
        case IMAGE_TYPE_JPEG: return loadJpegMemory(data, size);
        case IMAGE_TYPE_TGA: return loadTgaMemory(data, size);
        // An unknown type only sets the error; the current pixels stay.
        default: loadError = ImageError::NotPicture; return false;
    }
}

bool Image::loadFile(const char* path, ImageType type) {
    switch (type) {
        case IMAGE_TYPE_PNG: return loadPngFile(path);
        case IMAGE_TYPE_JPEG: return loadJpegFile(path);
        case IMAGE_TYPE_TGA: return loadTgaFile(path);
        default: loadError = ImageError::NotPicture; return false;
    }
}
