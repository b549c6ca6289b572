#pragma once
// The script runtime of a script test program: started once before the first test, with the
// engine assembly and the program's own test assembly loaded, both published the way the script
// runtime manager publishes them. Tests that change the published state put it back.
#include <functional>
#include <string>

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

struct CommonScriptingClasses;
class ScriptClassCache;
class ScriptMethodCache;

MonoDomain* GetScriptTestDomain();
MonoImage* GetScriptTestEngineImage();
// The program's C# (compiled from its SCRIPTS).
MonoImage* GetScriptTestImage();
// A class of the test assembly; null (and a test failure) when missing.
MonoClass* GetScriptTestClass(const char* nameSpace, const char* name);
// The method of that name (any parameter count) on a test class.
MonoMethod* GetScriptTestMethod(const char* nameSpace, const char* className, const char* methodName,
                                int parameterCount = -1);
// The folder of the program's first C# file.
std::string GetScriptTestSourceFolder();
// The line of the first occurrence of marker in a C# file of that folder, 0 when absent.
int FindScriptTestSourceLine(const char* fileName, const char* marker);

// The caches and common classes published for the tests: a class cache over the test assembly
// (then the engine assembly and corlib) and a method cache over the runtime's methods. The common
// classes hold only the stack-trace entries, from the test assembly's KavraTests.StackTraceUtility,
// so that log texts do not depend on the engine assembly's formatting.
CommonScriptingClasses& GetScriptTestCommonClasses();
ScriptClassCache& GetScriptTestClassCache();
ScriptMethodCache& GetScriptTestMethodCache();
// Puts the stack-trace entries of the common classes back to their start-up values.
void ResetScriptTestStackTraceUtility();

// Static fields of test classes.
int GetStaticInt(MonoClass* klass, const char* field);
void SetStaticInt(MonoClass* klass, const char* field, int value);
std::string GetStaticString(MonoClass* klass, const char* field);

// Registers an internal call of the test assembly (once per name and process). The runtime binds an
// internal call when it compiles the first method that calls it, so registering before that first
// call is enough, even though the test assembly is already loaded.
void AddScriptTestInternalCall(const char* name, const void* function);

// A full collection, the finalizers it queued run, then another full collection: afterwards only
// what is reachable is left, and weak handles to the rest answer null.
void CollectScriptGarbage();
// Runs the function on a new thread attached to the runtime and returns once that thread has ended.
// Managed objects made there are then held only by what the function stored (handles): the
// collector scans live thread stacks conservatively, so an object made on this thread could stay
// alive through a stale pointer on its stack.
void RunOnFreshScriptThread(const std::function<void()>& function);
