#pragma once
// Text rendered into 32-bit RGBA pixel buffers (the Image layout) from a
// TrueType face, in one colour or a vertical gradient. Without a face,
// renderTextImage falls back to the built-in BitmapFont.
//
// Lengths follow the pixel size: the line step is size x 5 / 4 and a tab
// advances 2 x size. Colours are 0xRRGGBB. Opening starts from the
// constructor values, so set size, colours and UTF-8 mode afterwards.

#include <cstdint>
#include <string>

class Image;
struct FT_FaceRec_;
struct FT_LibraryRec_;

// The one FreeType library handle of the process, initialised by the first
// open or load that needs it and never shut down.
FT_LibraryRec_** freeTypeLibrary();

class TrueTypeFont {
public:
    // Font files of this many bytes or more are refused.
    static constexpr uint32_t MAX_FONT_BYTES = 3000000;

    TrueTypeFont();
    ~TrueTypeFont();
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    // Releases the font, then takes the font file's bytes from the string
    // itself (fromMemory) or from the file it names, and opens the face.
    bool open(std::string& source, bool fromMemory);
    bool openFile(const char* path);
    // Opens a face over the bytes already held, keeping the colours set
    // before; a face already open is closed first.
    bool load();
    bool isLoaded() const { return loaded == 1; }

    // Ignored while no face is loaded, and for sizes below 1.
    void setSize(int pixels);
    int getSize() const { return pixelSize; }
    void setColour(unsigned rgb);
    // A gradient from top to bottom, one colour per line-step row, aligned
    // to each glyph's bottom; equal arguments give one colour.
    void setColours(unsigned top, unsigned bottom);
    void setUtf8(bool on) { utf8 = on ? 1 : 0; }

    // Extent of the text in pixels; either pointer may be null.
    void measureText(const char* text, unsigned* width, int* height);
    // Draws with the pen starting at (x, y) into bufferWidth x bufferHeight
    // pixels; reports where the pen ended (either pointer may be null).
    void drawText(int x, int y, const char* text, unsigned* pixels, int bufferWidth, int bufferHeight, int* endX,
                  int* endY);
    void drawText(int x, int y, const char* text, unsigned* pixels, int bufferWidth, int bufferHeight);
    void drawTextTopLeft(const char* text, unsigned* pixels, int bufferWidth, int bufferHeight);
    // Makes the Image exactly as large as the text and draws it there.
    void renderTextImage(const char* text, Image* image);
    void renderTextImage(const std::string& text, Image* image);

    // Code point of the UTF-8 sequence at byte *index; leaves the index on
    // the sequence's last byte. 0 for a stray or invalid lead byte.
    static unsigned decodeUtf8(const char* text, unsigned* index);

    // Blends one glyph's coverage bytes (glyphRows rows of `pitch` bytes)
    // into the buffer with its top-left corner at (x, y), clipped.
    void blendGlyph(const unsigned char* coverage, int glyphWidth, int glyphRows, int x, int y, unsigned* pixels,
                    int bufferWidth, int bufferHeight, int pitch);

private:
    void release();
    bool openFace();
    void rebuildGradient();
    int lineStep() const;
    // Loads and renders the glyph of a character code; false when FreeType fails.
    bool renderGlyph(unsigned code);
    static unsigned decodeUtf8(const char* text, size_t length, size_t* index);

    FT_FaceRec_* face = nullptr;
    unsigned char loaded = 0;
    unsigned char* data = nullptr;
    uint32_t dataSize = 0;
    int pixelSize = 12;
    unsigned topColour = 0xFFFFFFFF;
    unsigned bottomColour = 0xFFFFFFFF;
    unsigned topArgument = 0xFFFFFF;  // setColours' arguments, to rebuild the gradient
    unsigned bottomArgument = 0xFFFFFF;
    unsigned* gradient = nullptr;
    int gradientRows = 0;
    unsigned char utf8 = 0;
};
