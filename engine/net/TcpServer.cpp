/*
 * Runs a listener and its clients, mostly from poll, which receives data, notices ended
 * connections and accepts new ones. clients_ and backlogs_ are parallel arrays: client n uses
 * index n - 1 in both, and kNoSocket marks a free slot, whose backlog is empty. send never frees a
 * slot, so a failed connection keeps its number until poll, disconnect or close drops it.
 */
#include "engine/net/TcpServer.h"

#include "engine/net/Network.h"

TcpServer::TcpServer() : listener_(os::kNoSocket) {
    for (os::SocketHandle& c : clients_) c = os::kNoSocket;
}

TcpServer::~TcpServer() { close(); }

void TcpServer::close() {
    // The clients share one wait of kNetCloseFlushMillis, so 32 full backlogs hold up the close no
    // longer than one.
    drainBacklogs(backlogs_, clients_, kMaxClients, kNetCloseFlushMillis);
    dropAll();
}

void TcpServer::dropAll() {
    for (int i = 0; i < kMaxClients; ++i) drop(i);
    os::socketClose(listener_);
    listener_ = os::kNoSocket;
}

void TcpServer::drop(int i) {
    closeConnection(clients_[i], &backlogs_[i]);
    clients_[i] = os::kNoSocket;
}

void TcpServer::disconnect(uint16_t n) {
    if (n < 1 || n > kMaxClients) return;
    drainBacklogs(&backlogs_[n - 1], &clients_[n - 1], 1, kNetCloseFlushMillis);
    drop(n - 1);
}

bool TcpServer::isConnected(uint32_t n) const {
    // The lower bound is tested first: for n = 0 the index n - 1 would wrap round to 4294967295.
    return n >= 1 && n <= static_cast<uint32_t>(kMaxClients) && clients_[n - 1] != os::kNoSocket;
}

bool TcpServer::listen(uint16_t port) {
    os::socketClose(listener_);
    listener_ = os::kNoSocket;
    os::SocketHandle s = os::socketOpenTcp();
    if (s == os::kNoSocket) return false;
    if (!os::socketBindListener(s, port) || !os::socketListen(s, 5)) {
        os::socketClose(s);
        return false;
    }
    listener_ = s;
    return true;
}

uint16_t TcpServer::port() const { return listener_ == os::kNoSocket ? 0 : os::socketLocalPort(listener_); }

bool TcpServer::send(const std::string* data, uint32_t n) {
    if (data == nullptr || data->empty()) return true;
    if (data->size() > kNetChunkBytes || !isConnected(n)) return false;
    return backlogs_[n - 1].send(clients_[n - 1], data->data(), data->size());
}

void TcpServer::accept() {
    os::SocketHandle c = os::socketAccept(listener_);
    if (c == os::kNoSocket) return;
    for (os::SocketHandle& slot : clients_) {
        if (slot == os::kNoSocket) {
            slot = c;
            return;
        }
    }
    // Accepted all the same: left pending, it would keep the listener readable and end later waits
    // at once.
    os::socketClose(c);  // every slot is taken
}

uint32_t TcpServer::poll(std::string* out) {
    if (out != nullptr) out->clear();
    if (listener_ == os::kNoSocket) return 0;

    // The listener first, then the open clients in slot order.
    os::SocketHandle set[1 + kMaxClients];
    SendBacklog* backlogOf[1 + kMaxClients];
    int slotOf[1 + kMaxClients];
    bool readable[1 + kMaxClients] = {};
    size_t count = 0;
    set[count] = listener_;
    backlogOf[count] = nullptr;
    slotOf[count++] = -1;
    for (int i = 0; i < kMaxClients; ++i) {
        if (clients_[i] == os::kNoSocket) continue;
        set[count] = clients_[i];
        backlogOf[count] = &backlogs_[i];
        slotOf[count++] = i;
    }

    switch (waitReadableWriting(set, backlogOf, readable, count, kNetPollWaitMillis)) {
        case os::SocketWait::Failed: dropAll(); return 0;
        case os::SocketWait::Timeout:
        case os::SocketWait::Interrupted: return 0;
        case os::SocketWait::Ready: break;
    }

    char buffer[kNetChunkBytes];
    for (size_t k = 1; k < count; ++k) {
        if (!readable[k]) continue;
        int i = slotOf[k];
        int64_t n = os::socketReceive(clients_[i], buffer, sizeof(buffer));
        if (n > 0) {
            if (out != nullptr) out->assign(buffer, static_cast<size_t>(n));
            // One call delivers one chunk: with clients 2 and 5 readable this returns 2, and
            // client 5's bytes wait for a later poll.
            return static_cast<uint32_t>(i + 1);
        }
        // The scan goes on after a drop, and the slot freed here can be taken by accept below in
        // the same poll.
        if (n != os::kReceiveNoData) drop(i);
    }
    if (readable[0]) accept();
    return 0;
}
