#pragma once
// The player's side of the script content services: asynchronous operations are the player's
// AsyncOperation, resources come from the ResourceManager and built-in ones from the
// BuiltinResourceManager, authorization requests go to the UserAuthorizationManager, levels load
// through the level loader, asset bundles through their loaders and the bundle object's look-ups. The
// device record and the cursor are added here as those subsystems arrive; until then those calls
// keep the services' "none" answers.
#include "Runtime/Mono/ScriptComponentServices.h"
#include "Runtime/Mono/ScriptContentServices.h"

class PlayerScriptContentServices : public ScriptContentServices
{
public:
    bool IsOperationDone(void* operation) override;
    float GetOperationProgress(void* operation) override;
    int32_t GetOperationPriority(void* operation) override;
    void SetOperationPriority(void* operation, int32_t priority) override;
    bool GetOperationAllowSceneActivation(void* operation) override;
    void SetOperationAllowSceneActivation(void* operation, bool allow) override;
    void ReleaseOperation(void* operation) override;
    // Queued on the preload queue; the sweep runs when the queue reaches it.
    void* StartUnloadUnusedAssets() override;
    void* RequestUserAuthorization(int32_t modes) override;
    void* LoadLevelAsync(const std::string& name, int32_t index, bool additive, bool mustCompleteNextFrame) override;

    void FindResources(const std::string& path, std::vector<ScriptResourceEntry>& entries) override;
    void FindResourcesInFolder(const std::string& folder, std::vector<ScriptResourceEntry>& entries) override;
    void PreloadResourceDependencies(int32_t instanceID) override;
    Object* GetBuiltinResource(int32_t classID, const std::string& name) override;

    void* CreateAssetBundleFromMemory(const uint8_t* bytes, int32_t length) override;
    int32_t GetCreatedAssetBundle(void* request) override;
    void DisableCompatibilityChecks(void* request) override;
    Object* CreateAssetBundleFromFile(const std::string& path) override;
    Object* GetAssetBundleMainAsset(Object* bundle) override;
    void GetAssetBundleEntries(Object* bundle, std::vector<ScriptResourceEntry>& entries) override;
    void PreloadAssetBundleEntry(Object* bundle, size_t entryIndex) override;
    void CollectAssetBundleObjects(Object* bundle, const std::string* lowerCaseName, AssetMatchFunction* match,
                                   void* context, bool firstOnly, std::vector<Object*>& out) override;
    bool AssetBundleContains(Object* bundle, const std::string& lowerCaseName) override;
    void* LoadAssetBundleAsync(Object* bundle, const std::string& name) override;
    void UnloadAssetBundle(Object* bundle, bool unloadAllLoadedObjects) override;
    // Goes to the cursor hook (the input layer installs it).
    void SetCursor(Object* texture, float hotspotX, float hotspotY, int32_t mode) override;
    // From the device-info hook (the graphics layers install it); null without one.
    const ScriptDeviceInfo* GetDeviceInfo() override;
};

// The cursor manager lives above the player layer: it installs what Cursor.SetCursor calls.
typedef void (*ScriptCursorHook)(Object* texture, float hotspotX, float hotspotY, int32_t mode);
void SetScriptCursorHook(ScriptCursorHook hook);

// The graphics device's facts for SystemInfo live above the player layer: their layer installs
// what answers them (null: none).
typedef const ScriptDeviceInfo* (*ScriptDeviceInfoHook)();
void SetScriptDeviceInfoHook(ScriptDeviceInfoHook hook);

// Coroutines that yield an operation: the operation's completion callback resumes them.
class PlayerScriptAsyncServices : public ScriptAsyncServices
{
public:
    bool IsOperationDone(void* operation) override;
    bool OperationHasCoroutineCallback(void* operation) override;
    void SetOperationCoroutineCallback(void* operation, DelayedCallback* callback, Object* behaviour, void* userData,
                                       CleanupDelayedCallData* cleanup) override;
    void RetainOperation(void* operation) override;
    void ReleaseOperation(void* operation) override;
    // Downloads: polled from the delayed calls until done.
    bool CallWhenDownloadDone(void* download, DelayedCallback* callback, Object* behaviour, void* userData,
                              CleanupDelayedCallData* cleanup) override;
    DelayedCallback* GetDownloadPollCallback() override;
};

// Installs the one instance of each (idempotent); the script host then reaches the player through
// them. The coroutine waits keep async services a shell or download code installed earlier. Also
// points the Application user-authorization hooks that are not installed yet at the manager.
void InstallPlayerScriptContentServices();
