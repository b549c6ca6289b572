/*
 * Holds one pointer per engine service for other subsystems to fetch, and a cache of opened shared
 * libraries keyed by path. The slots are plain pointers: setting one neither takes ownership nor
 * releases the previous object, and null withdraws the service. Symbol lookups by path go through
 * the cache, so a library that opened is not opened again until it is unloaded. Nothing here
 * locks, so a call that changes a slot or the cache must not overlap others.
 */
#include "Runtime/Player/ModuleInterfaces.h"

#include <cstdarg>
#include <dlfcn.h>
#include <map>

#include "Platform/Linux/BundlePaths.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"

namespace
{
AnimationModuleInterface* s_AnimationModule = nullptr;
PhysicsModuleInterface* s_Physics = nullptr;
PhysicsQueryService* s_Raycast = nullptr;
TerrainManagerInterface* s_Terrain = nullptr;
AudioModuleInterface* s_Audio = nullptr;
Physics2DInterface* s_Physics2D = nullptr;
AnimationInterface* s_Animation = nullptr;

// Path -> handle of the shared libraries loaded so far; freed at exit.
std::map<std::string, void*>& LoadedLibraries()
{
    static std::map<std::string, void*> libraries;
    return libraries;
}

const char* DynamicLoaderError()
{
    // dlerror clears the message as it returns it, so it is called once and the result kept.
    const char* error = dlerror();
    return error != nullptr ? error : "unknown error";
}
}

AnimationModuleInterface* GetAnimationModuleInterface()
{
    return s_AnimationModule;
}
void SetAnimationModuleInterface(AnimationModuleInterface* animation)
{
    s_AnimationModule = animation;
}
PhysicsModuleInterface* GetPhysicsModuleInterface()
{
    return s_Physics;
}
void SetPhysicsModuleInterface(PhysicsModuleInterface* physics)
{
    s_Physics = physics;
}
PhysicsQueryService* GetRaycastInterface()
{
    return s_Raycast;
}
void SetRaycastInterface(PhysicsQueryService* raycast)
{
    s_Raycast = raycast;
}
TerrainManagerInterface* GetTerrainManagerInterface()
{
    return s_Terrain;
}
void SetTerrainManagerInterface(TerrainManagerInterface* terrain)
{
    s_Terrain = terrain;
}
AudioModuleInterface* GetAudioInterface()
{
    return s_Audio;
}
void SetAudioInterface(AudioModuleInterface* audio)
{
    s_Audio = audio;
}
Physics2DInterface* GetPhysics2DInterface()
{
    return s_Physics2D;
}
void SetPhysics2DInterface(Physics2DInterface* physics2D)
{
    s_Physics2D = physics2D;
}
AnimationInterface* GetAnimationInterface()
{
    return s_Animation;
}
void SetAnimationInterface(AnimationInterface* animation)
{
    s_Animation = animation;
}

PlayerFrameSteps& GetPlayerFrameSteps()
{
    static PlayerFrameSteps steps;
    return steps;
}

void* LoadDynamicLibrary(const std::string& path)
{
    std::map<std::string, void*>& libraries = LoadedLibraries();
    auto found = libraries.find(path);
    if (found != libraries.end())
        return found->second;
    // RTLD_NOW resolves undefined symbols here, so a library with an unmet dependency fails now
    // and not at a later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW);
    if (handle == nullptr)
    {
        // Nothing is kept: the next call tries again.
        ErrorStringFormat("ERROR: LoadDynamicLibrary(): %s\n", DynamicLoaderError());
        return nullptr;
    }
    libraries[path] = handle;
    return handle;
}

void* LoadSymbol(void* handle, const std::string& name)
{
    if (handle == nullptr)
        return nullptr;
    // Discards an older error, so the message logged below belongs to this lookup.
    dlerror();
    void* address = dlsym(handle, name.c_str());
    if (address == nullptr)
        ErrorStringFormat("Could not load symbol %s : %s\n", name.c_str(), DynamicLoaderError());
    return address;
}

void* LookupSymbol(const std::string& path, const std::string& name)
{
    return LoadSymbol(LoadDynamicLibrary(path), name);
}

// The first name is a parameter of its own: va_start after a reference parameter is undefined.
bool LoadSymbols(const std::string& path, const char* name, ...)
{
    va_list args;
    va_start(args, name);
    bool loaded = true;
    // Names and targets alternate: for "a", &pa, "b", &pb, null with b missing, pa is filled and
    // the result is false. The end must be a null pointer, since va_arg reads a const char* where
    // a plain 0 would pass an int.
    for (; name != nullptr; name = va_arg(args, const char*))
    {
        void** target = va_arg(args, void**);
        void* address = LoadSymbol(LoadDynamicLibrary(path), name);
        if (address == nullptr)
        {
            loaded = false;
            // Leaves the loop instead of returning, so that va_end still runs.
            break;
        }
        *target = address;
    }
    va_end(args);
    return loaded;
}

void UnloadDynamicLibrary(const std::string& path)
{
    std::map<std::string, void*>& libraries = LoadedLibraries();
    auto found = libraries.find(path);
    if (found == libraries.end())
        return;
    // This may unmap the library, so addresses taken from it must no longer be used.
    if (found->second != nullptr)
        dlclose(found->second);
    libraries.erase(found);
}

void UnloadDynamicLibraryByHandle(void* handle)
{
    std::map<std::string, void*>& libraries = LoadedLibraries();
    for (auto it = libraries.begin(); it != libraries.end(); ++it)
    {
        if (it->second == handle)
        {
            dlclose(handle);
            libraries.erase(it);
            // Two paths to one library can share a handle, each entry standing for one dlopen;
            // stopping here gives back just one. The erase has also invalidated the iterator.
            return;
        }
    }
}

std::string GetDynamicModulePath(const std::string& librarySuffix)
{
    return AppendPathName(GetBundlePath(), "Contents/Frameworks/RarUdarivorarIdivev_" + librarySuffix + ".so");
}

void LoadDynamicModule(const std::string& librarySuffix, const std::string& moduleName)
{
    typedef void RegisterModuleFunction();
    // With "A" and "B" this looks for RegisterModule_B in RarUdarivorarIdivev_A.so; a library that
    // opened stays loaded even when the symbol is missing.
    void* address = LookupSymbol(GetDynamicModulePath(librarySuffix), "RegisterModule_" + moduleName);
    if (address != nullptr)
        reinterpret_cast<RegisterModuleFunction*>(address)();
}
