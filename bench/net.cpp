// Throughput of 100 MiB sent in 10240-byte chunks between the engine's
// TcpClient and TcpServer on 127.0.0.1, each way: the time from the first
// send until the receiver has the last byte. The sender runs on the
// benchmark's thread and sends the next chunk as soon as the previous one
// was taken (a refused send is tried again at once, after giving way to
// other threads), then polls until the receiver is done, as a game's loop
// would; the receiver polls on a thread of its own.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/net/Network.h"
#include "engine/net/TcpClient.h"
#include "engine/net/TcpServer.h"

namespace {

constexpr int64_t kChunks = 10240;
constexpr int64_t kTotal = kChunks * int64_t(kNetChunkBytes);  // 100 MiB
constexpr auto kStallLimit = std::chrono::seconds(5);

using SteadyClock = std::chrono::steady_clock;

struct Link {
    TcpServer server;
    TcpClient client;
    bool ok = false;
    Link() {
        if (Network::start() != 1 || !server.listen(0)) return;
        if (!client.connect(htonl(INADDR_LOOPBACK), server.port())) return;
        for (int i = 0; i < 500 && !server.isConnected(1); ++i) server.poll(nullptr);
        ok = server.isConnected(1);
    }
};

// Receives until kTotal bytes came or nothing came for kStallLimit; *end
// is when the last byte came.
template <class Poll>
int64_t receiveAll(Poll poll, SteadyClock::time_point* end) {
    std::string chunk;
    int64_t got = 0;
    auto last = SteadyClock::now();
    while (got < kTotal) {
        if (poll(&chunk)) {
            got += int64_t(chunk.size());
            last = SteadyClock::now();
            *end = last;
        } else if (SteadyClock::now() - last > kStallLimit) {
            break;
        }
    }
    return got;
}

// Sends kChunks chunks; false when one is refused for kStallLimit.
template <class Send>
bool sendAll(Send send) {
    const std::string chunk(kNetChunkBytes, 'q');
    for (int64_t i = 0; i < kChunks; ++i) {
        const auto start = SteadyClock::now();
        while (!send(&chunk)) {
            if (SteadyClock::now() - start > kStallLimit) return false;
            std::this_thread::yield();
        }
    }
    return true;
}

// One timed transfer per iteration: a thread receives with receive while
// this one sends every chunk with send and then pumps the sending side's
// backlog until the receiver has everything.
template <class Receive, class Send, class Pump>
void transfer(benchmark::State& state, Receive receive, Send send, Pump pump) {
    for (auto _ : state) {
        int64_t got = 0;
        std::atomic<bool> done{false};
        const auto start = SteadyClock::now();
        auto end = start;
        std::thread receiver([&] {
            got = receiveAll(receive, &end);
            done.store(true);
        });
        const bool sent = sendAll(send);
        while (!done.load()) pump();
        receiver.join();
        if (!sent || got != kTotal) {
            state.SkipWithError("transfer incomplete");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}

void BM_ClientToServer(benchmark::State& state) {
    Link link;
    if (!link.ok) {
        state.SkipWithError("no connection on 127.0.0.1");
        return;
    }
    transfer(
        state, [&](std::string* out) { return link.server.poll(out) == 1; },
        [&](const std::string* c) { return link.client.send(c); }, [&] { link.client.poll(nullptr); });
}
BENCHMARK(BM_ClientToServer)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5);

void BM_ServerToClient(benchmark::State& state) {
    Link link;
    if (!link.ok) {
        state.SkipWithError("no connection on 127.0.0.1");
        return;
    }
    transfer(
        state, [&](std::string* out) { return link.client.poll(out); },
        [&](const std::string* c) { return link.server.send(c, 1); }, [&] { link.server.poll(nullptr); });
}
BENCHMARK(BM_ServerToClient)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
