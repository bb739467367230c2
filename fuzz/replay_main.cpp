// Replays fuzz inputs without libFuzzer: every file named on the command line,
// or found directly inside a folder named there, is fed to the target once.
// -max_ms=N (before the paths) fails the replay when any one input takes
// longer than N milliseconds, for inputs that the target must bound.
#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

long gMaxMillis = -1;  // no bound
int gTooSlow = 0;

bool runFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> buf;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) buf.insert(buf.end(), chunk, chunk + n);
    std::fclose(f);
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(buf.empty() ? nullptr : buf.data(), buf.size());
    const long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    if (gMaxMillis >= 0) {
        std::fprintf(stderr, "%s: %ld ms\n", path.c_str(), ms);
        if (ms > gMaxMillis) {
            std::fprintf(stderr, "%s took longer than %ld ms\n", path.c_str(), gMaxMillis);
            ++gTooSlow;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    int first = 1;
    if (first < argc && std::strncmp(argv[first], "-max_ms=", 8) == 0) {
        char* end = nullptr;
        gMaxMillis = std::strtol(argv[first] + 8, &end, 10);
        if (end == argv[first] + 8 || *end != '\0' || gMaxMillis < 0) {
            std::fprintf(stderr, "bad bound %s\n", argv[first]);
            return 1;
        }
        ++first;
    }
    for (int i = first; i < argc; ++i) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        if (S_ISDIR(st.st_mode)) {
            DIR* d = opendir(argv[i]);
            if (!d) return 1;
            std::vector<std::string> names;
            while (dirent* e = readdir(d)) {
                std::string p = std::string(argv[i]) + "/" + e->d_name;
                if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(p);
            }
            closedir(d);
            for (const auto& p : names) count += runFile(p) ? 1 : 0;
        } else if (runFile(argv[i])) {
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    if (gMaxMillis >= 0 && count == 0) return 1;  // a bound that held for nothing
    return gTooSlow == 0 ? 0 : 1;
}
