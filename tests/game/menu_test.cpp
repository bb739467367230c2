// The image-button menu without a window (no client area, so only the
// direction actions move the pointer) and with a context of its own:
// fades, pulses and sheet frames on the menu time, pointing with strict
// edges, choose and leave, the end state, and the depth order through a
// recording renderer.
#include <gtest/gtest.h>

#include <set>

#include "engine/graphics/Texture.h"
#include "game/ImageMenu.h"
#include "tests/game/ScreenRecorder.h"
#include "tests/game/ScreenStage.h"

namespace {

// Steps an ImageMenu by hand and compares its state, time, pointer and recorded draws with
// worked-out numbers. Picture names and actions reach the menu through the stage's context, and
// the recorder holds what the last frame drew. Button records start in layout pixels and addButton
// divides them by 272, so a length of 1 is the screen height; the pointer is given in that unit
// from the start. Setting the idle state restarts the menu's time, so one step of t milliseconds
// lands exactly on time t. The textures get no image here and serve only as identities to match
// draws by.
Texture g_bg, g_button, g_sheet, g_pointer;

// The menu's actions.
constexpr uint32_t kUp = 20, kDown = 21, kLeft = 22, kRight = 23, kChoose = 24, kLeave = 25;

// Each test gets a fresh recorder, stage and menu, but the pointer is static in ImageMenu and
// carries over from one test to the next unless it is set again.
class Menu : public ::testing::Test {
protected:
    Menu() {
        stage.pictures = {
            {"menu-bg", &g_bg}, {"menu-button", &g_button}, {"menu-sheet", &g_sheet}, {"menu-pointer", &g_pointer}};
        menu.setContext(stage.context());
    }
    void SetUp() override {
        rec.allSprites = true;
        // Without a background step() returns false and draws nothing, so the tests that use this
        // menu need one in place first.
        menu.setBackground("menu-bg");
        // The middle of the screen: half of the 16:9 width (1.7777778 / 2) and half of the height.
        // This undoes whatever the previous test left in the shared pointer.
        ImageMenu::setPointer(0.8888889f, 0.5f);
    }
    // Takes layout pixels. The record stays in pixels until addButton succeeds and rescales it.
    MenuButton button(float x, float y, float w, float h, uint8_t kind, uint8_t pointable) {
        MenuButton b;
        b.x = x;
        b.y = y;
        b.width = w;
        b.height = h;
        b.kind = kind;
        b.pointable = pointable;
        return b;
    }
    // One frame with the actions of stage.active.
    bool frame(uint32_t dt) {
        // Dropping the previous frame's draws lets the tests index and count rec.draws as the
        // output of a single step.
        rec.draws.clear();
        return menu.step(dt);
    }
    // Returns the first draw with this texture, or null when there is none. The result points into
    // rec.draws, so it must not be used after the next frame.
    const screentest::Draw* drawOf(const Texture* t) {
        for (const screentest::Draw& d : rec.draws)
            if (d.texture == t) return &d;
        return nullptr;
    }
    screentest::Recorder rec;
    // Declared before the menu so that it is destroyed after it: the menu's context keeps reading
    // the stage, which is why a later change to stage.active takes effect.
    screentest::Stage stage;
    ImageMenu menu;
};

TEST_F(Menu, WithoutABackgroundNothingHappensInAnyState) {
    ImageMenu bare;
    bare.setContext(stage.context());
    // Covers the default pointer position (0.89, 0.5), so even a button that could be pointed at
    // brings no drawing and no progress.
    MenuButton b = button(0, 0, 272, 272, 1, 1);
    ASSERT_TRUE(bare.addButton(b, "menu-button"));
    for (uint8_t s = 1; s <= 4; ++s) {
        bare.setState(s);
        rec.draws.clear();
        EXPECT_FALSE(bare.step(100));
        EXPECT_TRUE(rec.draws.empty());
        EXPECT_EQ(bare.getTime(), 0u);
        EXPECT_EQ(bare.getState(), s);
    }
    bare.setBackground("not-registered");  // placed, but no picture
    EXPECT_FALSE(bare.step(100));
}

TEST_F(Menu, FadeInThenInteractiveAndTheDepthOrder) {
    const float eyeZ = -2;  // not the game's eye: read from the context
    stage.eyeZ = eyeZ;
    // SetUp placed the background before the eye moved. Placing it again gives every picture in
    // this test the same eye.
    menu.setBackground("menu-bg");
    MenuButton b = button(10, 10, 50, 50, 0, 0);
    ASSERT_TRUE(menu.addButton(b, "menu-button"));
    ASSERT_TRUE(menu.setCursorImage("menu-pointer"));
    EXPECT_TRUE(frame(500));
    ASSERT_EQ(rec.draws.size(), 4u);
    const float depths[4] = {-8.3f, -8.2f, -8.1f, -8.0f};
    const Texture* textures[3] = {&g_bg, &g_button, &g_pointer};
    for (int i = 0; i < 4; ++i) {
        // Both sides carry the eye: for the background, z - 2 must equal -8.3 + 2, so z is -4.3.
        // The veil ends at -4.0, with 0.1 between neighbouring layers from back to front.
        EXPECT_NEAR(rec.draws[i].position.z + eyeZ, depths[i] - eyeZ, 1e-5) << i;
        if (i < 3) {
            EXPECT_EQ(rec.draws[i].texture, textures[i]) << i;
        }
    }
    const screentest::Draw& veil = rec.draws[3];
    EXPECT_EQ(veil.texture, nullptr);
    // The black veil's alpha is 1 - time / 1000 while fading in: 0.5 at 500, 0.1 at 900.
    EXPECT_FLOAT_EQ(veil.alpha, 0.5f);
    EXPECT_EQ(veil.colour.x + veil.colour.y + veil.colour.z, 0);
    EXPECT_FLOAT_EQ(veil.width, getProjectionAspect());
    EXPECT_FLOAT_EQ(veil.height, 1);
    EXPECT_FLOAT_EQ(rec.draws[0].width, getProjectionAspect());  // the background fills the screen
    EXPECT_TRUE(frame(400));
    EXPECT_FLOAT_EQ(rec.draws.back().alpha, 0.1f);  // 900
    EXPECT_EQ(rec.draws.size(), 4u);
    EXPECT_TRUE(frame(80));  // 980: 0.02 left, below the drawing threshold
    EXPECT_EQ(rec.draws.size(), 3u);
    EXPECT_EQ(menu.getState(), ImageMenu::FADING_IN);
    EXPECT_TRUE(frame(20));  // 1000: interactive, no veil
    EXPECT_EQ(menu.getState(), ImageMenu::INTERACTIVE);
    EXPECT_EQ(menu.getTime(), 0u);
    EXPECT_EQ(rec.draws.size(), 3u);
    // The time restarted at 0 on becoming interactive, so this single step takes it past 10000.
    // The wrap goes back to 0, not to the remainder 1, and leaves the state alone.
    EXPECT_TRUE(frame(10001));  // the 10-second wrap
    EXPECT_EQ(menu.getTime(), 0u);
    EXPECT_EQ(menu.getState(), ImageMenu::INTERACTIVE);
}

// Two different pulses. The intro pulse rises by 0.2 over 150 ms and falls back over the next 150,
// runs twice and rests at 1 from 600 ms. The pointer pulse takes 500 ms each way and goes on
// repeating: at 600 it is 1.2 - 0.2 * 100 / 500 = 1.16, and at 1500 it is back at its peak of 1.2.
TEST_F(Menu, IntroPulseAndPointerPulse) {
    MenuButton plain = button(0, 0, 27.2f, 27.2f, 1, 0);      // 0.1 x 0.1
    MenuButton pointed = button(136, 0, 27.2f, 27.2f, 1, 1);  // at 0.5
    ASSERT_TRUE(menu.addButton(plain, "menu-button"));
    ASSERT_TRUE(menu.addButton(pointed, "menu-sheet"));
    struct Case {
        uint32_t t;
        float p1, p2;
    } cases[] = {{0, 1, 1},          {75, 1.1f, 1.03f}, {149, 1.1987f, 1.0596f}, {150, 1.2f, 1.06f},
                 {225, 1.1f, 1.09f}, {300, 1, 1.12f},   {375, 1.1f, 1.15f},      {525, 1.1f, 1.19f},
                 {600, 1, 1.16f},    {750, 1, 1.1f},    {1250, 1, 1.1f},         {1500, 1, 1.2f}};
    for (const Case& c : cases) {
        menu.setState(ImageMenu::IDLE);  // time 0, no fades
        // Inside the second button, which spans 0.5 to 0.6 across and 0 to 0.1 down. Both buttons
        // are of kind 1, so the different sizes come from the pointing alone.
        ImageMenu::setPointer(0.55f, 0.05f);
        ASSERT_TRUE(frame(c.t));
        EXPECT_EQ(menu.getPointedButton(), 1);
        const screentest::Draw* a = drawOf(&g_button);
        const screentest::Draw* b = drawOf(&g_sheet);
        ASSERT_TRUE(a && b);
        EXPECT_NEAR(a->width, 0.1f * c.p1, 1e-5) << c.t;
        EXPECT_NEAR(a->height, 0.1f * c.p1, 1e-5) << c.t;
        EXPECT_NEAR(b->width, 0.1f * c.p2, 1e-5) << c.t;  // pointed: the pointer pulse
        EXPECT_NEAR(b->left, 0.5f, 1e-6);                 // grows from its top-left corner
    }
}

// A kind 2 button shows one quarter of its picture at a time. The top left quarter is the resting
// one; the others appear for just under 250 ms, the top right from 0, the bottom left after 2000
// and the bottom right after 7000. The rows sit on both sides of these limits: 2000 still rests,
// 2001 does not.
TEST_F(Menu, SheetFramesOverTheCycle) {
    MenuButton sheet = button(0, 0, 50, 50, 2, 0);
    ASSERT_TRUE(menu.addButton(sheet, "menu-sheet"));
    MenuButton plain = button(60, 0, 50, 50, 0, 0);
    ASSERT_TRUE(menu.addButton(plain, "menu-button"));
    struct Case {
        uint32_t t;
        float left, top, right, bottom;
    } cases[] = {
        {0, 0.5f, 0, 1, 0.5f},    {249, 0.5f, 0, 1, 0.5f},  {250, 0, 0, 0.5f, 0.5f},  {2000, 0, 0, 0.5f, 0.5f},
        {2001, 0, 0.5f, 0.5f, 1}, {2249, 0, 0.5f, 0.5f, 1}, {2250, 0, 0, 0.5f, 0.5f}, {7001, 0.5f, 0.5f, 1, 1},
        {7249, 0.5f, 0.5f, 1, 1}, {7250, 0, 0, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        menu.setState(ImageMenu::IDLE);
        ASSERT_TRUE(frame(c.t));
        const screentest::Draw* d = drawOf(&g_sheet);
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->minU(), c.left) << c.t;
        EXPECT_FLOAT_EQ(d->maxU(), c.right) << c.t;
        EXPECT_FLOAT_EQ(d->maxV(), 1 - c.top) << c.t;  // texture v grows upwards
        EXPECT_FLOAT_EQ(d->minV(), 1 - c.bottom) << c.t;
        // A kind 0 button beside it keeps showing its picture from the top left corner, so the
        // sheet's coordinates do not leak into other buttons.
        const screentest::Draw* p = drawOf(&g_button);
        EXPECT_FLOAT_EQ(p->minU(), 0);
        EXPECT_FLOAT_EQ(p->maxV(), 1);
    }
}

TEST_F(Menu, PointingIsStrictlyInsideAndTheLaterButtonWins) {
    MenuButton a = button(100, 50, 80, 40, 0, 1);
    MenuButton hidden = button(0, 0, 20, 20, 0, 0);  // not pointable
    MenuButton over = button(150, 60, 80, 40, 0, 1);
    ASSERT_TRUE(menu.addButton(a, "menu-button"));
    ASSERT_TRUE(menu.addButton(hidden, "menu-button"));
    ASSERT_TRUE(menu.addButton(over, "menu-button"));
    menu.setState(ImageMenu::IDLE);
    const float u = 1.0f / 272;
    // Comparing against the stored floats puts the pointer exactly on an edge; recomputing 100 /
    // 272 by another route could round to one side of it. The reference is taken after the last
    // addButton, since adding may move the list.
    const MenuButton& s = menu.getButtons()[0];  // the edges exactly as stored
    struct Case {
        float x, y;
        int32_t pointed;
    } cases[] = {
        {s.x, 70 * u, -1},              // left edge
        {s.x + s.width, 55 * u, -1},    // right edge
        {120 * u, s.y, -1},             // top edge
        {120 * u, s.y + s.height, -1},  // bottom edge
        {101 * u, 51 * u, 0},           // just inside
        {10 * u, 10 * u, -1},           // inside a button that is not pointable
        {160 * u, 70 * u, 2},           // both: the later one
        {179 * u, 89 * u, 2},
        {229 * u, 99 * u, 2},
        {230 * u, 80 * u, -1},
    };
    // This menu has no pointer picture, so the step leaves the pointer where the row put it. Index
    // 2 is the third button added: the one that cannot be pointed at still takes index 1.
    for (const Case& c : cases) {
        ImageMenu::setPointer(c.x, c.y);
        ASSERT_TRUE(frame(16));
        EXPECT_EQ(menu.getPointedButton(), c.pointed) << c.x * 272 << "," << c.y * 272;
    }
}

TEST_F(Menu, DirectionActionsMoveThePointerStepByStep) {
    ASSERT_TRUE(menu.setCursorImage("menu-pointer"));
    menu.setState(ImageMenu::IDLE);
    // Each frame moves by 0.01 per active direction; up wins over down and
    // left over right.
    const struct {
        std::set<uint32_t> active;
        float dx, dy;
    } frames[] = {
        {{kUp, kLeft}, -0.01f, -0.01f},
        {{kDown, kRight}, 0.01f, 0.01f},
        {{kUp, kDown}, 0, -0.01f},
        {{kLeft, kRight}, -0.01f, 0},
        {{}, 0, 0},
        {{kChoose, kLeave}, 0, 0},
        {{kDown}, 0, 0.01f},
    };
    for (const auto& f : frames) {
        float x0 = 0, y0 = 0, x = 0, y = 0;
        // Read before each step because the moves add up from row to row; only the difference is
        // checked.
        ImageMenu::getPointer(&x0, &y0);
        stage.active = f.active;
        ASSERT_TRUE(frame(16));
        ImageMenu::getPointer(&x, &y);
        EXPECT_FLOAT_EQ(x, x0 + f.dx);
        EXPECT_FLOAT_EQ(y, y0 + f.dy);
        const screentest::Draw* p = drawOf(&g_pointer);
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->left, x - 0.05f);  // centred on the pointer
        EXPECT_FLOAT_EQ(p->top, y - 0.05f);
        EXPECT_FLOAT_EQ(p->width, 0.1f);
    }

    // Without a pointer picture the pointer stays and no action is asked.
    ImageMenu other;
    other.setContext(stage.context());
    other.setBackground("menu-bg");
    other.setState(ImageMenu::IDLE);
    stage.active = {kDown};
    // The earlier frames did ask for actions, so the count starts again here. It stays 0 because
    // the directions need a pointer picture and the idle state does not ask for choose or leave.
    stage.actionQueries = 0;
    float x = 0, y = 0, x2 = 0, y2 = 0;
    ImageMenu::getPointer(&x, &y);
    ASSERT_TRUE(other.step(16));
    ImageMenu::getPointer(&x2, &y2);
    EXPECT_FLOAT_EQ(y2, y);
    EXPECT_EQ(stage.actionQueries, 0u);
}

TEST_F(Menu, ChooseNeedsAPointedButtonLeaveAlwaysEnds) {
    MenuButton b = button(0, 0, 100, 100, 0, 1);
    ASSERT_TRUE(menu.addButton(b, "menu-button"));
    menu.setState(ImageMenu::INTERACTIVE);
    ImageMenu::setPointer(1.5f, 0.9f);  // outside
    stage.active = {kChoose};
    ASSERT_TRUE(frame(16));
    EXPECT_EQ(menu.getState(), ImageMenu::INTERACTIVE);
    // A frame with no action in between makes the second choose a new press.
    stage.active = {};
    ASSERT_TRUE(frame(16));
    ImageMenu::setPointer(0.2f, 0.2f);
    stage.active = {kChoose};
    ASSERT_TRUE(frame(16));
    EXPECT_EQ(menu.getState(), ImageMenu::FADING_OUT);
    EXPECT_EQ(menu.getChosenButton(), 0);
    // The fade-out starts from time 0; the 16 ms of the choosing frame are not counted towards it.
    EXPECT_EQ(menu.getTime(), 0u);

    menu.setState(ImageMenu::INTERACTIVE);
    // Setting the state also forgets the earlier choice, so the -1 after leaving below is not a
    // leftover 0. That -1 is how a caller tells leaving from choosing.
    EXPECT_EQ(menu.getChosenButton(), -1);
    ImageMenu::setPointer(1.5f, 0.9f);
    stage.active = {kLeave};
    ASSERT_TRUE(frame(16));
    EXPECT_EQ(menu.getState(), ImageMenu::FADING_OUT);
    EXPECT_EQ(menu.getChosenButton(), -1);
}

TEST_F(Menu, FadeOutEndsAndStaysEnded) {
    ASSERT_TRUE(menu.setCursorImage("menu-pointer"));
    menu.setState(ImageMenu::FADING_OUT);
    EXPECT_TRUE(frame(250));
    // Fading out runs the veil the other way, alpha = time / 1000, so 250 gives 0.25. At 999
    // step() still returns true; the next 16 ms pass 1000 and it returns false from then on.
    EXPECT_FLOAT_EQ(rec.draws.back().alpha, 0.25f);
    EXPECT_TRUE(frame(749));  // 999
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(frame(16));
        EXPECT_EQ(rec.draws.back().texture, nullptr);
        EXPECT_FLOAT_EQ(rec.draws.back().alpha, 1);  // the veil keeps covering the menu
        EXPECT_EQ(menu.getState(), ImageMenu::FADING_OUT);
    }
    menu.setState(0);  // changes nothing
    EXPECT_FALSE(frame(16));
    // Unlike state 0, this one is accepted and brings an ended menu back to life.
    menu.setState(ImageMenu::FADING_IN);
    EXPECT_TRUE(frame(16));
    // Other states hold without fades.
    menu.setState(7);
    EXPECT_TRUE(frame(5000));
    // Just the background and the pointer: a state without a fade draws no veil, and 5000 ms do
    // not end it.
    EXPECT_EQ(rec.draws.size(), 2u);
}

TEST_F(Menu, AddButtonAndPicturesLookups) {
    MenuButton missing = button(272, 136, 54.4f, 27.2f, 1, 1);
    // Set beforehand to show that a failed lookup clears the picture instead of leaving the old
    // one.
    missing.picture = &g_bg;
    EXPECT_FALSE(menu.addButton(missing, "nope"));
    EXPECT_EQ(missing.picture, nullptr);
    EXPECT_FLOAT_EQ(missing.x, 272);  // pixel values kept
    EXPECT_TRUE(menu.getButtons().empty());

    MenuButton ok = button(272, 136, 54.4f, 27.2f, 1, 1);
    ok.name = "start";
    EXPECT_TRUE(menu.addButton(ok, "menu-button"));
    EXPECT_EQ(ok.picture, &g_button);
    // 272 / 272 = 1 across, and the height 27.2 / 272 = 0.1. Passing the same record to addButton
    // again would scale it twice.
    EXPECT_FLOAT_EQ(ok.x, 1);  // the caller's record is changed too
    EXPECT_FLOAT_EQ(ok.height, 0.1f);
    ASSERT_EQ(menu.getButtons().size(), 1u);
    EXPECT_FLOAT_EQ(menu.getButtons()[0].y, 0.5f);
    EXPECT_EQ(menu.getButtons()[0].name, "start");

    menu.setState(ImageMenu::IDLE);
    ASSERT_TRUE(frame(300));
    // A failed lookup leaves the running time at 300, while a successful one restarts it.
    EXPECT_FALSE(menu.setCursorImage("nope"));
    EXPECT_EQ(menu.getTime(), 300u);
    EXPECT_TRUE(menu.setCursorImage("menu-pointer"));
    EXPECT_EQ(menu.getTime(), 0u);

    menu.clear();
    EXPECT_TRUE(menu.getButtons().empty());
    EXPECT_EQ(menu.getBackground(), nullptr);
    EXPECT_EQ(menu.getCursorImage(), nullptr);
    EXPECT_EQ(menu.getState(), ImageMenu::FADING_IN);
    // False because clear() removed the background as well, though the state is back to fading in.
    EXPECT_FALSE(frame(16));
}

}  // namespace
