#pragma once
// The bytes of one connection that the system has not taken yet. They are
// written, in order, ahead of anything sent after them; nothing here waits
// except drainBacklogs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/os/Socket.h"

class SendBacklog {
public:
    SendBacklog() = default;
    SendBacklog(const SendBacklog&) = delete;
    SendBacklog& operator=(const SendBacklog&) = delete;

    size_t size() const { return bytes_.size() - head_; }
    bool empty() const { return head_ == bytes_.size(); }
    // Writes as much of the backlog as the system takes now. False when the
    // connection failed; the backlog is then dropped.
    bool flush(os::SocketHandle s);
    // Puts a whole chunk into the stream behind the backlog: what the
    // system takes now is written, the rest kept. False, with no byte of
    // the chunk written, when the connection failed or the backlog cannot
    // take the rest within kNetSendBacklogBytes.
    bool send(os::SocketHandle s, const char* data, size_t size);
    // Forgets the bytes and frees their memory.
    void clear();

private:
    void append(const char* data, size_t size);

    std::string bytes_;
    size_t head_ = 0;  // bytes_ before head_ are written
};

// Closes a connection and drops its backlog. Bytes left in the backlog are
// lost: the connection then ends with a reset, so that the peer's next read
// fails instead of taking the cut stream for a whole one; with nothing left
// it ends in order.
void closeConnection(os::SocketHandle s, SendBacklog* backlog);

// Most sockets one of the waits below takes: a listener and 32 clients.
constexpr size_t kMaxBacklogWaitSockets = 33;

// Writes what is left of the backlogs of count connections (kNoSocket
// entries are skipped), waiting at most maxWaitMs in all for room. What is
// not written by then stays in the backlogs.
void drainBacklogs(SendBacklog* backlogs, const os::SocketHandle* sockets, size_t count, int32_t maxWaitMs);

// Waits at most maxWaitMs for any of count sockets to become readable, as
// os::socketWaitReadable does, and meanwhile writes the backlogs (null
// entries: none) whenever the system has room for them.
os::SocketWait waitReadableWriting(const os::SocketHandle* sockets, SendBacklog* const* backlogs, bool* readable,
                                   size_t count, int32_t maxWaitMs);
