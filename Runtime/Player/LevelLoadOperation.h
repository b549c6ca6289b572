#pragma once
// Level loads (and asset-bundle asset loads) as preload operations: the loading thread reads the
// preload list, the shared assets and the level's own objects; the main thread then completes the
// level by its load mode (the completions live with the level state, LevelLoading.h).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"

class Object;

enum LevelLoadMode : int32_t
{
    kLoadLevelSingle = 0,
    kLoadLevelAdditive = 1,
    kLoadMainData = 2,
    // No level file: only the preload list (an asset-bundle asset).
    kLoadAssetBundlePreload = 3,
};

class LevelLoadOperation : public PreloadOperation
{
public:
    LevelLoadOperation(const std::string& levelPath, const std::string& sharedAssetsPath, int32_t levelIndex,
                       LevelLoadMode mode, bool mustCompleteNextFrame);

    void RunOnPreloadThread() override;
    void FinishOnMainThread() override;
    bool WantsMainThreadFinish() const override { return !m_LevelPath.empty(); }
    bool MakesMainThreadWait() const override { return m_MustCompleteNextFrame; }
    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation.load(std::memory_order_acquire); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow, std::memory_order_release); }

    // Objects read before the level's own (set before queueing; a PreloadData in the shared assets
    // replaces it).
    std::vector<int32_t>& GetPreloadList() { return m_PreloadList; }
    // Valid once done: false when the level file could not be read (the current level stays).
    bool Succeeded() const { return !m_LevelReadFailed; }
    // Valid once done: the level's objects use shared assets that could not be read (the level
    // loaded without them).
    bool SharedAssetsFailed() const { return !m_SharedAssetsFailure.empty(); }
    const std::string& GetLevelPath() const { return m_LevelPath; }
    const std::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    int32_t GetLevelIndex() const { return m_LevelIndex; }
    LevelLoadMode GetLoadMode() const { return m_Mode; }

private:
    std::atomic<bool> m_AllowSceneActivation{true};
    std::vector<int32_t> m_PreloadList;
    int32_t m_LevelIndex;
    std::string m_LevelPath;
    std::string m_SharedAssetsPath;
    LevelLoadMode m_Mode;
    bool m_MustCompleteNextFrame;
    bool m_LevelReadFailed = false;
    // Why the level file or the shared assets it uses could not be read (written on the loading
    // thread, read on the main thread after the hand-off).
    std::string m_LevelFailure;
    std::string m_SharedAssetsFailure;
    // Filled on the loading thread, taken on the main thread after the hand-off (so not in either
    // thread's temporary memory).
    PostLoadAwakeQueue m_AwakeQueue;
};

// Queues the load: the operation (one reference for the caller; the queue holds another).
LevelLoadOperation* LoadLevelAsync(const std::string& levelPath, const std::string& sharedAssetsPath,
                                   int32_t levelIndex, LevelLoadMode mode, bool mustCompleteNextFrame);

// Asset bundles: what a bundle's container says of one asset. The bundle code installs the look-up;
// until it does, no bundle asset is found.
struct AssetBundleEntryPreload
{
    int32_t assetInstanceID = 0;
    // The bundle's preload table range of the asset, as instance IDs.
    std::vector<int32_t> preload;
};
// False when the bundle has no such asset; an empty name means the bundle's main asset.
typedef bool AssetBundleEntryLookup(Object& bundle, const std::string& assetName, AssetBundleEntryPreload& out);
void SetAssetBundleEntryLookup(AssetBundleEntryLookup* lookup);
// An asset load on the queue; an operation that is already done when the asset does not exist, is
// in memory or has nothing to preload. One reference for the caller.
LevelLoadOperation* LoadAssetBundleAssetAsync(Object& bundle, const std::string& assetName);
// The synchronous form: every object of the asset's preload range not yet in memory is read now.
void PreloadAssetBundleEntry(Object& bundle, const std::string& assetName);
