// Objects live in memory of their own label and go back to the allocator behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "ObjectTestSupport.h"
#include "Runtime/Foundation/Allocator.h"
#include "Runtime/Foundation/MemoryManager.h"

namespace
{
// Keeps every block it has handed out in live, so the test can tell both that the object came from
// here and that it came back.
class CountingAllocator : public Allocator
{
public:
    CountingAllocator() : Allocator("ObjectTestAllocator") {}
    void* Allocate(size_t size, size_t align) override
    {
        void* p = nullptr;
        // Small alignments are raised to 16 and a size of 0 to 1: a request for 0 bytes at 4
        // becomes 1 byte at 16.
        if (posix_memalign(&p, align < 16 ? 16 : align, size ? size : 1) != 0)
            return nullptr;
        live.insert(p);
        ++allocations;
        return p;
    }
    void Deallocate(void* ptr) override
    {
        // A pointer that isn't in live is neither counted nor freed, so deallocations counts
        // blocks of this allocator only.
        if (live.erase(ptr) != 0)
        {
            ++deallocations;
            free(ptr);
        }
    }
    bool Contains(const void* ptr) override { return live.count(const_cast<void*>(ptr)) != 0; }

    std::set<void*> live;
    int allocations = 0;
    int deallocations = 0;
};

TEST(ObjectMemory, ObjectIsFreedWithItsOwnLabelsAllocator)
{
    CountingAllocator allocator;
    MemoryLabel label = GetMemoryManager().AddCustomAllocator(&allocator);
    ASSERT_NE(kMemLabelNone, label);

    Object* object = Object::Produce(kTestLeafClassID, 0, label, kCreateObjectDefault);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(label, object->GetMemoryLabel());
    EXPECT_TRUE(object->IsOwnedByLabelAllocator()); // the label's allocator holds it
    EXPECT_EQ(1, allocator.allocations);
    EXPECT_TRUE(allocator.Contains(object));

    DeleteObjectInternal(object);
    EXPECT_EQ(1, allocator.deallocations);
    EXPECT_TRUE(allocator.live.empty());
    // Read from the static that the destructor filled, since the object itself is gone.
    EXPECT_EQ(label, TestBase::s_LastDestroyedLabel);
    // The allocator is a local, so the memory manager has to let go of it before the scope ends.
    GetMemoryManager().RemoveCustomAllocator(&allocator);
}
}
