#include "engine/net/SendBacklog.h"

#include "engine/net/Network.h"
#include "engine/os/Clock.h"

bool SendBacklog::flush(os::SocketHandle s) {
    if (empty()) return true;
    const int64_t n = os::socketSend(s, bytes_.data() + head_, size());
    if (n < 0) {
        clear();
        return false;
    }
    head_ += static_cast<size_t>(n);
    if (head_ == bytes_.size()) {
        bytes_.clear();  // keeps the memory for the next backlog
        head_ = 0;
    }
    return true;
}

bool SendBacklog::send(os::SocketHandle s, const char* data, size_t size) {
    if (!flush(s)) return false;
    if (!empty()) {
        // Still full: the chunk waits behind the backlog, whole, or not at all.
        if (size > kNetSendBacklogBytes || this->size() > kNetSendBacklogBytes - size) return false;
        append(data, size);
        return true;
    }
    const int64_t n = os::socketSend(s, data, size);
    if (n < 0) return false;
    const size_t taken = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size;
    if (taken < size) append(data + taken, size - taken);
    return true;
}

void SendBacklog::clear() {
    std::string().swap(bytes_);
    head_ = 0;
}

void SendBacklog::append(const char* data, size_t size) {
    // Written bytes are dropped once they are half the string, so that
    // each byte is moved a bounded number of times.
    if (head_ > 0 && head_ >= bytes_.size() / 2) {
        bytes_.erase(0, head_);
        head_ = 0;
    }
    bytes_.append(data, size);
}

namespace {

// Bounds the passes of the waits below, whose waits signals may cut short
// and which the manual clock does not let run out.
constexpr int kMaxPasses = 1000;

int32_t millisUntil(int64_t deadline) {
    const int64_t left = deadline - os::counterNow();
    return left > 0 ? static_cast<int32_t>((left + 999) / 1000) : 0;
}

}  // namespace

void closeConnection(os::SocketHandle s, SendBacklog* backlog) {
    if (backlog->empty()) {
        os::socketClose(s);
    } else {
        os::socketReset(s);
    }
    backlog->clear();
}

void drainBacklogs(SendBacklog* backlogs, const os::SocketHandle* sockets, size_t count, int32_t maxWaitMs) {
    if (count > kMaxBacklogWaitSockets) count = kMaxBacklogWaitSockets;
    const int64_t deadline = os::counterNow() + static_cast<int64_t>(maxWaitMs) * 1000;
    os::SocketWaitEntry waiting[kMaxBacklogWaitSockets];
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        size_t n = 0;
        for (size_t i = 0; i < count; ++i) {
            if (sockets[i] == os::kNoSocket || backlogs[i].empty()) continue;
            if (backlogs[i].flush(sockets[i]) && !backlogs[i].empty())
                waiting[n++] = os::SocketWaitEntry{sockets[i], os::kSocketWritable, 0};
        }
        const int32_t ms = millisUntil(deadline);
        if (n == 0 || ms == 0) return;
        const os::SocketWait w = os::socketWait(waiting, n, ms);
        if (w == os::SocketWait::Failed || w == os::SocketWait::Timeout) return;
    }
}

os::SocketWait waitReadableWriting(const os::SocketHandle* sockets, SendBacklog* const* backlogs, bool* readable,
                                   size_t count, int32_t maxWaitMs) {
    if (count > kMaxBacklogWaitSockets) return os::SocketWait::Failed;
    const int64_t deadline = os::counterNow() + static_cast<int64_t>(maxWaitMs) * 1000;
    os::SocketWaitEntry entries[kMaxBacklogWaitSockets];
    for (int pass = 0;; ++pass) {
        for (size_t i = 0; i < count; ++i) {
            readable[i] = false;
            entries[i] = os::SocketWaitEntry{sockets[i], os::kSocketReadable, 0};
            SendBacklog* b = backlogs[i];
            // Room for a backlog ends the wait too, so that it is written
            // while the poll waits for data.
            if (b != nullptr && b->flush(sockets[i]) && !b->empty() && pass < kMaxPasses)
                entries[i].wanted |= os::kSocketWritable;
        }
        const int32_t ms = pass == 0 ? maxWaitMs : millisUntil(deadline);
        const os::SocketWait w = os::socketWait(entries, count, ms);
        if (w != os::SocketWait::Ready) return w;
        bool any = false;
        for (size_t i = 0; i < count; ++i) {
            readable[i] = (entries[i].found & os::kSocketReadable) != 0;
            any = any || readable[i];
        }
        if (any) return os::SocketWait::Ready;
        if (ms == 0) return os::SocketWait::Timeout;
    }
}
