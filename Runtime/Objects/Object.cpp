/*
 * Manages the life of engine objects: creation through class factories, instance IDs, the map from
 * ID to object, the link to a managed wrapper, and destruction. Produce and
 * AllocateAndAssignInstanceID set an object's ID and class bits and, depending on the mode, enter
 * it in the map. Lookups search that map, and the loading ones turn to the asset file manager for
 * positive IDs. UnregisterInstance must take an object out of the map before DestroyAndFree
 * releases it. One creation lock guards the map and the ID counter against other threads; the
 * NoLock functions and DeleteUnlocked do not take it themselves.
 */
#include "Runtime/Objects/Object.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "Runtime/Foundation/Allocator.h"
#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/Thread.h"
#include "Runtime/Objects/AssetFileManagerInterface.h"
#include "Runtime/Objects/InstanceIDMap.h"

void CreateClassRegistry();
void DestroyClassRegistry();

InstanceIDMap* Object::s_IDToPointer = nullptr;
// Goes up at each unregistration and when the map is deleted, so a caller that remembers the value
// can tell whether objects may have left the map since.
std::atomic<uint64_t> Object::s_UnregisterCount{0};

namespace
{
// Run-time IDs: decremented by 2 before each use, so the first is -12.
int32_t s_LowestInstanceID = -10;
constexpr int32_t kRuntimeInstanceIDFloor = -10000;

std::atomic<bool> s_DisableImmediateDestruction{false};

Mutex& GetObjectCreationMutex()
{
    // Built at first use, so the lock also works when a static initialiser in another file asks
    // for it.
    static Mutex s_Mutex;
    return s_Mutex;
}

// Releases the lock on leaving the scope, early returns included.
class ObjectCreationLock
{
public:
    ObjectCreationLock() { GetObjectCreationMutex().Lock(); }
    ~ObjectCreationLock() { GetObjectCreationMutex().Unlock(); }
};

#if !defined(NDEBUG)
// Only the main thread changes the map: main-thread lookups read it without the lock.
void AssertMainThreadChangesInstanceIDMap()
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    const char* message = "The instance ID map may only be changed on the main thread";
    KAVRA_LOG_AT(message, LogMode::Assert);
    fprintf(stderr, "%s\n", message);
    abort();
}
#else
// With NDEBUG there is no check, and the main-thread rule rests on the callers.
inline void AssertMainThreadChangesInstanceIDMap() {}
#endif

// The step of 2 keeps IDs even, which InsertIntoMap demands, and counting downwards keeps them
// apart from the positive IDs of stored objects. The counter is a plain integer, so the creation
// lock must be held.
int32_t NextRuntimeInstanceID()
{
    s_LowestInstanceID -= 2;
    return s_LowestInstanceID;
}

// Whether the allocator that serves the label holds the address.
bool MemoryLabelAllocatorOwns(MemoryLabel label, const void* address)
{
    Allocator* allocator = GetMemoryManager().GetAllocator(label);
    return allocator != nullptr && allocator->Contains(address);
}

// The label arrives by value because it is kept in the object's own flag word, which is gone once
// the destructor has run.
void FreeObjectMemory(Object* object, MemoryLabel label)
{
    object->~Object();
    FreeWithLabel(object, label);
}
}

// --- Lifetime and flag word ---

Object::Object(MemoryLabel label, ObjectCreationMode mode)
    : m_InstanceID(0), m_EventIndex(nullptr), m_ManagedHandle(0), m_CachedScriptingObject(nullptr)
{
    // The class-ID bits stay 0 until the ID is assigned.
    m_Bits = (uint32_t)label & kMemoryLabelMask;
    if (MemoryLabelAllocatorOwns(label, this))
        m_Bits |= kOwnedByLabelAllocatorBit;
}

Object::~Object()
{
    // Clears the wrapper's pointer to this object first, so managed code is not left holding the
    // address of freed memory.
    UnlinkManagedWrapper();
    // A weak link holds only its handle.
    if (m_ManagedHandle != 0)
    {
        ScriptingObjectHandleFree(m_ManagedHandle);
        m_ManagedHandle = 0;
    }
}

void Object::SetHideFlags(int32_t flags)
{
    // Flags outside kHideFlagsAll are masked off before the shift, so they cannot spill into
    // neighbouring bits.
    m_Bits = (m_Bits & ~kHideFlagsMask) | (((uint32_t)flags & (uint32_t)kHideFlagsAll) << kHideFlagsShift);
}

void Object::SetPersistent(bool persistent)
{
    if (persistent)
        m_Bits |= kPersistentBit;
    else
        m_Bits &= ~kPersistentBit;
}

// Needs a fully constructed object: inside the base constructor the virtual call would not reach
// the derived class. Hence it runs after the factory has returned.
void Object::AssignClassIDFromVirtual()
{
    m_Bits = (m_Bits & kLowBitsMask) | ((uint32_t)GetClassIDVirtual() << kClassIDShift);
}

// --- Managed wrapper link ---

void Object::UnlinkManagedWrapper()
{
    ScriptingObjectPtr wrapper = GetCachedScriptingObject();
    if (wrapper == nullptr)
        return;
    // Done while the handle still holds the wrapper; once the handle is freed, the collector may
    // move or collect it and the raw pointer means nothing.
    SetCachedPtrOnManagedWrapper(wrapper, nullptr);
    ScriptingObjectHandleFree(m_ManagedHandle);
    m_ManagedHandle = 0;
    StoreCachedScriptingObject(nullptr);
}

void Object::StoreCachedScriptingObject(ScriptingObjectPtr object)
{
    // Release: a thread that reads the pointer without the lock sees the linked wrapper whole.
    std::atomic_ref<ScriptingObjectPtr>(m_CachedScriptingObject).store(object, std::memory_order_release);
}

// Linking expects that no handle is held, since an existing one is not freed here. The wrapper's
// own pointer to this object is not written either.
void Object::SetCachedScriptingObject(ScriptingObjectPtr object)
{
    if (object == nullptr)
    {
        UnlinkManagedWrapper();
        return;
    }
    // The handle comes first, so the pointer is already held when other threads can see it.
    m_ManagedHandle = ScriptingObjectHandleNew(object);
    StoreCachedScriptingObject(object);
}

void Object::MakeManagedHandleWeak()
{
    if (m_ManagedHandle == 0)
        return;
    ScriptingObjectPtr target = ScriptingObjectHandleGetTarget(m_ManagedHandle);
    // Made while the old handle still exists, so the target cannot be collected in between.
    ScriptingObjectHandle weak = ScriptingObjectHandleNewWeak(target);
    // The raw pointer is only kept beside a pinned handle: a weakly held object may move.
    UnlinkManagedWrapper();
    // A handle left at this point had no cached wrapper beside it, as when the link was already
    // weak; otherwise the unlink has freed it and set it to 0.
    if (m_ManagedHandle != 0)
        ScriptingObjectHandleFree(m_ManagedHandle);
    m_ManagedHandle = weak;
}

// False means that there was no handle or that the wrapper has been collected. Either way the
// object ends up without a handle.
bool Object::MakeManagedHandleStrong()
{
    if (m_ManagedHandle == 0)
        return false;
    ScriptingObjectPtr target = ScriptingObjectHandleGetTarget(m_ManagedHandle);
    ScriptingObjectHandleFree(m_ManagedHandle);
    m_ManagedHandle = 0;
    if (target == nullptr)
        return false;
    m_ManagedHandle = ScriptingObjectHandleNew(target);
    // Relinked: the wrapper names this object again.
    SetCachedPtrOnManagedWrapper(target, this);
    StoreCachedScriptingObject(target);
    return true;
}

// --- Events ---

bool Object::AddEvent(EventManager::EventCallback* callback, void* userData)
{
    EventManager::EventIndex head = GetEventManager().AddEvent(callback, userData, m_EventIndex);
    // An unchanged list head is taken to mean that nothing was added.
    if (head == m_EventIndex)
        return false;
    m_EventIndex = head;
    return true;
}

void Object::RemoveEvent(EventManager::EventCallback* callback, void* userData)
{
    GetEventManager().RemoveEvent(callback, userData, m_EventIndex);
}

bool Object::HasEvent(EventManager::EventCallback* callback, void* userData) const
{
    return GetEventManager().HasEvent(callback, userData, m_EventIndex);
}

void Object::InvokeEvent(int32_t eventType)
{
    GetEventManager().InvokeEvent(m_EventIndex, this, eventType);
}

// --- Start and shutdown ---

void Object::StaticInitialize()
{
    CreateClassRegistry();
    // The null test lets a repeated initialisation keep the existing map and its entries.
    if (s_IDToPointer == nullptr)
        s_IDToPointer = KAVRA_NEW(InstanceIDMap, kMemSTL)(kInstanceIDMapInitialBuckets);
}

void Object::StaticDestroy()
{
    KAVRA_DELETE(s_IDToPointer, kMemSTL);
    // The map is gone, so this counts as objects leaving it, just like an unregistration.
    s_UnregisterCount.fetch_add(1, std::memory_order_relaxed);
    DestroyClassRegistry();
}

static RegisterRuntimeInitializeAndCleanup s_ObjectInitializeAndCleanup(Object::StaticInitialize,
                                                                         Object::StaticDestroy);

// --- Instance IDs ---

void Object::InsertIntoMap(Object* object)
{
    // The instance ID and the class-ID bits must both be set beforehand: the map stores the class
    // ID beside the pointer, and searches by type filter on that stored value.
    AssertMainThreadChangesInstanceIDMap();
    if (s_IDToPointer == nullptr)
    {
        ErrorString("Objects cannot be registered before the object model is initialized");
        return;
    }
    // -1 and -2 mark empty and deleted slots; every real ID is even and nonzero.
    const int32_t id = object->m_InstanceID;
    // The odd test already catches -1; -2 is even and needs a test of its own.
    if (id == 0 || (id & 1) != 0 || id == kInstanceIDMapDeletedKey)
    {
        ErrorStringFormat("Invalid instance ID %d cannot be registered", (int)id);
        return;
    }
    // An ID already present keeps its first object.
    s_IDToPointer->Insert(id, object, object->GetClassID());
}

Object* Object::AllocateAndAssignInstanceID(Object* object)
{
    ObjectCreationLock lock;
    object->m_InstanceID = NextRuntimeInstanceID();
    object->AssignClassIDFromVirtual();
    InsertIntoMap(object);
    return object;
}

// The factory runs before the lock is taken here. An instanceID of 0 asks for the next run-time
// ID; any other value is kept as given.
Object* Object::Produce(int32_t classID, int32_t instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    const ClassRecord* record = ClassIDToClassRecord(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr; // abstract: no ID consumed, nothing registered

    // Drawing a run-time ID changes the shared counter and registering changes the map, so these
    // cases take the lock.
    if (mode == kCreateObjectDefault || (mode == kCreateObjectFromNonMainThread && instanceID == 0))
    {
        ObjectCreationLock lock;
        object->m_InstanceID = instanceID != 0 ? instanceID : NextRuntimeInstanceID();
        object->AssignClassIDFromVirtual();
        InsertIntoMap(object);
    }
    else
    {
        // Mode 2: the caller holds the lock. Mode 1 with a given ID: the loader registers it later.
        object->m_InstanceID = instanceID != 0 ? instanceID : NextRuntimeInstanceID();
        object->AssignClassIDFromVirtual();
        if (mode == kCreateObjectDefaultNoLock)
            InsertIntoMap(object);
    }
    return object;
}

// Expects the class-ID bits to be set already, as Produce does; RegisterInstanceIDNoLock sets them
// itself.
void Object::RegisterInstanceID(Object* object)
{
    ObjectCreationLock lock;
    InsertIntoMap(object);
}

void Object::RegisterInstanceIDNoLock(Object* object)
{
    object->AssignClassIDFromVirtual();
    InsertIntoMap(object);
}

void Object::ReserveInstanceIDsNoLock(size_t count)
{
    // Reserving counts as a change to the map, hence the thread check. Before StaticInitialize the
    // call does nothing.
    AssertMainThreadChangesInstanceIDMap();
    if (s_IDToPointer != nullptr)
        s_IDToPointer->Reserve(count);
}

void Object::UnregisterInstance(Object* object)
{
    AssertMainThreadChangesInstanceIDMap();
    if (object->m_EventIndex != nullptr)
    {
        // Sent while the object still has its ID and map entry, so a callback can still look it
        // up. The event list is dropped only afterwards.
        object->InvokeEvent(kWillDestroyEvent);
        GetEventManager().RemoveEventList(object->m_EventIndex);
        object->m_EventIndex = nullptr;
    }
    if (s_IDToPointer != nullptr)
        s_IDToPointer->Erase(object->m_InstanceID);
    s_UnregisterCount.fetch_add(1, std::memory_order_relaxed);
    // Cleared last, because the erase above needs the ID.
    object->m_InstanceID = 0;
}

// Does not touch the map: an object still registered would leave a dangling pointer there.
void Object::DestroyAndFree(Object* object)
{
    FreeObjectMemory(object, object->GetMemoryLabel());
}

// The same two steps as UnloadObjectInternal, but without taking the creation lock.
void Object::DeleteUnlocked(Object* object)
{
    if (object == nullptr)
        return;
    UnregisterInstance(object);
    DestroyAndFree(object);
}

// A miss can load the object from a file, so use IDToPointerNoLoad to ask only whether it is in
// memory.
Object* Object::IDToPointer(int32_t instanceID)
{
    if (s_IDToPointer != nullptr)
    {
        if (Object* object = s_IDToPointer->Find(instanceID))
            return object;
    }
    // ReadObjectFromAssetFiles with its two tests swapped: misses of run-time and file IDs come
    // mixed, so the sign is tested only once a manager could load the ID.
    AssetFileManagerInterface* manager = GetInstalledAssetFileManager();
    // An ID such as -12 ends as null without the manager being asked, while 4200 is passed on for
    // loading.
    if (manager != nullptr && instanceID > 0)
        return manager->LoadObjectOnMainThread(instanceID);
    return nullptr;
}

// Reads the map without the lock, so it belongs on the main thread or under a lock the caller
// holds.
Object* Object::IDToPointerNoLoad(int32_t instanceID)
{
    return s_IDToPointer != nullptr ? s_IDToPointer->Find(instanceID) : nullptr;
}

void Object::PrefetchInstanceID(int32_t instanceID)
{
    if (s_IDToPointer != nullptr)
        s_IDToPointer->Prefetch(instanceID);
}

size_t Object::GetLoadedObjectCount()
{
    return s_IDToPointer != nullptr ? s_IDToPointer->Size() : 0;
}

// The lock covers only the lookup; it does not keep the returned object alive.
Object* Object::LockedIDToPointer(int32_t instanceID)
{
    ObjectCreationLock lock;
    return IDToPointerNoLoad(instanceID);
}

Object* Object::IDToPointerThreadSafe(int32_t instanceID)
{
    if (Thread::CurrentThreadIsMainThread())
    {
        if (instanceID == 0)
            return nullptr;
        Object* object = IDToPointerNoLoad(instanceID);
        if (object != nullptr)
            return object;
        AssetFileManagerInterface* manager = GetInstalledAssetFileManager();
        if (instanceID > 0 && manager != nullptr)
            return manager->LoadObjectOnMainThread(instanceID);
        return nullptr;
    }

    // Other threads hold the lock just for the lookup and have released it before they wait or
    // read a file.
    Object* object = LockedIDToPointer(instanceID);
    AssetFileManagerInterface* manager = GetInstalledAssetFileManager();
    // Run-time objects cannot be read from files.
    if (instanceID <= 0 || manager == nullptr)
        return object;
    // An object read on the main thread is in the map before its data: hand it out once read.
    if (object != nullptr && manager->WaitForMainThreadRead(instanceID))
        object = LockedIDToPointer(instanceID);
    // Null covers both an ID that was not in the map and an object that had left it by the second
    // lookup.
    return object != nullptr ? object : manager->ReadObject(instanceID);
}

// Loaded IDs become 0 and the rest stay at their positions; the array is not compacted.
void Object::ClearLoadedInstanceIDs(int32_t* instanceIDs, int32_t count)
{
    if (instanceIDs == nullptr || s_IDToPointer == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        if (s_IDToPointer->Contains(instanceIDs[i]))
            instanceIDs[i] = 0;
    }
}

namespace
{
// Appends what take(ID, object) gives for every live object derived from classID (when result is
// given), optionally sorting the appended part; returns how many objects matched.
template<typename T, typename Take>
int32_t CollectDerivedObjects(const InstanceIDMap* map, int32_t classID, dynamic_array<T>* result, bool sort, Take take)
{
    if (map == nullptr)
        return 0;
    // Kept as an index, not an iterator, because push_back may reallocate the array.
    size_t first = result != nullptr ? result->size() : 0;
    int32_t count = 0;
    map->ForEachOfClass([classID](int32_t entryClassID) { return Object::IsDerivedFromClassID(entryClassID, classID); },
                        [&](int32_t id, Object* object) {
        if (object == nullptr)
            return;
        ++count;
        if (result != nullptr)
            result->push_back(take(id, object));
    });
    if (result != nullptr && sort && count > 0)
        std::sort(result->begin() + first, result->end());
    return count;
}
}

// With a null result the matches are only counted. Address order can differ from run to run;
// FindAllDerivedObjects sorts by ID instead.
int32_t Object::FindObjectsOfType(int32_t classID, dynamic_array<Object*>* result, bool sortByAddress)
{
    return CollectDerivedObjects(s_IDToPointer, classID, result, sortByAddress, [](int32_t, Object* object) { return object; });
}

int32_t Object::FindAllDerivedObjects(int32_t classID, dynamic_array<int32_t>* result, bool sortByID)
{
    return CollectDerivedObjects(s_IDToPointer, classID, result, sortByID, [](int32_t id, Object*) { return id; });
}

namespace
{
// Sorts by ID with three counting passes of 11 bits (a pass whose digit all keys share is
// skipped): a level's tens of thousands of game objects sort several times faster than by
// comparison.
void RadixSortByID(Object::WithID* begin, size_t count)
{
    // For few entries, clearing and summing 2048 counters per pass would cost more than a
    // comparison sort. This path uses WithID's own ordering, which must agree with the ID order
    // below.
    if (count < 256)
    {
        std::sort(begin, begin + count);
        return;
    }
    dynamic_array<Object::WithID> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(count);
    Object::WithID* from = begin;
    Object::WithID* to = scratch.data();
    // Flipping the sign bit makes unsigned order match signed order: -12 becomes 0x7FFFFFF4 and 4
    // becomes 0x80000004.
    const auto key = [](const Object::WithID& entry) { return (uint32_t)entry.instanceID ^ 0x80000000u; };
    // The shifts are 0, 11 and 22, lowest digit first; the last digit has only the 10 bits that
    // remain.
    for (int shift = 0; shift < 32; shift += 11)
    {
        size_t counts[2048] = {};
        for (size_t i = 0; i < count; ++i)
            ++counts[(key(from[i]) >> shift) & 2047u];
        // If the first key's bucket holds all keys, the pass would move nothing. Skipping the swap
        // too keeps from on the current data.
        if (counts[(key(from[0]) >> shift) & 2047u] == count)
            continue;
        // Turns the counts into start positions: 3, 0, 2 become 0, 3, 3.
        size_t offset = 0;
        for (size_t& bucket : counts)
        {
            const size_t n = bucket;
            bucket = offset;
            offset += n;
        }
        // Going front to back keeps entries with equal digits in their order, on which the later
        // passes depend.
        for (size_t i = 0; i < count; ++i)
            to[counts[(key(from[i]) >> shift) & 2047u]++] = from[i];
        std::swap(from, to);
    }
    // After an odd number of executed passes the sorted entries are in the scratch array.
    if (from != begin)
        std::copy(from, from + count, begin);
}
} // namespace

int32_t Object::FindAllDerivedObjectsWithIDs(int32_t classID, dynamic_array<WithID>* result)
{
    const size_t first = result != nullptr ? result->size() : 0;
    const int32_t count = CollectDerivedObjects(s_IDToPointer, classID, result, false,
                                                [](int32_t id, Object* object) { return WithID{id, object}; });
    // Sorts only the new entries; what the array held before stays in front.
    if (result != nullptr && result->size() > first)
        RadixSortByID(result->data() + first, result->size() - first);
    return count;
}

// The counter only ever moves down: from -10 it jumps to -10000, so the next ID is -10002, while a
// counter at -12000 stays.
void Object::AdvanceRuntimeInstanceIDCounter()
{
    ObjectCreationLock lock;
    if (s_LowestInstanceID > kRuntimeInstanceIDFloor)
        s_LowestInstanceID = kRuntimeInstanceIDFloor;
}

// The next run-time ID is 2 below the returned value.
int32_t Object::GetRuntimeInstanceIDCounter()
{
    ObjectCreationLock lock;
    return s_LowestInstanceID;
}

// --- Free functions ---

void LockObjectCreation()
{
    // For a caller that creates or registers a batch through the NoLock paths; each call needs its
    // own UnlockObjectCreation.
    GetObjectCreationMutex().Lock();
}

void UnlockObjectCreation()
{
    GetObjectCreationMutex().Unlock();
}

Object* ReadObjectFromAssetFiles(int32_t instanceID)
{
    // Run-time objects cannot be reloaded.
    if (instanceID <= 0)
        return nullptr;
    // Goes straight to the manager without searching the map first, unlike IDToPointer.
    AssetFileManagerInterface* manager = GetInstalledAssetFileManager();
    return manager != nullptr ? manager->LoadObjectOnMainThread(instanceID) : nullptr;
}

// Answers without loading: the object is either in memory or known to the manager as stored.
bool IsObjectAvailable(int32_t instanceID)
{
    if (Object::IDToPointerNoLoad(instanceID) != nullptr)
        return true;
    AssetFileManagerInterface* manager = GetInstalledAssetFileManager();
    return manager != nullptr && instanceID != 0 && manager->IsObjectStored(instanceID);
}

void UnloadObjectInternal(Object* object)
{
    if (object == nullptr)
        return;
    // Held until the memory is freed, so a lookup under the lock on another thread finds either a
    // registered object or nothing.
    ObjectCreationLock lock;
    // Destroy events run with the (recursive) lock held; they may create or delete objects.
    Object::UnregisterInstance(object);
    Object::DestroyAndFree(object);
}

void DeleteObjectInternal(Object* object)
{
    if (object == nullptr)
        return;
    // The manager is told while the object still has its ID, because unregistering sets the ID to
    // 0.
    if (object->IsPersistent())
    {
        AssetFileManagerInterface* manager = GetInstalledAssetFileManager();
        if (manager != nullptr)
            manager->MakeObjectUnpersistent(object->GetInstanceID(), 1);
        object->SetPersistent(false);
    }
    UnloadObjectInternal(object);
}

// Works from the ID alone, so the manager is told even if the object is not loaded; the unload
// then receives null and does nothing.
void DeleteLoadedObjectByID(int32_t instanceID)
{
    AssetFileManagerInterface* manager = GetInstalledAssetFileManager();
    if (manager != nullptr)
        manager->MakeObjectUnpersistent(instanceID, 0);
    UnloadObjectInternal(Object::IDToPointerNoLoad(instanceID));
}

// The deletion functions above do not read this flag, so a caller that must honour it has to ask.
// Relaxed access makes the flag itself atomic but orders no other memory.
void SetDisableImmediateDestruction(bool disable)
{
    s_DisableImmediateDestruction.store(disable, std::memory_order_relaxed);
}

bool GetDisableImmediateDestruction()
{
    return s_DisableImmediateDestruction.load(std::memory_order_relaxed);
}
