#include <gtest/gtest.h>

#include "tests/net/NetTestUtil.h"

using nettest::loopback;

// Start-up is process-wide; each test leaves the library down.
class NetworkStartup : public ::testing::Test {
protected:
    void SetUp() override { Network::stop(); }
    void TearDown() override {
        Network::stop();
        Network::setStartedFlag(0);
    }
};

TEST_F(NetworkStartup, ConnectAndListenFailUntilStarted) {
    ASSERT_EQ(Network::getStartedFlag(), 0);
    TcpServer server;
    EXPECT_FALSE(server.listen(0));
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(server.port(), 0);
    TcpClient client;
    EXPECT_FALSE(client.connectDotted("127.0.0.1", 9));
    EXPECT_FALSE(client.connect(loopback(), 9));
    EXPECT_FALSE(client.isOpen());

    EXPECT_EQ(Network::start(), 1);
    EXPECT_EQ(Network::start(), 1);  // a second start changes nothing
    ASSERT_TRUE(server.listen(0));
    ASSERT_NE(server.port(), 0);
    ASSERT_TRUE(client.connect(loopback(), server.port()));

    // Stopping ends creation of new sockets; open ones stay usable.
    Network::stop();
    EXPECT_EQ(Network::getStartedFlag(), 0);
    TcpServer other;
    EXPECT_FALSE(other.listen(0));
    EXPECT_TRUE(nettest::serverPollUntil(server, [&] { return server.isConnected(1); }));
    std::string hello = "hello";
    EXPECT_TRUE(client.send(&hello));
}

TEST_F(NetworkStartup, StartedFlagAccessors) {
    EXPECT_EQ(Network::startedFlag(7, 0), 0);  // flag 0: only reads
    EXPECT_EQ(Network::startedFlag(7, 2), 0);
    EXPECT_EQ(Network::startedFlag(7, 1), 7);
    EXPECT_EQ(Network::getStartedFlag(), 7);
    // A flag that is not 1 counts as not started.
    EXPECT_EQ(Network::start(), 1);
    EXPECT_EQ(Network::getStartedFlag(), 1);

    // Setting the flag by hand does not bring the library up.
    Network::stop();
    Network::setStartedFlag(1);
    TcpServer server;
    EXPECT_FALSE(server.listen(0));
    Network::stop();  // flag 1: stops (again) and clears it
    EXPECT_EQ(Network::getStartedFlag(), 0);
}

TEST_F(NetworkStartup, SingletonAndConstants) {
    EXPECT_EQ(&Network::instance(), &Network::instance());
    EXPECT_TRUE(Network::isSupported());
    TcpClient client;
    TcpServer server;
    EXPECT_EQ(client.maxConnections(), 1);
    EXPECT_EQ(server.maxConnections(), 32);
}
