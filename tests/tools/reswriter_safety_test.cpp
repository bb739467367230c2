// The archive tool as parallel builds and impatient users run it: two
// writers on one archive, writers killed or interrupted at known points of a
// pack (the tool's QUILL_TEST_STOP_AT hook stops it there), and the rollback
// record that lets the next run undo a killed one.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/data/DataTestUtil.h"
#include "tests/tools/ArchiveFixture.h"
#include "tests/tools/LayoutReader.h"
#include "tests/tools/ToolProcess.h"

using datatest::patternBytes;
using datatest::readFile;
using datatest::TempDir;
using datatest::writeFile;
using namespace tooltest;

namespace {

using ResWriterSafety = tooltest::ArchiveFixture;

// Stopped while reading a source (the third piece read, after the first
// ones went out), in the middle of a blob, and between the two halves of the index, then killed: the next run,
// a listing or a pack, cuts the file back to the earlier archive first.
TEST_F(ResWriterSafety, KilledWriterIsUndoneByTheNextRun) {
    makeEarlierArchive();
    const std::string bigProps = bigProperties();
    writeFile(dir / "late", "late entry");
    writeFile(dir / "late.properties", "late=" + (dir / "late") + "\n");
    const struct {
        const char* stopAt;
        bool nextIsPack;
    } cases[] = {{"source:3", false}, {"blob", false}, {"index", false}, {"blob", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAt + std::string(c.nextIsPack ? " then pack" : " then list"));
        writeFile(archive, before);
        const pid_t pid =
            tooltest::startTool({"-f=" + archive, "-a=" + bigProps}, dir / "out1", dir / "err1", {c.stopAt});
        ASSERT_TRUE(waitStopped(pid));
        const uint64_t partial = fileSize(archive);
        EXPECT_GT(partial, before.size());
        EXPECT_TRUE(exists(rollback));
        kill(pid, SIGKILL);
        EXPECT_EQ(waitEnd(pid), 1000 + SIGKILL);
        EXPECT_EQ(readFile(archive).substr(0, before.size()), before);  // the content before was not touched
        layout::Reader damaged;
        EXPECT_FALSE(damaged.open(archive) && damaged.start == head.size());

        if (!c.nextIsPack) {
            const auto r = runTool(dir.path(), {"-f=" + archive});
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.out, "Displaying all keys :\ne1\ne2\n");
            EXPECT_EQ(r.err, restored(archive, partial, before.size()));
            expectEarlierArchive();
        } else {
            const auto r = runTool(dir.path(), {"-f=" + archive, "-a=" + (dir / "late.properties")});
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.out, adding(dir / "late"));
            EXPECT_EQ(r.err, restored(archive, partial, before.size()));
            const std::string now = readFile(archive);
            EXPECT_EQ(now.substr(0, before.size()), before);
            layout::Reader late;
            ASSERT_TRUE(late.open(archive));
            EXPECT_EQ(late.start, before.size());
            std::string out;
            ASSERT_TRUE(late.find("late") && late.read(*late.find("late"), &out));
            EXPECT_EQ(out, "late entry");
            truncate(archive.c_str(), static_cast<off_t>(before.size()));
            expectEarlierArchive();
        }
        // A run after that finds nothing to undo.
        const auto again = runTool(dir.path(), {"-f=" + archive});
        EXPECT_EQ(again.out, "Displaying all keys :\ne1\ne2\n");
        EXPECT_EQ(again.err, "");
    }
}

// SIGINT, SIGTERM and SIGHUP during a pack cut the file back at once and end
// the run with 202; nothing is left for the next run to undo.
TEST_F(ResWriterSafety, InterruptedPackLeavesTheFileAsItWas) {
    makeEarlierArchive();
    const std::string bigProps = bigProperties();
    const struct {
        const char* stopAt;
        int sig;
    } cases[] = {{"blob", SIGINT}, {"source:3", SIGTERM}, {"index", SIGHUP}, {"source", SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stopAt) + " " + strsignal(c.sig));
        writeFile(archive, before);
        const pid_t pid =
            tooltest::startTool({"-f=" + archive, "-a=" + bigProps}, dir / "out1", dir / "err1", {c.stopAt});
        ASSERT_TRUE(waitStopped(pid));
        kill(pid, c.sig);  // delivered when the process goes on
        kill(pid, SIGCONT);
        EXPECT_EQ(waitEnd(pid), 202);
        expectEarlierArchive();
    }
}

// A record that does not belong to the file, or to its content, or that was
// never finished, is removed without touching the file.
TEST_F(ResWriterSafety, StaleRollbackRecordsAreNotApplied) {
    makeEarlierArchive();
    const std::string bigProps = bigProperties();
    const std::string other = dir / "other.bin";
    enum Spoil { kOtherFile, kChangedContent, kUnfinished };
    const struct {
        const char* what;
        Spoil spoil;
        off_t unfinishedLength;
    } cases[] = {{"record of another file", kOtherFile, 0},
                 {"content before the recorded length changed", kChangedContent, 0},
                 {"unfinished record", kUnfinished, 50},
                 {"unfinished record, its magic only", kUnfinished, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A real record, left by a writer killed mid-blob.
        const std::string target = c.spoil == kOtherFile ? other : archive;
        writeFile(target, before);
        const pid_t pid = tooltest::startTool({"-f=" + target, "-a=" + bigProps}, dir / "out1", dir / "err1", {"blob"});
        ASSERT_TRUE(waitStopped(pid));
        kill(pid, SIGKILL);
        waitEnd(pid);
        ASSERT_TRUE(exists(target + "-rollback"));
        std::string spoilt;
        if (c.spoil == kOtherFile) {
            writeFile(archive, before);
            ASSERT_EQ(rename((other + "-rollback").c_str(), rollback.c_str()), 0);
            spoilt = before;
        } else if (c.spoil == kChangedContent) {
            spoilt = readFile(archive);
            spoilt[before.size() - 10] ^= 1;
            writeFile(archive, spoilt);
        } else {
            spoilt = readFile(archive);
            ASSERT_EQ(truncate(rollback.c_str(), c.unfinishedLength), 0);
        }
        const auto r = runTool(dir.path(), {"-f=" + archive});
        const std::string removed = "Removed \"" + rollback + "\": it does not belong to this file.\n";
        EXPECT_EQ(r.err, c.spoil == kUnfinished ? "" : removed);
        EXPECT_EQ(readFile(archive), spoilt);
        EXPECT_FALSE(exists(rollback));
    }
}

// 1 MiB blocks that all differ, for a large source compared piece by piece.
std::string block(size_t i) {
    static const std::string base = patternBytes(1 << 20, 61);
    std::string b = base;
    for (size_t k = 0; k < 8; ++k) b[k * 4099] = static_cast<char>(i >> (8 * (k % 4)));
    std::memcpy(&b[0], &i, sizeof i);
    return b;
}

// Two writers on one archive, each with its own entries, one of them packing
// a 300 MB file: started together, and with the first stopped mid-blob so
// that the second surely finds the file locked (it says once that it waits).
// Both end with 0, and both archives are in the file, complete, one after the
// other, in whichever order they took the lock.
TEST_F(ResWriterSafety, TwoWritersTakeTurns) {
    constexpr size_t kBlocks = 300;
    {
        FILE* f = std::fopen((dir / "huge").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (size_t i = 0; i < kBlocks; ++i) ASSERT_EQ(std::fwrite(block(i).data(), 1 << 20, 1, f), 1u);
        ASSERT_EQ(std::fclose(f), 0);
    }
    std::string propsA, propsB;
    for (int i = 0; i < 3; ++i) {
        writeFile(dir / ("a" + std::to_string(i)), patternBytes(1000 + 777 * i, 70 + i));
        writeFile(dir / ("b" + std::to_string(i)), patternBytes(2000 + 555 * i, 80 + i));
        propsA += "a" + std::to_string(i) + "=" + (dir / ("a" + std::to_string(i))) + "\n";
        propsB += "b" + std::to_string(i) + "=" + (dir / ("b" + std::to_string(i))) + "\n";
    }
    propsA += "huge=" + (dir / "huge") + "\n";
    writeFile(dir / "a.properties", propsA);
    writeFile(dir / "b.properties", propsB);
    const std::string waiting = "Waiting for another writer to finish with \"" + archive + "\" ...\n";
    const std::string addingB = adding(dir / "b0") + adding(dir / "b1") + adding(dir / "b2");
    const std::string addingA = adding(dir / "a0") + adding(dir / "a1") + adding(dir / "a2") + adding(dir / "huge");

    for (bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "first stopped mid-blob" : "started together");
        writeFile(archive, head);
        const pid_t a = tooltest::startTool({"-f=" + archive, "-a=" + (dir / "a.properties")}, dir / "outA",
                                            dir / "errA", {stopFirst ? "blob" : ""});
        if (stopFirst) {
            ASSERT_TRUE(waitStopped(a));
        }
        const pid_t b =
            tooltest::startTool({"-f=" + archive, "-a=" + (dir / "b.properties")}, dir / "outB", dir / "errB");
        if (stopFirst) {
            for (int i = 0; i < 3000 && readFile(dir / "errB").find("Waiting") == std::string::npos; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            kill(a, SIGCONT);
        }
        EXPECT_EQ(waitEnd(a), 0);
        EXPECT_EQ(waitEnd(b), 0);
        EXPECT_FALSE(exists(rollback));
        EXPECT_EQ(readFile(archive).substr(0, head.size()), head);

        // The last archive ends the file; the first ends where it begins.
        layout::Reader last, first;
        ASSERT_TRUE(last.open(archive));
        ASSERT_TRUE(first.open(archive, last.start));
        EXPECT_EQ(first.start, head.size());
        const bool aFirst = first.find("huge") != nullptr;
        layout::Reader& ra = aFirst ? first : last;
        layout::Reader& rb = aFirst ? last : first;
        if (stopFirst) {
            EXPECT_TRUE(aFirst);
            EXPECT_EQ(readFile(dir / "outB"), addingB);
            EXPECT_EQ(readFile(dir / "errB"), waiting);
            EXPECT_EQ(readFile(dir / "outA"), addingA);
            EXPECT_EQ(readFile(dir / "errA"), "");
        } else {
            // Only the second to take the lock may have waited, once.
            const std::string errA = readFile(dir / "errA"), errB = readFile(dir / "errB");
            EXPECT_EQ(readFile(dir / "outA"), addingA);
            EXPECT_EQ(readFile(dir / "outB"), addingB);
            EXPECT_TRUE(errA == "" || (!aFirst && errA == waiting)) << errA;
            EXPECT_TRUE(errB == "" || (aFirst && errB == waiting)) << errB;
        }
        ASSERT_EQ(ra.entries.size(), 4u);
        ASSERT_EQ(rb.entries.size(), 3u);
        std::string out;
        for (int i = 0; i < 3; ++i) {
            const std::string an = "a" + std::to_string(i), bn = "b" + std::to_string(i);
            ASSERT_TRUE(ra.find(an) && ra.read(*ra.find(an), &out));
            EXPECT_TRUE(out == readFile(dir / an)) << an;
            ASSERT_TRUE(rb.find(bn) && rb.read(*rb.find(bn), &out));
            EXPECT_TRUE(out == readFile(dir / bn)) << bn;
        }
        const layout::Entry* huge = ra.find("huge");
        ASSERT_NE(huge, nullptr);
        ASSERT_EQ(huge->length, kBlocks << 20);
        for (size_t i = 0; i < kBlocks; ++i) {
            ASSERT_TRUE(ra.read(*huge, i << 20, 1 << 20, &out));
            ASSERT_TRUE(out == block(i)) << "block " << i;
        }
    }
}

// Many rounds of two writers started together with small entries: whichever
// takes the lock first, both archives are complete and every entry reads back.
TEST_F(ResWriterSafety, WritersStartedTogether) {
    std::string propsA, propsB;
    for (int i = 0; i < 40; ++i) {
        writeFile(dir / ("a" + std::to_string(i)), patternBytes(20000 + i, 90 + i));
        writeFile(dir / ("b" + std::to_string(i)), patternBytes(30000 + i, 190 + i));
        propsA += "a" + std::to_string(i) + "=" + (dir / ("a" + std::to_string(i))) + "\n";
        propsB += "b" + std::to_string(i) + "=" + (dir / ("b" + std::to_string(i))) + "\n";
    }
    writeFile(dir / "a.properties", propsA);
    writeFile(dir / "b.properties", propsB);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        writeFile(archive, head);
        const pid_t a =
            tooltest::startTool({"-f=" + archive, "-a=" + (dir / "a.properties")}, dir / "outA", dir / "errA");
        const pid_t b =
            tooltest::startTool({"-f=" + archive, "-a=" + (dir / "b.properties")}, dir / "outB", dir / "errB");
        EXPECT_EQ(waitEnd(a), 0);
        EXPECT_EQ(waitEnd(b), 0);
        layout::Reader last, first;
        ASSERT_TRUE(last.open(archive));
        ASSERT_TRUE(first.open(archive, last.start));
        EXPECT_EQ(first.start, head.size());
        ASSERT_EQ(first.entries.size() + last.entries.size(), 80u);
        std::string out;
        for (layout::Reader* r : {&first, &last}) {
            for (const layout::Entry& e : r->entries) {
                ASSERT_TRUE(r->read(e, &out));
                EXPECT_TRUE(out == readFile(dir / e.name)) << e.name;
            }
        }
    }
}

}  // namespace
