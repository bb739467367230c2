// Sends that never wait: what the system cannot take is kept per connection
// and written by later sends, polls and the close; a chunk goes into the
// stream whole or not at all. Real sockets on 127.0.0.1; peers that do not
// read are sockets made by hand, read later from threads of the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/NetTestUtil.h"

using namespace nettest;

namespace {

// A full chunk that names itself: its number, then bytes of that number.
std::string numberedChunk(uint32_t seq) {
    std::string c = pattern(kNetChunkBytes, seq);
    for (int i = 0; i < 4; ++i) c[static_cast<size_t>(i)] = static_cast<char>(seq >> (8 * i));
    return c;
}

// Sends numbered chunks and remembers which ones the send took.
class ChunkSender {
public:
    template <class Send>
    bool sendNext(Send send) {
        const uint32_t seq = static_cast<uint32_t>(taken_.size());
        const std::string chunk = numberedChunk(seq);
        const bool ok = send(chunk);
        taken_.push_back(ok);
        if (ok) takenBytes_ += chunk.size();
        return ok;
    }
    size_t sends() const { return taken_.size(); }
    size_t refused() const { return static_cast<size_t>(std::count(taken_.begin(), taken_.end(), false)); }
    size_t takenBytes() const { return takenBytes_; }
    // Number of the first refused send, or sends() when none was refused.
    size_t firstRefused() const {
        return static_cast<size_t>(std::find(taken_.begin(), taken_.end(), false) - taken_.begin());
    }
    // The stream the peer must see: the taken chunks in order, nothing else.
    std::string expected() const {
        std::string all;
        for (size_t seq = 0; seq < taken_.size(); ++seq)
            if (taken_[seq]) all += numberedChunk(static_cast<uint32_t>(seq));
        return all;
    }

private:
    std::vector<bool> taken_;
    size_t takenBytes_ = 0;
};

// Names the first chunk where two streams of numbered chunks part.
std::string firstDifference(const std::string& got, const std::string& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    if (i == got.size() && i == want.size()) return "none";
    auto seqAt = [](const std::string& s, size_t chunkStart) {
        uint32_t seq = 0;
        for (size_t k = 0; k < 4 && chunkStart + k < s.size(); ++k)
            seq |= static_cast<uint32_t>(static_cast<uint8_t>(s[chunkStart + k])) << (8 * k);
        return seq;
    };
    const size_t start = i / kNetChunkBytes * kNetChunkBytes;
    return "byte " + std::to_string(i) + " of " + std::to_string(got.size()) + " (want " + std::to_string(want.size()) +
           "): got chunk " + std::to_string(seqAt(got, start)) + ", want chunk " + std::to_string(seqAt(want, start));
}

// Durations of many calls of one kind. A waiting call shows in the median
// (it waits every time) or in the 99th percentile (it waits now and then);
// the longest is bounded far above any one scheduling delay.
class Durations {
public:
    void add(int64_t us) { us_.push_back(us); }
    size_t count() const { return us_.size(); }
    // The q-quantile in milliseconds, 0 <= q <= 1; 0 when there is none.
    double millisAt(double q) const {
        if (us_.empty()) return 0;
        std::vector<int64_t> sorted = us_;
        const size_t k = static_cast<size_t>(q * static_cast<double>(sorted.size() - 1));
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
        return static_cast<double>(sorted[k]) / 1000.0;
    }
    std::string describe() const {
        char text[96];
        std::snprintf(text, sizeof text, "median %.3f ms, 99%% %.3f ms, longest %.3f ms", millisAt(0.5), millisAt(0.99),
                      millisAt(1));
        return text;
    }

private:
    std::vector<int64_t> us_;
};

// A socket made by hand that reads nothing until start(), then reads on a
// thread of its own until the peer closes (or 30 s pass).
class LateReader {
public:
    explicit LateReader(int fd) : fd_(fd) {}
    ~LateReader() {
        stop();
        if (fd_ >= 0) close(fd_);
    }
    LateReader(const LateReader&) = delete;
    LateReader& operator=(const LateReader&) = delete;

    void start() {
        thread_ = std::thread([this] {
            std::vector<char> buf(65536);
            const int64_t end = realMillis() + 30000;
            while (realMillis() < end) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
                ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
                if (n <= 0) break;
                data_.append(buf.data(), static_cast<size_t>(n));
                count_.store(data_.size());
            }
            done_.store(true);
        });
    }
    // Waits at most ms until the reader has read at least n bytes.
    bool waitFor(size_t n, int ms) const {
        const int64_t end = realMillis() + ms;
        while (count_.load() < n && !done_.load() && realMillis() < end) napMillis(1);
        return count_.load() >= n;
    }
    size_t count() const { return count_.load(); }
    bool done() const { return done_.load(); }
    // Waits at most ms for the peer's close; then the bytes read.
    const std::string& finish(int ms) {
        const int64_t end = realMillis() + ms;
        while (!done_.load() && realMillis() < end) napMillis(1);
        stop();
        return data_;
    }

private:
    void stop() {
        if (!thread_.joinable()) return;
        shutdown(fd_, SHUT_RD);  // ends a read still going on
        thread_.join();
    }

    int fd_;
    std::thread thread_;
    std::string data_;
    std::atomic<size_t> count_{0};
    std::atomic<bool> done_{false};
};

class Backlog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Network::start(), 1);
        ASSERT_TRUE(server.listen(0));
    }

    // Connects a socket made by hand into server slot n.
    int rawInto(uint32_t n) {
        int fd = rawConnect(server.port());
        if (fd >= 0 && !serverPollUntil(server, [&] { return server.isConnected(n); })) {
            close(fd);
            return -1;
        }
        return fd;
    }

    TcpServer server;
};

// Enough sends to fill the system's buffers and the backlog of a peer that
// does not read.
constexpr size_t kFillSends = 2000;

// Sends to every peer until neither the system nor a backlog takes more for
// 100 ms: a peer's system opens its window once more some tens of
// milliseconds after it first closed it, and a close would then find less to
// wait for. True when it got there.
bool fillUp(const std::vector<std::function<bool(const std::string&)>>& sends) {
    std::vector<ChunkSender> senders(sends.size());
    int quietRounds = 0;
    for (int round = 0; round < 300 && quietRounds < 10; ++round) {
        bool took = false;
        for (size_t i = 0; i < sends.size(); ++i) {
            while (senders[i].sendNext(sends[i])) took = true;
            if (senders[i].sends() >= kFillSends) return false;
        }
        quietRounds = took ? 0 : quietRounds + 1;
        napMillis(10);
    }
    return quietRounds >= 10;
}

}  // namespace

// Client 1 never reads while the server sends it full chunks as fast as it
// can for 5 s; client 2's echo round trips through the same server stay
// quick. Then client 1 reads: exactly the chunks whose sends returned true.
TEST_F(Backlog, APeerThatNeverReadsHoldsUpNothing) {
    const int fd = rawInto(1);
    ASSERT_GE(fd, 0);
    LateReader stalled(fd);
    TcpClient echo;
    ASSERT_TRUE(connectInto(server, echo, 2));

    std::atomic<bool> echoDone{false};
    Durations roundTrips;
    bool echoOk = true;
    std::thread echoer([&] {
        const int64_t end = realMillis() + 5000;
        for (uint32_t i = 0; realMillis() < end && echoOk; ++i) {
            const std::string msg = "round trip " + std::to_string(i);
            const int64_t start = realMicros();
            echoOk = echo.send(&msg);
            std::string back, chunk;
            while (echoOk && back.size() < msg.size() && realMicros() - start < 5000000)
                if (echo.poll(&chunk)) back += chunk;
            echoOk = echoOk && back == msg;
            roundTrips.add(realMicros() - start);
        }
        echoDone.store(true);
    });

    ChunkSender sender;
    Durations sends;
    std::string got;
    while (!echoDone.load()) {
        sender.sendNext([&](const std::string& c) {
            const int64_t start = realMicros();
            const bool ok = server.send(&c, 1);
            sends.add(realMicros() - start);
            return ok;
        });
        const uint32_t from = server.poll(&got);
        if (from == 2) EXPECT_TRUE(server.send(&got, 2));
        else if (from != 0) ADD_FAILURE() << "data from client " << from;
    }
    echoer.join();

    std::printf("%zu sends to the stalled peer (%zu refused): %s\n%zu round trips: %s\n", sender.sends(),
                sender.refused(), sends.describe().c_str(), roundTrips.count(), roundTrips.describe().c_str());
    EXPECT_TRUE(echoOk);
    EXPECT_GT(roundTrips.count(), 50u);
    // A poll that waits out its 16 ms with data at hand breaks the median; a
    // send that waits, now and then, the 99th percentile; a stall of a second
    // the longest, which leaves room for a loaded machine.
    EXPECT_LT(roundTrips.millisAt(0.5), 5.0) << roundTrips.describe();
    EXPECT_LT(roundTrips.millisAt(0.99), 50.0) << roundTrips.describe();
    EXPECT_LT(roundTrips.millisAt(1), 500.0) << roundTrips.describe();
    EXPECT_LT(sends.millisAt(0.99), 5.0) << sends.describe();
    EXPECT_LT(sends.millisAt(1), 500.0) << sends.describe();
    // The system's buffers and a full backlog took chunks before the first
    // refusal; then nearly every send is refused while nobody reads.
    EXPECT_GE(sender.firstRefused(), kNetSendBacklogBytes / kNetChunkBytes);
    EXPECT_GT(sender.refused(), sender.sends() / 2);
    EXPECT_TRUE(server.isConnected(1));

    // Now it reads; the server's polls write the backlog.
    stalled.start();
    const int64_t end = realMillis() + 20000;
    while (stalled.count() < sender.takenBytes() && realMillis() < end) server.poll(nullptr);
    server.disconnect(1);
    const std::string& received = stalled.finish(5000);
    EXPECT_EQ(received.size(), sender.takenBytes());
    EXPECT_TRUE(received == sender.expected()) << firstDifference(received, sender.expected());
}

// The engine's server stops reading the engine's client for 2 s, then
// drains while the client, on a thread of its own, goes on sending for
// another second: every chunk the client's sends took arrives once, whole
// and in order.
TEST_F(Backlog, APeerThatStopsReadingThenDrainsLosesNothing) {
    TcpClient client;
    ASSERT_TRUE(connectInto(server, client, 1));
    ChunkSender sender;
    size_t refusedWhileStalled = 0, takenWhileStalled = 0;
    std::atomic<bool> stalled{true}, sending{true}, drained{false};
    std::atomic<size_t> takenBytes{0};
    std::thread writer([&] {
        auto send = [&](const std::string& c) { return client.send(&c); };
        const int64_t stallEnd = realMillis() + 2000;
        while (realMillis() < stallEnd) {
            sender.sendNext(send);
            napMillis(1);
        }
        refusedWhileStalled = sender.refused();
        takenWhileStalled = sender.takenBytes();
        stalled.store(false);
        const int64_t sendEnd = realMillis() + 1000;
        while (realMillis() < sendEnd) {
            sender.sendNext(send);
            napMillis(1);
        }
        takenBytes.store(sender.takenBytes());
        sending.store(false);
        // Polls write what is left of the backlog.
        const int64_t end = realMillis() + 20000;
        while (!drained.load() && realMillis() < end) client.poll(nullptr);
    });

    while (stalled.load()) napMillis(1);
    std::string received, chunk;
    const int64_t end = realMillis() + 20000;
    while ((sending.load() || received.size() < takenBytes.load()) && realMillis() < end) {
        const uint32_t from = server.poll(&chunk);
        if (from == 1) received += chunk;
        else if (from != 0) ADD_FAILURE() << "data from client " << from;
    }
    drained.store(true);
    writer.join();

    EXPECT_GT(refusedWhileStalled, 0u);
    EXPECT_GT(sender.takenBytes(), takenWhileStalled);  // taken again once drained
    EXPECT_EQ(received.size(), sender.takenBytes());
    EXPECT_TRUE(received == sender.expected()) << firstDifference(received, sender.expected());
    EXPECT_TRUE(client.isOpen());
}

// A reader with a small buffer makes most writes partial: the chunks still
// arrive whole and in order, the refused ones tried again after a poll.
TEST_F(Backlog, PartialWritesCompleteEveryChunk) {
    RawListener listener(4096);
    ASSERT_NE(listener.port(), 0);
    TcpClient client;
    ASSERT_TRUE(client.connect(loopback(), listener.port()));
    const int fd = listener.accept();
    ASSERT_GE(fd, 0);
    LateReader reader(fd);
    reader.start();

    const size_t chunks = 300;
    std::string data;
    for (size_t i = 0; i < chunks; ++i) data += numberedChunk(static_cast<uint32_t>(i));
    size_t refusals = 0;
    for (size_t i = 0; i < chunks; ++i) {
        const std::string chunk = data.substr(i * kNetChunkBytes, kNetChunkBytes);
        int tries = 0;
        while (!client.send(&chunk) && ++tries < 1000) {
            ++refusals;
            client.poll(nullptr);
        }
        ASSERT_LT(tries, 1000) << "chunk " << i;
    }
    // Polls write the rest of the backlog.
    const int64_t end = realMillis() + 20000;
    while (reader.count() < data.size() && realMillis() < end) client.poll(nullptr);
    client.close();
    const std::string& received = reader.finish(5000);
    std::printf("%zu refused sends\n", refusals);
    EXPECT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data) << firstDifference(received, data);
}

// A close writes the backlog to a peer that reads again, as long as that
// takes no more than the close's bound: client close, server disconnect
// and server close alike.
TEST_F(Backlog, CloseWritesWhatIsLeft) {
    enum class How { ClientClose, ServerDisconnect, ServerClose };
    for (How how : {How::ClientClose, How::ServerDisconnect, How::ServerClose}) {
        SCOPED_TRACE(static_cast<int>(how));
        if (!server.isListening()) {
            ASSERT_TRUE(server.listen(0));
        }
        RawListener listener;
        TcpClient client;
        std::unique_ptr<LateReader> reader;
        std::function<bool(const std::string&)> send;
        int fd = -1;
        if (how == How::ClientClose) {
            ASSERT_TRUE(client.connect(loopback(), listener.port()));
            fd = listener.accept();
            send = [&](const std::string& c) { return client.send(&c); };
        } else {
            fd = rawInto(1);
            send = [&](const std::string& c) { return server.send(&c, 1); };
        }
        ASSERT_GE(fd, 0);
        reader = std::make_unique<LateReader>(fd);
        ChunkSender sender;
        while (sender.refused() == 0 && sender.sends() < kFillSends) sender.sendNext(send);
        ASSERT_EQ(sender.refused(), 1u);  // the backlog is full

        reader->start();
        ASSERT_TRUE(reader->waitFor(1, 5000));
        if (how == How::ClientClose) client.close();
        if (how == How::ServerDisconnect) server.disconnect(1);
        if (how == How::ServerClose) server.close();
        const std::string& received = reader->finish(5000);
        EXPECT_EQ(received.size(), sender.takenBytes());
        EXPECT_TRUE(received == sender.expected()) << firstDifference(received, sender.expected());
    }
}

// Peers that never read: a close gives up on their backlogs after its
// bound, for all of a server's clients together. Each close is timed three
// times and the shortest counts: a close that waits too long does so every
// time, a scheduling delay once.
TEST_F(Backlog, CloseGivesUpWithinItsBound) {
    constexpr uint32_t kStalled = 4;
    constexpr int kTries = 3;
    int64_t serverClose = INT64_MAX, clientClose = INT64_MAX;
    for (int t = 0; t < kTries; ++t) {
        SCOPED_TRACE(t);
        if (!server.isListening()) {
            ASSERT_TRUE(server.listen(0));
        }
        std::vector<std::unique_ptr<LateReader>> peers;
        for (uint32_t n = 1; n <= kStalled; ++n) {
            const int fd = rawInto(n);
            ASSERT_GE(fd, 0);
            peers.push_back(std::make_unique<LateReader>(fd));
        }
        std::vector<std::function<bool(const std::string&)>> sends;
        for (uint32_t n = 1; n <= kStalled; ++n)
            sends.push_back([this, n](const std::string& c) { return server.send(&c, n); });
        ASSERT_TRUE(fillUp(sends));
        int64_t start = realMillis();
        server.close();
        serverClose = std::min(serverClose, realMillis() - start);

        RawListener listener;
        std::unique_ptr<LateReader> peer;
        {
            TcpClient client;
            ASSERT_TRUE(client.connect(loopback(), listener.port()));
            const int fd = listener.accept();
            ASSERT_GE(fd, 0);
            peer = std::make_unique<LateReader>(fd);
            ASSERT_TRUE(fillUp({[&](const std::string& c) { return client.send(&c); }}));
            start = realMillis();
        }  // destruction closes
        clientClose = std::min(clientClose, realMillis() - start);
    }

    std::printf("shortest of %d: server close %lld ms, client close %lld ms\n", kTries,
                static_cast<long long>(serverClose), static_cast<long long>(clientClose));
    // One bound for all four (one each would take four times as long), with
    // room for a loaded machine.
    EXPECT_LT(serverClose, kNetCloseFlushMillis + 150);
    EXPECT_LT(clientClose, kNetCloseFlushMillis + 150);
}
