/*
 * Packs the files named in a properties file into an archive, or prints the entry names of an
 * existing one. The entry point collects the two paths from the arguments and picks the mode: no
 * archive path prints the usage text, both paths pack, the archive path alone lists. Packing first
 * parses the properties text into a key and value map, then queues each pair on a writer and
 * commits them in one write. Each path returns its exit code to the caller.
 */
#include "tools/reswriter/ResWriter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/FileUtils.h"
#include "engine/data/ResourceReader.h"
#include "engine/data/ResourceRollback.h"
#include "engine/data/ResourceWriter.h"
#include "engine/os/File.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitProperties = 200;
constexpr int kExitOpenWrite = 201;
constexpr int kExitWrite = 202;
constexpr int kExitRefused = 203;
constexpr int kExitRead = 300;

void printUsage(const char* program) {
    std::printf("ResWriter v1.2\n___________________\n");
    std::printf("\n");
    std::printf("Usage : %s /resWriter -f=<bFile> -a=<pFile>\n", program);
    std::printf("    <bFile> is the file to read or write\n");
    std::printf("    <pFile> is a properties file containing list\n");
    std::printf("            of files to add in <bFile> as resources\n");
}

// "-f=" or "-a=" followed by at least one character.
bool optionValue(const char* arg, const char* prefix, std::string* value) {
    // The length 3 is fixed here, so a prefix must have exactly three characters. A bare "-f=" is
    // rejected and leaves the value as it was.
    if (std::strncmp(arg, prefix, 3) != 0 || std::strlen(arg) <= 3) return false;
    *value = arg + 3;
    return true;
}

void useLine(const std::string& line, Properties* out) {
    if (line.size() < 3 || line[0] == '#' || line[0] == ';') return;
    const size_t eq = line.find('=');
    // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c", while "=bc" and "ab="
    // are dropped.
    if (eq == std::string::npos || eq == 0 || eq + 1 == line.size()) return;
    out->emplace(line.substr(0, eq), line.substr(eq + 1));  // the first line with a key wins
}

int pack(const std::string& bFile, const std::string& pFile) {
    // An interrupt ends the run with the write's failure code; the writer cuts
    // the archive file back first once it has begun writing.
    os::InterruptExit interrupt(kExitWrite);
    Properties files;
    if (!readProperties(pFile.c_str(), &files)) {
        std::printf("Enable to read properties file \"%s\".\n", pFile.c_str());
        return kExitProperties;
    }
    ResourceWriter writer;
    if (!writer.open(bFile, true)) {
        std::printf("Enable to open \"%s\" for write.\n", bFile.c_str());
        return kExitOpenWrite;
    }
    size_t refused = 0;
    for (const auto& kv : files) {
        if (writer.add(kv.first, kv.second)) continue;
        std::printf("Skipped \"%s\": the name is longer than %zu bytes.\n", kv.first.c_str(), kResourceNameBlock - 1);
        ++refused;
    }
    // Refused names do not stop the run: the accepted entries are still written and 203 is
    // returned, unless the write fails and 202 replaces it.
    int result = refused > 0 ? kExitRefused : kExitOk;
    if (writer.queued() == 0) {
        std::printf("Nothing written: every entry was refused.\n");
    } else if (!writer.write(true)) {
        std::printf("Error while writing resources...\n");
        result = kExitWrite;
    }
    writer.close();
    return result;
}

int list(const std::string& bFile) {
    // An interrupted write is undone before the listing, unless another run
    // is writing; the reader then reads the file's last complete state.
    restoreResourceFile(bFile, true);
    std::printf("Displaying all keys :\n");
    ResourceReader reader;
    if (!reader.open(bFile)) {
        std::printf("Invalid resources file \"%s\" for read.\n", bFile.c_str());
        return kExitRead;
    }
    std::vector<std::string> names;
    reader.list(&names);
    for (const std::string& n : names) std::printf("%s\n", n.c_str());
    reader.close();
    return kExitOk;
}

}  // namespace

bool readProperties(const char* path, Properties* out) {
    if (!out || !path || !*path) return false;
    // A failed read therefore leaves the map empty, but a null or empty path returns earlier and
    // leaves it untouched.
    out->clear();
    std::string text;
    if (!fileToString(path, &text)) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        // A last line without a line feed ends at the text's end; start then becomes size + 1,
        // which ends the loop.
        if (lf == std::string::npos) lf = text.size();
        useLine(text.substr(start, lf - start), out);
        start = lf + 1;
    }
    return !out->empty();
}

int resWriterMain(int argc, char** argv) {
    std::string bFile, pFile;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        // The || skips the second test once the first matches. A repeated option overwrites the
        // earlier value, and arguments matching neither prefix are ignored.
        optionValue(argv[i], "-f=", &bFile) || optionValue(argv[i], "-a=", &pFile);
    }
    int result;
    if (bFile.empty()) {
        printUsage(argc > 0 && argv[0] ? argv[0] : "");
        result = kExitOk;
    } else if (!pFile.empty()) {
        result = pack(bFile, pFile);
    } else {
        result = list(bFile);
    }
    std::fflush(stdout);
    return result;
}
