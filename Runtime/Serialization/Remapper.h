#pragma once
// The one two-way table between stored objects, named by (stream index, file ID), and their
// instance IDs. Stored objects get positive even IDs counting upwards that are never reused. A file
// loaded whole in one batch can instead use a reserved range computed from its file IDs.
// Not locked: every caller holds the asset file manager's main mutex.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class Object;

struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int32_t fileID = 0;

    SerializedObjectIdentifier() {}
    SerializedObjectIdentifier(int32_t stream, int32_t file) : serializedFileIndex(stream), fileID(file) {}

    bool operator<(const SerializedObjectIdentifier& o) const
    {
        if (serializedFileIndex != o.serializedFileIndex)
            return serializedFileIndex < o.serializedFileIndex;
        return fileID < o.fileID;
    }
    bool operator==(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex == o.serializedFileIndex && fileID == o.fileID;
    }
};

class Remapper
{
public:
    Remapper() {}
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // The identifier's instance ID, allocating the next one for a new identifier. 0 when it cannot be
    // given one without sharing it with another object (a file ID outside the reserved range of a
    // preallocated stream, or the ID space is spent); the reason is logged.
    int32_t GetOrCreateInstanceID(int32_t stream, int32_t fileID);
    // The ID GetOrCreateInstanceID gives when it would neither create a pair nor log; 0 otherwise.
    // Changes nothing, so readers beside each other may ask while no one writes.
    int32_t FindInstanceID(int32_t stream, int32_t fileID) const;
    bool InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier) const;
    // Room for a file of count objects in the stream, before the whole file is mapped; the pairs
    // the stream has already count among them.
    void Reserve(int32_t stream, size_t count);
    void Remove(int32_t instanceID);
    // Removes every pair of the stream; their IDs are appended in ascending file-ID order.
    void RemoveCompleteSerializedFileIndex(int32_t stream, std::vector<int32_t>& removed);
    // Removes the pairs of the stream that keep does not claim; their IDs are appended in ascending
    // file-ID order. One walk over the stream instead of a look-up per object. keep is given the
    // ID's live object (null when none), looked up once for it; it must destroy no object.
    // With a lookup, the object is whatever it gives for the ID instead of the map's: a loading
    // thread unmaps a file whose objects are not registered yet.
    using ObjectLookup = Object* (*)(int32_t instanceID, void* context);
    void RemoveSerializedFileIndexUnless(int32_t stream, bool (*keep)(int32_t instanceID, Object* object),
                                         std::vector<int32_t>& removed, ObjectLookup lookup = nullptr,
                                         void* context = nullptr);
    // IDs of the stream whose objects are live in the instance-ID map.
    void GetLoadedInstanceIDs(int32_t stream, std::set<int32_t>& out) const;
    void GetAllInstanceIDs(int32_t stream, std::set<int32_t>& out) const;

    // Reserves start = highest + 2 .. highest + 2 * highestFileID + 2 for the stream. False (nothing
    // reserved) for a negative file ID or when the range does not fit in the ID space.
    bool Preallocate(int32_t stream, int32_t highestFileID);
    void ClearPreallocation();
    // The reservation as a whole (stream -1: none), to be put back later as it was.
    struct Preallocation
    {
        int32_t stream = -1;
        int32_t start = 0;
        int32_t end = 0;
        int32_t highestFileID = 0;
    };
    Preallocation GetPreallocation() const
    {
        return {m_PreallocatedStream, m_PreallocatedStart, m_PreallocatedEnd, m_PreallocatedHighestFileID};
    }
    void SetPreallocation(const Preallocation& preallocation);
    bool IsPreallocatedID(int32_t instanceID) const
    {
        return m_PreallocatedStream != -1 && instanceID >= m_PreallocatedStart && instanceID <= m_PreallocatedEnd;
    }
    int32_t GetPreallocatedStream() const { return m_PreallocatedStream; }
    int32_t GetPreallocatedStart() const { return m_PreallocatedStart; }
    int32_t GetPreallocatedEnd() const { return m_PreallocatedEnd; }

    // Moves the stored-object IDs above 10000 (when not there yet).
    void RaiseHighestInstanceID();
    int32_t GetHighestInstanceID() const { return m_HighestInstanceID; }
    size_t GetMappedCount() const { return m_InstanceMap.Size(); }
    // Slots of erased pairs still in the instance table: look-ups walk them, so bulk removals clear them.
    size_t GetDeletedSlotCount() const { return m_InstanceMap.Deleted(); }
    // The instance table's slots, full or not: what it holds in memory.
    size_t GetInstanceSlotCount() const { return m_InstanceMap.SlotCount(); }

    // Open addressing over int32 keys (any value) with linear probing: a level maps tens of thousands
    // of objects at once, and node maps spend most of that time allocating and rebalancing.
    template<class Value>
    class IntTable
    {
    public:
        // Keys home at key >> shift until probing grows long, then at a mixed hash: the IDs of a
        // file run consecutively, so neighbours in the file share cache lines in the table.
        explicit IntTable(int shift = 0) : m_Shift(shift) {}
        Value* Find(int32_t key);
        const Value* Find(int32_t key) const;
        // False when the key is there already.
        bool Insert(int32_t key, const Value& value);
        bool Erase(int32_t key);
        size_t Size() const { return m_Size; }
        size_t Deleted() const { return m_Used - m_Size; }
        size_t SlotCount() const { return m_Slots.size(); }
        void Reserve(size_t count);
        // Rebuilds the slots without deleted ones, when there are any, and smaller when what is left
        // fills a quarter of them or less.
        void DropDeleted();
        template<class F>
        void ForEach(F&& f) const
        {
            for (const Slot& slot : m_Slots)
                if (slot.state == kFull)
                    f(slot.key, slot.value);
        }

    private:
        enum : uint8_t { kEmpty = 0, kFull = 1, kDeleted = 2 };
        size_t Home(int32_t key) const;
        // The key's slot, or the free slot it would take; probes counts the steps.
        size_t FindSlot(int32_t key, size_t& probes) const;
        void Rehash(size_t bucketCount);

        // Key, state and value side by side: a probe costs one cache line.
        struct Slot
        {
            int32_t key;
            uint8_t state;
            Value value;
        };
        // The vector leaves new slots as they are: Rehash writes every slot of a new array, a
        // level's megabytes of fresh pages on the job workers.
        template<class T>
        struct UnfilledAllocator : std::allocator<T>
        {
            UnfilledAllocator() noexcept = default;
            template<class U>
            UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
            template<class U>
            void construct(U*) noexcept {}
            template<class U, class... Args>
            void construct(U* at, Args&&... args)
            {
                ::new ((void*)at) U(std::forward<Args>(args)...);
            }
        };
        using SlotArray = std::vector<Slot, UnfilledAllocator<Slot>>;
        static void FillEmpty(Slot* slots, size_t count);
        SlotArray m_Slots;
        size_t m_Size = 0;
        size_t m_Used = 0; // full and deleted slots
        int m_Shift = 0;
        bool m_Mixed = false;
    };

private:
    using FileIDTable = IntTable<int32_t>;
    FileIDTable* FindStream(int32_t stream);
    const FileIDTable* FindStream(int32_t stream) const;
    FileIDTable& GetStream(int32_t stream);
    // Drops a stream's table (and the look-up below, when it is that one).
    void EraseStream(int32_t stream);
    static constexpr size_t kBulkEraseRebuildCount = 64;
    void DropDeletedAfterBulkErase(size_t erased);
    // The stream's (file ID, instance ID) pairs in ascending file-ID order.
    void SortedStream(int32_t stream, std::vector<std::pair<int32_t, int32_t>>& out) const;

    // Per stream: file ID -> instance ID. Streams are few; the map keeps their tables in place.
    std::map<int32_t, FileIDTable> m_StreamTables;
    // The last stream the changing look-ups found: a file's read asks for its own stream for every
    // reference it resolves, and a search of the tree each time cost half of the resolution. Map
    // nodes stay put, so the pointer holds until that stream's table is erased.
    int32_t m_LastStream = -1;
    FileIDTable* m_LastTable = nullptr;
    IntTable<SerializedObjectIdentifier> m_InstanceMap{1}; // stored-object IDs are even
    int32_t m_HighestInstanceID = 0;
    int32_t m_PreallocatedStart = 0;
    int32_t m_PreallocatedEnd = 0;
    int32_t m_PreallocatedStream = -1;
    int32_t m_PreallocatedHighestFileID = 0;
};
