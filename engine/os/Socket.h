#pragma once
// IPv4 TCP sockets for the engine. Every call returns at once except where
// it says it waits. Sends never raise a signal; receives never block.
#include <cstddef>
#include <cstdint>

namespace os {

using SocketHandle = intptr_t;
constexpr SocketHandle kNoSocket = -1;

// The address that an unreadable dotted text converts to (network order).
constexpr uint32_t kAddressNone = 0xFFFFFFFFu;

// Brings the socket library up or down. Sockets can be created only while
// it is up; sockets already open stay usable after it goes down.
bool socketsStart();
void socketsStop();
bool socketsStarted();

// A new TCP socket, or kNoSocket when the library is down or the system
// refuses one.
SocketHandle socketOpenTcp();
// Shuts both directions down and closes the handle: the peer reads what was
// sent, then the end of the stream. kNoSocket is ignored.
void socketClose(SocketHandle s);
// Closes the handle and ends the connection with a reset: bytes the system
// has not sent yet are dropped, and the peer's next receive fails instead
// of seeing an orderly end. kNoSocket is ignored.
void socketReset(SocketHandle s);
// Binds to every local address and the port (0: the system chooses the
// port when the socket connects).
bool socketBindAny(SocketHandle s, uint16_t port);
// The same for a socket that is to listen: its port may be bound again
// while its accepted connections are open or just closed.
bool socketBindListener(SocketHandle s, uint16_t port);
// Starts listening; accepting on the socket then never blocks.
bool socketListen(SocketHandle s, int backlog);
// Connects to an address in network byte order and a port in host order.
// Waits until the system connects or gives up.
bool socketConnect(SocketHandle s, uint32_t address, uint16_t port);
// One pending connection, or kNoSocket when there is none.
SocketHandle socketAccept(SocketHandle listener);
// The local port the socket is bound to, 0 when unknown.
uint16_t socketLocalPort(SocketHandle s);

// Results of socketReceive besides a byte count above 0.
constexpr int64_t kReceiveClosed = 0;   // the peer closed its end
constexpr int64_t kReceiveNoData = -1;  // nothing to read yet
constexpr int64_t kReceiveError = -2;   // the connection failed
// Reads up to capacity bytes without waiting.
int64_t socketReceive(SocketHandle s, void* buffer, size_t capacity);
// Result of socketSend besides a byte count of 0 or more.
constexpr int64_t kSendFailed = -1;  // the connection failed
// Writes as many of the bytes as the system's buffer takes at once, without
// waiting: the count taken (0 when the buffer is full) or kSendFailed.
int64_t socketSend(SocketHandle s, const void* data, size_t size);

enum class SocketWait {
    Ready,        // at least one socket is ready
    Timeout,      // none became ready in time
    Interrupted,  // a signal ended the wait early
    Failed,       // the wait itself failed
};
// Most sockets one wait takes; a longer list fails the wait.
constexpr size_t kMaxWaitSockets = 256;
// Waits at most timeoutMs for any of count sockets to become readable
// (data, a closed peer, an error or a pending connection). readable[i]
// tells about sockets[i]. Under the manual clock it does not block: a
// wait that finds nothing advances the clock by timeoutMs.
SocketWait socketWaitReadable(const SocketHandle* sockets, bool* readable, size_t count, int32_t timeoutMs);

// What a wait looks for on one socket, and what it found there. A closed
// peer or a failed connection counts as both: the receive or send that
// follows reports it.
constexpr uint8_t kSocketReadable = 1;
constexpr uint8_t kSocketWritable = 2;  // the system takes bytes again
struct SocketWaitEntry {
    SocketHandle socket;
    uint8_t wanted;  // kSocketReadable and/or kSocketWritable
    uint8_t found;   // set by the wait: the wanted ones that hold
};
// socketWaitReadable for a mix of what is wanted of each socket.
SocketWait socketWait(SocketWaitEntry* entries, size_t count, int32_t timeoutMs);

// Dotted IPv4 text to an address in network order; kAddressNone when
// the text is not one.
uint32_t socketParseDotted(const char* text);
// First IPv4 address of a host name, in network order. May wait for the
// system's name lookup.
bool socketResolveHost(const char* name, uint32_t* address);

}  // namespace os
