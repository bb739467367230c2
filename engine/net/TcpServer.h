#pragma once
// A TCP listener on every local interface with 32 client slots, numbered
// 1 to 32. Each poll waits at most kNetPollWaitMillis and either delivers
// one chunk from the lowest-numbered client with data, or accepts one
// pending connection into the lowest free slot.
#include <cstdint>
#include <string>

#include "engine/os/Socket.h"

class TcpServer {
public:
    static constexpr int32_t kMaxClients = 32;

    TcpServer();
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Closes clients 1 to 32, then the listener.
    void close();
    // Closes client n (1 to 32) and frees its slot; other numbers do nothing.
    void disconnect(uint16_t n);
    bool isConnected(uint32_t n) const;
    int32_t maxConnections() const { return kMaxClients; }
    bool isListening() const { return listener_ != os::kNoSocket; }
    // Listens on every local address; port 0 lets the system choose (see
    // port()). An open listener is closed first; the clients stay.
    bool listen(uint16_t port);
    // The port being listened on, 0 when not listening.
    uint16_t port() const;

    // Sends the whole string to client n. Null or empty: true, nothing
    // sent. Longer than kNetChunkBytes, n outside 1 to 32, a free slot, a
    // failed connection or bytes left unsent after kNetSendWaitMillis:
    // false. A failure leaves the connection open.
    bool send(const std::string* data, uint32_t n);
    // Clears out (may be null) and returns the number of the client whose
    // chunk it holds, or 0.
    uint32_t poll(std::string* out);

private:
    void accept();

    os::SocketHandle listener_;
    os::SocketHandle clients_[kMaxClients];
};
