// The App's modal boxes: information, yes/no question and text prompt.
#include "engine/platform/AppDialogs.h"

#include <string>
#include <utility>

#include "engine/os/Dialogs.h"
#include "engine/platform/App.h"
#include "engine/platform/InputState.h"

namespace {

const char* const DEFAULT_CONFIRM = "Valider";
const char* const DEFAULT_CANCEL = "Annuler";

void cutUtf8(std::string* s, uint32_t maxBytes) { s->resize(os::utf8Prefix(*s, maxBytes)); }

}  // namespace

// Adds the lowest bit: 5 becomes 6 and 4 stays 4, while 0xFFFFFFFF wraps to 0.
uint32_t roundUpToEven(uint32_t value) { return value + (value & 1u); }

void App::informUser(const char* caption, const char* text) {
    // Checked before the input release, so a call with a null string has no effect at all.
    if (!caption || !text) return;
    releaseAllInput();
    os::showMessageBox(getHwnd(), caption, text, os::MESSAGEBOX_INFO);
}

void App::informUser(const std::string& caption, const std::string& text) { informUser(caption.c_str(), text.c_str()); }

bool App::askQuestion(const char* caption, const char* text, uint8_t question) {
    if (!caption || !text) return false;
    releaseAllInput();
    if (question == 0) {
        os::showMessageBox(getHwnd(), caption, text, os::MESSAGEBOX_INFO);
        return false;
    }
    // An answer other than Yes counts as false.
    return os::showMessageBox(getHwnd(), caption, text, os::MESSAGEBOX_QUESTION) == os::MESSAGEBOX_YES;
}

bool App::askQuestion(const std::string& caption, const std::string& text, uint8_t question) {
    return askQuestion(caption.c_str(), text.c_str(), question);
}

std::string App::promptText(uint32_t maximum, std::string defaultText, std::string caption, std::string confirmLabel,
                            std::string cancelLabel) {
    if (maximum == 0) return std::string();
    // A request for 5000 bytes is served as 4095; both text cuts below use the reduced value.
    if (maximum > PROMPT_MAX_BYTES) maximum = PROMPT_MAX_BYTES;
    cutUtf8(&caption, PROMPT_CAPTION_BYTES);
    // The shorter overloads rely on this: they pass empty labels.
    if (confirmLabel.empty()) confirmLabel = DEFAULT_CONFIRM;
    if (cancelLabel.empty()) cancelLabel = DEFAULT_CANCEL;
    cutUtf8(&defaultText, maximum);

    os::TextPromptDesc desc;
    // desc only borrows these buffers, so the strings must be cut and defaulted before this point
    // and stay unchanged until the prompt returns.
    desc.caption = caption.c_str();
    desc.text = defaultText.c_str();
    desc.maxBytes = maximum;
    desc.confirmLabel = confirmLabel.c_str();
    desc.cancelLabel = cancelLabel.c_str();
    std::string entered;
    // Cancel and a prompt that could not be shown both give "".
    if (os::showTextPrompt(getHwnd(), desc, &entered) == os::TEXTPROMPT_CONFIRMED) {
        // Cut again so the limit holds for the result whatever length the prompt hands back.
        cutUtf8(&entered, maximum);
    } else {
        entered.clear();
    }
    // Comes after the prompt here, whereas the message boxes release input before they open; a
    // maximum of 0 returns earlier and skips it.
    releaseAllInput();
    return entered;
}

std::string App::promptText(uint32_t maximum, std::string defaultText, std::string caption) {
    return promptText(maximum, std::move(defaultText), std::move(caption), std::string(), std::string());
}

std::string App::promptText(uint32_t maximum, std::string defaultText) {
    return promptText(maximum, std::move(defaultText), std::string(), std::string(), std::string());
}
