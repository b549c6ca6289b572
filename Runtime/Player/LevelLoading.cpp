#include "Runtime/Player/LevelLoading.h"

#include <set>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Foundation/TimeHelper.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"

namespace
{
struct LevelState
{
    int32_t loadedLevelIndex = -1;
    std::vector<int32_t> dontDestroyOnLoad;
};
LevelState s_Level;

// Collects every object an object names in its fields, and theirs, recursively.
class ReferenceCollector : public ReferenceRemapFunctor
{
public:
    explicit ReferenceCollector(std::set<Object*>& objects) : m_Objects(objects) {}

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
    std::set<Object*>& m_Objects;
    std::vector<Object*>* m_Pending = nullptr;
};

bool IsDontSave(Object& object)
{
    return (object.GetHideFlags() & kDontSave) != 0;
}


// The level file's objects are the scene, not assets: they lose their file mapping (so that the
// next level change destroys them) and the file is closed, unless a bundle keeps it open.
void UnloadLevelStream(const std::string& levelPath)
{
    AssetFileManager* files = GetAssetFileManagerPtr();
    if (files == nullptr || files->IsExplicitlyLoadedStream(levelPath))
        return;
    std::set<int32_t> ids;
    files->GetLoadedInstanceIDsAtPath(levelPath, ids);
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointerNoLoad(id);
        if (object != nullptr && !Object::IsDerivedFromClassID(object->GetClassID(), ClassID_GameManager))
            files->MakeObjectUnpersistent(id, 0);
    }
    files->UnloadStream(levelPath);
}

void SendLevelWasLoaded(int32_t levelIndex)
{
    MessageData data;
    data.SetInt(levelIndex);
    SendMessageToEveryone(kOnLevelWasLoaded, data);
    GetGlobalCallbacks().afterLevelLoad.Invoke();
    if (TimeManager* time = GetTimeManagerPtr())
        time->NoteLevelLoaded();
}
} // namespace

// --- Resolving ---

bool ResolveLevelToLoad(const std::string& name, int32_t index, std::string& levelPath, std::string& sharedAssetsPath,
                        int32_t& resolvedIndex)
{
    levelPath.clear();
    sharedAssetsPath.clear();
    resolvedIndex = -1;
    BuildSettings* build = GetBuildSettingsPtr();
    if (index == -1 && build != nullptr)
        index = build->GetLevelIndex(name);
    const std::string path = build != nullptr ? build->GetLevelFileName(index) : std::string();
    if (!path.empty() && IsFileCreated(path))
    {
        levelPath = path;
        resolvedIndex = index;
        sharedAssetsPath = FormatString("sharedassets%d.assets", (int)index);
        return true;
    }
    if (!path.empty())
        ErrorStringFormat("Level '%s' (%d) couldn't be loaded because its file '%s' is missing from the data folder.",
                          name.c_str(), (int)index, path.c_str());
    else
        ErrorStringFormat("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\n"
                          "To add a level to the build settings use the menu File->Build Settings...",
                          name.c_str(), (int)index);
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
    BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr || s_Level.loadedLevelIndex < 0)
        return std::string();
    return build->GetLevelName(s_Level.loadedLevelIndex);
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
    return build != nullptr && build->GetLevelIndex(name) != -1;
}

void DontDestroyOnLoad(int32_t instanceID)
{
    s_Level.dontDestroyOnLoad.push_back(instanceID);
}

const std::vector<int32_t>& GetDontDestroyOnLoadList()
{
    return s_Level.dontDestroyOnLoad;
}

void ResetLevelState()
{
    s_Level.dontDestroyOnLoad.clear();
    s_Level.loadedLevelIndex = 0;
}

// --- Completion ---

void CompleteLevelLoad(int32_t levelIndex, const std::string& levelPath, PostLoadAwakeQueue& queue)
{
    // The survivors: every kept object and whatever it references, flagged don't-save while the
    // previous level goes. Entries of objects that are gone are dropped (the last entry moves in).
    std::set<Object*> survivors;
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
        if (!IsDontSave(*object))
        {
            object->SetHideFlags(object->GetHideFlags() | kDontSave);
            flagged.push_back(object->GetInstanceID());
        }
    }

    if (AudioInterface* audio = GetAudioInterface())
        audio->MovieTexturesBeforeLevelUnload();
    UnloadPreviousLevel();

    for (int32_t id : flagged)
        if (Object* object = Object::IDToPointerNoLoad(id))
            object->SetHideFlags(object->GetHideFlags() & ~kDontSave);

    s_Level.loadedLevelIndex = levelIndex;
    queue.RegisterObjects();
    RegisterLoadedLevelManagers(queue);
    UnloadLevelStream(levelPath);
    queue.AwakeAll(kPostLoadThreadedIntegration);
    SendLevelWasLoaded(levelIndex);
}

void FinishAdditiveLevelLoad(const std::string& levelPath, PostLoadAwakeQueue& queue)
{
    queue.RegisterObjects();
    UnloadLevelStream(levelPath);
    queue.AwakeAll(kPostLoadThreadedIntegration);
}

void FinishMainDataLoad(PostLoadAwakeQueue& queue)
{
    DestroyLevelManagers();
    queue.RegisterObjects();
    RegisterLoadedLevelManagers(queue);
    UnloadLevelStream("mainData");
    queue.AwakeAll(kPostLoadThreadedIntegration);
    SendLevelWasLoaded(0);
}

void UnloadPreviousLevel()
{
    const uint64_t start = GetAbsoluteTime();
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_GameObject, &found, false);
    std::vector<int32_t> ids;
    for (Object* object : found)
        if (!object->IsPersistent() && !IsDontSave(*object))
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
            if (!object->IsPersistent() && (pass == 1 || !IsDontSave(*object)))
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
    deleteWhere([&](Object& object) { return isManager(object) || IsDontSave(object); });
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
    deleteWhere([&](Object& object) { return keepDontSave && IsDontSave(object); });
    UnlockObjectCreation();
    if (files != nullptr)
        files->Unlock();
}
