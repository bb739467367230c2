#pragma once
// RGBA picture in main memory: width x height 32-bit pixels, row after row
// from the top-left corner. Each pixel is the four bytes R, G, B, A in memory
// (the little-endian word 0xAABBGGRR). An Image without pixels is 0 x 0, and
// new buffers are zero-filled (transparent black).
//
// Colours at interfaces are 0xAARRGGBB; storing one swaps red and blue.
//
// Readers take (source, size, fromFile): with fromFile a NUL-terminated path
// (size unused), otherwise `size` bytes of file contents. They return true
// only when the Image holds the whole picture and leave it empty on failure.

#include <cstdint>

// Picture file types; any other value loads and saves nothing.
using ImageType = int;
constexpr ImageType IMAGE_TYPE_PNG = 0;
constexpr ImageType IMAGE_TYPE_JPEG = 1;
constexpr ImageType IMAGE_TYPE_TGA = 2;  // read only

class Image {
public:
    Image() = default;
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Frees the pixels; the Image becomes 0 x 0.
    void free();
    // Replaces the buffer with width x height zeroed pixels. A zero or
    // negative side, or a size whose pixel or byte count does not fit in
    // 32 bits, returns false and keeps the old buffer; a failed allocation
    // returns false and leaves the Image empty.
    bool create(int width, int height);

    unsigned* getPixels() { return pixels; }
    const unsigned* getPixels() const { return pixels; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

    // Hands the buffer (array allocation) to the caller and empties the Image.
    unsigned* detach();

    // Every pixel becomes the colour 0xAARRGGBB.
    void fill(unsigned colour);
    // Draws source with its top-left corner at (x, y), clipped, blended by
    // the source alpha. False for a missing or empty source or an empty
    // destination; a placement wholly outside draws nothing and is true.
    bool blit(int x, int y, const Image* source);

    bool loadPng(const char* source, unsigned size, bool fromFile);
    bool loadJpeg(const char* source, unsigned size, bool fromFile);
    bool loadTga(const char* source, unsigned size, bool fromFile);
    bool loadMemory(const void* data, unsigned size, ImageType type);
    bool loadFile(const char* path, ImageType type);
    // IMAGE_TYPE_PNG writes an RGBA PNG, IMAGE_TYPE_JPEG an RGB JPEG at
    // quality 100; other formats write nothing. A failed
    // write (full disk included) returns false and leaves no file behind.
    bool save(const char* path, int format) const;

    // Pixel word holding the colour 0xAARRGGBB (bytes R, G, B, A).
    static unsigned pixelWord(unsigned colour);

private:
    friend struct ImageCodec;  // the picture readers and writers

    // The one allocation path of create and the readers: frees the old
    // buffer, then allocates width x height zeroed pixels. Refuses sizes
    // that cannot be allocated or addressed (and, in fuzzing builds, huge
    // pictures), leaving the Image empty.
    bool allocate(int newWidth, int newHeight);

    unsigned* pixels = nullptr;
    int width = 0;
    int height = 0;
};
