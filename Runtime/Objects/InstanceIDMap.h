#pragma once
// The process-wide map from instance ID to live object: open addressing over a power-of-two bucket
// array with triangular probing, empty key -1 and deleted key -2 (neither is ever a valid ID, since
// IDs are even), Robert Jenkins' 32-bit integer hash, doubling at half load and shrinking under 20 %.
// Only the object model's own sources include this; everyone else looks IDs up through Object.
#include <cstddef>
#include <cstdint>

class Object;

// Robert Jenkins' six-step 32-bit integer mix.
inline uint32_t JenkinsIntegerHash(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

struct InstanceIDHash
{
    size_t operator()(int32_t id) const { return JenkinsIntegerHash((uint32_t)id); }
};

constexpr int32_t kInstanceIDMapEmptyKey = -1;
constexpr int32_t kInstanceIDMapDeletedKey = -2;
constexpr size_t kInstanceIDMapMinBuckets = 32;
// Starts small and doubles as objects arrive: the hash spreads IDs over every bucket, so a large,
// mostly empty array makes nearly every lookup a cache miss.
constexpr size_t kInstanceIDMapInitialBuckets = kInstanceIDMapMinBuckets;

class InstanceIDMap
{
public:
    // bucketCount is rounded up to a power of two of at least 32.
    explicit InstanceIDMap(size_t bucketCount = kInstanceIDMapInitialBuckets);
    ~InstanceIDMap();
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    // The object stored under the ID, null when there is none. Keys and values sit in separate
    // arrays, so probing touches only the small key array; empty and deleted slots hold null
    // values, which lets -1 and -2 fall out of the same loop as null.
    Object* Find(int32_t id) const
    {
        const int32_t* keys = m_Keys;
        const size_t mask = m_Mask;
        size_t bucket = JenkinsIntegerHash((uint32_t)id) & mask;
        for (size_t probe = 1;; ++probe)
        {
            const int32_t key = keys[bucket];
            if (key == id)
                return m_Values[bucket];
            if (key == kInstanceIDMapEmptyKey)
                return nullptr;
            bucket = (bucket + probe) & mask;
        }
    }
    // Whether the ID has an entry (which may hold null).
    bool Contains(int32_t id) const { return FindBucket(id) != kNoBucket; }
    // False, keeping the existing entry, when the ID is already present; false with an error for
    // the empty and deleted keys or when the bucket array cannot grow.
    bool Insert(int32_t id, Object* object);
    // Whether there was an entry to erase.
    bool Erase(int32_t id);

    size_t Size() const { return m_Used - m_Deleted; }
    size_t BucketCount() const { return m_BucketCount; }

    // Calls visit(id, object) for every entry, in bucket order.
    template<typename Visit>
    void ForEach(Visit visit) const
    {
        for (size_t i = 0; i < m_BucketCount; ++i)
        {
            const int32_t key = m_Keys[i];
            if (key != kInstanceIDMapEmptyKey && key != kInstanceIDMapDeletedKey)
                visit(key, m_Values[i]);
        }
    }

private:
    static constexpr size_t kNoBucket = ~size_t(0);

    size_t FindBucket(int32_t id) const;
    // Shrinks after erasures and grows before the insert would pass half load.
    bool MakeRoomForOneMore();
    bool Rebuild(size_t bucketCount);

    int32_t* m_Keys;
    Object** m_Values;
    size_t m_Mask;
    size_t m_BucketCount; // 0 only while no array could be allocated
    size_t m_Used; // live entries plus deleted slots
    size_t m_Deleted;
    bool m_ConsiderShrink;
};
