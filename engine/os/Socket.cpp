// The waits of Socket.h for every backend: the host's one wait (Backend.h)
// made to follow the manual clock, and the readable-only form.
#include "engine/os/Socket.h"

#include "engine/os/Backend.h"
#include "engine/os/Clock.h"

namespace os {

SocketWait socketWait(SocketWaitEntry* entries, size_t count, int32_t timeoutMs) {
    if (count > kMaxWaitSockets || (count > 0 && entries == nullptr)) return SocketWait::Failed;
    // Under the manual clock nothing is waited for: a wait that finds
    // nothing moves the clock by its timeout instead.
    const bool manual = isManualClock();
    const SocketWait w = host::socketWait(entries, count, manual ? 0 : (timeoutMs > 0 ? timeoutMs : 0));
    if (w == SocketWait::Timeout && manual) sleepMillis(timeoutMs);
    return w;
}

SocketWait socketWaitReadable(const SocketHandle* sockets, bool* readable, size_t count, int32_t timeoutMs) {
    if (count > kMaxWaitSockets || (count > 0 && (sockets == nullptr || readable == nullptr)))
        return SocketWait::Failed;
    SocketWaitEntry entries[kMaxWaitSockets];
    for (size_t i = 0; i < count; ++i) {
        readable[i] = false;
        entries[i] = SocketWaitEntry{sockets[i], kSocketReadable, 0};
    }
    const SocketWait w = socketWait(entries, count, timeoutMs);
    for (size_t i = 0; i < count; ++i) readable[i] = entries[i].found != 0;
    return w;
}

}  // namespace os
