#include "Runtime/Serialization/Remapper.h"

#include <algorithm>
#include <limits>
#include <string>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/Object.h"

namespace
{
constexpr int32_t kReservedStoredInstanceIDs = 10000;
}

namespace
{
inline uint32_t MixKey(int32_t key)
{
    // The 32-bit finaliser of MurmurHash3: consecutive IDs spread over the whole table.
    uint32_t h = (uint32_t)key;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// Two counting passes over 16 bits of the file ID each (sign flipped, so negative IDs come first):
// linear time for the tens of thousands of pairs of a level, where a comparison sort dominated.
void SortByFileID(std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    // A file's consecutive IDs come out of their table in order already.
    if (std::is_sorted(pairs.begin(), pairs.end()))
        return;
    if (pairs.size() < 512)
    {
        std::sort(pairs.begin(), pairs.end());
        return;
    }
    std::vector<std::pair<int32_t, int32_t>> scratch(pairs.size());
    std::vector<uint32_t> counts(65536);
    for (int shift = 0; shift < 32; shift += 16)
    {
        std::fill(counts.begin(), counts.end(), 0u);
        for (const std::pair<int32_t, int32_t>& pair : pairs)
            ++counts[((((uint32_t)pair.first) ^ 0x80000000u) >> shift) & 0xffffu];
        uint32_t sum = 0;
        for (uint32_t& count : counts)
        {
            const uint32_t here = count;
            count = sum;
            sum += here;
        }
        for (const std::pair<int32_t, int32_t>& pair : pairs)
            scratch[counts[((((uint32_t)pair.first) ^ 0x80000000u) >> shift) & 0xffffu]++] = pair;
        pairs.swap(scratch);
    }
}
} // namespace

constexpr size_t kMaxUnmixedProbes = 32;

template<class Value>
size_t Remapper::IntTable<Value>::Home(int32_t key) const
{
    return (m_Mixed ? MixKey(key) : ((uint32_t)key >> m_Shift)) & (m_Slots.size() - 1);
}

template<class Value>
size_t Remapper::IntTable<Value>::FindSlot(int32_t key, size_t& probes) const
{
    const size_t mask = m_Slots.size() - 1;
    size_t i = Home(key);
    size_t firstDeleted = SIZE_MAX;
    probes = 0;
    while (m_Slots[i].state != kEmpty)
    {
        ++probes;
        if (m_Slots[i].state == kFull && m_Slots[i].key == key)
            return i;
        if (m_Slots[i].state == kDeleted && firstDeleted == SIZE_MAX)
            firstDeleted = i;
        i = (i + 1) & mask;
    }
    return firstDeleted != SIZE_MAX ? firstDeleted : i;
}

template<class Value>
Value* Remapper::IntTable<Value>::Find(int32_t key)
{
    return const_cast<Value*>(static_cast<const IntTable*>(this)->Find(key));
}

template<class Value>
const Value* Remapper::IntTable<Value>::Find(int32_t key) const
{
    if (m_Size == 0)
        return nullptr;
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = Home(key); m_Slots[i].state != kEmpty; i = (i + 1) & mask)
    {
        if (m_Slots[i].state == kFull && m_Slots[i].key == key)
            return &m_Slots[i].value;
    }
    return nullptr;
}

namespace
{
// Slot arrays of this many slots or more are filled on the job workers: their pages are fresh, and
// the faults of a level's tables (megabytes of them) are most of their cost.
constexpr size_t kSlotsFilledOnWorkers = 65536;
constexpr int kSlotsPerFillJob = 16384;

template<class Slot>
struct SlotFill
{
    Slot* slots;
    Slot empty;

    static void Fill(void* self, int32_t begin, int32_t end)
    {
        const SlotFill& fill = *static_cast<const SlotFill*>(self);
        std::fill(fill.slots + begin, fill.slots + end, fill.empty);
    }
};
} // namespace

template<class Value>
void Remapper::IntTable<Value>::FillEmpty(Slot* slots, size_t count)
{
    SlotFill<Slot> fill{slots, Slot{0, kEmpty, Value{}}};
    JobScheduler* scheduler = count >= kSlotsFilledOnWorkers && count <= (size_t)INT32_MAX ? GetJobScheduler() : nullptr;
    const int jobs = scheduler != nullptr && scheduler->GetWorkerCount() > 0
                         ? scheduler->GetRangeJobCount((int)count, kSlotsPerFillJob)
                         : 0;
    const JobGroupID group = jobs >= 2 ? scheduler->BeginGroup(jobs) : -1;
    if (group < 0)
    {
        std::fill(slots, slots + count, fill.empty);
        return;
    }
    const bool submitted = scheduler->SubmitJobRange(group, &SlotFill<Slot>::Fill, &fill, (int)count, kSlotsPerFillJob);
    scheduler->WaitForGroup(group);
    if (!submitted)
        std::fill(slots, slots + count, fill.empty);
}

template<class Value>
void Remapper::IntTable<Value>::Rehash(size_t bucketCount)
{
    SlotArray slots(bucketCount);
    FillEmpty(slots.data(), bucketCount);
    const size_t mask = bucketCount - 1;
    for (const Slot& slot : m_Slots)
    {
        if (slot.state != kFull)
            continue;
        size_t i = (m_Mixed ? MixKey(slot.key) : ((uint32_t)slot.key >> m_Shift)) & mask;
        while (slots[i].state != kEmpty)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    m_Slots.swap(slots);
    m_Used = m_Size;
}

template<class Value>
void Remapper::IntTable<Value>::Reserve(size_t count)
{
    size_t buckets = 16;
    while (buckets < 2 * count)
        buckets *= 2;
    if (buckets > m_Slots.size())
        Rehash(buckets);
    // Deleted slots count against the load limit too: dropped now, or an insert of the batch would
    // rehash half-way through it.
    else if (count > m_Size && 2 * (m_Used + (count - m_Size)) > m_Slots.size())
        Rehash(m_Slots.size());
}

template<class Value>
bool Remapper::IntTable<Value>::Insert(int32_t key, const Value& value)
{
    // At most half full, counting deleted slots, so probes stay short.
    if (2 * (m_Used + 1) > m_Slots.size())
        Rehash(2 * (m_Size + 1) > m_Slots.size() / 2 ? std::max<size_t>(16, 2 * m_Slots.size()) : m_Slots.size());
    size_t probes = 0;
    size_t i = FindSlot(key, probes);
    if (probes > kMaxUnmixedProbes && !m_Mixed)
    {
        // Keys that crowd together unmixed (a stride of a power of two, say) get the mixed hash.
        m_Mixed = true;
        Rehash(m_Slots.size());
        i = FindSlot(key, probes);
    }
    Slot& slot = m_Slots[i];
    if (slot.state == kFull)
        return false;
    if (slot.state == kEmpty)
        ++m_Used;
    slot.state = kFull;
    slot.key = key;
    slot.value = value;
    ++m_Size;
    return true;
}

template<class Value>
bool Remapper::IntTable<Value>::Erase(int32_t key)
{
    if (m_Size == 0)
        return false;
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = Home(key); m_Slots[i].state != kEmpty; i = (i + 1) & mask)
    {
        if (m_Slots[i].state == kFull && m_Slots[i].key == key)
        {
            m_Slots[i].state = kDeleted;
            --m_Size;
            // Before an empty slot no probe needs the deleted ones: they become empty again.
            if (m_Slots[(i + 1) & mask].state == kEmpty)
            {
                for (size_t j = i; m_Slots[j].state == kDeleted; j = (j - 1) & mask)
                {
                    m_Slots[j].state = kEmpty;
                    --m_Used;
                }
            }
            return true;
        }
    }
    return false;
}

template<class Value>
void Remapper::IntTable<Value>::DropDeleted()
{
    // Sized for what is left when that is a quarter of the slots or less: after a level's objects
    // are erased only its managers remain, and the level's table (a rebuild at its size would make
    // a second one beside it) would stay reserved until the next load.
    size_t buckets = 16;
    while (buckets < 2 * m_Size)
        buckets *= 2;
    const bool oversized = 4 * buckets <= m_Slots.size();
    if (m_Used != m_Size || oversized)
        Rehash(oversized ? buckets : m_Slots.size());
}

template class Remapper::IntTable<int32_t>;
template class Remapper::IntTable<SerializedObjectIdentifier>;

Remapper::FileIDTable* Remapper::FindStream(int32_t stream)
{
    if (m_LastTable != nullptr && m_LastStream == stream)
        return m_LastTable;
    std::map<int32_t, FileIDTable>::iterator found = m_StreamTables.find(stream);
    if (found == m_StreamTables.end())
        return nullptr;
    m_LastStream = stream;
    m_LastTable = &found->second;
    return m_LastTable;
}

const Remapper::FileIDTable* Remapper::FindStream(int32_t stream) const
{
    std::map<int32_t, FileIDTable>::const_iterator found = m_StreamTables.find(stream);
    return found != m_StreamTables.end() ? &found->second : nullptr;
}

Remapper::FileIDTable& Remapper::GetStream(int32_t stream)
{
    if (m_LastTable != nullptr && m_LastStream == stream)
        return *m_LastTable;
    FileIDTable& table = m_StreamTables[stream];
    m_LastStream = stream;
    m_LastTable = &table;
    return table;
}

void Remapper::EraseStream(int32_t stream)
{
    if (m_LastStream == stream)
    {
        m_LastStream = -1;
        m_LastTable = nullptr;
    }
    m_StreamTables.erase(stream);
}

void Remapper::SortedStream(int32_t stream, std::vector<std::pair<int32_t, int32_t>>& out) const
{
    out.clear();
    const FileIDTable* table = FindStream(stream);
    if (table == nullptr)
        return;
    out.reserve(table->Size());
    table->ForEach([&out](int32_t fileID, int32_t instanceID) { out.emplace_back(fileID, instanceID); });
    SortByFileID(out);
}

int32_t Remapper::FindInstanceID(int32_t stream, int32_t fileID) const
{
    if (m_PreallocatedStream != -1 && m_PreallocatedStream == stream)
        return fileID < 0 || fileID > m_PreallocatedHighestFileID ? 0 : m_PreallocatedStart + 2 * fileID;
    const FileIDTable* table = FindStream(stream);
    if (table == nullptr)
        return 0;
    const int32_t* found = table->Find(fileID);
    return found != nullptr ? *found : 0;
}

int32_t Remapper::GetOrCreateInstanceID(int32_t stream, int32_t fileID)
{
    if (m_PreallocatedStream != -1 && m_PreallocatedStream == stream)
    {
        // Outside the range the computed ID would belong to another object.
        if (fileID < 0 || fileID > m_PreallocatedHighestFileID)
        {
            ErrorStringFormat(
                "File ID %d lies outside 0..%d of the file being loaded; the reference is treated as null.", fileID,
                m_PreallocatedHighestFileID);
            return 0;
        }
        return m_PreallocatedStart + 2 * fileID;
    }

    FileIDTable& table = GetStream(stream);
    if (const int32_t* found = table.Find(fileID))
        return *found;

    if (m_HighestInstanceID > std::numeric_limits<int32_t>::max() - 2)
    {
        ErrorString("No instance IDs are left for stored objects.");
        return 0;
    }
    m_HighestInstanceID += 2;
    table.Insert(fileID, m_HighestInstanceID);
    m_InstanceMap.Insert(m_HighestInstanceID, SerializedObjectIdentifier(stream, fileID));
    return m_HighestInstanceID;
}

void Remapper::Reserve(int32_t stream, size_t count)
{
    // The stream's pairs are taken to be the file's own (mainData is listed for its managers
    // before its level loads): counted again, both tables would double for the same objects. A
    // stream that held others only grows once more on the way.
    FileIDTable& table = GetStream(stream);
    const size_t added = count > table.Size() ? count - table.Size() : 0;
    table.Reserve(table.Size() + added);
    m_InstanceMap.Reserve(m_InstanceMap.Size() + added);
}

bool Remapper::InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier) const
{
    if (IsPreallocatedID(instanceID))
    {
        identifier.serializedFileIndex = m_PreallocatedStream;
        identifier.fileID = (instanceID - m_PreallocatedStart) / 2;
        return true;
    }
    const SerializedObjectIdentifier* found = m_InstanceMap.Find(instanceID);
    if (found == nullptr)
        return false;
    identifier = *found;
    return true;
}

void Remapper::Remove(int32_t instanceID)
{
    const SerializedObjectIdentifier* found = m_InstanceMap.Find(instanceID);
    if (found == nullptr)
        return;
    const SerializedObjectIdentifier identifier = *found;
    m_InstanceMap.Erase(instanceID);
    if (FileIDTable* table = FindStream(identifier.serializedFileIndex))
    {
        table->Erase(identifier.fileID);
        if (table->Size() == 0)
            EraseStream(identifier.serializedFileIndex);
    }
}

void Remapper::RemoveCompleteSerializedFileIndex(int32_t stream, std::vector<int32_t>& removed)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    SortedStream(stream, pairs);
    for (const std::pair<int32_t, int32_t>& pair : pairs)
    {
        m_InstanceMap.Erase(pair.second);
        removed.push_back(pair.second);
    }
    EraseStream(stream);
    DropDeletedAfterBulkErase(pairs.size());
}

void Remapper::DropDeletedAfterBulkErase(size_t erased)
{
    // A file's IDs are consecutive and home side by side: erasing them leaves one run of deleted
    // slots that every later look-up homing inside it walks to its end, so many look-ups of old IDs
    // would take quadratic time. One rebuild, linear in the table, ends the run.
    if (erased >= kBulkEraseRebuildCount)
        m_InstanceMap.DropDeleted();
}

void Remapper::RemoveSerializedFileIndexUnless(int32_t stream, bool (*keep)(int32_t instanceID, Object* object),
                                               std::vector<int32_t>& removed, ObjectLookup lookup, void* context)
{
    const auto find = [lookup, context](int32_t instanceID) {
        return lookup != nullptr ? lookup(instanceID, context) : Object::IDToPointerNoLoad(instanceID);
    };
    std::vector<std::pair<int32_t, int32_t>> pairs;
    SortedStream(stream, pairs);
    if (pairs.empty())
        return;
    FileIDTable& table = *FindStream(stream);
    // A level's pairs mostly go: room for all of them at once instead of growing through them.
    removed.reserve(removed.size() + pairs.size());
    // The survivors are noted in the same pass: looking them up again afterwards would walk the run
    // of deleted slots the erased IDs leave behind, once per pair.
    std::vector<std::pair<int32_t, int32_t>> kept;
    // keep() mostly reads the object: its map slot is fetched sixteen pairs ahead, the object
    // itself eight ahead, looked up there once and handed to keep() from a ring of the eight.
    constexpr size_t kPrefetchAhead = 8;
    Object* ahead[kPrefetchAhead];
    for (size_t i = 0; i < kPrefetchAhead; ++i)
        ahead[i] = i < pairs.size() ? find(pairs[i].second) : nullptr;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        if (lookup == nullptr && i + 2 * kPrefetchAhead < pairs.size())
            Object::PrefetchInstanceID(pairs[i + 2 * kPrefetchAhead].second);
        Object* const object = ahead[i % kPrefetchAhead];
        if (i + kPrefetchAhead < pairs.size())
        {
            Object* next = find(pairs[i + kPrefetchAhead].second);
            __builtin_prefetch(next);
            ahead[i % kPrefetchAhead] = next;
        }
        const std::pair<int32_t, int32_t>& pair = pairs[i];
        if (keep(pair.second, object))
        {
            kept.push_back(pair);
            continue;
        }
        m_InstanceMap.Erase(pair.second);
        removed.push_back(pair.second);
    }
    DropDeletedAfterBulkErase(pairs.size() - kept.size());
    if (kept.empty())
    {
        EraseStream(stream);
        return;
    }
    // Few survive (the level's managers): a fresh table of them beats thousands of tombstones.
    FileIDTable rebuilt;
    rebuilt.Reserve(kept.size());
    for (const std::pair<int32_t, int32_t>& pair : kept)
        rebuilt.Insert(pair.first, pair.second);
    table = std::move(rebuilt);
}

void Remapper::GetLoadedInstanceIDs(int32_t stream, std::set<int32_t>& out) const
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    SortedStream(stream, pairs);
    LockObjectCreation();
    for (const std::pair<int32_t, int32_t>& pair : pairs)
    {
        if (Object::IDToPointerNoLoad(pair.second) != nullptr)
            out.insert(pair.second);
    }
    UnlockObjectCreation();
}

void Remapper::GetAllInstanceIDs(int32_t stream, std::set<int32_t>& out) const
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    SortedStream(stream, pairs);
    for (const std::pair<int32_t, int32_t>& pair : pairs)
        out.insert(pair.second);
}

bool Remapper::Preallocate(int32_t stream, int32_t highestFileID)
{
    const int64_t end = (int64_t)m_HighestInstanceID + 2 * (int64_t)highestFileID + 2;
    if (highestFileID < 0 || end > std::numeric_limits<int32_t>::max())
    {
        ErrorStringFormat("Cannot reserve instance IDs for %d objects of one file; it is loaded object by object.",
                          highestFileID);
        return false;
    }
    m_PreallocatedStart = m_HighestInstanceID + 2;
    m_PreallocatedEnd = (int32_t)end;
    m_HighestInstanceID = m_PreallocatedEnd;
    m_PreallocatedStream = stream;
    m_PreallocatedHighestFileID = highestFileID;
    return true;
}

void Remapper::ClearPreallocation()
{
    m_PreallocatedStart = 0;
    m_PreallocatedEnd = 0;
    m_PreallocatedStream = -1;
    m_PreallocatedHighestFileID = 0;
}

void Remapper::SetPreallocation(const Preallocation& preallocation)
{
    // Only a range handed out before can come back: the highest ID already lies past it.
    if (preallocation.stream == -1 || preallocation.end > m_HighestInstanceID)
    {
        ClearPreallocation();
        return;
    }
    m_PreallocatedStream = preallocation.stream;
    m_PreallocatedStart = preallocation.start;
    m_PreallocatedEnd = preallocation.end;
    m_PreallocatedHighestFileID = preallocation.highestFileID;
}

void Remapper::RaiseHighestInstanceID()
{
    if (m_HighestInstanceID < kReservedStoredInstanceIDs)
        m_HighestInstanceID = kReservedStoredInstanceIDs;
}
