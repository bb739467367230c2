#pragma once
// The game's run-loop callbacks, its global pictures and the steps of the
// flow: Loading (one frame), Splash (four slides), Intro (the tower's
// fly-in) and Play.
#include <cstdint>
#include <vector>

#include "engine/core/Timer.h"
#include "engine/graphics/Texture.h"
#include "game/DialogBox.h"
#include "game/FrameClock.h"
#include "game/ScreenContext.h"

class GameWorld;

extern Texture wallTexture;
extern Texture blocksTexture;
extern Texture backgroundTexture;
extern Texture background1Texture;
extern Texture background2Texture;
extern Texture slideTextures[4];
extern std::vector<Texture*> slides;
extern Timer frameTimer;
extern DialogBox dialogBox;

enum GameFlowState : uint32_t { kFlowLoading = 0, kFlowSplash = 1, kFlowIntro = 2, kFlowPlay = 3 };

// The screens' view of a world: its registered pictures, its camera's eye
// depth and its actions. onInit hands one to every screen of the game.
ScreenContext screenContextOf(GameWorld& world);

int32_t onInit();
int32_t onFrame();
void onShutdown();

// Loads the nine pictures (each from the working directory, else from
// "../demoData/"), fills the slide list, sets the background pair and
// reports load result 1. Always false (a worker body that has finished).
bool loadAssets(int32_t slot);
void playStep(uint32_t dt);
// Drives dialogBox with the dialog-next action; true while the dialog runs.
// Once it has ended, the action starts it again from the first page.
bool dialogStep(uint32_t dt);
// Runs loadAssets on a worker behind the caption; true while loading.
bool threadedLoadStep(uint32_t dt);

// The flow's state and the last frame's time step, for tests and tools.
uint32_t gameFlowState();
uint32_t lastFrameStep();
