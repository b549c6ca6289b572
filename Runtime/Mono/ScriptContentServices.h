#pragma once
// What the Resources, AssetBundle, AsyncOperation, SystemInfo and Cursor bindings, and Application's
// level loads and authorization requests, need from the layers above the script host (content and
// level loading, bundles, the user's permissions, the graphics device, the cursor). Those layers
// install an implementation; without one the bindings answer the least the player allows: no
// resources, no bundles, no levels, no requests, no device features, the default cursor.
#include <cstdint>
#include <string>
#include <vector>

class Object;

// The graphics device values that SystemInfo reports (the machine's own come from the platform).
struct ScriptDeviceInfo
{
    std::string rendererName;
    std::string vendorName;
    std::string versionString;
    int32_t vendorID = 0;
    int32_t deviceID = 0;
    int32_t shaderLevel = 0;
    float videoMemoryMB = 0.0f;
    int32_t maxTextureSize = 0;
    int32_t maxRenderTargets = 1;
    // One flag per render-texture format; format 1 is the depth format.
    std::vector<bool> renderTextureFormats;
    bool has3DTextures = false;
    int32_t npotTextures = 0; // 0 none, 1 restricted, 2 full
    int32_t npotRenderTextures = 0;
    bool hasComputeShaders = false;
    bool hasInstancing = false;
    bool hasRenderToTexture = false;
    bool hasRenderToCubemap = false;
    bool hasStencil = false;
    // The engine-wide render-texture switch.
    bool renderTexturesEnabled = true;
    // -1 when the device is not in the fill-rate table.
    int32_t pixelFillrate = -1;
    bool supportsGyroscope = false;
};

struct ScriptResourceEntry
{
    std::string key; // lower case
    int32_t instanceID;
};

class ScriptContentServices
{
public:
    virtual ~ScriptContentServices() {}

    // --- Asynchronous operations: the native pointer held by a managed AsyncOperation ---
    virtual bool IsOperationDone(void* operation) = 0;
    virtual float GetOperationProgress(void* operation) = 0;
    virtual int32_t GetOperationPriority(void* operation) = 0;
    virtual void SetOperationPriority(void* operation, int32_t priority) = 0;
    virtual bool GetOperationAllowSceneActivation(void* operation) = 0;
    virtual void SetOperationAllowSceneActivation(void* operation, bool allow) = 0;
    // Gives back one reference; main thread only (finalizer releases are queued to it).
    virtual void ReleaseOperation(void* operation) = 0;
    // A new operation (one reference for the caller) queued on the loading queue; null when none.
    virtual void* StartUnloadUnusedAssets() { return nullptr; }
    // A new operation (one reference for the caller) asking the user for the modes; null when the
    // player cannot ask.
    virtual void* RequestUserAuthorization(int32_t modes) { return nullptr; }

    // --- Levels ---
    // Resolves the level (index -1: by name) and starts loading it in the background: a new operation
    // (one reference for the caller), or null when the level cannot be loaded (the loader reports
    // why). Without a level loader no level loads.
    virtual void* LoadLevelAsync(const std::string& name, int32_t index, bool additive, bool mustCompleteNextFrame)
    {
        return nullptr;
    }

    // --- Resources ---
    // Resources.Load: the entries of the path with its ASCII capitals lowered, in container order.
    virtual void FindResources(const std::string& path, std::vector<ScriptResourceEntry>& entries) {}
    // Resources.LoadAll: every entry inside the folder (its capitals lowered), in container order.
    virtual void FindResourcesInFolder(const std::string& folder, std::vector<ScriptResourceEntry>& entries) {}
    // Loads the objects the resource needs that are not in memory yet.
    virtual void PreloadResourceDependencies(int32_t instanceID) {}
    virtual Object* GetBuiltinResource(int32_t classID, const std::string& name) { return nullptr; }

    // --- Asset bundles (class 142) ---
    // A new create request over a copy of the bytes (one reference for the caller); null when bundles
    // are not supported.
    virtual void* CreateAssetBundleFromMemory(const uint8_t* bytes, int32_t length) { return nullptr; }
    // The bundle instance ID a finished create request recorded, 0 while none.
    virtual int32_t GetCreatedAssetBundle(void* request) { return 0; }
    virtual void DisableCompatibilityChecks(void* request) {}
    virtual Object* CreateAssetBundleFromFile(const std::string& path) { return nullptr; }
    virtual Object* GetAssetBundleMainAsset(Object* bundle) { return nullptr; }
    // The container entries (lower-case name, asset instance ID) in container order.
    virtual void GetAssetBundleEntries(Object* bundle, std::vector<ScriptResourceEntry>& entries) {}
    // Loads the preload-table range of the entry at that index of GetAssetBundleEntries.
    virtual void PreloadAssetBundleEntry(Object* bundle, size_t entryIndex) {}
    // The typed look-up of Load (name set, first match only) and LoadAll (name null): the entries in
    // container order, each asset loaded, and for each that match accepts (it answers the object to
    // hand out, the asset or a component of it) the entry's preload range loaded, then the object
    // added. This form goes through GetAssetBundleEntries and PreloadAssetBundleEntry.
    typedef Object* AssetMatchFunction(Object& asset, void* context);
    virtual void CollectAssetBundleObjects(Object* bundle, const std::string* lowerCaseName, AssetMatchFunction* match,
                                           void* context, bool firstOnly, std::vector<Object*>& out);
    // Whether the bundle has an entry of the lower-case name.
    virtual bool AssetBundleContains(Object* bundle, const std::string& lowerCaseName);
    // A new load operation (one reference for the caller); an empty name means the main asset.
    virtual void* LoadAssetBundleAsync(Object* bundle, const std::string& name) { return nullptr; }
    virtual void UnloadAssetBundle(Object* bundle, bool unloadAllLoadedObjects) {}

    // --- Device and cursor ---
    virtual const ScriptDeviceInfo* GetDeviceInfo() { return nullptr; }
    // Null texture: the default cursor.
    virtual void SetCursor(Object* texture, float hotspotX, float hotspotY, int32_t mode) {}
};

// Null uninstalls; returns the previous one.
ScriptContentServices* SetScriptContentServices(ScriptContentServices* services);
ScriptContentServices* GetScriptContentServices();

