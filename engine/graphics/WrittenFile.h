#pragma once
// Writing shared by the picture writers: every failure is reported and no
// damaged file is left behind. (Readers open files with os::openRegularFile.)

#include <cstdint>
#include <cstdio>

// Flushes and closes a file that was written; false when any write, the
// flush or the close failed.
bool closeWrittenFile(FILE* file);
// Removes what a failed writer left at the path, when that is a regular file.
void discardWrittenFile(const char* path);
