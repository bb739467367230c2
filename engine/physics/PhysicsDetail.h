#pragma once
// Helpers shared by the world and the bodies.
//
// alignedNew builds a library object in 16-byte aligned memory from the library's
// allocator; null when the memory cannot be had. Only for classes that
// declare the library's aligned operator delete, so that a plain delete
// (through the virtual destructor) returns the memory to the same
// allocator.
#include <LinearMath/btAlignedAllocator.h>

#include <new>
#include <utility>

namespace physics_detail {

template <class T, class... Args>
T* alignedNew(Args&&... args) {
    void* mem = btAlignedAlloc(sizeof(T), 16);
    if (!mem) return nullptr;
    return new (mem) T(std::forward<Args>(args)...);
}

// Registers the bodies' reader with the mesh link; the world and every body
// call it, so a static link of the library cannot drop it.
void registerLink();

}  // namespace physics_detail
