// The dialog box without a window: the script parser over small scripts,
// paging with its fades and the arrow's blink, the depth order of what it
// draws (through a recording renderer), the flow's dialog step driven by
// the dialog-next key, and the whole-file reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/graphics/Texture.h"
#include "engine/graphics/TrueTypeFont.h"
#include "engine/platform/Keyboard.h"
#include "game/DialogBox.h"
#include "game/GameFlow.h"
#include "game/GameWorld.h"
#include "tests/game/ScreenRecorder.h"
#include "tests/game/ScreenStage.h"
#include "tests/support/Fixtures.h"

namespace {

// Small scripts go through parseScript into pages, and step and advance then move the dialog
// through those pages while a recorder collects what would be drawn. The parser tests read the
// pages directly; the paging tests feed exact time steps and check fade, blink and page index at
// their limits. Portraits, boxes and arrows are found by name in the shared game world, so the
// names must be registered before a script is parsed. The flow tests use the global dialogBox and
// the keyboard state instead, and must put both back. The last test covers readWholeFile alone, on
// temporary files.
Texture g_face, g_box, g_arrow, g_other;

class Dialog : public ::testing::Test {
protected:
    Dialog() {
        stage.pictures = {{"face", &g_face}, {"box", &g_box}, {"arrow", &g_arrow}, {"other", &g_other}};
        box.setContext(stage.context());
    }
    bool parse(const std::string& text) {
        std::string script = text;
        return box.parseScript(script, &font, "arrow", "Mira");
    }
    // A script of n pages whose texts are "P0" to "Pn-1".
    static std::string pagesScript(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "x|10|face|box|P" + std::to_string(i) + "\n";
        return s;
    }
    screentest::Stage stage;
    TrueTypeFont font;  // no face: parsing and paging need none
    DialogBox box;
};

struct Seg {
    std::string text;
    uint32_t colour;
};
// The fields after pages are compared only when a page is expected, so rows that make none leave
// them empty.
struct ParseCase {
    const char* name;
    std::string script;
    int pages;                  // pages made
    std::vector<Seg> segments;  // of the first page
    int size;                   // of the first page
    bool hasBox;
};

TEST_F(Dialog, ParserTable) {
    // A text is cut at each occurrence of this opening. The six characters after it are the colour
    // only if a quote follows them: FF8000"> is taken off and gives 0xFF8000, while in 1234567">
    // character 6 is the digit 7, so the piece stays whole and black.
    const std::string open = "<font color=\"#";
    // A line makes a page only with exactly five fields, a size of exactly two digits, a
    // registered portrait and some text left after the markup. An unknown box is allowed and
    // leaves the page without one. Texts over eight characters lose three at the front and five at
    // the end, so abcdefghi leaves d; the longer rows wrap their text in abc and vwxyz for that
    // reason.
    const ParseCase cases[] = {
        {"two-digit size, short text whole", "x|07|face|box|Hello", 1, {{"Hello", 0}}, 7, true},
        {"size 00", "x|00|face|box|Hello", 1, {{"Hello", 0}}, 0, true},
        {"size 99", "x|99|face|box|Hello", 1, {{"Hello", 0}}, 99, true},
        {"one-digit size", "x|7|face|box|Hello", 0, {}, 0, false},
        {"three-digit size", "x|107|face|box|Hello", 0, {}, 0, false},
        {"signed size", "x|-7|face|box|Hello", 0, {}, 0, false},
        {"size with a space", "x| 7|face|box|Hello", 0, {}, 0, false},
        {"eight characters stay whole", "x|10|face|box|abcdefgh", 1, {{"abcdefgh", 0}}, 10, true},
        {"nine characters keep the fourth", "x|10|face|box|abcdefghi", 1, {{"d", 0}}, 10, true},
        {"six fields", "x|10|face|box|Hel|lo", 0, {}, 0, false},
        {"four fields", "x|10|face|box", 0, {}, 0, false},
        {"empty line", "\n\n", 0, {}, 0, false},
        {"box not registered", "x|10|face|nobox|Hello", 1, {{"Hello", 0}}, 10, false},
        {"portrait not registered", "x|10|noface|box|Hello", 0, {}, 0, false},
        {"portrait empty", "x|10||box|Hello", 0, {}, 0, false},
        {"empty text", "x|10|face|box|", 0, {}, 0, false},
        {"the example: colour without closing tag",
         "x|10|face|box|abcHello " + open + "FF8000\">{playerName}</font>vwxyz",
         1,
         {{"Hello ", 0}, {"Mira</font>", 0xFF8000}},
         10,
         true},
        {"line break and name", "x|10|face|box|abcOne<br>{playerName}vwxyz", 1, {{"One\nMira", 0}}, 10, true},
        {"character 6 not a quote keeps black and digits",
         "x|10|face|box|abc" + open + "1234567\">Hivwxyz",
         1,
         {{"1234567\">Hi", 0}},
         10,
         true},
        {"non-hex digits count as 0", "x|10|face|box|abc" + open + "GG00FF\">xvwxyz", 1, {{"x", 0x0000FF}}, 10, true},
        {"pieces with empty text dropped",
         "x|10|face|box|abc" + open + "FF0000\">" + open + "00FF00\">govwxyz",
         1,
         {{"go", 0x00FF00}},
         10,
         true},
        {"only markup: no page", "x|10|face|box|abc" + open + "FF0000\">vwxyz", 0, {}, 0, false},
        {"each piece starts black",
         "x|10|face|box|abc" + open + "00FF00\">a" + open + "12\">bvwxyz",
         1,
         {{"a", 0x00FF00}, {"12\">b", 0}},
         10,
         true},
        {"CRLF lines, bad ones skipped",
         "x|12|face|box|One\r\nbad line\r\nx|12|face|other|Two\r\n",
         2,
         {{"One", 0}},
         12,
         true},
    };
    // All rows share one box, so each parse must also replace the pages of the row before, even
    // when it makes none.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The result tells whether at least one page was made, not whether every line was good:
        // the CRLF row skips a bad line and still succeeds.
        EXPECT_EQ(parse(c.script), c.pages > 0);
        const std::vector<DialogPage>& pages = box.getPages();
        ASSERT_EQ(pages.size(), size_t(c.pages));
        if (c.pages == 0) continue;
        const DialogPage& p = pages[0];
        // Asserted, not expected, because the loop below indexes both lists by the same i.
        ASSERT_EQ(p.segments.size(), c.segments.size());
        for (size_t i = 0; i < c.segments.size(); ++i) {
            EXPECT_EQ(p.segments[i].text, c.segments[i].text) << i;
            EXPECT_EQ(p.segments[i].colour, c.segments[i].colour) << i;
        }
        EXPECT_EQ(p.pixelSize, c.size);
        EXPECT_EQ(p.box, c.hasBox ? &g_box : nullptr);
        EXPECT_EQ(p.portrait, &g_face);
        EXPECT_EQ(p.font, &font);
    }
    // Pages keep the script's order.
    ASSERT_TRUE(parse("x|10|face|box|One\nx|11|face|other|Two"));
    EXPECT_EQ(box.getPages()[1].segments[0].text, "Two");
    EXPECT_EQ(box.getPages()[1].box, &g_other);
}

TEST_F(Dialog, ScriptConsumedOnlyWhenParsedAndArrowLookedUpAlways) {
    std::string script = "x|10|face|box|Hello";
    // The arrow lookup and the quad come before the font check, so both are there after this
    // refusal, while the script is left for another try.
    EXPECT_FALSE(box.parseScript(script, nullptr, "arrow", "Mira"));
    EXPECT_EQ(script, "x|10|face|box|Hello");  // a null font parses nothing
    EXPECT_EQ(box.getArrow(), &g_arrow);
    EXPECT_EQ(box.getQuad().getVertexCount(), 6u);
    EXPECT_TRUE(box.getPages().empty());

    // A missing arrow doesn't fail the parse; it only leaves the arrow null.
    EXPECT_TRUE(box.parseScript(script, &font, "noarrow", "Mira"));
    EXPECT_TRUE(script.empty());
    EXPECT_EQ(box.getArrow(), nullptr);
    std::string bad = "nothing usable";
    // With a font the script is used up even when no line is usable, so the result and not the
    // string tells failure.
    EXPECT_FALSE(box.parseScript(bad, &font, "arrow", "Mira"));
    EXPECT_TRUE(bad.empty());
    EXPECT_TRUE(box.getPages().empty());
    EXPECT_EQ(box.isFirstPagePending(), 1);
}

TEST_F(Dialog, FirstNextShowsPageOneAndTheFadeEndsAt250) {
    screentest::Recorder rec;
    ASSERT_TRUE(parse(pagesScript(3)));
    // The first page is shown by the first step or advance, not by the parse. With next set, the
    // same call goes on from page 0 to page 1, and the fade is then 100 / 250 = 0.4.
    EXPECT_TRUE(box.advance(100, 1));
    EXPECT_EQ(box.getPageIndex(), 1u);  // the pending first page and next together
    EXPECT_EQ(box.isTextReady(), 1);
    EXPECT_FLOAT_EQ(box.getFade(), 0.4f);
    EXPECT_FLOAT_EQ(box.getArrowAlpha(), 0.4f);
    EXPECT_TRUE(box.step(149));  // fade time 249: still fading
    EXPECT_FLOAT_EQ(box.getFade(), 249.0f / 250.0f);
    EXPECT_EQ(box.getBlinkTime(), 0u);
    // The step that ends the fade also feeds its whole length to the blink, hence 1 here and not
    // 0.
    EXPECT_TRUE(box.step(1));  // 250: exactly 1, the blink starts
    EXPECT_EQ(box.getFade(), 1.0f);
    EXPECT_EQ(box.getBlinkTime(), 1u);

    // A fresh parse: a plain step shows page 0.
    ASSERT_TRUE(parse(pagesScript(3)));
    EXPECT_TRUE(box.step(10));
    EXPECT_EQ(box.getPageIndex(), 0u);
    EXPECT_EQ(box.getCurrentPortrait(), &g_face);
}

TEST_F(Dialog, ArrowBlinksOnA500msPulse) {
    screentest::Recorder rec;
    ASSERT_TRUE(parse(pagesScript(1)));
    // The same rule gives 250 for the blink, which is the bottom of the pulse, so the table starts
    // from an arrow that can't be seen.
    ASSERT_TRUE(box.step(250));  // fade done in one step; blink 250
    // The arrow's alpha falls from 1 to 0 over the first 250 and rises back to 1 by 500. At 375 it
    // is 125 / 250 = 0.5, at 100 it is 1 - 100 / 250 = 0.6, and at 251 it is 1 / 250 = 0.004.
    // Going past 500 sets the time to 0 and drops the excess.
    struct Step {
        uint32_t dt;
        uint32_t blink;
        float alpha;
    } steps[] = {
        {0, 250, 0.0f},   {125, 375, 0.5f}, {125, 500, 1.0f},  // the rise ends at 500
        {1, 0, 1.0f},                                          // 501 restarts the cycle
        {100, 100, 0.6f}, {150, 250, 0.0f}, {1, 251, 0.004f},
    };
    // The rows build on each other: each dt is added to the time the row before left, so their
    // order can't be changed.
    for (const Step& s : steps) {
        ASSERT_TRUE(box.step(s.dt));
        EXPECT_EQ(box.getBlinkTime(), s.blink) << s.dt;
        EXPECT_NEAR(box.getArrowAlpha(), s.alpha, 1e-6) << s.blink;
    }
}

TEST_F(Dialog, AfterTheLastPageOneMoreFadeThenFalseAndNothingDrawn) {
    screentest::Recorder rec;
    ASSERT_TRUE(parse(pagesScript(2)));
    ASSERT_TRUE(box.step(300));
    ASSERT_TRUE(box.advance(300, 1));
    EXPECT_EQ(box.getPageIndex(), 1u);
    // Next on the last page moves the current portrait to the previous one and leaves nothing
    // current. The pictures then fade out over the usual 250, here as 100 + 149 + 1.
    EXPECT_TRUE(box.advance(100, 1));  // past the last page: its pictures fade out
    EXPECT_EQ(box.getCurrentPortrait(), nullptr);
    EXPECT_EQ(box.getPreviousPortrait(), &g_face);
    EXPECT_EQ(box.isTextReady(), 0);
    EXPECT_TRUE(box.step(149));  // 249
    EXPECT_TRUE(box.step(1));    // 250: the fade reaches 1 in this call
    EXPECT_EQ(box.getFade(), 1.0f);
    rec.draws.clear();
    // The call in which the fade reaches 1 still returns true; false comes with the one after, and
    // again on later calls.
    EXPECT_FALSE(box.step(16));
    EXPECT_FALSE(box.step(16));
    EXPECT_TRUE(rec.draws.empty());

    // Rewind: page 0 again, the pages kept.
    box.rewind();
    EXPECT_TRUE(box.step(16));
    EXPECT_EQ(box.getPageIndex(), 0u);
    EXPECT_EQ(box.getCurrentPortrait(), &g_face);
    EXPECT_EQ(box.getPages().size(), 2u);

    box.clear();
    EXPECT_TRUE(box.getPages().empty());
    EXPECT_EQ(box.getArrow(), nullptr);
    EXPECT_EQ(box.getCurrentPortrait(), nullptr);
    // clear also starts a new fade, so an empty box returns true until that has run: 16 + 250
    // passes the limit, and the third call returns false.
    EXPECT_TRUE(box.step(16));  // one fade of nothing
    EXPECT_TRUE(box.step(250));
    EXPECT_FALSE(box.step(16));
}

TEST_F(Dialog, ScriptWithoutPagesStillFadesTheArrowOnce) {
    screentest::Recorder rec;
    EXPECT_FALSE(parse("no|page"));
    // Nothing was parsed into a page, but the arrow was looked up and takes part in the fade, at
    // 200 / 250 = 0.8. It is the only picture drawn.
    EXPECT_TRUE(box.step(200));
    ASSERT_EQ(rec.draws.size(), 1u);
    EXPECT_EQ(rec.draws[0].texture, &g_arrow);
    EXPECT_FLOAT_EQ(rec.draws[0].alpha, 0.8f);
    EXPECT_TRUE(box.step(50));
    EXPECT_FALSE(box.step(50));
}

TEST_F(Dialog, DepthOrderAndPlacementOfThePictures) {
    screentest::Recorder rec;
    rec.knowSprite(&box.getQuad());
    const float eyeZ = -3;  // not the game's eye: read from the context
    stage.eyeZ = eyeZ;
    ASSERT_TRUE(parse("x|10|face|box|One\nx|10|other|other|Two"));
    ASSERT_TRUE(box.step(300));
    rec.draws.clear();
    ASSERT_TRUE(box.advance(100, 1));  // page 1 fades in over page 0
    const float aspect = getProjectionAspect();
    const float px = 1.0f / 272;
    struct Expect {
        const Texture* texture;
        float depth, left, top, width, height, alpha;
    } expected[] = {
        {&g_box, -8.2f, 0, 0.75f, aspect, 0.25f, 0.6f},                 // previous box
        {&g_face, -8.1f, 0, 16 * px, 256 * px, 256 * px, 0.6f},         // previous portrait
        {&g_other, -8.0f, 0, 0.75f, aspect, 0.25f, 0.4f},               // current box
        {&box.getTextTexture(), -7.9f, 0.35f, 0.78f, 2, 1, 0.4f},       // text
        {&g_other, -7.9f, 0, 16 * px, 256 * px, 256 * px, 0.4f},        // current portrait
        {&g_arrow, -7.9f, 457 * px, 247 * px, 20 * px, 20 * px, 0.4f},  // arrow
    };
    ASSERT_EQ(rec.draws.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const screentest::Draw& d = rec.draws[i];
        const Expect& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(d.texture, e.texture);
        // Placed at depth - eyeZ, then moved by -eyeZ: view depth after the eye.
        EXPECT_NEAR(d.position.z + eyeZ, e.depth - eyeZ, 1e-5);
        EXPECT_NEAR(d.left, e.left, 1e-6);
        EXPECT_NEAR(d.top, e.top, 1e-6);
        EXPECT_NEAR(d.width, e.width, 1e-6);
        EXPECT_NEAR(d.height, e.height, 1e-6);
        EXPECT_NEAR(d.alpha, e.alpha, 1e-6);
    }
    // Below 0.05 the previous pictures are no longer drawn.
    rec.draws.clear();
    ASSERT_TRUE(box.step(140));  // fade 0.96
    EXPECT_EQ(rec.draws.size(), 4u);
    EXPECT_EQ(rec.draws[0].texture, &g_other);
}

TEST_F(Dialog, SegmentsRunOnAndALineBreakGoesBackToTheLeftEdge) {
    const char* face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    QUILL_NEED_FIXTURE("DejaVu Sans", face, "fonts-dejavu-core");
    TrueTypeFont real;
    ASSERT_TRUE(real.openFile(face));
    screentest::Recorder rec;  // no GL: the text texture keeps its pixels
    // Without its outer characters the text is a black WWW, then a red MM, a line break and ii.
    std::string script = "x|10|face|box|abcWWW<font color=\"#C00000\">MM<br>iivwxyz";
    ASSERT_TRUE(box.parseScript(script, &real, "arrow", "Mira"));
    ASSERT_TRUE(box.step(16));
    const Texture& t = box.getTextTexture();
    ASSERT_EQ(t.getWidth(), 1024u);
    ASSERT_EQ(t.getHeight(), 512u);
    ASSERT_NE(t.getPixels(), nullptr);
    // The text is drawn at double size into the texture, so a line of this size 10 page is set at
    // 20. The bands of 25 rows below rely on that to separate the two lines.
    EXPECT_EQ(real.getSize(), 20);  // twice the page size, left so
    // Inked columns of a band of rows, with the colour of the first one.
    auto band = [&](int y0, int y1, int* first, int* last, bool* redFirst) {
        *first = -1;
        *last = -1;
        // Columns are the outer loop, so the first hit is the leftmost inked column and the last
        // assignment leaves the rightmost.
        for (int x = 0; x < 1024; ++x)
            for (int y = y0; y < y1; ++y) {
                const uint8_t* p = t.getPixels() + (size_t(y) * 1024 + x) * 4;
                // Pixels less than half covered are skipped, so faint glyph edges don't move the
                // limits or decide the colour.
                if (p[3] < 128) continue;
                if (*first < 0) {
                    *first = x;
                    *redFirst = p[0] > 100;
                }
                *last = x;
            }
    };
    int f1, l1, f2, l2;
    bool red1 = false, red2 = false;
    band(0, 25, &f1, &l1, &red1);
    band(25, 50, &f2, &l2, &red2);
    ASSERT_GE(f1, 0);
    ASSERT_GE(f2, 0);
    EXPECT_LT(f1, 4);
    EXPECT_FALSE(red1);  // "WWW" in black, then "MM" in red on the same line
    // MM must follow WWW on the line: had the red run started again at the left edge, the ink
    // would end sooner.
    EXPECT_GT(l1, 60);
    EXPECT_LT(f2, 4);   // "ii" starts the second line at the left edge
    EXPECT_TRUE(red2);  // still in the red run
    // Two narrow letters from the left edge end before column 20. Had the line gone on from where
    // MM stopped, its ink would lie beyond column 60.
    EXPECT_LT(l2, 20);
}

// The flow's dialog step, on the game world: one frame is the cache clear
// and the step. The box looks its pictures up in the world, as onInit sets
// it up.
class DialogStep : public ::testing::Test {
protected:
    DialogStep() { dialogBox.setContext(screenContextOf(gameWorld())); }
    bool frame(uint32_t dt, bool keyA, std::string* printed) {
        Keyboard::setKeyState(65, keyA ? 1 : 0);
        gameWorld().clearActionCache();
        testing::internal::CaptureStdout();
        const bool r = dialogStep(dt);
        *printed = testing::internal::GetCapturedStdout();
        return r;
    }
    screentest::Recorder rec;
};

TEST_F(DialogStep, NextPagesThenRewindAfterTheEnd) {
    Texture* face = nullptr;
    // Static because the world still has the name registered to this address after the test ends.
    static Texture portrait;
    gameWorld().registerTexture("step-face", &portrait);
    face = gameWorld().findTexture("step-face");
    ASSERT_EQ(face, &portrait);
    static TrueTypeFont font;
    std::string script = "x|10|step-face||One\nx|10|step-face||Two";
    ASSERT_TRUE(dialogBox.parseScript(script, &font, "", "Mira"));
    std::string out;
    EXPECT_TRUE(frame(300, false, &out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(dialogBox.getPageIndex(), 0u);
    EXPECT_TRUE(frame(300, true, &out));
    EXPECT_EQ(out, "Next dialog !\n");
    EXPECT_EQ(dialogBox.getPageIndex(), 1u);
    // The key goes up between the two presses, so the second is a new press and not the first one
    // held.
    EXPECT_TRUE(frame(300, false, &out));  // key released
    // This starts the fade-out at 100. The next two frames bring it to 200 and 250, each still
    // returning true, and only the frame after them reports the end.
    EXPECT_TRUE(frame(100, true, &out));   // past the last page
    EXPECT_EQ(out, "Next dialog !\n");
    EXPECT_TRUE(frame(100, false, &out));
    EXPECT_TRUE(frame(50, false, &out));   // the fade-out ends
    EXPECT_FALSE(frame(16, false, &out));  // ended
    // On an ended dialog the same key rewinds instead of paging. That frame still returns false;
    // the first page comes back with the next frame.
    EXPECT_FALSE(frame(16, true, &out));
    EXPECT_EQ(out, "Rewind dialog !\n");
    EXPECT_TRUE(frame(16, false, &out));  // the first page shows again
    EXPECT_EQ(out, "");
    EXPECT_EQ(dialogBox.getPageIndex(), 0u);
    EXPECT_EQ(dialogBox.getCurrentPortrait(), &portrait);
    // The dialog and the keyboard are shared by the whole program, so pages or a held key left
    // here would reach later tests.
    dialogBox.clear();
    Keyboard::setKeyState(65, 0);
}

TEST(ReadWholeFile, WholeContentRefusalsAndUntouchedOut) {
    char tmpl[] = "/tmp/quill_dialog_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::string content;
    // The bytes run from 0 to 250 and start over. As 251 shares no factor with a power of two, a
    // block of such a size read twice or left out would break the pattern and show in the
    // comparison.
    for (int i = 0; i < 3000; ++i) content += static_cast<char>(i % 251);  // NUL bytes included
    const std::string path = dir + "/script.txt";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), f), content.size());
    std::fclose(f);

    std::string out = "old";
    EXPECT_TRUE(readWholeFile(path, &out));
    EXPECT_EQ(out, content);
    out = "old";
    // A directory can be named but not read as a file. The old content is gone all the same, so a
    // caller can't keep a fallback in out.
    EXPECT_FALSE(readWholeFile(dir, &out));  // a directory
    EXPECT_EQ(out, "");
    out = "old";
    EXPECT_FALSE(readWholeFile(dir + "/missing", &out));
    EXPECT_EQ(out, "");
    out = "old";
    // An empty path is turned down before out is touched, unlike the two failures above, which
    // leave it empty.
    EXPECT_FALSE(readWholeFile("", &out));
    EXPECT_EQ(out, "old");
    EXPECT_FALSE(readWholeFile(path, nullptr));
    const std::string empty = dir + "/empty.txt";
    std::fclose(std::fopen(empty.c_str(), "wb"));
    // An empty file is a success with empty content, so only the result tells it from a failed
    // read.
    EXPECT_TRUE(readWholeFile(empty, &out));
    EXPECT_EQ(out, "");
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
