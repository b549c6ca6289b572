#pragma once
// Process-wide state of the script runtime that the low-level scripting helpers read: the root
// domain, the engine assembly's image and the script runtime manager's caches. The manager
// publishes them as it is constructed, reloads and goes away; each is null while not published.
#include <mono/metadata/appdomain.h>
#include <mono/metadata/image.h>

struct CommonScriptingClasses;
class ScriptClassCache;
class ScriptMethodCache;

// The domain the runtime was started with (set by InitializeScriptRuntime).
void SetScriptRootDomain(MonoDomain* domain);
MonoDomain* GetScriptRootDomain();

// Image slot 0: the engine assembly (null while it is not loaded).
void SetEngineAssemblyImage(MonoImage* image);
MonoImage* GetEngineAssemblyImage();

// The manager's tables; all null when there is no manager.
void SetScriptRuntimeCaches(CommonScriptingClasses* common, ScriptClassCache* classCache,
                            ScriptMethodCache* methodCache);
CommonScriptingClasses* GetCommonScriptingClassesPtr();
ScriptClassCache* GetScriptClassCachePtr();
ScriptMethodCache* GetScriptMethodCachePtr();
