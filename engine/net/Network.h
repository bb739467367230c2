#pragma once
// Start-up of the socket library, once per process, and the limits shared
// by the TCP client and server.
#include <cstddef>
#include <cstdint>

// Largest chunk one send takes and one poll delivers.
constexpr size_t kNetChunkBytes = 10240;
// Longest a poll waits for something to read.
constexpr int32_t kNetPollWaitMillis = 16;
// Most bytes a connection keeps that the system has not taken yet; a send
// whose chunk does not fit behind them is refused.
constexpr size_t kNetSendBacklogBytes = 256 * 1024;
// Longest a close waits, in all, for the system to take what is kept.
constexpr int32_t kNetCloseFlushMillis = 100;
static_assert(kNetSendBacklogBytes >= kNetChunkBytes, "a chunk always fits an empty backlog");

class Network {
public:
    // Brings the socket library up unless the started flag is 1; returns
    // the flag (1 running, 0 failed).
    static uint8_t start();
    // Brings the library down when the started flag is 1.
    static void stop();
    // Created on first use; its destruction at exit runs stop().
    static Network& instance();
    static bool isSupported() { return true; }

    // Stores value when flag is 1; returns the started flag.
    static uint8_t startedFlag(uint8_t value, uint8_t flag);
    static void setStartedFlag(uint8_t value);
    static uint8_t getStartedFlag();

    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

private:
    Network() = default;
    ~Network();
};
