/*
 * Keeps one outgoing connection, with the bytes the system has not taken yet parked in backlog_.
 * The connect variants first close the earlier connection, then share connectOpened, which sets
 * socket_ only once the new socket is connected. Afterwards send and poll both push the backlog,
 * but of the two only poll drops a dead connection.
 */
#include "engine/net/TcpClient.h"

#include "engine/net/Network.h"

TcpClient::~TcpClient() { close(); }

void TcpClient::close() {
    if (socket_ == os::kNoSocket) return;
    drainBacklogs(&backlog_, &socket_, 1, kNetCloseFlushMillis);
    drop();
}

void TcpClient::drop() {
    closeConnection(socket_, &backlog_);
    socket_ = os::kNoSocket;
}

bool TcpClient::connectOpened(uint32_t address, uint16_t port) {
    os::SocketHandle s = os::socketOpenTcp();
    if (s == os::kNoSocket) return false;
    if (!os::socketBindAny(s, 0) || !os::socketConnect(s, address, port)) {
        os::socketClose(s);
        return false;
    }
    socket_ = s;
    return true;
}

bool TcpClient::connect(uint32_t address, uint16_t port) {
    close();
    return connectOpened(address, port);
}

bool TcpClient::connectDotted(const char* text, uint16_t port) {
    close();
    if (text == nullptr) return false;
    return connectOpened(os::socketParseDotted(text), port);
}

bool TcpClient::connectHost(const char* name) {
    close();
    uint32_t address = 0;
    if (name == nullptr || !os::socketResolveHost(name, &address)) return false;
    return connectOpened(address, 80);
}

bool TcpClient::send(const std::string* data) {
    // Tested before the socket, so an empty send succeeds even on a closed client.
    if (data == nullptr || data->empty()) return true;
    if (data->size() > kNetChunkBytes || socket_ == os::kNoSocket) return false;
    return backlog_.send(socket_, data->data(), data->size());
}

bool TcpClient::poll(std::string* out) {
    if (out != nullptr) out->clear();
    if (socket_ == os::kNoSocket) return false;
    bool readable = false;
    SendBacklog* backlog = &backlog_;
    switch (waitReadableWriting(&socket_, &backlog, &readable, 1, kNetPollWaitMillis)) {
        case os::SocketWait::Failed: drop(); return false;
        case os::SocketWait::Timeout:
        case os::SocketWait::Interrupted: return false;
        case os::SocketWait::Ready: break;
    }
    if (!readable) return false;
    char buffer[kNetChunkBytes];
    // At most one chunk is taken and the rest stays with the system: 25000 waiting bytes need at
    // least three polls.
    int64_t n = os::socketReceive(socket_, buffer, sizeof(buffer));
    if (n > 0) {
        if (out != nullptr) out->assign(buffer, static_cast<size_t>(n));
        return true;
    }
    // No data keeps the connection; any other result without bytes ends it.
    if (n != os::kReceiveNoData) drop();
    return false;
}
