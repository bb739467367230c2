// Dialogs.h for every backend: the switch to the scripted answerer, the cut
// of a prompt's answer, and the text helper; the real boxes are the
// backend's (Backend.h).
#include "engine/os/Dialogs.h"

#include "engine/os/Backend.h"

namespace os {

namespace {
DialogAnswerer g_answerer;
bool g_scripted = false;
}  // namespace

void setDialogAnswerer(const DialogAnswerer* answerer) {
    g_scripted = answerer != nullptr;
    g_answerer = answerer ? *answerer : DialogAnswerer{};
}

int showMessageBox(Window* owner, const char* caption, const char* text, MessageBoxKind kind) {
    if (!caption || !text) return MESSAGEBOX_FAILED;
    if (g_scripted) {
        return g_answerer.messageBox ? g_answerer.messageBox(g_answerer.user, caption, text, kind) : MESSAGEBOX_FAILED;
    }
    return host::messageBox(owner, caption, text, kind);
}

int showTextPrompt(Window* owner, const TextPromptDesc& desc, std::string* text) {
    if (!text) return TEXTPROMPT_FAILED;
    text->clear();
    int answer = TEXTPROMPT_FAILED;
    if (g_scripted) {
        if (g_answerer.textPrompt) answer = g_answerer.textPrompt(g_answerer.user, desc, text);
    } else {
        answer = host::textPrompt(owner, desc, text);
    }
    if (answer != TEXTPROMPT_CONFIRMED) {
        text->clear();
        return answer == TEXTPROMPT_CANCELLED ? TEXTPROMPT_CANCELLED : TEXTPROMPT_FAILED;
    }
    text->resize(utf8Prefix(*text, desc.maxBytes));
    return TEXTPROMPT_CONFIRMED;
}

size_t utf8Prefix(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    size_t n = maxBytes;
    // Back off continuation bytes so the cut lands before a lead byte.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace os
