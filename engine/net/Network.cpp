/*
 * Keeps one process-wide flag telling whether the socket library is up, so repeated start or stop
 * calls do not reach the library again.
 */
#include "engine/net/Network.h"

#include "engine/os/Socket.h"

namespace {
uint8_t g_startedFlag = 0;
}  // namespace

uint8_t Network::start() {
    // A failed start leaves the flag as it was, so the next call tries again.
    if (g_startedFlag != 1 && os::socketsStart()) g_startedFlag = 1;
    return g_startedFlag == 1 ? 1 : 0;
}

void Network::stop() {
    if (g_startedFlag != 1) return;
    os::socketsStop();
    g_startedFlag = 0;
}

Network& Network::instance() {
    static Network network;
    return network;
}

Network::~Network() { stop(); }

uint8_t Network::startedFlag(uint8_t value, uint8_t flag) {
    if (flag == 1) g_startedFlag = value;
    return g_startedFlag;
}

void Network::setStartedFlag(uint8_t value) { g_startedFlag = value; }

uint8_t Network::getStartedFlag() { return g_startedFlag; }
