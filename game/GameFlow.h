#pragma once
// The game's three run-loop callbacks.
#include <cstdint>

int32_t onInit();
int32_t onFrame();
void onShutdown();
