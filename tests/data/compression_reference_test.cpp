// The engine's zlib streams against python3's zlib module, an independent
// implementation of the stream format run as its own process: its streams
// decompress in the engine, the engine's decompress there, and at the default
// level both make the same bytes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/Encoding.h"
#include "tests/data/DataTestUtil.h"

using datatest::patternBytes;
using datatest::readFile;
using datatest::TempDir;
using datatest::writeFile;

namespace {

// Runs python3 with a short program and the given arguments; its exit code.
int python(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"/usr/bin/env", "python3", "-c", program};
    all.insert(all.end(), args.begin(), args.end());
    return datatest::runProgram(all).exitCode;
}

const char* const kCompress =
    "import sys, zlib\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "open(sys.argv[2], 'wb').write(zlib.compress(data))\n";

const char* const kDecompress =
    "import sys, zlib\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "open(sys.argv[2], 'wb').write(zlib.decompress(data))\n";

TEST(CompressionReference, StreamsAgreeWithPythonZlib) {
    if (python("import zlib", {}) != 0) GTEST_SKIP() << "python3 with its zlib module is not installed";
    TempDir dir;
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 37) + " of a text that repeats\n";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"text", text},
        {"random", patternBytes(100000, 5)},
        {"zeros at the limit", std::string(500000, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "plain", c.bytes);

        // python -> engine
        ASSERT_EQ(python(kCompress, {dir / "plain", dir / "py.z"}), 0);
        const std::string pyStream = readFile(dir / "py.z");
        std::string out = "stale";
        ASSERT_TRUE(uncompressString(pyStream, &out));
        EXPECT_TRUE(out == c.bytes);

        // engine -> python
        std::string stream;
        ASSERT_TRUE(compressString(c.bytes, &stream));
        writeFile(dir / "engine.z", stream);
        ASSERT_EQ(python(kDecompress, {dir / "engine.z", dir / "back"}), 0);
        EXPECT_TRUE(readFile(dir / "back") == c.bytes);

        // Both are zlib's own one-shot output at the default level.
        EXPECT_TRUE(stream == pyStream) << stream.size() << " bytes against " << pyStream.size();
    }
}

}  // namespace
