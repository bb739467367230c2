#pragma once
// The text prompt's own modal window (SDL window, SDL_ttf text).
#include <string>

#include "engine/os/Dialogs.h"

namespace os {

// Shows the prompt and runs its modal loop; the answer of showTextPrompt.
int runTextPrompt(Window* owner, const TextPromptDesc& desc, std::string* text);

}  // namespace os
