#pragma once
// The fixed table of manager slots: 0 to 16 global managers, 17 to 21 level managers. Every manager
// is reached with one array read.
#include <cstdint>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"

class Object;
class GameManager;
class PostLoadAwakeQueue;

struct ManagerContext
{
    enum
    {
        kPlayerSettings = 0,
        kInputManager,
        kTagManager,
        kAudioManager,
        kScriptMapper,
        kMonoManager,
        kGraphicsSettings,
        kTimeManager,
        kDelayedCallManager,
        kPhysicsManager,
        kBuildSettings,
        kQualitySettings,
        kResourceManager,
        kNetworkManager,
        kMasterServerInterface,
        kNavMeshLayers,
        kPhysics2DSettings,
        kGlobalManagerCount,
        kSceneSettings = kGlobalManagerCount,
        kRenderSettings,
        kHaloManager,
        kLightmapSettings,
        kNavMeshSettings,
        kManagerCount
    };

    Object* m_Managers[kManagerCount] = {};
    // -1 when the slot's class is not registered or cannot be made in this build.
    int32_t m_ManagerClassIDs[kManagerCount];

    ManagerContext();
    // Looks the slots' classes up by name (once all classes are registered).
    void InitializeClassIDs();
    static const char* GetSlotClassName(int32_t slot);
};

ManagerContext& GetManagerContext();

inline Object* GetManagerFromContext(int32_t slot)
{
    return GetManagerContext().m_Managers[slot];
}
inline Object* GetManagerPtrFromContext(int32_t slot)
{
    return GetManagerContext().m_Managers[slot];
}
GameManager* GetGameManagerFromContext(int32_t slot);
void SetManagerPtrInContext(int32_t slot, Object* manager);

struct GlobalManagerEntry
{
    int32_t classID;
    int32_t instanceID;
};
// What the asset files are asked for the global managers: the (stored class ID, instance ID) of every
// object of the file that is not marked destroyed; false when the file cannot be opened. Installed by
// the serialized-file layer; called under the asset-file manager's lock.
typedef bool ListFileObjectsFunction(const std::string& path, dynamic_array<GlobalManagerEntry>& result);
void SetListFileObjectsFunction(ListFileObjectsFunction* function);

// Sorted ascending by class ID; empty when the file cannot be opened.
void ListGlobalManagersInFile(const std::string& path, dynamic_array<GlobalManagerEntry>& result);
// Empty text on success.
std::string PreloadGlobalManagersForSettings(const std::string& path);
std::string PlayerLoadGlobalManagers(const std::string& path);
std::string ValidateGlobalManagers();
void RegisterLoadedLevelManagers(PostLoadAwakeQueue& queue);
void DestroyLevelManagers();
void CollectLevelManagerIDs(dynamic_array<int32_t>& result);

// Always true in the player.
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);
