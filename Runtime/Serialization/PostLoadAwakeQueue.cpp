#include "Runtime/Serialization/PostLoadAwakeQueue.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/LoadedObjectConsistency.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
std::atomic<PostLoadAwakeQueue::ExecutionOrderFunction> s_ExecutionOrder{nullptr};
std::atomic<PostLoadAwakeQueue::ThreadedReadFinisher> s_ThreadedReadFinisher{nullptr};

enum : int32_t
{
    kGameObjectClassID = 1,
    kComponentClassID = 2,
    kGameManagerClassID = 9,
    kRigidbody2DClassID = 50,
    kRigidbodyClassID = 54,
    kAnimatorClassID = 95,
    kTerrainDataClassID = 156,
};

int32_t ExecutionOrderOf(int32_t instanceID)
{
    PostLoadAwakeQueue::ExecutionOrderFunction function = s_ExecutionOrder.load(std::memory_order_acquire);
    return function != nullptr ? function(instanceID) : 0;
}
} // namespace

void PostLoadAwakeQueue::SetExecutionOrderFunction(ExecutionOrderFunction function)
{
    s_ExecutionOrder.store(function, std::memory_order_release);
}

void PostLoadAwakeQueue::SetThreadedReadFinisher(ThreadedReadFinisher function)
{
    s_ThreadedReadFinisher.store(function, std::memory_order_release);
}

PostLoadAwakeQueue::PostLoadAwakeQueue(MemoryLabel label)
{
    for (dynamic_array<Item>& list : m_Lists)
        list = dynamic_array<Item>(label);
}

int PostLoadAwakeQueue::ListForClassID(int32_t classID)
{
    if (classID == kAnimatorClassID)
        return 4;
    if (classID == kMonoBehaviourClassID)
        return 6;
    if (classID == kTerrainDataClassID)
        return 5;
    if (classID == kRigidbody2DClassID || classID == kRigidbodyClassID)
        return 2;
    if (classID == kGameObjectClassID || Object::IsDerivedFromClassID(classID, kComponentClassID))
        return 3;
    if (Object::IsDerivedFromClassID(classID, kGameManagerClassID))
        return 0;
    return 1;
}

void PostLoadAwakeQueue::Reserve(size_t count)
{
    for (int list = 1; list < kListCount; ++list)
        m_Lists[list].reserve(count);
}

void PostLoadAwakeQueue::Add(Object& object)
{
    m_Registered = false;
    const int32_t classID = object.GetClassID();
    m_Lists[ListForClassID(classID)].push_back(Item{&object, object.GetInstanceID(), classID});
}

void PostLoadAwakeQueue::Add(Object& object, int32_t instanceID, int32_t classID)
{
    m_Registered = false;
    m_Lists[ListForClassID(classID)].push_back(Item{&object, instanceID, classID});
}

size_t PostLoadAwakeQueue::Size() const
{
    size_t size = 0;
    for (const dynamic_array<Item>& list : m_Lists)
        size += list.size();
    return size;
}

void PostLoadAwakeQueue::SortByInstanceID(int list)
{
    std::sort(m_Lists[list].begin(), m_Lists[list].end(),
              [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
}

namespace
{
// Items this far ahead have their map slot and object fetched while the current one wakes.
constexpr size_t kPrefetchAhead = 8;

void PrefetchItem(const dynamic_array<PostLoadAwakeQueue::Item>& items, size_t i, bool slotToo)
{
    if (i + kPrefetchAhead < items.size())
    {
        const PostLoadAwakeQueue::Item& ahead = items[i + kPrefetchAhead];
        if (slotToo)
            Object::PrefetchInstanceID(ahead.instanceID);
        // A destroyed object's address is still safe to prefetch. The steps read past the first
        // line (a transform's links and pose lie in its third and fourth).
        const char* object = reinterpret_cast<const char*>(ahead.object);
        for (size_t line = 0; line < 4; ++line)
            __builtin_prefetch(object + 64 * line);
    }
}
} // namespace

bool PostLoadAwakeQueue::PointersStillLive() const
{
    return m_Registered && Object::GetUnregisterCount() == m_RegisteredAt;
}

Object* PostLoadAwakeQueue::LiveObject(const Item& item, bool load) const
{
    if (PointersStillLive())
        return item.object;
    return load ? Object::IDToPointer(item.instanceID) : Object::IDToPointerNoLoad(item.instanceID);
}

void PostLoadAwakeQueue::AwakeItems(int list, int32_t mode)
{
    // By ID once any object has left the map: an earlier post-load step may have replaced or
    // destroyed the object.
    for (size_t i = 0; i < m_Lists[list].size(); ++i)
    {
        PrefetchItem(m_Lists[list], i, !PointersStillLive());
        Object* object = LiveObject(m_Lists[list][i], true);
        if (object != nullptr)
            object->PostLoad(mode);
    }
}

void PostLoadAwakeQueue::CheckItems(int list, int32_t mode)
{
    if ((mode & kPostLoadReadFromFileBit) == 0)
        return;
    for (size_t i = 0; i < m_Lists[list].size(); ++i)
    {
        PrefetchItem(m_Lists[list], i, !PointersStillLive());
        Item& item = m_Lists[list][i];
        if (item.consistencyChecked)
            continue;
        item.consistencyChecked = true;
        // Without loading: an earlier check may have destroyed the object.
        if (Object* object = LiveObject(item, false))
            CheckLoadedObjectConsistency(*object);
    }
}

void PostLoadAwakeQueue::FinishThreadedReads(int32_t mode)
{
    ThreadedReadFinisher finish = s_ThreadedReadFinisher.load(std::memory_order_acquire);
    if ((mode & kPostLoadFromLoadingThreadBit) == 0 || finish == nullptr)
        return;
    // Only script components leave work to the main thread. By ID: finishing one may run script
    // code that destroys another.
    const dynamic_array<Item>& scripts = m_Lists[kScriptList];
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        if (Object* object = LiveObject(scripts[i], false))
            finish(*object);
    }
}

void PostLoadAwakeQueue::AwakeAll(int32_t mode)
{
    FinishThreadedReads(mode);
    dynamic_array<Item>& scripts = m_Lists[kScriptList];
    if (scripts.size() > 1)
    {
        struct Keyed
        {
            int32_t order;
            Item item;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(scripts.size());
        for (const Item& item : scripts)
            keyed.push_back(Keyed{ExecutionOrderOf(item.instanceID), item});
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.order != b.order)
                return a.order < b.order;
            return a.item.instanceID > b.item.instanceID;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            scripts[i] = keyed[i].item;
    }
    // Every object is repaired before any wakes (a component re-added to its game object's list
    // before the game object activates them).
    for (int list = 0; list < kListCount; ++list)
        CheckItems(list, mode);
    for (int list = 0; list < kListCount; ++list)
        AwakeItems(list, mode);
}

void PostLoadAwakeQueue::AwakeAllSortedByInstanceID(int32_t mode)
{
    for (int list = 0; list < kListCount; ++list)
        SortByInstanceID(list);
    FinishThreadedReads(mode);
    for (int list = 0; list < kListCount; ++list)
        CheckItems(list, mode);
    for (int list = 0; list < kListCount; ++list)
        AwakeItems(list, mode);
}

void PostLoadAwakeQueue::AwakeList(int list, int32_t mode)
{
    SortByInstanceID(list);
    CheckItems(list, mode);
    AwakeItems(list, mode);
}

void PostLoadAwakeQueue::ClearList(int list)
{
    m_Lists[list].clear(); // frees the storage
}

void PostLoadAwakeQueue::ClearAll()
{
    for (int list = 0; list < kListCount; ++list)
        ClearList(list);
    m_Registered = false;
}

void PostLoadAwakeQueue::RegisterObjects()
{
    LockObjectCreation();
    size_t count = 0;
    for (const dynamic_array<Item>& list : m_Lists)
        count += list.size();
    Object::ReserveInstanceIDsNoLock(count);
    const size_t before = Object::GetLoadedObjectCount();
    for (dynamic_array<Item>& list : m_Lists)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            // Registering reads the object's class and writes its map slot: the objects and slots
            // ahead are fetched meanwhile (the map was sized above, so the slots stay put).
            if (i + kPrefetchAhead < list.size())
            {
                __builtin_prefetch(list[i + kPrefetchAhead].object);
                Object::PrefetchInstanceID(list[i + kPrefetchAhead].instanceID);
            }
            Item& item = list[i];
            Object::RegisterInstanceIDNoLock(item.object);
            item.classID = item.object->GetClassID();
        }
    }
    // An ID already in the map keeps its first object: then the queued pointers are not all the
    // map's, and every step looks its objects up by ID.
    m_Registered = Object::GetLoadedObjectCount() == before + count;
    m_RegisteredAt = Object::GetUnregisterCount();
    UnlockObjectCreation();
}
