// What the next run does with the rollback record of a killed or stopped
// pack when the user's world around it has changed: the archive replaced by
// a newer copy or appended to, reached by a second name, something else at
// the record's name, folders and files that cannot be written or read. It
// cuts only what the killed pack wrote, says why in one line on the standard
// error, and never waits in a listing or in the game's reader.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/ResourceReader.h"
#include "tests/data/DataTestUtil.h"
#include "tests/tools/ArchiveFixture.h"
#include "tests/tools/LayoutReader.h"
#include "tests/tools/ToolProcess.h"

using datatest::patternBytes;
using datatest::readFile;
using datatest::writeFile;
using namespace tooltest;

namespace {

constexpr int kExitRead = 300 & 0xFF;

uint64_t inodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

void appendFile(const std::string& path, const std::string& data) {
    FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(data.data(), data.size(), 1, f), 1u);
    ASSERT_EQ(std::fclose(f), 0);
}

std::string listing(const std::string& names) { return "Displaying all keys :\n" + names; }

std::string changed(const std::string& record, const std::string& archive) {
    return "Removed \"" + record + "\": \"" + archive +
           "\" was changed since the unfinished write and was left as it is.\n";
}

std::string leftAlone(const std::string& record, const std::string& what, const std::string& archive) {
    return "\"" + record + "\" is " + what + ": it was left as it is, and nothing can be packed onto \"" + archive +
           "\" until it is moved away.\n";
}

std::string refused(const std::string& archive) { return "Enable to open \"" + archive + "\" for write.\n"; }

// What a name holds, links not followed: enough to see that it was left alone.
std::string snapshot(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = readlink(path.c_str(), target, sizeof target);
        return "link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    }
    if (S_ISDIR(st.st_mode)) return "folder holding " + readFile(path + "/inside");
    return "file " + std::to_string(st.st_ino) + " holding " + readFile(path);
}

class ResWriterRecovery : public tooltest::ArchiveFixture {
protected:
    // The earlier archive with a later one, of "late", packed after it: the
    // newer copy a user keeps elsewhere.
    std::string newerCopy() {
        const std::string copy = dir / "newer.res";
        writeFile(copy, before);
        EXPECT_EQ(runTool(dir.path(), {"-f=" + copy, "-a=" + lateProperties()}).exitCode, 0);
        return readFile(copy);
    }

    void expectLate(const std::string& path) {
        ResourceReader reader;
        ASSERT_TRUE(reader.open(path));
        std::string out;
        ASSERT_TRUE(reader.read("late", &out));
        EXPECT_EQ(out, "late entry");
    }

    // Whether file permissions hold for the tool as the tests start it (for
    // root they do once its capabilities are dropped, where the system
    // allows that): a properties file that may not be read gives 200.
    bool permissionsHold() {
        const std::string props = dir / "locked.properties";
        writeFile(props, "a=" + (dir / "a") + "\n");
        EXPECT_EQ(chmod(props.c_str(), 0), 0);
        const int code = runTool(dir.path(), {"-f=" + (dir / "none"), "-a=" + props}, {"", true}).exitCode;
        unlink(props.c_str());
        return code == 200;
    }
};

// After a kill the user puts a newer complete copy in place, over the file
// (same inode), by removing it and copying (ext4 often gives the inode
// back), or appends a complete later archive: the tail before the recorded
// length still matches, but the file now ends in a complete archive after
// it, so nothing is cut and the record goes.
TEST_F(ResWriterRecovery, AFileChangedSinceAKillIsLeftAsItIs) {
    makeEarlierArchive();
    enum Change { kCopyOver, kRemoveAndCopy, kAppendArchive };
    const struct {
        const char* what;
        Change change;
    } cases[] = {{"cp over the file", kCopyOver},
                 {"rm, then cp", kRemoveAndCopy},
                 {"a complete later archive appended", kAppendArchive}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(archive, before);
        const uint64_t partial = killPack(archive);
        ASSERT_TRUE(exists(rollback));
        const uint64_t inode = inodeOf(archive);
        bool sameInode = true;
        if (c.change == kAppendArchive) {
            // The later archive was packed after the killed pack's bytes in
            // a copy, then appended: its offsets are right for this file.
            const std::string copy = dir / "copy.res";
            writeFile(copy, readFile(archive));
            ASSERT_EQ(runTool(dir.path(), {"-f=" + copy, "-a=" + lateProperties()}).exitCode, 0);
            appendFile(archive, readFile(copy).substr(partial));
        } else {
            const std::string newer = newerCopy();
            if (c.change == kCopyOver) {
                writeFile(archive, newer);
            } else {
                for (int i = 0; i < 50; ++i) {
                    ASSERT_EQ(unlink(archive.c_str()), 0);
                    writeFile(archive, newer);
                    if (inodeOf(archive) == inode) break;
                }
                std::printf("rm then cp: the inode %s\n", inodeOf(archive) == inode ? "came back" : "is new");
            }
            sameInode = inodeOf(archive) == inode;
        }
        const std::string made = readFile(archive);
        const auto r = runTool(dir.path(), {"-f=" + archive});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, listing("late\n"));
        EXPECT_EQ(r.err, sameInode ? changed(rollback, archive)
                                   : "Removed \"" + rollback + "\": it does not belong to this file.\n");
        EXPECT_TRUE(readFile(archive) == made);
        EXPECT_FALSE(exists(rollback));
        expectLate(archive);
    }
}

// A pack through a second name of the file after a kill through the first.
// A symbolic link leads both to the one record beside the real file, so the
// second pack restores first and packs in the right place (also when it
// waited for the first one's lock). A hard link has a record of its own: the
// second pack goes after the killed bytes, and the first name's record is
// then found stale because the file ends in that complete archive.
TEST_F(ResWriterRecovery, ASecondNameOfTheFileFindsTheRecordOrKeepsTheLaterPack) {
    makeEarlierArchive();
    ASSERT_EQ(mkdir((dir / "build").c_str(), 0755), 0);
    const std::string second = dir / "build/res.bin";
    const std::string secondRecord = tooltest::realPath(dir.path()) + "/build/res.bin-rollback";
    const std::string waiting = "Waiting for another writer to finish with \"" + archive + "\" ...\n";
    const struct {
        const char* what;
        bool symbolic;
        bool waits;
    } cases[] = {{"symbolic link", true, false},
                 {"symbolic link, the second writer waiting", true, true},
                 {"hard link in another folder", false, false},
                 {"hard link, the second writer waiting", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(archive, before);
        unlink(second.c_str());
        ASSERT_EQ(c.symbolic ? symlink("../res.bin", second.c_str()) : link(archive.c_str(), second.c_str()), 0);
        // The first pack, through the second name, is stopped mid-blob.
        const pid_t first = tooltest::startTool({"-f=" + second, "-a=" + bigProperties()}, dir / "first.out",
                                                dir / "first.err", {"blob"});
        ASSERT_TRUE(tooltest::waitStopped(first));
        const uint64_t partial = fileSize(archive);
        EXPECT_EQ(exists(rollback), c.symbolic);
        EXPECT_EQ(exists(secondRecord), !c.symbolic);
        pid_t next = -1;
        if (c.waits) {
            next = tooltest::startTool({"-f=" + archive, "-a=" + lateProperties()}, dir / "next.out", dir / "next.err");
            for (int i = 0; i < 3000 && readFile(dir / "next.err").find("Waiting") == std::string::npos; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        kill(first, SIGKILL);
        EXPECT_EQ(tooltest::waitEnd(first), 1000 + SIGKILL);
        if (!c.waits) {
            next = tooltest::startTool({"-f=" + archive, "-a=" + lateProperties()}, dir / "next.out", dir / "next.err");
        }
        EXPECT_EQ(tooltest::waitEnd(next), 0);
        EXPECT_EQ(readFile(dir / "next.out"), adding(dir / "late"));
        EXPECT_EQ(readFile(dir / "next.err"),
                  (c.waits ? waiting : "") + (c.symbolic ? restored(archive, partial, before.size()) : ""));
        layout::Reader late;
        ASSERT_TRUE(late.open(archive));
        EXPECT_EQ(late.start, c.symbolic ? before.size() : partial);
        EXPECT_EQ(readFile(archive).substr(0, before.size()), before);

        // A listing through the first name keeps the later pack.
        const std::string packed = readFile(archive);
        const auto r = runTool(dir.path(), {"-f=" + second});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, listing("late\n"));
        EXPECT_EQ(r.err, c.symbolic ? "" : changed(secondRecord, second));
        EXPECT_TRUE(readFile(archive) == packed);
        EXPECT_FALSE(exists(rollback));
        EXPECT_FALSE(exists(secondRecord));
        expectLate(second);
    }
}

// Whatever has the record's name and is not plainly the tool's own
// unfinished record is left as it is, by a listing (which still lists) and
// by a pack (refused with 201), and one line says so.
TEST_F(ResWriterRecovery, WhatIsNotTheToolsRecordIsLeftAlone) {
    makeEarlierArchive();
    enum Thing { kNotes, kRandom, kEmpty, kLinkToAFile, kDanglingLink, kFolder, kDamaged };
    const struct {
        const char* what;
        Thing thing;
    } cases[] = {{"the user's notes", kNotes},
                 {"104 random bytes", kRandom},
                 {"an empty file", kEmpty},
                 {"a link to the user's file", kLinkToAFile},
                 {"a dangling link", kDanglingLink},
                 {"a folder", kFolder},
                 {"a damaged record after a kill", kDamaged}};
    writeFile(dir / "mine.txt", "the user's own file");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(archive, before);
        std::string what = "not a rollback record";
        switch (c.thing) {
            case kNotes: writeFile(rollback, "Notes: the rollback of the level pack is due on Monday.\n"); break;
            case kRandom: writeFile(rollback, patternBytes(104, 5)); break;
            case kEmpty: writeFile(rollback, ""); break;
            case kLinkToAFile: ASSERT_EQ(symlink("mine.txt", rollback.c_str()), 0); break;
            case kDanglingLink: ASSERT_EQ(symlink("nowhere", rollback.c_str()), 0); break;
            case kFolder:
                ASSERT_EQ(mkdir(rollback.c_str(), 0755), 0);
                writeFile(rollback + "/inside", "kept");
                break;
            case kDamaged: {
                killPack(archive);
                std::string record = readFile(rollback);
                ASSERT_EQ(record.size(), 104u);
                record[20] ^= 0x10;  // inside the recorded identity
                writeFile(rollback, record);
                what = "a damaged rollback record";
                break;
            }
        }
        const std::string file = readFile(archive), thing = snapshot(rollback);
        const auto r = runTool(dir.path(), {"-f=" + archive});
        EXPECT_EQ(r.err, leftAlone(rollback, what, archive));
        if (c.thing == kDamaged) {
            // The killed pack's bytes are still there: nothing says where to cut.
            EXPECT_EQ(r.exitCode, kExitRead);
            EXPECT_EQ(r.out, listing("Invalid resources file \"" + archive + "\" for read.\n"));
        } else {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.out, listing("e1\ne2\n"));
        }
        const auto p = runTool(dir.path(), {"-f=" + archive, "-a=" + lateProperties()});
        EXPECT_EQ(p.exitCode, 201);
        EXPECT_EQ(p.out, refused(archive));
        EXPECT_EQ(p.err, leftAlone(rollback, what, archive));
        EXPECT_TRUE(readFile(archive) == file);
        EXPECT_EQ(snapshot(rollback), thing);
        EXPECT_EQ(readFile(dir / "mine.txt"), "the user's own file");
        ASSERT_EQ(std::system(("rm -rf '" + rollback + "'").c_str()), 0);
    }
}

// A record that cannot be made fails the pack with the system's reason: a
// folder that cannot be written, a name too long for "-rollback" to be
// added. The archive file is left as it was.
TEST_F(ResWriterRecovery, ARecordThatCannotBeMadeSaysWhy) {
    const bool permissions = permissionsHold();
    const std::string realDir = tooltest::realPath(dir.path());
    ASSERT_EQ(mkdir((dir / "ro").c_str(), 0755), 0);
    const struct {
        const char* what;
        std::string name;  // in dir
        bool readOnly;
        const char* reason;  // null: packs
    } cases[] = {
        {"read-only folder", "ro/res.bin", true, "Permission denied"},
        {"name of 247 bytes", std::string(247, 'n'), false, "File name too long"},
        {"name of 246 bytes", std::string(246, 'n'), false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readOnly && !permissions) {
            std::printf("skipped: file permissions do not hold for the tool here\n");
            continue;
        }
        const std::string target = dir / c.name;
        writeFile(target, head);
        if (c.readOnly) {
            ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);
        }
        const auto r = runTool(dir.path(), {"-f=" + target, "-a=" + lateProperties()}, {"", true});
        chmod((dir / "ro").c_str(), 0755);
        if (!c.reason) {
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
            expectLate(target);
            continue;
        }
        EXPECT_EQ(r.exitCode, 202);
        EXPECT_EQ(r.out, "Error while writing resources...\n");
        EXPECT_EQ(r.err, "Could not make the rollback record \"" + realDir + "/" + c.name + "-rollback\": " + c.reason +
                             ".\n");
        EXPECT_EQ(readFile(target), head);
    }
}

// After a kill, a record that cannot be acted on is reported with the
// system's reason, and nothing is cut that should not be: the record's
// folder cannot be written (the file is cut back, the record stays), the
// archive cannot be written (a listing reads its last complete state), the
// record cannot be read.
TEST_F(ResWriterRecovery, ARecordThatCannotBeActedOnSaysWhy) {
    if (!permissionsHold()) GTEST_SKIP() << "file permissions do not hold for the tool here";
    // The archive in a folder of its own, so that the folder can be locked.
    const std::string sub = dir / "sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    archive = sub + "/res.bin";
    rollback = tooltest::realPath(sub) + "/res.bin-rollback";
    makeEarlierArchive();
    enum Lock { kFolder, kArchive, kRecord };
    const struct {
        const char* what;
        Lock lock;
    } cases[] = {
        {"folder not writable", kFolder}, {"archive not writable", kArchive}, {"record not readable", kRecord}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(archive, before);
        const uint64_t partial = killPack(archive);
        const std::string killed = readFile(archive), record = readFile(rollback);
        const std::string locked = c.lock == kFolder ? sub : c.lock == kArchive ? archive : rollback;
        ASSERT_EQ(chmod(locked.c_str(), c.lock == kFolder ? 0555 : c.lock == kArchive ? 0444 : 0), 0);
        const auto r = runTool(dir.path(), {"-f=" + archive}, {"", true});
        const auto p = runTool(dir.path(), {"-f=" + archive, "-a=" + lateProperties()}, {"", true});
        ASSERT_EQ(chmod(locked.c_str(), c.lock == kFolder ? 0755 : 0644), 0);
        EXPECT_EQ(readFile(rollback), record);
        const std::string noRemoval = "Could not remove the rollback record \"" + rollback + "\": Permission denied.\n";
        switch (c.lock) {
            case kFolder:
                EXPECT_EQ(r.exitCode, 0);
                EXPECT_EQ(r.out, listing("e1\ne2\n"));
                EXPECT_EQ(r.err, restored(archive, partial, before.size()) + noRemoval);
                EXPECT_TRUE(readFile(archive) == before);
                EXPECT_EQ(p.err, noRemoval);
                break;
            case kArchive:
                EXPECT_EQ(r.exitCode, 0);
                EXPECT_EQ(r.out, listing("e1\ne2\n"));
                EXPECT_EQ(r.err, "Could not restore \"" + archive + "\" to its last complete state of " +
                                     std::to_string(before.size()) + " bytes: Permission denied.\n");
                EXPECT_TRUE(readFile(archive) == killed);
                EXPECT_EQ(p.err, "");  // cannot be opened for writing at all
                break;
            case kRecord:
                EXPECT_EQ(r.exitCode, kExitRead);
                EXPECT_EQ(r.out, listing("Invalid resources file \"" + archive + "\" for read.\n"));
                EXPECT_EQ(r.err, "Could not read the rollback record \"" + rollback + "\": Permission denied.\n");
                EXPECT_TRUE(readFile(archive) == killed);
                EXPECT_EQ(p.err, r.err);
                break;
        }
        EXPECT_EQ(p.exitCode, 201);
        EXPECT_EQ(p.out, refused(archive));
        // Once the file can be acted on again the next run settles it.
        const auto again = runTool(dir.path(), {"-f=" + archive});
        EXPECT_EQ(again.out, listing("e1\ne2\n"));
        expectEarlierArchive();
    }
}

// The game's reader, and a listing, next to a pack that was killed or is
// stopped (holding the lock): both read the archive's last complete state
// at once, and neither changes the file.
TEST_F(ResWriterRecovery, ReadersBesideAStoppedOrKilledPackReadTheLastCompleteState) {
    makeEarlierArchive();
    for (bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "stopped");
        writeFile(archive, before);
        const pid_t pid = tooltest::startTool({"-f=" + archive, "-a=" + bigProperties()}, dir / "pack.out",
                                              dir / "pack.err", {"blob"});
        ASSERT_TRUE(tooltest::waitStopped(pid));
        if (killed) {
            kill(pid, SIGKILL);
            EXPECT_EQ(tooltest::waitEnd(pid), 1000 + SIGKILL);
        }
        const std::string partial = readFile(archive), record = readFile(rollback);
        ASSERT_GT(partial.size(), before.size());

        ResourceReader reader;
        EXPECT_TRUE(reader.open(archive));
        std::vector<std::string> names;
        reader.list(&names);
        EXPECT_EQ(names, (std::vector<std::string>{"e1", "e2"}));
        std::string out;
        EXPECT_TRUE(reader.read("e2", &out) && out == readFile(dir / "e2"));
        EXPECT_FALSE(reader.read("big1", &out));
        reader.close();
        EXPECT_TRUE(readFile(archive) == partial);
        EXPECT_EQ(readFile(rollback), record);

        if (!killed) {
            // The listing does not wait for the stopped writer.
            const auto r = runTool(dir.path(), {"-f=" + archive});
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.out, listing("e1\ne2\n"));
            EXPECT_EQ(r.err, "Another run is writing \"" + archive + "\": its last complete state is read.\n");
            EXPECT_TRUE(readFile(archive) == partial);
            kill(pid, SIGCONT);
            EXPECT_EQ(tooltest::waitEnd(pid), 0);
            EXPECT_EQ(runTool(dir.path(), {"-f=" + archive}).out, listing("big1\nbig2\nsmall\n"));
        }
    }
}

}  // namespace
