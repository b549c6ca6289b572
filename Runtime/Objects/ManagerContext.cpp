/*
 * Fills and rebuilds the process-wide table of manager slots. InitializeClassIDs has to run first,
 * because the loaders and scans look up each slot's class in m_ManagerClassIDs. Global managers
 * are listed from a file, sorted by class ID and loaded through their instance IDs, and
 * PlayerLoadGlobalManagers builds absent ones in code. ValidateGlobalManagers and
 * RegisterLoadedLevelManagers instead refill the whole table from the manager objects alive at
 * that moment.
 */
#include "Runtime/Objects/ManagerContext.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/AssetFileManagerInterface.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"

namespace
{
// Indexed by slot, so the order must match the enum in ManagerContext: entry 0 is kPlayerSettings
// and entry 21 is kNavMeshSettings. Swapping two names would silently bind both slots to the wrong
// class.
const char* const kSlotClassNames[ManagerContext::kManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings",
    "QualitySettings", "ResourceManager", "NetworkManager", "MasterServerInterface", "NavMeshLayers",
    "Physics2DSettings", "SceneSettings", "RenderSettings", "HaloManager", "LightmapSettings", "NavMeshSettings",
};

ManagerContext s_Context;
// While this is null every listing comes back empty, so PlayerLoadGlobalManagers makes each
// available global manager from code.
ListFileObjectsFunction* s_ListFileObjects = nullptr;
bool s_IsWorldPlaying = true;

Object* LoadListedManager(const dynamic_array<GlobalManagerEntry>& list, int32_t classID)
{
    // The binary search relies on the ascending order made by ListGlobalManagersInFile. With class
    // IDs 5, 11, 11, 30, a search for 11 stops at the first 11, while a search for 12 stops at 30
    // and the equality test turns that into null.
    auto found = std::lower_bound(list.begin(), list.end(), classID,
                                  [](const GlobalManagerEntry& e, int32_t id) { return e.classID < id; });
    if (found == list.end() || found->classID != classID)
        return nullptr;
    return CastInstanceIDToObject(found->instanceID);
}

Object* CreateManagerFromCode(int32_t classID)
{
    Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (manager == nullptr)
        return nullptr;
    // No file data is read into this object, so Reset comes first and PostLoad then works on the
    // state it leaves.
    manager->Reset();
    manager->PostLoad(kPostLoadDefault);
    manager->SetName(Object::ClassIDToString(classID));
    return manager;
}
}

ManagerContext::ManagerContext()
{
    // The array has no initialiser of its own; -1 marks every slot as unavailable until
    // InitializeClassIDs runs.
    for (int32_t& id : m_ManagerClassIDs)
        id = -1;
}

void ManagerContext::InitializeClassIDs()
{
    for (int32_t i = 0; i < kManagerCount; ++i)
    {
        const int32_t classID = Object::StringToClassID(kSlotClassNames[i]);
        // A manager whose subsystem this build does not have yet is known by name only (no
        // factory): its slot stays empty rather than failing every start-up.
        const Object::ClassRecord* record = classID != -1 ? Object::ClassIDToClassRecord(classID) : nullptr;
        m_ManagerClassIDs[i] = record != nullptr && record->factory != nullptr ? classID : -1;
    }
}

const char* ManagerContext::GetSlotClassName(int32_t slot)
{
    // The unsigned cast lets one comparison reject both ends: slot -1 becomes 4294967295, which is
    // not below 22, so it yields the empty string just as slot 22 does.
    return (uint32_t)slot < (uint32_t)kManagerCount ? kSlotClassNames[slot] : "";
}

ManagerContext& GetManagerContext()
{
    return s_Context;
}

GameManager* GetGameManagerFromContext(int32_t slot)
{
    // The slot is used as a plain index, so callers must pass 0 to kManagerCount - 1. An empty
    // slot gives null.
    return static_cast<GameManager*>(s_Context.m_Managers[slot]);
}

void SetManagerPtrInContext(int32_t slot, Object* manager)
{
    s_Context.m_Managers[slot] = manager;
}

void SetListFileObjectsFunction(ListFileObjectsFunction* function)
{
    s_ListFileObjects = function;
}

void ListGlobalManagersInFile(const std::string& path, dynamic_array<GlobalManagerEntry>& result)
{
    // Cleared before the early return, so entries from an earlier call never survive in the
    // caller's array.
    result.clear();
    if (s_ListFileObjects == nullptr)
        return;
    // The lock covers the listing and the filtering; sorting touches only the caller's array and
    // is done after the release. Without an installed file manager the listing runs unlocked.
    AssetFileManagerInterface* files = GetInstalledAssetFileManager();
    if (files != nullptr)
        files->Lock();
    dynamic_array<GlobalManagerEntry> all(kMemTempAlloc);
    if (s_ListFileObjects(path, all))
    {
        for (const GlobalManagerEntry& entry : all)
        {
            if (Object::IsDerivedFromClassID(entry.classID, ClassID_GlobalGameManager))
                result.push_back(entry);
        }
    }
    if (files != nullptr)
        files->Unlock();
    // Stability keeps entries of equal class ID in the order they were listed, which makes the
    // first listed one the one LoadListedManager picks.
    std::stable_sort(result.begin(), result.end(),
                     [](const GlobalManagerEntry& a, const GlobalManagerEntry& b) { return a.classID < b.classID; });
}

// Loads only the five managers named in the order array and stops at the first failure, leaving
// later slots untouched. Here an unavailable class (-1) counts as a failure, while
// PlayerLoadGlobalManagers skips it. If BuildSettings fails, the text reports #10, its slot, and
// i=2, its place in the order.
std::string PreloadGlobalManagersForSettings(const std::string& path)
{
    dynamic_array<GlobalManagerEntry> list(kMemTempAlloc);
    ListGlobalManagersInFile(path, list);
    const int32_t order[5] = {ManagerContext::kPlayerSettings, ManagerContext::kInputManager,
                              ManagerContext::kBuildSettings, ManagerContext::kGraphicsSettings,
                              ManagerContext::kQualitySettings};
    for (int32_t i = 0; i < 5; ++i)
    {
        const int32_t slot = order[i];
        const int32_t classID = s_Context.m_ManagerClassIDs[slot];
        Object* manager = classID != -1 ? LoadListedManager(list, classID) : nullptr;
        s_Context.m_Managers[slot] = manager;
        // The class ID in the list is only what the file stored, so the loaded object's own class
        // is checked as well.
        if (manager == nullptr || !Object::IsDerivedFromClassID(manager->GetClassID(), classID))
        {
            char text[256];
            snprintf(text, sizeof(text), "Could..... not preload global game manager #%i   i=%i", (int)slot, (int)i);
            return text;
        }
    }
    return std::string();
}

std::string PlayerLoadGlobalManagers(const std::string& path)
{
    dynamic_array<GlobalManagerEntry> list(kMemTempAlloc);
    ListGlobalManagersInFile(path, list);
    for (int32_t slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int32_t classID = s_Context.m_ManagerClassIDs[slot];
        if (classID == -1)
        {
            s_Context.m_Managers[slot] = nullptr;
            continue;
        }
        Object* manager = LoadListedManager(list, classID);
        if (manager == nullptr)
        {
            // Reached both when the file lists no such class and when loading the listed object
            // gives null. If creation fails too, the slot stays null and the validation below
            // reports the class as missing.
            manager = CreateManagerFromCode(classID);
            ConsolePrintf("Loading manager failed, creating from code %d\n", (int)classID);
        }
        s_Context.m_Managers[slot] = manager;
    }

    // This rebuilds every slot from live objects, replacing the pointers stored by the loop above.
    // The load succeeds only if each available global class has exactly one instance.
    const std::string errors = ValidateGlobalManagers();
    if (errors.empty())
    {
        // Run-time IDs move below every persistent ID the files may hand out.
        if (AssetFileManagerInterface* files = GetInstalledAssetFileManager())
            files->RaisePersistentIDFloor();
        else
            Object::AdvanceRuntimeInstanceIDCounter();
        return std::string();
    }
    return "PlayerLoadGlobalManagers: " + errors + "\n";
}

std::string ValidateGlobalManagers()
{
    // Invoked before the scan, so managers that listeners create or delete are already reflected
    // in the counts.
    GetGlobalCallbacks().beforeLevelManagersCheck.Invoke();

    std::string errors;
    dynamic_array<Object*> managers(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_GameManager, &managers, false);
    for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        s_Context.m_Managers[slot] = nullptr;
        const int32_t classID = s_Context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        Object* found = nullptr;
        int32_t count = 0;
        for (Object* manager : managers)
        {
            // Derived classes count too, so an instance of a subclass can fill the slot, and a
            // base and a subclass instance together count as two.
            if (Object::IsDerivedFromClassID(manager->GetClassID(), classID))
            {
                found = manager;
                ++count;
            }
        }
        // With zero or several instances the slot stays null. Only slots 0 to 16 add an error; a
        // level manager slot such as 17 is left empty without one.
        if (count == 1)
            s_Context.m_Managers[slot] = found;
        else if (slot < ManagerContext::kGlobalManagerCount)
        {
            errors += count == 0 ? " Missing " : " Too many instances of ";
            errors += Object::ClassIDToString(classID);
        }
    }
    return errors;
}

void RegisterLoadedLevelManagers(PostLoadAwakeQueue& queue)
{
    // List 0 is awakened before the scan, so the slots are filled only after those objects have
    // run their awake step.
    queue.AwakeList(0, 3);
    queue.ClearList(0);

    dynamic_array<Object*> managers(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_GameManager, &managers, false);
    // Keyed by the exact class ID, so unlike ValidateGlobalManagers a subclass instance does not
    // fill its base class's slot.
    std::multimap<int32_t, Object*> byClass;
    for (Object* manager : managers)
        byClass.emplace(manager->GetClassID(), manager);

    // Covers global and level slots alike. A missing manager is created from code, and duplicates
    // are logged while one of them still takes the slot.
    for (int32_t slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        s_Context.m_Managers[slot] = nullptr;
        const int32_t classID = s_Context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        const size_t count = byClass.count(classID);
        if (count == 0)
        {
            s_Context.m_Managers[slot] = CreateManagerFromCode(classID);
            continue;
        }
        if (count > 1)
            ErrorStringFormat("Multiple managers are loaded of type: %s", Object::ClassIDToString(classID));
        s_Context.m_Managers[slot] = byClass.find(classID)->second;
    }
}

// Appends to the result without clearing it. Global managers and empty slots are skipped.
void CollectLevelManagerIDs(dynamic_array<int32_t>& result)
{
    for (Object* manager : s_Context.m_Managers)
    {
        if (manager != nullptr && Object::IsDerivedFromClassID(manager->GetClassID(), ClassID_LevelGameManager))
            result.push_back(manager->GetInstanceID());
    }
}

void DestroyLevelManagers()
{
    // IDs are gathered before anything is deleted, and each is resolved again without loading. A
    // manager that vanished during an earlier deletion is therefore skipped rather than read
    // through a stale pointer or loaded again.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectLevelManagerIDs(ids);
    for (int32_t id : ids)
    {
        // Managers own no hierarchy: the final deletion is the whole destruction.
        if (Object* manager = Object::IDToPointerNoLoad(id))
            DeleteObjectInternal(manager);
    }
}

bool IsWorldPlaying()
{
    return s_IsWorldPlaying;
}

void SetIsWorldPlaying(bool playing)
{
    s_IsWorldPlaying = playing;
}
