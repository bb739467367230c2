#pragma once
// Programs of this build started by a test (the real quillomir, the archive
// tool) run under the same sanitizers as the test. So that a test checking a
// child's exit status sees the program's own status, a leak or race found at
// the child's exit does not replace it: the report goes to a file that the
// test reads once the child has ended. Other sanitizer errors still abort the
// child (a status that is not a normal exit).
//
//   pid = fork(); if (pid == 0) { quilltest::prepareChildSanitizer(); execv(...); }
//   ... waitpid(pid, ...); EXPECT_EQ(quilltest::childSanitizerReport(pid), "");
#include <sys/types.h>

#include <string>

namespace quilltest {

// In the child between fork and exec.
void prepareChildSanitizer();

// In the test once the child has ended: what the sanitizers reported in it
// ("" when nothing); the report file is removed.
std::string childSanitizerReport(pid_t child);

}  // namespace quilltest
