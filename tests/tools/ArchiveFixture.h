#pragma once
// A file that holds some content and then an earlier archive, for tests that
// pack onto it, stop or kill the packing tool, and look at what is left.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/data/DataTestUtil.h"
#include "tests/tools/LayoutReader.h"
#include "tests/tools/ToolProcess.h"

namespace tooltest {

inline bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline uint64_t fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The path with every link resolved, as the tool names the rollback record.
inline std::string realPath(const std::string& path) {
    char* r = realpath(path.c_str(), nullptr);
    const std::string s = r ? r : path;
    free(r);
    return s;
}

inline std::string adding(const std::string& path) { return "Adding \"" + path + "\" ... \n"; }

inline std::string restored(const std::string& archive, uint64_t from, uint64_t to) {
    return "Restored \"" + archive + "\" to its last complete state: cut back from " + std::to_string(from) + " to " +
           std::to_string(to) + " bytes.\n";
}

class ArchiveFixture : public ::testing::Test {
protected:
    datatest::TempDir dir;
    std::string archive = dir / "res.bin";
    std::string rollback = realPath(dir.path()) + "/res.bin-rollback";
    std::string head = datatest::patternBytes(1000, 51);
    std::string before;  // head and the earlier archive

    // The file holds head, then an earlier archive of e1 and e2.
    void makeEarlierArchive() {
        datatest::writeFile(dir / "e1", datatest::patternBytes(5000, 52));
        datatest::writeFile(dir / "e2", datatest::patternBytes(70000, 53));
        datatest::writeFile(dir / "early.properties", "e1=" + (dir / "e1") + "\ne2=" + (dir / "e2") + "\n");
        datatest::writeFile(archive, head);
        ASSERT_EQ(runTool(dir.path(), {"-f=" + archive, "-a=" + (dir / "early.properties")}).exitCode, 0);
        before = datatest::readFile(archive);
    }

    // The earlier archive ends the file again, byte for byte.
    void expectEarlierArchive() {
        EXPECT_EQ(datatest::readFile(archive), before);
        EXPECT_FALSE(exists(rollback));
        layout::Reader r;
        ASSERT_TRUE(r.open(archive));
        EXPECT_EQ(r.start, head.size());
        std::string out;
        ASSERT_TRUE(r.find("e1") && r.read(*r.find("e1"), &out));
        EXPECT_EQ(out, datatest::readFile(dir / "e1"));
        ASSERT_TRUE(r.find("e2") && r.read(*r.find("e2"), &out));
        EXPECT_EQ(out, datatest::readFile(dir / "e2"));
    }

    // Two 3 MiB sources and a small one, packed in that order; the large
    // sources are read, and their blobs written, in several pieces.
    std::string bigProperties() {
        datatest::writeFile(dir / "big1", datatest::patternBytes(3 << 20, 54));
        datatest::writeFile(dir / "big2", datatest::patternBytes(3 << 20, 55));
        datatest::writeFile(dir / "small", "small");
        const std::string p = dir / "big.properties";
        datatest::writeFile(
            p, "big1=" + (dir / "big1") + "\nbig2=" + (dir / "big2") + "\nsmall=" + (dir / "small") + "\n");
        return p;
    }

    // One small entry, "late".
    std::string lateProperties() {
        datatest::writeFile(dir / "late", "late entry");
        const std::string p = dir / "late.properties";
        datatest::writeFile(p, "late=" + (dir / "late") + "\n");
        return p;
    }

    // A pack of bigProperties onto target (by that name), stopped at stopAt
    // and killed; the size it left the file with.
    uint64_t killPack(const std::string& target, const char* stopAt = "blob") {
        const pid_t pid =
            startTool({"-f=" + target, "-a=" + bigProperties()}, dir / "killed.out", dir / "killed.err", {stopAt});
        EXPECT_TRUE(waitStopped(pid));
        kill(pid, SIGKILL);
        EXPECT_EQ(waitEnd(pid), 1000 + SIGKILL);
        return fileSize(target);
    }
};

}  // namespace tooltest
