#pragma once
// The process-wide map from instance ID to live object: open addressing over a power-of-two bucket
// array with triangular probing, empty key -1 and deleted key -2 (neither is ever a valid ID, since
// IDs are even), Robert Jenkins' 32-bit integer hash, doubling at half load and shrinking under 20 %.
// Keys are stored complemented (~id): the empty key is stored as 0, so a zeroed array is all empty
// slots, and a large one comes from the system untouched: only the pages entries land in become
// resident (the start-up map of 131,072 buckets holds a few hundred objects).
// Only the object model's own sources include this; everyone else looks IDs up through Object.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Created large, so that loading ordinary scenes does not rehash (65536 entries before the first
// growth); the first insert after an erasure shrinks it when live entries are under 20 %.
constexpr size_t kInstanceIDMapInitialBuckets = 131072;

class InstanceIDMap
{
public:
    // bucketCount is rounded up to a power of two of at least 32.
    explicit InstanceIDMap(size_t bucketCount = kInstanceIDMapInitialBuckets);
    ~InstanceIDMap();
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    // The object stored under the ID, null when there is none. Keys and values sit in separate
    // arrays, so probing touches only the small key array.
    __attribute__((always_inline)) Object* Find(int32_t id) const
    {
        const size_t bucket = JenkinsIntegerHash((uint32_t)id) & m_Mask;
        const int32_t stored = ~id;
        // Most live IDs sit in their home bucket: testing that alone first lets the value load
        // start before the key has arrived.
        if (m_Keys[bucket] == stored)
            return m_Values[bucket];
#if defined(__SSE2__)
        // The next probes (offsets 1, 3 and 6) from one load of eight keys: the number of probes
        // varies too randomly for a loop exit to be predicted, while the outcome (found or not)
        // follows the caller's pattern.
        if (bucket + 8 <= m_BucketCount)
        {
            const __m128i* keys = reinterpret_cast<const __m128i*>(m_Keys + bucket);
            const __m128i low = _mm_loadu_si128(keys);
            const __m128i high = _mm_loadu_si128(keys + 1);
            const __m128i wanted = _mm_set1_epi32(stored);
            const __m128i empty = _mm_setzero_si128();
            const unsigned found = ((unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(low, wanted))) |
                                    ((unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(high, wanted))) << 4)) &
                                   kFirstProbeOffsets;
            const unsigned ends = ((unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(low, empty))) |
                                   ((unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(high, empty))) << 4)) &
                                  kFirstProbeOffsets;
            const unsigned stops = found | ends;
            if (stops != 0)
            {
                // -1 and -2 are never found: empty and deleted slots hold null.
                const unsigned first = stops & (0u - stops);
                return (first & found) != 0 ? m_Values[bucket + (size_t)__builtin_ctz(first)] : nullptr;
            }
        }
#endif
        return FindFrom(stored, bucket);
    }
    // Fetches the ID's home slot (key and value) ahead of a Find.
    void Prefetch(int32_t id) const
    {
        const size_t bucket = JenkinsIntegerHash((uint32_t)id) & m_Mask;
        __builtin_prefetch(m_Keys + bucket);
        __builtin_prefetch(m_Values + bucket);
    }

    // Whether the ID has an entry (which may hold null).
    bool Contains(int32_t id) const { return FindBucket(id) != kNoBucket; }
    // False, keeping the existing entry, when the ID is already present; false with an error for
    // the empty and deleted keys or when the bucket array cannot grow. classID is what
    // ForEachOfClass tests for the entry.
    bool Insert(int32_t id, Object* object, int32_t classID = -1);
    // Whether there was an entry to erase.
    bool Erase(int32_t id);
    // Grows once, ahead of a batch of count inserts, instead of doubling step by step through it;
    // keeps the array when it already has room. False when it could not grow.
    bool Reserve(size_t count);

    size_t Size() const { return m_Used - m_Deleted; }
    size_t BucketCount() const { return m_BucketCount; }

    // Calls visit(id, object) for every entry whose stored class ID passes want(classID), in bucket
    // order. The class IDs sit in their own array, so a search for a rare class reads no object.
    // want is asked about the classes that have live entries (from the per-class counts): when none
    // passes, nothing is read; when a few do, their slots are found eight class IDs at a time and
    // the walk ends at the last of their entries.
    template<typename Want, typename Visit>
    void ForEachOfClass(Want want, Visit visit) const
    {
        if (m_ClassCounts[kOtherClassSlot] == 0)
        {
            uint16_t wanted[kMaxMatchedClasses];
            size_t wantedCount = 0;
            size_t remaining = 0;
            for (size_t c = 0; c < kOtherClassSlot; ++c)
            {
                if (m_ClassCounts[c] == 0 || !want((int32_t)c))
                    continue;
                if (wantedCount < kMaxMatchedClasses)
                    wanted[wantedCount] = (uint16_t)c;
                ++wantedCount;
                remaining += m_ClassCounts[c];
            }
            if (remaining == 0)
                return;
            if (wantedCount <= kMaxMatchedClasses)
            {
                VisitClasses(wanted, wantedCount, remaining, visit);
                return;
            }
            // Many classes (the game managers): their slots from a table of what want() said, tested
            // before the key, so that the mostly unwanted slots pass without a mispredicted branch.
            bool wantedSlots[kOtherClassSlot + 1] = {};
            for (size_t c = 0; c < kOtherClassSlot; ++c)
                wantedSlots[c] = m_ClassCounts[c] != 0 && want((int32_t)c);
            for (size_t i = 0; i < m_BucketCount; ++i)
            {
                if (!wantedSlots[ClassCountSlot(m_ClassIDs[i])])
                    continue;
                const int32_t stored = m_Keys[i];
                if (stored == kStoredEmpty || stored == kStoredDeleted)
                    continue;
                visit(~stored, m_Values[i]);
                if (--remaining == 0)
                    return;
            }
            return;
        }
        for (size_t i = 0; i < m_BucketCount; ++i)
        {
            const int32_t stored = m_Keys[i];
            if (stored != kStoredEmpty && stored != kStoredDeleted && want((int32_t)m_ClassIDs[i]))
                visit(~stored, m_Values[i]);
        }
    }

    // Calls visit(id, object) for every entry, in bucket order. The objects a few slots ahead are
    // fetched meanwhile: visitors mostly read the object, which is scattered in memory.
    template<typename Visit>
    void ForEach(Visit visit) const
    {
        ForEachInBuckets(0, m_BucketCount, visit);
    }
    // ForEach over the buckets begin to end - 1 only. Disjoint ranges may be walked on different
    // threads while the map does not change.
    template<typename Visit>
    void ForEachInBuckets(size_t begin, size_t end, Visit& visit) const
    {
        constexpr size_t kAhead = 16;
        end = std::min(end, m_BucketCount);
        for (size_t i = begin; i < end; ++i)
        {
            if (i + kAhead < end)
                __builtin_prefetch(m_Values[i + kAhead]);
            const int32_t stored = m_Keys[i];
            if (stored != kStoredEmpty && stored != kStoredDeleted)
                visit(~stored, m_Values[i]);
        }
    }
    // The entries with an object (not null) in the buckets begin to end - 1; reads no object.
    size_t CountObjectsInBuckets(size_t begin, size_t end) const
    {
        size_t count = 0;
        end = std::min(end, m_BucketCount);
        for (size_t i = begin; i < end; ++i)
        {
            const int32_t stored = m_Keys[i];
            count += stored != kStoredEmpty && stored != kStoredDeleted && m_Values[i] != nullptr;
        }
        return count;
    }

private:
    static constexpr size_t kNoBucket = ~size_t(0);
    static constexpr int32_t kStoredEmpty = ~kInstanceIDMapEmptyKey;
    static constexpr int32_t kStoredDeleted = ~kInstanceIDMapDeletedKey;
    static_assert(kStoredEmpty == 0, "a zeroed key array is all empty slots");
    // Bits 0, 1, 3 and 6: where the first four triangular probes land.
    static constexpr unsigned kFirstProbeOffsets = 0x4Bu;

    // The plain probe loop from the ID's home bucket, for the stored (complemented) ID. Empty and
    // deleted slots hold null, so -1 and -2 are never found.
    __attribute__((noinline)) Object* FindFrom(int32_t stored, size_t bucket) const
    {
        for (size_t probe = 1;; ++probe)
        {
            const int32_t key = m_Keys[bucket];
            if (key == stored || key == kStoredEmpty)
                return m_Values[bucket];
            bucket = (bucket + probe) & m_Mask;
        }
    }

    // Live entries are counted per stored class ID; IDs from kOtherClassSlot up share its count,
    // and while it has any, class searches test every entry.
    static constexpr size_t kOtherClassSlot = 255;
    static constexpr size_t kMaxMatchedClasses = 8;
    static size_t ClassCountSlot(uint16_t classID) { return classID < kOtherClassSlot ? classID : kOtherClassSlot; }

    // Visits the live entries of the given classes (at most kMaxMatchedClasses, all below
    // kOtherClassSlot), of which there are `remaining`, in bucket order.
    template<typename Visit>
    void VisitClasses(const uint16_t* wanted, size_t wantedCount, size_t remaining, Visit& visit) const
    {
#if defined(__SSE2__)
        // Every bucket array holds a power of two of at least 32 slots: whole groups of eight.
        __m128i classes[kMaxMatchedClasses];
        for (size_t j = 0; j < wantedCount; ++j)
            classes[j] = _mm_set1_epi16((short)wanted[j]);
        for (size_t i = 0; i < m_BucketCount; i += 8)
        {
            const __m128i ids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_ClassIDs + i));
            __m128i hit = _mm_cmpeq_epi16(ids, classes[0]);
            for (size_t j = 1; j < wantedCount; ++j)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi16(ids, classes[j]));
            // Two mask bits per class ID: keep one.
            unsigned mask = (unsigned)_mm_movemask_epi8(hit) & 0x5555u;
            while (mask != 0)
            {
                const size_t slot = i + (size_t)(__builtin_ctz(mask) >> 1);
                mask &= mask - 1;
                // Empty slots hold class 0 and deleted ones keep their class: the key decides.
                const int32_t stored = m_Keys[slot];
                if (stored == kStoredEmpty || stored == kStoredDeleted)
                    continue;
                visit(~stored, m_Values[slot]);
                if (--remaining == 0)
                    return;
            }
        }
#else
        for (size_t i = 0; i < m_BucketCount; ++i)
        {
            const int32_t stored = m_Keys[i];
            if (stored == kStoredEmpty || stored == kStoredDeleted)
                continue;
            bool match = false;
            for (size_t j = 0; j < wantedCount && !match; ++j)
                match = m_ClassIDs[i] == wanted[j];
            if (!match)
                continue;
            visit(~stored, m_Values[i]);
            if (--remaining == 0)
                return;
        }
#endif
    }

    size_t FindBucket(int32_t id) const;
    // Shrinks after erasures and grows before the insert would pass half load.
    bool MakeRoomForOneMore();
    bool Rebuild(size_t bucketCount);
    // One zeroed block for the three arrays of `buckets` slots, and its release.
    static void* AllocateBlock(size_t buckets, bool& fromSystem);
    static void FreeBlock(void* block, size_t buckets, bool fromSystem);

    int32_t* m_Keys; // complemented IDs; 0 empty, 1 deleted
    // Class IDs take 12 bits in an object's flag word: 16 bits hold every one.
    uint16_t* m_ClassIDs;
    Object** m_Values;
    size_t m_Mask;
    size_t m_BucketCount; // 0 only while no array could be allocated
    size_t m_Used; // live entries plus deleted slots
    size_t m_Deleted;
    bool m_ConsiderShrink;
    bool m_BlockFromSystem;
    uint32_t m_ClassCounts[kOtherClassSlot + 1];
};
