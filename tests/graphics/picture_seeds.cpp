// Writes the seed corpus of the picture reader fuzz targets:
//   picture_seeds <repository root>
// RGBA PNG and baseline RGB JPEG seeds come from the engine's own writers;
// the kinds they cannot make come from the independent sample encoder.
// Build by hand against a build folder, for example:
//   g++ -std=c++17 -I. tests/graphics/picture_seeds.cpp build/libquill_graphics.a
//       build/libquill_os.a -lpng -ljpeg -lz -o /tmp/picture_seeds
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/graphics/Image.h"
#include "tests/graphics/picture_samples.h"

using samples::Bytes;

// fclose comes first in the final test, so the file is closed even after a short write, and data
// that fails only when the buffer is flushed still counts as a failure. The folder must exist
// already, because fopen does not create it.
static bool writeFile(const std::string& path, const Bytes& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

static Bytes readFile(const std::string& path) {
    Bytes out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    // An int, so that EOF stays distinct from a data byte of 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return out;
}

// Saves a pattern through the engine's writer and returns the file's bytes.
static Bytes engineFile(const std::string& scratch, int w, int h, ImageType type) {
    Image img;
    const Bytes rgba = samples::pattern(w, h, true);
    if (!img.create(w, h)) return {};
    std::memcpy(img.getPixels(), rgba.data(), rgba.size());
    if (!img.save(scratch.c_str(), type)) return {};
    Bytes out = readFile(scratch);
    std::remove(scratch.c_str());
    return out;
}

// Fills the rows with a byte ramp (11, 48, 85, ...) that wraps at 256. `w` counts samples, not
// pixels: callers multiply it by the channel count, and by two again for 16-bit samples passed as
// pairs of 8-bit ones. Each row is rounded up to whole bytes, so 7 samples of 2 bits are 14 bits
// and take 2 bytes.
static Bytes greyRows(int w, int h, int bits) {
    Bytes rows;
    const int rowBytes = (w * bits + 7) / 8;
    for (int i = 0; i < rowBytes * h; ++i) rows.push_back(static_cast<unsigned char>(i * 37 + 11));
    return rows;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_seeds <repository root>\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::string png = root + "/fuzz/corpus/png_reader/";
    const std::string jpeg = root + "/fuzz/corpus/jpeg_reader/";
    const std::string tga = root + "/fuzz/corpus/tga_reader/";
    bool ok = true;

    ok &= writeFile(png + "rgba_engine.png", engineFile(png + "scratch", 8, 6, IMAGE_TYPE_PNG));
    samples::PngSpec s;
    s.width = 5;
    s.height = 4;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    s.paletteAlpha = {0, 100, 255};
    s.rows = Bytes(20);
    for (int i = 0; i < 20; ++i) s.rows[i] = static_cast<unsigned char>(i % 4);
    ok &= writeFile(png + "palette_trns.png", samples::makePng(s));
    s = {};
    s.width = 7;
    s.height = 3;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.bitDepth = 2;
    s.rows = greyRows(7, 3, 2);
    ok &= writeFile(png + "grey2.png", samples::makePng(s));
    s = {};
    s.width = 4;
    s.height = 4;
    s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    s.rows = greyRows(8, 4, 8);
    ok &= writeFile(png + "grey_alpha.png", samples::makePng(s));
    s = {};
    s.width = 3;
    s.height = 3;
    s.colourType = PNG_COLOR_TYPE_RGB;
    s.bitDepth = 16;
    s.rows = greyRows(18, 3, 8);
    ok &= writeFile(png + "rgb16.png", samples::makePng(s));
    s = {};
    s.width = 9;
    s.height = 9;
    s.interlaced = true;
    s.rows = samples::pattern(9, 9, true);
    ok &= writeFile(png + "interlaced.png", samples::makePng(s));

    // Chunks whose length field states far more than the file holds.
    ok &= writeFile(png + "splt_longer_than_file.png", samples::pngWithLongChunk(5, 4, "sPLT", 1912668160, 123));
    ok &=
        writeFile(png + "splt_after_huge_header.png", samples::pngWithLongChunk(805306373, 4, "sPLT", 1912668160, 123));
    ok &= writeFile(png + "text_longer_than_file.png", samples::pngWithLongChunk(5, 4, "tEXt", 100000, 200));

    ok &= writeFile(jpeg + "rgb_engine.jpg", engineFile(jpeg + "scratch", 16, 16, IMAGE_TYPE_JPEG));
    samples::JpegSpec j;
    j.width = 12;
    j.height = 10;
    j.components = 1;
    j.samples = greyRows(12, 10, 8);
    ok &= writeFile(jpeg + "grey.jpg", samples::makeJpeg(j));
    j = {};
    j.width = 20;
    j.height = 12;
    j.progressive = true;
    j.quality = 75;
    j.samples = greyRows(60, 12, 8);
    ok &= writeFile(jpeg + "progressive.jpg", samples::makeJpeg(j));

    // Refused within the size limit: more scans, or more decoder memory,
    // than the reader allows.
    ok &= writeFile(jpeg + "scans_694.jpg", samples::manyScans());
    ok &= writeFile(jpeg + "scans_694_claiming_4096x4096.jpg", samples::manyScans(4096, 4096));
    ok &= writeFile(jpeg + "progressive_full_colour_claiming_16384x4096.jpg",
                    samples::progressiveClaiming(16384, 4096, 3, true));

    Bytes bgr, bgra, grey;
    for (int i = 0; i < 12; ++i) bgr.push_back(static_cast<unsigned char>(i * 20));
    for (int i = 0; i < 16; ++i) bgra.push_back(static_cast<unsigned char>(i * 15));
    for (int i = 0; i < 6; ++i) grey.push_back(static_cast<unsigned char>(i * 40));
    ok &= writeFile(tga + "rgb24.tga", samples::makeTga(2, 2, 24, bgr));
    ok &= writeFile(tga + "rgba32.tga", samples::makeTga(2, 2, 32, bgra));
    ok &= writeFile(tga + "grey8.tga", samples::makeTga(3, 2, 8, grey, 3));
    // An ID field (byte 0 gives its length) between the header and the pixels.
    const std::string id = "seed with an ID";
    Bytes withId(id.begin(), id.end());
    withId.insert(withId.end(), bgra.begin(), bgra.end());
    Bytes idTga = samples::makeTga(2, 2, 32, withId);
    idTga[0] = static_cast<unsigned char>(id.size());
    ok &= writeFile(tga + "rgba32_id.tga", idTga);
    if (!ok) std::fprintf(stderr, "picture_seeds: a seed could not be written\n");
    return ok ? 0 : 1;
}
