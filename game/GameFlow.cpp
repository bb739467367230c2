/*
 * Drives the game frame by frame through loading, splash, intro and play. onInit must come first:
 * it hands the screens their view of the world, builds the world and starts the clock. onFrame
 * then runs one state per call, and a state change takes effect on the next frame. The pictures
 * are globals that loadAssets fills and passes on by address. The dialog and the threaded load are
 * separate steps with flags of their own, not called from onFrame.
 */
#include "game/GameFlow.h"

#include <cstdio>
#include <string>

#include "engine/graphics/Image.h"
#include "engine/platform/App.h"
#include "engine/platform/Camera.h"
#include "engine/platform/Light.h"
#include "game/GameWorld.h"
#include "game/Random.h"
#include "game/SplashShow.h"

Texture wallTexture;
Texture blocksTexture;
Texture backgroundTexture;
Texture background1Texture;
Texture background2Texture;
Texture slideTextures[4];
std::vector<Texture*> slides;
Timer frameTimer;
DialogBox dialogBox;

namespace {

uint32_t g_state = kFlowLoading;
FrameClock g_frameClock;
uint32_t g_lastStep = 0;
uint8_t g_loaderFirstCall = 1;
uint8_t g_dialogFinished = 0;

// A picture that could not be read leaves its texture empty and the game
// goes on; one line on the standard error names each place tried and why.
void loadWithFallback(Texture& texture, const char* name, int32_t type) {
    ImageError first = ImageError::None;
    if (texture.loadFile(name, type, &first)) return;
    const std::string other = std::string("../demoData/") + name;
    ImageError second = ImageError::None;
    if (texture.loadFile(other.c_str(), type, &second)) return;
    std::fprintf(stderr, "quillomir: cannot load picture %s (%s) or %s (%s)\n", name, imageErrorText(first),
                 other.c_str(), imageErrorText(second));
}

// Tries the given name alone, with no second folder.
void loadOnce(Texture& texture, const char* name, int32_t type) {
    ImageError why = ImageError::None;
    if (texture.loadFile(name, type, &why)) return;
    std::fprintf(stderr, "quillomir: cannot load picture %s (%s)\n", name, imageErrorText(why));
}

}  // namespace

ScreenContext screenContextOf(GameWorld& world) {
    ScreenContext c;
    // The lambdas hold the world by reference, so a context must not outlive it. Eye depth and
    // actions are read afresh at each call.
    c.pictures = [&world](const std::string& name) { return world.findTexture(name); };
    c.eye = [&world] { return world.camera()->getEye().z; };
    c.actions = [&world](uint32_t action) { return world.action(action); };
    return c;
}

uint32_t gameFlowState() { return g_state; }
uint32_t lastFrameStep() { return g_lastStep; }

int32_t onInit() {
    GameWorld& world = gameWorld();
    const ScreenContext screens = screenContextOf(world);
    world.getCaption().setContext(screens);
    dialogBox.setContext(screens);
    SplashShow::setContext(screens);
    BackgroundLayers::setContext(screens);
    Light::setLightingEnabled(1);
    Light* light = Light::get(1);
    light->setAmbient(ORVA_Float3{1, 1, 1});
    light->setDiffuse(ORVA_Float3{1, 1, 1});
    light->setPosition(ORVA_Float3{0, 0, 10});
    light->setEnabled(1);
    Texture::setDefaultFilter(1);
    world.loadWorld();
    Camera::setCurrent(world.camera());
    // Started after loadWorld, so the time that takes does not count in the first frame's step.
    frameTimer.restart();
    g_frameClock.start(frameTimer.getElapsedUs());
    g_state = kFlowLoading;
    return 0;
}

int32_t onFrame() {
    GameWorld& world = gameWorld();
    randomUpTo(100);
    // Must come before the frame's first action query, or the last frame's answers would be given
    // again.
    world.clearActionCache();
    // Read before the switch, so the time loadAssets takes in the loading frame becomes part of
    // the next frame's step.
    const uint32_t dt = g_frameClock.step(frameTimer.getElapsedUs());
    g_lastStep = dt;
    switch (g_state) {
        case kFlowLoading:
            loadAssets(0);
            SplashShow::configure(500, 2000, 1000, 250);
            g_state = kFlowSplash;
            break;
        case kFlowSplash:
            if (SplashShow::step(&slides, dt, 0) == 0) g_state = kFlowIntro;
            break;
        case kFlowIntro:
            BackgroundLayers::step(dt);
            if (!world.introSpin(dt, &wallTexture)) g_state = kFlowPlay;
            break;
        default: playStep(dt); break;
    }
    return 0;
}

void onShutdown() {}

bool loadAssets(int32_t) {
    GameWorld& world = gameWorld();
    loadWithFallback(wallTexture, "wall.jpg", IMAGE_TYPE_JPEG);
    loadWithFallback(blocksTexture, "blocks.png", IMAGE_TYPE_PNG);
    const char* slideNames[4] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    for (int i = 0; i < 4; ++i) loadOnce(slideTextures[i], slideNames[i], IMAGE_TYPE_JPEG);
    // Appends on each call: a second load without emptying slides first would list the four
    // pictures twice.
    for (Texture& t : slideTextures) slides.push_back(&t);
    loadWithFallback(backgroundTexture, "background.jpg", IMAGE_TYPE_JPEG);
    loadWithFallback(background1Texture, "background_1.png", IMAGE_TYPE_PNG);
    loadWithFallback(background2Texture, "background_2.png", IMAGE_TYPE_PNG);
    BackgroundLayers::setPair(&backgroundTexture, &background1Texture);
    // Comes after the loading because a nonzero result lets loadingStep start hiding the caption.
    world.setLoadResult(1);
    return false;
}

void playStep(uint32_t dt) {
    GameWorld& world = gameWorld();
    // Comes before the drawing because it may change the face, by which drawBoard picks its mesh.
    world.updatePlay(dt);
    BackgroundLayers::step(dt);
    world.drawTower(&wallTexture);
    world.drawBoard(&blocksTexture);
}

bool dialogStep(uint32_t dt) {
    if (gameWorld().action(GameAction::kDialogNext)) {
        if (g_dialogFinished == 1) {
            dialogBox.rewind();
            std::puts("Rewind dialog !");
            dialogBox.step(dt);
            return false;
        }
        dialogBox.advance(dt, 1);
        std::puts("Next dialog !");
        return true;
    }
    const bool running = dialogBox.step(dt);
    // Written on frames without the action. Once step has returned false here, the next press
    // takes the rewind branch above.
    g_dialogFinished = running ? 0 : 1;
    return running;
}

bool threadedLoadStep(uint32_t dt) {
    GameWorld& world = gameWorld();
    if (g_loaderFirstCall == 1) {
        // A worker that cannot start ends the game. The flag is not raised again here, so later
        // calls go straight to loadingStep, where 0 means still loading.
        if (!world.startLoader(loadAssets)) App::requestQuit();
        g_loaderFirstCall = 0;
        return true;
    }
    return world.loadingStep(dt) == 0;
}
