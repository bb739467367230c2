#pragma once
// A TCP listener on every local interface with 32 client slots, numbered
// 1 to 32. Each poll waits at most kNetPollWaitMillis and either delivers
// one chunk from the lowest-numbered client with data, or accepts one
// pending connection into the lowest free slot. Sends never wait: what the
// system cannot take at once is kept in that connection's backlog and
// written by the following sends and polls.
#include <cstdint>
#include <string>

#include "engine/net/SendBacklog.h"
#include "engine/os/Socket.h"

class TcpServer {
public:
    static constexpr int32_t kMaxClients = 32;

    TcpServer();
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Writes what is left of the clients' backlogs, waiting at most
    // kNetCloseFlushMillis in all for room, then closes clients 1 to 32 and
    // the listener. A client whose backlog was all written sees an orderly
    // end of the stream; one that was left bytes sees a reset (its next
    // read fails). Destruction closes the same way.
    void close();
    // Writes what is left of client n's backlog as close() does, then
    // closes client n (1 to 32), with a reset when bytes were left, and
    // frees its slot; other numbers do nothing.
    void disconnect(uint16_t n);
    bool isConnected(uint32_t n) const;
    int32_t maxConnections() const { return kMaxClients; }
    bool isListening() const { return listener_ != os::kNoSocket; }
    // Listens on every local address; port 0 lets the system choose (see
    // port()). An open listener is closed first; the clients stay.
    bool listen(uint16_t port);
    // The port being listened on, 0 when not listening.
    uint16_t port() const;

    // Puts the whole string into client n's stream without waiting: true
    // when it was written or kept behind the backlog. Null or empty: true,
    // nothing sent. Longer than kNetChunkBytes, n outside 1 to 32, a free
    // slot, a failed connection or no room for it in the backlog
    // (kNetSendBacklogBytes): false, and no byte of it is sent. A failure
    // leaves the connection open.
    bool send(const std::string* data, uint32_t n);
    // Clears out (may be null) and returns the number of the client whose
    // chunk it holds, or 0. Before and while it waits it writes what the
    // system takes of every backlog. A client that closed or failed is
    // closed here and its backlog dropped (with a reset when bytes were
    // left).
    uint32_t poll(std::string* out);

private:
    static_assert(1 + kMaxClients <= static_cast<int32_t>(kMaxBacklogWaitSockets), "one wait takes every socket");

    void accept();
    // Closes client slot i (0 to 31) at once, with a reset when its backlog
    // is not empty; the backlog is dropped.
    void drop(int i);
    // Closes every client and the listener at once.
    void dropAll();

    os::SocketHandle listener_;
    os::SocketHandle clients_[kMaxClients];
    SendBacklog backlogs_[kMaxClients];
};
