#pragma once
// Seam between the neutral files of engine/os and a backend: the host calls
// that Clock.cpp, Socket.cpp and Dialogs.cpp build on, which every backend
// provides, and the GL fault hook that a backend's context code asks. Only
// engine/os includes this header.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/os/Dialogs.h"
#include "engine/os/Socket.h"
#include "engine/os/Window.h"

namespace os {
namespace host {

// A monotonic clock in microseconds, and a millisecond tick count that
// wraps at 32 bits; neither fails.
int64_t counterMicros();
uint32_t tickMillis();
// Sleeps the calling thread at least ms (above 0), signals or not.
void sleepMillis(int32_t ms);

// One wait of at most timeoutMs (0: none) for what the entries want; sets
// every found field. The neutral socketWait adds the manual clock.
SocketWait socketWait(SocketWaitEntry* entries, size_t count, int32_t timeoutMs);

// The real boxes, shown when no scripted answerer is set: caption and text
// are not null. The prompt fills *text (cleared, not null) when confirmed;
// the neutral showTextPrompt cuts it to desc.maxBytes.
int messageBox(Window* owner, const char* caption, const char* text, MessageBoxKind kind);
int textPrompt(Window* owner, const TextPromptDesc& desc, std::string* text);

}  // namespace host

// True, once, when fault is the one failNextGLContext asked for: the
// backend's createGLContext (kCreate) or makeCurrent (kBind) then fails.
bool takeGLFault(GLFault fault);

}  // namespace os
