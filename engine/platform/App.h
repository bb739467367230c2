#pragma once
// The engine's application object: the run loop that drives a game through
// its init, frame and shutdown callbacks, and the process-wide state the
// window procedure, the renderer and the game share (quit and inactive
// flags, main window, title, arguments, frame rate, worker threads).
#include <cstdint>
#include <string>

#include "engine/os/WindowMessage.h"

class Renderer;

using AppInitCallback = int32_t (*)();
using AppFrameCallback = int32_t (*)();
using AppShutdownCallback = void (*)();
// Called with the slot index again and again while it returns true.
using AppWorkerFunc = bool (*)(int32_t slot);
// Called with the new inactive flag (0 or 1) on each activation change.
using AppActivationCallback = void (*)(int32_t inactive);

class App {
public:
    static constexpr int WORKER_SLOTS = 16;
    static constexpr int TITLE_SIZE = 128;

    // The object holds nothing: every value below is process-wide and
    // exists from start-up, so nothing needs the object made first.
    static App* instance();

    // 0 after a normal end, 2 without a frame callback, 4 when the window or
    // its GL context cannot be made. init and shutdown may be null.
    static int32_t run(int32_t argc, char** argv, AppInitCallback onInit, AppFrameCallback onFrame,
                       AppShutdownCallback onShutdown);
    static int32_t runWithTitle(const char* title, int32_t argc, char** argv, AppInitCallback onInit,
                                AppFrameCallback onFrame, AppShutdownCallback onShutdown);
    // Records frame rate 60 and period 16666 and seeds the random generator.
    static int32_t init();
    // Takes and dispatches at most one message of the main window; 0 after
    // the 50 ms sleep while inactive, else 1.
    static uint8_t handlePendingMessage();
    static void requestQuit();
    static void sleep(int32_t ms);

    static int32_t setFps(uint32_t fps);
    static int32_t getFps();
    static int32_t getFramePeriod();
    static int32_t getArgc();
    static const char* getArg(uint32_t index);
    static uint16_t getPlatform();

    // Title rule: null or "" changes nothing; otherwise the buffer is
    // zeroed and takes at most 127 characters. The default is the engine's
    // version text.
    static void setTitle(const char* title);
    static const char* setOrGetTitle(const char* title);
    static const char* getTitle();

    static void setIcon(uintptr_t resourceId);

    // The current renderer; null until the run loop made one current.
    static Renderer* getRenderer();
    static AppActivationCallback setActivationCallback(AppActivationCallback cb);
    static AppActivationCallback getActivationCallback();

    static void setHwnd(os::Window* window);
    static os::Window* getHwnd();
    // The drawable of the main window (the window itself in this layer).
    static void setHdc(os::Window* drawable);
    static os::Window* getHdc();

    static uint8_t isQuitRequested();
    static void setQuitFlag(uint8_t value);
    static uint8_t isInactive();
    static void setInactive(uint8_t value);

    // Slot 0 to 15 of a new worker thread running fn, or -1 for a null
    // function, a full pool or a thread that cannot start.
    static int32_t startWorker(AppWorkerFunc fn);

    // Modal boxes owned by the main window (engine/platform/AppDialogs.cpp).
    // Each releases every held key and button. A null caption or text shows
    // nothing (askQuestion: false).
    static void informUser(const char* caption, const char* text);
    static void informUser(const std::string& caption, const std::string& text);
    // Yes/no box: true for Yes. With question 0 an information box, false.
    static bool askQuestion(const char* caption, const char* text, uint8_t question);
    static bool askQuestion(const std::string& caption, const std::string& text, uint8_t question);
    // One-line text prompt: the confirmed text (at most maximum bytes, at
    // most 4095), or "" after Cancel, for maximum 0 and when it cannot be
    // shown. Empty labels become "Valider" and "Annuler".
    static std::string promptText(uint32_t maximum, std::string defaultText, std::string caption,
                                  std::string confirmLabel, std::string cancelLabel);
    static std::string promptText(uint32_t maximum, std::string defaultText, std::string caption);
    static std::string promptText(uint32_t maximum, std::string defaultText);

    App(const App&) = delete;
    App& operator=(const App&) = delete;

private:
    App() = default;
};

// "Olvane Game Engine v2.193.2011.03.27"
const char* engineVersionString();
