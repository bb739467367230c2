#pragma once
// Detached threads with the platform's default stack size.

namespace os {

using ThreadFunc = unsigned (*)(void* arg);

// Starts fn(arg) on a new detached thread; false when it cannot start.
bool startThread(ThreadFunc fn, void* arg);

}  // namespace os
