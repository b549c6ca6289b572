#pragma once
// Levels: resolving a level name or index to its files, loading it through the preload queue, and
// the player's level state (which level is loaded, which objects survive a level change). The
// main-thread completion of each load mode unloads the previous level, wakes the new objects, merges
// an additive level's lightmaps and sends OnLevelWasLoaded. Subsystems above the player take part
// through LevelLoadingHooks, which their modules install.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Player/LevelLoadOperation.h"

class Object;
class PostLoadAwakeQueue;
struct ApplicationServiceHooks;

// A level by name (index -1) or index: a bundle level "BuildPlayer-<name>" when a bundle brought one
// in under that name, else the build's level file in the data folder and the file of its shared
// assets. False, with an error in the log, when the level is not in the build or its file is
// missing.
bool ResolveLevelToLoad(const std::string& name, int32_t index, std::string& levelPath,
                        std::string& sharedAssetsPath, int32_t& resolvedIndex);
// Resolves and queues a load of a built level (the script call): null when it cannot be loaded.
LevelLoadOperation* LoadBuiltLevelAsync(const std::string& name, int32_t index, bool additive,
                                        bool mustCompleteNextFrame);

// -1 before the first level, 0 after the start-up scene.
int32_t GetLoadedLevelIndex();
// The build settings' short name of the loaded level, the bundle level's name after a level loaded
// by name from a bundle; empty before the first level.
std::string GetLoadedLevelName();
int32_t GetLevelCount();
// True from the moment a load is queued until it has been completed.
bool IsLoadingLevel();
// True when the build settings name the level.
bool CanLoadLevelByName(const std::string& name);
// True when a bundle has brought in the level "BuildPlayer-<name>" and keeps it open.
bool CanStreamedLevelBeLoadedByName(const std::string& name);

// Objects flagged by scripts to survive level changes (no duplicate check; 0 for a null object).
void DontDestroyOnLoad(int32_t instanceID);
const std::vector<int32_t>& GetDontDestroyOnLoadList();

// The script API's level calls (level count and state, loading, DontDestroyOnLoad) answered here.
void InstallLevelApplicationHooks(ApplicationServiceHooks& hooks);

// Start-up: the kept-object list emptied, level index 0, names cleared.
void ResetLevelState();

// On the loading thread, once a level's objects are read into the queue (not registered yet): the
// level file's mapping of them goes and the file is closed, as the completion would do after
// registering them. The completion's own unmapping then finds nothing left to do.
void UnmapLoadedLevelStream(const std::string& levelPath, const PostLoadAwakeQueue& queue);

// The completions of the load modes, on the main thread.
void CompleteLevelLoad(int32_t levelIndex, const std::string& levelPath, PostLoadAwakeQueue& queue);
// The end of a single load once the previous level is gone: the new objects registered and woken,
// the level's managers in their slots, the level file closed, then the clean-up.
void FinishLevelLoad(const std::string& levelPath, PostLoadAwakeQueue& queue);
void FinishAdditiveLevelLoad(const std::string& levelPath, PostLoadAwakeQueue& queue);
void FinishMainDataLoad(PostLoadAwakeQueue& queue);
// Destroys the current level's game objects (except persistent and don't-save ones) and its level
// managers; prints "UnloadTime: %f ms".
void UnloadPreviousLevel();
// Shutdown: every object of the scene destroyed and deleted; keepDontSave keeps the don't-save
// objects' script parts and bundles.
void TearDownScene(bool keepDontSave);
// After a single load: unused assets unloaded, caches flushed, a full managed collection, the
// per-frame systems settled once, physics and delayed calls told, the quality level applied.
void PostLevelLoadCleanup();

// A renderer's lightmap index after an additive level's lightmaps are appended behind offset
// existing ones: 254 and 255 mean no lightmap and stay; an index that would not fit below 254
// becomes 255 (no lightmap) rather than wrapping onto another lightmap.
uint8_t ShiftLightmapIndex(uint8_t index, int32_t offset);
// An additive level's LightmapSettings among the queued objects: its renderers' indices moved past
// the current lightmaps, its lightmaps appended to the current ones, then it is destroyed.
void MergeAdditiveLevelLightmaps(PostLoadAwakeQueue& queue);
// "Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"; "Unknown" otherwise.
const char* GetLightmapsModeName(int32_t mode);

// What the level completions need from subsystems above the player. Each module installs its part;
// a missing entry is skipped.
struct LevelLoadingHooks
{
    void (*flushTextMeshCache)() = nullptr;
    // The temporary render textures unused for frames frames released; all of them with -1 (and with
    // 0 by every unloading of unused assets).
    void (*releaseTemporaryRenderTextures)(int32_t frames) = nullptr;
    void (*invalidateGraphicsState)() = nullptr;
    // The particle systems, legacy emitters and renderers settled once after the load.
    void (*settleFrameSystems)() = nullptr;
    void (*physicsPostLoad)(int32_t mode) = nullptr;
    void (*resetInputAxes)() = nullptr;
    void (*resetShaderPassCache)() = nullptr;
    // The scene's objects are gone: grab textures held for a camera are forgotten, not released.
    void (*forgetGrabTextures)() = nullptr;
    void (*resetMaterialPropertyCaches)() = nullptr;
    void (*waitForScreenshotWriter)() = nullptr;
    // Lightmaps (the rendering module): the LightmapSettings manager's count, mode and append, and a
    // renderer's lightmap index (false when the object is no renderer).
    int32_t (*getLightmapCount)(Object& settings) = nullptr;
    int32_t (*getLightmapsMode)(Object& settings) = nullptr;
    void (*appendLightmaps)(Object& current, Object& loaded) = nullptr;
    bool (*getRendererLightmapIndex)(Object& renderer, uint8_t& index) = nullptr;
    void (*setRendererLightmapIndex)(Object& renderer, uint8_t index) = nullptr;
    // Procedural materials: a level's load starts a new load batch (any thread), and the level is
    // finished once the batch's materials are generated.
    void (*startLoadBatch)() = nullptr;
    void (*waitForLoadBatch)() = nullptr;
};
LevelLoadingHooks& GetLevelLoadingHooks();
