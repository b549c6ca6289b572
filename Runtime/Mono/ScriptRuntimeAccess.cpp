#include "Runtime/Mono/ScriptRuntimeAccess.h"

#include "Runtime/Mono/ScriptingUtility.h"

// Written on the main thread while the runtime starts, reloads and stops; other threads only read
// them during managed calls, which cannot overlap those steps.
namespace
{
MonoDomain* s_RootDomain = nullptr;
MonoImage* s_EngineImage = nullptr;
CommonScriptingClasses* s_CommonClasses = nullptr;
ScriptClassCache* s_ClassCache = nullptr;
ScriptMethodCache* s_MethodCache = nullptr;
} // namespace

void SetScriptRootDomain(MonoDomain* domain)
{
    s_RootDomain = domain;
}

MonoDomain* GetScriptRootDomain()
{
    return s_RootDomain;
}

void SetEngineAssemblyImage(MonoImage* image)
{
    s_EngineImage = image;
    // Wrapper fields, strings and arrays are read by offset: check them against every engine
    // assembly that loads.
    if (image != nullptr)
    {
        UpdateManagedWrapperLayout(image);
        VerifyScriptingDataLayout();
    }
}

MonoImage* GetEngineAssemblyImage()
{
    return s_EngineImage;
}

void SetScriptRuntimeCaches(CommonScriptingClasses* common, ScriptClassCache* classCache, ScriptMethodCache* methodCache)
{
    s_CommonClasses = common;
    s_ClassCache = classCache;
    s_MethodCache = methodCache;
}

CommonScriptingClasses* GetCommonScriptingClassesPtr()
{
    return s_CommonClasses;
}

ScriptClassCache* GetScriptClassCachePtr()
{
    return s_ClassCache;
}

ScriptMethodCache* GetScriptMethodCachePtr()
{
    return s_MethodCache;
}
