// KavraEngine.Caching: the download cache of the game, as scripts see it. Sizes are 64-bit byte
// counts; the index lists every cache folder of this engine in the caches folder.
#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/object-forward.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Player/DownloadCache.h"
#include "Runtime/Player/WWWCached.h"

namespace
{
// Resolved anew on each call: OpenCache deletes the current cache object and makes another, so a
// kept reference could dangle. The first call also creates and initializes the manager.
DownloadCache& CurrentCache()
{
    return GetCachingManager().GetCurrentCache();
}

mono_bool Caching_CleanCache()
{
    return CurrentCache().Clean() ? 1 : 0;
}

// Takes a folder name, not a URL. The manager answers false for a name that is not a download
// cache, for a missing folder and for one in use.
mono_bool Caching_CleanNamedCache(MonoString* name)
{
    return GetCachingManager().DeleteCacheFolder(ScriptingStringRefToStdString(name)) ? 1 : 0;
}

mono_bool Caching_DeleteFromCache(MonoString*)
{
    return 0;
}

int32_t Caching_GetVersionFromCache(MonoString*)
{
    return -1;
}

// Answered from the version's "__info" on disk, not from the scanned entries, so the result does
// not depend on get_ready.
mono_bool Caching_IsVersionCached(MonoString* url, int32_t version)
{
    return GetCachingManager().IsVersionCached(ScriptingStringRefToStdString(url), version) ? 1 : 0;
}

mono_bool Caching_MarkAsUsed(MonoString* url, int32_t version)
{
    return GetCachingManager().MarkAsUsed(ScriptingStringRefToStdString(url), version) ? 1 : 0;
}

// Offset of a field inside the unboxed value of a value type.
int32_t ValueFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    // Mono counts field offsets of a value type from the start of the boxed object. Taking off the
    // header gives the place inside an array element: on a 64-bit platform the header is 16 bytes,
    // so a field at 24 becomes 8. A missing field gives -1.
    return field != nullptr ? (int32_t)mono_field_get_offset(field) - (int32_t)sizeof(MonoObject) : -1;
}

MonoArray* Caching_get_index()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* klass = common != nullptr ? common->cacheIndex : nullptr;
    // The shared class table may not have the class, so it is looked up by name as a second try.
    if (klass == nullptr && GetEngineAssemblyImage() != nullptr)
        klass = mono_class_from_name(GetEngineAssemblyImage(), "KavraEngine", "CacheIndex");
    if (klass == nullptr)
        return nullptr;
    // The manager owns these caches and keeps them until the index is dropped. The first request
    // starts their scans, so the sizes reported here can still be growing.
    const std::vector<DownloadCache*>& caches = GetCachingManager().GetCacheIndex();
    MonoArray* array = CreateScriptingArray(klass, (int32_t)caches.size());
    // For a value type this is the unboxed size, which is the distance between two elements.
    const int32_t elementSize = mono_class_array_element_size(klass);
    const int32_t nameOffset = ValueFieldOffset(klass, "name");
    const int32_t bytesOffset = ValueFieldOffset(klass, "bytesUsed");
    const int32_t expiresOffset = ValueFieldOffset(klass, "expires");
    // All three fields must be found before anything is written. With one missing, the array goes
    // back with its elements as they were created.
    if (array == nullptr || nameOffset < 0 || bytesOffset < 0 || expiresOffset < 0)
        return array;
    for (size_t i = 0; i < caches.size(); ++i)
    {
        char* element = static_cast<char*>(GetScriptingArrayElementAddress(array, (int32_t)i, elementSize));
        MonoString* name = CreateScriptingStringFromStdString(caches[i]->GetName());
        // The array lives in the managed heap, so the garbage collector must be told about a
        // reference stored in it. The two integers below hold no reference and can be copied
        // plainly.
        mono_gc_wbarrier_generic_store(element + nameOffset, reinterpret_cast<MonoObject*>(name));
        const int32_t bytesUsed = (int32_t)(uint32_t)caches[i]->GetBytesUsed();
        const int32_t expires = (int32_t)caches[i]->GetExpirationTime();
        memcpy(element + bytesOffset, &bytesUsed, sizeof(bytesUsed));
        memcpy(element + expiresOffset, &expires, sizeof(expires));
    }
    return array;
}

// Signed on purpose: with a maximum of 100 and 130 bytes used, the script reads -30.
int64_t Caching_get_spaceFree()
{
    return CurrentCache().GetFreeBytes();
}

int64_t Caching_get_spaceOccupied()
{
    return (int64_t)CurrentCache().GetBytesUsed();
}

int64_t Caching_get_maximumAvailableDiskSpace()
{
    return (int64_t)CurrentCache().GetMaximumBytes();
}

// Changing the limit deletes nothing by itself; MakeRoom compares against it the next time space
// is asked for.
void Caching_set_maximumAvailableDiskSpace(int64_t bytes)
{
    CurrentCache().SetMaximumBytes((uint64_t)bytes);
}

int32_t Caching_get_expirationDelay()
{
    return CurrentCache().GetExpirationDelay();
}

// The cache caps the value at its default delay, and stores a new expiration time counted from
// now.
void Caching_set_expirationDelay(int32_t seconds)
{
    CurrentCache().SetExpirationDelay(seconds);
}

mono_bool Caching_get_enabled()
{
    return GetCachingManager().GetEnabled() ? 1 : 0;
}

void Caching_set_enabled(mono_bool enabled)
{
    GetCachingManager().SetEnabled(enabled != 0);
}

// True once the scan has ended, was stopped or could not be started. Until then the used and free
// sizes cover only part of the folders.
mono_bool Caching_get_ready()
{
    return CurrentCache().IsReady() ? 1 : 0;
}

// The cast to a plain pointer drops the signature, so the compiler cannot check it: parameters and
// result of each function must match the script declaration by hand. Two pairs of script names
// share one function, such as spaceFree and spaceAvailable.
#define KAVRA_CACHING_ENTRY(name, function) {"KavraEngine.Caching::" name, (const void*)&function}
const InternalCallEntry kCachingBindings[] = {
    KAVRA_CACHING_ENTRY("CleanCache", Caching_CleanCache),
    KAVRA_CACHING_ENTRY("CleanNamedCache", Caching_CleanNamedCache),
    KAVRA_CACHING_ENTRY("DeleteFromCache", Caching_DeleteFromCache),
    KAVRA_CACHING_ENTRY("GetVersionFromCache", Caching_GetVersionFromCache),
    KAVRA_CACHING_ENTRY("IsVersionCached", Caching_IsVersionCached),
    KAVRA_CACHING_ENTRY("MarkAsUsed", Caching_MarkAsUsed),
    KAVRA_CACHING_ENTRY("get_index", Caching_get_index),
    KAVRA_CACHING_ENTRY("get_spaceFree", Caching_get_spaceFree),
    KAVRA_CACHING_ENTRY("get_spaceAvailable", Caching_get_spaceFree),
    KAVRA_CACHING_ENTRY("get_spaceOccupied", Caching_get_spaceOccupied),
    KAVRA_CACHING_ENTRY("get_spaceUsed", Caching_get_spaceOccupied),
    KAVRA_CACHING_ENTRY("get_maximumAvailableDiskSpace", Caching_get_maximumAvailableDiskSpace),
    KAVRA_CACHING_ENTRY("set_maximumAvailableDiskSpace", Caching_set_maximumAvailableDiskSpace),
    KAVRA_CACHING_ENTRY("get_expirationDelay", Caching_get_expirationDelay),
    KAVRA_CACHING_ENTRY("set_expirationDelay", Caching_set_expirationDelay),
    KAVRA_CACHING_ENTRY("get_enabled", Caching_get_enabled),
    KAVRA_CACHING_ENTRY("set_enabled", Caching_set_enabled),
    KAVRA_CACHING_ENTRY("get_ready", Caching_get_ready),
};
#undef KAVRA_CACHING_ENTRY
} // namespace

void RegisterCachingBindings()
{
    RegisterInternalCallTable(kCachingBindings, (int)(sizeof(kCachingBindings) / sizeof(kCachingBindings[0])));
}

void RegisterModule_DownloadCache()
{
    // Scripts' cached downloads (WWW with a version) go through the cache from now on.
    InstallWWWCachedCreator();
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    if (!s_CallsAdded)
        AddModuleICallRegistration(&RegisterCachingBindings);
    s_CallsAdded = true;
}
