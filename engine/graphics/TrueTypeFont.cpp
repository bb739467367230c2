/*
 * Turns text into pixels with FreeType. open brings the font bytes into memory and openFace makes
 * a face over them; measureText and drawText then walk the string, rendering one glyph at a time
 * into the face's single glyph slot. drawText hands each rendered glyph to blendGlyph, which
 * colours it with one colour or from the gradient table. That table depends on the pixel size and
 * both colour arguments, so setSize and setColours rebuild it. The byte array must outlive the
 * face, because FreeType keeps reading from it.
 */
#include "engine/graphics/TrueTypeFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "engine/data/FileUtils.h"
#include "engine/graphics/BitmapFont.h"
#include "engine/graphics/Image.h"

namespace {

// A gradient has one row per line step; FreeType sizes stop at 0xFFFF pixels,
// so no glyph is taller than this many rows.
constexpr int64_t MAX_GRADIENT_ROWS = int64_t(0xFFFF) * 5 / 4;

// Pen positions are summed in 64 bits and narrowed here, so a very long text ends at INT_MAX
// instead of wrapping to a negative number.
int clampToInt(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v); }

// Pixel word with alpha 255 for a colour 0xRRGGBB (bytes R, G, B, A).
unsigned opaqueWord(unsigned rgb) { return Image::pixelWord(0xFF000000u | (rgb & 0xFFFFFFu)); }

// A failed start leaves the shared handle null, so the next open or load tries again.
bool initFreeType() {
    FT_Library* library = freeTypeLibrary();
    if (*library) return true;
    if (FT_Init_FreeType(library) != 0) {
        *library = nullptr;
        return false;
    }
    return true;
}

struct GlyphMetrics {
    int bearingX, bearingY, advanceX, advanceY;
};

// The shift rounds down, also below zero: 100 (about 1.56 pixels) becomes 1 and -10 becomes -1.
GlyphMetrics metricsOf(FT_GlyphSlot slot) {
    // 26.6 fixed point to whole pixels, arithmetic shift.
    return {clampToInt(slot->metrics.horiBearingX >> 6), clampToInt(slot->metrics.horiBearingY >> 6),
            clampToInt(slot->advance.x >> 6), clampToInt(slot->advance.y >> 6)};
}

}  // namespace

FT_LibraryRec_** freeTypeLibrary() {
    static FT_Library library = nullptr;
    return &library;
}

TrueTypeFont::TrueTypeFont() = default;

TrueTypeFont::~TrueTypeFont() { release(); }

void TrueTypeFont::release() {
    // The face goes before the bytes it reads from are deleted further down.
    if (face) FT_Done_Face(face);
    face = nullptr;
    loaded = 0;
    delete[] data;
    data = nullptr;
    dataSize = 0;
    delete[] gradient;
    gradient = nullptr;
    gradientRows = 0;
    pixelSize = 12;
    topColour = bottomColour = 0xFFFFFFFF;
    topArgument = bottomArgument = 0xFFFFFF;
    utf8 = 0;
}

bool TrueTypeFont::openFace() {
    if (!data || dataSize == 0 || !initFreeType()) return false;
    FT_Face opened = nullptr;
    if (FT_New_Memory_Face(*freeTypeLibrary(), data, FT_Long(dataSize), 0, &opened) != 0) return false;
    face = opened;
    loaded = 1;
    pixelSize = 12;
    FT_Set_Pixel_Sizes(face, 0, 12);
    // Must follow the assignment of pixelSize, which sets the number of gradient rows: size 12
    // gives 15.
    setColours(topArgument, bottomArgument);
    return true;
}

bool TrueTypeFont::open(std::string& source, bool fromMemory) {
    // The former font goes first, so a failed open leaves the object empty rather than with its
    // old face.
    release();
    if (fromMemory) {
        if (source.size() >= MAX_FONT_BYTES) return false;
        dataSize = uint32_t(source.size());
        // An empty source still gets one byte, so null means only a failed allocation; openFace
        // then refuses the zero dataSize.
        data = new (std::nothrow) unsigned char[dataSize ? dataSize : 1];
        if (!data) {
            release();
            return false;
        }
        std::memcpy(data, source.data(), dataSize);
    } else {
        WholeFile file(source.c_str(), MAX_FONT_BYTES - 1);
        if (!file.isOpen()) return false;
        const uint64_t size = file.size();
        data = new (std::nothrow) unsigned char[size ? size_t(size) : 1];
        if (!data) {
            release();
            return false;
        }
        // A file that reads short is handed to FreeType as it is.
        dataSize = uint32_t(file.read(data));
    }
    if (!openFace()) {
        release();
        return false;
    }
    return true;
}

bool TrueTypeFont::openFile(const char* path) {
    if (!path) {
        release();
        return false;
    }
    std::string copy(path);
    return open(copy, false);
}

// The size returns to 12 while the colours stay. On failure the bytes are kept, unlike in open, so
// load can be called again.
bool TrueTypeFont::load() {
    if (!data || dataSize == 0) return false;
    if (face) FT_Done_Face(face);
    face = nullptr;
    loaded = 0;
    return openFace();
}

void TrueTypeFont::setSize(int pixels) {
    // A size below 1 would make every measure and picture nonsense (negative
    // sizes wrap to huge FreeType sizes): it is ignored.
    if (!isLoaded() || pixels < 1) return;
    pixelSize = pixels;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    rebuildGradient();
}

void TrueTypeFont::setColour(unsigned rgb) {
    topArgument = bottomArgument = rgb;
    topColour = bottomColour = opaqueWord(rgb);
    // Without a table blendGlyph uses topColour for every row.
    delete[] gradient;
    gradient = nullptr;
    gradientRows = 0;
}

void TrueTypeFont::setColours(unsigned top, unsigned bottom) {
    topArgument = top;
    bottomArgument = bottom;
    rebuildGradient();
}

void TrueTypeFont::rebuildGradient() {
    const unsigned top = topArgument;
    const unsigned bottom = bottomArgument;
    // Set before the early returns, so that whenever no table results the text is drawn in the
    // plain top colour.
    topColour = bottomColour = opaqueWord(top);
    delete[] gradient;
    gradient = nullptr;
    gradientRows = 0;
    if (top == bottom) return;
    bottomColour = opaqueWord(bottom) & Image::pixelWord(0x00FFFFFF);  // zero alpha byte

    const int64_t rows = int64_t(pixelSize) * 5 / 4;
    if (rows <= 0 || rows > MAX_GRADIENT_ROWS) return;
    unsigned* table = new (std::nothrow) unsigned[size_t(rows)];
    if (!table) return;
    const unsigned char* t8 = reinterpret_cast<const unsigned char*>(&topColour);
    const unsigned char* b8 = reinterpret_cast<const unsigned char*>(&bottomColour);
    const float f = 1.0f / float(rows);
    const double hundredth = double(0.01f);  // just below 0.01
    for (int64_t i = 0; i < rows; ++i) {
        // t is the bottom colour's share in whole percent. With 15 rows, row 0 gets 0 and row 14
        // gets 93, so the last row stops short of the pure bottom colour.
        const int t = int(double(i) * double(f) * 100.0);
        // The fourth byte stays 0 because blendGlyph takes alpha from the coverage, not from the
        // table. Channels are truncated: a top value of 255 gives 254 in row 0, as the factor is
        // just below 0.01.
        unsigned char row[4] = {0, 0, 0, 0};
        for (int c = 0; c < 3; ++c)
            row[c] = static_cast<unsigned char>(int(double(t8[c] * (100 - t) + b8[c] * t) * hundredth));
        std::memcpy(&table[i], row, 4);
    }
    gradient = table;
    gradientRows = int(rows);
}

int TrueTypeFont::lineStep() const { return clampToInt(int64_t(pixelSize) * 5 / 4); }

bool TrueTypeFont::renderGlyph(unsigned code) {
    // A character the font lacks yields index 0, the font's missing-glyph shape, so it is still
    // drawn and moves the pen.
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
    // The bitmap lives in the face's one glyph slot, so callers must use it before the next call
    // overwrites it.
    return FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

unsigned TrueTypeFont::decodeUtf8(const char* text, unsigned* index) {
    if (!text || !index) return 0;
    size_t at = *index;
    const unsigned code = decodeUtf8(text, std::strlen(text), &at);
    *index = unsigned(at);
    return code;
}

// The index stops on the last byte because the callers' loops add one themselves. E2 82 AC at
// index 0 gives 0x2000 | 0x80 | 0x2C = 0x20AC and index 2. A sequence cut off by the end of the
// text may push the index past it, which ends those loops.
unsigned TrueTypeFont::decodeUtf8(const char* text, size_t length, size_t* index) {
    const size_t lead = *index;
    if (!text || lead >= length) return 0;
    const unsigned char l = static_cast<unsigned char>(text[lead]);
    int n;
    unsigned code;
    if (l < 0x80) return l;
    // A stray following byte returns 0 without moving the index, so the caller skips just this one
    // byte.
    if (l < 0xC0) return 0;
    if (l < 0xE0) {
        n = 2;
        code = l & 0x1Fu;
    } else if (l < 0xF0) {
        n = 3;
        code = l & 0x0Fu;
    } else if (l < 0xF8) {
        n = 4;
        code = l & 0x07u;
    } else if (l < 0xFC) {
        n = 5;
        code = l & 0x03u;
    } else if (l < 0xFE) {
        n = 6;
        code = l & 0x01u;
    } else return 0;
    code <<= 6 * (n - 1);
    for (int k = 1; k < n; ++k) {
        // A following byte past the end of the text contributes nothing.
        if (lead + size_t(k) >= length) break;
        code |= (static_cast<unsigned char>(text[lead + k]) & 0x3Fu) << (6 * (n - 1 - k));
    }
    *index = lead + size_t(n) - 1;
    return code;
}

void TrueTypeFont::measureText(const char* text, unsigned* width, int* height) {
    int64_t w = 0;
    int64_t h = 0;
    if (text && isLoaded()) {
        // Selected on each call since the codes looked up are Unicode code points.
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        const int64_t step = lineStep();
        int64_t x = 0;
        int64_t y = 0;
        const size_t length = std::strlen(text);
        for (size_t i = 0; i < length; ++i) {
            unsigned code = static_cast<unsigned char>(text[i]);
            if (code == '\n') {
                // With size 12 and letters standing on the baseline, the first line makes h 12 and
                // the newline 27; the second line then reaches 15 + 12 = 27 as well. A trailing
                // newline therefore still adds a line step.
                h += step;
                y += step;
                x = 0;
                continue;
            }
            if (code == '\t') {
                x += 2 * int64_t(pixelSize);
                w = std::max(w, x);
                continue;
            }
            if (utf8) code = decodeUtf8(text, length, &i);
            // A glyph that fails is skipped without an advance, here and in drawText, so both
            // agree on the positions that follow.
            if (!renderGlyph(code)) continue;
            const GlyphMetrics m = metricsOf(face->glyph);
            x += m.advanceX;
            // x already includes the advance: from 0, an advance of 8 and a bearing of 1 give a
            // width of 9.
            w = std::max(w, x + m.bearingX);
            y += m.advanceY;
            // The baseline lies pixelSize below the pen. For size 12, a glyph of 9 rows with
            // bearingY 6 starts at row 6 and ends at 15, so descenders enlarge the height.
            h = std::max(h, y + pixelSize - m.bearingY + int64_t(face->glyph->bitmap.rows));
        }
    }
    if (width) *width = unsigned(std::min<int64_t>(w, UINT_MAX));
    if (height) *height = clampToInt(h);
}

void TrueTypeFont::drawText(int x, int y, const char* text, unsigned* pixels, int bufferWidth, int bufferHeight,
                            int* endX, int* endY) {
    // Starting from the arguments lets a null text or an unloaded font report the pen where it
    // began.
    int64_t penX = x;
    int64_t penY = y;
    if (text && pixels && isLoaded()) {
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        const int64_t step = lineStep();
        // Kept apart from penY so that a newline steps from the start of the line, without the
        // vertical advances of its glyphs.
        int64_t lineY = y;
        const size_t length = std::strlen(text);
        for (size_t i = 0; i < length; ++i) {
            unsigned code = static_cast<unsigned char>(text[i]);
            if (code == '\n') {
                penY = lineY + step;
                lineY = penY;
                penX = x;
                continue;
            }
            if (code == '\t') {
                penX += 2 * int64_t(pixelSize);
                continue;
            }
            if (utf8) code = decodeUtf8(text, length, &i);
            if (!renderGlyph(code)) continue;
            const FT_GlyphSlot slot = face->glyph;
            const GlyphMetrics m = metricsOf(slot);
            const int64_t left = penX + m.bearingX;
            const int64_t top = penY + pixelSize - m.bearingY;
            // Tested in 64 bits before narrowing to int. Slightly negative corners pass, since
            // blendGlyph clips them, and a skipped glyph still moves the pen.
            if (left < bufferWidth && top < bufferHeight && left > INT_MIN && top > INT_MIN)
                blendGlyph(slot->bitmap.buffer, int(slot->bitmap.width), int(slot->bitmap.rows), int(left), int(top),
                           pixels, bufferWidth, bufferHeight, slot->bitmap.pitch);
            penX += m.advanceX;
            penY += m.advanceY;
        }
    }
    if (endX) *endX = clampToInt(penX);
    if (endY) *endY = clampToInt(penY);
}

void TrueTypeFont::drawText(int x, int y, const char* text, unsigned* pixels, int bufferWidth, int bufferHeight) {
    drawText(x, y, text, pixels, bufferWidth, bufferHeight, nullptr, nullptr);
}

void TrueTypeFont::drawTextTopLeft(const char* text, unsigned* pixels, int bufferWidth, int bufferHeight) {
    drawText(0, 0, text, pixels, bufferWidth, bufferHeight, nullptr, nullptr);
}

void TrueTypeFont::blendGlyph(const unsigned char* coverage, int glyphWidth, int glyphRows, int x, int y,
                              unsigned* pixels, int bufferWidth, int bufferHeight, int pitch) {
    // Glyphs without a bitmap, such as a space, end here. The pitch test also turns away negative
    // pitches, which the unsigned offset below could not handle.
    if (!coverage || !pixels || glyphWidth <= 0 || glyphRows <= 0 || pitch < glyphWidth) return;
    unsigned colour = topColour;
    for (int i = 0; i < glyphRows; ++i) {
        const int64_t row = int64_t(y) + i;
        if (row < 0 || row >= bufferHeight) continue;
        // Short glyphs use the end of the table: 9 rows against 15 entries read entries 6 to 14.
        // Taller glyphs start at entry 0, and rows beyond the table keep the colour last loaded.
        const int64_t entry = glyphRows < gradientRows ? int64_t(gradientRows) - glyphRows + i : i;
        for (int j = 0; j < glyphWidth; ++j) {
            const int64_t column = int64_t(x) + j;
            if (column < 0 || column >= bufferWidth) continue;
            const unsigned h = coverage[size_t(i) * size_t(pitch) + size_t(j)];
            if (h == 0) continue;
            if (gradient && entry < gradientRows) colour = gradient[entry];
            const unsigned char* c = reinterpret_cast<const unsigned char*>(&colour);
            unsigned char* d =
                reinterpret_cast<unsigned char*>(pixels + size_t(row) * size_t(bufferWidth) + size_t(column));
            // A fully transparent pixel takes the colour undimmed, with the coverage as alpha;
            // mixing in its hidden colour would darken the glyph's edges.
            if (d[3] == 0) {
                d[0] = c[0];
                d[1] = c[1];
                d[2] = c[2];
                d[3] = static_cast<unsigned char>(h);
            } else {
                // The shift divides by 256, not 255, so 255 at full coverage over 0 gives 254.
                for (int k = 0; k < 3; ++k) d[k] = static_cast<unsigned char>((c[k] * h + d[k] * (255u - h)) >> 8);
                // Coverage fills part of the remaining transparency: 128 over 128 gives 128 + 63 =
                // 191, and the sum cannot pass 255.
                d[3] = static_cast<unsigned char>(d[3] + ((h * (255u - d[3])) >> 8));
            }
        }
    }
}

void TrueTypeFont::renderTextImage(const char* text, Image* image) {
    if (!text || !*text || !image) return;
    if (!isLoaded()) {
        BitmapFont::renderTextImage(text, image, topColour);
        return;
    }
    unsigned width = 0;
    int height = 0;
    measureText(text, &width, &height);
    if (width == 0 || height <= 0) return;
    // With a face loaded, nothing touches the image before this point, so a text that measures to
    // nothing leaves the old picture in place.
    image->free();
    if (width > unsigned(INT_MAX) || !image->create(int(width), height)) return;
    drawText(0, 0, text, image->getPixels(), image->getWidth(), image->getHeight(), nullptr, nullptr);
}

void TrueTypeFont::renderTextImage(const std::string& text, Image* image) { renderTextImage(text.c_str(), image); }
