#pragma once
// Helpers of the network tests: loopback sockets made by hand, peer
// processes, temporary folders and descriptor counts. Everything here
// talks to 127.0.0.1 only and every wait is bounded.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/Network.h"
#include "engine/net/TcpClient.h"
#include "engine/net/TcpServer.h"

extern char** environ;

namespace nettest {

inline uint32_t loopback() { return htonl(INADDR_LOOPBACK); }

inline void napMillis(int ms) {
    timespec ts{0, static_cast<long>(ms) * 1000000L};
    nanosleep(&ts, nullptr);
}

inline int64_t realMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

inline int64_t realMillis() { return realMicros() / 1000; }

// Bytes of every value, zeros included, in an order that shows shifts.
inline std::string pattern(size_t n, uint32_t seed = 1) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>((x >> 16) & 0xFF);
        if (i % 97 == 0) s[i] = '\0';
    }
    return s;
}

inline int countOpenFds() {
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - 1;  // the listing's own descriptor
}

// A free port on 127.0.0.1 at the time of asking.
inline uint16_t freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = loopback();
    socklen_t len = sizeof(a);
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// A connected socket made without the engine; -1 on failure.
// receiveBuffer: its receive buffer, 0 for the default.
inline int rawConnect(uint16_t port, int receiveBuffer = 0) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = loopback();
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A listener made without the engine, for the engine's client to connect to.
class RawListener {
public:
    // receiveBuffer: the accepted sockets' receive buffer, 0 for the default.
    explicit RawListener(int receiveBuffer = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = loopback();
        socklen_t len = sizeof(a);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && ::listen(fd_, 4) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~RawListener() { close(fd_); }
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;
    // 0 when the listener could not be set up.
    uint16_t port() const { return port_; }
    // The next connection, waited for at most 5 s; -1 when none came.
    int accept() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return -1;
        return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Closes with a reset instead of an orderly end.
inline void rawReset(int fd) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    close(fd);
}

// Polls the server until cond() holds, at most maxPolls times.
template <class Cond>
bool serverPollUntil(TcpServer& server, Cond cond, int maxPolls = 200) {
    for (int i = 0; i < maxPolls; ++i) {
        if (cond()) return true;
        server.poll(nullptr);
    }
    return cond();
}

// Connects a client and polls until the server has put it into slot
// `slot`. Connect and poll alternate: one poll accepts one connection.
inline bool connectInto(TcpServer& server, TcpClient& client, uint32_t slot) {
    if (!client.connect(loopback(), server.port())) return false;
    return serverPollUntil(server, [&] { return server.isConnected(slot); });
}

// Reads a client until its peer closes or maxPolls run out.
inline std::string drainClient(TcpClient& client, int maxPolls = 5000) {
    std::string all, chunk;
    for (int i = 0; i < maxPolls && client.isOpen(); ++i)
        if (client.poll(&chunk)) all += chunk;
    return all;
}

inline std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/quill-net-XXXXXX";
        if (mkdtemp(tmpl) != nullptr) path_ = tmpl;
    }
    ~TempDir() {
        if (path_.empty()) return;
        if (DIR* d = opendir(path_.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') unlink((path_ + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(path_.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A peer program started by the test; ended by its own id at destruction.
class Child {
public:
    // stdinPath/stdoutPath: files for the child's standard streams, or
    // empty for /dev/null.
    Child(const std::vector<std::string>& argv, const std::string& stdinPath = "", const std::string& stdoutPath = "") {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        if (!wait(2000)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits at most ms for the child to end; true when it has.
    bool wait(int ms) {
        if (pid_ <= 0) return true;
        const int64_t end = realMillis() + ms;
        do {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || r < 0) {
                pid_ = -1;
                exitStatus_ = status;
                return true;
            }
            napMillis(2);
        } while (realMillis() < end);
        return false;
    }
    int exitStatus() const { return exitStatus_; }

private:
    pid_t pid_ = -1;
    int exitStatus_ = -1;
};

// Starts a peer that listens on the port given to argvFor and connects the
// client to it. A port taken by someone else in the meantime makes the
// peer quit at once; another port is then tried.
inline std::unique_ptr<Child> startListeningPeer(TcpClient& client,
                                                 const std::function<std::vector<std::string>(uint16_t)>& argvFor) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const uint16_t port = freeLoopbackPort();
        auto peer = std::make_unique<Child>(argvFor(port));
        if (!peer->started()) return nullptr;
        const int64_t end = realMillis() + 5000;
        while (realMillis() < end) {
            if (client.connect(loopback(), port)) return peer;
            if (peer->wait(5)) break;  // it quit: the port was taken
        }
    }
    return nullptr;
}

}  // namespace nettest
