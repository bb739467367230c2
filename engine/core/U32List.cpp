/*
 * Keeps the values in one owned heap array that append replaces with a larger copy, so a pointer
 * taken from items is invalid after the next successful append or clear.
 */
#include "engine/core/U32List.h"

#include <cstring>
#include <new>

U32List::U32List() : head{0, 0, 0}, spare(0), items(nullptr), count(0) {}

U32List::~U32List() { clear(); }

void U32List::clear() {
    delete[] items;
    head[0] = head[1] = head[2] = 0;
    spare = 0;
    items = nullptr;
    count = 0;
}

bool U32List::append(const uint32_t* values, uint32_t n) {
    if (n == 0 || !values) return false;
    // The sum is taken in 64 bits so that it cannot wrap before the limit check.
    const uint64_t total = static_cast<uint64_t>(count) + n;
    if (total > UINT32_MAX) return false;
    // Members change only after this allocation has succeeded, which keeps the list intact on
    // failure.
    uint32_t* grown = new (std::nothrow) uint32_t[static_cast<size_t>(total)];
    if (!grown) return false;
    if (count > 0 && items) std::memcpy(grown, items, static_cast<size_t>(count) * sizeof(uint32_t));
    // values may point into the old array: copy them before it is freed.
    std::memcpy(grown + count, values, static_cast<size_t>(n) * sizeof(uint32_t));
    delete[] items;
    items = grown;
    count = static_cast<uint32_t>(total);
    return true;
}

uint32_t U32List::get(uint32_t index) const {
    if (!items || index >= count) return 0;
    return items[index];
}
