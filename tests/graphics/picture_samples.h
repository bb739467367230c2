#pragma once
// Independent encoders for test pictures and fuzz seeds: they call libpng and
// libjpeg directly, so they make the files the engine's writers cannot
// (palette, grey, 16-bit and interlaced PNG; grey, progressive and CMYK JPEG)
// and raw TGA bytes.

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace samples {

using Bytes = std::vector<unsigned char>;

struct PngSpec {
    int width = 1;
    int height = 1;
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;  // palette pictures
    Bytes paletteAlpha;              // tRNS of a palette picture
    bool hasTransparentColour = false;
    png_color_16 transparentColour{};  // tRNS of a grey or RGB picture
    Bytes rows;                        // packed rows in the file's own sample layout
};

inline size_t pngRowBytes(const PngSpec& s) {
    int channels = 1;
    switch (s.colourType) {
        case PNG_COLOR_TYPE_RGB: channels = 3; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
        default: channels = 1;
    }
    return (size_t(s.width) * channels * s.bitDepth + 7) / 8;
}

namespace detail {
inline void appendBytes(png_structp png, png_bytep data, size_t length) {
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
inline void noFlush(png_structp) {}
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
};
inline bool writePng(PngWriter& w, const PngSpec& s, Bytes& out) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_set_write_fn(w.png, &out, appendBytes, noFlush);
    png_set_IHDR(w.png, w.info, s.width, s.height, s.bitDepth, s.colourType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(w.png, w.info, s.palette.data(), int(s.palette.size()));
    if (!s.paletteAlpha.empty())
        png_set_tRNS(w.png, w.info, s.paletteAlpha.data(), int(s.paletteAlpha.size()), nullptr);
    if (s.hasTransparentColour) png_set_tRNS(w.png, w.info, nullptr, 0, &s.transparentColour);
    png_write_info(w.png, w.info);
    if (s.bitDepth == 16) png_set_swap(w.png);  // rows hold little-endian samples
    std::vector<png_bytep> rows(s.height);
    const size_t rowBytes = pngRowBytes(s);
    for (int y = 0; y < s.height; ++y) rows[y] = const_cast<png_bytep>(s.rows.data() + y * rowBytes);
    png_write_image(w.png, rows.data());
    png_write_end(w.png, nullptr);
    return true;
}
}  // namespace detail

// PNG file bytes for the described sample; empty on failure. Rows of 16-bit pictures hold
// each sample low byte first.
inline Bytes makePng(const PngSpec& s) {
    Bytes out;
    if (s.rows.size() < pngRowBytes(s) * s.height) return out;
    detail::PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (w.png) w.info = png_create_info_struct(w.png);
    bool ok = w.png && w.info && detail::writePng(w, s, out);
    png_destroy_write_struct(w.png ? &w.png : nullptr, w.info ? &w.info : nullptr);
    if (!ok) out.clear();
    return out;
}

struct JpegSpec {
    int width = 1;
    int height = 1;
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK
    int quality = 90;
    bool progressive = false;
    bool fullChroma = false;            // RGB: colour at full resolution, not halved both ways
    std::vector<jpeg_scan_info> scans;  // a scan script of one's own
    Bytes samples;                      // width x height x components
};

// A progressive scan script of `count` scans (64 to 694) for a grey
// picture: the DC, then each AC coefficient alone, first at a coarse bit and
// refined one bit a scan, as many bits as it takes to reach the count.
inline std::vector<jpeg_scan_info> progressiveScans(int count) {
    constexpr int coarsest = 10;  // the library's largest shift for 8-bit samples
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0}, 0, 0, 0, 0});
    int extra = count - 64;
    for (int k = 1; k < 64; ++k) {
        const int bits = extra < coarsest ? (extra > 0 ? extra : 0) : coarsest;
        extra -= bits;
        scans.push_back({1, {0}, k, k, 0, bits});
        for (int bit = bits; bit > 0; --bit) scans.push_back({1, {0}, k, k, bit, bit - 1});
    }
    return scans;
}

// JPEG file bytes for the described sample (libjpeg's own memory destination).
inline Bytes makeJpeg(const JpegSpec& s) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = s.width;
    cinfo.image_height = s.height;
    cinfo.input_components = s.components;
    cinfo.in_color_space = s.components == 1 ? JCS_GRAYSCALE : s.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, s.quality, TRUE);
    if (s.fullChroma) cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    if (s.progressive) jpeg_simple_progression(&cinfo);
    if (!s.scans.empty()) {
        cinfo.scan_info = s.scans.data();
        cinfo.num_scans = int(s.scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(s.samples.data() + size_t(cinfo.next_scanline) * s.width * s.components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Header and pixel data of a TGA file: `data` is written as it is.
inline Bytes makeTga(int width, int height, int bits, const Bytes& data, int imageType = 2, int colourMapType = 0) {
    Bytes out(18, 0);
    out[1] = static_cast<unsigned char>(colourMapType);
    out[2] = static_cast<unsigned char>(imageType);
    out[12] = static_cast<unsigned char>(width & 0xFF);
    out[13] = static_cast<unsigned char>(width >> 8);
    out[14] = static_cast<unsigned char>(height & 0xFF);
    out[15] = static_cast<unsigned char>(height >> 8);
    out[16] = static_cast<unsigned char>(bits);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline void putBigEndian32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Signature and header chunk of a w x h 8-bit palette PNG, then a chunk of
// the given type whose length field states `length` bytes, cut off so that
// the file holds fileSize bytes in all.
inline Bytes pngWithLongChunk(uint32_t width, uint32_t height, const char* type, uint32_t length, size_t fileSize) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    png.resize(33);
    putBigEndian32(png, 16, width);
    putBigEndian32(png, 20, height);
    png[24] = 8;
    png[25] = PNG_COLOR_TYPE_PALETTE;
    putBigEndian32(png, 29, uint32_t(crc32(0, png.data() + 12, 17)));
    png.resize(41);
    putBigEndian32(png, 33, length);
    std::memcpy(png.data() + 37, type, 4);
    png.resize(fileSize, 0);
    return png;
}

// The same JPEG with its frame header made to state another size; empty
// when it has no frame header.
inline Bytes jpegClaiming(Bytes jpeg, uint16_t width, uint16_t height) {
    for (size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
            jpeg[i + 6] = static_cast<unsigned char>(height);
            jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
            jpeg[i + 8] = static_cast<unsigned char>(width);
            return jpeg;
        }
    return Bytes();
}

// A small progressive JPEG made to state another size: its scans cover a
// corner, the rest decodes as whatever the library makes of missing data.
inline Bytes progressiveClaiming(uint16_t width, uint16_t height, int components, bool fullChroma) {
    JpegSpec spec;
    spec.width = spec.height = 16;
    spec.components = components;
    spec.progressive = true;
    spec.fullChroma = fullChroma;
    spec.samples.assign(16 * 16 * size_t(components), 0x80);
    return jpegClaiming(makeJpeg(spec), width, height);
}

// A 16 x 16 grey JPEG of 694 scans, honest or made to state another size.
inline Bytes manyScans(uint16_t width = 16, uint16_t height = 16) {
    JpegSpec spec;
    spec.width = spec.height = 16;
    spec.components = 1;
    spec.scans = progressiveScans(694);
    spec.samples.resize(16 * 16);
    for (size_t i = 0; i < spec.samples.size(); ++i) spec.samples[i] = static_cast<unsigned char>(i * 37 % 251);
    return jpegClaiming(makeJpeg(spec), width, height);
}

// Offset of the first start-of-scan marker, or 0.
inline size_t jpegFirstScan(const Bytes& jpeg) {
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i;
    return 0;
}

// A smooth, deterministic test pattern: bytes R, G, B, A per pixel.
inline Bytes pattern(int width, int height, bool varyAlpha) {
    Bytes out(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &out[(size_t(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<unsigned char>(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = static_cast<unsigned char>(128 + (x - y) / 2);
            p[3] = varyAlpha ? static_cast<unsigned char>((x * 7 + y * 13) & 0xFF) : 255;
        }
    return out;
}

}  // namespace samples
