#pragma once
// RGBA picture in main memory: width x height 32-bit pixels, row after row
// from the top-left corner. Each pixel is the four bytes R, G, B, A in memory
// (the little-endian word 0xAABBGGRR). An Image without pixels is 0 x 0, and
// the buffers of create are zero-filled (transparent black).
//
// Colours at interfaces are 0xAARRGGBB; storing one swaps red and blue.
//
// Each reader has two entry points, a file path and a block of file contents
// in memory, that meet at one decoder. They return true only when the Image
// holds the whole picture and leave it empty on failure; getLoadError then
// tells why. Readers and writers print nothing: the libraries' own errors and
// warnings are dropped, and a caller that reports a failure names the file
// and the reason.
//
// Size limit of the readers: each side at most Image::MAX_SIDE (16384)
// pixels and at most Image::MAX_PIXELS (2^26, 256 MiB of pixels) in all.
// The size a file states is checked against it before anything is
// allocated, and a larger picture fails like an unreadable file (TooLarge).
// Image::create is not bound by it. A JPEG read also fails as TooLarge when
// the file has more than Image::MAX_JPEG_SCANS (100) scans, or when the
// library would need more than Image::MAX_JPEG_DECODER_BYTES (256 MiB, the
// largest picture) beside the Image: a progressive file is held as 2 bytes a
// sample of every component, so three full-resolution components pass it
// above 44.7 million pixels, grey or colour at half resolution never do.

#include <cstdint>

// Picture file types; any other value loads and saves nothing.
using ImageType = int;
constexpr ImageType IMAGE_TYPE_PNG = 0;
constexpr ImageType IMAGE_TYPE_JPEG = 1;
constexpr ImageType IMAGE_TYPE_TGA = 2;  // read only

// Why the last read of an Image failed (None after a successful one).
enum class ImageError {
    None,
    Missing,         // no file at the path
    NotRegularFile,  // a directory, device, pipe or socket
    Unreadable,      // the file exists but cannot be opened or read
    TooLarge,        // above the readers' limits (size; JPEG scans or decoder memory)
    NotPicture,      // no picture of the type, damaged or cut short
    OutOfMemory,
};

// Short lower-case text for an error: "missing", "not a regular file",
// "unreadable", "too large", "not a picture", "out of memory"; "" for None.
const char* imageErrorText(ImageError error);

class Image {
public:
    static constexpr int MAX_SIDE = 16384;
    static constexpr uint32_t MAX_PIXELS = uint32_t(1) << 26;
    static constexpr int MAX_JPEG_SCANS = 100;
    static constexpr uint64_t MAX_JPEG_DECODER_BYTES = uint64_t(MAX_PIXELS) * 4;
    // Whether the readers take a picture of that size (both at least 1).
    static bool readableSize(uint64_t width, uint64_t height);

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

    // A null path, a null block or (PNG) an empty block fails; the PNG
    // reader then leaves the Image as it was.
    bool loadPngFile(const char* path);
    bool loadPngMemory(const void* data, unsigned size);
    bool loadJpegFile(const char* path);
    bool loadJpegMemory(const void* data, unsigned size);
    bool loadTgaFile(const char* path);
    bool loadTgaMemory(const void* data, unsigned size);
    bool loadMemory(const void* data, unsigned size, ImageType type);
    bool loadFile(const char* path, ImageType type);
    // Why the last read failed; None after a successful read (or none yet).
    ImageError getLoadError() const { return loadError; }
    // IMAGE_TYPE_PNG writes an RGBA PNG, IMAGE_TYPE_JPEG an RGB JPEG at
    // quality 100; other types write nothing. A failed write (full disk
    // included) returns false and leaves no file behind.
    bool save(const char* path, ImageType type) const;

    // Pixel word holding the colour 0xAARRGGBB (bytes R, G, B, A).
    static unsigned pixelWord(unsigned colour);

private:
    friend struct ImageCodec;  // the picture readers and writers

    // The one allocation path of create and the readers: frees the old
    // buffer, then allocates width x height pixels, not cleared (create
    // clears them; a reader writes every pixel). Refuses sizes that cannot
    // be allocated or addressed (and, in fuzzing builds, huge pictures),
    // leaving the Image empty.
    bool allocate(int newWidth, int newHeight);

    unsigned* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImageError loadError = ImageError::None;
};
