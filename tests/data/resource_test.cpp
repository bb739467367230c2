#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/ResourceEntry.h"
#include "engine/data/ResourceReader.h"
#include "engine/data/ResourceRollback.h"
#include "engine/data/ResourceWriter.h"
#include "tests/data/DataTestUtil.h"

using datatest::patternBytes;
using datatest::readFile;
using datatest::TempDir;
using datatest::writeFile;

namespace {

std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string be32(uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
}

// One index record as the writer makes it.
std::string record(const std::string& nameBlock, uint32_t offset, uint32_t length) {
    std::string block = nameBlock;
    block.resize(kResourceNameBlock, '\0');
    scrambleBytes(block);
    return block + be32(offset) + be32(length);
}

std::string trailer(uint16_t count) {
    return std::string{'\x37', '\x38', static_cast<char>(count >> 8), static_cast<char>(count)};
}

std::string scrambled(std::string s) {
    scrambleBytes(s);
    return s;
}

class ResourceTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string archive = dir / "archive.bin";
};

// The exact bytes of a small archive pin the counter's start value (0x1D)
// and period (113) shared by every archive ever written.
TEST_F(ResourceTest, GoldenArchiveInEmptyAndFilledFile) {
    const std::string blobs =
        "7E8082"
        "7476787A";  // "abc" and "WXYZ" scrambled
    const std::string recordA0 = "7E1E1F202122232425262728292A2B2C2D2E2F30313233340000000000000003";
    const std::string recordB0 = "7F1E1F202122232425262728292A2B2C2D2E2F30313233340000000300000004";
    const std::string recordA100 = "7E1E1F202122232425262728292A2B2C2D2E2F30313233340000006400000003";
    const std::string recordB100 = "7F1E1F202122232425262728292A2B2C2D2E2F30313233340000006700000004";
    struct Case {
        size_t prefix;
        std::string hex;
    } cases[] = {
        {0, blobs + recordA0 + recordB0 + "37380002"},
        {100, blobs + recordA100 + recordB100 + "37380002"},
    };
    writeFile(dir / "a.src", "abc");
    writeFile(dir / "b.src", "WXYZ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::string prefix = patternBytes(c.prefix, 7);
        writeFile(archive, prefix);
        ResourceWriter w;
        ASSERT_TRUE(w.open(archive));
        ASSERT_TRUE(w.add("a", dir / "a.src"));
        ASSERT_TRUE(w.add("b", dir / "b.src"));
        ASSERT_TRUE(w.writeQuiet());
        EXPECT_FALSE(w.isOpen());
        const std::string bytes = readFile(archive);
        ASSERT_EQ(bytes.size(), c.prefix + 75);
        EXPECT_EQ(bytes.substr(0, c.prefix), prefix);
        EXPECT_EQ(bytes.substr(c.prefix), fromHex(c.hex));

        ResourceReader r;
        ASSERT_TRUE(r.open(archive));
        std::string out;
        EXPECT_TRUE(r.read("a", &out));
        EXPECT_EQ(out, "abc");
        EXPECT_TRUE(r.read("b", &out));
        EXPECT_EQ(out, "WXYZ");
    }
}

TEST(Scramble, RoundTripsAndRepeatsWithItsPeriod) {
    std::string empty;
    EXPECT_FALSE(scrambleBytes(empty));
    EXPECT_FALSE(unscrambleBytes(empty));
    EXPECT_TRUE(empty.empty());
    for (size_t n : {size_t(1), size_t(24), kScramblePeriod, kScramblePeriod + 1, size_t(100000)}) {
        const std::string original = patternBytes(n, static_cast<uint32_t>(n));
        std::string s = original;
        ASSERT_TRUE(scrambleBytes(s));
        if (n > 1) {
            EXPECT_NE(s, original);
        }
        ASSERT_TRUE(unscrambleBytes(s));
        EXPECT_EQ(s, original);
    }
    // Long strings are changed eight bytes at a time: each byte still gets its
    // own counter value, with no carry into its neighbour.
    const std::string original = patternBytes(5000, 77) + std::string(1000, '\xFF') + std::string(1000, '\0');
    std::string s = original;
    ASSERT_TRUE(scrambleBytes(s));
    for (size_t i = 0; i < s.size(); ++i) {
        const auto expected =
            static_cast<unsigned char>(static_cast<unsigned char>(original[i]) + kScrambleStart + i % kScramblePeriod);
        ASSERT_EQ(static_cast<unsigned char>(s[i]), expected) << i;
    }
    ASSERT_TRUE(unscrambleBytes(s));
    EXPECT_EQ(s, original);

    // Scrambled in pieces at their place in the run, the bytes come out as
    // scrambled whole, whatever the pieces' lengths.
    for (size_t piece : {size_t(1), size_t(7), kScramblePeriod, size_t(1000), size_t(4099)}) {
        std::string pieces = original;
        for (size_t at = 0; at < pieces.size(); at += piece) {
            scrambleRange(&pieces[at], std::min(piece, pieces.size() - at), at);
        }
        std::string whole = original;
        ASSERT_TRUE(scrambleBytes(whole));
        EXPECT_TRUE(pieces == whole) << piece;
    }

    std::string same(3 * kScramblePeriod, 'x');
    ASSERT_TRUE(scrambleBytes(same));
    for (size_t i = 1; i < kScramblePeriod; ++i) EXPECT_NE(same[i], same[i - 1]) << i;
    EXPECT_EQ(same.substr(0, kScramblePeriod), same.substr(kScramblePeriod, kScramblePeriod));
    EXPECT_EQ(same.substr(0, kScramblePeriod), same.substr(2 * kScramblePeriod, kScramblePeriod));
    EXPECT_EQ(static_cast<unsigned char>(same[0]), static_cast<unsigned char>('x' + kScrambleStart));
}

TEST_F(ResourceTest, WriterOpenAndAddRules) {
    ResourceWriter w;
    EXPECT_FALSE(w.add("a", dir / "a.src"));  // nothing open
    EXPECT_FALSE(w.open(dir / "missing.bin"));
    EXPECT_FALSE(w.open(dir.path()));  // a directory
    EXPECT_FALSE(w.write(true));
    writeFile(archive, "");
    ASSERT_TRUE(w.open(archive));
    EXPECT_TRUE(w.add(std::string(23, 'n'), "x"));
    EXPECT_FALSE(w.add(std::string(24, 'n'), "x"));
    EXPECT_FALSE(w.add("", "x"));
    EXPECT_FALSE(w.add("a", ""));
    w.close();
    EXPECT_FALSE(w.isOpen());
    EXPECT_FALSE(w.add("a", "x"));
    // An empty queue returns at once and keeps the file open.
    ASSERT_TRUE(w.open(archive));
    EXPECT_FALSE(w.write(false));
    EXPECT_TRUE(w.isOpen());
    EXPECT_EQ(readFile(archive), "");
}

// A source that cannot be read stops the write, prints "Error !" on its
// progress line, and leaves the file as it was (an earlier archive included).
TEST_F(ResourceTest, UnreadableSourceLeavesEarlierArchiveIntact) {
    writeFile(dir / "one", "1");
    writeFile(dir / "empty", "");
    writeFile(archive, "");
    {
        ResourceWriter w;
        ASSERT_TRUE(w.open(archive));
        ASSERT_TRUE(w.add("old", dir / "one"));
        ASSERT_TRUE(w.writeQuiet());
    }
    const std::string before = readFile(archive);
    for (const std::string& bad : {std::string("missing"), std::string("empty"), std::string("")}) {
        const std::string badPath = bad.empty() ? dir.path() : dir / bad;  // "" stands for a directory
        SCOPED_TRACE(badPath);
        const auto r = datatest::runChild([&]() {
            ResourceWriter w;
            if (!w.open(archive) || !w.add("a", dir / "one") || !w.add("b", badPath) || !w.add("c", dir / "one"))
                return 9;
            return w.write(true) ? 1 : 0;
        });
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "Adding \"" + (dir / "one") + "\" ... \nAdding \"" + badPath + "\" ... Error !\n");
        EXPECT_EQ(readFile(archive), before);
        ResourceReader reader;
        ASSERT_TRUE(reader.open(archive));
        std::string out;
        EXPECT_TRUE(reader.read("old", &out));
        EXPECT_EQ(out, "1");
    }
}

// Real write failures, made by a file-size limit on a child process: a blob
// that does not fit, and an index that does not fit after a blob that does.
TEST_F(ResourceTest, FailedWritesCutTheFileBack) {
    const std::string earlier = patternBytes(300, 3);
    const std::string blob = patternBytes(5000, 4);
    writeFile(dir / "src", blob);
    for (long long limit : {300LL + 1000, 300LL + 5000 + 10}) {
        SCOPED_TRACE(limit);
        writeFile(archive, earlier);
        const auto r = datatest::runChild(
            [&]() {
                ResourceWriter w;
                if (!w.open(archive) || !w.add("x", dir / "src")) return 9;
                return w.write(false) ? 1 : 0;
            },
            limit);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(readFile(archive), earlier);
    }
    // Without the limit the same write succeeds.
    writeFile(archive, earlier);
    ResourceWriter w;
    ASSERT_TRUE(w.open(archive));
    ASSERT_TRUE(w.add("x", dir / "src"));
    ASSERT_TRUE(w.writeQuiet());
    ResourceReader reader;
    ASSERT_TRUE(reader.open(archive));
    std::string out;
    ASSERT_TRUE(reader.read("x", &out));
    EXPECT_EQ(out, blob);
}

TEST_F(ResourceTest, EntryCountLimit) {
    writeFile(dir / "src", "z");
    writeFile(archive, "keep");
    ResourceWriter w;
    ASSERT_TRUE(w.open(archive));
    for (size_t i = 0; i <= kResourceMaxEntries; ++i) ASSERT_TRUE(w.add("e" + std::to_string(i), dir / "src"));
    EXPECT_FALSE(w.write(false));  // 65536 entries: refused, nothing written
    EXPECT_FALSE(w.isOpen());
    EXPECT_EQ(readFile(archive), "keep");

    ASSERT_TRUE(w.open(archive));
    for (size_t i = 0; i < kResourceMaxEntries; ++i) ASSERT_TRUE(w.add("e" + std::to_string(i), dir / "src"));
    ASSERT_TRUE(w.write(false));
    ResourceReader r;
    ASSERT_TRUE(r.open(archive));
    std::vector<std::string> names;
    r.list(&names);
    ASSERT_EQ(names.size(), kResourceMaxEntries);
    EXPECT_EQ(names.back(), "e65534");
    std::string out;
    EXPECT_TRUE(r.read("e65534", &out));
    EXPECT_EQ(out, "z");
}

// A sparse file just under 4 GiB: a blob ending at 2^32 still fits, one
// byte more is refused and the file keeps its length.
TEST_F(ResourceTest, BlobsPastThirtyTwoBitPositionsAreRefused) {
    const off_t start = (off_t(1) << 32) - 2;
    writeFile(archive, "");
    ASSERT_EQ(truncate(archive.c_str(), start), 0);
    writeFile(dir / "three", "abc");
    writeFile(dir / "two", "ab");
    ResourceWriter w;
    ASSERT_TRUE(w.open(archive));
    ASSERT_TRUE(w.add("t", dir / "three"));
    EXPECT_FALSE(w.write(false));
    struct stat st;
    ASSERT_EQ(stat(archive.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, start);

    ASSERT_TRUE(w.open(archive));
    ASSERT_TRUE(w.add("t", dir / "two"));
    ASSERT_TRUE(w.write(false));
    ResourceReader r;
    ASSERT_TRUE(r.open(archive));
    std::string out;
    ASSERT_TRUE(r.read("t", &out));
    EXPECT_EQ(out, "ab");
}

TEST_F(ResourceTest, ReaderRefusesWhatIsNotAnArchive) {
    const std::string good = scrambled("data") + record("n", 0, 4);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"shorter than a trailer", "\x37\x38\x01"},
        {"count of zero", std::string("\x37\x38\x00\x00", 4)},
        {"tags swapped", good + std::string("\x38\x37\x00\x01", 4)},
        {"index larger than the file", good + trailer(2)},
        {"trailer only", trailer(1)},
    };
    ResourceReader r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(archive, c.bytes);
        EXPECT_FALSE(r.open(archive));
        EXPECT_FALSE(r.isOpen());
        std::vector<std::string> names;
        r.list(&names);
        EXPECT_TRUE(names.empty());
    }
    EXPECT_FALSE(r.open(dir / "missing"));
    EXPECT_FALSE(r.open(dir.path()));
    writeFile(archive, good + trailer(1));
    EXPECT_TRUE(r.open(archive));
    EXPECT_TRUE(r.isOpen());
    // An index with nothing before it: the file is exactly index and trailer.
    writeFile(archive, record("n", 0, 0) + trailer(1));
    ASSERT_TRUE(r.open(archive));
    std::vector<std::string> names;
    r.list(&names);
    EXPECT_EQ(names, std::vector<std::string>{"n"});
}

// Offsets and lengths from the file are not trusted: a record whose blob
// leaves the area before the index is listed but unreadable, and the walk
// goes on to a later record of the same name.
TEST_F(ResourceTest, ReaderSkipsRecordsOutsideTheBlobArea) {
    const std::string prefix = "HEAD";
    const std::string blob = scrambled("good");           // at offset 4
    const std::string fullBlock(24, 'L');                 // a name block without a zero byte
    std::string index = record("x", 4, 5)                 // runs into the index
                        + record("x", 0xFFFFFFF0u, 0x20)  // far past the end
                        + record("x", 4, 0)               // empty
                        + record("x", 4, 4)               // the readable one
                        + record("y", 1, 0xFFFFFFFFu) + record(fullBlock, 4, 4);
    writeFile(archive, prefix + blob + index + trailer(6));

    ResourceReader r;
    ASSERT_TRUE(r.open(archive));
    std::vector<std::string> names = {"keep1", "keep2"};
    r.list(&names);
    EXPECT_EQ(names, (std::vector<std::string>{"keep1", "keep2", "x", "x", "x", "x", "y", fullBlock}));
    std::string out = "stale";
    EXPECT_TRUE(r.read("x", &out));
    EXPECT_EQ(out, "good");
    EXPECT_FALSE(r.read("y", &out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(r.read(std::string(23, 'L'), &out));  // the uncut block matches nothing
    EXPECT_FALSE(r.read(std::string(24, 'L'), &out));
    EXPECT_FALSE(r.read("", &out));
    EXPECT_FALSE(r.read("z", &out));
    EXPECT_FALSE(r.read("x", nullptr));
    r.list(nullptr);
    r.close();
    EXPECT_FALSE(r.read("x", &out));
}

TEST_F(ResourceTest, NamesMatchWholeAndCaseSensitive) {
    for (const char* n : {"ab", "abc", "Ab"}) writeFile(dir / n, std::string("content of ") + n);
    writeFile(archive, "");
    ResourceWriter w;
    ASSERT_TRUE(w.open(archive));
    for (const char* n : {"ab", "abc", "Ab"}) ASSERT_TRUE(w.add(n, dir / n));
    ASSERT_TRUE(w.add("ab", dir / "abc"));  // a duplicate: the first one is read
    ASSERT_TRUE(w.writeQuiet());
    ResourceReader r;
    ASSERT_TRUE(r.open(archive));
    std::string out;
    for (const char* n : {"ab", "abc", "Ab"}) {
        ASSERT_TRUE(r.read(n, &out));
        EXPECT_EQ(out, std::string("content of ") + n);
    }
    EXPECT_FALSE(r.read("a", &out));
    EXPECT_FALSE(r.read("AB", &out));
    // Reopening another archive replaces the index.
    writeFile(dir / "other", "");
    ASSERT_TRUE(w.open(dir / "other"));
    ASSERT_TRUE(w.add("solo", dir / "ab"));
    ASSERT_TRUE(w.writeQuiet());
    ASSERT_TRUE(r.open(dir / "other"));
    std::vector<std::string> names;
    r.list(&names);
    EXPECT_EQ(names, std::vector<std::string>{"solo"});
}

// The rule for cutting: a rollback record of the file's identity and tail
// applies unless the file now ends in a complete archive whose index and
// blobs all lie at or after the recorded length. The reader reads the
// archive that ends at the record's length while it applies.
TEST_F(ResourceTest, RollbackAppliesUnlessALaterArchiveEndsTheFile) {
    writeFile(dir / "early.src", "early");
    writeFile(archive, "");
    {
        ResourceWriter w;
        ASSERT_TRUE(w.open(archive));
        ASSERT_TRUE(w.add("early", dir / "early.src"));
        ASSERT_TRUE(w.writeQuiet());
    }
    const std::string before = readFile(archive);
    const auto at = static_cast<uint32_t>(before.size());
    char* real = realpath(archive.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string recordPath = std::string(real) + kRollbackSuffix;
    free(real);
    const std::string late = scrambled("late");
    const struct {
        const char* what;
        std::string after;  // what follows the recorded length
        bool applies;
    } cases[] = {
        {"nothing", "", true},
        {"a killed pack's bytes", patternBytes(5000, 9), true},
        {"a later archive from the length on", late + record("late", at, 4) + trailer(1), false},
        {"a later archive after other bytes", "junk" + late + record("late", at + 4, 4) + trailer(1), false},
        {"an index right at the length, its entry empty", record("late", at, 0) + trailer(1), false},
        {"a later archive with a blob before the length", late + record("late", at - 1, 4) + trailer(1), true},
        {"a blob that runs into the index", late + record("late", at, 5) + trailer(1), true},
        {"an index that begins before the length", late + record("late", at, 4) + trailer(2), true},
        {"a later archive and a byte more", late + record("late", at, 4) + trailer(1) + "x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(archive, before + c.after);
        FILE* f = std::fopen(archive.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        os::FileIdentity id;
        ASSERT_TRUE(makeRollback(f, recordPath, before.size(), &id));
        const RollbackCheck check = checkRollback(f, archive);
        std::fclose(f);
        EXPECT_EQ(check.recordPath, recordPath);
        EXPECT_EQ(check.state, c.applies ? RollbackState::Applies : RollbackState::Changed);
        EXPECT_EQ(check.length, before.size());
        ResourceReader reader;
        ASSERT_TRUE(reader.open(archive));
        std::vector<std::string> names;
        reader.list(&names);
        EXPECT_EQ(names, std::vector<std::string>{c.applies ? "early" : "late"});
        EXPECT_EQ(readFile(archive), before + c.after);  // read, not changed
        ASSERT_EQ(unlink(recordPath.c_str()), 0);
    }
}

// Read system calls of this process so far, from the kernel's I/O counters.
long readCalls() {
    const std::string io = readFile("/proc/self/io");
    const size_t at = io.find("syscr: ");
    return at == std::string::npos ? -1 : std::stol(io.substr(at + 7));
}

// Reading an entry costs one stdio read whatever the archive holds: at most
// two read calls (stdio may split a large read into a direct part and a
// buffered tail), none for the index.
TEST_F(ResourceTest, ReadingAnEntryIsOneRead) {
    if (readCalls() < 0) GTEST_SKIP() << "no per-process I/O counters here";
    writeFile(dir / "small", "tiny");
    writeFile(dir / "large", patternBytes(1000003, 8));
    for (size_t others : {size_t(0), size_t(5000)}) {
        SCOPED_TRACE(others);
        writeFile(archive, "");
        ResourceWriter w;
        ASSERT_TRUE(w.open(archive));
        for (size_t i = 0; i < others; ++i) ASSERT_TRUE(w.add("o" + std::to_string(i), dir / "small"));
        ASSERT_TRUE(w.add("small", dir / "small"));
        ASSERT_TRUE(w.add("large", dir / "large"));
        ASSERT_TRUE(w.writeQuiet());
        ResourceReader r;
        ASSERT_TRUE(r.open(archive));
        std::string out;
        const long start = readCalls();
        const long own = readCalls() - start;  // what reading the counters costs
        for (const char* name : {"small", "large", "small"}) {
            const long before = readCalls();
            ASSERT_TRUE(r.read(name, &out));
            const long calls = readCalls() - before - own;
            EXPECT_GE(calls, 1) << name;
            EXPECT_LE(calls, 2) << name;
        }
        EXPECT_EQ(out, "tiny");
    }
}

}  // namespace
