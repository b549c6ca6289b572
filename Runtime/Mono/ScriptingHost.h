#pragma once
// The script runtime as engine objects and script calls see it: GC handles, the native pointer
// inside wrappers, classes and types, required components, arrays, strings and the raising of the
// engine's exception into scripts, all on the Mono runtime. InitializeScriptRuntime installs it.
// Wrappers and scripts are answered by their own classes (ManagedWrapper, MonoScript); script
// behaviours keep the interface defaults here.
#include "Runtime/Objects/ManagedObjectHost.h"
#include "Runtime/Objects/ScriptingCallHost.h"

class ScriptingHost : public ManagedObjectHost, public ScriptingCallHost
{
public:
    // --- ManagedObjectHost ---
    ScriptingObjectHandle NewStrongHandle(ScriptingObjectPtr object) override;
    ScriptingObjectHandle NewWeakHandle(ScriptingObjectPtr object) override;
    void FreeHandle(ScriptingObjectHandle handle) override;
    ScriptingObjectPtr GetHandleTarget(ScriptingObjectHandle handle) override;
    void SetCachedPtrOnManagedWrapper(ScriptingObjectPtr wrapper, Object* native) override;

    ScriptingClassPtr ClassFromType(ScriptingObjectPtr type) override;
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override;
    ScriptingClassPtr GetObjectClass(ScriptingObjectPtr object) override;
    const char* GetClassNamespace(ScriptingClassPtr klass) override;
    const char* GetClassName(ScriptingClassPtr klass) override;
    ScriptingClassPtr GetScriptBehaviourBaseClass() override;
    ScriptingClassPtr GetClassForClassID(int32_t classID) override;
    // AttributeHelperEngine.GetRequiredComponents of the class's type object.
    ScriptingArrayPtr GetRequiredComponentTypes(ScriptingClassPtr klass) override;
    int32_t GetArrayLength(ScriptingArrayPtr array) override;
    ScriptingObjectPtr GetArrayObjectElement(ScriptingArrayPtr array, int32_t index) override;
    ScriptingObjectPtr GetOrCreateManagedWrapper(Object& object) override;

    // Scripts: the MonoScript objects and the script runtime manager's set.
    Object* FindScriptForClass(ScriptingClassPtr klass) override;
    // By the class name the script declares.
    Object* FindScriptByClassName(const char* className) override;
    Object* CreateRuntimeScript(ScriptingClassPtr klass) override;
    ScriptingClassPtr GetScriptClass(Object& script) override;
    int32_t GetScriptTypeStatus(Object& script) override;
    bool IsEditorScript(Object& script) override;

    // --- ScriptingCallHost ---
    int32_t GetStringLength(ScriptingStringPtr string) override;
    const uint16_t* GetStringChars(ScriptingStringPtr string) override;
    char* StringToUTF8(ScriptingStringPtr string) override;
    void FreeUTF8(char* text) override;
    [[noreturn]] void RaiseException(const char* message) override;
};
