// How a connection ends, as a real peer on 127.0.0.1 sees it: an orderly end
// of the stream after every byte when the backlog was all written, a reset
// (the peer's read fails) when the close had to drop backlog bytes. Client
// close and destruction, server disconnect, close and destruction, and a
// poll that sees the peer end its side.
#include <gtest/gtest.h>
#include <errno.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/NetTestUtil.h"

using namespace nettest;

namespace {

// What a peer read once it started reading, and how the stream ended.
struct Ending {
    std::string bytes;
    enum Kind { End, Reset, OtherError, Timeout } kind = Timeout;
};

const char* kindName(Ending::Kind k) {
    switch (k) {
        case Ending::End: return "end of stream";
        case Ending::Reset: return "reset";
        case Ending::OtherError: return "other error";
        case Ending::Timeout: return "nothing within 10 s";
    }
    return "?";
}

// Reads a socket made by hand until the stream ends, fails, or 10 s pass.
Ending readToEnd(int fd) {
    Ending e;
    char buf[65536];
    const int64_t end = realMillis() + 10000;
    while (realMillis() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            e.bytes.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        e.kind = n == 0 ? Ending::End : errno == ECONNRESET ? Ending::Reset : Ending::OtherError;
        break;
    }
    return e;
}

// Reads on a thread of its own from start() on.
class PeerReader {
public:
    explicit PeerReader(int fd) : fd_(fd) {}
    ~PeerReader() {
        if (thread_.joinable()) thread_.join();
    }
    PeerReader(const PeerReader&) = delete;
    PeerReader& operator=(const PeerReader&) = delete;
    void start() {
        thread_ = std::thread([this] { ending_ = readToEnd(fd_); });
    }
    Ending finish() {
        if (!thread_.joinable()) start();
        thread_.join();
        return ending_;
    }

private:
    int fd_;
    std::thread thread_;
    Ending ending_;
};

// A peer that holds little: the engine's side then keeps its backlog while
// the peer does not read, whatever the system's buffer tuning.
constexpr int kSmallReceiveBuffer = 4096;

enum class How { ClientClose, ClientDestroyed, ServerDisconnect, ServerClose, ServerDestroyed, PeerEndsItsSide };
const char* howName(How h) {
    switch (h) {
        case How::ClientClose: return "client close";
        case How::ClientDestroyed: return "client destroyed";
        case How::ServerDisconnect: return "server disconnect";
        case How::ServerClose: return "server close";
        case How::ServerDestroyed: return "server destroyed";
        case How::PeerEndsItsSide: return "server poll sees the peer's end";
    }
    return "?";
}
bool isClient(How h) { return h == How::ClientClose || h == How::ClientDestroyed; }

enum class Load {
    Few,           // three chunks: the system takes them at once
    DrainedClose,  // a full backlog that the peer reads during the close
    Dropped,       // a full backlog that the peer reads only after the close
};
const char* loadName(Load l) {
    switch (l) {
        case Load::Few: return "three chunks";
        case Load::DrainedClose: return "full backlog, read during the close";
        case Load::Dropped: return "full backlog, read after the close";
    }
    return "?";
}

}  // namespace

TEST(CloseEnding, ResetWhenBacklogBytesAreDroppedElseAnOrderlyEnd) {
    ASSERT_EQ(Network::start(), 1);
    struct Case {
        How how;
        Load load;
    };
    std::vector<Case> cases;
    for (How how : {How::ClientClose, How::ClientDestroyed, How::ServerDisconnect, How::ServerClose,
                    How::ServerDestroyed, How::PeerEndsItsSide})
        for (Load load : {Load::Few, Load::DrainedClose, Load::Dropped})
            if (how != How::PeerEndsItsSide || load != Load::DrainedClose) cases.push_back({how, load});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(howName(c.how)) + ", " + loadName(c.load));
        auto server = std::make_unique<TcpServer>();
        auto client = std::make_unique<TcpClient>();
        const int receiveBuffer = c.load == Load::Dropped ? kSmallReceiveBuffer : 0;
        RawListener listener(receiveBuffer);
        int fd = -1;
        if (isClient(c.how)) {
            ASSERT_TRUE(client->connect(loopback(), listener.port()));
            fd = listener.accept();
        } else {
            ASSERT_TRUE(server->listen(0));
            fd = rawConnect(server->port(), receiveBuffer);
            ASSERT_TRUE(serverPollUntil(*server, [&] { return server->isConnected(1); }));
        }
        ASSERT_GE(fd, 0);
        auto send = [&](const std::string& chunk) {
            return isClient(c.how) ? client->send(&chunk) : server->send(&chunk, 1);
        };

        // Numbered chunks until one is refused (the backlog is full) or, for
        // the light load, three.
        std::string taken;
        for (uint32_t seq = 0; seq < 2000; ++seq) {
            const std::string chunk = pattern(kNetChunkBytes, seq + 1);
            if (!send(chunk)) break;
            taken += chunk;
            if (c.load == Load::Few && seq == 2) break;
        }
        if (c.load == Load::Few) {
            ASSERT_EQ(taken.size(), 3 * kNetChunkBytes);
        } else {
            ASSERT_GT(taken.size(), kNetSendBacklogBytes);  // it filled and was refused
        }

        PeerReader peer(fd);
        if (c.load == Load::DrainedClose) peer.start();
        switch (c.how) {
            case How::ClientClose: client->close(); break;
            case How::ClientDestroyed: client.reset(); break;
            case How::ServerDisconnect: server->disconnect(1); break;
            case How::ServerClose: server->close(); break;
            case How::ServerDestroyed: server.reset(); break;
            case How::PeerEndsItsSide:
                ASSERT_EQ(shutdown(fd, SHUT_WR), 0);
                ASSERT_TRUE(serverPollUntil(*server, [&] { return !server->isConnected(1); }));
                break;
        }
        if (isClient(c.how) && client) {
            EXPECT_FALSE(client->isOpen());
        }
        if (!isClient(c.how) && server) {
            EXPECT_FALSE(server->isConnected(1));
        }

        const Ending e = peer.finish();
        close(fd);
        if (c.load == Load::Dropped) {
            EXPECT_STREQ(kindName(e.kind), kindName(Ending::Reset));
            EXPECT_LT(e.bytes.size(), taken.size());
            EXPECT_TRUE(taken.compare(0, e.bytes.size(), e.bytes) == 0) << "what came is a prefix of what was sent";
        } else {
            EXPECT_STREQ(kindName(e.kind), kindName(Ending::End));
            EXPECT_EQ(e.bytes.size(), taken.size());
            EXPECT_TRUE(e.bytes == taken);
        }
    }
}
