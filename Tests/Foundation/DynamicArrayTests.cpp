/*
 * Checks how dynamic_array grows, owns, labels and moves its elements. An array either owns its
 * storage or borrows a caller's buffer, and a borrowed buffer must never be freed or grown, so an
 * operation that needs more room goes over to owned storage. Capacities are compared exactly,
 * because single insertions double while reserve and plain resizes take just what was asked. The
 * table-driven tests run each operation on a fresh array, so one case cannot change the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"

namespace
{
// Copies the elements into a vector, so that one comparison covers count, order and values.
template<typename T>
std::vector<T> Contents(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}
}

TEST(DynamicArray, StartsEmptyWithTheDynamicArrayLabel)
{
    dynamic_array<int> array;
    EXPECT_EQ(array.data(), nullptr);
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_TRUE(array.empty());
    // Owning means not borrowing, so it is true even while there is no storage.
    EXPECT_TRUE(array.owns_data());
    EXPECT_EQ(array.get_memory_label(), kMemDynamicArray);
    // Pins the number itself, so a change to the labels that shifts it is noticed here.
    EXPECT_EQ(kMemDynamicArray, 53);

    dynamic_array<int> labelled(kMemTempAlloc);
    EXPECT_EQ(labelled.get_memory_label(), kMemTempAlloc);
}

// A label in braces is never taken for a value: for elements a label converts to, that form does
// not compile (the label would have become a one-element array); for others it labels the array.
struct LabelledThing
{
    float value;
};
static_assert(!std::is_constructible_v<dynamic_array<int>, std::initializer_list<MemoryLabelIdentifier>>);
static_assert(!std::is_constructible_v<dynamic_array<float>, std::initializer_list<MemoryLabelIdentifier>>);
static_assert(!std::is_constructible_v<dynamic_array<uint8_t>, std::initializer_list<MemoryLabelIdentifier>, MemoryLabel>);
// The refusal must not go too far: a list of real element values still has to build an array.
static_assert(std::is_constructible_v<dynamic_array<int>, std::initializer_list<int>>);

TEST(DynamicArray, ALabelInBracesIsALabelOrRefused)
{
    dynamic_array<int> parenthesised(kMemShader);
    EXPECT_TRUE(parenthesised.empty());
    EXPECT_EQ(parenthesised.get_memory_label(), kMemShader);
    // A label does not convert to LabelledThing, so the braces can only mean the label constructor
    // here.
    dynamic_array<LabelledThing> braced{kMemShader};
    EXPECT_TRUE(braced.empty());
    EXPECT_EQ(braced.get_memory_label(), kMemShader);
    // Values in braces are still values.
    dynamic_array<int> values{3, 4, 5};
    EXPECT_EQ(Contents(values), (std::vector<int>{3, 4, 5}));
    dynamic_array<int> one{7};
    EXPECT_EQ(Contents(one), (std::vector<int>{7}));
}

TEST(DynamicArray, PushBackDoublesFromOne)
{
    dynamic_array<int> array;
    // Capacity after each push. It changes only when the array is full, at pushes 1, 2, 3, 5 and
    // 9, from 0 to 1 and from then on to twice the old value.
    const uint32_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i)
    {
        int& slot = array.push_back(i * 10);
        EXPECT_EQ(&slot, &array.back());
        EXPECT_EQ(array.capacity(), expected[i]) << "after push " << i + 1;
    }
    EXPECT_EQ(Contents(array), (std::vector<int> {0, 10, 20, 30, 40, 50, 60, 70, 80}));

    int& raw = array.push_back(); // the uninitialised form hands back the new slot
    raw = 90;
    EXPECT_EQ(array.size(), 10u);
    EXPECT_EQ(array[9], 90);
}

TEST(DynamicArray, PushBackOfItsOwnElementSurvivesGrowth)
{
    dynamic_array<int64_t> array;
    array.push_back(7);
    array.push_back(8); // full at capacity 2
    // Both slots are in use, so this push replaces the storage its argument refers to; the value
    // must be taken before the old block goes. The next push finds a free slot and covers the case
    // without growth.
    array.push_back(array[0]);
    array.push_back(array.back());
    EXPECT_EQ(Contents(array), (std::vector<int64_t> {7, 8, 7, 7}));
}

TEST(DynamicArray, BorrowReadsInPlaceAndCopiesOutOnGrowth)
{
    int32_t buffer[10];
    for (int i = 0; i < 10; ++i)
        buffer[i] = 100 + i;
    int32_t original[10];
    memcpy(original, buffer, sizeof(buffer));

    {
        dynamic_array<int32_t> array(kMemTempAlloc);
        array.push_back(1); // owned storage, released by the borrow
        array.borrow(buffer, 10);
        EXPECT_EQ(array.data(), buffer);
        EXPECT_EQ(array.size(), 10u);
        EXPECT_EQ(array.capacity(), 10u);
        EXPECT_FALSE(array.owns_data());
        EXPECT_EQ(array[3], 103);

        // All 10 borrowed slots are in use, so the push moves to owned storage of twice the size,
        // copies the elements and keeps the array's label.
        array.push_back(110);
        EXPECT_NE(array.data(), buffer);
        EXPECT_TRUE(array.owns_data());
        EXPECT_EQ(array.capacity(), 20u);
        EXPECT_EQ(array.size(), 11u);
        EXPECT_EQ(array.get_memory_label(), kMemTempAlloc);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(array[i], 100 + i);
        EXPECT_EQ(array[10], 110);

        array[0] = -1; // writes go to the copy now
    } // frees only the owned copy (a sanitizer build catches a free of the buffer)
    // The snapshot was taken before the borrow, so this catches any write that went through to the
    // buffer.
    EXPECT_EQ(memcmp(buffer, original, sizeof(buffer)), 0);
}

TEST(DynamicArray, BorrowedStorageIsNeverFreedOrResizedInPlace)
{
    int32_t buffer[4] = {1, 2, 3, 4};
    // Each case begins with a borrowed buffer of four elements and states the ownership, capacity
    // and size expected afterwards.
    struct Case
    {
        const char* name;
        void (*operation)(dynamic_array<int32_t>&);
        bool owns;
        uint32_t capacity;
        uint32_t size;
    } cases[] = {
        {"clear", [](dynamic_array<int32_t>& a) { a.clear(); }, true, 0, 0},
        {"reserve within", [](dynamic_array<int32_t>& a) { a.reserve(3); }, false, 4, 4},
        {"reserve beyond", [](dynamic_array<int32_t>& a) { a.reserve(9); }, true, 9, 4},
        {"shrink", [](dynamic_array<int32_t>& a) { a.resize_uninitialized(2); }, false, 4, 2},
        {"grow uninitialised", [](dynamic_array<int32_t>& a) { a.resize_uninitialized(6); }, true, 6, 6},
        {"grow initialised", [](dynamic_array<int32_t>& a) { a.resize_initialized(5, 0, true); }, true, 8, 5},
        {"insert", [](dynamic_array<int32_t>& a) { a.insert(a.begin(), 0); }, true, 8, 5},
        {"assign", [](dynamic_array<int32_t>& a) { const int32_t v[] = {9}; a.assign(v, v + 1); }, true, 1, 1},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int32_t> array;
        array.borrow(buffer, 4);
        c.operation(array);
        // What fits stays on the buffer: reserve(3) and shrinking to 2 keep capacity 4. A single
        // insert and the doubling resize go from 4 to 8, while exact requests give 9 and 6. clear
        // and assign let go of the buffer even though nothing has to grow.
        EXPECT_EQ(array.owns_data(), c.owns) << c.name;
        EXPECT_EQ(array.capacity(), c.capacity) << c.name;
        EXPECT_EQ(array.size(), c.size) << c.name;
        // The cases share one buffer, and inserting at the front or assigning would change its
        // first element if it were written in place.
        EXPECT_EQ(buffer[0], 1) << c.name;
        EXPECT_EQ(buffer[3], 4) << c.name;
    }
}

TEST(DynamicArray, ResizeInitialized)
{
    dynamic_array<int> array;
    array.resize_initialized(3, 1);
    EXPECT_EQ(array.capacity(), 3u);
    // Only the new slots 3 to 5 receive the 9; the elements already there keep their 1.
    array.resize_initialized(6, 9);
    EXPECT_EQ(Contents(array), (std::vector<int> {1, 1, 1, 9, 9, 9}));
    EXPECT_EQ(array.capacity(), 6u);

    int* storage = array.data();
    array.resize_initialized(2, 5); // shrinking only lowers the size
    EXPECT_EQ(Contents(array), (std::vector<int> {1, 1}));
    EXPECT_EQ(array.capacity(), 6u);
    EXPECT_EQ(array.data(), storage);

    // Slots 2 and 3 still held 1 and 9 from before the shrink. Growing back over them must write
    // the new value, not bring the old ones back.
    array.resize_initialized(4, 3); // within the capacity: no growth
    EXPECT_EQ(Contents(array), (std::vector<int> {1, 1, 3, 3}));
    EXPECT_EQ(array.data(), storage);

    // 7 is beyond the capacity of 6, so the storage is replaced while the argument still refers to
    // an element in it. The value has to be read first.
    array.resize_initialized(7, array[2]); // the value may be an element
    EXPECT_EQ(array[6], 3);
}

TEST(DynamicArray, GrowthRules)
{
    struct Case
    {
        const char* name;
        // Set through reserve, so the array has this room but no elements when the operation
        // starts.
        uint32_t startCapacity;
        void (*operation)(dynamic_array<char>&);
        uint32_t capacity;
        uint32_t size;
    } cases[] = {
        {"resize initialised exact", 4, [](dynamic_array<char>& a) { a.resize_initialized(5, 'x'); }, 5, 5},
        {"resize initialised doubling", 4, [](dynamic_array<char>& a) { a.resize_initialized(5, 'x', true); }, 8, 5},
        {"doubling too small", 4, [](dynamic_array<char>& a) { a.resize_initialized(9, 'x', true); }, 9, 9},
        {"doubling equal is not more", 4, [](dynamic_array<char>& a) { a.resize_initialized(8, 'x', true); }, 8, 8},
        {"doubling from empty", 0, [](dynamic_array<char>& a) { a.resize_initialized(3, 'x', true); }, 3, 3},
        {"resize uninitialised", 4, [](dynamic_array<char>& a) { a.resize_uninitialized(5); }, 5, 5},
        {"resize uninitialised within", 4, [](dynamic_array<char>& a) { a.resize_uninitialized(3); }, 4, 3},
        {"reserve", 4, [](dynamic_array<char>& a) { a.reserve(5); }, 5, 0},
        {"reserve smaller", 4, [](dynamic_array<char>& a) { a.reserve(2); }, 4, 0},
        {"push into empty", 0, [](dynamic_array<char>& a) { a.push_back('x'); }, 1, 1},
        {"insert many", 2, [](dynamic_array<char>& a) { a.insert(a.begin(), 5, 'x'); }, 5, 5},
        {"insert one", 2, [](dynamic_array<char>& a) { a.insert(a.end(), 'x'); a.insert(a.end(), 'x'); a.insert(a.end(), 'x'); }, 4, 3},
    };
    for (const Case& c : cases)
    {
        dynamic_array<char> array;
        array.reserve(c.startCapacity);
        c.operation(array);
        // Doubling is used only when it gives more than was asked for. From 4, a request for 5
        // gives 8, but a request for 9 gives 9; from 0 doubling yields nothing, so a request for 3
        // gives 3. Inserts follow the same rule: five at once into 2 give 5, while three single
        // ones go from 2 to 4.
        EXPECT_EQ(array.capacity(), c.capacity) << c.name;
        EXPECT_EQ(array.size(), c.size) << c.name;
    }
}

TEST(DynamicArray, ClearReleasesEverything)
{
    dynamic_array<int> array;
    array.resize_initialized(10, 4);
    // Unlike a resize to a smaller size, which keeps the capacity, clear gives the storage back.
    array.clear();
    EXPECT_EQ(array.data(), nullptr);
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(array.capacity(), 0u);
    array.push_back(1); // usable again, growing from 1
    EXPECT_EQ(array.capacity(), 1u);
}

TEST(DynamicArray, InsertAndErase)
{
    dynamic_array<int> array {1, 2, 3, 4, 5};
    // The result points at the inserted element, in the storage as it is after any growth.
    EXPECT_EQ(*array.insert(array.begin() + 2, 9), 9);
    EXPECT_EQ(Contents(array), (std::vector<int> {1, 2, 9, 3, 4, 5}));
    // This form takes a count and then a value: two zeros.
    array.insert(array.begin(), 2, 0);
    EXPECT_EQ(Contents(array), (std::vector<int> {0, 0, 1, 2, 9, 3, 4, 5}));
    const int more[] = {7, 8};
    array.insert(array.end(), more, more + 2);
    EXPECT_EQ(Contents(array), (std::vector<int> {0, 0, 1, 2, 9, 3, 4, 5, 7, 8}));
    // A range from the array itself, while the insertion also grows it.
    array.insert(array.begin() + 1, array.begin() + 8, array.end());
    // The source range was {7, 8} at indexes 8 and 9. Going from 10 to 12 elements both replaces
    // the storage and shifts the tail, so the values must be read before either disturbs them.
    EXPECT_EQ(Contents(array), (std::vector<int> {0, 7, 8, 0, 1, 2, 9, 3, 4, 5, 7, 8}));

    // The result points at the element that moved into the gap: removing the 7 at index 1 brings
    // the 8 there.
    EXPECT_EQ(*array.erase(array.begin() + 1), 8);
    EXPECT_EQ(Contents(array), (std::vector<int> {0, 8, 0, 1, 2, 9, 3, 4, 5, 7, 8}));
    // Erasing up to the end leaves nothing to move, so the result is the new end.
    int* afterErased = array.erase(array.begin() + 8, array.end());
    EXPECT_EQ(afterErased, array.end());
    EXPECT_EQ(Contents(array), (std::vector<int> {0, 8, 0, 1, 2, 9, 3, 4}));
    array.erase(array.begin(), array.begin()); // empty range
    EXPECT_EQ(array.size(), 8u);
    // Fills the gap with the last element instead of shifting the rest, so the order is not kept:
    // the final 4 takes the place of the 8.
    array.erase_swap_back(array.begin() + 1);
    EXPECT_EQ(Contents(array), (std::vector<int> {0, 4, 0, 1, 2, 9, 3}));
    // Here the erased element is itself the last one, so only the size drops.
    array.erase_swap_back(array.end() - 1);
    EXPECT_EQ(Contents(array), (std::vector<int> {0, 4, 0, 1, 2, 9}));
    array.pop_back();
    EXPECT_EQ(Contents(array), (std::vector<int> {0, 4, 0, 1, 2}));

    dynamic_array<int> empty;
    // Begin and end coincide and there is no storage yet, so the insert must allocate before it
    // writes.
    empty.insert(empty.begin(), 3);
    EXPECT_EQ(Contents(empty), (std::vector<int> {3}));
}

TEST(DynamicArray, CopiesAndMovesKeepLabels)
{
    int32_t buffer[3] = {4, 5, 6};
    dynamic_array<int32_t> borrowed(kMemTempAlloc);
    borrowed.borrow(buffer, 3);

    dynamic_array<int32_t> copy(borrowed); // an owned copy, with the source's label
    EXPECT_TRUE(copy.owns_data());
    EXPECT_NE(copy.data(), buffer);
    EXPECT_EQ(copy.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(Contents(copy), (std::vector<int32_t> {4, 5, 6}));

    dynamic_array<int32_t> assigned; // assignment keeps the target's label
    assigned = copy;
    EXPECT_EQ(assigned.get_memory_label(), kMemDynamicArray);
    EXPECT_EQ(Contents(assigned), (std::vector<int32_t> {4, 5, 6}));
    dynamic_array<int32_t>& self = assigned; // self-assignment on purpose
    assigned = self;
    EXPECT_EQ(Contents(assigned), (std::vector<int32_t> {4, 5, 6}));

    dynamic_array<int32_t> moved(std::move(copy)); // storage and label travel together
    EXPECT_EQ(moved.get_memory_label(), kMemTempAlloc);
    // The source is left without storage, so the block has just one owner.
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_EQ(copy.size(), 0u);

    dynamic_array<int32_t> target(kMemDefault);
    target.push_back(1);
    target = std::move(borrowed); // a moved borrow stays a borrow
    EXPECT_EQ(target.data(), buffer);
    EXPECT_FALSE(target.owns_data());
    // Move assignment takes over the source's label too, whereas copy assignment kept the
    // target's.
    EXPECT_EQ(target.get_memory_label(), kMemTempAlloc);

    dynamic_array<int32_t> other(kMemDefault);
    other.push_back(9);
    // Label and storage change places together, so each block stays paired with the label it was
    // made under.
    other.swap(moved);
    EXPECT_EQ(other.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(Contents(other), (std::vector<int32_t> {4, 5, 6}));
    EXPECT_EQ(moved.get_memory_label(), kMemDefault);
    EXPECT_EQ(Contents(moved), (std::vector<int32_t> {9}));

    // The arguments are count, value and label.
    dynamic_array<int32_t> filled(3, 8, kMemTempAlloc);
    EXPECT_EQ(Contents(filled), (std::vector<int32_t> {8, 8, 8}));
    EXPECT_EQ(filled.get_memory_label(), kMemTempAlloc);
}

TEST(DynamicArray, StorageHonoursTheElementAlignment)
{
    // The alignment also rounds the size up to 64 bytes, so when the first element is aligned the
    // following ones are as well.
    struct alignas(64) Wide
    {
        float values[3];
    };
    dynamic_array<Wide> array;
    // Five pushes allocate at capacities 1, 2, 4 and 8, so the alignment is checked on every new
    // block, not just the first.
    for (int i = 0; i < 5; ++i)
    {
        array.push_back(Wide {{float(i), 0, 0}});
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data()) % 64, 0u);
    }
    dynamic_array<char> bytes;
    bytes.push_back('a');
    // 16 bytes is the least alignment expected, even for elements that need only 1.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) % 16, 0u);
}

TEST(DynamicArray, RefusesCountsBeyondThirtyOneBits)
{
    // Both streams are captured, so the check for the message does not depend on which one it is
    // written to.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    dynamic_array<char> array;
    array.push_back('a');
    // 0x80000000 is one more than 31 bits can hold. The next request, 1 << 32, would turn into 0
    // if it were cut to 32 bits, so the limit has to be tested on the full size_t.
    array.resize_uninitialized(size_t(0x80000000u));
    array.reserve(size_t(1) << 32);
    array.resize_initialized(size_t(0x80000000u), 'b');
    std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // A refused request must leave size, capacity and contents as they were.
    EXPECT_EQ(array.size(), 1u);
    EXPECT_EQ(array.capacity(), 1u);
    EXPECT_EQ(array[0], 'a');
    EXPECT_NE(log.find("element count too large"), std::string::npos) << log;
}
