// Self-relative pointers and counted arrays: null, moves of a whole blob, distances beyond 32 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Core/AnimationAllocator.h"
#include "Runtime/Animation/Core/Float4.h"
#include "Runtime/Animation/Core/OffsetPtr.h"

namespace
{
struct OffsetPtrTestRecord
{
    uint32_t m_ValueCount;
    OffsetPtr<float> m_Values;
};

// Counts what it hands out; a plain heap underneath.
class OffsetPtrCountingAllocator final : public AnimationAllocator
{
public:
    void* Allocate(size_t size, size_t align) override
    {
        ++allocations;
        lastAlign = align;
        return ::operator new(size, std::align_val_t(align));
    }
    void Deallocate(void* p) override
    {
        ++deallocations;
        ::operator delete(p, std::align_val_t(16));
    }
    int allocations = 0;
    int deallocations = 0;
    size_t lastAlign = 0;
};

TEST(OffsetPtr, NullIsAnOffsetOfZero)
{
    OffsetPtr<float> p;
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.Get(), nullptr);
    float f = 1.0f;
    p = &f;
    EXPECT_FALSE(p.IsNull());
    EXPECT_EQ(p.Get(), &f);
    EXPECT_EQ(*p, 1.0f);
    p = nullptr;
    EXPECT_EQ(p.GetOffset(), 0);
    EXPECT_EQ(p.Get(), nullptr);
}

TEST(OffsetPtr, ABlobMovedAsAWholeKeepsItsTargets)
{
    alignas(16) unsigned char source[64] = {};
    auto* record = reinterpret_cast<OffsetPtrTestRecord*>(source);
    auto* values = reinterpret_cast<float*>(source + 32);
    values[0] = 3.5f;
    values[1] = -2.0f;
    record->m_ValueCount = 2;
    record->m_Values = values;

    alignas(16) unsigned char moved[64];
    std::memcpy(moved, source, sizeof(source));
    std::memset(source, 0, sizeof(source)); // the old place no longer holds the data
    const auto* copy = reinterpret_cast<const OffsetPtrTestRecord*>(moved);
    EXPECT_EQ(copy->m_Values.Get(), reinterpret_cast<float*>(moved + 32));
    EXPECT_EQ(copy->m_Values[0], 3.5f);
    EXPECT_EQ(copy->m_Values[1], -2.0f);
}

// The distance is 64 bits: a target more than 4 GiB away (as separately allocated arrays can be on a
// 64-bit heap) resolves to its own address. Only addresses are computed; nothing is read there.
TEST(OffsetPtr, DistancesBeyondThirtyTwoBitsResolveExactly)
{
    OffsetPtr<float> p;
    const intptr_t self = reinterpret_cast<intptr_t>(&p);
    const intptr_t distances[] = {(intptr_t(1) << 33) + 12, -((intptr_t(1) << 35) + 4), intptr_t(0x7FFFFFFF) + 4};
    for (intptr_t d : distances)
    {
        float* far = reinterpret_cast<float*>(self + d);
        p.Set(far);
        EXPECT_EQ(p.GetOffset(), static_cast<int64_t>(d));
        EXPECT_EQ(p.Get(), far);
    }
}

TEST(OffsetPtr, ReadingWritesNothing)
{
    float f = 2.0f;
    OffsetPtr<float> p;
    p = &f;
    unsigned char before[sizeof(p)];
    std::memcpy(before, &p, sizeof(p));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.Get(), &f);
    EXPECT_EQ(std::memcmp(before, &p, sizeof(p)), 0);
    EXPECT_EQ(sizeof(OffsetPtr<float4>), 8u);
}

TEST(CountedArray, ACountOfZeroAllocatesNothing)
{
    OffsetPtrCountingAllocator allocator;
    EXPECT_EQ(AllocateAnimationArray<float>(allocator, 0), nullptr);
    EXPECT_EQ(allocator.allocations, 0);
    float* values = AllocateAnimationArray<float>(allocator, 3);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(allocator.allocations, 1);
    EXPECT_EQ(allocator.lastAlign, 4u);
    float4* vectors = AllocateAnimationArray<float4>(allocator, 2, 4);
    EXPECT_EQ(allocator.lastAlign, 16u); // the element's own alignment wins over a smaller stated one
    AnimationAllocator::DeallocateIfNotNull(values, allocator);
    AnimationAllocator::DeallocateIfNotNull(vectors, allocator);
    AnimationAllocator::DeallocateIfNotNull(nullptr, allocator);
    EXPECT_EQ(allocator.deallocations, 2);
    // A record with pointers gets the pointers' alignment, whatever the stated one.
    OffsetPtrTestRecord* record = AllocateAnimationRecord<OffsetPtrTestRecord>(allocator, 4);
    EXPECT_EQ(allocator.lastAlign, alignof(OffsetPtrTestRecord));
    EXPECT_TRUE(record->m_Values.IsNull());
    allocator.Deallocate(record);
}
}
