/*
 * Drives the game from start to quit and holds the process-wide state that goes with it. run sets
 * the frame-rate defaults, has the renderer make the window and GL context, then alternates
 * between handling a message and drawing a frame until the quit flag is set. That flag also ends
 * the worker threads, which poll it between calls of their function. The title is filled on first
 * use, so it can be read or set before run.
 */
#include "engine/platform/App.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/os/Clock.h"
#include "engine/os/Thread.h"
#include "engine/os/Window.h"
#include "engine/platform/GLRenderer.h"
#include "engine/platform/Screen.h"

namespace {

// index is -1 while the slot is free and equals the slot's own position in g_slots while a worker
// holds it.
struct WorkerSlot {
    std::atomic<int32_t> index{-1};
    std::atomic<AppWorkerFunc> fn{nullptr};
};

int32_t g_fps = 0;
int32_t g_framePeriod = 0;
int32_t g_argc = 0;
char** g_argv = nullptr;
std::atomic<uint8_t> g_quit{0};
std::atomic<uint8_t> g_inactive{0};
os::Window* g_hwnd = nullptr;
os::Window* g_hdc = nullptr;
AppActivationCallback g_activation = nullptr;
os::Message g_message{};
WorkerSlot g_slots[App::WORKER_SLOTS];
bool g_slotsReady = false;
char g_title[App::TITLE_SIZE];
bool g_titleSet = false;

// The flag makes the default text go in once, so a later read cannot overwrite a title that
// storeTitle has put there.
void ensureTitle() {
    if (g_titleSet) return;
    g_titleSet = true;
    std::memset(g_title, 0, sizeof g_title);
    std::strncpy(g_title, engineVersionString(), sizeof g_title - 1);
}

void storeTitle(const char* title) {
    ensureTitle();
    if (!title || !*title) return;
    std::memset(g_title, 0, sizeof g_title);
    std::strncpy(g_title, title, sizeof g_title - 1);
}

unsigned workerProc(void* arg) {
    WorkerSlot* slot = static_cast<WorkerSlot*>(arg);
    int32_t idx = slot->index.load();
    if (idx < 0 || idx >= App::WORKER_SLOTS) return 0;
    WorkerSlot& own = g_slots[idx];
    if (own.index.load() != idx) return 0;
    AppWorkerFunc fn = own.fn.load();
    if (!fn) return 0;
    while (g_quit.load() == 0) {
        if (!fn(idx)) break;
    }
    // The function goes before the index, because index -1 is what lets startWorker take the slot;
    // the other way round, this store could wipe the function of a new worker.
    own.fn.store(nullptr);
    own.index.store(-1);
    return 0;
}

// The one line a user sees when the run cannot start: the program's name,
// then why.
void reportNoWindow() {
    // With g_argv[0] as /opt/bin/game the name becomes game; a missing or empty one drops the
    // leading name and colon.
    const char* name = g_argc > 0 && g_argv && g_argv[0] && *g_argv[0] ? g_argv[0] : "";
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    const char* why = rendererInitFailure();
    std::fprintf(stderr, "%s%sno window could be made%s%s\n", name, *name ? ": " : "", *why ? ": " : "", why);
}

}  // namespace

const char* engineVersionString() { return "Olvane Game Engine v2.193.2011.03.27"; }

App* App::instance() {
    static App app;
    return &app;
}

int32_t App::run(int32_t argc, char** argv, AppInitCallback onInit, AppFrameCallback onFrame,
                 AppShutdownCallback onShutdown) {
    if (!onFrame) return 2;
    g_argc = argc;
    g_argv = argv;
    init();
    if (!initRenderer()) {
        reportNoWindow();
        return 4;
    }
    // Destroying the first window of the antialiasing search set it.
    g_quit.store(0);
    // The renderer is ready by now, so this callback can make textures. Its result is ignored, and
    // a quit it requests is seen before the first frame.
    if (onInit) onInit();
    for (;;) {
        if (g_quit.load() != 0) {
            if (onShutdown) onShutdown();
            return 0;
        }
        if (!handlePendingMessage()) continue;
        Renderer* r = getRenderer();
        if (r) r->beginFrame();
        onFrame();
        if (r) r->endFrame();
    }
}

int32_t App::runWithTitle(const char* title, int32_t argc, char** argv, AppInitCallback onInit,
                          AppFrameCallback onFrame, AppShutdownCallback onShutdown) {
    storeTitle(title);
    return instance()->run(argc, argv, onInit, onFrame, onShutdown);
}

int32_t App::init() {
    g_fps = 60;
    g_framePeriod = 16666;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return 1;
}

uint8_t App::handlePendingMessage() {
    if (g_hwnd && os::peekMessage(g_hwnd, &g_message)) os::dispatchMessage(&g_message);
    // Tested after the dispatch, so a change of the flag made while handling the message counts at
    // once.
    if (g_inactive.load() == 1) {
        sleep(50);
        return 0;
    }
    return 1;
}

void App::requestQuit() { g_quit.store(1); }

void App::sleep(int32_t ms) { os::sleepMillis(ms); }

int32_t App::setFps(uint32_t fps) {
    g_fps = static_cast<int32_t>(fps);
    // Microseconds per frame, rounded down: 60 gives 16666. Zero is kept away from the division,
    // and rates above 1000000 give 0.
    g_framePeriod = fps == 0 ? 0 : static_cast<int32_t>(1000000u / fps);
    return g_framePeriod;
}

int32_t App::getFps() { return g_fps; }
int32_t App::getFramePeriod() { return g_framePeriod; }
int32_t App::getArgc() { return g_argc; }

const char* App::getArg(uint32_t index) {
    // The sign of the count is checked before the cast, which would turn a negative count into a
    // huge limit.
    if (!g_argv || g_argc <= 0 || index >= static_cast<uint32_t>(g_argc)) return nullptr;
    return g_argv[index];
}

uint16_t App::getPlatform() { return 2; }

void App::setTitle(const char* title) { storeTitle(title); }

const char* App::setOrGetTitle(const char* title) {
    storeTitle(title);
    return g_title;
}

const char* App::getTitle() {
    ensureTitle();
    return g_title;
}

void App::setIcon(uintptr_t resourceId) { Screen::setIcon(resourceId); }

Renderer* App::getRenderer() { return Renderer::getCurrent(); }

AppActivationCallback App::setActivationCallback(AppActivationCallback cb) {
    g_activation = cb;
    return g_activation;
}

AppActivationCallback App::getActivationCallback() { return g_activation; }

void App::setHwnd(os::Window* window) { g_hwnd = window; }
os::Window* App::getHwnd() { return g_hwnd; }
void App::setHdc(os::Window* drawable) { g_hdc = drawable; }
os::Window* App::getHdc() { return g_hdc; }

uint8_t App::isQuitRequested() { return g_quit.load(); }
void App::setQuitFlag(uint8_t value) { g_quit.store(value); }
uint8_t App::isInactive() { return g_inactive.load(); }
void App::setInactive(uint8_t value) { g_inactive.store(value); }

int32_t App::startWorker(AppWorkerFunc fn) {
    if (!g_slotsReady) {
        g_slotsReady = true;
        for (WorkerSlot& s : g_slots) {
            s.fn.store(nullptr);
            s.index.store(-1);
        }
    }
    if (!fn) return -1;
    for (int32_t i = 0; i < WORKER_SLOTS; ++i) {
        WorkerSlot& s = g_slots[i];
        if (s.index.load() != -1) continue;
        // Both fields are set before the thread starts, since workerProc gives up at once when the
        // index does not match or the function is null.
        s.fn.store(fn);
        s.index.store(i);
        if (!os::startThread(workerProc, &s)) {
            s.fn.store(nullptr);
            s.index.store(-1);
            return -1;
        }
        return i;
    }
    return -1;
}
