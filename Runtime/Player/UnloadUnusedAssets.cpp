#include "Runtime/Player/UnloadUnusedAssets.h"

#include <unordered_map>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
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

    void BuildList()
    {
        // The map changes only under the creation lock.
        LockObjectCreation();
        const InstanceIDMap* map = Object::GetInstanceIDMap();
        if (map != nullptr)
        {
            m_Objects.reserve(map->Size());
            // Megabytes of fresh pages for a level, about to be written through.
            SystemPopulatePages(m_Objects.data(), m_Objects.capacity() * sizeof(ObjectEntry));
            map->ForEach([&](int32_t, Object* object) {
                if (object == nullptr)
                    return;
                uint32_t word = (uint32_t)object->GetClassID() & kClassIDMask;
                if (object->IsPersistent())
                    word |= kPersistentBit;
                m_Objects.push_back(ObjectEntry{object, word});
            });
        }
        UnlockObjectCreation();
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
        for (size_t i = 0; i < m_Objects.size();)
        {
            ObjectEntry& entry = m_Objects[i];
            const int32_t classID = (int32_t)(entry.word & kClassIDMask);
            // Scene game objects and transforms are never unloaded here.
            if ((entry.word & kPersistentBit) == 0 && (classID == ClassID_GameObject || classID == ClassID_Transform))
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
