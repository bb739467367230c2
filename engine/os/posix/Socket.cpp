// POSIX backend of engine/os/Socket.h: IPv4 TCP sockets, and the host wait
// under engine/os/Socket.cpp (Backend.h).
// Depends on: BSD sockets, poll, getaddrinfo, MSG_NOSIGNAL (Linux) against
// SIGPIPE.
#include "engine/os/Socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include "engine/os/Backend.h"

namespace os {
namespace {

// Each call turns its SocketHandle back into a descriptor with fdOf, makes its system call and
// reduces errno to a small result. The started flag gates only the opening of sockets; those
// already open work on without it. A server opens, binds with socketBindListener, listens and
// accepts; a client opens, may bind with socketBindAny, and connects. Sends and receives return at
// once, so callers pause in socketWait and then try again.
std::atomic<bool> g_started{false};

// Bounds the retries of calls that a signal may interrupt.
constexpr int kMaxInterruptions = 1000;

// The range is checked before the narrowing, so an out-of-range handle cannot turn into some other
// descriptor. Callers treat -1 as no socket.
int fdOf(SocketHandle s) { return (s >= 0 && s <= INT_MAX) ? static_cast<int>(s) : -1; }

// The address is already in network byte order and is stored as it is; the port comes in host
// order and is swapped here.
sockaddr_in ipv4(uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port = htons(port);
    return a;
}

bool bindAny(int fd, uint16_t port) {
    sockaddr_in a = ipv4(htonl(INADDR_ANY), port);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0;
}

// Waits for an interrupted connect to finish and reports its outcome.
bool finishConnect(int fd) {
    pollfd p{fd, POLLOUT, 0};
    int r = -1;
    for (int i = 0; i < kMaxInterruptions; ++i) {
        // No timeout of its own: the wait lasts until the kernel ends the connection attempt, even
        // under the manual clock.
        r = ::poll(&p, 1, -1);
        if (r >= 0 || errno != EINTR) break;
    }
    if (r != 1) return false;
    int err = 0;
    socklen_t len = sizeof(err);
    // Writable only means the attempt has ended. SO_ERROR tells how: 0 is connected, anything else
    // is the reason it failed.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return false;
    return err == 0;
}

}  // namespace

bool socketsStart() {
    g_started.store(true);
    return true;
}

// Sockets that are open stay open; only socketOpenTcp refuses from here on.
void socketsStop() { g_started.store(false); }

bool socketsStarted() { return g_started.load(); }

SocketHandle socketOpenTcp() {
    if (!g_started.load()) return kNoSocket;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return fd < 0 ? kNoSocket : static_cast<SocketHandle>(fd);
}

// The shutdown comes before the close because it ends the connection even if another descriptor
// still refers to the same socket.
void socketClose(SocketHandle s) {
    int fd = fdOf(s);
    if (fd < 0) return;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

void socketReset(SocketHandle s) {
    int fd = fdOf(s);
    if (fd < 0) return;
    // A linger of zero makes close send a reset and drop the unsent bytes.
    linger off{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof(off));
    ::close(fd);
}

bool socketBindAny(SocketHandle s, uint16_t port) {
    int fd = fdOf(s);
    if (fd < 0) return false;
    if (port == 0) {
        // Leave the choice of port to connect, which picks it per
        // destination: a port bound here would stay taken for every
        // destination until its TIME_WAIT ends, and many short
        // connections would run out of ports.
        int on = 1;
        // A refusal is ignored: the bind still succeeds without the option, but then takes its
        // port at once.
        setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof(on));
    }
    return bindAny(fd, port);
}

bool socketBindListener(SocketHandle s, uint16_t port) {
    int fd = fdOf(s);
    if (fd < 0) return false;
    // The port can be bound again while connections of an earlier listener
    // are still open or linger in TIME_WAIT, as other systems allow by
    // default. Two listeners on one port stay impossible.
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) return false;
    return bindAny(fd, port);
}

bool socketListen(SocketHandle s, int backlog) {
    int fd = fdOf(s);
    if (fd < 0) return false;
    int flags = fcntl(fd, F_GETFL);
    // Non-blocking, because a client may vanish between the wait that reported it and the accept,
    // which would then block until the next one came.
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    return ::listen(fd, backlog) == 0;
}

bool socketConnect(SocketHandle s, uint32_t address, uint16_t port) {
    int fd = fdOf(s);
    if (fd < 0) return false;
    sockaddr_in a = ipv4(address, port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0) return true;
    // An interrupted connect goes on in the background; wait for it.
    if (errno == EINTR || errno == EINPROGRESS) return finishConnect(fd);
    return false;
}

SocketHandle socketAccept(SocketHandle listener) {
    int fd = fdOf(listener);
    if (fd < 0) return kNoSocket;
    for (int i = 0; i < kMaxInterruptions; ++i) {
        // On Linux the accepted socket does not inherit O_NONBLOCK, so socketReceive and
        // socketSend pass MSG_DONTWAIT on each call.
        int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) return static_cast<SocketHandle>(c);
        if (errno != EINTR) break;
    }
    return kNoSocket;
}

uint16_t socketLocalPort(SocketHandle s) {
    int fd = fdOf(s);
    if (fd < 0) return 0;
    sockaddr_in a{};
    socklen_t len = sizeof(a);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return 0;
    return ntohs(a.sin_port);
}

int64_t socketReceive(SocketHandle s, void* buffer, size_t capacity) {
    int fd = fdOf(s);
    if (fd < 0 || buffer == nullptr) return kReceiveError;
    // A zero-length recv returns 0, which would be taken below for the peer having closed.
    if (capacity == 0) return kReceiveNoData;
    ssize_t n = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
    if (n > 0) return static_cast<int64_t>(n);
    if (n == 0) return kReceiveClosed;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kReceiveNoData;
    return kReceiveError;
}

int64_t socketSend(SocketHandle s, const void* data, size_t size) {
    int fd = fdOf(s);
    if (fd < 0 || (data == nullptr && size > 0)) return kSendFailed;
    if (size == 0) return 0;
    for (int i = 0; i < kMaxInterruptions; ++i) {
        // MSG_NOSIGNAL makes a closed peer an error instead of a SIGPIPE. The send may be partial:
        // with 1000 bytes given and room for 300 it returns 300, and the caller sends the rest
        // later.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return static_cast<int64_t>(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        if (errno != EINTR) return kSendFailed;
    }
    // Interrupted each time: reported like a full send buffer, so the caller tries again.
    return 0;
}

namespace host {

SocketWait socketWait(SocketWaitEntry* entries, size_t count, int32_t timeoutMs) {
    if (count > kMaxWaitSockets || (count > 0 && entries == nullptr)) return SocketWait::Failed;
    pollfd fds[kMaxWaitSockets];
    for (size_t i = 0; i < count; ++i) {
        entries[i].found = 0;
        fds[i].fd = fdOf(entries[i].socket);
        if (fds[i].fd < 0) return SocketWait::Failed;
        fds[i].events = static_cast<short>(((entries[i].wanted & kSocketReadable) ? POLLIN : 0) |
                                           ((entries[i].wanted & kSocketWritable) ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    int r = ::poll(fds, static_cast<nfds_t>(count), timeoutMs > 0 ? timeoutMs : 0);
    if (r < 0) return errno == EINTR ? SocketWait::Interrupted : SocketWait::Failed;
    if (r == 0) return SocketWait::Timeout;
    for (size_t i = 0; i < count; ++i) {
        const short ev = fds[i].revents;
        const bool failed = (ev & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        uint8_t found = 0;
        if (failed || (ev & POLLIN)) found |= kSocketReadable;
        if (failed || (ev & POLLOUT)) found |= kSocketWritable;
        entries[i].found = found & entries[i].wanted;
    }
    return SocketWait::Ready;
}

}  // namespace host

uint32_t socketParseDotted(const char* text) {
    if (text == nullptr) return kAddressNone;
    in_addr a{};
    // inet_aton also takes short forms: "127.1" gives 127.0.0.1.
    if (inet_aton(text, &a) == 0) return kAddressNone;
    return a.s_addr;
}

bool socketResolveHost(const char* name, uint32_t* address) {
    if (name == nullptr || address == nullptr) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo would list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0 || list == nullptr) return false;
    bool found = false;
    for (addrinfo* it = list; it != nullptr; it = it->ai_next) {
        if (it->ai_family == AF_INET && it->ai_addr != nullptr && it->ai_addrlen >= sizeof(sockaddr_in)) {
            *address = reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr.s_addr;
            found = true;
            break;
        }
    }
    freeaddrinfo(list);
    return found;
}

}  // namespace os
