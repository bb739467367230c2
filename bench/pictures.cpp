// The JPEG and PNG readers (Image::loadFile) side by side with a bare decode
// of the same file by libjpeg and libpng straight to RGBA: the libraries'
// own file input, output rows written into one freshly allocated buffer.
// The 4000 x 3000 files (a JPEG of quality 90 with 2x2 chroma subsampling
// and an RGB PNG at default compression) are made when the program starts;
// run with --benchmark_repetitions to compare the medians.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

#include "bench/BenchUtil.h"
#include "engine/graphics/Image.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A photograph-like picture: smooth colour fields with fine noise.
std::vector<unsigned char> pictureRgb() {
    // This holds 4000 x 3000 x 3 = 36,000,000 bytes, row after row with no padding; both writers
    // rely on that layout when they compute a row's start.
    std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
    // A fixed seed gives the same picture on each run, so timings can be compared. It must not be
    // 0, because the shifts and XORs below would then yield 0 for ever.
    uint32_t x32 = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            x32 ^= x32 << 13;
            x32 ^= x32 >> 17;
            x32 ^= x32 << 5;
            // The low four bits are 0 to 15, so the noise runs from -8 to 7. One value is shared
            // by the three channels of a pixel.
            const int noise = int(x32 & 15) - 8;
            unsigned char* p = &rgb[(size_t(y) * kWidth + x) * 3];
            // The ramp gives 0 to 254 across the width, and every second band of 150 rows is 40
            // brighter, so red can leave the byte range at either end.
            const int r = (x * 255 / kWidth + ((y / 150) % 2) * 40) + noise;
            const int g = (y * 255 / kHeight) + noise;
            // The quotient and remainder keep the sign of x - y: at x = 0, y = 2999 the term is
            // -81, so blue falls below 128 there.
            const int b = 128 + ((x - y) / 37) % 100 + noise;
            // Clamping has to come before the cast, which keeps only the low eight bits: 260 would
            // turn into 4, a dark speck in a bright area.
            p[0] = static_cast<unsigned char>(r < 0 ? 0 : r > 255 ? 255 : r);
            p[1] = static_cast<unsigned char>(g < 0 ? 0 : g > 255 ? 255 : g);
            p[2] = static_cast<unsigned char>(b < 0 ? 0 : b > 255 ? 255 : b);
        }
    return rgb;
}

// The result reports only a failed open or close. A fatal libjpeg error ends the process through
// the standard error handler, so there is no error path between them.
bool writeJpeg(const std::string& path, const std::vector<unsigned char>& rgb) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error handler goes in before the create call, since that call can already report an
    // error through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality follows because
    // this call would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, so the counter both picks the row and ends
        // the loop. The const_cast only satisfies libjpeg's type; the input is not modified.
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(cinfo.next_scanline) * kWidth * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Closing flushes the last buffered bytes, so a full disk may show up only here.
    return std::fclose(f) == 0;
}

bool writePng(const std::string& path, const std::vector<unsigned char>& rgb) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // With no error callbacks given, libpng reports a failure by jumping back here, so this stands
    // before the first call that writes. The jump lands with ok set to false and falls through to
    // the cleanup.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < kHeight; ++y) png_write_row(png, &rgb[size_t(y) * kWidth * 3]);
        png_write_end(png, nullptr);
    }
    // Null is passed for whichever struct could not be created, so this one call cleans up after
    // each outcome.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // The close is the left operand so that it also runs when the encoding failed.
    return std::fclose(f) == 0 && ok;
}

// The order of the members matters: the two paths are built from dir, so it is declared ahead of
// them.
struct Files {
    benchutil::ScratchDir dir;
    std::string jpeg = dir / "picture.jpg";
    std::string png = dir / "picture.png";
    bool ok = false;
    Files() {
        const std::vector<unsigned char> rgb = pictureRgb();
        // One flag covers both files: if the JPEG fails, the PNG is not attempted and all four
        // benchmarks are skipped.
        ok = writeJpeg(jpeg, rgb) && writePng(png, rgb);
    }
};

// The pictures are made on the first call and reused afterwards. The benchmarks call this ahead of
// their timing loops, which keeps the encoding out of the measurements.
Files& files() {
    static Files f;
    return f;
}

// libjpeg alone: file source, RGBA output written straight into the buffer.
bool bareJpeg(const char* path, unsigned char*& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // The output format is set between these two calls because reading the header fills in a
    // default and starting the decompression fixes the choice. The extension format has libjpeg
    // write four bytes a pixel itself, with no conversion pass afterwards.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const size_t rowBytes = size_t(cinfo.output_width) * 4;
    // The caller owns this buffer and releases it with delete[]. For the benchmark picture it is
    // 16,000 x 3000 = 48,000,000 bytes.
    out = new unsigned char[rowBytes * cinfo.output_height];
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        // Up to 16 rows are offered, but libjpeg may deliver fewer, so the next batch starts from
        // output_scanline and not from a count of its own. With 2992 of 3000 rows done, n is 8.
        const JDIMENSION n = std::min<JDIMENSION>(16, cinfo.output_height - cinfo.output_scanline);
        for (JDIMENSION i = 0; i < n; ++i) rows[i] = out + (cinfo.output_scanline + i) * rowBytes;
        jpeg_read_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return true;
}

// libpng alone: file input, filler byte after RGB, rows read into the buffer.
bool barePng(const char* path, unsigned char*& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = true;
    // A libpng failure in the else branch jumps back to this test, which then takes the first
    // branch and goes on to the shared cleanup.
    if (setjmp(png_jmpbuf(png))) {
        ok = false;
    } else {
        png_init_io(png, f);
        png_read_info(png, info);
        // The filler widens each RGB pixel to four bytes, matching the w * 4 row stride below. It
        // must be requested before png_read_update_info, which applies the transformations to the
        // row layout.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        out = new unsigned char[size_t(w) * h * 4];
        for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, out + size_t(y) * w * 4, nullptr);
        // This reads on to the end of the PNG stream, so the trailing chunks are part of the timed
        // work too.
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

// A new Image is made in each iteration, so its construction and destruction are timed along with
// the load, as the bare version times its new and delete[].
void BM_JpegReader(benchmark::State& state) {
    Files& f = files();
    if (!f.ok) return state.SkipWithError("no picture files");
    for (auto _ : state) {
        Image img;
        if (!img.loadFile(f.jpeg.c_str(), IMAGE_TYPE_JPEG)) return state.SkipWithError("load failed");
        benchmark::DoNotOptimize(img.getPixels());
    }
    // Items are pixels, 12,000,000 an iteration, so the reported rate is pixels per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_JpegBareLibjpeg(benchmark::State& state) {
    Files& f = files();
    if (!f.ok) return state.SkipWithError("no picture files");
    for (auto _ : state) {
        unsigned char* out = nullptr;
        if (!bareJpeg(f.jpeg.c_str(), out)) return state.SkipWithError("decode failed");
        // This makes the compiler treat the pointer as used, so the decode cannot be dropped as
        // dead work.
        benchmark::DoNotOptimize(out);
        delete[] out;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_PngReader(benchmark::State& state) {
    Files& f = files();
    if (!f.ok) return state.SkipWithError("no picture files");
    for (auto _ : state) {
        Image img;
        if (!img.loadFile(f.png.c_str(), IMAGE_TYPE_PNG)) return state.SkipWithError("load failed");
        benchmark::DoNotOptimize(img.getPixels());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_PngBareLibpng(benchmark::State& state) {
    Files& f = files();
    if (!f.ok) return state.SkipWithError("no picture files");
    for (auto _ : state) {
        unsigned char* out = nullptr;
        if (!barePng(f.png.c_str(), out)) return state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out);
        delete[] out;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

BENCHMARK(BM_JpegReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegBareLibjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngBareLibpng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
