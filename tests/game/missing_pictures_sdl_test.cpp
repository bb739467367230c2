// The real executable under the virtual display, started with pictures that
// cannot be loaded: blocks.png removed, a slide made empty and a directory in
// place of wall.jpg. The game writes one line for each to the standard error,
// naming every place it looked and why (and nothing else: no line of the
// picture libraries), and goes on until it is closed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/X11Tools.h"

namespace {

namespace fs = std::filesystem;

const char* kTitle = "[ALPHA] Quillomir v1.39";

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class MissingPictures : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "quill-missing-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        // The game's two places: its working folder and ../demoData beside it.
        fs::copy(fs::path(QUILL_BINARY_DIR) / "run", root / "run");
        fs::copy(fs::path(QUILL_BINARY_DIR) / "demoData", root / "demoData");
        ASSERT_TRUE(fs::exists(root / "run" / "a.jpg"));
        ASSERT_TRUE(fs::exists(root / "demoData" / "blocks.png"));
        ASSERT_TRUE(fs::exists(root / "demoData" / "wall.jpg"));
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void start() {
        const std::string err = (root / "stderr.txt").string();
        const std::string run = (root / "run").string();
        pid = fork();
        if (pid == 0) {
            if (chdir(run.c_str()) != 0) _exit(120);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 1);
            const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (errFile >= 0) dup2(errFile, 2);
            execl(QUILL_EXE_PATH, QUILL_EXE_PATH, static_cast<char*>(nullptr));
            _exit(121);
        }
        ASSERT_GT(pid, 0);
    }
    // Sends the close request and waits (bounded) for the exit status.
    int closeAndWait(uint64_t xid) {
        quilltest::sendDeleteWindow(xid);
        int status = 0;
        pid_t r = 0;
        for (int i = 0; i < 3000 && (r = waitpid(pid, &status, WNOHANG)) == 0; ++i) sleepMs(10);
        if (r != pid) return -1;
        pid = -1;
        return status;
    }
    // Waits (bounded) for the game's first frames: the window cleared to
    // black by the loading frame, then something drawn over the black. The
    // pictures are loaded by then.
    static bool waitForDrawing(uint64_t xid) {
        bool cleared = false;
        for (int i = 0; i < 800; ++i) {
            int w = 0, h = 0;
            const std::vector<uint32_t> px = quilltest::windowPixels(xid, &w, &h);
            bool black = !px.empty();
            for (uint32_t p : px) black = black && p == 0;
            if (black) cleared = true;
            if (cleared && !px.empty() && !black) return true;
            sleepMs(50);
        }
        return false;
    }
    // Every line the game wrote on its standard error: its own lines about
    // pictures, and nothing from the libraries it reads them with.
    std::vector<std::string> errorLines() const {
        std::ifstream in(root / "stderr.txt");
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    fs::path root;
    pid_t pid = -1;
};

TEST_F(MissingPictures, EachOneIsNamedOnceAndTheGameGoesOn) {
    fs::remove(root / "demoData" / "blocks.png");
    std::ofstream(root / "run" / "a.jpg", std::ios::trunc).close();
    fs::remove(root / "demoData" / "wall.jpg");
    fs::create_directory(root / "demoData" / "wall.jpg");

    start();
    const uint64_t xid = quilltest::findWindowByTitle(kTitle, 20000);
    ASSERT_NE(xid, 0u) << "no game window";
    ASSERT_TRUE(waitForDrawing(xid)) << "the game draws nothing";
    sleepMs(1000);
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the game stopped by itself";
    int w = 0, h = 0;
    EXPECT_FALSE(quilltest::windowPixels(xid, &w, &h).empty()) << "the window still shows";

    const int status = closeAndWait(xid);
    ASSERT_NE(status, -1) << "the game did not end on a close request";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    const std::vector<std::string> lines = errorLines();
    std::ostringstream all;
    for (const std::string& l : lines) all << l << "\n";
    SCOPED_TRACE(all.str());
    const std::vector<std::string> expected = {
        "quillomir: cannot load picture wall.jpg (missing) or ../demoData/wall.jpg (not a regular file)",
        "quillomir: cannot load picture blocks.png (missing) or ../demoData/blocks.png (missing)",
        "quillomir: cannot load picture a.jpg (not a picture)",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(MissingPictures, NothingIsPrintedWhenEveryPictureLoads) {
    start();
    const uint64_t xid = quilltest::findWindowByTitle(kTitle, 20000);
    ASSERT_NE(xid, 0u) << "no game window";
    ASSERT_TRUE(waitForDrawing(xid)) << "the game draws nothing";
    const int status = closeAndWait(xid);
    ASSERT_NE(status, -1) << "the game did not end on a close request";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(errorLines().empty());
}

}  // namespace
