#include <gtest/gtest.h>

#include "engine/platform/GLExtensions.h"

TEST(ExtensionSearch, WholeWordMatchesOnly) {
    struct Case {
        const char* list;
        bool found;
    } cases[] = {
        {"GLX_ARB_multisample", true},
        {"GLX_EXT_a GLX_ARB_multisample", true},
        {"GLX_ARB_multisample GLX_EXT_a", true},
        {"XGLX_ARB_multisample", false},                          // a letter before it
        {"GLX_ARB_multisample_extra", false},                     // start of a longer name
        {"GLX_ARB_multisample_extra GLX_ARB_multisample", true},  // search goes on after a partial one
        {"GLX_ARB_multisampl", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extensionListHas(c.list, "GLX_ARB_multisample"), c.found) << (c.list ? c.list : "(null)");
    }
    EXPECT_FALSE(extensionListHas("a b", ""));
    EXPECT_FALSE(extensionListHas("a b", nullptr));
}

TEST(ExtensionSearch, MultisampleSearchWithoutOutPointerOrContext) {
    EXPECT_EQ(findMultisampleFormat(nullptr, 8, nullptr), 0);
    int32_t format = 99;
    // No video started in this program: no window-system extensions at all.
    EXPECT_EQ(findMultisampleFormat(nullptr, 0, &format), 0);
    EXPECT_EQ(format, 0);
    EXPECT_FALSE(hasGlExtension("GL_ARB_multisample"));
}
