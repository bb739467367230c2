#pragma once
// The music library's reader over a private in-memory copy of a module file.
#include <mikmod.h>

#include <cstdint>

struct MemoryReader {
    MREADER reader;           // first, so the library's reader pointer is the object
    uint8_t* data = nullptr;  // private copy of the file
    int32_t size = 0;
    int32_t position = 0;
    int32_t endFlag = 0;  // 0, or -1 once a read or get met the end

    MemoryReader();
    ~MemoryReader();
    MemoryReader(const MemoryReader&) = delete;
    MemoryReader& operator=(const MemoryReader&) = delete;

    // Takes a copy of size bytes; false for null data, a size of 0 or below,
    // or a failed allocation.
    bool assign(const void* bytes, int32_t size);

    // The library's callbacks; each takes the reader given to the library.
    static int seek(MREADER* reader, long offset, int whence);
    static long tell(MREADER* reader);
    static BOOL read(MREADER* reader, void* destination, size_t count);
    static int get(MREADER* reader);
    static BOOL eof(MREADER* reader);
};
