// An archive packed by the tool, read back by the test's own reader of the
// file layout (tests/tools/LayoutReader.h), which shares no code with the
// engine's reader or writer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/data/DataTestUtil.h"
#include "tests/tools/LayoutReader.h"

using datatest::patternBytes;
using datatest::readFile;
using datatest::TempDir;
using datatest::writeFile;

namespace {

TEST(ArchiveReference, PackedArchiveMatchesTheLayout) {
    TempDir dir;
    const std::string head = patternBytes(777, 1);
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"a", "!"},
        {"equal bytes", std::string(1000, 'x')},  // the counter's period shows
        {"period", patternBytes(113, 2)},
        {"pieces.bin", patternBytes((1 << 20) * 2 + 12345, 3)},  // more than one write buffer
        {"zz_twenty_three_chars_", patternBytes(4096, 4)},
    };
    std::string props;
    for (const auto& f : files) {
        writeFile(dir / f.name, f.bytes);
        props += std::string(f.name) + "=" + (dir / f.name) + "\n";
    }
    writeFile(dir / "list.properties", props);
    writeFile(dir / "res.bin", head);
    ASSERT_EQ(datatest::runProgram(
                  {QUILL_EXE_PATH, "/resWriter", "-f=" + (dir / "res.bin"), "-a=" + (dir / "list.properties")})
                  .exitCode,
              0);

    const std::string bytes = readFile(dir / "res.bin");
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    layout::Reader r;
    ASSERT_TRUE(r.open(dir / "res.bin"));
    ASSERT_EQ(r.entries.size(), sizeof files / sizeof files[0]);
    // Blobs follow one another from the old end of the file, in key order,
    // then the index, then the trailer at the very end.
    uint64_t at = head.size();
    std::string out;
    for (size_t i = 0; i < r.entries.size(); ++i) {
        const layout::Entry& e = r.entries[i];
        SCOPED_TRACE(files[i].name);
        EXPECT_EQ(e.name, files[i].name);
        EXPECT_EQ(e.offset, at);
        EXPECT_EQ(e.length, files[i].bytes.size());
        ASSERT_TRUE(r.read(e, &out));
        EXPECT_TRUE(out == files[i].bytes);
        at += e.length;
    }
    EXPECT_EQ(r.indexStart, at);
    EXPECT_EQ(bytes.size(), at + 32 * r.entries.size() + 4);
    // Name blocks are zero-padded to 24 bytes before scrambling.
    std::string block = bytes.substr(static_cast<size_t>(r.indexStart), 24);
    layout::unscramble(&block, 0);
    EXPECT_EQ(block, std::string("a") + std::string(23, '\0'));
}

}  // namespace
