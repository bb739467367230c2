#pragma once
// What the screens (splash, caption, dialog box, tile grid, menu) take from
// the game: the pictures registered by name, the depth of the camera's eye
// and the frame's actions. The game world answers all three (GameWorld.cpp),
// so the screens do not reach into it.
#include <cstdint>
#include <string>

class Texture;

// GameWorld::findTexture of the game world: null for an empty or unknown name.
Texture* findPicture(const std::string& name);
// The z of the game camera's eye, read now.
float eyeDepth();
// GameWorld::action of the game world: the frame's answer for one action.
uint8_t screenAction(uint32_t action);
