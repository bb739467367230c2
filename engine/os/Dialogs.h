#pragma once
// Modal boxes owned by a window: a message box (information, or a yes/no
// question) and a one-line text prompt. Each blocks the caller until the
// user answers; meanwhile the owner's messages wait in the window layer's
// queue. Tests may install a scripted answerer in place of the real boxes.
#include <cstdint>
#include <string>

namespace os {

struct Window;

enum MessageBoxKind : int {
    MESSAGEBOX_INFO = 0,      // one OK button
    MESSAGEBOX_QUESTION = 1,  // Yes and No
};

enum MessageBoxAnswer : int {
    MESSAGEBOX_FAILED = -1,  // no box could be shown
    MESSAGEBOX_OK = 1,
    MESSAGEBOX_YES = 6,
    MESSAGEBOX_NO = 7,
};

// Shows the box (owner may be null) and returns the button pressed.
int showMessageBox(Window* owner, const char* caption, const char* text, MessageBoxKind kind);

struct TextPromptDesc {
    const char* caption = "";       // title bar
    const char* text = "";          // initial text of the line, shown selected
    uint32_t maxBytes = 0;          // the line holds at most this many bytes (whole UTF-8 characters)
    const char* confirmLabel = "";  // default button: Enter
    const char* cancelLabel = "";
};

enum TextPromptAnswer : int {
    TEXTPROMPT_FAILED = -1,  // the prompt could not be shown
    TEXTPROMPT_CONFIRMED = 1,
    TEXTPROMPT_CANCELLED = 2,
};

// Runs the prompt: an edit line and the two buttons. Enter or the confirm
// button confirm and *text gets the line; the cancel button cancels.
// Escape and the close box do nothing.
int showTextPrompt(Window* owner, const TextPromptDesc& desc, std::string* text);

// Scripted answerer: while installed, the functions above call it instead
// of showing anything. A prompt's scripted text is cut to the byte limit as
// the edit line would.
struct DialogAnswerer {
    int (*messageBox)(void* user, const char* caption, const char* text, MessageBoxKind kind) = nullptr;
    int (*textPrompt)(void* user, const TextPromptDesc& desc, std::string* text) = nullptr;
    void* user = nullptr;
};
// Null returns to the real boxes. The answerer is copied.
void setDialogAnswerer(const DialogAnswerer* answerer);

// Length of the longest prefix of text of at most maxBytes bytes that ends
// on a UTF-8 character boundary.
size_t utf8Prefix(const std::string& text, size_t maxBytes);

}  // namespace os
