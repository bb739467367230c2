// List of 32-bit values.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/U32List.h"

namespace {

TEST(U32List, NewListIsEmpty) {
    const U32List list;
    // An index outside the list reads as 0, even while items is null, so only count tells a stored
    // 0 from a missing value.
    EXPECT_EQ(0u, list.get(0));
    EXPECT_EQ(0u, list.count);
    EXPECT_EQ(nullptr, list.items);
    EXPECT_EQ(0u, list.head[0] | list.head[1] | list.head[2] | list.spare);
}

TEST(U32List, AppendInBatches) {
    U32List list;
    const uint32_t first[] = {7, 8, 9};
    const uint32_t second[] = {10};
    EXPECT_TRUE(list.append(first, 3));
    EXPECT_TRUE(list.append(second, 1));
    EXPECT_EQ(4u, list.count);
    EXPECT_EQ(7u, list.get(0));
    EXPECT_EQ(10u, list.get(3));
    EXPECT_EQ(0u, list.get(4));
    EXPECT_EQ(0u, list.get(UINT32_MAX));

    // False means that nothing was added: an empty batch is refused just like a null pointer, and
    // count stays at 4.
    EXPECT_FALSE(list.append(first, 0));
    EXPECT_FALSE(list.append(nullptr, 2));
    EXPECT_FALSE(list.append(nullptr, 0));
    EXPECT_EQ(4u, list.count);

    // Appending the list's own values: they are copied before the old array goes.
    EXPECT_TRUE(list.append(list.items, list.count));
    EXPECT_EQ(8u, list.count);
    EXPECT_EQ(7u, list.get(4));
    EXPECT_EQ(10u, list.get(7));
}

TEST(U32List, CountThatWouldWrapIsRefused) {
    U32List list;
    const uint32_t values[] = {1, 2, 3, 4};
    ASSERT_TRUE(list.append(values, 4));
    uint32_t* const items = list.items;
    // 4294967293 + 4 wraps to 1 in 32 bits. Trusting that sum would allocate one element and then
    // copy far past it, so append() must refuse before touching items.
    list.count = UINT32_MAX - 2;  // pretend the list is nearly full
    EXPECT_FALSE(list.append(values, 4));
    EXPECT_EQ(UINT32_MAX - 2, list.count);
    EXPECT_EQ(items, list.items);
    // The true count goes back before the list is used again, as only four values exist.
    list.count = 4;
    EXPECT_EQ(4u, list.get(3));
}

TEST(U32List, Clear) {
    U32List list;
    const uint32_t values[] = {5, 6};
    ASSERT_TRUE(list.append(values, 2));
    // Set by hand so that clear() is seen to reset these fields along with the array.
    list.head[1] = 3;
    list.spare = 9;
    list.clear();
    EXPECT_EQ(0u, list.count);
    EXPECT_EQ(nullptr, list.items);
    EXPECT_EQ(0u, list.get(0));
    EXPECT_EQ(0u, list.head[1]);
    EXPECT_EQ(0u, list.spare);
    EXPECT_TRUE(list.append(values, 1));
    EXPECT_EQ(5u, list.get(0));
}

}  // namespace
