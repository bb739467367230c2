/*
 * Holds the play state and answers input for the rest of the game. updatePlay turns actions into
 * tower turns and commands for the front board, and drawTower and drawBoard show the result. The
 * face number, 1 to 4, links these: it selects both the board that is steered and the mesh that is
 * drawn. Action answers are cached until clearActionCache, which has to run once per frame. A
 * loader thread and loadingStep talk through three atomic values.
 */
#include "game/GameWorld.h"

#include <cstring>

#include "engine/core/MathUtil.h"
#include "engine/graphics/BoxBuilder.h"
#include "engine/os/Keys.h"

namespace {

// Virtual-key codes of the 26 actions, laid out by use.
// clang-format off
const int8_t kKeyTable[GameAction::kCount] = {
    os::VK_UP, os::VK_DOWN, os::VK_LEFT, os::VK_RIGHT, 'A', 'Z', os::VK_RETURN,  // 0-6: menu keys nothing reads
    os::VK_UP, os::VK_DOWN, os::VK_LEFT, os::VK_RIGHT,                           // 7-10: drops and moves
    os::VK_NUMPAD0, os::VK_CONTROL,                                              // 11-12: tower turns
    'A', 'Z',                                                                    // 13-14: rotations
    os::VK_RETURN, 'A', 'Z',                                                     // 15-17: nothing reads them
    'A',                                                                         // 18: dialog, next page
    'Z',                                                                         // 19: nothing reads it
    os::VK_UP, os::VK_DOWN, os::VK_LEFT, os::VK_RIGHT, 'A', 'Z',                 // 20-25: menu
};
// clang-format on

}  // namespace

GameWorld& gameWorld() {
    static GameWorld world;
    return world;
}

GameWorld::GameWorld() {
    for (int i = 0; i < 4; ++i) boards[i].setTiles(&meshes[i]);
    camera_.setEye(ORVA_Float3{0, 0, -5});
    keyboard.setAllDelays(500, 50);
    joystick.setAllDelays(500, 50);
    std::memcpy(keyMap, kKeyTable, sizeof keyMap);
    std::memset(padMap, 0, sizeof padMap);
    std::memset(cacheKnown, 0, sizeof cacheKnown);
    std::memset(cacheValue, 0, sizeof cacheValue);
}

GameWorld::~GameWorld() {
    textures.clear();
    // meshes is declared after boards and so is destroyed first; the boards let go of their meshes
    // here while both still exist.
    for (int i = 3; i >= 0; --i) boards[i].setTiles(nullptr);
}

void GameWorld::setCameraZ(float z) {
    ORVA_Float3 eye = camera_.getEye();
    eye.z = z;
    // The new eye is stored before the caption is placed, because a context from screenContextOf
    // reads its depth from this camera.
    camera_.setEye(eye);
    caption.place();
}

uint8_t GameWorld::loadWorld() {
    uint8_t result = 0;
    // A failed caption also skips the tower, while the loop below runs in either case. It numbers
    // the meshes 1 to 4, like the faces.
    if (caption.init(&font, "Chargement...", &captionTexture) == 0) {
        result = 3;
    } else if (!buildTower()) {
        result = 4;
    }
    for (int i = 0; i < 4; ++i) {
        meshes[i].build(static_cast<uint16_t>(i + 1), &towerMesh);
        boards[i].refreshMeshes();
    }
    return result;
}

bool GameWorld::buildTower() {
    // Side faces take one quadrant of "wall.jpg" each, top and bottom all of it.
    static UvRect rects[6] = {
        {0, 0.5f, 0.5f, 1}, {0, 0, 0.5f, 0.5f}, {0.5f, 0.5f, 1, 1}, {0.5f, 0, 1, 0.5f}, {0, 0, 1, 1}, {0, 0, 1, 1},
    };
    std::vector<UvRect*> faces;
    for (UvRect& r : rects) faces.push_back(&r);
    if (!towerMesh.buildBox(ORVA_Float3{-480, -272, -480}, ORVA_Float3{480, 272, 480}, &faces)) return false;
    towerMesh.normalizeSize(ORVA_Float3{30, 30, 30});
    towerMesh.setRotation(ORVA_Float3{0, 0, 0});
    towerMesh.setPosition(ORVA_Float3{0, 0, -52});
    return true;
}

bool GameWorld::introSpin(uint32_t elapsed, Texture* texture, bool restart) {
    static uint32_t spinTime = 0;
    if (restart) spinTime = 0;
    // The time is kept between calls, so a replay needs restart. The tower starts at -1440
    // degrees, four full turns, and x -200; past 1000 ms both are set to exactly 0, and that frame
    // is still drawn although the result is false.
    spinTime += elapsed;
    ORVA_Float3 rotation = towerMesh.getRotation();
    ORVA_Float3 position = towerMesh.getPosition();
    bool result;
    if (spinTime <= 1000) {
        rotation.y = static_cast<float>(Math::interpolate(1000, spinTime, -1440, 0));
        position.x = static_cast<float>(Math::interpolate(1000, spinTime, -200, 0));
        result = true;
    } else {
        rotation.y = 0;
        position.x = 0;
        result = false;
    }
    towerMesh.setRotation(rotation);
    towerMesh.setPosition(position);
    towerMaterial.setTexture(texture);
    towerMesh.setMaterial(&towerMaterial);
    towerMesh.draw();
    return result;
}

bool GameWorld::rotateTower(uint8_t next) {
    if (towerTrack.isPlaying() == 1) return false;
    float s;
    if (next == 1) {
        face = static_cast<uint8_t>(face + 1);
        s = -1;
    } else {
        face = static_cast<uint8_t>(face - 1);
        s = 1;
    }
    // Keeps the face usable as index face - 1: next from 4 gives 5 and then 1, previous from 1
    // gives 0 and then 4.
    if (face > 4) face = 1;
    if (face == 0) face = 4;
    const float a = towerAngle;
    towerTrack.reset();
    // Key values are position x, y, z, then rotation x, y, z, the order drawTower unpacks. From
    // angle 0 a next turn passes 0, -45 and -90 degrees while z goes from -52 to -200 and back.
    // The outer z must match the resting place set in buildTower, or the tower would jump.
    towerTrack.addKey(AnimKey{0, {0, 0, -52, 0, a, 0}});
    towerTrack.addKey(AnimKey{250, {0, 0, -200, 0, a + 45 * s, 0}});
    towerTrack.addKey(AnimKey{250, {0, 0, -52, 0, a + 90 * s, 0}});
    towerTrack.play();
    towerAngle += 90 * s;
    // Multiples of 90 are exact in a float, so equality works. A full circle returns to 0, the
    // same pose, and the angle stays bounded.
    if (towerAngle == 360.0f || towerAngle == -360.0f) towerAngle = 0;
    return true;
}

void GameWorld::updatePlay(uint32_t elapsed) {
    // Turns come first and change the face at once, so commands of the same frame already go to
    // the new front board. In each pair the first action wins when both are active.
    if (action(GameAction::kNextFace)) {
        rotateTower(1);
    } else if (action(GameAction::kPreviousFace)) {
        rotateTower(0);
    }
    for (int i = 0; i < 4; ++i) {
        boards[i].update(elapsed);
        if (i != face - 1) continue;
        BlockBoard& b = boards[i];
        if (action(GameAction::kHardDrop)) {
            b.setDrop(1);
        } else if (action(GameAction::kSoftDrop)) {
            b.setDrop(0);
        }
        if (action(GameAction::kLeft)) {
            b.setMove(1);
        } else if (action(GameAction::kRight)) {
            b.setMove(0);
        }
        if (action(GameAction::kRotatePlus)) {
            b.setRotate(1);
        } else if (action(GameAction::kRotateMinus)) {
            b.setRotate(0);
        }
    }
}

void GameWorld::drawTower(Texture* texture) {
    if (!texture) return;
    if (towerTrack.isPlaying() == 1) {
        // The pose is read after the update, so the mesh follows the track within the same frame.
        // A null texture has returned earlier and leaves the pose as it was.
        towerTrack.update();
        const AnimKey k = towerTrack.getCurrent();
        towerMesh.setRotation(ORVA_Float3{k.values[3], k.values[4], k.values[5]});
        towerMesh.setPosition(ORVA_Float3{k.values[0], k.values[1], k.values[2]});
    }
    towerMaterial.setTexture(texture);
    towerMesh.setMaterial(&towerMaterial);
    towerMesh.draw();
}

void GameWorld::drawBoard(Texture* texture) { meshes[face - 1].draw(texture); }

Texture* GameWorld::findTexture(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = textures.find(name);
    return it == textures.end() ? nullptr : it->second;
}

void GameWorld::registerTexture(const std::string& name, Texture* texture) {
    if (name.empty() || !texture) return;
    textures.emplace(name, texture);  // a present name keeps its texture
}

bool GameWorld::startLoader(AppWorkerFunc body) {
    // All three values are set before the worker starts: it may read captionPending or report a
    // result at once, and a later reset would wipe that out.
    loading = 1;
    loadResult = 0;
    captionPending = 1;
    return App::startWorker(body ? body : defaultLoaderBody) >= 0;
}

uint16_t GameWorld::loadingStep(uint32_t elapsed, uint8_t* wasLoading) {
    const bool active = loading.load() == 1;
    if (wasLoading && active) *wasLoading = 1;
    if (active) {
        // The caption is shown until a result arrives, then hidden; when hideStep is done, loading
        // drops to 0 and this same call returns the result. wasLoading is raised but not cleared
        // here, so the caller sets it to 0 beforehand.
        if (loadResult.load() == 0) {
            if (caption.showStep(elapsed)) captionPending = 0;
        } else if (caption.hideStep(elapsed)) {
            loading = 0;
        }
    }
    if (loading.load() == 1) return 0;
    const uint16_t r = loadResult.load();
    return r == 0 ? 2 : r;
}

// 0 means no result yet to loadingStep, so a reported 0 is stored as 2; otherwise the caption
// would never be hidden.
void GameWorld::setLoadResult(uint16_t result) { loadResult = result == 0 ? 2 : result; }

bool defaultLoaderBody(int32_t) {
    GameWorld& world = gameWorld();
    // loadingStep clears this flag once the caption is fully shown, so the body gets past here
    // only while that step is being called.
    if (world.isCaptionPending() == 1) return true;
    App::sleep(5000);
    world.setLoadResult(1);
    return false;
}

uint8_t GameWorld::evaluatePad(int8_t code) {
    if (code <= 0) return joystick.poll(0);
    if (code <= 32) return joystick.poll(static_cast<uint16_t>(code));
    if (code <= 36) return joystick.pollPov(code - 33);
    if (code > 48) return 0;
    // Two codes share an axis, even i for the low end and odd for the high end. Code 40 gives i 3
    // and axis 5, active above 192; readings from 64 to 192 activate neither.
    const int i = code - 37;
    const int axis = 4 + i / 2;
    const uint16_t reading = joystick.getAxis(axis);
    const uint8_t v = (i % 2 == 0) ? (reading < 64) : (reading > 192);
    return axes.controls.pollCompared(i, axes.last[i], v);
}

void GameWorld::clearActionCache() { std::memset(cacheKnown, 0, sizeof cacheKnown); }

uint8_t GameWorld::isActionActive(uint32_t a, uint8_t clear, uint8_t joy) {
    if (clear == 1) {
        clearActionCache();
        return 0;
    }
    if (a >= GameAction::kCount) return 0;
    if (cacheKnown[a]) return cacheValue[a];
    // A code above 127 is sign-extended past the 256 keys: never pressed.
    const uint16_t key = static_cast<uint16_t>(static_cast<int16_t>(keyMap[a]));
    if (keyboard.poll(key) == 1) {
        cacheKnown[a] = 1;
        cacheValue[a] = 1;
        return 1;
    }
    // Nothing is cached here, so a later query in the same frame that allows the joystick can
    // still get its answer.
    if (joy != 1) return 0;
    const uint8_t r = evaluatePad(padMap[a]) == 1 ? 1 : 0;
    cacheKnown[a] = 1;
    cacheValue[a] = r;
    return r;
}
