#pragma once
// Levels: resolving a level name or index to its files, loading it through the preload queue, and
// the player's level state (which level is loaded, which objects survive a level change). The
// main-thread completion of each load mode unloads the previous level, wakes the new objects and
// sends OnLevelWasLoaded. Lightmap merging, asset-bundle levels and the unused-asset clean-up after
// a load come with their subsystems.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Player/LevelLoadOperation.h"

class PostLoadAwakeQueue;

// A level of the build by name (index -1) or index: its file in the data folder and the file of
// its shared assets. False, with an error in the log, when the level is not in the build or its
// file is missing.
bool ResolveLevelToLoad(const std::string& name, int32_t index, std::string& levelPath,
                        std::string& sharedAssetsPath, int32_t& resolvedIndex);
// Resolves and queues a load of a built level (the script call): null when it cannot be loaded.
LevelLoadOperation* LoadBuiltLevelAsync(const std::string& name, int32_t index, bool additive,
                                        bool mustCompleteNextFrame);

// -1 before the first level, 0 after the start-up scene.
int32_t GetLoadedLevelIndex();
// The build settings' short name of the loaded level; empty before the first level.
std::string GetLoadedLevelName();
int32_t GetLevelCount();
// True from the moment a load is queued until it has been completed.
bool IsLoadingLevel();
// True when the build settings name the level.
bool CanLoadLevelByName(const std::string& name);

// Objects flagged by scripts to survive level changes (no duplicate check; 0 for a null object).
void DontDestroyOnLoad(int32_t instanceID);
const std::vector<int32_t>& GetDontDestroyOnLoadList();

// Start-up: the kept-object list emptied, level index 0, names cleared.
void ResetLevelState();

// The completions of the load modes, on the main thread.
void CompleteLevelLoad(int32_t levelIndex, const std::string& levelPath, PostLoadAwakeQueue& queue);
void FinishAdditiveLevelLoad(const std::string& levelPath, PostLoadAwakeQueue& queue);
void FinishMainDataLoad(PostLoadAwakeQueue& queue);
// Destroys the current level's game objects (except persistent and don't-save ones) and its level
// managers; prints "UnloadTime: %f ms".
void UnloadPreviousLevel();
// Shutdown: every object of the scene destroyed and deleted; keepDontSave keeps the don't-save
// objects' script parts and bundles.
void TearDownScene(bool keepDontSave);
