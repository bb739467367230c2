#pragma once
// Growable array of unsigned 32-bit values, appended in batches and read by
// index. Every append reallocates to the exact size.
#include <cstdint>

class U32List {
public:
    // Zero after construction and clear(); not used by the list otherwise.
    uint32_t head[3];
    uint32_t spare;
    // Owned array, null while nothing was appended since the last clear.
    uint32_t* items;
    uint32_t count;

    U32List();
    ~U32List();
    U32List(const U32List&) = delete;
    U32List& operator=(const U32List&) = delete;

    void clear();
    // Appends n values; false (list unchanged) for n 0, null values, a count
    // past 32 bits or a failed allocation.
    bool append(const uint32_t* values, uint32_t n);
    // items[index], or 0 out of range.
    uint32_t get(uint32_t index) const;
};
