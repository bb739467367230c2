// Frame rate of the game against a bare SDL2 + OpenGL program drawing the
// same textured triangles, side by side in one run under the same display.
// Each side runs in a child process of its own (one window and context
// each, nothing shared), alternately and taking turns at going first,
// five times; the medians are reported
// as game_fps and bare_fps, and ratio is the median of the rounds' ratios
// (a round's two sides run seconds apart, so load from elsewhere on the
// machine touches both alike).
//
// The game side is the engine's run loop with the play step of the flow:
// unpaced frames of input polling, four board updates, background, tower
// and board. The bare side draws, every frame, the triangles that one play
// frame of the game hands to its renderer (captured once), with the same
// textures, matrices, lighting and multisampling at 480 by 272.
//
// BM_ShippedGameAgainstBareGL measures the real executable instead: started
// as `make run` starts it (from build/run), left to reach play on its own
// (four slides of 3.75 s and the fly-in), its buffer swaps counted by a
// library preloaded into it (bench/swapcount), against the same bare program
// with the sample count the game's context got.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/swapcount/SwapRecord.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/NullRenderer.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/App.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/Screen.h"
#include "game/FrameClock.h"
#include "game/GameFlow.h"
#include "game/GameWorld.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr double kWarmSeconds = 1.0;
constexpr double kMeasureSeconds = 3.0;

std::string runDir() {
    std::string exe = QUILL_EXE_PATH;
    return exe.substr(0, exe.rfind('/')) + "/run";
}

struct Result {
    double fps = 0;
    int samples = 0;
};

// ---- the game's side -------------------------------------------------------

int g_resultFd = -1;
int g_samples = 0;
FrameClock g_clock;
uint64_t g_frames = 0;
SteadyClock::time_point g_start;
bool g_measuring = false;

int32_t gameInit() {
    onInit();
    loadAssets(0);
    glGetIntegerv(GL_SAMPLES, &g_samples);
    g_clock.start(frameTimer.getElapsedUs());
    g_start = SteadyClock::now();
    return 0;
}

int32_t gameFrame() {
    // The flow's frame in the Play state.
    randomUpTo(100);
    gameWorld().clearActionCache();
    playStep(g_clock.step(frameTimer.getElapsedUs()));
    const double s = std::chrono::duration<double>(SteadyClock::now() - g_start).count();
    if (!g_measuring && s >= kWarmSeconds) {
        g_measuring = true;
        g_frames = 0;
        g_start = SteadyClock::now();
    } else if (g_measuring) {
        ++g_frames;
        if (s >= kMeasureSeconds) {
            Result r{g_frames / s, g_samples};
            if (write(g_resultFd, &r, sizeof r) != sizeof r) std::perror("write");
            App::requestQuit();
        }
    }
    return 0;
}

void gameShutdown() {}

int gameChild() {
    Screen::setSize(480, 272);
    Screen::setAntialiasing(1, 8);
    App::setTitle("[ALPHA] Quillomir v1.39");
    static char exe[] = QUILL_EXE_PATH;
    static char* argv[] = {exe, nullptr};
    return App::run(1, argv, gameInit, gameFrame, gameShutdown);
}

// ---- the bare side ---------------------------------------------------------

struct Draw {
    std::vector<MeshVertex> vertices;
    GLfloat matrix[16];
    GLuint texture;
    GLfloat ambient[4], diffuse[4], colour[4];
};

// Takes down what one play frame draws, with the model-view matrix the GL
// renderer would set (camera at frame start and per mesh, parent chain,
// position, scale, rotation).
class Capture : public NullRenderer {
public:
    void drawMesh(const MeshVertex* v, int32_t count, const Material* m, const Mesh* mesh, const ORVA_Float3* p,
                  const ORVA_Float3* r, const ORVA_Float3* s, uint8_t) override {
        Draw d;
        d.vertices.assign(v, v + count);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        applyCamera();
        applyCamera();
        applyParentTransforms(mesh);
        glTranslatef(p->x, p->y, p->z);
        if (s->x > 0 && s->y > 0) glScalef(s->x, s->y, s->z);
        glRotatef(r->x, 1, 0, 0);
        glRotatef(r->y, 0, 1, 0);
        glRotatef(r->z, 0, 0, 1);
        glGetFloatv(GL_MODELVIEW_MATRIX, d.matrix);
        glPopMatrix();
        const Material def;
        const Material& mat = m ? *m : def;
        d.texture = mat.getTexture() ? mat.getTexture()->getId() : 0;
        const ORVA_Float3 a = mat.getAmbient(), df = mat.getDiffuse(), c = mat.getColour();
        const GLfloat amb[4] = {a.x, a.y, a.z, 1}, dif[4] = {df.x, df.y, df.z, 1};
        const GLfloat col[4] = {c.x, c.y, c.z, mat.getAlpha()};
        std::copy(amb, amb + 4, d.ambient);
        std::copy(dif, dif + 4, d.diffuse);
        std::copy(col, col + 4, d.colour);
        draws.push_back(std::move(d));
    }
    std::vector<Draw> draws;
};

int bareChild(int samples) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 10;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 480, 272,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!w) return 11;
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) return 12;
    GLint got = 0;
    glGetIntegerv(GL_SAMPLES, &got);

    // The game's world and pictures, stepped headless into play; the
    // textures upload into this context at their first use.
    glViewport(0, 0, 480, 272);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double top = 0.1 * 0.76732699;  // tan(37.5 degrees)
    glFrustum(-top * 1.7777778, top * 1.7777778, -top, top, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    Renderer::setFovy(75.0f);
    Renderer::setAspect(1.7777778f);
    onInit();
    loadAssets(0);
    Mesh::setDrawRenderer(NullRenderer::instance());
    for (int i = 0; i < 200; ++i) {
        gameWorld().clearActionCache();
        playStep(16);
    }
    Capture capture;
    Mesh::setDrawRenderer(&capture);
    playStep(16);
    Mesh::setDrawRenderer(nullptr);
    for (Texture* t : {&wallTexture, &blocksTexture, &backgroundTexture, &background1Texture}) t->upload();

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_MULTISAMPLE);
    const GLfloat one[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, one);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, one);

    auto start = SteadyClock::now();
    bool measuring = false;
    uint64_t frames = 0;
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        const GLfloat lightPos[4] = {0, 0, 10, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
        for (const Draw& d : capture.draws) {
            glLoadMatrixf(d.matrix);
            glBindTexture(GL_TEXTURE_2D, d.texture);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, d.ambient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, d.diffuse);
            glColor4fv(d.colour);
            glInterleavedArrays(GL_T2F_N3F_V3F, 0, d.vertices.data());
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(d.vertices.size()));
        }
        SDL_GL_SwapWindow(w);
        const double s = std::chrono::duration<double>(SteadyClock::now() - start).count();
        if (!measuring && s >= kWarmSeconds) {
            measuring = true;
            frames = 0;
            start = SteadyClock::now();
        } else if (measuring) {
            ++frames;
            if (s >= kMeasureSeconds) {
                Result r{frames / s, got};
                if (write(g_resultFd, &r, sizeof r) != sizeof r) std::perror("write");
                break;
            }
        }
    }
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

// Runs one side in a child process; false when it gave no result.
bool runSide(bool game, int samples, Result* out) {
    int fds[2];
    // QUILL_BENCH_INPROCESS=1 runs the side in this process (for profiling).
    const char* inProcess = std::getenv("QUILL_BENCH_INPROCESS");
    if (inProcess && inProcess[0] == '1') {
        if (pipe(fds) != 0) return false;
        g_resultFd = fds[1];
        if (chdir(runDir().c_str()) != 0) return false;
        if (game) {
            gameChild();
        } else {
            bareChild(samples);
        }
        const bool ok = read(fds[0], out, sizeof *out) == sizeof *out;
        close(fds[0]);
        close(fds[1]);
        return ok;
    }
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        g_resultFd = fds[1];
        if (chdir(runDir().c_str()) != 0) _exit(120);
        _exit(game ? gameChild() : bareChild(samples));
    }
    close(fds[1]);
    const bool ok = pid > 0 && read(fds[0], out, sizeof *out) == sizeof *out;
    close(fds[0]);
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return ok;
}

// ---- the shipped executable ----------------------------------------------

constexpr double kPlayStartSeconds = 18.0;  // the slides and the fly-in are over

bool readSwaps(const std::string& path, SwapRecord* r) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = pread(fd, r, sizeof *r, 0) == sizeof *r;
    close(fd);
    return ok;
}

// Starts build/quillomir with the swap counter preloaded, waits for play and
// counts its swaps over the measuring time.
bool runShipped(Result* out) {
    const std::string exe = QUILL_EXE_PATH;
    char tmpl[] = "/tmp/quill-swaps-XXXXXX";
    const int tmp = mkstemp(tmpl);
    if (tmp < 0) return false;
    close(tmp);
    const std::string swaps = tmpl;
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(runDir().c_str()) != 0) _exit(120);
        setenv("LD_PRELOAD", QUILL_SWAPCOUNT_PATH, 1);
        setenv("QUILL_SWAPS_FILE", swaps.c_str(), 1);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 1);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(121);
    }
    if (pid < 0) return false;
    const auto started = SteadyClock::now();
    auto since = [&] { return std::chrono::duration<double>(SteadyClock::now() - started).count(); };
    SwapRecord first, last;
    bool ok = true;
    while (ok && since() < kPlayStartSeconds) {
        usleep(100000);
        ok = waitpid(pid, nullptr, WNOHANG) == 0;
    }
    ok = ok && readSwaps(swaps, &first);
    while (ok && since() < kPlayStartSeconds + kMeasureSeconds) usleep(50000);
    ok = ok && readSwaps(swaps, &last) && last.ns > first.ns;
    if (ok) {
        out->fps = double(last.swaps - first.swaps) / (double(last.ns - first.ns) * 1e-9);
        out->samples = last.samples;
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(20000);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    unlink(swaps.c_str());
    return ok;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_GameAgainstBareGL(benchmark::State& state) {
    std::vector<double> game, bare, ratios;
    int samples = 0, bareSamples = 0;
    const char* only = std::getenv("QUILL_BENCH_SIDE");  // "game" or "bare": that side alone
    if (only) {
        Result r;
        const bool game = std::string(only) == "game";
        for (auto _ : state) {
            if (!runSide(game, 4, &r)) state.SkipWithError("no result");
        }
        state.counters[game ? "game_fps" : "bare_fps"] = r.fps;
        return;
    }
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            // The first round learns the game's sample count; later rounds
            // take turns at going first, so that a drift of the machine's
            // load does not favour one side.
            Result g, b;
            const bool bareFirst = round % 2 == 1;
            if (bareFirst && !runSide(false, samples, &b)) {
                state.SkipWithError("the bare side gave no result");
                return;
            }
            if (!runSide(true, 0, &g)) {
                state.SkipWithError("the game side gave no result (no display?)");
                return;
            }
            samples = g.samples;
            if (!bareFirst && !runSide(false, samples, &b)) {
                state.SkipWithError("the bare side gave no result");
                return;
            }
            bareSamples = b.samples;
            game.push_back(g.fps);
            bare.push_back(b.fps);
            ratios.push_back(b.fps > 0 ? g.fps / b.fps : 0);
        }
    }
    const double gm = median(game), bm = median(bare);
    state.counters["game_fps"] = gm;
    state.counters["bare_fps"] = bm;
    state.counters["ratio"] = median(ratios);
    state.counters["samples"] = samples;
    state.counters["bare_samples"] = bareSamples;
}
BENCHMARK(BM_GameAgainstBareGL)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ShippedGameAgainstBareGL(benchmark::State& state) {
    std::vector<double> game, bare, ratios;
    int samples = 0;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            Result g, b;
            const bool bareFirst = round % 2 == 1;
            if (bareFirst && !runSide(false, samples, &b)) {
                state.SkipWithError("the bare side gave no result");
                return;
            }
            if (!runShipped(&g)) {
                state.SkipWithError("the shipped game gave no swap count (no display, or not built?)");
                return;
            }
            samples = g.samples;
            if (!bareFirst && !runSide(false, samples, &b)) {
                state.SkipWithError("the bare side gave no result");
                return;
            }
            game.push_back(g.fps);
            bare.push_back(b.fps);
            ratios.push_back(b.fps > 0 ? g.fps / b.fps : 0);
        }
    }
    state.counters["game_fps"] = median(game);
    state.counters["bare_fps"] = median(bare);
    state.counters["ratio"] = median(ratios);
    state.counters["samples"] = samples;
}
BENCHMARK(BM_ShippedGameAgainstBareGL)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
