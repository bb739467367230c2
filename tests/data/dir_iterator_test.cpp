/*
 * Runs the directory iterator over real temporary trees and compares what it reports with what was
 * put there. A successful open already stands on the first entry, the first next reports that same
 * entry, and later calls move on until next returns false and the accessors fall back to neutral
 * values. Most checks gather the entries into a set, since a file system promises no listing
 * order. The last test counts the process's open descriptors to show that searches are released.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/data/DirIterator.h"
#include "tests/data/DataTestUtil.h"

namespace {

struct Seen {
    std::string name;
    bool isFile;
    uint32_t size;
    std::string fullPath, extension;
    // Orders by name alone, so a set keeps one record per name; the set comparison then uses
    // operator== and checks the other fields too.
    bool operator<(const Seen& o) const { return name < o.name; }
    bool operator==(const Seen& o) const {
        return name == o.name && isFile == o.isFile && size == o.size && fullPath == o.fullPath &&
               extension == o.extension;
    }
    // Lets gtest print readable entries when two sets differ. The full path is left out of the
    // text although it is compared.
    friend std::ostream& operator<<(std::ostream& os, const Seen& s) {
        return os << s.name << (s.isFile ? " file " : " dir ") << s.size << " " << s.extension;
    }
};

// Counts the entries of /proc/self/fd. The total also includes "." and ".." and whatever this
// iterator holds open itself, so only the difference between two calls means something. It is 0 if
// the folder cannot be opened.
size_t openDescriptors() {
    size_t n = 0;
    DirIterator it;
    if (it.open("/proc/self/fd")) {
        while (it.next()) ++n;
    }
    return n;
}

// Expects a freshly opened iterator and leaves it at its end; calling next before reading loses
// nothing, because the first next stays on the entry open found.
std::set<Seen> listAll(DirIterator& it) {
    std::set<Seen> seen;
    while (it.next()) seen.insert({it.name(), it.isFile(), it.size(), it.fullPath(), it.extension()});
    return seen;
}

TEST(DirIterator, ListsEveryEntry) {
    datatest::TempDir dir;
    datatest::writeFile(dir / "a.txt", "12345");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
    DirIterator it;
    ASSERT_TRUE(it.open(dir.path().c_str()));
    const std::string d = dir.path();
    // The folder keeps its own slashes and only the entry name is joined with a backslash.
    // Directories report size 0 and no extension.
    const std::set<Seen> expected = {
        {".", false, 0, d + "\\.", ""},
        {"..", false, 0, d + "\\..", ""},
        {"a.txt", true, 5, d + "\\a.txt", "txt"},
        {"sub", false, 0, d + "\\sub", ""},
    };
    EXPECT_EQ(listAll(it), expected);
    // Past the end the accessors give an empty name and size 0, but isFile is true, so it cannot
    // be used to tell whether an entry is current.
    EXPECT_FALSE(it.next());
    EXPECT_STREQ(it.name(), "");
    EXPECT_EQ(it.size(), 0u);
    EXPECT_TRUE(it.isFile());
    EXPECT_EQ(it.fullPath(), "");
    EXPECT_EQ(it.extension(), "");
}

// A real tree: links to a file and a folder are followed; dangling and looping
// links cannot be opened, so they are files of size 0; UTF-8 names with spaces
// come through as bytes. In a folder that can be read but not searched no
// entry can be looked at: names and the listing's directory flag only (a
// process that may search it anyway, such as root, sees the real sizes).
TEST(DirIterator, LinksNamesAndUnsearchableFolder) {
    datatest::TempDir dir;
    const std::string d = dir.path();
    const std::string utf8 = "caf\xc3\xa9 menu \xe2\x80\x94 v2.txt";
    datatest::writeFile(dir / utf8, "1234567");
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    // Relative link targets are resolved from the folder that holds the link, so the bare name is
    // enough.
    ASSERT_EQ(symlink(utf8.c_str(), (dir / "to-file").c_str()), 0);
    ASSERT_EQ(symlink("folder", (dir / "to-folder").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("loop-b", (dir / "loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (dir / "loop-b").c_str()), 0);
    DirIterator it;
    ASSERT_TRUE(it.open(d.c_str()));
    const std::set<Seen> expected = {
        {".", false, 0, d + "\\.", ""},
        {"..", false, 0, d + "\\..", ""},
        {utf8, true, 7, d + "\\" + utf8, "txt"},
        {"folder", false, 0, d + "\\folder", ""},
        {"to-file", true, 7, d + "\\to-file", ""},
        {"to-folder", false, 0, d + "\\to-folder", ""},
        {"dangling", true, 0, d + "\\dangling", ""},
        {"loop-a", true, 0, d + "\\loop-a", ""},
        {"loop-b", true, 0, d + "\\loop-b", ""},
    };
    EXPECT_EQ(listAll(it), expected);

    const std::string locked = dir / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    datatest::writeFile(locked + "/f.bin", "123");
    ASSERT_EQ(mkdir((locked + "/inner").c_str(), 0700), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0400), 0);  // read, no search
    // Asks the system whether this process can search the folder despite its mode: if so f.bin
    // shows its 3 bytes, otherwise 0.
    const uint32_t fileSize = access(locked.c_str(), X_OK) == 0 ? 3 : 0;
    ASSERT_TRUE(it.open(locked.c_str()));
    std::set<std::string> names;
    while (it.next()) {
        names.insert(it.name());
        const std::string n = it.name();
        EXPECT_EQ(it.isFile(), n == "f.bin") << n;
        EXPECT_EQ(it.size(), n == "f.bin" ? fileSize : 0u) << n;
    }
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "f.bin", "inner"}));
    // Gives back write and search permission, without which the entries inside could not be
    // deleted.
    ASSERT_EQ(chmod(locked.c_str(), 0700), 0);
}

// The entry found by open is current at once and is what the first next reports.
TEST(DirIterator, FirstEntryIsReadableBeforeAndAtTheFirstNext) {
    datatest::TempDir dir;
    // 70000 does not fit in 16 bits, so a size cut to that width would show up.
    datatest::writeFile(dir / "only.bin", std::string(70000, 'x'));
    DirIterator it;
    ASSERT_TRUE(it.open((dir.path() + "/").c_str()));
    const std::string before = it.name();
    const uint32_t beforeSize = it.size();
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.name(), before);
    EXPECT_EQ(it.size(), beforeSize);
    // The first entry may be ".", ".." or the file, so the expected size depends on which one
    // came.
    EXPECT_EQ(beforeSize, before == "only.bin" ? 70000u : 0u);
    EXPECT_EQ(it.fullPath(), dir.path() + "/\\" + before);  // trailing separator kept as given
    // Reopening starts over with the first entry.
    ASSERT_TRUE(it.open(dir.path().c_str()));
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.name(), before);
}

// The extension is what follows the last dot, with its case kept, unless that dot is the first
// character: ".profile" has none, but in "..a" the last dot is the second character and gives "a".
TEST(DirIterator, Extensions) {
    datatest::TempDir dir;
    const struct {
        const char *name, *extension;
    } cases[] = {{"archive.tar.gz", "gz"}, {"a.b", "b"}, {".profile", ""}, {"noext", ""}, {"ends.", ""}, {"x", ""},
                 {"File.TXT", "TXT"},      {"..a", "a"}};
    for (const auto& c : cases) datatest::writeFile(dir / c.name, "1");
    DirIterator it;
    ASSERT_TRUE(it.open(dir.path().c_str()));
    int checked = 0;
    while (it.next()) {
        const std::string n = it.name();
        if (n == "..") {
            EXPECT_EQ(it.extension(), "");
        }
        for (const auto& c : cases) {
            if (n == c.name) {
                EXPECT_EQ(it.extension(), c.extension) << n;
                ++checked;
            }
        }
    }
    // Each of the eight files must be met once; without this count, a listing that skipped some
    // would still pass.
    EXPECT_EQ(checked, 8);
}

TEST(DirIterator, ClosedStates) {
    DirIterator never;
    EXPECT_FALSE(never.next());
    EXPECT_TRUE(never.isFile());
    EXPECT_EQ(never.size(), 0u);
    EXPECT_STREQ(never.name(), "");
    never.close();
    never.close();
    DirIterator it;
    EXPECT_FALSE(it.open(""));
    EXPECT_FALSE(it.open(nullptr));
    EXPECT_FALSE(it.open("/no/such/directory"));
    datatest::TempDir dir;
    datatest::writeFile(dir / "file", "1");
    EXPECT_FALSE(it.open((dir / "file").c_str()));
    EXPECT_FALSE(it.next());
    EXPECT_EQ(it.fullPath(), "");
    // Iterators destroyed, reopened or closed while open release their search.
    const size_t fds = openDescriptors();
    for (int i = 0; i < 50; ++i) {
        DirIterator open;
        ASSERT_TRUE(open.open(dir.path().c_str()));
        // Opening again without close must let go of the first search; one descriptor lost per
        // round would add 50 to the count.
        ASSERT_TRUE(open.open(dir.path().c_str()));
        ASSERT_TRUE(open.next());
    }
    EXPECT_EQ(openDescriptors(), fds);
    ASSERT_TRUE(it.open(dir.path().c_str()));
    it.close();
    EXPECT_FALSE(it.next());
    EXPECT_STREQ(it.name(), "");
}

}  // namespace
