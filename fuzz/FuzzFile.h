#pragma once
// A per-process scratch file for fuzz targets whose readers take a path.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzfile {

inline const std::string& path() {
    static const std::string p = [] {
        std::string s = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        s += "/quill-fuzz-" + std::to_string(getpid()) + ".bin";
        return s;
    }();
    return p;
}

// The input written to the scratch file, removed again when this goes away.
class Scratch {
public:
    Scratch(const uint8_t* data, size_t size) {
        FILE* f = std::fopen(path().c_str(), "wb");
        if (!f) return;
        const bool written = size == 0 || std::fwrite(data, size, 1, f) == 1;
        ok_ = std::fclose(f) == 0 && written;
    }
    ~Scratch() { std::remove(path().c_str()); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

}  // namespace fuzzfile
