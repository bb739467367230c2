#pragma once
// Whole-file reading for the audio loaders: an empty file holds no sound
// and is refused.
#include <cstdint>
#include <memory>

// Reads the regular file at path into a new buffer. False for a null or
// empty path, a missing, non-regular, empty or unreadable file, a file larger
// than maxSize, or a failed allocation.
bool readSoundFile(const char* path, uint64_t maxSize, std::unique_ptr<uint8_t[]>* bytes, uint64_t* size);
