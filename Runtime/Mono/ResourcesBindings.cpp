// KavraEngine.Resources, AssetBundle, AssetBundleCreateRequest and AsyncOperation: content outside
// the current scene, reached through the content services the loading layers install.
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <cstring>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Mono/AsyncOperationWrapper.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptContentServices.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptRuntimeManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/CastInstanceIDToObject.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"

namespace
{
ScriptContentServices* s_ContentServices = nullptr;
}

ScriptContentServices* SetScriptContentServices(ScriptContentServices* services)
{
    ScriptContentServices* previous = s_ContentServices;
    s_ContentServices = services;
    return previous;
}

ScriptContentServices* GetScriptContentServices()
{
    return s_ContentServices;
}

void ScriptContentServices::CollectAssetBundleObjects(Object* bundle, const std::string* lowerCaseName,
                                                      AssetMatchFunction* match, void* context, bool firstOnly,
                                                      std::vector<Object*>& out)
{
    std::vector<ScriptResourceEntry> entries;
    GetAssetBundleEntries(bundle, entries);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if ((lowerCaseName != nullptr && entries[i].key != *lowerCaseName) || entries[i].instanceID == 0)
            continue;
        Object* asset = CastInstanceIDToObject(entries[i].instanceID);
        if (asset == nullptr)
            continue;
        Object* matched = match(*asset, context);
        if (matched == nullptr)
            continue;
        const int32_t matchedID = matched->GetInstanceID();
        PreloadAssetBundleEntry(bundle, i);
        if (Object* result = Object::IDToPointerNoLoad(matchedID))
            out.push_back(result);
        if (firstOnly && !out.empty())
            return;
    }
}

bool ScriptContentServices::AssetBundleContains(Object* bundle, const std::string& lowerCaseName)
{
    std::vector<ScriptResourceEntry> entries;
    GetAssetBundleEntries(bundle, entries);
    for (const ScriptResourceEntry& entry : entries)
        if (entry.key == lowerCaseName)
            return true;
    return false;
}

namespace
{
// --- Shared helpers ---

void ToLowerASCII(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
}

MonoClass* ClassOfType(MonoObject* type)
{
    return mono_class_from_mono_type(mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(type)));
}

// An engine class of the loaded engine assembly, looked up once per assembly.
MonoClass* EngineClass(const char* name, MonoImage*& cachedImage, MonoClass*& cachedClass)
{
    MonoImage* image = GetEngineAssemblyImage();
    if (image != cachedImage)
    {
        cachedImage = image;
        cachedClass = image != nullptr ? mono_class_from_name(image, "KavraEngine", name) : nullptr;
    }
    return cachedClass;
}

MonoClass* AsyncOperationClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common != nullptr && common->asyncOperation != nullptr)
        return common->asyncOperation;
    static MonoImage* image = nullptr;
    static MonoClass* klass = nullptr;
    return EngineClass("AsyncOperation", image, klass);
}
MonoClass* AssetBundleCreateRequestClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common != nullptr && common->assetBundleCreateRequest != nullptr)
        return common->assetBundleCreateRequest;
    static MonoImage* image = nullptr;
    static MonoClass* klass = nullptr;
    return EngineClass("AssetBundleCreateRequest", image, klass);
}
MonoClass* AssetBundleRequestClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common != nullptr && common->assetBundleRequest != nullptr)
        return common->assetBundleRequest;
    static MonoImage* image = nullptr;
    static MonoClass* klass = nullptr;
    return EngineClass("AssetBundleRequest", image, klass);
}
MonoClass* EngineObjectClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common != nullptr && common->engineObject != nullptr)
        return common->engineObject;
    static MonoImage* image = nullptr;
    static MonoClass* klass = nullptr;
    return EngineClass("Object", image, klass);
}

// The managed record of an operation: its first field holds the native pointer. The wrapper owns
// the reference it is given; without a class the reference goes straight back.
MonoObject* WrapOperation(MonoClass* klass, void* operation)
{
    if (operation == nullptr)
        return nullptr;
    MonoObject* managed = klass != nullptr ? CreateScriptingObjectOfClass(klass) : nullptr;
    if (managed == nullptr)
    {
        if (s_ContentServices != nullptr)
            s_ContentServices->ReleaseOperation(operation);
        return nullptr;
    }
    memcpy(reinterpret_cast<char*>(managed) + sizeof(MonoObject), &operation, sizeof(operation));
    return managed;
}

void* OperationOf(MonoObject* managed)
{
    void* operation = nullptr;
    if (managed != nullptr)
        memcpy(&operation, reinterpret_cast<char*>(managed) + sizeof(MonoObject), sizeof(operation));
    return operation;
}

// The native operation behind self; raises (with an empty message) for none. Without content
// services no operation can exist, so that raises too.
void* OperationSelf(MonoObject* self)
{
    void* operation = OperationOf(self);
    if (operation == nullptr || s_ContentServices == nullptr)
        RaiseNullExceptionFormatted("%s", "");
    return operation;
}

Object* ResolveInstanceID(int32_t instanceID)
{
    return instanceID != 0 ? CastInstanceIDToObject(instanceID) : nullptr;
}

// The typed match of one asset: its wrapper when of the class, else a game object's first component
// of the type; null for no match. Dependencies are loaded by the caller first.
MonoObject* MatchAsset(Object* asset, MonoClass* klass, MonoObject* type)
{
    MonoObject* wrapper = GetOrCreateScriptingWrapper(asset);
    if (wrapper == nullptr)
        return nullptr;
    MonoClass* wrapperClass = mono_object_get_class(wrapper);
    if (wrapperClass == klass || ScriptingClassIsSubclassOf(wrapperClass, klass))
        return wrapper;
    if (asset->GetClassID() == ClassID_GameObject)
        return ScriptGetComponent(*static_cast<GameObject*>(asset), type);
    return nullptr;
}

MonoArray* WrapObjectArray(const std::vector<Object*>& objects)
{
    MonoArray* array = CreateScriptingArray(EngineObjectClass(), int32_t(objects.size()));
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < objects.size(); ++i)
        SetScriptingArrayElement(array, int32_t(i), objects[i] != nullptr ? GetOrCreateScriptingWrapper(objects[i]) : nullptr);
    return array;
}

// --- Resources ---

MonoArray* Resources_FindObjectsOfTypeAll(MonoObject* type)
{
    return FindAllObjectsOfType(type, 2);
}

MonoObject* LoadResource(MonoString* pathString, MonoObject* type, MonoClass* klass)
{
    if (s_ContentServices == nullptr)
        return nullptr;
    std::vector<ScriptResourceEntry> entries;
    s_ContentServices->FindResources(ScriptingStringRefToStdString(pathString), entries);
    for (const ScriptResourceEntry& entry : entries)
    {
        Object* asset = ResolveInstanceID(entry.instanceID);
        if (asset == nullptr)
            continue;
        s_ContentServices->PreloadResourceDependencies(entry.instanceID);
        if (MonoObject* match = MatchAsset(asset, klass, type))
            return match;
    }
    return nullptr;
}

MonoObject* Resources_Load(MonoString* path, MonoObject* type)
{
    RaiseIfNull(type);
    return LoadResource(path, type, ClassOfType(type));
}

void CollectResources(MonoString* pathString, MonoObject* type, MonoClass* klass, std::vector<Object*>& found)
{
    if (s_ContentServices == nullptr)
        return;
    std::vector<ScriptResourceEntry> entries;
    s_ContentServices->FindResourcesInFolder(ScriptingStringRefToStdString(pathString), entries);
    std::vector<int32_t> ids;
    for (const ScriptResourceEntry& entry : entries)
    {
        Object* asset = ResolveInstanceID(entry.instanceID);
        if (asset == nullptr)
            continue;
        s_ContentServices->PreloadResourceDependencies(entry.instanceID);
        MonoObject* match = MatchAsset(asset, klass, type);
        if (match == nullptr)
            continue;
        Object* matched = ResolveScriptObject<Object>(match);
        ids.push_back(matched != nullptr ? matched->GetInstanceID() : 0);
    }
    for (int32_t id : ids)
        found.push_back(ResolveInstanceID(id));
}

MonoArray* Resources_LoadAll(MonoString* path, MonoObject* type)
{
    RaiseIfNull(type);
    MonoClass* klass = ClassOfType(type);
    MonoArray* result;
    {
        std::vector<Object*> found;
        CollectResources(path, type, klass, found);
        result = WrapObjectArray(found);
    }
    return result;
}

MonoObject* Resources_GetBuiltinResource(MonoObject* type, MonoString* pathString)
{
    RaiseIfNull(type);
    if (pathString == nullptr || GetScriptingStringLength(pathString) == 0)
        RaiseArgumentException("Invalid path");
    MonoClass* klass = ClassOfType(type);
    const int32_t classID = GetClassIDFromScriptingClass(klass);
    Object* resource = nullptr;
    if (s_ContentServices != nullptr)
        resource = s_ContentServices->GetBuiltinResource(classID, ScriptingStringRefToStdString(pathString));
    MonoObject* wrapper = resource != nullptr ? GetOrCreateScriptingWrapper(resource) : nullptr;
    if (wrapper == nullptr)
        return nullptr;
    // The wrapper's own class decides (interfaces do not count): a script type asks for its class.
    MonoClass* wrapperClass = mono_object_get_class(wrapper);
    if (wrapperClass != klass && !mono_class_is_subclass_of(wrapperClass, klass, false))
        return nullptr;
    return wrapper;
}

MonoObject* Resources_LoadAssetAtPath(MonoString*, MonoObject*)
{
    return nullptr;
}

// Only assets stored in files may go: they can be read again. A scene object deleted here would
// leave its game object or hierarchy pointing at freed memory.
void Resources_UnloadAsset(MonoObject* assetWrapper)
{
    Object* asset = ResolveScriptObject<Object>(assetWrapper);
    if (asset == nullptr)
        return;
    if (!asset->IsPersistent())
    {
        ErrorStringObject("UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                          "Components or AssetBundles",
                          asset->GetInstanceID());
        return;
    }
    UnloadAssetObject(asset);
}

MonoObject* Resources_UnloadUnusedAssets()
{
    void* operation = s_ContentServices != nullptr ? s_ContentServices->StartUnloadUnusedAssets() : nullptr;
    return WrapOperation(AsyncOperationClass(), operation);
}

// --- AsyncOperation ---

void ReleaseOperationOnMainThread(void* operation)
{
    if (s_ContentServices != nullptr)
        s_ContentServices->ReleaseOperation(operation);
}

// Called by the finalizer, on the runtime's finalizer thread: the release waits for the main thread.
// The field is cleared first so that a second call cannot release twice.
void AsyncOperation_InternalDestroy(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullExceptionFormatted("%s", "");
    void* operation = OperationOf(self);
    if (operation == nullptr)
        return;
    void* none = nullptr;
    memcpy(reinterpret_cast<char*>(self) + sizeof(MonoObject), &none, sizeof(none));
    ReleaseOnMainThread(&ReleaseOperationOnMainThread, operation);
}

MonoBoolean AsyncOperation_get_isDone(MonoObject* self)
{
    void* operation = OperationSelf(self);
    return s_ContentServices->IsOperationDone(operation);
}

float AsyncOperation_get_progress(MonoObject* self)
{
    void* operation = OperationSelf(self);
    return s_ContentServices->GetOperationProgress(operation);
}

int32_t AsyncOperation_get_priority(MonoObject* self)
{
    void* operation = OperationSelf(self);
    return s_ContentServices->GetOperationPriority(operation);
}

void AsyncOperation_set_priority(MonoObject* self, int32_t priority)
{
    void* operation = OperationSelf(self);
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    s_ContentServices->SetOperationPriority(operation, priority);
}

MonoBoolean AsyncOperation_get_allowSceneActivation(MonoObject* self)
{
    void* operation = OperationSelf(self);
    return s_ContentServices->GetOperationAllowSceneActivation(operation);
}

void AsyncOperation_set_allowSceneActivation(MonoObject* self, MonoBoolean allow)
{
    void* operation = OperationSelf(self);
    s_ContentServices->SetOperationAllowSceneActivation(operation, allow != 0);
}

// --- AssetBundleCreateRequest and AssetBundle ---

MonoObject* AssetBundleCreateRequest_get_assetBundle(MonoObject* self)
{
    void* request = OperationOf(self);
    if (request == nullptr || s_ContentServices == nullptr)
        return nullptr;
    Object* bundle = ResolveInstanceID(s_ContentServices->GetCreatedAssetBundle(request));
    return bundle != nullptr ? GetOrCreateScriptingWrapper(bundle) : nullptr;
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(MonoObject* self)
{
    void* request = OperationOf(self);
    if (request != nullptr && s_ContentServices != nullptr)
        s_ContentServices->DisableCompatibilityChecks(request);
}

// The bytes are read over the array's own length, never a count from the script.
MonoObject* AssetBundle_CreateFromMemory(MonoArray* bytes)
{
    if (bytes == nullptr || s_ContentServices == nullptr)
        return nullptr;
    const int32_t length = GetScriptingArrayLength(bytes);
    void* request = s_ContentServices->CreateAssetBundleFromMemory(
        reinterpret_cast<const uint8_t*>(GetScriptingArrayStart(bytes)), length);
    return WrapOperation(AssetBundleCreateRequestClass(), request);
}

MonoObject* AssetBundle_CreateFromFile(MonoString* path)
{
    Object* bundle = nullptr;
    if (s_ContentServices != nullptr)
        bundle = s_ContentServices->CreateAssetBundleFromFile(ScriptingStringRefToStdString(path));
    return bundle != nullptr ? GetOrCreateScriptingWrapper(bundle) : nullptr;
}

Object* BundleSelf(MonoObject* self)
{
    Object* bundle = ResolveScriptObject<Object>(self);
    if (bundle != nullptr && bundle->GetClassID() != ClassID_AssetBundle &&
        !Object::IsDerivedFromClassID(bundle->GetClassID(), ClassID_AssetBundle))
        bundle = nullptr;
    if (bundle == nullptr)
        RaiseNullExceptionFormatted("%s", "");
    return bundle;
}

MonoObject* AssetBundle_get_mainAsset(MonoObject* self)
{
    Object* bundle = BundleSelf(self);
    Object* asset = s_ContentServices != nullptr ? s_ContentServices->GetAssetBundleMainAsset(bundle) : nullptr;
    return asset != nullptr ? GetOrCreateScriptingWrapper(asset) : nullptr;
}

MonoBoolean AssetBundle_Contains(MonoObject* self, MonoString* nameString)
{
    Object* bundle = BundleSelf(self);
    if (s_ContentServices == nullptr)
        return false;
    std::string name = ScriptingStringRefToStdString(nameString);
    ToLowerASCII(name);
    return s_ContentServices->AssetBundleContains(bundle, name);
}

struct BundleMatchContext
{
    MonoClass* klass;
    MonoObject* type;
};

// The engine object behind the asset's typed match (its own wrapper, or a component's).
Object* MatchBundleAsset(Object& asset, void* context)
{
    BundleMatchContext& match = *static_cast<BundleMatchContext*>(context);
    MonoObject* wrapper = MatchAsset(&asset, match.klass, match.type);
    return wrapper != nullptr ? ResolveScriptObject<Object>(wrapper) : nullptr;
}

// Every typed match (all entries, or those of one lower-case name), in container order, as engine
// objects: wrappers are made only once the walk is over.
void CollectBundleMatches(Object* bundle, const std::string* name, MonoObject* type, bool firstOnly,
                          std::vector<Object*>& found)
{
    if (s_ContentServices == nullptr)
        return;
    BundleMatchContext context{ClassOfType(type), type};
    s_ContentServices->CollectAssetBundleObjects(bundle, name, &MatchBundleAsset, &context, firstOnly, found);
}

MonoObject* AssetBundle_Load(MonoObject* self, MonoString* nameString, MonoObject* type)
{
    Object* bundle = BundleSelf(self);
    RaiseIfNull(type);
    Object* found = nullptr;
    {
        std::string name = ScriptingStringRefToStdString(nameString);
        ToLowerASCII(name);
        std::vector<Object*> matches;
        CollectBundleMatches(bundle, &name, type, true, matches);
        if (!matches.empty())
            found = matches[0];
    }
    return found != nullptr ? GetOrCreateScriptingWrapper(found) : nullptr;
}

MonoObject* AssetBundle_LoadAsync(MonoObject* self, MonoString* nameString, MonoObject* type)
{
    Object* bundle = BundleSelf(self);
    void* operation = nullptr;
    if (s_ContentServices != nullptr)
        operation = s_ContentServices->LoadAssetBundleAsync(bundle, ScriptingStringRefToStdString(nameString));
    MonoObject* request = WrapOperation(AssetBundleRequestClass(), operation);
    if (request == nullptr)
        return nullptr;
    MonoClass* klass = mono_object_get_class(request);
    MonoObject* values[] = {self, reinterpret_cast<MonoObject*>(nameString), type};
    const char* fields[] = {"m_AssetBundle", "m_Path", "m_Type"};
    for (int i = 0; i < 3; ++i)
        if (MonoClassField* field = mono_class_get_field_from_name(klass, fields[i]))
            mono_field_set_value(request, field, values[i]);
    return request;
}

MonoArray* AssetBundle_LoadAll(MonoObject* self, MonoObject* type)
{
    Object* bundle = BundleSelf(self);
    RaiseIfNull(type);
    MonoArray* result;
    {
        std::vector<Object*> objects;
        CollectBundleMatches(bundle, nullptr, type, false, objects);
        result = WrapObjectArray(objects);
    }
    return result;
}

void AssetBundle_Unload(MonoObject* self, MonoBoolean unloadAllLoadedObjects)
{
    Object* bundle = BundleSelf(self);
    if (s_ContentServices != nullptr)
        s_ContentServices->UnloadAssetBundle(bundle, unloadAllLoadedObjects != 0);
}

const InternalCallEntry kResourcesBindings[] = {
    {"KavraEngine.Resources::FindObjectsOfTypeAll", (const void*)&Resources_FindObjectsOfTypeAll},
    {"KavraEngine.Resources::Load", (const void*)&Resources_Load},
    {"KavraEngine.Resources::LoadAll", (const void*)&Resources_LoadAll},
    {"KavraEngine.Resources::GetBuiltinResource", (const void*)&Resources_GetBuiltinResource},
    {"KavraEngine.Resources::LoadAssetAtPath", (const void*)&Resources_LoadAssetAtPath},
    {"KavraEngine.Resources::UnloadAsset", (const void*)&Resources_UnloadAsset},
    {"KavraEngine.Resources::UnloadUnusedAssets", (const void*)&Resources_UnloadUnusedAssets},
};

const InternalCallEntry kAssetBundleBindings[] = {
    {"KavraEngine.AssetBundleCreateRequest::get_assetBundle", (const void*)&AssetBundleCreateRequest_get_assetBundle},
    {"KavraEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
     (const void*)&AssetBundleCreateRequest_DisableCompatibilityChecks},
    {"KavraEngine.AssetBundle::CreateFromMemory", (const void*)&AssetBundle_CreateFromMemory},
    {"KavraEngine.AssetBundle::CreateFromFile", (const void*)&AssetBundle_CreateFromFile},
    {"KavraEngine.AssetBundle::get_mainAsset", (const void*)&AssetBundle_get_mainAsset},
    {"KavraEngine.AssetBundle::Contains", (const void*)&AssetBundle_Contains},
    {"KavraEngine.AssetBundle::Load", (const void*)&AssetBundle_Load},
    {"KavraEngine.AssetBundle::LoadAsync", (const void*)&AssetBundle_LoadAsync},
    {"KavraEngine.AssetBundle::LoadAll", (const void*)&AssetBundle_LoadAll},
    {"KavraEngine.AssetBundle::Unload", (const void*)&AssetBundle_Unload},
};

const InternalCallEntry kAsyncOperationBindings[] = {
    {"KavraEngine.AsyncOperation::InternalDestroy", (const void*)&AsyncOperation_InternalDestroy},
    {"KavraEngine.AsyncOperation::get_isDone", (const void*)&AsyncOperation_get_isDone},
    {"KavraEngine.AsyncOperation::get_progress", (const void*)&AsyncOperation_get_progress},
    {"KavraEngine.AsyncOperation::get_priority", (const void*)&AsyncOperation_get_priority},
    {"KavraEngine.AsyncOperation::set_priority", (const void*)&AsyncOperation_set_priority},
    {"KavraEngine.AsyncOperation::get_allowSceneActivation", (const void*)&AsyncOperation_get_allowSceneActivation},
    {"KavraEngine.AsyncOperation::set_allowSceneActivation", (const void*)&AsyncOperation_set_allowSceneActivation},
};
} // namespace

void RegisterResourcesBindings()
{
    RegisterInternalCallTable(kResourcesBindings, int(sizeof(kResourcesBindings) / sizeof(kResourcesBindings[0])));
}

void RegisterAssetBundleBindings()
{
    RegisterInternalCallTable(kAssetBundleBindings, int(sizeof(kAssetBundleBindings) / sizeof(kAssetBundleBindings[0])));
}

MonoObject* WrapScriptAsyncOperation(void* operation)
{
    return WrapOperation(AsyncOperationClass(), operation);
}

void RegisterAsyncOperationBindings()
{
    RegisterInternalCallTable(kAsyncOperationBindings,
                              int(sizeof(kAsyncOperationBindings) / sizeof(kAsyncOperationBindings[0])));
}
