#pragma once
// One outgoing TCP connection carrying raw byte chunks. Connecting blocks;
// each poll waits at most kNetPollWaitMillis and delivers one chunk.
#include <cstdint>
#include <string>

#include "engine/os/Socket.h"

class TcpClient {
public:
    TcpClient() = default;
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    bool isOpen() const { return socket_ != os::kNoSocket; }
    int32_t maxConnections() const { return 1; }
    // Shuts the connection down both ways and closes it.
    void close();

    // Address in network byte order, port in host order. Any earlier
    // connection is closed first; a failure leaves the client closed.
    bool connect(uint32_t address, uint16_t port);
    // Dotted IPv4 text; an unreadable text becomes 255.255.255.255.
    bool connectDotted(const char* text, uint16_t port);
    // First IPv4 address of the host, port 80.
    bool connectHost(const char* name);

    // Sends the whole string. Null or empty: true, nothing sent. Longer
    // than kNetChunkBytes, no connection, a failed connection or bytes
    // left unsent after kNetSendWaitMillis: false. A failure leaves the
    // connection open.
    bool send(const std::string* data);
    // Clears out (may be null), waits for data and takes one chunk: true
    // with the bytes. False when nothing came; a closed or failed
    // connection is closed here.
    bool poll(std::string* out);

private:
    bool connectOpened(uint32_t address, uint16_t port);

    os::SocketHandle socket_ = os::kNoSocket;
};
