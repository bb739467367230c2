// Paints the game's nine pictures and writes them with the engine's own
// writers: demodata SLIDE_DIR DATA_DIR. The four title slides go to
// SLIDE_DIR (the game's working directory), the others to DATA_DIR.
#include <cstdio>
#include <string>
#include <system_error>
#include <filesystem>

#include "engine/graphics/Image.h"
#include "tools/demodata/Pictures.h"

namespace {

// The joined path goes into the error message, so a failed save names the exact file; the caller
// only gets false.
bool write(const Image& image, const std::string& dir, const char* name, ImageType format) {
    const std::string path = dir + "/" + name;
    if (!image.save(path.c_str(), format)) {
        std::fprintf(stderr, "demodata: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Converts the canvas to an Image that lives just for this call, then hands it to write(). When
// the conversion fails, nothing is saved under that name.
bool writeCanvas(const Canvas& canvas, const std::string& dir, const char* name, ImageType format) {
    Image image;
    if (!canvas.toImage(image)) {
        std::fprintf(stderr, "demodata: out of memory for %s\n", name);
        return false;
    }
    return write(image, dir, name, format);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: demodata SLIDE_DIR DATA_DIR\n");
        return 2;
    }
    const std::string slideDir = argv[1], dataDir = argv[2];
    for (const std::string& d : {slideDir, dataDir}) {
        std::error_code ec;
        // The error code is ignored on purpose: the is_directory test below decides, so a folder
        // that exists already passes, while a plain file of that name ends the run before any
        // painting.
        std::filesystem::create_directories(d, ec);
        if (!std::filesystem::is_directory(d, ec)) {
            std::fprintf(stderr, "demodata: %s is not a folder\n", d.c_str());
            return 1;
        }
    }
    bool ok = true;
    Image blocks;
    // Each call stands left of "&& ok", so a failure doesn't stop later pictures from being tried,
    // yet ok stays false once it has turned false. With "ok &&" in front, the first failure would
    // skip the rest.
    ok = paintBlocks(blocks) && write(blocks, dataDir, "blocks.png", IMAGE_TYPE_PNG) && ok;
    ok = writeCanvas(paintWall(), dataDir, "wall.jpg", IMAGE_TYPE_JPEG) && ok;
    const char* slides[4] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    for (int i = 0; i < 4; ++i) ok = writeCanvas(paintSlide(i), slideDir, slides[i], IMAGE_TYPE_JPEG) && ok;
    ok = writeCanvas(paintBackground(), dataDir, "background.jpg", IMAGE_TYPE_JPEG) && ok;
    ok = writeCanvas(paintOverlay(1), dataDir, "background_1.png", IMAGE_TYPE_PNG) && ok;
    ok = writeCanvas(paintOverlay(2), dataDir, "background_2.png", IMAGE_TYPE_PNG) && ok;
    return ok ? 0 : 1;
}
