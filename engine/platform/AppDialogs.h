#pragma once
// Limits of the text prompt (App::promptText) and a small helper of the
// dialog code.
#include <cstdint>

constexpr uint32_t PROMPT_MAX_BYTES = 4095;     // the 4096-byte buffer less its terminator
constexpr uint32_t PROMPT_CAPTION_BYTES = 127;  // longer captions are cut

// The value rounded up to the next even number; 0 stays 0.
uint32_t roundUpToEven(uint32_t value);
