// The archive tool as a user runs it: "quillomir /resWriter ..." in a child
// process, its standard output and exit code checked, the archive read back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/ResourceReader.h"
#include "tests/data/DataTestUtil.h"
#include "tools/reswriter/ResWriter.h"

using datatest::patternBytes;
using datatest::readFile;
using datatest::RunResult;
using datatest::TempDir;
using datatest::writeFile;

namespace {

// A process exit status keeps the low 8 bits of the tool's result.
constexpr int kExitRead = 300 & 0xFF;

// Puts the program path and the /resWriter switch in front of args, so a test lists just the
// options that matter to it. fileSizeLimit goes straight to runProgram; the disk full case sets it
// to 2000 to make a write fail, the other runs keep -1.
RunResult runTool(const std::vector<std::string>& args, long long fileSizeLimit = -1) {
    std::vector<std::string> all = {QUILL_EXE_PATH, "/resWriter"};
    all.insert(all.end(), args.begin(), args.end());
    return datatest::runProgram(all, fileSizeLimit);
}

// The line for a source that was added without trouble. It names the source path, not the key, and
// keeps a space before the line feed; a source that fails has "Error !" in that place, so those
// lines are spelled out where they are expected.
std::string adding(const std::string& path) { return "Adding \"" + path + "\" ... \n"; }

// dir must stay the first member: archive and props are built from it, and members are initialised
// in the order they are declared.
class ResWriterTool : public ::testing::Test {
protected:
    TempDir dir;
    std::string archive = dir / "res.bin";
    std::string props = dir / "list.properties";
    // Packing needs a file that is already there: with an absent one the tool ends with 201. The
    // empty file is also one of the targets that listing has to refuse.
    void SetUp() override { writeFile(archive, ""); }
    std::vector<std::string> pack() const { return {"-f=" + archive, "-a=" + props}; }
};

TEST_F(ResWriterTool, UsageWithoutArchiveName) {
    const std::string usage = std::string("ResWriter v1.2\n___________________\n\n") + "Usage : " + QUILL_EXE_PATH +
                              " /resWriter -f=<bFile> -a=<pFile>\n" + "    <bFile> is the file to read or write\n" +
                              "    <pFile> is a properties file containing list\n" +
                              "            of files to add in <bFile> as resources\n";
    // An option with nothing after the equals sign counts as not given, so "-f=" ends in the usage
    // text just as no arguments do. A properties file alone is not enough either. The exit code is
    // 0 in all three cases.
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"-f="},
                             std::vector<std::string>{"-a=" + props, "other"}}) {
        const RunResult r = runTool(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, usage);
    }
}

// Files of several sizes and kinds, packed, listed and read back byte for byte.
TEST_F(ResWriterTool, PacksListsAndReadsBack) {
    // The sizes run from a single byte to 3 MiB (3 << 20). zeros.bin would come back short if its
    // bytes were handled as a C string, and text.txt mixes LF and CR LF to show that line ends are
    // not translated.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"one", "!"},
        {"big.bin", patternBytes(3 << 20, 11)},
        {"zeros.bin", std::string(70000, '\0')},
        {"text.txt", "line one\nline two\r\n"},
        {"mid.png", patternBytes(123457, 12)},
    };
    std::string list = "# the game's data\n;another comment\n\n";
    for (const auto& f : files) {
        writeFile(dir / f.name, f.bytes);
        list += std::string(f.name) + "=" + (dir / f.name) + "\n";
    }
    // Had this line won, "one" would read back as the 3 MiB of big.bin instead of "!".
    list += "one=" + (dir / "big.bin") + "\n";  // a later duplicate key is ignored
    writeFile(props, list);

    RunResult r = runTool(pack());
    EXPECT_EQ(r.exitCode, 0);
    // Entries go in ascending key order.
    EXPECT_EQ(r.out, adding(dir / "big.bin") + adding(dir / "mid.png") + adding(dir / "one") +
                         adding(dir / "text.txt") + adding(dir / "zeros.bin"));

    // Without -a the tool lists the archive instead of writing to it.
    r = runTool({"-f=" + archive});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Displaying all keys :\nbig.bin\nmid.png\none\ntext.txt\nzeros.bin\n");

    ResourceReader reader;
    ASSERT_TRUE(reader.open(archive));
    for (const auto& f : files) {
        std::string out;
        ASSERT_TRUE(reader.read(f.name, &out)) << f.name;
        // EXPECT_TRUE on the comparison keeps a mismatch from printing megabytes of binary data,
        // as EXPECT_EQ would.
        EXPECT_TRUE(out == f.bytes) << f.name;
    }
}

// An archive written after existing content leaves it untouched; a second
// archive after the first leaves the first one's bytes as they were.
TEST_F(ResWriterTool, AppendsAfterExistingContent) {
    const std::string head = patternBytes(1000, 21);
    writeFile(archive, head);
    writeFile(dir / "a", "first");
    writeFile(props, "a=" + (dir / "a") + "\n");
    ASSERT_EQ(runTool(pack()).exitCode, 0);
    // Taken before the second run, which must keep all of these bytes, head included, as its
    // prefix.
    const std::string afterFirst = readFile(archive);
    EXPECT_EQ(afterFirst.substr(0, head.size()), head);

    writeFile(dir / "b", "second");
    writeFile(props, "b=" + (dir / "b") + "\n");
    ASSERT_EQ(runTool(pack()).exitCode, 0);
    const std::string afterSecond = readFile(archive);
    EXPECT_EQ(afterSecond.substr(0, afterFirst.size()), afterFirst);
    // Listing and reading see the last archive in the file only: "a" is no longer found, though
    // its bytes are still there.
    EXPECT_EQ(runTool({"-f=" + archive}).out, "Displaying all keys :\nb\n");
    ResourceReader reader;
    ASSERT_TRUE(reader.open(archive));
    std::string out;
    ASSERT_TRUE(reader.read("b", &out));
    EXPECT_EQ(out, "second");
    EXPECT_FALSE(reader.read("a", &out));
}

TEST_F(ResWriterTool, PropertiesLineRules) {
    writeFile(dir / "one.png", "1");
    writeFile(dir / "two.png", "22");
    writeFile(dir / "three.png", "333");
    const std::string d = dir.path() + "/";
    const struct {
        const char* what;
        std::string text;
        std::string listing;
    } cases[] = {
        {"first key wins, comments skipped", "b=" + d + "two.png\n#a=x\na=" + d + "one.png\nb=" + d + "three.png\n",
         "a\nb\n"},
        {"last line without a line feed", "a=" + d + "one.png", "a\n"},
        {"the shortest line, a source named in the working folder", "a=b\n", "a\n"},
        {"short, keyless and valueless lines skipped",
         "a=\n=x\nab\n=" + d + "one.png\nab=\n;c=" + d + "one.png\nc=" + d + "three.png\n", "c\n"},
    };
    // The tool runs in the test's folder, where b is.
    writeFile(dir / "b", "bee");
    // With a null buffer getcwd allocates the string itself, hence the free below. The child
    // inherits the working folder, which is how the relative source "b" is found.
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case; otherwise a run that packed nothing could still list the keys of
        // the case before.
        writeFile(archive, "");
        writeFile(props, c.text);
        const RunResult r = runTool(pack());
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(runTool({"-f=" + archive}).out, "Displaying all keys :\n" + c.listing);
    }
    ASSERT_EQ(chdir(cwd), 0);
    free(cwd);
    // The archive still holds the last case, so that case must stay last in the table. "333" shows
    // that c came from three.png and not from the line starting with a semicolon.
    ResourceReader reader;
    ASSERT_TRUE(reader.open(archive));
    std::string out;
    ASSERT_TRUE(reader.read("c", &out));
    EXPECT_EQ(out, "333");

    // The first case again: a comes from one.png, b from two.png.
    writeFile(archive, "");
    writeFile(props, cases[0].text);
    ASSERT_EQ(runTool(pack()).exitCode, 0);
    ASSERT_TRUE(reader.open(archive));
    ASSERT_TRUE(reader.read("a", &out));
    EXPECT_EQ(out, "1");
    ASSERT_TRUE(reader.read("b", &out));
    EXPECT_EQ(out, "22");
}

// Names over 23 bytes (a name of 12 two-byte UTF-8 characters among them)
// are each named on the console and skipped, the others packed; the run ends
// with 203. When nothing is left to pack, the message says so and the file
// keeps its content.
TEST_F(ResWriterTool, OverLongNamesAreNamedAndSkipped) {
    const std::string earlier = patternBytes(300, 41);
    writeFile(dir / "src", "payload");
    writeFile(dir / "src2", "second payload");
    std::string e12, e11;
    for (int i = 0; i < 12; ++i) e12 += "\xC3\xA9";  // é
    // Dropping one two-byte character from the 24 bytes of e12 and adding "a" gives 22 + 1 = 23
    // bytes, exactly the longest name accepted.
    e11 = e12.substr(2) + "a";
    const std::string n23(23, 'a'), n24(24, 'b'), n40(40, 'c');
    const auto skipped = [](const std::string& n) {
        return "Skipped \"" + n + "\": the name is longer than 23 bytes.\n";
    };
    writeFile(archive, earlier);
    writeFile(props, n40 + "=" + (dir / "src") + "\n" + n24 + "=" + (dir / "src") + "\n" + n23 + "=" + (dir / "src") +
                         "\n" + e12 + "=" + (dir / "src") + "\n" + e11 + "=" + (dir / "src2") + "\n");
    RunResult r = runTool(pack());
    EXPECT_EQ(r.exitCode, 203);
    // The refusals come first, in key order and not list order: n40 is listed before n24 but
    // reported after it. The accented name sorts last because its first byte, 0xC3, compares as
    // unsigned.
    EXPECT_EQ(r.out, skipped(n24) + skipped(n40) + skipped(e12) + adding(dir / "src") + adding(dir / "src2"));
    EXPECT_EQ(runTool({"-f=" + archive}).out, "Displaying all keys :\n" + n23 + "\n" + e11 + "\n");
    ResourceReader reader;
    ASSERT_TRUE(reader.open(archive));
    std::string out;
    ASSERT_TRUE(reader.read(n23, &out));
    EXPECT_EQ(out, "payload");
    ASSERT_TRUE(reader.read(e11, &out));
    EXPECT_EQ(out, "second payload");
    EXPECT_EQ(readFile(archive).substr(0, earlier.size()), earlier);

    // One name refused is enough for 203.
    writeFile(archive, earlier);
    writeFile(props, n24 + "=" + (dir / "src") + "\n" + n23 + "=" + (dir / "src") + "\n");
    r = runTool(pack());
    EXPECT_EQ(r.exitCode, 203);
    EXPECT_EQ(r.out, skipped(n24) + adding(dir / "src"));

    writeFile(archive, earlier);
    writeFile(props, n24 + "=" + (dir / "src") + "\n" + n40 + "=" + (dir / "src") + "\n");
    r = runTool(pack());
    EXPECT_EQ(r.exitCode, 203);
    EXPECT_EQ(r.out, skipped(n24) + skipped(n40) + "Nothing written: every entry was refused.\n");
    // The whole file is compared, not just its start, so even an empty archive added at the end
    // would fail here.
    EXPECT_EQ(readFile(archive), earlier);
}

TEST_F(ResWriterTool, PropertiesErrors) {
    const std::string missing = dir / "missing.properties";
    const RunResult r = runTool({"-f=" + archive, "-a=" + missing});
    EXPECT_EQ(r.exitCode, 200);
    EXPECT_EQ(r.out, "Enable to read properties file \"" + missing + "\".\n");
    // A file that can be read but yields no entry gets the same message and code as a missing one.
    for (const std::string& text :
         {std::string("# only a comment\n;x=y\nab\n"), std::string(""), std::string("noequals\n")}) {
        writeFile(props, text);
        const RunResult e = runTool(pack());
        EXPECT_EQ(e.exitCode, 200) << text;
        EXPECT_EQ(e.out, "Enable to read properties file \"" + props + "\".\n");
    }
    const RunResult d = runTool({"-f=" + archive, "-a=" + dir.path()});
    EXPECT_EQ(d.exitCode, 200);
}

TEST_F(ResWriterTool, ArchiveCannotBeOpenedForWrite) {
    writeFile(dir / "a", "x");
    writeFile(props, "a=" + (dir / "a") + "\n");
    // An absent file and a folder. No "Adding" line is expected, so the archive is opened before
    // the first source is reported.
    for (const std::string& target : {dir / "absent.bin", dir.path()}) {
        const RunResult r = runTool({"-f=" + target, "-a=" + props});
        EXPECT_EQ(r.exitCode, 201);
        EXPECT_EQ(r.out, "Enable to open \"" + target + "\" for write.\n");
    }
    struct stat st;
    EXPECT_NE(stat((dir / "absent.bin").c_str(), &st), 0);  // nothing created
}

// Every failed write ends with 202 and leaves the archive file as it was.
TEST_F(ResWriterTool, FailedWritesExitWith202AndLeaveTheFile) {
    const std::string earlier = patternBytes(500, 31);
    writeFile(dir / "good", patternBytes(4000, 32));
    writeFile(dir / "empty", "");
    const std::string d = dir.path() + "/";
    // In the first case "a" is already added when "b" fails, and "c" is never reached. Spaces and
    // a CR stay part of the path, so the file named does not exist. For the full disk the source
    // itself is fine, but 500 + 4000 bytes exceed the limit of 2000.
    const struct {
        const char* what;
        std::string list;
        std::string out;
        long long limit;
    } cases[] = {
        {"empty source", "a=" + d + "good\nb=" + d + "empty\nc=" + d + "good\n",
         adding(d + "good") + "Adding \"" + d + "empty\" ... Error !\n", -1},
        {"missing source", "a=" + d + "nothing\n", "Adding \"" + d + "nothing\" ... Error !\n", -1},
        {"spaces around the equals sign", "a = " + d + "good\n", "Adding \" " + d + "good\" ... Error !\n", -1},
        {"CR LF line ends", "a=" + d + "good\r\n", "Adding \"" + d + "good\r\" ... Error !\n", -1},
        {"disk full", "a=" + d + "good\n", adding(d + "good"), 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(archive, earlier);
        writeFile(props, c.list);
        const RunResult r = runTool(pack(), c.limit);
        EXPECT_EQ(r.exitCode, 202);
        EXPECT_EQ(r.out, c.out + "Error while writing resources...\n");
        EXPECT_EQ(readFile(archive), earlier);
    }
}

TEST_F(ResWriterTool, ListingRefusesWhatIsNotAnArchive) {
    writeFile(dir / "text", "just some text");
    // The third target is the empty file from SetUp. The heading is printed even when the file is
    // then refused.
    for (const std::string& target : {dir / "text", dir / "missing", archive}) {
        const RunResult r = runTool({"-f=" + target});
        EXPECT_EQ(r.exitCode, kExitRead);
        EXPECT_EQ(r.out, "Displaying all keys :\nInvalid resources file \"" + target + "\" for read.\n");
    }
    // The tool's own result is 300; the process status keeps its low byte.
    std::string argv0 = "quillomir", a1 = "/resWriter", a2 = "-f=" + (dir / "text");
    char* argv[] = {&argv0[0], &a1[0], &a2[0], nullptr};
    // Calls the entry point directly, as an exit status would show 300 as 44; the comparison is
    // made inside the child and only its outcome, 0 or 1, comes back.
    const RunResult r = datatest::runChild([&]() { return resWriterMain(3, argv) == 300 ? 0 : 1; });
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(ResWriterTool, LaterOptionsReplaceEarlierOnes) {
    writeFile(dir / "a", "x");
    writeFile(props, "a=" + (dir / "a") + "\n");
    // The first pair names absent files and would end in an error if it were kept. After the valid
    // pair, an empty "-f=" and the misspelt "-f+" and "-a:" must not replace it, and a bare word
    // is passed over.
    const RunResult r =
        runTool({"-f=" + (dir / "absent"), "-a=" + (dir / "absent.properties"), "ignored", "-f=" + archive,
                 "-a=" + props, "-f=", "-f+" + (dir / "absent"), "-a:" + (dir / "absent.properties")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, adding(dir / "a"));
    EXPECT_EQ(runTool({"-f=" + archive}).out, "Displaying all keys :\na\n");
}

}  // namespace
