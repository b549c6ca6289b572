#pragma once
// Frees every engine object nothing uses any more. The roots are the scene's components, asset
// bundles, objects flagged don't-save, the game managers and objects kept explicitly; optionally the
// managed heap adds the engine objects that script statics, script instances and their coroutines
// reach. Everything reachable from the roots through object references stays; every other tracked
// object is destroyed (stored ones can be read again from their files) and the files that are not
// explicitly loaded are closed. Main thread.
#include <cstddef>
#include <cstdint>
#include <vector>

class AsyncOperation;

struct UnloadUnusedAssetsReport
{
    int32_t objectsBefore = 0;
    int32_t objectsAfter = 0;
    // Objects destroyed by the pass.
    int32_t unloaded = 0;
    // Objects that got loaded while the pass ran (reported as an error).
    bool loadedDuringRun = false;
    // The managed walk could not finish: nothing was destroyed.
    bool managedWalkFailed = false;
};

UnloadUnusedAssetsReport UnloadUnusedAssets(bool includeManagedReferences);

// Makes the preload queue's unload operations run this pass (with managed references); the player's
// content services install it at start-up.
void InstallUnusedAssetUnload();
// The unload as a queued operation: it runs in the preload queue's main-thread step, in order with
// the loads around it. One reference for the caller.
AsyncOperation* StartUnloadUnusedAssetsOperation();

// Objects kept through every unload, counted: each keep needs its release.
void KeepObjectDuringAssetUnload(int32_t instanceID);
void ReleaseObjectKeptDuringAssetUnload(int32_t instanceID);

// The order a list is left in when each entry but the kept ones is replaced by its last entry (and
// that one removed), walking from the front: places holds the kept entries' places in the list, in
// ascending order, and order receives indices into places, in the final order. The pass above lists
// its objects in bucket ranges on the job workers and leaves them in this order.
void OrderKeptAsSwapRemoval(const int32_t* places, size_t count, std::vector<int32_t>& order);
