// PNG reader and writer through libpng.
#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstring>

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageCodec.h"
#include "engine/graphics/WrittenFile.h"

namespace {

// A PNG read from memory: the block and the read position.
struct PngMemorySource {
    const unsigned char* data;
    size_t size;
    size_t position;
};

// libpng read callback: hands out the next bytes of the block; a request
// past its end is a library error, so the load fails.
void pngReadFromMemory(png_structp png, png_bytep destination, size_t count) {
    PngMemorySource* source = static_cast<PngMemorySource*>(png_get_io_ptr(png));
    if (!source || count > source->size - source->position) png_error(png, "read past the end of the data");
    std::memcpy(destination, source->data + source->position, count);
    source->position += count;
}

// The bytes of a PNG: an open file (read by the library) or a block in
// memory, and how many there are in all.
struct PngInput {
    FILE* file = nullptr;
    PngMemorySource memory{};
    uint64_t totalSize = 0;
};

// The library's messages are dropped: the reader's result and getLoadError
// tell the caller, whose own message names the file. An error ends the
// library's call at the jump point set by the decoder or encoder; a warning
// (a damaged chunk that is skipped, say) changes nothing.
[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// Everything the decode changes lives here, outside the frame that sets the
// jump point, so a library error cannot leave it indeterminate.
struct PngReadState {
    PngInput input;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImageError error = ImageError::NotPicture;
};

// The header chunk comes first in every PNG: the signature (8 bytes), its
// length and type (8), then width and height (4 each).
constexpr size_t PNG_HEAD_SIZE = 24;

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Whether the first bytes of a PNG state a picture above the readers' limit:
// such a file is refused before the library reads any chunk. Sides of 0 or
// above 2^31 - 1 are left to the library, which refuses them as damaged.
bool statesTooLarge(const unsigned char* head) {
    if (std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    const uint32_t width = bigEndian32(head + 16);
    const uint32_t height = bigEndian32(head + 20);
    if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX) return false;
    return !Image::readableSize(width, height);
}

// libpng's own bounds, set here rather than left to how the library was
// built: no chunk buffer above 8 MiB and at most 100 stored chunks. Every
// chunk that the picture does not need is skipped anyway (see decodePng).
constexpr png_alloc_size_t MAX_CHUNK_BYTES = png_alloc_size_t(8) << 20;
constexpr png_uint_32 MAX_STORED_CHUNKS = 100;

// Deflate cannot expand its input more than 1032 times (a 258-byte match in
// two bits), so a picture whose data is larger than that many times the
// whole file is damaged.
constexpr uint64_t MAX_INFLATE_RATIO = 1032;

bool decodePng(PngReadState& st, Image& image) {
    if (setjmp(png_jmpbuf(st.png))) return false;
#ifdef QUILL_FUZZING
    // Checksums would stop almost every mutated input at the first chunk.
    png_set_crc_action(st.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
    // A side above the Image's limit already ends the read in the header
    // chunk (statesTooLarge sees it first and reports it as such).
    png_set_user_limits(st.png, png_uint_32(Image::MAX_SIDE), png_uint_32(Image::MAX_SIDE));
    png_set_chunk_malloc_max(st.png, MAX_CHUNK_BYTES);
    png_set_chunk_cache_max(st.png, MAX_STORED_CHUNKS);
    // Only IHDR, PLTE, tRNS, IDAT and IEND are read. Every other chunk,
    // known (text, sPLT, iCCP...) or not, is skipped unread: the library
    // would otherwise allocate, and clear, whatever its length field states
    // (up to 2 GiB for a chunk in a file of a hundred bytes) before finding
    // that the data is not there. None of them changes the pixels read.
    png_set_keep_unknown_chunks(st.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (st.input.file) {
        png_init_io(st.png, st.input.file);
        png_set_sig_bytes(st.png, 0);
    } else {
        png_set_read_fn(st.png, &st.input.memory, pngReadFromMemory);
    }
    png_read_info(st.png, st.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(st.png, st.info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0) return false;
    if (!Image::readableSize(width, height)) {
        st.error = ImageError::TooLarge;
        return false;
    }
    // The least the decompressed data can be: every pixel's bits, filters
    // and row padding aside.
    const uint64_t pixelBits = uint64_t(png_get_channels(st.png, st.info)) * uint64_t(depth);
    const uint64_t leastDataBytes = (uint64_t(width) * uint64_t(height) * pixelBits + 7u) / 8u;
    if (st.input.totalSize * MAX_INFLATE_RATIO < leastDataBytes) return false;

    png_set_strip_16(st.png);
    png_set_packing(st.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(st.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(st.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(st.png);
    const bool hasTransparency = png_get_valid(st.png, st.info, PNG_INFO_tRNS) != 0;
    if (hasTransparency) png_set_tRNS_to_alpha(st.png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !hasTransparency) png_set_filler(st.png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(st.png);
    png_read_update_info(st.png, st.info);

    if (png_get_rowbytes(st.png, st.info) != size_t(width) * 4u) return false;
    st.error = ImageCodec::allocate(image, int(width), int(height));
    if (st.error != ImageError::None) return false;
    st.error = ImageError::NotPicture;  // from here on, only damaged data fails

    // Each pass fills in its own pixels of the rows, so interlaced files
    // come out whole.
    unsigned* pixels = ImageCodec::pixels(image);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 row = 0; row < height; ++row)
            png_read_row(st.png, reinterpret_cast<png_bytep>(pixels + size_t(row) * width), nullptr);
    png_read_end(st.png, nullptr);
    st.error = ImageError::None;
    return true;
}

// The one decoder behind both entry points.
ImageError readPng(Image& image, const PngInput& input) {
    PngReadState st;
    st.input = input;
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (st.png) st.info = png_create_info_struct(st.png);
    if (st.png && st.info) decodePng(st, image);
    else st.error = ImageError::OutOfMemory;
    png_destroy_read_struct(st.png ? &st.png : nullptr, st.info ? &st.info : nullptr, nullptr);
    if (st.error != ImageError::None) image.free();
    return ImageCodec::readFailure(st.error, input.file);
}

struct PngWriteState {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

bool encodePng(PngWriteState& st, const Image& image) {
    if (setjmp(png_jmpbuf(st.png))) return false;
    png_init_io(st.png, st.file);
    png_set_IHDR(st.png, st.info, png_uint_32(image.getWidth()), png_uint_32(image.getHeight()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(st.png, st.info);
    // The pixels already hold R, G, B, A bytes: each row goes out as it is.
    const unsigned* pixels = image.getPixels();
    const size_t width = size_t(image.getWidth());
    for (int row = 0; row < image.getHeight(); ++row)
        png_write_row(st.png, reinterpret_cast<png_const_bytep>(pixels + size_t(row) * width));
    png_write_end(st.png, nullptr);
    return true;
}

}  // namespace

bool Image::loadPngFile(const char* path) {
    if (!path) {
        loadError = ImageError::Missing;
        return false;
    }
    free();
    PngInput input;
    loadError = ImageCodec::openFile(path, &input.file, &input.totalSize);
    if (loadError != ImageError::None) return false;
    unsigned char head[PNG_HEAD_SIZE];
    if (std::fread(head, 1, PNG_HEAD_SIZE, input.file) == PNG_HEAD_SIZE && statesTooLarge(head))
        loadError = ImageError::TooLarge;
    else if (std::fseek(input.file, 0, SEEK_SET) != 0) loadError = ImageError::Unreadable;
    else loadError = readPng(*this, input);
    std::fclose(input.file);
    return loadError == ImageError::None;
}

bool Image::loadPngMemory(const void* data, unsigned size) {
    if (!data || size == 0) {
        loadError = ImageError::NotPicture;
        return false;
    }
    free();
    PngInput input;
    input.memory = PngMemorySource{static_cast<const unsigned char*>(data), size, 0};
    input.totalSize = size;
    // The signature is checked here only to fail early; the library reads
    // it again from the block.
    if (size < 8 || png_sig_cmp(input.memory.data, 0, 8) != 0) loadError = ImageError::NotPicture;
    else if (size >= PNG_HEAD_SIZE && statesTooLarge(input.memory.data)) loadError = ImageError::TooLarge;
    else loadError = readPng(*this, input);
    return loadError == ImageError::None;
}

bool ImageCodec::savePng(const Image& image, const char* path) {
    PngWriteState st;
    st.file = std::fopen(path, "wb");
    if (!st.file) return false;
    bool ok = false;
    st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (st.png) st.info = png_create_info_struct(st.png);
    if (st.png && st.info) ok = encodePng(st, image);
    png_destroy_write_struct(st.png ? &st.png : nullptr, st.info ? &st.info : nullptr);
    if (!closeWrittenFile(st.file)) ok = false;
    if (!ok) discardWrittenFile(path);
    return ok;
}
