/*
 * Connects the script host's content calls to the player's subsystems: operations, resources,
 * levels, user authorization and asset bundles. Operations cross this border as void* that must
 * hold an AsyncOperation*, bundles as Object* whose class is checked before use.
 * InstallPlayerScriptContentServices registers one static object of each service class and fills
 * the empty authorization hooks, so it has to run before scripts can reach the player through
 * them. The cursor and device calls go through two separate hook pointers, which can be set before
 * or after the install.
 */
#include "Runtime/Player/PlayerScriptContentServices.h"

#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/AssetBundleLoading.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Runtime/Player/UserAuthorizationManager.h"
#include "Runtime/Player/WWW.h"

namespace
{
// A cast from void* is right only if the pointer was an AsyncOperation* when it became void*; a
// derived pointer may have another address. That is why creators below convert to AsyncOperation*
// before returning. The handle must not be null.
AsyncOperation& Op(void* operation)
{
    return *static_cast<AsyncOperation*>(operation);
}

// The dynamic_cast gives null both for a null object and for an object of another class, so
// callers need a single test for either case.
AssetBundle* AsBundle(Object* object)
{
    return dynamic_cast<AssetBundle*>(object);
}
}

bool PlayerScriptContentServices::IsOperationDone(void* operation)
{
    return Op(operation).IsDone();
}

float PlayerScriptContentServices::GetOperationProgress(void* operation)
{
    return Op(operation).GetProgress();
}

int32_t PlayerScriptContentServices::GetOperationPriority(void* operation)
{
    return Op(operation).GetPriority();
}

void PlayerScriptContentServices::SetOperationPriority(void* operation, int32_t priority)
{
    Op(operation).SetPriority(priority);
}

bool PlayerScriptContentServices::GetOperationAllowSceneActivation(void* operation)
{
    return Op(operation).GetAllowSceneActivation();
}

void PlayerScriptContentServices::SetOperationAllowSceneActivation(void* operation, bool allow)
{
    Op(operation).SetAllowSceneActivation(allow);
}

void PlayerScriptContentServices::ReleaseOperation(void* operation)
{
    Op(operation).Release();
}

void* PlayerScriptContentServices::StartUnloadUnusedAssets()
{
    return StartUnloadUnusedAssetsOperation();
}

void* PlayerScriptContentServices::RequestUserAuthorization(int32_t modes)
{
    // The cast keeps the bits of the script's signed value; the manager works with unsigned modes.
    return GetUserAuthorizationManager().RequestUserAuthorization((uint32_t)modes);
}

void* PlayerScriptContentServices::LoadLevelAsync(const std::string& name, int32_t index, bool additive,
                                                 bool mustCompleteNextFrame)
{
    // The resolver reports a level it cannot load; the script then gets null.
    return static_cast<AsyncOperation*>(LoadBuiltLevelAsync(name, index, additive, mustCompleteNextFrame));
}

// Appends to entries without clearing them, and leaves them as they are when there is no resource
// manager. The range is half open, so a path without matches adds nothing.
void PlayerScriptContentServices::FindResources(const std::string& path, std::vector<ScriptResourceEntry>& entries)
{
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return;
    const ResourceManager::Range range = resources->FindEntriesByPath(path);
    for (ResourceManager::Container::const_iterator it = range.first; it != range.second; ++it)
        entries.push_back(ScriptResourceEntry{it->first, it->second.GetInstanceID()});
}

void PlayerScriptContentServices::FindResourcesInFolder(const std::string& folder,
                                                        std::vector<ScriptResourceEntry>& entries)
{
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return;
    // Lowered once here rather than per entry. The loop then tests the whole container, so the
    // cost grows with the number of resources and not with the size of the folder.
    const std::string lowered = ToLowerResourcePath(folder);
    const ResourceManager::Range range = resources->AllEntries();
    for (ResourceManager::Container::const_iterator it = range.first; it != range.second; ++it)
    {
        if (IsResourceInFolder(it->first, lowered))
            entries.push_back(ScriptResourceEntry{it->first, it->second.GetInstanceID()});
    }
}

void PlayerScriptContentServices::PreloadResourceDependencies(int32_t instanceID)
{
    if (ResourceManager* resources = GetResourceManagerPtr())
        resources->LoadDependenciesOf(instanceID);
}

// Uses the same handle cast as the content services, so an operation started there can be waited
// on here.
bool PlayerScriptAsyncServices::IsOperationDone(void* operation)
{
    return Op(operation).IsDone();
}

bool PlayerScriptAsyncServices::OperationHasCoroutineCallback(void* operation)
{
    return Op(operation).HasCompletionCallback();
}

void PlayerScriptAsyncServices::SetOperationCoroutineCallback(void* operation, DelayedCallback* callback,
                                                              Object* behaviour, void* userData,
                                                              CleanupDelayedCallData* cleanup)
{
    Op(operation).SetCompletionCallback(callback, behaviour, userData, cleanup);
}

// Pairs with ReleaseOperation: whoever retains a handle for a wait has to release it once.
void PlayerScriptAsyncServices::RetainOperation(void* operation)
{
    Op(operation).Retain();
}

void PlayerScriptAsyncServices::ReleaseOperation(void* operation)
{
    Op(operation).Release();
}

bool PlayerScriptAsyncServices::CallWhenDownloadDone(void* download, DelayedCallback* callback, Object* behaviour,
                                                     void* userData, CleanupDelayedCallData* cleanup)
{
    // False tells the caller that nothing was registered, so the callback will not come from here.
    if (download == nullptr)
        return false;
    // A download handle must have been a WWW* when it became void*. It is not interchangeable with
    // the operation handles that go through Op.
    return WWW::RunWhenDone(static_cast<WWW*>(download), callback, behaviour, userData, cleanup);
}

DelayedCallback* PlayerScriptAsyncServices::GetDownloadPollCallback()
{
    return WWW::GetRunWhenDoneCallback();
}

Object* PlayerScriptContentServices::GetBuiltinResource(int32_t classID, const std::string& name)
{
    return GetBuiltinResourceManager().GetResource(classID, name);
}

namespace
{
// The three hooks are free functions because the hook record holds plain function pointers. They
// look the manager up at each call and keep no state.
bool HasUserAuthorizationHook(int32_t modes)
{
    return GetUserAuthorizationManager().HasUserAuthorization((uint32_t)modes);
}
void ReplyToUserAuthorizationRequestHook(bool granted)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(granted);
}
int32_t GetUserAuthorizationRequestModeHook()
{
    return (int32_t)GetUserAuthorizationManager().GetUserAuthorizationRequestMode();
}
}

void InstallPlayerScriptContentServices()
{
    // A function-local static is built on the first call and lasts until the program ends, so the
    // registered pointer stays valid. Later calls register the same object again.
    static PlayerScriptContentServices s_Services;
    SetScriptContentServices(&s_Services);
    InstallUnusedAssetUnload();
    static PlayerScriptAsyncServices s_AsyncServices;
    // On a repeated call this finds the object installed the first time and leaves it in place.
    if (GetScriptAsyncServices() == nullptr)
        SetScriptAsyncServices(&s_AsyncServices);
    // Requests open on the manager, so scripts must read and answer them there too. Hooks a shell
    // installed already are kept.
    ApplicationServiceHooks hooks = GetApplicationServiceHooks();
    // Works on a copy that is written back at the end, so the other hooks in the record survive.
    // Each slot is tested alone: a shell that supplied only the reply hook gets the other two from
    // here.
    if (hooks.hasUserAuthorization == nullptr)
        hooks.hasUserAuthorization = &HasUserAuthorizationHook;
    if (hooks.replyToUserAuthorizationRequest == nullptr)
        hooks.replyToUserAuthorizationRequest = &ReplyToUserAuthorizationRequestHook;
    if (hooks.getUserAuthorizationRequestMode == nullptr)
        hooks.getUserAuthorizationRequestMode = &GetUserAuthorizationRequestModeHook;
    SetApplicationServiceHooks(hooks);
}

// --- Asset bundles ---

void* PlayerScriptContentServices::CreateAssetBundleFromMemory(const uint8_t* bytes, int32_t length)
{
    // The length must be tested while still signed: -1 converted to size_t would become the
    // largest possible size. Zero with a valid pointer is passed on.
    if (bytes == nullptr || length < 0)
        return nullptr;
    return static_cast<AsyncOperation*>(AssetBundleCreateRequest::Create(bytes, size_t(length)));
}

int32_t PlayerScriptContentServices::GetCreatedAssetBundle(void* request)
{
    // Answers 0 for an operation of another kind as well as for a request still running, so 0
    // alone does not mean that loading failed.
    AssetBundleCreateRequest* create = dynamic_cast<AssetBundleCreateRequest*>(&Op(request));
    return create != nullptr && create->IsDone() ? create->GetAssetBundleInstanceID() : 0;
}

void PlayerScriptContentServices::DisableCompatibilityChecks(void* request)
{
    // An operation that is not a create request is left alone.
    if (AssetBundleCreateRequest* create = dynamic_cast<AssetBundleCreateRequest*>(&Op(request)))
        create->DisableCompatibilityChecks();
}

Object* PlayerScriptContentServices::CreateAssetBundleFromFile(const std::string& path)
{
    return LoadAssetBundleFromFile(path);
}

Object* PlayerScriptContentServices::GetAssetBundleMainAsset(Object* bundle)
{
    AssetBundle* assetBundle = AsBundle(bundle);
    return assetBundle != nullptr ? assetBundle->GetMainAsset() : nullptr;
}

// Appends in container order. If the vector was empty before, an entry's position in it is the
// index PreloadAssetBundleEntry expects, as long as the bundle's container does not change in
// between.
void PlayerScriptContentServices::GetAssetBundleEntries(Object* bundle, std::vector<ScriptResourceEntry>& entries)
{
    AssetBundle* assetBundle = AsBundle(bundle);
    if (assetBundle == nullptr)
        return;
    const AssetBundle::Range range = assetBundle->AllEntries();
    for (AssetBundle::Container::const_iterator it = range.first; it != range.second; ++it)
        entries.push_back(ScriptResourceEntry{it->first, it->second.asset.GetInstanceID()});
}

void PlayerScriptContentServices::PreloadAssetBundleEntry(Object* bundle, size_t entryIndex)
{
    AssetBundle* assetBundle = AsBundle(bundle);
    if (assetBundle == nullptr)
        return;
    const AssetBundle::Range range = assetBundle->AllEntries();
    // With three entries, indices 0 to 2 load and 3 is ignored. The test has to come first,
    // because the iterator is advanced and dereferenced in one step.
    if (entryIndex < size_t(range.second - range.first))
        assetBundle->LoadPreloadRange((range.first + entryIndex)->second);
}

void PlayerScriptContentServices::CollectAssetBundleObjects(Object* bundle, const std::string* lowerCaseName,
                                                            AssetMatchFunction* match, void* context, bool firstOnly,
                                                            std::vector<Object*>& out)
{
    AssetBundle* assetBundle = AsBundle(bundle);
    if (assetBundle == nullptr)
        return;
    // A null name selects the whole bundle, while a pointer to an empty string is still a look-up
    // by name. With firstOnly the flag goes on to the bundle, which does the matching.
    const AssetBundle::Range range =
        lowerCaseName != nullptr ? assetBundle->FindEntriesByName(*lowerCaseName) : assetBundle->AllEntries();
    assetBundle->CollectMatchingObjects(match, context, range, out, firstOnly);
}

bool PlayerScriptContentServices::AssetBundleContains(Object* bundle, const std::string& lowerCaseName)
{
    AssetBundle* assetBundle = AsBundle(bundle);
    if (assetBundle == nullptr)
        return false;
    // The name is passed on as it is, so the caller must have lowered it. An empty range means
    // there is no such entry.
    const AssetBundle::Range range = assetBundle->FindEntriesByName(lowerCaseName);
    return range.first != range.second;
}

void* PlayerScriptContentServices::LoadAssetBundleAsync(Object* bundle, const std::string& name)
{
    // The test guards the dereference below; a wrong or null bundle gives the script a null
    // operation.
    if (AsBundle(bundle) == nullptr)
        return nullptr;
    return static_cast<AsyncOperation*>(LoadAssetBundleAssetAsync(*bundle, name));
}

void PlayerScriptContentServices::UnloadAssetBundle(Object* bundle, bool unloadAllLoadedObjects)
{
    if (AssetBundle* assetBundle = AsBundle(bundle))
        AssetBundle::Unload(*assetBundle, unloadAllLoadedObjects);
}

namespace
{
// One slot for the whole process: installing a hook replaces the former one, and null removes it.
ScriptCursorHook s_CursorHook = nullptr;
}

void SetScriptCursorHook(ScriptCursorHook hook)
{
    s_CursorHook = hook;
}

void PlayerScriptContentServices::SetCursor(Object* texture, float hotspotX, float hotspotY, int32_t mode)
{
    // Without a hook the request is dropped and not remembered, so a cursor set too early is not
    // applied when the hook arrives.
    if (s_CursorHook != nullptr)
        s_CursorHook(texture, hotspotX, hotspotY, mode);
}

namespace
{
ScriptDeviceInfoHook s_DeviceInfoHook = nullptr;
}

void SetScriptDeviceInfoHook(ScriptDeviceInfoHook hook)
{
    s_DeviceInfoHook = hook;
}

const ScriptDeviceInfo* PlayerScriptContentServices::GetDeviceInfo()
{
    // The hook is asked on every call and its pointer handed on without a copy, so the record
    // stays owned by the layer behind the hook.
    return s_DeviceInfoHook != nullptr ? s_DeviceInfoHook() : nullptr;
}
