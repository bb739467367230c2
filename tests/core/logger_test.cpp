// Logger: its directives, the log file in a fresh folder, standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/core/Float3.h"
#include "engine/core/Logger.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3D.h"

namespace fs = std::filesystem;

namespace {

// Gives a test its own temporary folder and a log path inside it, and removes the folder
// afterwards, so no text is left for the next test. logged() makes a new Logger and a new file per
// call; tests of state that lasts between calls build their own Logger.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array,
        // not a pointer to a literal.
        char pattern[] = "/tmp/quill_logger_XXXXXX";
        // On failure the assertion leaves SetUp before dir_ is set, and gtest skips the test body.
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
        path_ = (dir_ / "out.log").string();
    }
    void TearDown() override {
        // With an error_code, remove_all reports trouble through ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static std::string read(const fs::path& p) {
        // Binary mode and raw buffer iterators keep whitespace and zero bytes, which the "zero
        // character" case needs. A file that cannot be opened reads as an empty string.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // What one log call writes to a fresh file.
    std::string logged(const std::function<void(Logger&)>& call) {
        // The logger appends, so without this the second table row would read the first row's text
        // as well.
        fs::remove(path_);
        Logger log;
        log.setOutput(1, path_.c_str());
        call(log);
        // Read while log is still alive: the text must reach the file before the log call returns,
        // not when the logger is destroyed.
        return read(path_);
    }

    fs::path dir_;
    std::string path_;
};

// Runs body with the working directory set to dir.
void inDirectory(const fs::path& dir, const std::function<void()>& body) {
    // The way back has to be restored after body, because TearDown deletes dir and the process
    // would otherwise be left in a removed folder.
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    body();
    fs::current_path(old);
}

TEST_F(LoggerTest, SampleLine) {
    const ORVA_Float3 p{1, 2, 3};
    EXPECT_EQ("pos (1.000000, 2.000000, 3.000000) 7\n", logged([&](Logger& l) { l.log("pos %3 %d\n", &p, 7); }));
}

// printf's own text, to compare pieces longer than the logger's buffer.
std::string printed(const char* format, double a, double b, double c) {
    // 1e300 printed with %f takes 301 digits, a point and 6 decimals, 308 characters, so 512 bytes
    // hold it. Arguments beyond those the format uses are ignored by snprintf.
    char buf[512];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

TEST_F(LoggerTest, Directives) {
    const Math::Vector3D v(1.5f, -2.0f, 0.0f);
    const Math::Quaternion q;
    const ORVA_Float3 huge{3e38f, -3e38f, 1.0f};
    // Some rows differ from printf. %x gives "0x" and eight digits. %c keeps the low byte, so
    // 0x142 prints as 0x42, "B". An unknown letter is printed without its percent. Two percents do
    // not collapse into a literal: "%%d" with 5 still consumes the argument and gives "%5".
    const struct {
        const char* name;
        std::function<void(Logger&)> call;
        // A std::string, because the expected text may contain a zero byte, where a C string would
        // end.
        std::string expected;
    } cases[] = {
        {"null float3", [](Logger& l) { l.log("%3", static_cast<ORVA_Float3*>(nullptr)); }, "(ORVA_Float3 - null)"},
        {"vector", [&](Logger& l) { l.log("%v", &v); }, "(1.500000, -2.000000, 0.000000)"},
        {"null vector", [](Logger& l) { l.log("%v", static_cast<Math::Vector3D*>(nullptr)); },
         "(Math::Vector3D - null)"},
        {"quaternion", [&](Logger& l) { l.log("%q", &q); }, "(1.000000, 0.000000, 0.000000, 0.000000)"},
        {"null quaternion", [](Logger& l) { l.log("%q", static_cast<Math::Quaternion*>(nullptr)); },
         "(Math::Quaternion - null)"},
        {"text", [](Logger& l) { l.log("<%s>", "abc"); }, "<abc>"},
        {"empty text", [](Logger& l) { l.log("<%s>", ""); }, "<>"},
        {"null text", [](Logger& l) { l.log("%s", static_cast<const char*>(nullptr)); }, "(string - null)"},
        {"long text", [](Logger& l) { l.log("%s", std::string(500, 'k').c_str()); }, std::string(500, 'k')},
        {"signed", [](Logger& l) { l.log("%d %d", -42, INT_MIN); }, "-42 -2147483648"},
        {"unsigned", [](Logger& l) { l.log("%l", 4294967295u); }, "4294967295"},
        // Enough arguments that the later ones travel on the stack.
        {"unsigned on the stack",
         [](Logger& l) { l.log("%d%d%d%d%d%d%d %l %l %l", 0, 0, 0, 0, 0, 0, 0, 1u, 4294967295u, 2u); },
         "0000000 1 4294967295 2"},
        {"hex", [](Logger& l) { l.log("%x %x", 255u, 0xDEADBEEFu); }, "0x000000ff 0xdeadbeef"},
        {"double", [](Logger& l) { l.log("%f", 1.5); }, "1.500000"},
        {"promoted float", [](Logger& l) { l.log("%f", static_cast<double>(2.25f)); }, "2.250000"},
        {"character", [](Logger& l) { l.log("%c%c", 65, 0x142); }, "AB"},
        {"zero character", [](Logger& l) { l.log("a%cb", 0); }, std::string("a\0b", 3)},
        {"unknown letter", [](Logger& l) { l.log("%z%d", 5); }, "z5"},
        {"percent makes a directive", [](Logger& l) { l.log("%%d", 5); }, "%5"},
        {"three percents", [](Logger& l) { l.log("%%%d", 5); }, "%%5"},
        {"trailing percent", [](Logger& l) { l.log("50%"); }, "50"},
        {"plain", [](Logger& l) { l.log("no directives\n"); }, "no directives\n"},
        // Pieces longer than the 100-character buffer are written whole.
        {"long double", [](Logger& l) { l.log("%f|", 1e300); }, printed("%f|", 1e300, 0, 0)},
        {"long float3", [&](Logger& l) { l.log("%3", &huge); },
         printed("(%f, %f, %f)", static_cast<double>(huge.x), static_cast<double>(huge.y), 1.0)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, logged(c.call)) << c.name;
    // Guards the premise of the "long float3" row: 46 + 46 + 8 characters of numbers plus 6 of
    // punctuation make 106, more than the buffer's 100.
    EXPECT_GT(printed("(%f, %f, %f)", 3e38, 3e38, 1.0).size(), 100u);
}

TEST_F(LoggerTest, AppendsToLogTxtAndFlushesEachCall) {
    inDirectory(dir_, [&] {
        {
            // The inner scope closes this stream, so "old|" is on disk before the logger opens the
            // same file.
            std::ofstream pre("log.txt");
            pre << "old|";
        }
        Logger log;
        log.log("one %d|", 1);
        EXPECT_EQ("old|one 1|", read(dir_ / "log.txt"));  // complete while the file is open
        log.log("two");
        EXPECT_EQ("old|one 1|two", read(dir_ / "log.txt"));
    });
}

TEST_F(LoggerTest, NothingWrittenWhenDisabledOrEmpty) {
    Logger log;
    log.setOutput(1, path_.c_str());
    log.disable();
    log.log("hidden %d", 1);
    // Setting a path does not create the file, and neither does a call made while disabled; it
    // appears with the first text really written.
    EXPECT_FALSE(fs::exists(path_));
    log.enable();
    log.log("");
    log.log(nullptr);
    EXPECT_FALSE(fs::exists(path_));
    log.log("shown");
    EXPECT_EQ("shown", read(path_));
}

TEST_F(LoggerTest, StandardOutput) {
    inDirectory(dir_, [&] {
        Logger log;
        log.setToFile(0);
        ::testing::internal::CaptureStdout();
        log.log("to %s %d\n", "stdout", 3);
        log.setToFile(2);  // only 1 means the file
        log.log("still");
        // Fetching the text also ends the capture, so both calls are checked together, including
        // the one made after setToFile(2).
        EXPECT_EQ("to stdout 3\nstill", ::testing::internal::GetCapturedStdout());
        EXPECT_FALSE(fs::exists(dir_ / "log.txt"));
    });
}

TEST_F(LoggerTest, PathChangesOnlyWhileNoFileIsOpen) {
    const std::string other = (dir_ / "other.log").string();
    inDirectory(dir_, [&] {
        Logger log;
        log.setOutput(1, path_.c_str());
        // This first write opens the file and so fixes the path until reset().
        log.log("a");
        log.setOutput(1, other.c_str());  // file open: the path stays
        log.log("b");
        EXPECT_EQ("ab", read(path_));
        EXPECT_FALSE(fs::exists(other));

        log.reset();  // closes the file, back to "log.txt"
        // Neither call replaces the default name, so "c" lands in log.txt.
        log.setOutput(1, nullptr);
        log.setOutput(1, "");
        log.log("c");
        EXPECT_EQ("c", read(dir_ / "log.txt"));
        // log.txt is open by now, so the path can change only after another reset.
        log.reset();
        log.setOutput(1, other.c_str());
        log.log("d");
        EXPECT_EQ("d", read(other));
    });
}

TEST_F(LoggerTest, UnopenableFileWritesNothingAndRetries) {
    const fs::path sub = dir_ / "folder";
    fs::create_directory(sub);
    Logger log;
    log.setOutput(1, sub.c_str());  // a directory cannot be opened for append
    log.log("lost");
    // The failed open leaves the folder as it was, and "lost" is dropped rather than held back:
    // the later file contains "kept" alone.
    EXPECT_TRUE(fs::is_directory(sub));
    log.setOutput(1, path_.c_str());  // no file open, so the path can change
    log.log("kept");
    EXPECT_EQ("kept", read(path_));
}

}  // namespace
