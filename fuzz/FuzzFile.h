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

// Writes the input to the scratch file; false when that fails.
inline bool write(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path().c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, size, 1, f) == 1;
    return std::fclose(f) == 0 && ok;
}

struct Remover {
    ~Remover() { std::remove(path().c_str()); }
};

}  // namespace fuzzfile
