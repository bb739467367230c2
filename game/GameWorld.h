#pragma once
// The game's one world: the square tower and its quarter turns, the four
// boards on its faces, the current face, the camera, the loading caption,
// the keyboard and joystick with the action tables, a registry of named
// textures and the state of a background loader.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/AnimTrack.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/TrueTypeFont.h"
#include "engine/platform/App.h"
#include "engine/platform/Camera.h"
#include "engine/platform/Joystick.h"
#include "engine/platform/Keyboard.h"
#include "engine/platform/RepeatState.h"
#include "game/BlockBoard.h"
#include "game/BoardMeshes.h"
#include "game/Caption3D.h"
#include "game/Random.h"

// The 26 input actions; only those the play step and the dialog read are named.
struct GameAction {
    enum : uint32_t {
        kHardDrop = 7,
        kSoftDrop = 8,
        kLeft = 9,
        kRight = 10,
        kNextFace = 11,
        kPreviousFace = 12,
        kRotatePlus = 13,
        kRotateMinus = 14,
        kDialogNext = 18,
        kCount = 26,
    };
};

class GameWorld {
public:
    GameWorld();
    ~GameWorld();
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    Camera* camera() { return &camera_; }
    void setCameraZ(float z);

    // Caption, tower and board meshes: 0 ok, 3 the caption failed, 4 the
    // tower failed (the boards get their meshes in every case).
    uint8_t loadWorld();
    bool buildTower();
    // The tower's fly-in, drawn; false once more than 1000 ms have run.
    bool introSpin(uint32_t elapsed, Texture* texture, bool restart = false);
    // Quarter turn to the next (1) or previous face; false while one plays.
    bool rotateTower(uint8_t next);
    // Tower turns, board updates, commands to the front board.
    void updatePlay(uint32_t elapsed);
    void drawTower(Texture* texture);
    void drawBoard(Texture* texture);

    Texture* findTexture(const std::string& name) const;
    void registerTexture(const std::string& name, Texture* texture);

    // Background loader: a worker runs body (or defaultLoaderBody) while
    // loadingStep shows and hides the caption.
    bool startLoader(AppWorkerFunc body);
    uint16_t loadingStep(uint32_t elapsed, uint8_t* wasLoading = nullptr);
    void setLoadResult(uint16_t result);
    uint8_t isCaptionPending() const { return captionPending.load(); }
    uint8_t isLoading() const { return loading.load(); }

    // Actions 0 to 25, answered once per frame from the key and joystick
    // tables; clear 1 empties the frame's cache (any action number).
    uint8_t isActionActive(uint32_t action, uint8_t clear, uint8_t joystick);
    // Empties the frame's cache: the flow does so at the start of each frame.
    void clearActionCache();
    uint8_t actionOrClear(uint32_t action, uint8_t clear) { return isActionActive(action, clear, 1); }
    uint8_t action(uint32_t a) { return isActionActive(a, 0, 1); }

    BlockBoard& board(int i) { return boards[i]; }
    BoardMeshes& boardMeshes(int i) { return meshes[i]; }
    BlockBoard& frontBoard() { return boards[face - 1]; }
    uint8_t getFace() const { return face; }
    float getTowerAngle() const { return towerAngle; }
    Mesh& tower() { return towerMesh; }
    AnimTrack& turnTrack() { return towerTrack; }
    Caption3D& getCaption() { return caption; }
    Keyboard& getKeyboard() { return keyboard; }
    Joystick& getJoystick() { return joystick; }
    int8_t keyCode(uint32_t a) const { return a < GameAction::kCount ? keyMap[a] : 0; }
    int8_t padCode(uint32_t a) const { return a < GameAction::kCount ? padMap[a] : 0; }
    void setPadCode(uint32_t a, int8_t code) {
        if (a < GameAction::kCount) padMap[a] = code;
    }

private:
    uint8_t evaluatePad(int8_t code);

    // Auto-repeat of the twelve joystick axis codes (37 to 48): fires at
    // once, after 400 ms held, then every 50 ms.
    struct AxisRepeat {
        AxisRepeat() { controls.setAllDelays(400, 50); }
        uint8_t last[12] = {};
        RepeatControls<12, 0> controls;
    };

    TrueTypeFont font;
    Mesh towerMesh;
    Caption3D caption;
    AnimTrack towerTrack;
    float towerAngle = 0;
    Material towerMaterial;
    Texture captionTexture;
    Camera camera_;
    BlockBoard boards[4];
    BoardMeshes meshes[4];
    uint8_t face = 1;
    std::map<std::string, Texture*> textures;
    Joystick joystick;
    Keyboard keyboard;
    int8_t keyMap[GameAction::kCount];
    int8_t padMap[GameAction::kCount];
    std::atomic<uint8_t> loading{0};
    std::atomic<uint8_t> captionPending{1};
    std::atomic<uint16_t> loadResult{0};
    // The frame's action cache: known flag and answer per action.
    uint8_t cacheKnown[GameAction::kCount];
    uint8_t cacheValue[GameAction::kCount];
    AxisRepeat axes;
};

// The singleton, built on first use and destroyed at exit.
GameWorld& gameWorld();

// The default load body: waits for the caption, sleeps 5 s, reports 1.
bool defaultLoaderBody(int32_t slot);
