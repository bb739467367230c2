// The real executable under the virtual display, played with real key
// presses (xdotool, through the XTEST extension): the four slides in order,
// the tower's fly-in, the board and preview on the front face, the piece
// moved, dropped and rotated as the rules say, and the tower turned both
// ways. Every stage is saved as a picture in build/tests/play_screens.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/graphics/Image.h"
#include "tests/game/BoardPixels.h"
#include "tests/support/ChildSanitizer.h"
#include "tests/support/GlTestWindow.h"
#include "tests/support/X11Tools.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace gametest;

const char* kTitle = "[ALPHA] Quillomir v1.39";
const std::string kRun = std::string(QUILL_BINARY_DIR) + "/run";
const std::string kShots = std::string(QUILL_BINARY_DIR) + "/tests/play_screens";

// A 12 x 8 grid of mean colours over the 480 x 272 screen.
using Thumb = std::array<Rgb, 96>;
Thumb thumbOf(const Frame& f) {
    Thumb t{};
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 12; ++i) t[j * 12 + i] = f.mean(i * 40, j * 34, i * 40 + 40, j * 34 + 34);
    return t;
}
double thumbDistance(const Thumb& a, const Thumb& b) {
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) s += dist(a[i], b[i]);
    return s / a.size();
}

// A slide as the game shows it: the whole picture stretched over the screen.
Thumb slideThumb(const std::string& path) {
    Image im;
    Thumb t{};
    if (!im.loadFile(path.c_str(), IMAGE_TYPE_JPEG)) return t;
    Frame f;
    f.w = 480;
    f.h = 272;
    f.px.resize(480 * 272);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(im.getPixels());
    for (int y = 0; y < 272; ++y)
        for (int x = 0; x < 480; ++x) {
            const size_t k = (size_t(y) * im.getHeight() / 272 * im.getWidth() + size_t(x) * im.getWidth() / 480) * 4;
            f.px[size_t(y) * 480 + x] = (uint32_t(p[k]) << 16) | (uint32_t(p[k + 1]) << 8) | p[k + 2];
        }
    return thumbOf(f);
}

void save(const Frame& f, const std::string& name) {
    Image im;
    if (f.px.empty() || !im.create(f.w, f.h)) return;
    for (size_t i = 0; i < f.px.size(); ++i) im.getPixels()[i] = Image::pixelWord(0xFF000000u | f.px[i]);
    im.save((kShots + "/" + name + ".png").c_str(), IMAGE_TYPE_PNG);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The shape moved to row 0, column 0.
Cells normal(const Cells& c) {
    int r0 = 99, c0 = 99;
    for (auto [r, col] : c) {
        r0 = std::min(r0, r);
        c0 = std::min(c0, col);
    }
    Cells out;
    for (auto [r, col] : c) out.insert({r - r0, col - c0});
    return out;
}
Cells turnedClockwise(const Cells& c) {
    Cells out;
    for (auto [r, col] : c) out.insert({col, -r});
    return normal(out);
}
std::pair<int, int> topLeft(const Cells& c) {
    int r0 = 99, c0 = 99;
    for (auto [r, col] : c) {
        r0 = std::min(r0, r);
        c0 = std::min(c0, col);
    }
    return {r0, c0};
}

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir(kShots.c_str(), 0755);
        pid = fork();
        if (pid == 0) {
            if (chdir(kRun.c_str()) != 0) _exit(120);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 1);
            quilltest::prepareChildSanitizer();
            execl(QUILL_EXE_PATH, QUILL_EXE_PATH, static_cast<char*>(nullptr));
            _exit(121);
        }
        ASSERT_GT(pid, 0);
        start = Clock::now();
        xid = quilltest::findWindowByTitle(kTitle, 20000);
        ASSERT_NE(xid, 0u) << "no game window";
        ASSERT_TRUE(quilltest::focusWindow(xid));
    }
    void TearDown() override {
        if (pid <= 0) return;
        if (xid) quilltest::sendDeleteWindow(xid);
        int status = 0;
        pid_t r = 0;
        for (int i = 0; i < 500 && (r = waitpid(pid, &status, WNOHANG)) == 0; ++i) sleepMs(10);
        if (r != pid) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the game did not end on a close request";
            return;
        }
        // A clean exit, the global textures freed after the GL context went.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(quilltest::childSanitizerReport(pid), "");
    }
    Frame grab() {
        Frame f;
        f.px = quilltest::windowPixels(xid, &f.w, &f.h);
        return f;
    }
    // Cells of the board now, after the game had time for a few frames.
    Cells board(const char* shot = nullptr) {
        sleepMs(120);
        const Frame f = grab();
        if (shot) save(f, shot);
        return filled(f, grid);
    }
    void key(const char* name) {
        const std::string cmd = "xdotool key --delay 30 " + std::string(name);
        ASSERT_EQ(quilltest::runCommand(cmd), 0) << cmd;
    }
    // The same key pressed `times` times, each press once the board showed
    // the one before: presses that reach a starved X server together get
    // one timestamp, and SDL then takes the second for an auto-repeat.
    Cells keyEach(const char* name, int times, const char* shot) {
        Cells now = board();
        for (int i = 0; i < times; ++i) {
            const Cells before = now;
            key(name);
            for (int tries = 0; tries < 25 && now == before; ++tries) now = board();
        }
        return board(shot);
    }
    // The first frame for which done(frame) holds, looked at every 40 ms for
    // at most `wait`, or the last one: the game takes one message a frame,
    // and its frames are slow on a loaded machine.
    template <class Done>
    Frame frameWhen(Done done, const char* shot, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        const auto end = Clock::now() + wait;
        Frame f;
        do {
            sleepMs(40);
            f = grab();
        } while (!done(f) && Clock::now() < end);
        save(f, shot);
        return f;
    }
    // The cells of the board once done(cells) holds, as frameWhen.
    template <class Done>
    Cells boardWhen(Done done, const char* shot, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        return filled(frameWhen([&](const Frame& f) { return done(filled(f, grid)); }, shot, wait), grid);
    }
    // Presses a move or drop key until done(cells) holds, at most three
    // times: the rules drop such a command when it comes in the update that
    // takes a gravity step, one update in every 500 ms, which slow frames
    // make likely.
    template <class Done>
    Cells pressUntil(const char* name, Done done, const char* shot) {
        Cells c;
        for (int i = 0; i < 3; ++i) {
            if (i > 0) std::printf("%s had no effect in 2 s: pressed again\n", name);
            key(name);
            c = boardWhen(done, shot, std::chrono::seconds(2));
            if (done(c)) break;
        }
        return c;
    }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - start).count(); }

    pid_t pid = -1;
    uint64_t xid = 0;
    Clock::time_point start;
    Grid grid;
};

TEST_F(PlayTest, SlidesFlyInAndPlayWithTheKeys) {
    // 1. The four slides in order, then the tower and the board.
    const char* names[4] = {"a", "b", "c", "d"};
    Thumb slides[4];
    for (int i = 0; i < 4; ++i) slides[i] = slideThumb(kRun + "/" + names[i] + ".jpg");
    std::vector<int> order;
    std::vector<double> when;
    int introShots = 0;
    Frame f;
    while (seconds() < 40) {
        f = grab();
        ASSERT_EQ(f.w, 480);
        ASSERT_EQ(f.h, 272);
        const Thumb t = thumbOf(f);
        int best = -1;
        double bestD = 1e9;
        for (int i = 0; i < 4; ++i) {
            const double d = thumbDistance(t, slides[i]);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        if (bestD < 12 && (order.empty() || order.back() != best)) {
            order.push_back(best);
            when.push_back(seconds());
            save(f, std::string("1_slide_") + names[best]);
        }
        if (order.size() == 4 && findGrid(f).ok) break;
        // The last slide's fade-out and the tower's fly-in, frame by frame.
        if (order.size() == 4 && bestD >= 12 && introShots < 25) {
            save(f, "1_intro_" + std::to_string(10 + introShots++));
        }
        sleepMs(100);
    }
    ASSERT_EQ(order, (std::vector<int>{0, 1, 2, 3})) << "slides seen in this order";
    EXPECT_NEAR(when[3] - when[0], 3 * 3.75, 1.5);  // one slide every 3.75 s
    sleepMs(300);                                   // the fly-in is over a second after the last slide
    f = grab();
    save(f, "2_play_face1");
    grid = findGrid(f);
    ASSERT_TRUE(grid.ok) << "board not found on the front face";
    EXPECT_NEAR(grid.cw, grid.ch, 1.0);  // square cells
    EXPECT_NEAR(grid.x0 + 5 * grid.cw, 175, 20);
    // The preview at the top left of the face shows a piece.
    int previewBlocks = 0;
    for (int y = 28; y < 70; y += 3)
        for (int x = 44; x < 86; x += 3) previewBlocks += block(f.at(x, y)) && !dark(f.at(x, y));
    EXPECT_GT(previewBlocks, 4);
    const Rgb face1 = f.mean(240, 60, 390, 200);

    // 2. Wait until the falling piece stands whole on the board.
    Cells piece;
    for (int i = 0; i < 40 && piece.size() != 4; ++i) piece = board();
    ASSERT_EQ(piece.size(), 4u) << "a whole piece on an empty board";
    const Cells shape = normal(piece);

    // 3. Down three times: three rows, and one more for each gravity step
    // (every 500 ms) the presses took.
    const double downFrom = seconds();
    Cells after = keyEach("Down", 3, "3_down");
    const int gravitySteps = 1 + int((seconds() - downFrom) / 0.5);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(normal(after), shape);
    int dy = topLeft(after).first - topLeft(piece).first;
    EXPECT_GE(dy, 3);
    EXPECT_LE(dy, 3 + gravitySteps);
    EXPECT_EQ(topLeft(after).second, topLeft(piece).second);
    piece = after;

    // 4. Left, then Right twice: one column each.
    after = pressUntil(
        "Left", [&](const Cells& c) { return topLeft(c).second == topLeft(piece).second - 1; }, "4_left");
    EXPECT_EQ(normal(after), shape);
    EXPECT_EQ(topLeft(after).second, topLeft(piece).second - 1);
    piece = after;
    for (int k = 1; k <= 2; ++k)
        after = pressUntil(
            "Right", [&](const Cells& c) { return topLeft(c).second == topLeft(piece).second + k; }, "5_right");
    EXPECT_EQ(normal(after), shape);
    EXPECT_EQ(topLeft(after).second, topLeft(piece).second + 2);
    piece = after;

    // 5. A turns the shape one way, Z back.
    key("a");
    const Cells turned = turnedClockwise(shape);
    after = boardWhen([&](const Cells& c) { return normal(c) == turned; }, "6_rotate_a");
    ASSERT_EQ(after.size(), 4u);
    const bool symmetric = turned == shape;
    // "+" turns three of the 3 by 3 window's quarter turns: clockwise; the I
    // line turns the other way, which gives the same shape.
    EXPECT_EQ(normal(after), turned);
    key("z");
    after = boardWhen([&](const Cells& c) { return normal(c) == shape; }, "7_rotate_z");
    EXPECT_EQ(normal(after), shape);
    if (!symmetric) {
        EXPECT_NE(normal(after), turned);
    }
    piece = after;

    // 6. Up drops the piece onto the floor; a new one comes at the top.
    auto landedOf = [](const Cells& cells) {
        Cells low;
        for (auto c : cells)
            if (c.first >= 14) low.insert(c);
        return low;
    };
    auto bottomOf = [](const Cells& cells) {
        int row = 0;
        for (auto c : cells) row = std::max(row, c.first);
        return row;
    };
    after = pressUntil(
        "Up", [&](const Cells& c) { return landedOf(c).size() == 4 && bottomOf(landedOf(c)) == 21; }, "8_hard_drop");
    const Cells landed = landedOf(after);
    ASSERT_EQ(landed.size(), 4u);
    EXPECT_EQ(normal(landed), shape);
    EXPECT_EQ(bottomOf(landed), 21);
    EXPECT_EQ(topLeft(landed).second, topLeft(piece).second);

    // 7. Keypad 0 turns to the next face (another wall, another board),
    // Ctrl back to the first.
    key("KP_Insert");
    sleepMs(200);
    save(grab(), "9_turning");
    sleepMs(600);
    f = frameWhen([&](const Frame& g) { return dist(face1, g.mean(240, 60, 390, 200)) > 30 && findGrid(g).ok; },
                  "10_face2");
    const Rgb face2 = f.mean(240, 60, 390, 200);
    EXPECT_GT(dist(face1, face2), 30) << "the wall of face 2 differs";
    const Grid g2 = findGrid(f);
    EXPECT_TRUE(g2.ok) << "board on face 2";
    if (g2.ok) {
        int low = 0;
        for (auto c : filled(f, g2)) low += c.first >= 18;
        EXPECT_EQ(low, 0) << "face 2's board has not been played";
    }
    key("Control_L");
    sleepMs(800);
    auto keptOf = [&](const Frame& g) {
        int n = 0;  // same face, same place: the first grid
        for (auto c : filled(g, grid)) n += static_cast<int>(landed.count(c));
        return n;
    };
    f = frameWhen([&](const Frame& g) { return dist(g.mean(240, 60, 390, 200), face1) < 12 && keptOf(g) == 4; },
                  "11_back_to_face1");
    EXPECT_LT(dist(f.mean(240, 60, 390, 200), face1), 12);
    const int kept = keptOf(f);
    EXPECT_EQ(kept, 4) << "the dropped piece is still on face 1's board";
}

}  // namespace
