// The App's boxes and prompt with the OS layer's scripted answerer in place
// of the user: what reaches the box, what comes back, and the input release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/os/Dialogs.h"
#include "engine/platform/App.h"
#include "engine/platform/AppDialogs.h"
#include "engine/platform/InputState.h"
#include "engine/platform/Keyboard.h"

namespace {

// Both halves of a scripted conversation: the callbacks record what they were shown in the first
// part and answer from the second. A test sets the answers before it opens a box. Boxes and
// prompts share caption and text, so these hold whatever was shown last.
struct Script {
    // What the boxes were shown.
    int boxes = 0;
    os::MessageBoxKind kind = os::MESSAGEBOX_INFO;
    std::string caption, text;
    int prompts = 0;
    uint32_t maxBytes = 0;
    std::string confirmLabel, cancelLabel;
    // Sampled while the box is open and overwritten by each message box; the prompt does not touch
    // it.
    bool keyHeldInBox = false;
    // What the user does.
    int boxAnswer = os::MESSAGEBOX_OK;
    int promptAnswer = os::TEXTPROMPT_CONFIRMED;
    std::string typed;
};

int scriptedBox(void* user, const char* caption, const char* text, os::MessageBoxKind kind) {
    Script* s = static_cast<Script*>(user);
    ++s->boxes;
    s->caption = caption;
    s->text = text;
    s->kind = kind;
    // Reading the key table at this moment tells a release before the box opens from one after it
    // closes, which the state after the call could not show.
    s->keyHeldInBox = Keyboard::keyDown['K'] != 0;
    return s->boxAnswer;
}

// Hands back the typed text whole, even when it is longer than maxBytes or the answer is a cancel.
// Any cut or discarding seen in a result therefore happens after this callback returns.
int scriptedPrompt(void* user, const os::TextPromptDesc& d, std::string* out) {
    Script* s = static_cast<Script*>(user);
    ++s->prompts;
    s->caption = d.caption;
    s->text = d.text;
    s->maxBytes = d.maxBytes;
    s->confirmLabel = d.confirmLabel;
    s->cancelLabel = d.cancelLabel;
    *out = s->typed;
    return s->promptAnswer;
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        os::DialogAnswerer a;
        a.messageBox = scriptedBox;
        a.textPrompt = scriptedPrompt;
        // The callbacks reach the test's data only through this pointer, so script has to live as
        // long as the answerer is installed.
        a.user = &script;
        os::setDialogAnswerer(&a);
        kb.reset();
    }
    // Uninstalls the callbacks before the fixture, and the script they point to, is destroyed.
    void TearDown() override { os::setDialogAnswerer(nullptr); }

    Script script;
    Keyboard kb;
};

TEST_F(Dialogs, MaximumZeroNeverShowsThePromptNorReleasesInput) {
    Keyboard::setKeyState('K', 1);
    EXPECT_EQ(App::promptText(0, "abc", "Titre"), "");
    EXPECT_EQ(script.prompts, 0);
    // The key is still down: a maximum of zero returns before the input release as well as before
    // the prompt.
    EXPECT_EQ(Keyboard::keyDown['K'], 1);
}

TEST_F(Dialogs, PromptLimitsDefaultsAndCuts) {
    const std::string e = "\xC3\xA9";  // é, two bytes
    // 200 bytes in 100 characters. A caption is cut to 127 bytes, which would split the 64th
    // character, so 63 whole ones remain: 126 bytes.
    std::string e100;
    for (int i = 0; i < 100; ++i) e100 += e;
    // The prompt sees the maximum capped at 4095, the default text cut to that limit, and the
    // stock labels in place of empty ones. The typed text is then cut to the same limit in whole
    // characters: with 5 bytes allowed, three two-byte characters (6 bytes) come back as two (4
    // bytes).
    struct Case {
        uint32_t maximum;
        std::string defaultText, caption, confirm, cancel, typed;
        // seen by the prompt
        uint32_t maxBytes;
        std::string shownText, shownCaption, shownConfirm, shownCancel;
        std::string result;
    } cases[] = {
        {5000, "", "T", "", "", std::string(5000, 'x'), 4095, "", "T", "Valider", "Annuler", std::string(4095, 'x')},
        {4095, "", "T", "", "", std::string(4096, 'y'), 4095, "", "T", "Valider", "Annuler", std::string(4095, 'y')},
        {3, "abcdef", "T", "OK", "Non", "abc", 3, "abc", "T", "OK", "Non", "abc"},
        {3, "a" + e + "z", "T", "", "", "a" + e, 3, "a" + e, "T", "Valider", "Annuler", "a" + e},
        {2, "a" + e, "T", "", "", "a" + e, 2, "a", "T", "Valider", "Annuler", "a"},  // no half character
        {5, "", "T", "", "", e + e + e, 5, "", "T", "Valider", "Annuler", e + e},
        {10, "", std::string(200, 'c'), "", "", "", 10, "", std::string(127, 'c'), "Valider", "Annuler", ""},
        {10, "", e100, "", "", "", 10, "", e100.substr(0, 126), "Valider", "Annuler", ""},
        {10, "", std::string(127, 'c'), "", "", "ok", 10, "", std::string(127, 'c'), "Valider", "Annuler", "ok"},
    };
    for (const Case& c : cases) {
        script.typed = c.typed;
        std::string r = App::promptText(c.maximum, c.defaultText, c.caption, c.confirm, c.cancel);
        SCOPED_TRACE(c.maximum);
        EXPECT_EQ(script.maxBytes, c.maxBytes);
        EXPECT_EQ(script.text, c.shownText);
        EXPECT_EQ(script.caption, c.shownCaption);
        EXPECT_EQ(script.confirmLabel, c.shownConfirm);
        EXPECT_EQ(script.cancelLabel, c.shownCancel);
        EXPECT_EQ(r, c.result);
    }
}

// Typed text counts only with a confirm answer. A confirmed empty line stays empty and does not
// fall back to the default text, so a caller cannot tell these three outcomes apart.
TEST_F(Dialogs, CancelFailureAndEmptyConfirmGiveEmptyText) {
    struct Case {
        int answer;
        std::string typed;
    } cases[] = {{os::TEXTPROMPT_CANCELLED, "typed"},
                 {os::TEXTPROMPT_FAILED, "typed"},  // never the default text as if confirmed
                 {os::TEXTPROMPT_CONFIRMED, ""}};
    for (const Case& c : cases) {
        script.promptAnswer = c.answer;
        script.typed = c.typed;
        EXPECT_EQ(App::promptText(20, "default", "T", "A", "B"), "") << c.answer;
    }
}

TEST_F(Dialogs, ShortFormsPassEmptyCaptionAndDefaultLabels) {
    script.typed = "x";
    EXPECT_EQ(App::promptText(8, "def"), "x");
    EXPECT_EQ(script.caption, "");
    EXPECT_EQ(script.text, "def");
    EXPECT_EQ(script.confirmLabel, "Valider");
    EXPECT_EQ(script.cancelLabel, "Annuler");
    EXPECT_EQ(App::promptText(8, "def", "Nom"), "x");
    EXPECT_EQ(script.caption, "Nom");
    EXPECT_EQ(script.cancelLabel, "Annuler");
    // Two calls, two prompts: each short form reaches the same scripted prompt once.
    EXPECT_EQ(script.prompts, 2);
}

TEST_F(Dialogs, AKeyHeldAcrossAnyBoxReadsReleasedAfterwards) {
    auto promptBox = [] { App::promptText(10, "", "T"); };
    auto infoBox = [] { App::informUser("T", "x"); };
    auto questionBox = [] { App::askQuestion(std::string("T"), std::string("x"), 1); };
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three would have different closure types and could not share one initializer list.
    for (auto open : {+promptBox, +infoBox, +questionBox}) {
        Keyboard::setKeyState('K', 1);
        // Polling before the box shows that the key really reads as held, so the 0 polled
        // afterwards comes from the release.
        EXPECT_EQ(kb.poll('K'), 1);
        open();
        EXPECT_EQ(Keyboard::keyDown['K'], 0);
        EXPECT_EQ(Keyboard::keyChanged['K'], 1);
        EXPECT_EQ(kb.poll('K'), 0);
    }
    // The message boxes release before they open.
    EXPECT_EQ(script.boxes, 2);
    EXPECT_FALSE(script.keyHeldInBox);
}

// The flag picks the kind of box, and the result is true only for a question answered yes. No and
// a failed box both give false, so a caller can treat true as explicit consent.
TEST_F(Dialogs, QuestionAnswersAndInformationBoxes) {
    struct Case {
        uint8_t flag;
        int answer;
        os::MessageBoxKind kind;
        bool result;
    } cases[] = {{1, os::MESSAGEBOX_YES, os::MESSAGEBOX_QUESTION, true},
                 {1, os::MESSAGEBOX_NO, os::MESSAGEBOX_QUESTION, false},
                 {1, os::MESSAGEBOX_FAILED, os::MESSAGEBOX_QUESTION, false},
                 {2, os::MESSAGEBOX_YES, os::MESSAGEBOX_QUESTION, true},  // any non-zero flag asks
                 {0, os::MESSAGEBOX_OK, os::MESSAGEBOX_INFO, false}};     // false even after OK
    for (const Case& c : cases) {
        script.boxAnswer = c.answer;
        EXPECT_EQ(App::askQuestion("Quitter", "Vraiment ?", c.flag), c.result) << int(c.flag) << " " << c.answer;
        EXPECT_EQ(script.kind, c.kind);
        EXPECT_EQ(script.caption, "Quitter");
        EXPECT_EQ(script.text, "Vraiment ?");
    }
    App::informUser(std::string("Info"), std::string("Texte"));
    EXPECT_EQ(script.kind, os::MESSAGEBOX_INFO);
    EXPECT_EQ(script.caption, "Info");
    // Five askQuestion cases plus the one informUser call.
    EXPECT_EQ(script.boxes, 6);
}

TEST_F(Dialogs, NullTextsShowNothing) {
    Keyboard::setKeyState('K', 1);
    App::informUser(nullptr, "x");
    App::informUser("x", nullptr);
    // With yes as the scripted answer, a question that did open would return true, so the false
    // results below show that none was asked.
    script.boxAnswer = os::MESSAGEBOX_YES;
    EXPECT_FALSE(App::askQuestion(nullptr, "x", 1));
    EXPECT_FALSE(App::askQuestion("x", nullptr, 1));
    EXPECT_EQ(script.boxes, 0);
    // Null text returns before the input release too, so the held key stays down.
    EXPECT_EQ(Keyboard::keyDown['K'], 1);
}

// utf8Prefix gives the largest byte count within max that does not split a character. "a" plus a
// two-byte character at max 2 gives 1, and a three-byte character at max 2 gives 0, so the result
// can be zero for text that is not empty.
TEST(DialogText, Utf8PrefixAndRoundUpToEven) {
    struct Case {
        std::string text;
        size_t max, prefix;
    } cases[] = {{"abc", 5, 3},
                 {"abc", 2, 2},
                 {"a\xC3\xA9", 2, 1},
                 {"\xE2\x82\xAC", 2, 0},
                 {"\xE2\x82\xAC"
                  "x",
                  3, 3},
                 {"\xF0\x9F\x98\x80", 3, 0},
                 {"", 0, 0},
                 {"x", 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(os::utf8Prefix(c.text, c.max), c.prefix) << c.text << " " << c.max;
    // Zero is already even and stays zero; odd values go up by one, as 4095 to 4096.
    EXPECT_EQ(roundUpToEven(0), 0u);
    EXPECT_EQ(roundUpToEven(1), 2u);
    EXPECT_EQ(roundUpToEven(2), 2u);
    EXPECT_EQ(roundUpToEven(4095), 4096u);
}

}  // namespace
