/*
 * Checks the static settings of App and Screen with no window open: a refused run, the frame
 * period, the title buffer, the antialiasing filter and the stored sizes. Each test writes through
 * a setter and reads back through the getters. The state belongs to the process and is not reset
 * between tests, so order matters: those that expect untouched defaults, such as an fps of 0 or a
 * width of 640, must run before anything changes them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/platform/App.h"
#include "engine/platform/Screen.h"

namespace {
// A valid init callback, so that the null frame callback is the only reason for run to refuse.
int32_t countInit() { return 0; }
}  // namespace

TEST(App, NullFrameCallbackReturns2AndStoresNothing) {
    char prog[] = "/bin/quillomir";
    char* argv[] = {prog, nullptr};
    EXPECT_EQ(App::run(1, argv, countInit, nullptr, nullptr), 2);
    // Zero arguments here show that run refuses before it stores argc and argv.
    EXPECT_EQ(App::getArgc(), 0);
    EXPECT_EQ(App::getArg(0), nullptr);
    EXPECT_EQ(App::getFps(), 0);
    EXPECT_EQ(App::getRenderer(), nullptr);
}

TEST(App, SetFpsDerivesThePeriod) {
    struct Case {
        uint32_t fps;
        int32_t period;
    } cases[] = {{60, 16666}, {7, 142857}, {0, 0}, {1, 1000000}, {1000001, 0}};
    // The period is 1000000 / fps in whole microseconds, cut down: 60 gives 16666. An fps of 0
    // gives 0 instead of a division by zero, and 1000001 also falls to 0.
    for (const Case& c : cases) {
        EXPECT_EQ(App::setFps(c.fps), c.period) << c.fps;
        EXPECT_EQ(App::getFramePeriod(), c.period) << c.fps;
        EXPECT_EQ(App::getFps(), static_cast<int32_t>(c.fps));
    }
}

TEST(App, TitleRule) {
    // Before any title operation the default is the engine's version text.
    EXPECT_STREQ(App::getTitle(), engineVersionString());
    EXPECT_STREQ(engineVersionString(), "Olvane Game Engine v2.193.2011.03.27");

    const std::string t127(127, 'a');
    const std::string t128(128, 'b');
    const std::string t300(300, 'c');
    App::setTitle(t127.c_str());
    EXPECT_EQ(std::string(App::getTitle()), t127);
    // One byte is kept for the terminator, so 127 characters fit and the 128th is cut.
    App::setTitle(t128.c_str());
    EXPECT_EQ(std::string(App::getTitle()), t128.substr(0, 127));
    App::setTitle("short");
    EXPECT_STREQ(App::getTitle(), "short");
    // The buffer was zeroed: nothing of the longer title is left behind.
    const char* buf = App::getTitle();
    for (int i = 5; i < App::TITLE_SIZE; ++i) ASSERT_EQ(buf[i], '\0') << i;
    // Empty and null titles are ignored; the old one stays.
    App::setTitle("");
    App::setTitle(nullptr);
    EXPECT_STREQ(App::getTitle(), "short");
    EXPECT_STREQ(App::setOrGetTitle(nullptr), "short");
    EXPECT_STREQ(App::setOrGetTitle(t300.c_str()), t300.substr(0, 127).c_str());
}

TEST(Screen, SetAntialiasingAdmitsOnlyEvenCountsUpTo8WithFlag1) {
    struct Case {
        uint8_t on;
        uint16_t samples;
        int32_t expect;
    } cases[] = {{1, 8, 8}, {1, 2, 2}, {1, 4, 4}, {1, 6, 6},  {1, 3, 0},
                 {1, 0, 0}, {0, 8, 0}, {2, 4, 0}, {1, 10, 0}, {1, 16, 0}};
    for (const Case& c : cases) {
        // Starts each case from 8, so a refused request must actively reset the count to 0.
        Screen::setAntialiasing(1, 8);
        Screen::setAntialiasing(c.on, c.samples);
        EXPECT_EQ(Screen::getSamples(), c.expect) << int(c.on) << "," << c.samples;
        EXPECT_EQ(Screen::isAntialiasing(), c.expect ? 1 : 0);
    }
}

TEST(Screen, DefaultsAndStoredValues) {
    EXPECT_EQ(Screen::getWidth(), 640);
    EXPECT_EQ(Screen::getHeight(), 360);
    EXPECT_EQ(Screen::getIcon(), 1u);
    EXPECT_EQ(Screen::getClientWidth(), 0);  // no window
    EXPECT_EQ(Screen::getClientHeight(), 0);
    App::setIcon(7);
    EXPECT_EQ(Screen::getIcon(), 7u);
    Screen::setSize(-3, 0);  // stored unchecked
    EXPECT_EQ(Screen::getWidth(), -3);
    EXPECT_EQ(App::getPlatform(), 2);
}

TEST(Screen, FitWindowBeforeAWindowExistsStillDerivesTheMinimumLater) {
    Screen::fitWindow(0, 272);
    EXPECT_EQ(Screen::getRequestedClientWidth(), 0u);
    Screen::fitWindow(480, 272);
    EXPECT_EQ(Screen::getRequestedClientWidth(), 480u);
    EXPECT_EQ(Screen::getRequestedClientHeight(), 272u);
    EXPECT_EQ(Screen::getMinWindowWidth(), 0u);  // no window: nothing derived yet
}
