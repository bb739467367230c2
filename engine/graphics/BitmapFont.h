#pragma once
// The engine's built-in 5 x 5 pixel font, drawn in 6 x 6 cells: the fallback
// of TrueTypeFont::renderTextImage when no face is loaded.

class Image;

// The 64 characters with a glyph; a character's position is its glyph number.
extern const char BITMAP_FONT_CHARSET[65];

// One byte per cell of each 5 x 5 glyph, row by row from the top; 1 sets the pixel.
struct BitmapFontGlyphs {
    unsigned char glyph[64][25];
};
extern const BitmapFontGlyphs BITMAP_FONT_GLYPHS;

// Rows of up to 10 Windows-1252 characters (zero-terminated, in bytes 0 to
// 10) and, in byte 11, the character they are drawn as. Searched in order.
extern const unsigned char BITMAP_FONT_ACCENTS[8][12];

class BitmapFont {
public:
    static constexpr int GLYPH_COUNT = 64;
    static constexpr int CELL = 6;

    // Glyph number drawn for a byte: lower case folds to upper case, accented
    // letters fold through the accent table; -1 for a blank cell.
    static int glyphFor(unsigned char byte);

    // Makes the Image 6 x longest line wide and 6 x lines high (line feeds end
    // lines) and draws the text in the pixel word `colour` on transparent
    // black. Text without any character but line feeds leaves it as it is.
    static void renderTextImage(const char* text, Image* image, unsigned colour);
};
