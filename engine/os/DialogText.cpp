// Text helpers of the modal boxes, shared by every backend.
#include "engine/os/Dialogs.h"

namespace os {

size_t utf8Prefix(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    size_t n = maxBytes;
    // Back off continuation bytes so the cut lands before a lead byte.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace os
