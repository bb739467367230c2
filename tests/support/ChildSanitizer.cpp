#include "tests/support/ChildSanitizer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace quilltest {
namespace {

// The sanitizers write "<prefix>.<pid of the child>".
std::string reportPrefix(pid_t testProcess) { return "/tmp/quill-child-sanitizer-" + std::to_string(testProcess); }

void append(const char* variable, const std::string& options) {
    const char* old = std::getenv(variable);
    const std::string value = old && *old ? std::string(old) + ":" + options : options;
    setenv(variable, value.c_str(), 1);
}

}  // namespace

void prepareChildSanitizer() {
    // exitcode=0 keeps the program's status after a leak (or, under TSan, a
    // race); abort_on_error makes every other error end the child by a signal.
    const std::string options = "exitcode=0:abort_on_error=1:log_path=" + reportPrefix(getppid());
    append("LSAN_OPTIONS", options);
    append("TSAN_OPTIONS", options);
}

std::string childSanitizerReport(pid_t child) {
    const std::string path = reportPrefix(getpid()) + "." + std::to_string(child);
    std::ifstream in(path);
    if (!in) return "";
    std::string text{std::istreambuf_iterator<char>(in), {}};
    std::remove(path.c_str());
    return text;
}

}  // namespace quilltest
