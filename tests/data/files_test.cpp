/*
 * Tests whole-file reads, reading an open stream piece by piece, making a directory and finding
 * the program's own folder, all against real files. The path-based readers refuse pipes and
 * directories. The stream reader keeps its state in the FILE position and in an end offset the
 * caller holds between calls. The long-path test starts a copy of this test program, because the
 * folder depends on where the running program lies.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "engine/data/FileUtils.h"
#include "tests/data/DataTestUtil.h"

using datatest::patternBytes;
using datatest::readFile;
using datatest::TempDir;
using datatest::writeFile;

namespace {

std::string backslashed(std::string s) {
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    return s;
}

TEST(FileToString, ReadsWholeRegularFiles) {
    TempDir dir;
    // The length is passed explicitly, since building from the literal alone would stop at the
    // first zero byte.
    const std::string zeros("a\0b\0\0c", 6);
    writeFile(dir / "zeros", zeros);
    writeFile(dir / "one", "x");
    writeFile(dir / "big", patternBytes(3 << 20, 5));
    std::string out;
    ASSERT_TRUE(fileToString(dir / "zeros", &out));
    EXPECT_EQ(out, zeros);
    ASSERT_TRUE(fileToString(dir / "one", &out));
    EXPECT_EQ(out, "x");
    ASSERT_TRUE(fileToString(dir / "big", &out));
    EXPECT_EQ(out, patternBytes(3 << 20, 5));
}

TEST(FileToString, Failures) {
    TempDir dir;
    writeFile(dir / "empty", "");
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::string out = "kept";
    EXPECT_FALSE(fileToString("", &out));
    EXPECT_EQ(out, "kept");
    EXPECT_FALSE(fileToString(dir / "one", nullptr));
    // Each of these empties out; a pipe is refused without blocking.
    for (const std::string& p : {dir / "empty", dir / "missing", dir.path(), dir / "fifo"}) {
        out = "kept";
        EXPECT_FALSE(fileToString(p, &out)) << p;
        EXPECT_EQ(out, "") << p;
    }
}

// The one whole-file read under every reader: the limit is inclusive, an
// empty file opens with size 0, and what cannot be opened is not open.
TEST(WholeFile, SizeLimitAndRefusals) {
    TempDir dir;
    writeFile(dir / "ten", patternBytes(10, 3));
    writeFile(dir / "empty", "");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A file over the limit is not read in part: ten bytes against a limit of 9 give an object
    // that is not open and has size 0.
    const struct {
        std::string path;
        uint64_t limit;
        bool open;
        uint64_t size;
    } cases[] = {
        {dir / "ten", 10, true, 10},         {dir / "ten", 9, false, 0},
        {dir / "ten", UINT64_MAX, true, 10}, {dir / "empty", 0, true, 0},
        {dir / "missing", 100, false, 0},    {dir.path(), 100, false, 0},
        {dir / "fifo", 100, false, 0},       {"", 100, false, 0},
    };
    for (const auto& c : cases) {
        WholeFile f(c.path.c_str(), c.limit);
        EXPECT_EQ(f.isOpen(), c.open) << c.path << " " << c.limit;
        EXPECT_EQ(f.size(), c.size) << c.path;
    }
    EXPECT_FALSE(WholeFile(nullptr, 100).isOpen());

    // Reads from the start every time, whatever was read before.
    WholeFile f((dir / "ten").c_str(), 10);
    std::string buf(10, '\0');
    // The caller supplies the buffer, which must have room for size() bytes; the return value is
    // the number of bytes read.
    ASSERT_EQ(f.read(&buf[0]), 10u);
    EXPECT_EQ(buf, patternBytes(10, 3));
    // Wiping the buffer makes sure the second comparison sees newly read bytes and not those left
    // from the first read.
    buf.assign(10, '\0');
    EXPECT_EQ(f.read(&buf[0]), 10u);
    EXPECT_EQ(buf, patternBytes(10, 3));
    EXPECT_EQ(WholeFile((dir / "empty").c_str(), 0).read(&buf[0]), 0u);
}

TEST(ReadStream, PiecesOfAtMostTenThousandBytes) {
    TempDir dir;
    const std::string data = patternBytes(25000, 9);
    writeFile(dir / "f", data);
    FILE* f = std::fopen((dir / "f").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // An end of 0 means not yet known: the first call puts the file's size there and later calls
    // go by it.
    int32_t end = 0;
    std::string out, all;
    // Each piece is the smaller of 10000 and what is left before end, so 25000 bytes come as
    // 10000, 10000 and 5000.
    for (size_t expected : {10000u, 10000u, 5000u}) {
        ASSERT_TRUE(readStream(f, &out, &end));
        EXPECT_EQ(end, 25000);
        EXPECT_EQ(out.size(), expected);
        all += out;
    }
    EXPECT_EQ(all, data);
    out = "stale";
    EXPECT_FALSE(readStream(f, &out, &end));  // at the end offset
    EXPECT_EQ(out, "");

    // An end offset before the file's end stops there; a position past it reads nothing.
    ASSERT_EQ(std::fseek(f, 0, SEEK_SET), 0);
    // An end set by the caller is kept, so the second piece is 12000 - 10000 = 2000 bytes.
    end = 12000;
    ASSERT_TRUE(readStream(f, &out, &end));
    ASSERT_TRUE(readStream(f, &out, &end));
    EXPECT_EQ(out, data.substr(10000, 2000));
    EXPECT_FALSE(readStream(f, &out, &end));
    ASSERT_EQ(std::fseek(f, 20000, SEEK_SET), 0);
    out = "stale";
    EXPECT_FALSE(readStream(f, &out, &end));
    EXPECT_EQ(out, "");
    // The refused call did not move the stream, so the caller can still go on from the same
    // position.
    EXPECT_EQ(std::ftell(f), 20000);

    // An end beyond the file's size: the short read fails.
    ASSERT_EQ(std::fseek(f, 24990, SEEK_SET), 0);
    // The call wants 30000 - 24990 = 5010 bytes but the file has only 10 more; these are dropped
    // and not returned as a short piece.
    end = 30000;
    EXPECT_FALSE(readStream(f, &out, &end));
    EXPECT_EQ(out, "");

    out = "kept";
    // A null out or end is refused before out is touched, while a null stream still clears it.
    EXPECT_FALSE(readStream(f, nullptr, &end));
    EXPECT_FALSE(readStream(f, &out, nullptr));
    EXPECT_EQ(out, "kept");
    EXPECT_FALSE(readStream(nullptr, &out, &end));
    EXPECT_EQ(out, "");
    std::fclose(f);

    writeFile(dir / "empty", "");
    f = std::fopen((dir / "empty").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // For an empty file the size found is 0 again, so end stays as it was and there is nothing to
    // read.
    end = 0;
    EXPECT_FALSE(readStream(f, &out, &end));
    EXPECT_EQ(end, 0);
    std::fclose(f);
}

TEST(MakeDir, CreatesOneLevel) {
    TempDir dir;
    EXPECT_TRUE(makeDir((dir / "new").c_str()));
    struct stat st;
    ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // An existing directory also gives false, so the result alone does not tell it from a real
    // failure.
    EXPECT_FALSE(makeDir((dir / "new").c_str()));  // exists
    EXPECT_FALSE(makeDir((dir / "no/such").c_str()));
    EXPECT_FALSE(makeDir(""));
}

TEST(ExeDirectory, BackslashFormWithTrailingBackslash) {
    // The macro must be a string literal to join with "/tests". realpath resolves links and
    // returns allocated memory, which has to be freed here.
    char* real = realpath(QUILL_BINARY_DIR "/tests", nullptr);
    ASSERT_NE(real, nullptr);
    // The slash is added before the conversion so that it becomes the trailing backslash.
    const std::string expected = backslashed(std::string(real) + "/");
    free(real);
    EXPECT_EQ(exeDirectory(), expected);
    EXPECT_EQ(exeDirectory(), expected);  // cached
}

// Run by ExeDirectory.LongPathIsNotCut in a copy of this program.
TEST(ExeDirectory, DISABLED_Report) { std::printf("EXEDIR<%s>\n", exeDirectory().c_str()); }

// A path far longer than 256 characters is found whole, never cut.
TEST(ExeDirectory, LongPathIsNotCut) {
    TempDir dir;
    std::string deep = dir.path();
    for (int i = 0; i < 8; ++i) {
        // Eight levels of 61 characters add 488 to the path, while each name stays well below the
        // usual limit of 255 for one component.
        deep += "/" + std::string(60, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    const std::string copy = deep + "/copy";
    // The process id is written out because /proc/self inside the command would mean cp and not
    // this test.
    ASSERT_EQ(std::system(("cp /proc/" + std::to_string(getpid()) + "/exe '" + copy + "'").c_str()), 0);
    // A new process is needed, since exeDirectory caches its answer and this one runs from another
    // folder. The second flag makes gtest run the disabled reporting test.
    const auto r =
        datatest::runProgram({copy, "--gtest_filter=ExeDirectory.DISABLED_Report", "--gtest_also_run_disabled_tests"});
    EXPECT_EQ(r.exitCode, 0);
    char* real = realpath(deep.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    // The angle brackets mark both ends of the path, so one that is cut or too long does not
    // match.
    EXPECT_NE(r.out.find("EXEDIR<" + backslashed(std::string(real) + "/") + ">"), std::string::npos) << r.out;
    free(real);
}

}  // namespace
