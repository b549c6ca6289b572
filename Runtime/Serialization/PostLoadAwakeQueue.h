#pragma once
// A batch of objects whose post-load step is pending, woken in a fixed order of kinds: game
// managers, other assets, rigidbodies, game objects and components, animators, terrain data, and
// script components last by their scripts' execution order.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/MemoryManager.h"

class Object;

class PostLoadAwakeQueue
{
public:
    enum { kListCount = 7, kGroupCount = kListCount, kScriptList = 6 };

    struct Item
    {
        Object* object;
        int32_t instanceID;
        int32_t classID;
        // The loader's consistency step has run: objects read from files get it once before they
        // wake (AwakeList checks its list; AwakeAll the whole batch before any wakes).
        bool consistencyChecked = false;
    };

    // The execution order of a script component's script (0 without one); the script host installs it.
    using ExecutionOrderFunction = int32_t (*)(int32_t instanceID);
    static void SetExecutionOrderFunction(ExecutionOrderFunction function);
    // Finishes, on the main thread, the read of a script component read on a loading thread (its
    // script instance and script fields); the script host installs it. A batch integrated from a
    // loading thread runs it for every script component before any of its objects wakes.
    using ThreadedReadFinisher = void (*)(Object& object);
    static void SetThreadedReadFinisher(ThreadedReadFinisher function);

    explicit PostLoadAwakeQueue(MemoryLabel label);
    ~PostLoadAwakeQueue() { ClearAll(); }
    PostLoadAwakeQueue(const PostLoadAwakeQueue&) = delete;
    PostLoadAwakeQueue& operator=(const PostLoadAwakeQueue&) = delete;

    static int ListForClassID(int32_t classID);

    void Reserve(size_t count);
    void ReserveList(int list, size_t count) { m_Lists[list].reserve(m_Lists[list].size() + count); }
    void Add(Object& object);
    // The same with the object's instance and class IDs known already (the object is not read).
    void Add(Object& object, int32_t instanceID, int32_t classID);
    void AwakeAll(int32_t mode);
    void AwakeAllSortedByInstanceID(int32_t mode);
    void AwakeList(int list, int32_t mode);
    void ClearList(int list);
    void ClearAll();
    // Registers every queued object in the instance-ID map under the object-creation lock.
    void RegisterObjects();

    size_t GetListSize(int list) const { return m_Lists[list].size(); }
    const dynamic_array<Item>& GetList(int list) const { return m_Lists[list]; }
    const Item& GetItem(int list, size_t index) const { return m_Lists[list][index]; }
    size_t Size() const;

private:
    void AwakeItems(int list, int32_t mode);
    // The loader's consistency step on the list's unchecked objects, for modes of objects read
    // from files.
    void CheckItems(int list, int32_t mode);
    // The item's live object: the queued pointer while no object has left the instance-ID map
    // since the batch registered itself, else a look-up by ID (loading when asked).
    Object* LiveObject(const Item& item, bool load) const;
    bool PointersStillLive() const;
    // The finisher over the script list, for modes of objects read on a loading thread.
    void FinishThreadedReads(int32_t mode);
    void SortByInstanceID(int list);

    dynamic_array<Item> m_Lists[kListCount];
    // RegisterObjects put every queued object in the map itself (no ID was taken by another
    // object), when the map's unregister count was m_RegisteredAt.
    bool m_Registered = false;
    uint64_t m_RegisteredAt = 0;
};
