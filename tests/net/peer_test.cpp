// The client and the server against peer programs written elsewhere
// (socat and netcat), on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/net/NetTestUtil.h"

using namespace nettest;

namespace {

// gtest builds a new fixture for each test, so each test has its own TempDir object, and a fatal
// failure in SetUp() skips the test body.
class Peer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Network::start(), 1);
        ASSERT_FALSE(dir.path().empty());
    }

    // Sends data in chunks of changing sizes up to the limit.
    static bool sendInChunks(const std::string& data, const std::function<bool(const std::string&)>& send) {
        size_t off = 0;
        for (size_t i = 0; off < data.size(); ++i) {
            // The + 1 keeps the size between 1 and kNetChunkBytes: it is never zero, so the loop
            // always advances, and never above what send() accepts. The min cuts the last chunk to
            // what is left.
            size_t size = std::min(data.size() - off, (i * 4099) % kNetChunkBytes + 1);
            // Every fifth chunk, starting with the first, is a full one; for i = 0 the formula
            // above would give a single byte.
            if (i % 5 == 0) size = std::min(data.size() - off, kNetChunkBytes);
            if (!send(data.substr(off, size))) return false;
            off += size;
        }
        return true;
    }

    TempDir dir;
};

}  // namespace

TEST_F(Peer, ClientTalksToAnEchoPeer) {
    TcpClient client;
    auto echo = startListeningPeer(client, [](uint16_t port) {
        return std::vector<std::string>{"socat", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                                        "PIPE"};
    });
    ASSERT_TRUE(echo);

    const std::string data = pattern(200000, 3);
    std::string back, chunk;
    // Reading the echo between sends keeps the return direction from filling up, which would stop
    // socat from taking more data.
    ASSERT_TRUE(sendInChunks(data, [&](const std::string& c) {
        if (!client.send(&c)) return false;
        if (client.poll(&chunk)) back += chunk;
        return true;
    }));
    // The poll limit turns missing bytes into a failed size check instead of an endless loop.
    for (int i = 0; i < 2000 && back.size() < data.size() && client.isOpen(); ++i)
        if (client.poll(&chunk)) back += chunk;
    EXPECT_EQ(back.size(), data.size());
    EXPECT_TRUE(back == data);
}

TEST_F(Peer, ClientReadsAFileAndSeesThePeerClose) {
    const std::string data = pattern(100000, 4);
    writeFile(dir.file("in"), data);
    TcpClient client;
    auto sender = startListeningPeer(client, [&](uint16_t port) {
        // With -u socat copies one way only, from the file to the socket, and closes at the end of
        // the file. That close is what the client has to notice, after all the data.
        return std::vector<std::string>{"socat", "-u", "OPEN:" + dir.file("in"),
                                        "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr"};
    });
    ASSERT_TRUE(sender);
    const std::string got = drainClient(client);
    EXPECT_FALSE(client.isOpen());
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    EXPECT_TRUE(sender->wait(5000));
}

TEST_F(Peer, ServerReceivesFromAPeerUntilItCloses) {
    const std::string data = pattern(150000, 5);
    writeFile(dir.file("in"), data);
    TcpServer server;
    ASSERT_TRUE(server.listen(0));
    Child sender({"socat", "-u", "OPEN:" + dir.file("in"), "TCP:127.0.0.1:" + std::to_string(server.port())});
    ASSERT_TRUE(sender.started());
    std::string got, chunk;
    bool seen = false;
    // Slot 1 is also free before the peer is accepted, so the loop may end on a free slot only
    // after it has been seen taken.
    for (int i = 0; i < 5000 && !(seen && !server.isConnected(1)); ++i) {
        uint32_t from = server.poll(&chunk);
        if (from == 1) got += chunk;
        else if (from != 0) ADD_FAILURE() << "data from client " << from;
        seen = seen || server.isConnected(1);
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(server.isConnected(1));  // the peer closed: slot freed
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
    EXPECT_TRUE(sender.wait(5000));
}

TEST_F(Peer, ServerSendsToNetcat) {
    TcpServer server;
    ASSERT_TRUE(server.listen(0));
    Child reader({"nc", "-d", "127.0.0.1", std::to_string(server.port())}, "", dir.file("out"));
    ASSERT_TRUE(reader.started());
    // send() to a free slot fails, so the connection must be accepted first.
    ASSERT_TRUE(serverPollUntil(
        server, [&] { return server.isConnected(1); }, 1000));

    const std::string data = pattern(120000, 6);
    ASSERT_TRUE(sendInChunks(data, [&](const std::string& c) { return server.send(&c, 1); }));
    // Polls write what the system has not taken yet, until netcat has it.
    for (int i = 0; i < 1000 && readFile(dir.file("out")).size() < data.size(); ++i) server.poll(nullptr);
    // Netcat ends when the connection closes, so this comes after the file is complete and before
    // the wait for its exit.
    server.disconnect(1);
    ASSERT_TRUE(reader.wait(5000));
    const std::string got = readFile(dir.file("out"));
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
}
