#pragma once
// Stand-ins for engine component classes on their real class IDs (so the built-in requirement and
// conflict rules apply to them), a stand-in script host with managed classes, scripts and script
// behaviours, for the add and destroy tests (logs are captured with Support/LogCapture.h). The environment registers the
// stand-ins before the engine's class roster, so they take those IDs with a factory.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagedObjectHost.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Support/LogCapture.h"

// Whether the engine class table derives classID from baseID.
constexpr bool EngineClassDerivesFrom(int32_t classID, int32_t baseID)
{
    for (int32_t id = classID; id >= 0; id = GetEngineBaseClassID(id))
    {
        if (id == baseID)
            return true;
    }
    return false;
}

// Records what happens to a stand-in component.
struct StandInRecord
{
    int willDestroyCalls = 0;
    std::vector<int32_t> deactivateModes;
    std::function<void(Component&)> onWillDestroy;
    std::function<void(Component&)> onDeactivate;
};

class StandInComponentBase : public Component
{
public:
    StandInComponentBase(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    void WillDestroyComponent() override;
    void Deactivate(int32_t mode) override;
    StandInRecord record;
};

class StandInBehaviourBase : public Behaviour
{
public:
    StandInBehaviourBase(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void WillDestroyComponent() override;
    void Deactivate(int32_t mode) override;
    StandInRecord record;
};

// An engine component class on its own ID, with name, base and abstractness from the class table.
template<int32_t kClassID>
class StandIn : public std::conditional_t<EngineClassDerivesFrom(kClassID, ClassID_Behaviour), StandInBehaviourBase,
                                          StandInComponentBase>
{
public:
    typedef std::conditional_t<EngineClassDerivesFrom(kClassID, ClassID_Behaviour), StandInBehaviourBase,
                               StandInComponentBase>
        Base;
    StandIn(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    static int32_t GetClassIDStatic() { return kClassID; }
    static Object* Factory(MemoryLabel label, ObjectCreationMode mode)
    {
        return ObjectFactory<StandIn, false>::Produce(label, mode);
    }
    int32_t GetClassIDVirtual() const override { return kClassID; }
};

StandInRecord* GetStandInRecord(Component& component);

// Registers a stand-in with a factory, its missing bases from the class table without one.
void RegisterStandInClass(int32_t classID, Object::FactoryFunction* factory);

// --- Stand-in script host ---

struct FakeClass;
struct FakeType
{
    FakeClass* klass;
};
struct FakeClass
{
    std::string nameSpace;
    std::string name;
    FakeClass* base = nullptr;
    std::vector<FakeType*> requiredTypes;
    FakeType type{this};
};
struct FakeScriptInfo
{
    FakeClass* klass = nullptr;
    int32_t status = 0;
    bool editor = false;
};

class FakeScriptHost : public ManagedObjectHost
{
public:
    FakeScriptHost();
    ~FakeScriptHost() override;

    ScriptingObjectHandle NewStrongHandle(ScriptingObjectPtr) override { return 0; }
    ScriptingObjectHandle NewWeakHandle(ScriptingObjectPtr) override { return 0; }
    void FreeHandle(ScriptingObjectHandle) override {}
    ScriptingObjectPtr GetHandleTarget(ScriptingObjectHandle) override { return nullptr; }
    void SetCachedPtrOnManagedWrapper(ScriptingObjectPtr, Object*) override {}

    ScriptingClassPtr ClassFromType(ScriptingObjectPtr type) override;
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override;
    const char* GetClassNamespace(ScriptingClassPtr klass) override;
    const char* GetClassName(ScriptingClassPtr klass) override;
    ScriptingClassPtr GetScriptBehaviourBaseClass() override { return &scriptBehaviourBase; }
    ScriptingClassPtr GetClassForClassID(int32_t classID) override;
    ScriptingArrayPtr GetRequiredComponentTypes(ScriptingClassPtr klass) override;
    int32_t GetArrayLength(ScriptingArrayPtr array) override;
    ScriptingObjectPtr GetArrayObjectElement(ScriptingArrayPtr array, int32_t index) override;
    ScriptingObjectPtr GetOrCreateManagedWrapper(Object& object) override;
    Object* FindScriptForClass(ScriptingClassPtr klass) override;
    Object* FindScriptByClassName(const char* className) override;
    Object* CreateRuntimeScript(ScriptingClassPtr klass) override;
    ScriptingClassPtr GetScriptClass(Object& script) override;
    int32_t GetScriptTypeStatus(Object& script) override;
    bool IsEditorScript(Object& script) override;
    void SetBehaviourScript(Component& behaviour, Object* script) override;
    Object* GetBehaviourScript(Component& behaviour) override;
    bool IsBehaviourBeingDestroyed(Component& behaviour) override;

    // A script class deriving from the script-behaviour base, with a script object registered for it
    // unless withScript is false.
    FakeClass* AddScriptClass(const std::string& name, Object** scriptOut = nullptr, bool withScript = true);
    // The managed class of an engine class ("KavraEngine" namespace).
    FakeClass* EngineClass(int32_t classID);
    static void Require(FakeClass* klass, FakeClass* required) { klass->requiredTypes.push_back(&required->type); }

    FakeClass scriptBehaviourBase;
    std::map<int32_t, FakeClass*> engineClasses;
    std::vector<FakeClass*> ownedClasses;
    std::map<Object*, FakeScriptInfo> scripts;
    std::map<Component*, Object*> behaviourScripts;
    std::vector<Object*> runtimeScriptsCreated;
    // Runs when a script is bound to a behaviour (script code of the new instance).
    std::function<void(Component&)> onSetScript;
    // Marks behaviours whose destruction started (the will-destroy byte).
    std::map<Component*, bool> beingDestroyed;
    // Wrappers handed out: object -> distinct non-null pointer.
    std::map<Object*, int> wrappers;

private:
    ManagedObjectHost* m_Previous;
};

// Script behaviour stand-in (class 114): tells the host when its destruction starts.
class TestMonoBehaviour : public StandInBehaviourBase
{
public:
    TestMonoBehaviour(MemoryLabel label, ObjectCreationMode mode) : StandInBehaviourBase(label, mode) {}
    ~TestMonoBehaviour() override;
    static int32_t GetClassIDStatic() { return ClassID_MonoBehaviour; }
    static Object* Factory(MemoryLabel label, ObjectCreationMode mode)
    {
        return ObjectFactory<TestMonoBehaviour, false>::Produce(label, mode);
    }
    int32_t GetClassIDVirtual() const override { return ClassID_MonoBehaviour; }
    void WillDestroyComponent() override;
};

// Script asset stand-in (class 115).
class TestMonoScript : public NamedObject
{
public:
    TestMonoScript(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static Object* Factory(MemoryLabel label, ObjectCreationMode mode)
    {
        return ObjectFactory<TestMonoScript, false>::Produce(label, mode);
    }
    int32_t GetClassIDVirtual() const override { return ClassID_MonoScript; }
};

// A plain named asset on an engine class ID (AssetBundle, for instance).
template<int32_t kClassID>
class StandInAsset : public NamedObject
{
public:
    StandInAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static Object* Factory(MemoryLabel label, ObjectCreationMode mode)
    {
        return ObjectFactory<StandInAsset, false>::Produce(label, mode);
    }
    int32_t GetClassIDVirtual() const override { return kClassID; }
};

FakeScriptHost* GetFakeScriptHost();

// Every object given to it logs itself when it is unregistered (deleted).
class DeletionLog
{
public:
    void Watch(Object& object);
    std::vector<Object*> order;
};

// Deletes whatever the test left over: a game object with its components and its whole hierarchy.
void DeleteGameObjectForTest(GameObject* gameObject);
std::vector<int32_t> ComponentClassIDs(GameObject& gameObject);
