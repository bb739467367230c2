#pragma once
// One outgoing TCP connection carrying raw byte chunks. Connecting blocks;
// each poll waits at most kNetPollWaitMillis and delivers one chunk. Sends
// never wait: what the system cannot take at once is kept in the
// connection's backlog and written by the following sends and polls.
#include <cstdint>
#include <string>

#include "engine/net/SendBacklog.h"
#include "engine/os/Socket.h"

class TcpClient {
public:
    TcpClient() = default;
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    bool isOpen() const { return socket_ != os::kNoSocket; }
    int32_t maxConnections() const { return 1; }
    // Writes what is left of the backlog, waiting at most
    // kNetCloseFlushMillis for room, then closes: an orderly end of the
    // stream when everything was written, else a reset, so that the peer's
    // next read fails rather than taking the cut stream for a whole one.
    // Destruction closes the same way.
    void close();

    // Address in network byte order, port in host order. Any earlier
    // connection is closed first; a failure leaves the client closed.
    bool connect(uint32_t address, uint16_t port);
    // Dotted IPv4 text; an unreadable text becomes 255.255.255.255.
    bool connectDotted(const char* text, uint16_t port);
    // First IPv4 address of the host, port 80.
    bool connectHost(const char* name);

    // Puts the whole string into the stream without waiting: true when it
    // was written or kept behind the backlog. Null or empty: true, nothing
    // sent. Longer than kNetChunkBytes, no connection, a failed connection
    // or no room for it in the backlog (kNetSendBacklogBytes): false, and
    // no byte of it is sent. A failure leaves the connection open.
    bool send(const std::string* data);
    // Clears out (may be null), waits for data and takes one chunk: true
    // with the bytes. False when nothing came. Before and while it waits
    // it writes what the system takes of the backlog. A closed or failed
    // connection is closed here and its backlog dropped (with a reset when
    // bytes were left, as close() does).
    bool poll(std::string* out);

private:
    bool connectOpened(uint32_t address, uint16_t port);
    // Closes at once (a reset when the backlog is not empty, see close())
    // and drops the backlog.
    void drop();

    os::SocketHandle socket_ = os::kNoSocket;
    SendBacklog backlog_;
};
