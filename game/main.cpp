// Entry point: "/resWriter" as the first argument runs the archive tool,
// anything else starts the game.
#include <cstring>
#include <string>

#include "engine/platform/App.h"
#include "engine/platform/Screen.h"
#include "game/GameFlow.h"
#include "tools/reswriter/ResWriter.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "/resWriter") == 0) return resWriterMain(argc, argv);
    Screen::instance();
    Screen::setSize(480, 272);
    Screen::setAntialiasing(1, 8);
    App::instance();
    const std::string title = std::string("[ALPHA] Quillomir v") + "1.39";
    App::setTitle(title.c_str());
    return App::run(argc, argv, onInit, onFrame, onShutdown);
}
