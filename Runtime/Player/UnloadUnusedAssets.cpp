#include "Runtime/Player/UnloadUnusedAssets.h"

#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/SystemMalloc.h"
#include "Runtime/Foundation/TimeHelper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptLiveness.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"

namespace
{
// One word per tracked object: the class ID and two flags.
constexpr uint32_t kClassIDMask = (1u << 29) - 1;
constexpr uint32_t kReachedBit = 1u << 29;
constexpr uint32_t kPersistentBit = 1u << 30;
// Positive IDs below this are indexed by a flat table.
constexpr int32_t kDirectIndexLimit = 64000;

std::unordered_map<int32_t, int32_t>& KeptObjects()
{
    static std::unordered_map<int32_t, int32_t> s_Kept;
    return s_Kept;
}

// Reached but never visited: they reference nothing the pass must keep.
bool IsLeafClass(int32_t classID)
{
    switch (classID)
    {
    case ClassID_Texture:
    case ClassID_Texture2D:
    case ClassID_Mesh:
    case ClassID_MonoScript:
    case ClassID_Texture3D:
    case 158:
    case ClassID_TagManager:
    case ClassID_RenderTexture:
    case ClassID_Cubemap:
    case ClassID_ScriptMapper:
    case ClassID_AssetBundle:
    case ClassID_ResourceManager:
    case ClassID_NetworkManager:
    case ClassID_PreloadData:
        return true;
    default:
        return false;
    }
}

bool IsDontSave(const Object& object)
{
    return (object.GetHideFlags() & kDontSave) != 0;
}

struct ObjectEntry
{
    Object* object;
    uint32_t word;
};

class UnloadState : public ReferenceRemapFunctor
{
public:
    dynamic_array<ObjectEntry> m_Objects = dynamic_array<ObjectEntry>(kMemGarbageCollector);
    dynamic_array<int32_t> m_Direct = dynamic_array<int32_t>(kMemGarbageCollector);
    std::unordered_map<int32_t, int32_t> m_Hashed{32};
    dynamic_array<int32_t> m_Stack = dynamic_array<int32_t>(kMemGarbageCollector);
    ScriptLivenessCalculation m_Liveness;
    bool m_IncludeManaged = false;
    // The list was made without the scene's game objects and transforms, in SelectRoots' order.
    bool m_HierarchyDropped = false;

    int32_t Lookup(int32_t instanceID) const
    {
        if (instanceID > 0 && instanceID < (int32_t)m_Direct.size())
            return m_Direct[(size_t)instanceID];
        auto found = m_Hashed.find(instanceID);
        return found != m_Hashed.end() ? found->second : -1;
    }

    void ReachIndex(int32_t index)
    {
        uint32_t& word = m_Objects[(size_t)index].word;
        if ((word & kReachedBit) != 0)
            return;
        word |= kReachedBit;
        if (!IsLeafClass((int32_t)(word & kClassIDMask)))
            m_Stack.push_back(index);
    }

    void Reach(int32_t instanceID)
    {
        const int32_t index = Lookup(instanceID);
        if (index >= 0)
            ReachIndex(index);
    }

    int32_t Remap(int32_t instanceID, uint32_t) override
    {
        Reach(instanceID);
        return instanceID;
    }

    static ObjectEntry EntryFor(Object& object)
    {
        uint32_t word = (uint32_t)object.GetClassID() & kClassIDMask;
        if (object.IsPersistent())
            word |= kPersistentBit;
        return ObjectEntry{&object, word};
    }

    // Scene game objects and transforms are never unloaded here.
    static bool IsSceneHierarchy(uint32_t word)
    {
        const int32_t classID = (int32_t)(word & kClassIDMask);
        return (word & kPersistentBit) == 0 && (classID == ClassID_GameObject || classID == ClassID_Transform);
    }

    void BuildList()
    {
        // The map changes only under the creation lock.
        LockObjectCreation();
        const InstanceIDMap* map = Object::GetInstanceIDMap();
        if (map != nullptr)
        {
            m_HierarchyDropped = ListOnWorkers(*map);
            if (!m_HierarchyDropped)
            {
                m_Objects.clear();
                m_Objects.reserve(map->Size());
                // Megabytes of fresh pages for a level, about to be written through.
                SystemPopulatePages(m_Objects.data(), map->Size() * sizeof(ObjectEntry));
                map->ForEach([&](int32_t, Object* object) {
                    if (object != nullptr)
                        m_Objects.push_back(EntryFor(*object));
                });
            }
        }
        UnlockObjectCreation();
    }

    // The list SelectRoots would leave, the map's bucket ranges walked on the job workers: after a
    // level load there are 100,000 objects scattered in memory, almost all of them the scene's game
    // objects and transforms, which only the walk reads. Each range writes the other entries from
    // its first bucket's index (its objects are fewer than its buckets), with their places among the
    // range's objects; with each range's count of objects, those become places in the whole list,
    // and the entries are put in the order SelectRoots' removals leave. The caller holds the
    // creation lock, so the map stays as it is; false (nothing listed) when the work is not worth
    // handing out.
    bool ListOnWorkers(const InstanceIDMap& map)
    {
        JobScheduler* scheduler = GetJobScheduler();
        const size_t buckets = map.BucketCount();
        if (scheduler == nullptr || scheduler->GetWorkerCount() == 0 || buckets > (size_t)INT32_MAX)
            return false;
        const int ranges = scheduler->GetRangeJobCount((int)buckets, kBucketsPerRange);
        if (ranges < 2)
            return false;
        ListWalk walk{&map, buckets, ranges, dynamic_array<RangeCounts>(kMemTempAlloc), nullptr, nullptr};
        walk.counts.resize_initialized((size_t)ranges, RangeCounts{});
        // Room for a whole bucket array: only the pages of the entries written are touched.
        m_Objects.reserve(buckets);
        dynamic_array<int32_t> places(kMemTempAlloc);
        places.resize_uninitialized(buckets);
        m_Objects.resize_uninitialized(buckets);
        walk.out = m_Objects.data();
        walk.places = places.data();
        if (!RunRanges(*scheduler, &ListWalk::Fill, walk))
            return false;

        size_t kept = 0;
        size_t before = 0;
        for (int range = 0; range < ranges; ++range)
        {
            const size_t first = walk.First(range);
            for (size_t i = 0; i < walk.counts[(size_t)range].kept; ++i, ++kept)
            {
                m_Objects[kept] = m_Objects[first + i];
                places[kept] = places[first + i] + (int32_t)before;
            }
            before += walk.counts[(size_t)range].objects;
        }
        std::vector<int32_t> order;
        OrderKeptAsSwapRemoval(places.data(), kept, order);
        std::vector<ObjectEntry> entries(m_Objects.begin(), m_Objects.begin() + (ptrdiff_t)kept);
        for (size_t i = 0; i < order.size(); ++i)
            m_Objects[i] = entries[(size_t)order[i]];
        m_Objects.resize_uninitialized(kept);
        return true;
    }

    // Bucket ranges of this size at least: fewer buckets cost less to walk than to hand out.
    static constexpr int kBucketsPerRange = 16384;

    struct RangeCounts
    {
        size_t objects = 0;
        size_t kept = 0;
    };

    struct ListWalk
    {
        const InstanceIDMap* map;
        size_t buckets;
        int ranges;
        dynamic_array<RangeCounts> counts;
        ObjectEntry* out;
        // Beside each written entry: its place among its range's objects.
        int32_t* places;

        size_t First(int range) const { return (size_t)((uint64_t)buckets * (uint64_t)range / (uint64_t)ranges); }

        static void Fill(void* self, int32_t begin, int32_t end)
        {
            ListWalk& walk = *static_cast<ListWalk*>(self);
            for (int32_t range = begin; range < end; ++range)
            {
                const size_t first = walk.First(range);
                int32_t place = 0;
                size_t written = 0;
                auto visit = [&](int32_t, Object* object) {
                    if (object == nullptr)
                        return;
                    const ObjectEntry entry = EntryFor(*object);
                    if (!IsSceneHierarchy(entry.word))
                    {
                        walk.out[first + written] = entry;
                        walk.places[first + written] = place;
                        ++written;
                    }
                    ++place;
                };
                walk.map->ForEachInBuckets(first, walk.First(range + 1), visit);
                walk.counts[(size_t)range] = RangeCounts{(size_t)place, written};
            }
        }
    };

    // One range of the walk a job; false when no job group could be opened.
    static bool RunRanges(JobScheduler& scheduler, JobRangeFunction function, ListWalk& walk)
    {
        const JobGroupID group = scheduler.BeginGroup(walk.ranges);
        if (group < 0)
            return false;
        const bool submitted = scheduler.SubmitJobRange(group, function, &walk, walk.ranges, 1);
        scheduler.WaitForGroup(group);
        return submitted;
    }

    bool IsRoot(const ObjectEntry& entry) const
    {
        Object& object = *entry.object;
        const int32_t classID = (int32_t)(entry.word & kClassIDMask);
        if ((entry.word & kPersistentBit) != 0)
            return classID == ClassID_AssetBundle || IsDontSave(object);
        if (classID == ClassID_MonoBehaviour)
            return static_cast<MonoBehaviour&>(object).GetScriptInstanceID() != 0 || IsDontSave(object);
        return Object::IsDerivedFromClassID(classID, ClassID_Component) || classID == ClassID_AssetBundle ||
               IsDontSave(object);
    }

    void SelectRoots()
    {
        if (m_HierarchyDropped)
        {
            for (size_t i = 0; i < m_Objects.size(); ++i)
                if (IsRoot(m_Objects[i]))
                    ReachIndex((int32_t)i);
            return;
        }
        for (size_t i = 0; i < m_Objects.size();)
        {
            ObjectEntry& entry = m_Objects[i];
            if (IsSceneHierarchy(entry.word))
            {
                entry = m_Objects.back();
                m_Objects.pop_back();
                continue;
            }
            if (IsRoot(entry))
                ReachIndex((int32_t)i);
            ++i;
        }
    }

    void BuildIndex()
    {
        int32_t largest = 0;
        for (const ObjectEntry& entry : m_Objects)
            if ((entry.word & kReachedBit) == 0)
                largest = std::max(largest, entry.object->GetInstanceID());
        const bool direct = largest < kDirectIndexLimit;
        if (direct)
            m_Direct.resize_initialized((size_t)largest + 1, -1);
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            const ObjectEntry& entry = m_Objects[i];
            if ((entry.word & kReachedBit) != 0)
                continue;
            const int32_t id = entry.object->GetInstanceID();
            if (direct && id > 0)
                m_Direct[(size_t)id] = (int32_t)i;
            else
                m_Hashed[id] = (int32_t)i;
        }
    }

    void ReachManagers()
    {
        ManagerContext& context = GetManagerContext();
        for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            if (Object* manager = context.m_Managers[slot])
                Reach(manager->GetInstanceID());
        for (const auto& kept : KeptObjects())
            Reach(kept.first);
    }

    void VisitObjectReferences(int32_t index)
    {
        Object& object = *m_Objects[(size_t)index].object;
        const int32_t classID = (int32_t)(m_Objects[(size_t)index].word & kClassIDMask);
        switch (classID)
        {
        case ClassID_GameObject:
        {
            // IDs only: a reference that is not loaded names nothing this pass tracks.
            GameObject& gameObject = static_cast<GameObject&>(object);
            for (ComponentPair& pair : gameObject.GetComponentContainerInternal())
                Reach(pair.component.GetInstanceID());
            return;
        }
        case ClassID_Transform:
        {
            Transform& transform = static_cast<Transform&>(object);
            Reach(transform.GetGameObjectLink().GetInstanceID());
            for (auto& child : transform.GetChildrenInternal())
                Reach(child.GetInstanceID());
            Reach(transform.GetFatherLinkInternal().GetInstanceID());
            return;
        }
        case ClassID_MonoBehaviour:
            if (m_Liveness.IsActive())
            {
                MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
                Reach(behaviour.GetGameObjectLink().GetInstanceID());
                Reach(behaviour.GetScriptInstanceID());
                m_Liveness.FromBehaviour(behaviour);
                return;
            }
            break;
        default:
            break;
        }
        // Everything else through its transfer; for a script behaviour that includes its
        // serialized script fields.
        ReferenceRemapTransfer transfer(0, false, this);
        object.TransferEntry(transfer);
    }

    static void ReachFromManaged(int32_t instanceID, void* self) { static_cast<UnloadState*>(self)->Reach(instanceID); }

    void Mark()
    {
        ReachManagers();
        if (m_IncludeManaged && m_Liveness.Begin((int32_t)m_Objects.size(), &ReachFromManaged, this))
            m_Liveness.FromStatics();
        while (!m_Stack.empty())
        {
            const int32_t index = m_Stack.back();
            m_Stack.pop_back();
            VisitObjectReferences(index);
        }
        m_Liveness.End();
    }
};

float ElapsedMilliseconds(uint64_t start, uint64_t end)
{
    return (float)((double)AbsoluteTimeToNanoseconds(end - start) * 1e-9) * 1000.0f;
}
}

void OrderKeptAsSwapRemoval(const int32_t* places, size_t count, std::vector<int32_t>& order)
{
    order.clear();
    order.reserve(count);
    // A removed entry's place takes the last entry left: the last kept one, once the removed ones
    // after it have gone the same way. Places before the next kept one in order are removed ones.
    int64_t front = 0;
    int64_t back = (int64_t)count - 1;
    for (int64_t place = 0; front <= back; ++place)
        order.push_back((int32_t)(places[front] == place ? front++ : back--));
}

UnloadUnusedAssetsReport UnloadUnusedAssets(bool includeManagedReferences)
{
    UnloadUnusedAssetsReport report;
    const uint64_t start = GetAbsoluteTime();
    // Free temporary render textures are unused assets too.
    if (GetLevelLoadingHooks().releaseTemporaryRenderTextures != nullptr)
        GetLevelLoadingHooks().releaseTemporaryRenderTextures(0);
    // Cached text meshes may hold fonts and materials that are about to go.
    if (GetLevelLoadingHooks().flushTextMeshCache != nullptr)
        GetLevelLoadingHooks().flushTextMeshCache();
    const int32_t objectsBefore = (int32_t)Object::GetLoadedObjectCount();
    report.objectsBefore = objectsBefore;

    UnloadState state;
    state.m_IncludeManaged = includeManagedReferences;
    state.BuildList();
    state.SelectRoots();
    const uint64_t found = GetAbsoluteTime();
    state.BuildIndex();
    const uint64_t mapped = GetAbsoluteTime();
    state.Mark();
    const uint64_t marked = GetAbsoluteTime();

    if ((int32_t)Object::GetLoadedObjectCount() != objectsBefore)
    {
        report.loadedDuringRun = true;
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
    }

    std::vector<int32_t> unreached;
    if (state.m_Liveness.Failed())
    {
        // What scripts reach is unknown: unloading could free objects still in use.
        report.managedWalkFailed = true;
        ErrorString("UnloadUnusedAssets could not walk the script references; nothing was unloaded.");
    }
    else
    {
        std::vector<int32_t> behaviours;
        std::vector<int32_t> gameObjects;
        for (const ObjectEntry& entry : state.m_Objects)
        {
            if ((entry.word & kReachedBit) != 0)
                continue;
            const uint32_t classID = entry.word & kClassIDMask;
            // Stored game objects go after their components, as hierarchies are deleted.
            (classID == (uint32_t)ClassID_GameObject ? gameObjects : unreached).push_back(entry.object->GetInstanceID());
            if (classID == (uint32_t)ClassID_MonoBehaviour)
                behaviours.push_back(entry.object->GetInstanceID());
        }
        unreached.insert(unreached.end(), gameObjects.begin(), gameObjects.end());
        // The scripts' own step before unloading may destroy objects: look each one up again.
        for (int32_t id : behaviours)
            if (Object* behaviour = Object::IDToPointerNoLoad(id))
                static_cast<MonoBehaviour*>(behaviour)->DisableForUnload();
    }
    // Stored objects keep their file mapping, so they can be read again. The asset files' lock is
    // taken before the creation lock, the order loading takes them in.
    AssetFileManager* files = GetAssetFileManagerPtr();
    if (!unreached.empty())
    {
        if (files != nullptr)
            files->Lock();
        DeleteObjectsByInstanceID(unreached.data(), (int32_t)unreached.size());
        if (files != nullptr)
            files->Unlock();
    }
    const uint64_t deleted = GetAbsoluteTime();
    if (files != nullptr)
        files->UnloadUnusedStreams();
    // Modules that keep scenes of their own rebuild them once nothing uses them.
    GetGlobalCallbacks().afterUnusedAssetsUnload.Invoke();
    const uint64_t end = GetAbsoluteTime();

    report.objectsAfter = (int32_t)Object::GetLoadedObjectCount();
    report.unloaded = objectsBefore - report.objectsAfter;
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", report.unloaded,
                  report.objectsAfter);
    ConsolePrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                  "%f ms)\n\n",
                  ElapsedMilliseconds(start, end), ElapsedMilliseconds(start, found), ElapsedMilliseconds(found, mapped),
                  ElapsedMilliseconds(mapped, marked), ElapsedMilliseconds(marked, deleted));
    return report;
}

void InstallUnusedAssetUnload()
{
    // The queued form always includes the managed references.
    SetUnusedAssetUnloadFunction([] { UnloadUnusedAssets(true); });
}

AsyncOperation* StartUnloadUnusedAssetsOperation()
{
    return QueueUnusedAssetUnload();
}

void KeepObjectDuringAssetUnload(int32_t instanceID)
{
    if (instanceID != 0)
        ++KeptObjects()[instanceID];
}

void ReleaseObjectKeptDuringAssetUnload(int32_t instanceID)
{
    auto found = KeptObjects().find(instanceID);
    if (found != KeptObjects().end() && --found->second <= 0)
        KeptObjects().erase(found);
}
