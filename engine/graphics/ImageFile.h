#pragma once
// File access shared by the picture readers and writers (and the font
// loader): reading only regular files, and writing that reports every
// failure and leaves no damaged file behind.

#include <cstdint>
#include <cstdio>

// Opens the path "rb" only when it names a regular file; null otherwise.
FILE* openRegularFile(const char* path);
// Size in bytes of an open file, or -1 when it cannot be taken. Leaves the
// file positioned at its start.
int64_t openFileSize(FILE* file);
// Flushes and closes a file that was written; false when any write, the
// flush or the close failed.
bool closeWrittenFile(FILE* file);
// Removes what a failed writer left at the path, when that is a regular file.
void discardWrittenFile(const char* path);
