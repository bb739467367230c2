#pragma once
// A texture of the current renderer with the RGBA pixel copy it is made
// from. The pixels stay in memory until the first upload, which runs on the
// drawing thread and hands them to the renderer.
#include <cstdint>

class Image;
enum class ImageError;

// 0 nearest, 1 linear, 2 mipmaps; any other value samples as 1.
using TextureFilter = int32_t;

class Texture {
public:
    Texture();
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Back to empty: pixels freed, size 0, default filter, the renderer's
    // texture deleted (where the renderer can reach it: after its context
    // is gone the name is simply dropped).
    void free();

    // Takes the Image's pixels over (the Image is left empty, whatever the
    // result) and pads them with transparent pixels to power-of-two sizes
    // from 8 to 8192; a larger picture is cut at the right and bottom.
    bool fromImage(Image* image);
    // Reads a picture (an ImageType of Image.h) into the Texture; a failed
    // read leaves the Texture as it was. No renderer call beyond deleting the
    // texture being replaced. When why is given it tells why a read failed.
    bool loadFile(const char* path, int32_t type, ImageError* why = nullptr);
    bool loadMemory(const void* data, uint32_t size, int32_t type);
    // Adopts data (an array allocation of width * height RGBA pixels).
    void setPixels(void* data, uint32_t width, uint32_t height);
    // Hands the pixels to the current renderer once (rows flipped; 16-bit
    // RGBA4444 with use16) and drops the copy. A zero-size Texture is
    // cleared; without pixels, or while no renderer can make textures on
    // this thread (none current, or its GL context not current), nothing
    // happens.
    void upload(bool use16 = false);
    // Ignored once uploaded.
    void setFilter(TextureFilter filter);

    uint32_t getId() const { return id; }
    uint8_t* getPixels() const { return pixels; }
    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }
    TextureFilter getFilter() const { return filter; }
    uint8_t isUploaded() const { return uploaded; }
    uint8_t is16Bit() const { return rgba4444; }

    static void setDefaultFilter(TextureFilter f);
    static TextureFilter getDefaultFilter();
    static TextureFilter setOrGetDefaultFilter(TextureFilter value, uint8_t set);

    static TextureFilter defaultFilter;

private:
    uint32_t id = 0;
    uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    TextureFilter filter = 0;
    uint8_t uploaded = 0;
    uint8_t rgba4444 = 0;
};

// Smallest power of two at least n, within 8..8192.
uint32_t textureSize(uint32_t n);
