// Replays fuzz inputs without libFuzzer: every file named on the command line,
// or found directly inside a folder named there, is fed to the target once.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// False only when the file cannot be opened. An empty file still counts as an input and reaches
// the target as a null pointer with size 0.
static bool runFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> buf;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) buf.insert(buf.end(), chunk, chunk + n);
    std::fclose(f);
    LLVMFuzzerTestOneInput(buf.empty() ? nullptr : buf.data(), buf.size());
    return true;
}

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        // A path that cannot be examined ends the whole replay with status 1, so later arguments
        // are not run.
        if (stat(argv[i], &st) != 0) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        if (S_ISDIR(st.st_mode)) {
            DIR* d = opendir(argv[i]);
            if (!d) return 1;
            // Paths are gathered and the folder closed before any input runs, so files the target
            // creates there meanwhile are not picked up.
            std::vector<std::string> names;
            while (dirent* e = readdir(d)) {
                std::string p = std::string(argv[i]) + "/" + e->d_name;
                // Keeping regular files only drops ".", ".." and subfolders, so there is no
                // recursion.
                if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(p);
            }
            closedir(d);
            for (const auto& p : names) count += runFile(p) ? 1 : 0;
        } else if (runFile(argv[i])) {
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return 0;
}
