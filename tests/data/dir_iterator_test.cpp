#include <sys/stat.h>
#include <unistd.h>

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
    bool operator<(const Seen& o) const { return name < o.name; }
    bool operator==(const Seen& o) const {
        return name == o.name && isFile == o.isFile && size == o.size && fullPath == o.fullPath && extension == o.extension;
    }
};

size_t openDescriptors() {
    size_t n = 0;
    DirIterator it;
    if (it.open("/proc/self/fd")) {
        while (it.next()) ++n;
    }
    return n;
}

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
    const std::set<Seen> expected = {
        {".", false, 0, d + "\\.", ""},
        {"..", false, 0, d + "\\..", ""},
        {"a.txt", true, 5, d + "\\a.txt", "txt"},
        {"sub", false, 0, d + "\\sub", ""},
    };
    EXPECT_EQ(listAll(it), expected);
    EXPECT_FALSE(it.next());
    EXPECT_STREQ(it.name(), "");
    EXPECT_EQ(it.size(), 0u);
    EXPECT_TRUE(it.isFile());
    EXPECT_EQ(it.fullPath(), "");
    EXPECT_EQ(it.extension(), "");
}

// The entry found by open is current at once and is what the first next reports.
TEST(DirIterator, FirstEntryIsReadableBeforeAndAtTheFirstNext) {
    datatest::TempDir dir;
    datatest::writeFile(dir / "only.bin", std::string(70000, 'x'));
    DirIterator it;
    ASSERT_TRUE(it.open((dir.path() + "/").c_str()));
    const std::string before = it.name();
    const uint32_t beforeSize = it.size();
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.name(), before);
    EXPECT_EQ(it.size(), beforeSize);
    EXPECT_EQ(beforeSize, before == "only.bin" ? 70000u : 0u);
    EXPECT_EQ(it.fullPath(), dir.path() + "/\\" + before);  // trailing separator kept as given
    // Reopening starts over with the first entry.
    ASSERT_TRUE(it.open(dir.path().c_str()));
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.name(), before);
}

TEST(DirIterator, Extensions) {
    datatest::TempDir dir;
    const struct {
        const char *name, *extension;
    } cases[] = {{"archive.tar.gz", "gz"}, {"a.b", "b"},  {".profile", ""}, {"noext", ""},
                 {"ends.", ""},             {"x", ""},     {"File.TXT", "TXT"}, {"..a", "a"}};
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
