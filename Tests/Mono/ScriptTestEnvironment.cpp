/*
 * Starts one Mono runtime for the whole test program and offers the helpers through which tests
 * reach its classes, methods, static fields, threads and garbage collector. A global test
 * environment opens the engine and test assemblies, then publishes the shared caches to the
 * engine's script layer; the getters return this file-wide state. It is filled in during SetUp, so
 * tests may rely on it but static initialisers may not. The lookup helpers report a failed
 * expectation and still return null.
 */
#include "Mono/ScriptTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/threads.h>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptMethodCache.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"

extern const char* const kScriptTestEngineAssembly;
extern const char* const kScriptTestAssembly;
extern const char* const kScriptTestSourceFolder;

namespace
{
MonoDomain* s_Domain = nullptr;
MonoImage* s_EngineImage = nullptr;
MonoImage* s_TestImage = nullptr;

// Classes by name: the test assembly first, then the engine assembly, then corlib.
class TestClassFinder : public ScriptClassFinder
{
public:
    // The first image with a match wins, so a test class hides an engine class of the same full
    // name. Images not opened yet are null and are skipped.
    MonoClass* FindClass(const char* nameSpace, const char* name) override
    {
        MonoImage* images[] = {s_TestImage, s_EngineImage, mono_get_corlib()};
        for (MonoImage* image : images)
            if (image != nullptr)
                if (MonoClass* klass = mono_class_from_name(image, nameSpace, name))
                    return klass;
        return nullptr;
    }
    MonoClass* ClassForTypeKey(MonoType* key) override { return mono_class_from_mono_type(key); }
};

TestClassFinder s_ClassFinder;
MonoScriptMethodFinder s_MethodFinder;
// The order of these definitions matters: each cache takes the address of its finder, and the
// method cache that of the class cache as well.
ScriptClassCache s_ClassCache(&s_ClassFinder);
ScriptMethodCache s_MethodCache(&s_MethodFinder, &s_ClassCache);
CommonScriptingClasses s_Common;

MonoImage* OpenAssembly(MonoDomain* domain, const char* path)
{
    MonoAssembly* assembly = mono_domain_assembly_open(domain, path);
    // Null means the assembly did not open; SetUp then stops with the path in the message.
    return assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
}

class ScriptTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The directories, the library map and the debug format are all set before
        // mono_jit_init_version, which already loads corlib and makes use of them.
        mono_set_dirs("/usr/lib", "/etc");
        // The library map: corlib reaches its native helpers (number formatting, ...) through it.
        mono_config_parse(nullptr);
        // Line numbers of the test C# come from its .mdb files.
        mono_debug_init(MONO_DEBUG_FORMAT_MONO);
        s_Domain = mono_jit_init_version("Kavra Test Domain", "v4.0.30319");
        ASSERT_NE(nullptr, s_Domain);
        // Marks the thread that runs SetUp, and so the tests, as the scripting main thread.
        SetScriptingMainThread();
        // As the player's start-up does: after the runtime starts, before any assembly loads.
        RegisterAllInternalCalls();
        s_EngineImage = OpenAssembly(s_Domain, kScriptTestEngineAssembly);
        ASSERT_NE(nullptr, s_EngineImage) << kScriptTestEngineAssembly;
        s_TestImage = OpenAssembly(s_Domain, kScriptTestAssembly);
        ASSERT_NE(nullptr, s_TestImage) << kScriptTestAssembly;
        SetScriptRootDomain(s_Domain);
        SetEngineAssemblyImage(s_EngineImage);
        // Fills s_Common through the method cache, which needs the test image opened above. The
        // caches are published afterwards, when they are ready to use.
        ResetScriptTestStackTraceUtility();
        SetScriptRuntimeCaches(&s_Common, &s_ClassCache, &s_MethodCache);
    }

    void TearDown() override
    {
        // The engine lets go of the caches before they are emptied, so it cannot reach a freed
        // record through them.
        SetScriptRuntimeCaches(nullptr, nullptr, nullptr);
        s_MethodCache.Clear();
        s_ClassCache.Clear();
        // The runtime stays up until the process ends: it cannot start again anyway, and its
        // shutdown waits for threads the tests do not own.
    }
};

// Runs during static initialisation, ahead of RUN_ALL_TESTS, which calls SetUp before the first
// test. GoogleTest owns the environment and deletes it.
const testing::Environment* const s_ScriptTestEnvironment = testing::AddGlobalTestEnvironment(new ScriptTestEnvironment);
} // namespace

MonoDomain* GetScriptTestDomain()
{
    return s_Domain;
}

MonoImage* GetScriptTestEngineImage()
{
    return s_EngineImage;
}

MonoImage* GetScriptTestImage()
{
    return s_TestImage;
}

MonoClass* GetScriptTestClass(const char* nameSpace, const char* name)
{
    MonoClass* klass = s_TestImage != nullptr ? mono_class_from_name(s_TestImage, nameSpace, name) : nullptr;
    EXPECT_NE(nullptr, klass) << nameSpace << "." << name;
    return klass;
}

MonoMethod* GetScriptTestMethod(const char* nameSpace, const char* className, const char* methodName,
                                int parameterCount)
{
    MonoClass* klass = GetScriptTestClass(nameSpace, className);
    // Mono matches by name and parameter count, not by parameter types, so overloads with equal
    // counts cannot be told apart here.
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, parameterCount) : nullptr;
    EXPECT_NE(nullptr, method) << className << "::" << methodName;
    return method;
}

std::string GetScriptTestSourceFolder()
{
    return kScriptTestSourceFolder;
}

// Gives the 1-based number of the first line containing the marker, so tests need no fixed line
// numbers. 0 means that the marker was not found or the file did not open.
int FindScriptTestSourceLine(const char* fileName, const char* marker)
{
    std::ifstream file(GetScriptTestSourceFolder() + "/" + fileName);
    std::string line;
    for (int number = 1; std::getline(file, line); ++number)
        if (line.find(marker) != std::string::npos)
            return number;
    return 0;
}

CommonScriptingClasses& GetScriptTestCommonClasses()
{
    return s_Common;
}

ScriptClassCache& GetScriptTestClassCache()
{
    return s_ClassCache;
}

ScriptMethodCache& GetScriptTestMethodCache()
{
    return s_MethodCache;
}

void ResetScriptTestStackTraceUtility()
{
    // Clears every entry, not just the two set below, so anything a test changed in the shared
    // classes is undone.
    memset(&s_Common, 0, sizeof(s_Common));
    s_Common.extractStringFromExceptionInternal =
        s_MethodCache.FindMethod("KavraTests", "StackTraceUtility", "ExtractStringFromExceptionInternal", 0);
    s_Common.postprocessStacktrace =
        s_MethodCache.FindMethod("KavraTests", "StackTraceUtility", "PostprocessStacktrace", 0);
}

namespace
{
MonoClassField* StaticField(MonoClass* klass, const char* field)
{
    MonoClassField* found = klass != nullptr ? mono_class_get_field_from_name(klass, field) : nullptr;
    EXPECT_NE(nullptr, found) << field;
    return found;
}
} // namespace

int GetStaticInt(MonoClass* klass, const char* field)
{
    int value = 0;
    // Static fields live per domain, hence the vtable for the current one. A missing field has
    // already failed the test in StaticField, and 0 is returned.
    if (MonoClassField* found = StaticField(klass, field))
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), found, &value);
    return value;
}

void SetStaticInt(MonoClass* klass, const char* field, int value)
{
    if (MonoClassField* found = StaticField(klass, field))
        mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), found, &value);
}

std::string GetStaticString(MonoClass* klass, const char* field)
{
    // For a reference field Mono writes the object pointer itself into the variable.
    MonoString* value = nullptr;
    if (MonoClassField* found = StaticField(klass, field))
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), found, &value);
    return ScriptingStringToUTF8(value);
}

void AddScriptTestInternalCall(const char* name, const void* function)
{
    static std::set<std::string> registered;
    // insert reports true just for a new name, so several suites may ask for the same call; the
    // function given first stays registered.
    if (registered.insert(name).second)
        mono_dangerous_add_raw_internal_call(name, function);
}

void CollectScriptGarbage()
{
    MonoClass* gc = mono_class_from_name(mono_get_corlib(), "System", "GC");
    MonoMethod* wait = gc != nullptr ? mono_class_get_method_from_name(gc, "WaitForPendingFinalizers", 0) : nullptr;
    ASSERT_NE(nullptr, wait);
    // The first collection finds the unreachable objects and queues their finalizers, the wait
    // lets those run, and the second collection reclaims the objects that finalization had kept
    // alive.
    mono_gc_collect(mono_gc_max_generation());
    MonoObject* exception = nullptr;
    mono_runtime_invoke(wait, nullptr, nullptr, &exception);
    EXPECT_EQ(nullptr, exception);
    mono_gc_collect(mono_gc_max_generation());
}

// Runs the function on a new native thread that is attached to the runtime for just that time.
// Joining before the return keeps the captured reference valid and makes the call synchronous.
void RunOnFreshScriptThread(const std::function<void()>& function)
{
    std::thread thread([&function] {
        void* token = ScriptingAttachCurrentThread(GetScriptRootDomain());
        EXPECT_NE(nullptr, token);
        function();
        // Detaching is done by the same thread and just after a successful attach.
        if (token != nullptr)
            ScriptingDetachCurrentThread();
    });
    thread.join();
}
