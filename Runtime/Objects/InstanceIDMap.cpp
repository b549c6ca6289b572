#include "Runtime/Objects/InstanceIDMap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

// The leak checker scans the heap, not mapped pages: a mapped array holding the only pointers to
// live objects must be one of its roots, or every object would be reported as leaked at exit.
#include "Runtime/Foundation/Sanitizers.h"
#if defined(KAVRA_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/SystemMalloc.h"

namespace
{
// What a map without a bucket array probes: one empty slot, so lookups end at once.
int32_t s_NoKeys[1] = {~kInstanceIDMapEmptyKey};
uint16_t s_NoClassIDs[1] = {0xffff};
Object* s_NoValues[1] = {nullptr};

constexpr size_t kMaxBuckets = size_t(1) << 31;
constexpr float kMaxLoad = 0.5f;
constexpr float kMinLoad = 0.2f;
// Arrays from this size on are mapped from the system: zero and untouched until entries land.
constexpr size_t kSystemBlockBytes = 256 * 1024;

bool IsFreeKey(int32_t key)
{
    return key == kInstanceIDMapEmptyKey || key == kInstanceIDMapDeletedKey;
}

size_t BlockBytes(size_t buckets)
{
    return buckets * (sizeof(int32_t) + sizeof(Object*) + sizeof(uint16_t));
}

size_t MinLoadCount(size_t buckets)
{
    return (size_t)((float)buckets * kMinLoad);
}

// The smallest power of two of at least 32 buckets and of at least `wanted` that keeps `entries`
// under half load.
size_t BucketsFor(size_t entries, size_t wanted)
{
    size_t buckets = kInstanceIDMapMinBuckets;
    while ((buckets < wanted || entries >= (size_t)((float)buckets * kMaxLoad)) && buckets < kMaxBuckets)
        buckets *= 2;
    return buckets;
}
}

InstanceIDMap::InstanceIDMap(size_t bucketCount)
    : m_Keys(s_NoKeys), m_ClassIDs(s_NoClassIDs), m_Values(s_NoValues), m_Mask(0), m_BucketCount(0), m_Used(0), m_Deleted(0), m_ConsiderShrink(false),
      m_BlockFromSystem(false), m_ClassCounts{}
{
    Rebuild(bucketCount);
}

InstanceIDMap::~InstanceIDMap()
{
    if (m_BucketCount != 0)
        FreeBlock(m_Keys, m_BucketCount, m_BlockFromSystem);
}

void* InstanceIDMap::AllocateBlock(size_t buckets, bool& fromSystem)
{
    const size_t bytes = BlockBytes(buckets);
    fromSystem = bytes >= kSystemBlockBytes;
    if (fromSystem)
    {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            return nullptr;
#if defined(KAVRA_ADDRESS_SANITIZER)
        __lsan_register_root_region(block, bytes);
#endif
        return block;
    }
    void* block = MallocWithLabel(bytes, 64, kMemSTL, kAllocateOptionNone, __FILE__, __LINE__);
    if (block != nullptr)
        memset(block, 0, bytes);
    return block;
}

void InstanceIDMap::FreeBlock(void* block, size_t buckets, bool fromSystem)
{
    if (fromSystem)
    {
#if defined(KAVRA_ADDRESS_SANITIZER)
        __lsan_unregister_root_region(block, BlockBytes(buckets));
#endif
        munmap(block, BlockBytes(buckets));
    }
    else
        FreeWithLabel(block, kMemSTL);
}

size_t InstanceIDMap::FindBucket(int32_t id) const
{
    if (IsFreeKey(id))
        return kNoBucket;
    const int32_t stored = ~id;
    size_t bucket = JenkinsIntegerHash((uint32_t)id) & m_Mask;
    for (size_t probe = 1;; ++probe)
    {
        const int32_t key = m_Keys[bucket];
        if (key == stored)
            return bucket;
        if (key == kStoredEmpty)
            return kNoBucket;
        bucket = (bucket + probe) & m_Mask;
    }
}

bool InstanceIDMap::Rebuild(size_t bucketCount)
{
    const size_t buckets = BucketsFor(Size(), bucketCount < kMaxBuckets ? bucketCount : kMaxBuckets);
    // One zeroed block (every key empty, every value null): the keys, the values, then the class IDs
    // (32 or more buckets keep the values 16-byte aligned).
    bool fromSystem = false;
    void* block = AllocateBlock(buckets, fromSystem);
    if (block == nullptr)
        return false;
    int32_t* keys = static_cast<int32_t*>(block);
    Object** values = reinterpret_cast<Object**>(keys + buckets);
    uint16_t* classIDs = reinterpret_cast<uint16_t*>(values + buckets);

    // Entries move in bucket order; the new array has no deleted slots.
    const size_t mask = buckets - 1;
    for (size_t i = 0; i < m_BucketCount; ++i)
    {
        const int32_t stored = m_Keys[i];
        if (stored == kStoredEmpty || stored == kStoredDeleted)
            continue;
        size_t bucket = JenkinsIntegerHash((uint32_t)~stored) & mask;
        for (size_t probe = 1; keys[bucket] != kStoredEmpty; ++probe)
            bucket = (bucket + probe) & mask;
        keys[bucket] = stored;
        classIDs[bucket] = m_ClassIDs[i];
        values[bucket] = m_Values[i];
    }

    if (m_BucketCount != 0)
        FreeBlock(m_Keys, m_BucketCount, m_BlockFromSystem);
    m_BlockFromSystem = fromSystem;
    m_Keys = keys;
    m_ClassIDs = classIDs;
    m_Values = values;
    m_Mask = mask;
    m_BucketCount = buckets;
    m_Used = Size();
    m_Deleted = 0;
    m_ConsiderShrink = false;
    return true;
}

bool InstanceIDMap::MakeRoomForOneMore()
{
    if (m_ConsiderShrink)
    {
        const size_t live = Size();
        const size_t threshold = MinLoadCount(m_BucketCount);
        if (threshold > 0 && live < threshold && m_BucketCount > kInstanceIDMapMinBuckets)
        {
            size_t buckets = m_BucketCount / 2;
            while (buckets > kInstanceIDMapMinBuckets && (float)live < (float)buckets * kMinLoad)
                buckets /= 2;
            Rebuild(buckets);
        }
        m_ConsiderShrink = false;
    }
    if (m_BucketCount != 0 && m_Used + 1 <= (size_t)((float)m_BucketCount * kMaxLoad))
        return true;

    // Deleted slots count towards the load that triggers the rebuild, but not towards its size;
    // when dropping them alone would leave the array just as full, it doubles as well.
    const size_t needed = BucketsFor(m_Used + 1, 0);
    size_t buckets = BucketsFor(Size() + 1, m_BucketCount);
    if (buckets < needed && Size() + 1 >= MinLoadCount(buckets * 2))
        buckets *= 2;
    if (Rebuild(buckets))
        return true;
    // Could not grow: carry on fuller as long as an empty slot remains to end every probe.
    return m_BucketCount != 0 && m_Used + 2 <= m_BucketCount;
}

namespace
{
// A batch's block this large is made resident in ranges on the job workers: the kernel clears and
// maps each fresh page, and several cores do that side by side.
constexpr size_t kPopulatedOnWorkersBytes = 1024 * 1024;
constexpr size_t kPopulatedBytesPerJob = 256 * 1024;

struct PopulateRanges
{
    char* block;
    size_t bytes;

    static void Run(void* self, int32_t begin, int32_t end)
    {
        const PopulateRanges& ranges = *static_cast<const PopulateRanges*>(self);
        const size_t first = (size_t)begin * kPopulatedBytesPerJob;
        const size_t last = std::min(ranges.bytes, (size_t)end * kPopulatedBytesPerJob);
        SystemPopulatePages(ranges.block + first, last - first);
    }
};

// The block is page-aligned (it came from mmap) and so is every range.
void PopulateBlock(void* block, size_t bytes)
{
    JobScheduler* scheduler = bytes >= kPopulatedOnWorkersBytes ? GetJobScheduler() : nullptr;
    const size_t ranges = (bytes + kPopulatedBytesPerJob - 1) / kPopulatedBytesPerJob;
    const int jobs = scheduler != nullptr && scheduler->GetWorkerCount() > 0 && ranges <= (size_t)INT32_MAX
                         ? scheduler->GetRangeJobCount((int)ranges, 1)
                         : 0;
    const JobGroupID group = jobs >= 2 ? scheduler->BeginGroup(jobs) : -1;
    if (group < 0)
    {
        SystemPopulatePages(block, bytes);
        return;
    }
    PopulateRanges populate{static_cast<char*>(block), bytes};
    const bool submitted = scheduler->SubmitJobRange(group, &PopulateRanges::Run, &populate, (int)ranges, 1);
    scheduler->WaitForGroup(group);
    if (!submitted)
        SystemPopulatePages(block, bytes);
}
} // namespace

bool InstanceIDMap::Reserve(size_t count)
{
    const size_t entries = Size() + count;
    // The batch follows at once: no shrinking before it (a large array would otherwise shrink at
    // its first insert and grow again through it).
    m_ConsiderShrink = false;
    if (m_BucketCount == 0 || m_Used + count >= (size_t)((float)m_BucketCount * kMaxLoad))
    {
        if (!Rebuild(BucketsFor(entries, 0)))
            return false;
    }
    // A mapped array gets its pages on first write, one fault each. A batch of at least one entry
    // per sixteen buckets lands on every page of the keys, values and class IDs alike, so they are
    // all made resident in one call instead (nothing is resident that the batch would not touch).
    if (m_BlockFromSystem && count >= m_BucketCount / 16)
        PopulateBlock(m_Keys, BlockBytes(m_BucketCount));
    return true;
}

bool InstanceIDMap::Insert(int32_t id, Object* object, int32_t classID)
{
    if (IsFreeKey(id))
    {
        ErrorString("The instance ID map cannot hold the IDs -1 and -2");
        return false;
    }
    if (!MakeRoomForOneMore())
    {
        ErrorString("The instance ID map is full and could not grow");
        return false;
    }
    // The first deleted slot on the way is reused, unless the ID turns up further along.
    const int32_t stored = ~id;
    size_t bucket = JenkinsIntegerHash((uint32_t)id) & m_Mask;
    size_t target = kNoBucket;
    for (size_t probe = 1;; ++probe)
    {
        const int32_t key = m_Keys[bucket];
        if (key == stored)
            return false;
        if (key == kStoredEmpty)
        {
            if (target == kNoBucket)
                target = bucket;
            break;
        }
        if (key == kStoredDeleted && target == kNoBucket)
            target = bucket;
        bucket = (bucket + probe) & m_Mask;
    }
    if (m_Keys[target] == kStoredDeleted)
        --m_Deleted;
    else
        ++m_Used;
    m_Keys[target] = stored;
    m_ClassIDs[target] = (uint16_t)classID;
    m_Values[target] = object;
    ++m_ClassCounts[ClassCountSlot((uint16_t)classID)];
    return true;
}

bool InstanceIDMap::Erase(int32_t id)
{
    const size_t bucket = FindBucket(id);
    if (bucket == kNoBucket)
        return false;
    m_Keys[bucket] = kStoredDeleted;
    m_Values[bucket] = nullptr;
    --m_ClassCounts[ClassCountSlot(m_ClassIDs[bucket])];
    ++m_Deleted;
    m_ConsiderShrink = true;
    return true;
}
