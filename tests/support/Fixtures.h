#pragma once
// Outside fixtures: files and tools that Debian packages install (pictures,
// fonts, sounds, modules, ImageMagick). Built by hand, a test whose fixture is
// missing is skipped; with QUILL_REQUIRE_FIXTURES=1 in the environment (CI
// sets it) it fails, and the message names the package to install.
//
//   QUILL_NEED_FIXTURE("DejaVu Sans", kFace, "fonts-dejavu-core");
//
// Use it in a test body or a fixture's SetUp: it returns from there.
#include <gtest/gtest.h>

#include <string>

namespace quilltest {

// True when QUILL_REQUIRE_FIXTURES is set to 1.
bool fixturesRequired();

// "" when path exists (a file or a folder), else the message for the test.
std::string missingFixture(const std::string& what, const std::string& path, const std::string& package);

// Full path of an executable found on PATH, or "" (then missingFixture of
// that "" names the tool as missing).
std::string findProgram(const std::string& name);

// ImageMagick's convert (under either of its Debian names), or "".
std::string imageMagickConvert();

}  // namespace quilltest

#define QUILL_NEED_FIXTURE(what, path, package)                                                   \
    do {                                                                                          \
        const std::string quillMissing_ = ::quilltest::missingFixture((what), (path), (package)); \
        if (!quillMissing_.empty()) {                                                             \
            if (::quilltest::fixturesRequired()) FAIL() << quillMissing_;                         \
            GTEST_SKIP() << quillMissing_;                                                        \
        }                                                                                         \
    } while (0)
