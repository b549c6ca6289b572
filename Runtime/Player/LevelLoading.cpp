#include "Runtime/Player/LevelLoading.h"

#include <algorithm>
#include <set>
#include <unordered_set>


#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/TimeHelper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"

namespace
{
struct LevelState
{
    // -1 until the start-up scene; negative after a bundle level loaded by name.
    int32_t loadedLevelIndex = -1;
    std::vector<int32_t> dontDestroyOnLoad;
    bool loadedLevelHasName = false;
    std::string loadedLevelName;
    // The bundle level ResolveLevelToLoad chose, named once its load completes.
    std::string pendingLevelName;
};
LevelState s_Level;
LevelLoadingHooks s_Hooks;

constexpr uint8_t kNoLightmap = 255;
constexpr uint8_t kFirstReservedLightmapIndex = 254;

// Collects every object an object names in its fields, and theirs, recursively.
class ReferenceCollector : public ReferenceRemapFunctor
{
public:
    explicit ReferenceCollector(std::unordered_set<Object*>& objects) : m_Objects(objects) {}

    void Add(Object* object)
    {
        std::vector<Object*> pending{object};
        while (!pending.empty())
        {
            Object* next = pending.back();
            pending.pop_back();
            if (next == nullptr || !m_Objects.insert(next).second)
                continue;
            m_Pending = &pending;
            ReferenceRemapTransfer transfer(0, false, this);
            next->TransferEntry(transfer);
            m_Pending = nullptr;
        }
    }

    int32_t Remap(int32_t instanceID, uint32_t) override
    {
        if (Object* object = Object::IDToPointerNoLoad(instanceID))
            m_Pending->push_back(object);
        return instanceID;
    }

private:
    std::unordered_set<Object*>& m_Objects;
    std::vector<Object*>* m_Pending = nullptr;
};

bool HasDontSaveFlag(Object& object)
{
    return (object.GetHideFlags() & kDontSave) != 0;
}


// The level file's objects are the scene, not assets: they lose their file mapping (so that their
// scripts run and the next level change destroys them) and the file is closed, unless a bundle
// keeps it open. With a lookup the objects are found through it (a loading thread's batch that is
// not registered yet) and else in the instance-ID map.
void UnloadLevelStream(const std::string& levelPath, Remapper::ObjectLookup lookup = nullptr, void* context = nullptr)
{
    AssetFileManager* files = GetAssetFileManagerPtr();
    if (files == nullptr)
        return;
    // One pass over the file's mapping: a level has tens of thousands of objects. Objects not in
    // memory and the level's managers keep theirs.
    // The keep test reads the object table: the creation lock is held, taken after the asset
    // files' lock as loading takes them.
    std::vector<int32_t> removed;
    removed.reserve(1024);
    files->Lock();
    LockObjectCreation();
    // An object that loses its mapping stops being persistent in the same visit: a second pass
    // over tens of thousands of objects would look each one up and miss the cache again.
    files->ClearInstanceIDMappingUnless(
        levelPath,
        [](int32_t, Object* object) {
            if (object == nullptr || Object::IsDerivedFromClassID(object->GetClassID(), ClassID_GameManager))
                return true;
            object->SetPersistent(false);
            return false;
        },
        removed, lookup, context);
    UnlockObjectCreation();
    files->Unlock();
    if (!files->IsExplicitlyLoadedStream(levelPath))
        files->UnloadStream(levelPath);
}

// A single load's last steps: OnLevelWasLoaded everywhere, the after-load callbacks, the clocks told.
void SendLevelWasLoaded(int32_t levelIndex)
{
    MessageData data;
    data.SetInt(levelIndex);
    SendMessageToEveryone(kOnLevelWasLoaded, data);
    GetGlobalCallbacks().afterLevelLoad.Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->NoteLevelLoaded();
}

// The batch's objects by ID, for the loading thread's unmapping; IDs outside it are looked up in
// the instance-ID map (the caller holds the creation lock). The unmapping asks in path-ID order,
// which is the order the file's IDs were handed out in: the entry after the last one found is
// tried before a search.
struct BatchLookup
{
    std::vector<Object::WithID> sorted;
    size_t next = 0;

    static Object* Find(int32_t instanceID, void* context)
    {
        BatchLookup& self = *static_cast<BatchLookup*>(context);
        const std::vector<Object::WithID>& sorted = self.sorted;
        if (self.next < sorted.size() && sorted[self.next].instanceID == instanceID)
            return sorted[self.next++].object;
        auto found = std::lower_bound(sorted.begin(), sorted.end(), Object::WithID{instanceID, nullptr});
        if (found != sorted.end() && found->instanceID == instanceID)
        {
            self.next = (size_t)(found - sorted.begin()) + 1;
            return found->object;
        }
        return Object::IDToPointerNoLoad(instanceID);
    }
};
} // namespace

void UnmapLoadedLevelStream(const std::string& levelPath, const PostLoadAwakeQueue& queue)
{
    BatchLookup lookup;
    lookup.sorted.reserve(queue.Size());
    // Each list is in reading order, which is mostly ID order already: each is sorted alone (a
    // look when it is in order) and merged into the lists before it.
    for (int list = 0; list < PostLoadAwakeQueue::kListCount; ++list)
    {
        const size_t start = lookup.sorted.size();
        for (const PostLoadAwakeQueue::Item& item : queue.GetList(list))
            lookup.sorted.push_back(Object::WithID{item.instanceID, item.object});
        const auto middle = lookup.sorted.begin() + (ptrdiff_t)start;
        if (!std::is_sorted(middle, lookup.sorted.end()))
            std::sort(middle, lookup.sorted.end());
        if (start > 0 && start < lookup.sorted.size() && *middle < *(middle - 1))
            std::inplace_merge(lookup.sorted.begin(), middle, lookup.sorted.end());
    }
    UnloadLevelStream(levelPath, &BatchLookup::Find, &lookup);
}

// --- Resolving ---

bool CanStreamedLevelBeLoadedByName(const std::string& name)
{
    AssetFileManager* files = GetAssetFileManagerPtr();
    return files != nullptr && !name.empty() && files->IsExplicitlyLoadedStream(FormatString("BuildPlayer-%s", name.c_str()));
}

bool ResolveLevelToLoad(const std::string& name, int32_t index, std::string& levelPath, std::string& sharedAssetsPath,
                        int32_t& resolvedIndex)
{
    levelPath.clear();
    sharedAssetsPath.clear();
    resolvedIndex = -1;
    BuildSettings* build = GetBuildSettingsPtr();
    if (index == -1)
    {
        if (CanStreamedLevelBeLoadedByName(name))
        {
            levelPath = FormatString("BuildPlayer-%s", name.c_str());
            sharedAssetsPath = FormatString("BuildPlayer-%s.sharedAssets", name.c_str());
            s_Level.pendingLevelName = name;
            return true;
        }
        if (build != nullptr)
            index = build->GetLevelIndex(name);
    }
    const std::string path = build != nullptr ? build->GetLevelFileName(index) : std::string();
    if (!path.empty() && IsFileCreated(path))
    {
        levelPath = path;
        resolvedIndex = index;
        sharedAssetsPath = FormatString("sharedassets%d.assets", (int)index);
        return true;
    }
    // A level asked for by index is named by the build settings; one that is there but whose file is
    // gone says so first (the data folder is damaged, the build is not).
    const std::string levelName = name.empty() && build != nullptr ? build->GetLevelName(index) : name;
    if (!path.empty())
        ErrorStringFormat("Level %d ('%s') couldn't be loaded: its file '%s' is missing from the data folder.",
                          (int)index, levelName.c_str(), path.c_str());
    ErrorStringFormat("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\n"
                      "To add a level to the build settings use the menu File->Build Settings...",
                      levelName.c_str(), (int)index);
    return false;
}

LevelLoadOperation* LoadBuiltLevelAsync(const std::string& name, int32_t index, bool additive, bool mustCompleteNextFrame)
{
    std::string levelPath;
    std::string sharedAssetsPath;
    int32_t resolvedIndex = -1;
    if (!ResolveLevelToLoad(name, index, levelPath, sharedAssetsPath, resolvedIndex))
        return nullptr;
    return LoadLevelAsync(levelPath, sharedAssetsPath, resolvedIndex, additive ? kLoadLevelAdditive : kLoadLevelSingle,
                          mustCompleteNextFrame);
}

// --- Level state ---

int32_t GetLoadedLevelIndex()
{
    return s_Level.loadedLevelIndex;
}

std::string GetLoadedLevelName()
{
    if (s_Level.loadedLevelIndex >= 0)
    {
        BuildSettings* build = GetBuildSettingsPtr();
        return build != nullptr ? build->GetLevelName(s_Level.loadedLevelIndex) : std::string();
    }
    return s_Level.loadedLevelHasName ? s_Level.loadedLevelName : std::string();
}

int32_t GetLevelCount()
{
    BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->GetLevelCount() : 0;
}

bool IsLoadingLevel()
{
    return GetPreloadManager().HasPendingWork();
}

bool CanLoadLevelByName(const std::string& name)
{
    BuildSettings* build = GetBuildSettingsPtr();
    return (build != nullptr && build->GetLevelIndex(name) != -1) || CanStreamedLevelBeLoadedByName(name);
}

void DontDestroyOnLoad(int32_t instanceID)
{
    s_Level.dontDestroyOnLoad.push_back(instanceID);
}

const std::vector<int32_t>& GetDontDestroyOnLoadList()
{
    return s_Level.dontDestroyOnLoad;
}

void InstallLevelApplicationHooks(ApplicationServiceHooks& hooks)
{
    hooks.getLevelCount = &GetLevelCount;
    hooks.keepAcrossLevelLoads = &DontDestroyOnLoad;
    hooks.getLoadedLevelIndex = &GetLoadedLevelIndex;
    hooks.getLoadedLevelName = &GetLoadedLevelName;
    hooks.isLoadingLevel = &IsLoadingLevel;
    hooks.canLoadLevelByName = &CanLoadLevelByName;
}

void ResetLevelState()
{
    s_Level.dontDestroyOnLoad.clear();
    s_Level.loadedLevelIndex = 0;
    s_Level.loadedLevelHasName = false;
    s_Level.loadedLevelName.clear();
    s_Level.pendingLevelName.clear();
}

LevelLoadingHooks& GetLevelLoadingHooks()
{
    return s_Hooks;
}

// --- Lightmaps ---

uint8_t ShiftLightmapIndex(uint8_t index, int32_t offset)
{
    if (index >= kFirstReservedLightmapIndex)
        return index;
    const int32_t shifted = (int32_t)index + offset;
    if (shifted < 0 || shifted >= kFirstReservedLightmapIndex)
        return kNoLightmap;
    return (uint8_t)shifted;
}

const char* GetLightmapsModeName(int32_t mode)
{
    static const char* const kNames[] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"};
    return mode >= 0 && mode < 4 ? kNames[mode] : "Unknown";
}

// An additive level brings its own LightmapSettings: its renderers' indices move past the current
// lightmaps, its lightmaps are appended, and the loaded manager goes (the current one stays).
void MergeAdditiveLevelLightmaps(PostLoadAwakeQueue& queue)
{
    const int list = PostLoadAwakeQueue::ListForClassID(ClassID_LightmapSettings);
    Object* loaded = nullptr;
    for (const PostLoadAwakeQueue::Item& item : queue.GetList(list))
    {
        if (item.classID == ClassID_LightmapSettings && item.object != nullptr)
        {
            loaded = item.object;
            break;
        }
    }
    if (loaded == nullptr)
        return;
    const LevelLoadingHooks& hooks = s_Hooks;
    Object* current = GetManagerContext().m_Managers[ManagerContext::kLightmapSettings];
    if (current == loaded)
        current = nullptr;
    if (hooks.getLightmapCount != nullptr && hooks.getLightmapCount(*loaded) > 0 && current != nullptr)
    {
        const int32_t currentMode = hooks.getLightmapsMode != nullptr ? hooks.getLightmapsMode(*current) : 0;
        const int32_t loadedMode = hooks.getLightmapsMode != nullptr ? hooks.getLightmapsMode(*loaded) : 0;
        if (currentMode != loadedMode)
            WarningStringFormat("The loaded level has a different lightmaps mode than the current one. "
                                "Current: %s. Loaded: %s. Will use: %s.",
                                GetLightmapsModeName(currentMode), GetLightmapsModeName(loadedMode),
                                GetLightmapsModeName(currentMode));
        const int32_t offset = hooks.getLightmapCount(*current);
        if (offset > 0)
        {
            // Terrains shift their own lightmap indices; their script is looked up once, when needed.
            Object* terrainScript = nullptr;
            bool terrainLookedUp = false;
            for (int l = 0; l < PostLoadAwakeQueue::kListCount; ++l)
            {
                for (const PostLoadAwakeQueue::Item& item : queue.GetList(l))
                {
                    if (item.object == nullptr)
                        continue;
                    uint8_t index = 0;
                    if (hooks.getRendererLightmapIndex != nullptr && hooks.setRendererLightmapIndex != nullptr &&
                        Object::IsDerivedFromClassID(item.classID, ClassID_Renderer) &&
                        hooks.getRendererLightmapIndex(*item.object, index))
                    {
                        const uint8_t shifted = ShiftLightmapIndex(index, offset);
                        if (shifted != index)
                            hooks.setRendererLightmapIndex(*item.object, shifted);
                    }
                    else if (item.classID == ClassID_MonoBehaviour)
                    {
                        if (!terrainLookedUp)
                        {
                            terrainScript = GetBuiltinResourceManager().GetResource(ClassID_MonoScript, "Terrain");
                            terrainLookedUp = true;
                        }
                        if (terrainScript != nullptr &&
                            static_cast<MonoBehaviour*>(item.object)->GetScriptInstanceID() == terrainScript->GetInstanceID())
                        {
                            MessageData data;
                            data.SetInt(offset);
                            SendMessageToObject(*item.object, kShiftLightmapIndex, data);
                        }
                    }
                }
            }
        }
        if (hooks.appendLightmaps != nullptr)
            hooks.appendLightmaps(*current, *loaded);
    }
    DestroyObjectHighLevel(loaded, true);
}

namespace
{
void SettleAfterLoad()
{
    if (s_Hooks.physicsPostLoad != nullptr)
        s_Hooks.physicsPostLoad(0);
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(0x10);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
    // What the load needed only while it ran (the loading thread's pending entries, kept script
    // fields, the remapper's passing tables) left free pages between the objects that stay.
    GetMemoryManager().ReleaseFreePages();
}
} // namespace

// --- Completion ---

void CompleteLevelLoad(int32_t levelIndex, const std::string& levelPath, PostLoadAwakeQueue& queue)
{
    // The survivors: every kept object and whatever it references, flagged don't-save while the
    // previous level goes. Entries of objects that are gone are dropped (the last entry moves in and
    // is examined next).
    std::unordered_set<Object*> survivors;
    ReferenceCollector collector(survivors);
    std::vector<int32_t>& kept = s_Level.dontDestroyOnLoad;
    for (size_t i = 0; i < kept.size();)
    {
        Object* object = Object::IDToPointerNoLoad(kept[i]);
        if (object == nullptr)
        {
            kept[i] = kept.back();
            kept.pop_back();
            continue;
        }
        collector.Add(object);
        ++i;
    }
    std::vector<int32_t> flagged;
    for (Object* object : survivors)
    {
        if (!HasDontSaveFlag(*object))
        {
            object->SetHideFlags(object->GetHideFlags() | kDontSave);
            flagged.push_back(object->GetInstanceID());
        }
    }

    if (AudioModuleInterface* audio = GetAudioInterface())
        audio->PauseMovies();
    UnloadPreviousLevel();

    for (int32_t id : flagged)
        if (Object* object = Object::IDToPointerNoLoad(id))
            object->SetHideFlags(object->GetHideFlags() & ~kDontSave);

    s_Level.loadedLevelIndex = levelIndex;
    s_Level.loadedLevelHasName = false;
    if (levelIndex < 0)
    {
        s_Level.loadedLevelHasName = true;
        s_Level.loadedLevelName = std::move(s_Level.pendingLevelName);
        s_Level.pendingLevelName.clear();
    }
    FinishLevelLoad(levelPath, queue);
    SendLevelWasLoaded(levelIndex);
}

void FinishLevelLoad(const std::string& levelPath, PostLoadAwakeQueue& queue)
{
    if (s_Hooks.resetInputAxes != nullptr)
        s_Hooks.resetInputAxes();
    queue.RegisterObjects();
    RegisterLoadedLevelManagers(queue);
    UnloadLevelStream(levelPath);
    queue.AwakeAll(kPostLoadThreadedIntegration);
    PostLevelLoadCleanup();
}

void FinishAdditiveLevelLoad(const std::string& levelPath, PostLoadAwakeQueue& queue)
{
    queue.RegisterObjects();
    UnloadLevelStream(levelPath);
    queue.AwakeAll(kPostLoadThreadedIntegration);
    MergeAdditiveLevelLightmaps(queue);
}

void FinishMainDataLoad(PostLoadAwakeQueue& queue)
{
    if (s_Hooks.resetInputAxes != nullptr)
        s_Hooks.resetInputAxes();
    DestroyLevelManagers();
    queue.RegisterObjects();
    RegisterLoadedLevelManagers(queue);
    UnloadLevelStream("mainData");
    queue.AwakeAll(kPostLoadThreadedIntegration);
    SettleAfterLoad();
    // The operation's completion calls only the mode's finish; the start-up scene's message is part of it.
    SendLevelWasLoaded(0);
}

void PostLevelLoadCleanup()
{
    const LevelLoadingHooks& hooks = s_Hooks;
    // The previous level's assets that nothing (scene, scripts, kept objects) still uses.
    UnloadUnusedAssets(true);
    if (hooks.flushTextMeshCache != nullptr)
        hooks.flushTextMeshCache();
    if (hooks.invalidateGraphicsState != nullptr)
        hooks.invalidateGraphicsState();
    // The previous level's script instances are garbage now: one full collection while the load
    // pauses the game anyway.
    CollectAllScriptGarbage();
    if (hooks.settleFrameSystems != nullptr)
        hooks.settleFrameSystems();
    SettleAfterLoad();
}

void UnloadPreviousLevel()
{
    const uint64_t start = GetAbsoluteTime();
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_GameObject, &found, false);
    std::vector<int32_t> ids;
    ids.reserve(found.size());
    for (Object* object : found)
        if (!object->IsPersistent() && !HasDontSaveFlag(*object))
            ids.push_back(object->GetInstanceID());
    // Roots first: destroying a root takes its children with it.
    for (int32_t id : ids)
    {
        GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointerNoLoad(id));
        if (gameObject == nullptr)
            continue;
        Transform* transform = static_cast<Transform*>(gameObject->QueryComponentExactType(ClassID_Transform));
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObjectHighLevel(gameObject, true);
    }
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointerNoLoad(id))
            DestroyObjectHighLevel(object, true);
    DestroyLevelManagers();
    if (s_Hooks.forgetGrabTextures != nullptr)
        s_Hooks.forgetGrabTextures();
    GetGlobalCallbacks().afterLevelUnload.Invoke();
    const float seconds = (float)((double)AbsoluteTimeToNanoseconds(GetAbsoluteTime() - start) * 1e-9);
    ConsolePrintf("UnloadTime: %f ms\n", seconds * 1000.0f);
}

void TearDownScene(bool keepDontSave)
{
    // Game objects first, through the high-level path, so that their components hear of it.
    for (int pass = 0; pass < 2; ++pass)
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_GameObject, &found, false);
        std::vector<int32_t> ids;
        for (Object* object : found)
            if (!object->IsPersistent() && (pass == 1 || !HasDontSaveFlag(*object)))
                ids.push_back(object->GetInstanceID());
        for (int32_t id : ids)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DestroyObjectHighLevel(object, true);
    }

    // Deleting stored objects takes the asset files' lock inside the creation lock; loading takes
    // them the other way round. Holding the asset files' lock first keeps one order (both are
    // recursive), so a loading thread cannot deadlock against the teardown.
    AssetFileManager* files = GetAssetFileManagerPtr();
    if (files != nullptr)
        files->Lock();
    LockObjectCreation();
    const LevelLoadingHooks& hooks = s_Hooks;
    if (hooks.flushTextMeshCache != nullptr)
        hooks.flushTextMeshCache();
    if (hooks.releaseTemporaryRenderTextures != nullptr)
        hooks.releaseTemporaryRenderTextures(-1);
    if (hooks.resetShaderPassCache != nullptr)
        hooks.resetShaderPassCache();
    if (hooks.forgetGrabTextures != nullptr)
        hooks.forgetGrabTextures();
    auto deleteWhere = [](auto keep) {
        dynamic_array<Object*> all(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_Object, &all, false);
        std::vector<int32_t> ids;
        for (Object* object : all)
            if (!keep(*object))
                ids.push_back(object->GetInstanceID());
        for (int32_t id : ids)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DeleteObjectInternal(object);
    };
    auto isManager = [](Object& object) { return Object::IsDerivedFromClassID(object.GetClassID(), ClassID_GameManager); };
    deleteWhere([&](Object& object) { return isManager(object) || HasDontSaveFlag(object); });
    deleteWhere([&](Object& object) {
        if (isManager(object))
            return true;
        if (!keepDontSave)
            return false;
        const int32_t classID = object.GetClassID();
        return !(classID == ClassID_MonoBehaviour || classID == ClassID_MonoScript || classID == ClassID_AssetBundle);
    });
    ManagerContext& context = GetManagerContext();
    for (int32_t slot = ManagerContext::kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = context.m_Managers[slot];
        if (manager == nullptr)
            continue;
        if (files != nullptr)
            files->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        context.m_Managers[slot] = nullptr;
        DeleteObjectInternal(manager);
    }
    deleteWhere([&](Object& object) { return keepDontSave && HasDontSaveFlag(object); });
    if (hooks.resetMaterialPropertyCaches != nullptr)
        hooks.resetMaterialPropertyCaches();
    if (hooks.waitForScreenshotWriter != nullptr)
        hooks.waitForScreenshotWriter();
    UnlockObjectCreation();
    if (files != nullptr)
        files->Unlock();
}
