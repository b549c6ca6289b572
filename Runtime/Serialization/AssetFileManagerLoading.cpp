// Reading stored objects: on the main thread, on a loading thread into the pending list, and the
// main thread's integration of pending objects.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <vector>

#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"
#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/InstanceIDResolver.h"
#include "Runtime/Serialization/LoadProgress.h"
#include "Runtime/Serialization/LoadedObjectConsistency.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
// From this many objects a read counts as a bulk one for the heaps; each object with its parts
// (name, component list) takes well under this many bytes of small blocks.
constexpr int32_t kBulkReadObjects = 4096;
constexpr size_t kBulkBytesPerObject = 256;

void Step(LoadProgress* progress)
{
    if (progress != nullptr)
        progress->Step();
}
} // namespace

// --- Pending list ---

ThreadLoadedObject* AssetFileManager::AddThreadLoadedObject(int32_t instanceID)
{
    MutexAutoLock lock(m_IntegrationMutex);
    ThreadLoadedObject entry;
    entry.instanceID = instanceID;
    m_PendingList.push_back(entry);
    m_PendingCount.fetch_add(1, std::memory_order_relaxed);
    PendingList::iterator node = std::prev(m_PendingList.end());
    m_PendingMap[instanceID] = node;
    return &*node;
}

namespace
{
// Stores the entry's stored layout (and its object, when the reader hands one over) under one lock,
// runs the object's threaded post-load, then publishes the entry: the main thread only touches
// completed entries.
void FinishPendingEntry(Mutex& mutex, ThreadLoadedObject* entry, bool setObject, Object* object, TypeTree* storedTree,
                        bool layoutChanged)
{
    {
        MutexAutoLock lock(mutex);
        if (setObject)
            entry->object = object;
        else
            object = entry->object;
        if (object != nullptr)
        {
            entry->storedTree = storedTree;
            entry->layoutChanged = layoutChanged;
        }
    }
    if (object != nullptr)
        object->PostLoadThreaded();
    // Read while the object is still in the cache; the entry's ID is the one it was produced with.
    const int32_t classID = object != nullptr && object->GetInstanceID() == entry->instanceID ? object->GetClassID() : -1;
    MutexAutoLock lock(mutex);
    entry->classID = classID;
    entry->completed = true;
}
} // namespace

void AssetFileManager::CompleteThreadLoadedObject(ThreadLoadedObject* entry, TypeTree* storedTree, bool layoutChanged)
{
    FinishPendingEntry(m_IntegrationMutex, entry, false, nullptr, storedTree, layoutChanged);
}

Object* AssetFileManager::ReadIntoPendingEntry(SerializedFile& file, int32_t fileID, int32_t instanceID, bool persistent)
{
    ThreadLoadedObject* entry = AddThreadLoadedObject(instanceID);
    Object* object = nullptr;
    TypeTree* storedTree = nullptr;
    bool layoutChanged = false;
    file.ReadObject(fileID, instanceID, kCreateObjectFromNonMainThread, persistent, &storedTree, &layoutChanged, object);
    FinishPendingEntry(m_IntegrationMutex, entry, true, object, storedTree, layoutChanged);
    return object;
}

void AssetFileManager::RemovePendingEntry(PendingList::iterator entry)
{
    PendingMap::iterator indexed = m_PendingMap.find(entry->instanceID);
    if (indexed != m_PendingMap.end() && indexed->second == entry)
        m_PendingMap.erase(indexed);
    m_PendingList.erase(entry);
    m_PendingCount.fetch_sub(1, std::memory_order_relaxed);
    if (m_PendingList.empty())
    {
        std::lock_guard<std::mutex> lock(m_EmptiedMutex);
        m_EmptiedSignal = true;
        m_Emptied.notify_all();
    }
}

bool AssetFileManager::HasThreadLoadedObjects()
{
    MutexAutoLock lock(m_IntegrationMutex);
    return !m_PendingList.empty();
}

bool AssetFileManager::IsInstanceIDLoadingOnThread(int32_t instanceID)
{
    MutexAutoLock lock(m_IntegrationMutex);
    return m_PendingMap.count(instanceID) != 0 || m_LoadingSet.count(instanceID) != 0;
}

Object* AssetFileManager::GetThreadLoadedObject(int32_t instanceID)
{
    MutexAutoLock lock(m_IntegrationMutex);
    PendingMap::iterator found = m_PendingMap.find(instanceID);
    return found != m_PendingMap.end() ? found->second->object : nullptr;
}

void AssetFileManager::GetPendingInstanceIDs(std::vector<int32_t>& out)
{
    MutexAutoLock lock(m_IntegrationMutex);
    out.clear();
    out.reserve(m_PendingList.size());
    for (const ThreadLoadedObject& entry : m_PendingList)
        out.push_back(entry.instanceID);
}

bool AssetFileManager::IsIntegrationAllowed()
{
    MutexAutoLock lock(m_IntegrationMutex);
    return m_IntegrationAllowed;
}

void AssetFileManager::FilterLoadedInstanceIDs(int32_t* instanceIDs, int32_t count)
{
    {
        MutexAutoLock lock(m_IntegrationMutex);
        for (int32_t i = 0; i < count; ++i)
        {
            if (m_PendingMap.count(instanceIDs[i]) != 0)
                instanceIDs[i] = 0;
        }
    }
    LockObjectCreation();
    for (int32_t i = 0; i < count; ++i)
    {
        if (instanceIDs[i] != 0 && Object::IDToPointerNoLoad(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
    UnlockObjectCreation();
}

// --- Loading thread ---

Object* AssetFileManager::ReadObject(int32_t instanceID)
{
    // A nested read is the serial read's, in its place in the file.
    if (RangeRead* range = CurrentRangeRead())
    {
        range->stop = true;
        return nullptr;
    }
    MutexAutoLock lock(m_MainMutex);
    {
        MutexAutoLock integration(m_IntegrationMutex);
        PendingMap::iterator found = m_PendingMap.find(instanceID);
        if (found != m_PendingMap.end() && found->second->object != nullptr)
            return found->second->object;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier) || identifier.serializedFileIndex == -1)
        return nullptr;
    SerializedFile* file = GetSerializedFileAtIndex(identifier.serializedFileIndex);
    if (file == nullptr)
        return nullptr;
    {
        MutexAutoLock integration(m_IntegrationMutex);
        m_LoadingSet.insert(instanceID);
    }
    const bool persistent = !m_Remapper.IsPreallocatedID(instanceID);
    m_ActiveFiles.push_back(identifier.serializedFileIndex);
    Object* object = ReadIntoPendingEntry(*file, identifier.fileID, instanceID, persistent);
    m_ActiveFiles.pop_back();
    return object;
}

void AssetFileManager::LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count, LoadProgress* progress)
{
    if (count <= 0 || instanceIDs == nullptr)
        return;
    MutexAutoLock lock(m_MainMutex);
    std::vector<int32_t> ids(instanceIDs, instanceIDs + count);
    FilterLoadedInstanceIDs(ids.data(), count);
    for (int32_t id : ids)
    {
        if (id == 0)
        {
            Step(progress);
            continue;
        }
        {
            MutexAutoLock integration(m_IntegrationMutex);
            if (m_LoadingSet.count(id) != 0)
            {
                Step(progress);
                continue;
            }
        }
        SerializedObjectIdentifier identifier;
        SerializedFile* file = nullptr;
        if (m_Remapper.InstanceIDToIdentifier(id, identifier) && identifier.serializedFileIndex != -1)
            file = GetSerializedFileAtIndex(identifier.serializedFileIndex);
        if (file == nullptr)
        {
            Step(progress);
            continue;
        }
        m_ActiveFiles.push_back(identifier.serializedFileIndex);
        ReadIntoPendingEntry(*file, identifier.fileID, id, true);
        m_ActiveFiles.pop_back();
        Step(progress);
    }
    MutexAutoLock integration(m_IntegrationMutex);
    m_LoadingSet.clear();
}

void AssetFileManager::ReadSerially(SerializedFile& file, int32_t fileID, int32_t instanceID, bool persistent,
                                    LoadProgress* progress)
{
    // Only holders of the main mutex change the set, and this thread holds it: the look needs no
    // integration lock (other threads only read it).
    if (instanceID != 0 && (m_LoadingSet.empty() || m_LoadingSet.count(instanceID) == 0))
        ReadIntoPendingEntry(file, fileID, instanceID, persistent);
    Step(progress);
}

void AssetFileManager::SetRangeReadSettings(const RangeReadSettings& settings)
{
    MutexAutoLock lock(m_MainMutex);
    m_RangeReadSettings = settings;
}

AssetFileManager::RangeReadSettings AssetFileManager::GetRangeReadSettings()
{
    MutexAutoLock lock(m_MainMutex);
    return m_RangeReadSettings;
}

bool AssetFileManager::IsClassReadInRanges(int32_t classID)
{
    // Their reads fill the object from the file and resolve references; their threaded post-load
    // does nothing.
    return classID == ClassID_GameObject || classID == ClassID_Transform;
}

namespace
{
// The reading threads' heap slots: each thread that reads ranges takes the next one once.
std::atomic<int> s_NextRangeHeapSlot{0};
thread_local int t_RangeHeapSlot = -2;

int RangeHeapSlot()
{
    if (t_RangeHeapSlot == -2)
    {
        const int slot = s_NextRangeHeapSlot.fetch_add(1, std::memory_order_relaxed);
        t_RangeHeapSlot = slot < kMaxThreadHeapSlots ? slot : -1;
    }
    return t_RangeHeapSlot;
}
} // namespace

// One object read in a range, not yet handed to the pending list.
struct RangeObject
{
    int32_t index;
    Object* object;
    TypeTree* storedTree;
    int32_t classID;
    bool layoutChanged;
};

struct AssetFileManager::FileRanges
{
    AssetFileManager* manager;
    SerializedFile* file;
    int32_t stream;
    const int32_t* fileIDs;
    const int32_t* instanceIDs;
    int32_t count;
    int32_t perRange;
    int32_t rangeCount;
    bool persistent;
    struct Range
    {
        std::vector<RangeObject> objects;
        // The first object left to the serial read (the range's end when none) and the object of
        // it that the range produced and dropped.
        int32_t stop = 0;
        Object* dropped = nullptr;
    };
    std::vector<Range> ranges;

    int32_t First(int32_t range) const { return (int32_t)std::min<int64_t>(count, (int64_t)range * perRange); }

    static void Run(void* self, int32_t begin, int32_t end)
    {
        FileRanges& ranges = *static_cast<FileRanges*>(self);
        for (int32_t range = begin; range < end; ++range)
            ranges.ReadRange(range);
    }

    void ReadRange(int32_t index)
    {
        const int32_t first = First(index);
        const int32_t last = First(index + 1);
        Range& range = ranges[(size_t)index];
        range.stop = first;
        range.objects.reserve((size_t)(last - first));
        // Each reading thread allocates from a heap of its own: the shared thread heap's lock is
        // taken for nearly every object otherwise.
        std::optional<ScopedThreadHeapSlot> heap;
        if (const int slot = RangeHeapSlot(); slot >= 0)
            heap.emplace(slot);
        SerializedFileRangeRead fileRead(*file);
        RangeRead managerRead;
        managerRead.manager = manager;
        managerRead.stream = stream;
        RangeRead* previousRead = s_RangeRead;
        s_RangeRead = &managerRead;
        bool logged = false;
        bool* previousDivert = SetThreadLogDivert(&logged);
        const std::set<int32_t>& loading = manager->m_LoadingSet;
        int32_t k = first;
        for (; fileRead.IsOpen() && k < last; ++k)
        {
            const int32_t id = instanceIDs[k];
            if (id == 0 || (!loading.empty() && loading.count(id) != 0))
                continue;
            // A missing or destroyed entry is the serial read's: it gives it an empty pending entry.
            const ObjectInfo* info = file->FindObjectInfo(fileIDs[k]);
            if (info == nullptr || info->isDestroyed != 0 || !IsClassReadInRanges(info->classID))
                break;
            Object* object = nullptr;
            TypeTree* storedTree = nullptr;
            bool layoutChanged = false;
            file->ReadObject(fileIDs[k], id, kCreateObjectFromNonMainThread, persistent, &storedTree, &layoutChanged,
                             object);
            // As the serial read: each object's threaded post-load right after its read.
            if (object != nullptr)
                object->PostLoadThreaded();
            if (object == nullptr || logged || fileRead.Stopped() || managerRead.stop)
            {
                range.dropped = object;
                break;
            }
            const int32_t classID = object->GetInstanceID() == id ? object->GetClassID() : -1;
            range.objects.push_back(RangeObject{k, object, storedTree, classID, layoutChanged});
        }
        range.stop = k;
        SetThreadLogDivert(previousDivert);
        s_RangeRead = previousRead;
    }
};

bool AssetFileManager::ReadInRanges(SerializedFile& file, int32_t stream, const int32_t* fileIDs,
                                    const int32_t* instanceIDs, int32_t count, bool persistent, LoadProgress* progress)
{
    m_ObjectsReadInRanges.store(0, std::memory_order_relaxed);
    const RangeReadSettings settings = m_RangeReadSettings;
    if (!settings.enabled || count < std::max<int32_t>(settings.minimumObjects, 1) || settings.objectsPerRange <= 0)
        return false;
    JobScheduler* scheduler = GetJobScheduler();
    // References resolve through the process's resolver: it must be this manager for the ranges'
    // look-ups to be the ones below.
    if (scheduler == nullptr || scheduler->GetWorkerCount() == 0 || GetInstanceIDResolver() != this ||
        file.GetDataSource() == nullptr)
        return false;
    // A file of other classes (shared assets) would only stop every range at its first object.
    int32_t readable = 0;
    for (const ObjectInfo& info : file.GetObjects())
        readable += info.isDestroyed == 0 && IsClassReadInRanges(info.classID) ? 1 : 0;
    if (readable < settings.minimumObjects)
        return false;
    if (CacheReaderBase* probe = file.GetDataSource()->OpenAnother())
        KAVRA_DELETE(probe, kMemFile);
    else
        return false;

    FileRanges ranges;
    ranges.manager = this;
    ranges.file = &file;
    ranges.stream = stream;
    ranges.fileIDs = fileIDs;
    ranges.instanceIDs = instanceIDs;
    ranges.count = count;
    // A small file still gets a range for each of four threads.
    constexpr int32_t kMinimumRanges = 4;
    const int32_t quarter = (int32_t)(((int64_t)count + kMinimumRanges - 1) / kMinimumRanges);
    ranges.perRange = std::min(settings.objectsPerRange, std::max<int32_t>(1, quarter));
    ranges.rangeCount = (int32_t)(((int64_t)count + ranges.perRange - 1) / ranges.perRange);
    ranges.persistent = persistent;
    ranges.ranges.resize((size_t)ranges.rangeCount);
    // The first read of each type would write its current layout: made here, before the ranges.
    file.MakeCurrentTypeTrees(&IsClassReadInRanges);

    const JobGroupID group = scheduler->BeginGroup(scheduler->GetRangeJobCount(ranges.rangeCount, 1));
    if (group < 0)
        return false;
    const bool submitted = scheduler->SubmitJobRange(group, &FileRanges::Run, &ranges, ranges.rangeCount, 1);
    scheduler->WaitForGroup(group);
    if (!submitted)
    {
        // Nothing ran: the serial read does it all.
        for (FileRanges::Range& range : ranges.ranges)
            for (const RangeObject& read : range.objects)
                Object::DestroyAndFree(read.object);
        return false;
    }

    // In file order: each range's objects, then what it left, read serially.
    std::vector<ThreadLoadedObject> entries;
    int32_t taken = 0;
    for (int32_t index = 0; index < ranges.rangeCount; ++index)
    {
        FileRanges::Range& range = ranges.ranges[(size_t)index];
        entries.clear();
        entries.reserve(range.objects.size());
        for (const RangeObject& read : range.objects)
        {
            const int32_t id = instanceIDs[read.index];
            // A nested read of an earlier range's serial part took it, as the serial read would have.
            if (!m_LoadingSet.empty() && m_LoadingSet.count(id) != 0)
            {
                Object::DestroyAndFree(read.object);
                continue;
            }
            ThreadLoadedObject entry;
            entry.instanceID = id;
            entry.classID = read.classID;
            entry.object = read.object;
            entry.storedTree = read.storedTree;
            entry.layoutChanged = read.layoutChanged;
            entry.completed = true;
            entries.push_back(entry);
        }
        if (!entries.empty())
        {
            MutexAutoLock integration(m_IntegrationMutex);
            for (const ThreadLoadedObject& entry : entries)
            {
                m_PendingList.push_back(entry);
                m_PendingMap[entry.instanceID] = std::prev(m_PendingList.end());
            }
            m_PendingCount.fetch_add((int32_t)entries.size(), std::memory_order_relaxed);
        }
        taken += (int32_t)entries.size();
        for (int32_t k = ranges.First(index); k < range.stop; ++k)
            Step(progress);
        if (range.dropped != nullptr)
            Object::DestroyAndFree(range.dropped);
        for (int32_t k = range.stop; k < ranges.First(index + 1); ++k)
            ReadSerially(file, fileIDs[k], instanceIDs[k], persistent, progress);
    }
    m_ObjectsReadInRanges.store(taken, std::memory_order_relaxed);
    return true;
}

int AssetFileManager::LoadFileCompletelyThreaded(const std::string& path, int32_t* fileIDs, int32_t* instanceIDs,
                                                 int32_t count, bool preallocate, LoadProgress* progress)
{
    MutexAutoLock lock(m_MainMutex);
    const int32_t stream = InsertPathName(path, true);
    if (stream == -1)
        return 1;
    SerializedFile* file = GetStream(stream).file;
    if (file == nullptr)
        return 1;

    std::vector<int32_t> ownFileIDs;
    std::vector<int32_t> ownInstanceIDs;
    if (count == -1)
    {
        file->GetAllFileIDs(ownFileIDs);
        count = (int32_t)ownFileIDs.size();
        ownInstanceIDs.assign(ownFileIDs.size(), 0);
        fileIDs = ownFileIDs.data();
        instanceIDs = ownInstanceIDs.data();
        if (progress != nullptr)
            progress->total += (float)count;
    }
    if (count < 0 || (count > 0 && (fileIDs == nullptr || instanceIDs == nullptr)))
        return 1;
    // A level's worth of objects fills one heap pool after another: their pages are made resident
    // beside the read instead of in it. Only an upper bound of the bytes: what is not taken goes back.
    const bool bulk = count >= kBulkReadObjects;
    if (bulk)
        GetMemoryManager().BeginBulkThreadAllocation((size_t)count * kBulkBytesPerObject);

    bool preallocated = false;
    if (preallocate)
    {
        int32_t highest = 0;
        for (int32_t k = 0; k < count; ++k)
            highest = std::max(highest, fileIDs[k]);
        // A negative file ID cannot be computed from the range: such files are read through the maps.
        bool anyNegative = false;
        for (int32_t k = 0; k < count; ++k)
            anyNegative = anyNegative || fileIDs[k] < 0;
        preallocated = !anyNegative && m_Remapper.Preallocate(stream, highest);
    }
    if (preallocated)
    {
        for (int32_t k = 0; k < count; ++k)
            instanceIDs[k] = m_Remapper.GetPreallocatedStart() + 2 * fileIDs[k];
    }
    else
    {
        m_Remapper.Reserve(stream, (size_t)count);
        for (int32_t k = 0; k < count; ++k)
            instanceIDs[k] = m_Remapper.GetOrCreateInstanceID(stream, fileIDs[k]);
        FilterLoadedInstanceIDs(instanceIDs, count);
    }

    m_ActiveFiles.push_back(stream);
    {
        // Sized once for the file: growing through tens of thousands of entries rehashes often.
        MutexAutoLock integration(m_IntegrationMutex);
        m_PendingMap.reserve(m_PendingMap.size() + (size_t)count);
    }
    if (!ReadInRanges(*file, stream, fileIDs, instanceIDs, count, !preallocated, progress))
    {
        for (int32_t k = 0; k < count; ++k)
            ReadSerially(*file, fileIDs[k], instanceIDs[k], !preallocated, progress);
    }
    m_ActiveFiles.pop_back();
    if (bulk)
        GetMemoryManager().EndBulkThreadAllocation();
    {
        MutexAutoLock integration(m_IntegrationMutex);
        m_LoadingSet.clear();
    }
    if (preallocated)
        m_Remapper.ClearPreallocation();
    return 0;
}

bool AssetFileManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    MutexAutoLock lock(m_MainMutex);
    const int32_t instanceID = object->GetInstanceID();
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = GetSerializedFileAtIndex(identifier.serializedFileIndex);
    if (file == nullptr)
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    m_ActiveFiles.push_back(identifier.serializedFileIndex);
    Object* target = object;
    file->ReadObject(identifier.fileID, instanceID, kCreateObjectDefault, true, nullptr, nullptr, target);
    m_ActiveFiles.pop_back();
    if (Object::IDToPointerNoLoad(instanceID) == object)
    {
        CheckLoadedObjectConsistency(*object);
        object->PostLoad(kPostLoadReadOnMainThread);
    }
    return true;
}

// --- Main thread ---

Object* AssetFileManager::ReadObjectOnMainThread(int32_t instanceID)
{
    if (RangeRead* range = CurrentRangeRead())
    {
        range->stop = true;
        return nullptr;
    }
    MutexAutoLock lock(m_MainMutex);
    // Nothing read on a loading thread waits (the count only grows under the main mutex, held here).
    if (m_PendingCount.load(std::memory_order_relaxed) != 0)
    {
        if (Object* integrated = IntegrateThreadedObject(instanceID))
            return integrated;
    }
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetSerializedFileAtIndex(identifier.serializedFileIndex);
    if (file == nullptr)
        return nullptr;
    // Marked before the object is produced (and registered), cleared once it is read and woken.
    bool marked = false;
    {
        MutexAutoLock integration(m_IntegrationMutex);
        if (FindMainThreadRead(instanceID) == m_MainThreadReads.end())
        {
            m_MainThreadReads.emplace_back(instanceID, Thread::GetCurrentThreadID());
            marked = true;
        }
    }
    Object* object = nullptr;
    m_ActiveFiles.push_back(identifier.serializedFileIndex);
    file->ReadObject(identifier.fileID, instanceID, kCreateObjectDefault, true, nullptr, nullptr, object);
    m_ActiveFiles.pop_back();
    if (object != nullptr)
    {
        CheckLoadedObjectConsistency(*object);
        object->PostLoad(kPostLoadReadOnMainThread);
    }
    if (marked)
    {
        MutexAutoLock integration(m_IntegrationMutex);
        m_MainThreadReads.erase(FindMainThreadRead(instanceID));
    }
    return object;
}

AssetFileManager::MainThreadReads::iterator AssetFileManager::FindMainThreadRead(int32_t instanceID)
{
    return std::find_if(m_MainThreadReads.begin(), m_MainThreadReads.end(),
                        [instanceID](const std::pair<int32_t, ThreadID>& read) { return read.first == instanceID; });
}

bool AssetFileManager::WaitForMainThreadRead(int32_t instanceID)
{
    bool waited = false;
    for (;;)
    {
        {
            MutexAutoLock integration(m_IntegrationMutex);
            auto reading = FindMainThreadRead(instanceID);
            // The reading thread itself sees its object while the read resolves references to it.
            if (reading == m_MainThreadReads.end() || Thread::EqualsCurrentThreadID(reading->second))
                return waited;
        }
        // The read holds the main mutex from before the mark until after it is cleared.
        MutexAutoLock wait(m_MainMutex);
        waited = true;
    }
}

Object* AssetFileManager::IntegrateThreadedObject(int32_t instanceID)
{
    m_IntegrationMutex.Lock();
    PendingMap::iterator found = m_PendingMap.find(instanceID);
    if (found == m_PendingMap.end())
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    if (!found->second->completed)
    {
        m_IntegrationMutex.Unlock();
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        return nullptr;
    }
    Object* object = found->second->object;
    RemovePendingEntry(found->second);
    if (object != nullptr)
        Object::RegisterInstanceID(object);
    m_IntegrationMutex.Unlock();
    if (object != nullptr)
    {
        CheckLoadedObjectConsistency(*object);
        object->PostLoad(kPostLoadThreadedIntegration);
    }
    return object;
}

void AssetFileManager::IntegrateThreadedObjects(float timeBudget, int32_t stopBeforeClassID)
{
    // The flag is read under the lock; the main thread never waits for it.
    if (!m_IntegrationMutex.TryLock())
        return;
    if (!m_IntegrationAllowed || m_PendingList.empty())
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    const double start = GetTimeSinceStartup();
    for (;;)
    {
        PendingList::iterator front = m_PendingList.begin();
        if (!front->completed)
        {
            m_IntegrationMutex.Unlock();
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            return;
        }
        Object* object = front->object;
        if (stopBeforeClassID >= 0 && object != nullptr &&
            Object::IsDerivedFromClassID(front->classID >= 0 ? front->classID : object->GetClassID(), stopBeforeClassID))
        {
            m_IntegrationMutex.Unlock();
            return;
        }
        RemovePendingEntry(front);
        if (object != nullptr)
        {
            Object::RegisterInstanceID(object);
            m_IntegrationMutex.Unlock();
            CheckLoadedObjectConsistency(*object);
            object->PostLoad(kPostLoadThreadedIntegration);
        }
        else
            m_IntegrationMutex.Unlock();

        if (!m_IntegrationMutex.TryLock())
            return;
        if (!m_IntegrationAllowed || m_PendingList.empty() || GetTimeSinceStartup() - start > (double)timeBudget)
        {
            m_IntegrationMutex.Unlock();
            return;
        }
    }
}

namespace
{
std::atomic<void (*)()> s_IntegrationRequestHook{nullptr};
}

void AssetFileManager::SetIntegrationRequestHook(void (*hook)())
{
    s_IntegrationRequestHook.store(hook, std::memory_order_release);
}

void AssetFileManager::WaitUntilIntegrated()
{
    {
        MutexAutoLock lock(m_IntegrationMutex);
        m_IntegrationAllowed = true;
    }
    if (void (*hook)() = s_IntegrationRequestHook.load(std::memory_order_acquire))
        hook();
    for (;;)
    {
        // Cleared before the look, so an emptying that happens between the look and the wait is seen.
        {
            std::lock_guard<std::mutex> lock(m_EmptiedMutex);
            m_EmptiedSignal = false;
        }
        {
            MutexAutoLock lock(m_IntegrationMutex);
            if (m_PendingList.empty())
                break;
        }
        // Polls every 0.1 s as before, but wakes as soon as the main thread takes the last object.
        std::unique_lock<std::mutex> lock(m_EmptiedMutex);
        m_Emptied.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_EmptiedSignal; });
    }
    MutexAutoLock lock(m_IntegrationMutex);
    m_IntegrationAllowed = false;
}

namespace
{
// A completed entry's object's class ID, read from the object only when the entry lacks it.
int32_t EntryClassID(const ThreadLoadedObject& entry)
{
    return entry.classID >= 0 ? entry.classID : entry.object->GetClassID();
}

void AddToQueue(PostLoadAwakeQueue& queue, const ThreadLoadedObject& entry)
{
    if (entry.classID >= 0)
        queue.Add(*entry.object, entry.instanceID, entry.classID);
    else
        queue.Add(*entry.object);
}
} // namespace

void AssetFileManager::ExtractThreadLoadedObjects(PostLoadAwakeQueue& queue)
{
    MutexAutoLock lock(m_IntegrationMutex);
    // Each of the queue's lists is reserved for what goes into it, not for the whole batch.
    size_t counts[PostLoadAwakeQueue::kListCount] = {};
    bool allCompleted = !m_PendingList.empty();
    for (const ThreadLoadedObject& entry : m_PendingList)
    {
        allCompleted = allCompleted && entry.completed;
        if (entry.completed && entry.object != nullptr)
            ++counts[PostLoadAwakeQueue::ListForClassID(EntryClassID(entry))];
    }
    for (int list = 0; list < PostLoadAwakeQueue::kListCount; ++list)
        queue.ReserveList(list, counts[list]);
    // A finished load (a whole level) hands over every entry: both containers are emptied at once
    // instead of a look-up and erase per object, and their nodes' pools and buckets go back.
    if (allCompleted)
    {
        for (ThreadLoadedObject& entry : m_PendingList)
            if (entry.object != nullptr)
                AddToQueue(queue, entry);
        m_PendingMap.clear();
        m_PendingMap.rehash(0);
        m_PendingList.clear();
        m_PendingMapPool.Release();
        m_PendingListPool.Release();
        m_PendingCount.store(0, std::memory_order_relaxed);
        std::lock_guard<std::mutex> emptied(m_EmptiedMutex);
        m_EmptiedSignal = true;
        m_Emptied.notify_all();
        return;
    }
    for (PendingList::iterator i = m_PendingList.begin(); i != m_PendingList.end();)
    {
        // An entry still being read stays: its object is not finished.
        if (!i->completed)
        {
            ++i;
            continue;
        }
        if (i->object != nullptr)
            AddToQueue(queue, *i);
        PendingList::iterator next = std::next(i);
        RemovePendingEntry(i);
        i = next;
    }
}

void AssetFileManager::IntegrateAllThreadedObjects()
{
    PostLoadAwakeQueue queue(kMemTempAlloc);
    ExtractThreadLoadedObjects(queue);
    queue.RegisterObjects();
    queue.AwakeAllSortedByInstanceID(kPostLoadThreadedIntegration);
}

void AssetFileManager::AwakeThreadedQueue(PostLoadAwakeQueue& queue)
{
    queue.AwakeAllSortedByInstanceID(kPostLoadThreadedIntegration);
}
