// The engine's client and server against each other and against sockets
// made by hand, all on 127.0.0.1.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "engine/os/Clock.h"
#include "engine/os/Socket.h"
#include "tests/net/NetTestUtil.h"

using namespace nettest;

namespace {

// Runs its action once: at run() or at the end of the scope.
class Finally {
public:
    explicit Finally(std::function<void()> f) : f_(std::move(f)) {}
    ~Finally() { run(); }
    // A copy would hold the same action and run it a second time.
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;
    void run() {
        if (f_) f_();
        // Emptying f_ makes a later run(), including the one from the destructor, do nothing.
        f_ = nullptr;
    }

private:
    std::function<void()> f_;
};

// Gives each test a started library and a fresh server with all slots free, so the first client
// accepted gets slot 1.
class Tcp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Network::start(), 1);
        // Port 0 lets the system pick a free port, which port() then reports.
        ASSERT_TRUE(server.listen(0));
        port = server.port();
        ASSERT_NE(port, 0);
    }

    // Receives on the server until `want` bytes came from client n.
    std::string receiveFrom(uint32_t n, size_t want, int maxPolls = 500) {
        std::string all, chunk;
        // TCP may deliver one send in several pieces, so pieces are joined until enough bytes are
        // there. The result can be longer than `want` if the last piece brings more; callers
        // compare the whole string and would see that. A poll result of 0 means no data and only
        // uses up one try.
        for (int i = 0; i < maxPolls && all.size() < want; ++i) {
            uint32_t from = server.poll(&chunk);
            if (from == n) all += chunk;
            else if (from != 0) ADD_FAILURE() << "data from client " << from;
        }
        return all;
    }

    TcpServer server;
    uint16_t port = 0;
};

}  // namespace

TEST_F(Tcp, ChunksArriveExactlyBothWays) {
    TcpClient client;
    ASSERT_TRUE(connectInto(server, client, 1));
    // Zero bytes inside a chunk, the largest chunk and a one-byte chunk.
    for (size_t size : {size_t{5}, kNetChunkBytes, size_t{1}}) {
        std::string data = pattern(size, static_cast<uint32_t>(size));
        // For size 1 the whole chunk becomes a single zero byte, which code that measured the data
        // as a C string would treat as empty.
        data[0] = '\0';
        ASSERT_TRUE(client.send(&data));
        EXPECT_EQ(receiveFrom(1, size), data);
        ASSERT_TRUE(server.send(&data, 1));
        std::string back;
        for (int i = 0; i < 200 && back.size() < size; ++i) {
            std::string chunk;
            if (client.poll(&chunk)) back += chunk;
        }
        EXPECT_EQ(back, data);
    }
}

TEST_F(Tcp, SendLimits) {
    TcpClient client;
    ASSERT_TRUE(connectInto(server, client, 1));
    const std::string empty, tooLong(kNetChunkBytes + 1, 'x'), ok = "ok";
    struct Case {
        const char* what;
        const std::string* data;
        uint32_t client;  // server sends only
        bool result;
    };
    // Null and empty data succeed without a look at the slot, which is why null to the free slot 2
    // is accepted while "ok" to it is refused. Clients 0 and 33 lie just outside the valid range
    // of 1 to 32.
    const Case cases[] = {
        {"null", nullptr, 1, true},
        {"empty", &empty, 1, true},
        {"one byte too long", &tooLong, 1, false},
        {"client 0", &ok, 0, false},
        {"client 33", &ok, 33, false},
        {"free slot", &ok, 2, false},
        {"null to a free slot", nullptr, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server.send(c.data, c.client), c.result);
        // The client's send() takes no slot number, so only the rows for client 1 say anything
        // about it.
        if (c.client == 1) {
            EXPECT_EQ(client.send(c.data), c.result);
        }
    }
    // None of the refused sends put bytes on the wire: the marker comes first.
    const std::string marker = "marker";
    ASSERT_TRUE(client.send(&marker));
    ASSERT_TRUE(server.send(&marker, 1));
    EXPECT_EQ(receiveFrom(1, marker.size()), marker);
    std::string got;
    for (int i = 0; i < 200 && got.size() < marker.size(); ++i) {
        std::string chunk;
        if (client.poll(&chunk)) got += chunk;
    }
    EXPECT_EQ(got, marker);

    // Without a connection real data is refused, but empty data still counts as sent.
    TcpClient closed;
    EXPECT_FALSE(closed.send(&ok));
    EXPECT_TRUE(closed.send(&empty));
}

TEST_F(Tcp, PollsWithNothingToReadKeepConnections) {
    TcpClient client;
    ASSERT_TRUE(connectInto(server, client, 1));
    // Filled beforehand to show that a poll without data clears the string rather than leaving old
    // content in it.
    std::string out = "left over";
    EXPECT_FALSE(client.poll(&out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(client.poll(nullptr));
    EXPECT_TRUE(client.isOpen());
    out = "left over";
    EXPECT_EQ(server.poll(&out), 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(server.poll(nullptr), 0u);
    EXPECT_TRUE(server.isConnected(1));

    // Polling is also allowed before connect() or listen() and just reports no data.
    TcpClient never;
    EXPECT_FALSE(never.poll(&out));
    TcpServer idle;
    EXPECT_EQ(idle.poll(&out), 0u);
}

TEST_F(Tcp, WaitWithNothingToReadTakes16MillisecondsOfTheClock) {
    TcpClient client;
    ASSERT_TRUE(connectInto(server, client, 1));
    os::useManualClock(true);
    // The counter runs at 1000000 per second, so 16 ms are 16000 counts. The client's poll moves
    // it from 1000 to 17000 and the server's poll from there to 33000.
    os::setManualCounter(1000);
    EXPECT_FALSE(client.poll(nullptr));
    EXPECT_EQ(os::counterNow(), 1000 + 16000);
    EXPECT_EQ(server.poll(nullptr), 0u);
    EXPECT_EQ(os::counterNow(), 1000 + 32000);
    // Something to read: no wait.
    const std::string hi = "hi";
    ASSERT_TRUE(client.send(&hi));
    std::string got;
    EXPECT_EQ(server.poll(&got), 1u);
    EXPECT_EQ(got, hi);
    EXPECT_EQ(os::counterNow(), 1000 + 32000);
    os::useManualClock(false);
}

TEST_F(Tcp, ThirtyTwoSlotsFullRefusalAndReuse) {
    // One extra element lets the index equal the slot number; element 0 stays empty.
    std::unique_ptr<TcpClient> clients[33];
    for (uint32_t n = 1; n <= 32; ++n) {
        clients[n] = std::make_unique<TcpClient>();
        ASSERT_TRUE(connectInto(server, *clients[n], n)) << n;
    }
    // The 33rd is accepted and closed at once; its client sees the end.
    TcpClient extra;
    // The connect succeeds because the system completes it while it is still queued at the
    // listener. The refusal comes only when server.poll() accepts it, so both sides are polled in
    // turn below.
    ASSERT_TRUE(extra.connect(loopback(), port));
    for (int i = 0; i < 100 && extra.isOpen(); ++i) {
        server.poll(nullptr);
        extra.poll(nullptr);
    }
    EXPECT_FALSE(extra.isOpen());
    for (uint32_t n = 1; n <= 32; ++n) EXPECT_TRUE(server.isConnected(n)) << n;
    EXPECT_FALSE(server.isConnected(0));
    EXPECT_FALSE(server.isConnected(33));

    // disconnect(32) closes 32 only; 0 and 33 do nothing.
    server.disconnect(0);
    server.disconnect(33);
    server.disconnect(32);
    EXPECT_FALSE(server.isConnected(32));
    for (uint32_t n = 1; n <= 31; ++n) EXPECT_TRUE(server.isConnected(n)) << n;
    EXPECT_TRUE(drainClient(*clients[32], 100).empty());
    EXPECT_FALSE(clients[32]->isOpen());

    // A peer that closes frees its slot; the lowest free slot is reused.
    clients[5]->close();
    EXPECT_TRUE(serverPollUntil(server, [&] { return !server.isConnected(5); }));
    TcpClient again;
    // Slots 5 and 32 are both free here; getting 5 while 32 stays free shows that the lower one is
    // taken first.
    ASSERT_TRUE(connectInto(server, again, 5));
    EXPECT_FALSE(server.isConnected(32));
    const std::string ping = "ping";
    ASSERT_TRUE(server.send(&ping, 5));
    std::string got;
    for (int i = 0; i < 100 && got.empty(); ++i) again.poll(&got);
    EXPECT_EQ(got, ping);
}

TEST_F(Tcp, LowerClientFirstAndDataBeforeAccepting) {
    TcpClient one, two;
    ASSERT_TRUE(connectInto(server, one, 1));
    ASSERT_TRUE(connectInto(server, two, 2));
    const std::string a = "from two", b = "from one";
    // Client two sends first, so the order of the polls below follows the slot numbers and not the
    // order of sending.
    ASSERT_TRUE(two.send(&a));
    ASSERT_TRUE(one.send(&b));
    TcpClient three;
    // This connection waits at the listener while data is pending. Each of the next two polls
    // returns one client's data, and only a later one accepts the newcomer.
    ASSERT_TRUE(three.connect(loopback(), port));
    std::string got;
    EXPECT_EQ(server.poll(&got), 1u);
    EXPECT_EQ(got, b);
    EXPECT_EQ(server.poll(&got), 2u);
    EXPECT_EQ(got, a);
    EXPECT_FALSE(server.isConnected(3));  // data went first
    EXPECT_TRUE(serverPollUntil(server, [&] { return server.isConnected(3); }));
}

TEST_F(Tcp, ListeningAgainAndFailedListen) {
    TcpClient client;
    ASSERT_TRUE(connectInto(server, client, 1));
    // Again on the same port: the first listener is closed, clients stay.
    ASSERT_TRUE(server.listen(port));
    EXPECT_EQ(server.port(), port);
    EXPECT_TRUE(server.isConnected(1));
    // A new port: the old one is no longer listened on.
    ASSERT_TRUE(server.listen(0));
    EXPECT_NE(server.port(), port);
    TcpClient late;
    EXPECT_FALSE(late.connect(loopback(), port));
    EXPECT_FALSE(late.isOpen());

    TcpServer second;
    // A server can listen again on its own port, as above, but another server cannot take it while
    // the first one is listening.
    EXPECT_FALSE(second.listen(server.port()));  // taken
    EXPECT_FALSE(second.isListening());
    second.close();
    server.close();
    EXPECT_FALSE(server.isListening());
    // close() drops the clients together with the listener, whereas listening again keeps them.
    EXPECT_FALSE(server.isConnected(1));
    EXPECT_EQ(server.poll(nullptr), 0u);
}

TEST_F(Tcp, ConnectVariants) {
    TcpClient client;
    EXPECT_FALSE(client.connectDotted(nullptr, port));
    EXPECT_FALSE(client.connectHost(nullptr));
    ASSERT_TRUE(client.connectDotted("127.0.0.1", port));
    EXPECT_TRUE(client.isOpen());
    // A failed connect closes the earlier connection too.
    EXPECT_FALSE(client.connect(loopback(), freeLoopbackPort()));
    EXPECT_FALSE(client.isOpen());
    ASSERT_TRUE(client.connect(loopback(), port));
    client.close();
    // Closing twice is allowed; the second call changes nothing.
    client.close();
    EXPECT_FALSE(client.isOpen());
    EXPECT_EQ(os::socketParseDotted("127.0.0.1"), loopback());
    EXPECT_EQ(os::socketParseDotted("no address"), os::kAddressNone);
}

TEST_F(Tcp, ConnectHostUsesPort80OfTheFirstAddress) {
    // connectHost() takes no port, so the test needs its own listener on port 80 to see where the
    // connection goes.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = loopback();
    a.sin_port = htons(80);
    // Port 80 may need special rights or be in use already, so a failure here skips the test
    // instead of failing it.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd, 1) != 0) {
        close(fd);
        GTEST_SKIP() << "port 80 on 127.0.0.1 is not available to this user";
    }
    TcpClient client;
    EXPECT_TRUE(client.connectHost("localhost"));
    // A listening socket becomes readable when a connection is waiting to be accepted.
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 2000), 1);
    int c = accept(fd, nullptr, nullptr);
    EXPECT_GE(c, 0);
    if (c >= 0) close(c);
    close(fd);
}

TEST_F(Tcp, FiveThousandCyclesLeaveNoDescriptor) {
    // The fixture's server is already listening, so its descriptor is part of this count. That is
    // why closing the server at the end must give one less.
    const int before = countOpenFds();
    ASSERT_GT(before, 0);
    for (int cycle = 0; cycle < 5000; ++cycle) {
        TcpClient client;
        ASSERT_TRUE(connectInto(server, client, 1)) << cycle;
        // Even cycles close from the client's side and odd ones from the server's, so both ways of
        // ending a connection are checked for leaks. Each branch waits until the other side has
        // noticed, and slot 1 is free again for the next cycle.
        if (cycle % 2 == 0) {
            client.close();
            ASSERT_TRUE(serverPollUntil(server, [&] { return !server.isConnected(1); })) << cycle;
        } else {
            server.disconnect(1);
            for (int i = 0; i < 100 && client.isOpen(); ++i) client.poll(nullptr);
            ASSERT_FALSE(client.isOpen()) << cycle;
        }
    }
    EXPECT_EQ(countOpenFds(), before);
    server.close();
    EXPECT_EQ(countOpenFds(), before - 1);
}

// Descriptors far above 63, and above the 1024 a select() set can hold.
TEST_F(Tcp, DescriptorsAboveTheSelectLimitWork) {
    rlimit lim{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    // Leaves room for descriptors up to about 1100 plus 65 sockets: one listener and two ends for
    // each of 32 connections.
    const rlim_t need = 1400;
    if (lim.rlim_cur < need) {
        if (lim.rlim_max < need) GTEST_SKIP() << "descriptor limit below " << need;
        rlimit raised = lim;
        // Only the soft limit is raised, which needs no special rights as long as it stays within
        // the hard one.
        raised.rlim_cur = need;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    }
    std::vector<int> fillers;
    int top = 0;
    // open() returns the lowest free descriptor. Once it returns 1100 or more, the numbers below
    // are in use and the sockets opened next land above them.
    while (top < 1100) {
        top = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(top, 0);
        fillers.push_back(top);
    }
    {
        // The inner scope closes these sockets before the fillers are closed and the old limit is
        // put back.
        TcpServer high;
        ASSERT_TRUE(high.listen(0));
        std::unique_ptr<TcpClient> clients[33];
        for (uint32_t n = 1; n <= 32; ++n) {
            clients[n] = std::make_unique<TcpClient>();
            ASSERT_TRUE(connectInto(high, *clients[n], n)) << n;
        }
        // Goes from the highest slot down. Only one client has data at a time, so the poll must
        // name exactly that one. The unsigned counter stops at 0 and does not wrap.
        for (uint32_t n = 32; n >= 1; --n) {
            const std::string msg = "client " + std::to_string(n);
            ASSERT_TRUE(clients[n]->send(&msg));
            std::string got;
            uint32_t from = 0;
            for (int i = 0; i < 100 && from == 0; ++i) from = high.poll(&got);
            EXPECT_EQ(from, n);
            EXPECT_EQ(got, msg);
            ASSERT_TRUE(high.send(&msg, n));
            std::string back;
            for (int i = 0; i < 100 && back.empty(); ++i) clients[n]->poll(&back);
            EXPECT_EQ(back, msg);
        }
    }
    for (int fd : fillers) close(fd);
    if (lim.rlim_cur < need) setrlimit(RLIMIT_NOFILE, &lim);
}

// Slot 30 is silent, 31 resets, 32 floods from a thread; 1 to 29 talk.
TEST_F(Tcp, ResetSilentAndFloodingPeersLeaveOthersWorking) {
    // Here slot n is at index n - 1, unlike the arrays with 33 elements in other tests.
    std::unique_ptr<TcpClient> clients[30];
    for (uint32_t n = 1; n <= 30; ++n) {
        clients[n - 1] = std::make_unique<TcpClient>();
        ASSERT_TRUE(connectInto(server, *clients[n - 1], n)) << n;
    }
    // Raw sockets let the test reset and flood at will. Each is accepted before the next one
    // connects, which fixes their slots as 31 and 32.
    int resetter = rawConnect(port);
    ASSERT_GE(resetter, 0);
    ASSERT_TRUE(serverPollUntil(server, [&] { return server.isConnected(31); }));
    int flooder = rawConnect(port);
    ASSERT_GE(flooder, 0);
    ASSERT_TRUE(serverPollUntil(server, [&] { return server.isConnected(32); }));

    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const std::string block(65536, 'f');
        for (int i = 0; i < 1000000 && !stop.load(); ++i)
            if (::send(flooder, block.data(), block.size(), MSG_NOSIGNAL) <= 0) break;
    });
    // Declared after the thread, so it is destroyed first and joins it even when an ASSERT leaves
    // the test early; destroying a thread that is still joinable would end the program.
    Finally stopFlood([&] {
        stop.store(true);
        // The thread may be blocked in send() with full buffers, where it cannot see the flag; the
        // shutdown makes that call return. The descriptor is closed only after the join, so its
        // number cannot be reused while the thread still sends on it.
        shutdown(flooder, SHUT_RDWR);
        flood.join();
        close(flooder);
    });
    // The flood is being read.
    uint32_t from = 0;
    // Makes sure the flood has reached the server before the order of the slots is tested against
    // it.
    for (int i = 0; i < 200 && from != 32; ++i) from = server.poll(nullptr);
    ASSERT_EQ(from, 32u);

    rawReset(resetter);
    for (uint32_t n = 1; n <= 29; ++n) {
        const std::string msg = "message " + std::to_string(n);
        ASSERT_TRUE(clients[n - 1]->send(&msg));
    }
    // Lower slots come first: 1 to 29 in order, ahead of the flood.
    std::string got;
    for (uint32_t n = 1; n <= 29; ++n) {
        // Each poll returns data of a single client, so 29 polls give exactly the 29 messages,
        // although slot 32 has data waiting too.
        from = server.poll(&got);
        ASSERT_EQ(from, n);
        EXPECT_EQ(got, "message " + std::to_string(n));
    }
    // With slots 1 to 29 quiet again, the polls get round to the reset of slot 31 and free it,
    // while the silent slot 30 and the flooding slot 32 stay connected.
    EXPECT_TRUE(serverPollUntil(server, [&] { return !server.isConnected(31); }));
    EXPECT_TRUE(server.isConnected(30));
    EXPECT_TRUE(server.isConnected(32));
    EXPECT_TRUE(server.isListening());
    for (uint32_t n = 1; n <= 29; ++n) {
        const std::string reply = "reply " + std::to_string(n);
        ASSERT_TRUE(server.send(&reply, n));
        std::string back;
        for (int i = 0; i < 100 && back.empty(); ++i) clients[n - 1]->poll(&back);
        EXPECT_EQ(back, reply);
    }
    // The flood is still served once the others are quiet.
    EXPECT_EQ(server.poll(nullptr), 32u);
}

TEST_F(Tcp, SendingToAGonePeerFailsWithoutSigpipe) {
    struct sigaction old {};
    struct sigaction dfl {};
    // With the default action a SIGPIPE would end the test program, so reaching the end shows that
    // the failed sends raised none. The earlier action is put back at the end.
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, &old);

    TcpClient client;
    ASSERT_TRUE(connectInto(server, client, 1));
    server.disconnect(1);
    const std::string data(1000, 'x');
    bool failed = false;
    // The first sends after the peer has closed can still succeed, because the system takes the
    // data before it learns that the peer is gone. So the test repeats until one fails.
    for (int i = 0; i < 200 && !failed; ++i) failed = !client.send(&data);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(client.isOpen());  // a failed send closes nothing

    TcpClient second;
    // The disconnect above freed slot 1, so the second client gets it; the raw connection then
    // gets slot 2.
    ASSERT_TRUE(connectInto(server, second, 1));
    int gone = rawConnect(port);
    ASSERT_TRUE(serverPollUntil(server, [&] { return server.isConnected(2); }));
    rawReset(gone);
    // The server is not polled from here on, so it has no chance to notice the close by reading.
    // Slot 1 must still count as connected after the failed sends.
    second.close();
    failed = false;
    for (int i = 0; i < 200 && !failed; ++i) failed = !server.send(&data, 1);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(server.isConnected(1));
    failed = false;
    for (int i = 0; i < 200 && !failed; ++i) failed = !server.send(&data, 2);
    EXPECT_TRUE(failed);

    sigaction(SIGPIPE, &old, nullptr);
}

namespace {
// The handler has to exist although it does nothing: an ignored signal would not interrupt a wait,
// and the default action of SIGUSR1 would end the program.
void onSignal(int) {}
}  // namespace

// Signals that cut waits short close nothing.
TEST_F(Tcp, InterruptedWaitsKeepConnections) {
    struct sigaction act {};
    struct sigaction old {};
    act.sa_handler = onSignal;  // no SA_RESTART
    sigemptyset(&act.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &act, &old), 0);

    TcpClient client;
    ASSERT_TRUE(connectInto(server, client, 1));
    // Signals are aimed at the test's own thread, since that is the one waiting in the polls.
    const pthread_t self = pthread_self();
    std::atomic<bool> done{false};
    std::thread signaller([&] {
        for (int i = 0; i < 20000 && !done.load(); ++i) {
            pthread_kill(self, SIGUSR1);
            napMillis(1);
        }
    });
    // The signaller is joined before the old action is restored; a SIGUSR1 arriving after that
    // could end the program.
    Finally stopSignals([&] {
        done.store(true);
        signaller.join();
        sigaction(SIGUSR1, &old, nullptr);
    });
    // A long wait of the layer is cut short by the first signal.
    os::SocketHandle h = os::socketOpenTcp();
    ASSERT_NE(h, os::kNoSocket);
    ASSERT_TRUE(os::socketConnect(h, loopback(), port));
    ASSERT_TRUE(serverPollUntil(server, [&] { return server.isConnected(2); }));
    // Starts as true to show that an interrupted wait sets it to false.
    bool readable = true;
    const int64_t start = realMillis();
    EXPECT_EQ(os::socketWaitReadable(&h, &readable, 1, 10000), os::SocketWait::Interrupted);
    // The bound is just under the full 10000 ms, so only a wait that really ended early passes,
    // even on a slow machine.
    EXPECT_LT(realMillis() - start, 9000);
    EXPECT_FALSE(readable);

    // Polls both ends while signals keep coming; an interrupted wait must look like no data and
    // not like a lost connection.
    for (int i = 0; i < 60; ++i) {
        EXPECT_FALSE(client.poll(nullptr));
        EXPECT_EQ(server.poll(nullptr), 0u);
    }
    // Ends the signals before the final checks; the destructor then finds nothing left to run.
    stopSignals.run();
    EXPECT_TRUE(client.isOpen());
    EXPECT_TRUE(server.isConnected(1));
    EXPECT_TRUE(server.isConnected(2));
    os::socketClose(h);
}

TEST_F(Tcp, ReceiveWithNoDataYetKeepsTheSocket) {
    os::SocketHandle h = os::socketOpenTcp();
    ASSERT_TRUE(os::socketConnect(h, loopback(), port));
    ASSERT_TRUE(serverPollUntil(server, [&] { return server.isConnected(1); }));
    char buf[16];
    // An open connection without data has its own result, separate from a closed one, and the call
    // returns without waiting for data.
    EXPECT_EQ(os::socketReceive(h, buf, sizeof(buf)), os::kReceiveNoData);
    const std::string hi = "hi";
    ASSERT_TRUE(server.send(&hi, 1));
    bool readable = false;
    ASSERT_EQ(os::socketWaitReadable(&h, &readable, 1, 2000), os::SocketWait::Ready);
    EXPECT_TRUE(readable);
    EXPECT_EQ(os::socketReceive(h, buf, sizeof(buf)), 2);
    server.disconnect(1);
    // The end of a connection also makes a socket readable; only the receive that follows tells it
    // apart from data.
    ASSERT_EQ(os::socketWaitReadable(&h, &readable, 1, 2000), os::SocketWait::Ready);
    EXPECT_EQ(os::socketReceive(h, buf, sizeof(buf)), os::kReceiveClosed);
    os::socketClose(h);
}
