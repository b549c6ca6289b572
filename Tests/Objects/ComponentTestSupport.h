#pragma once
// Stand-ins for engine component classes of higher layers on their real class IDs (so the built-in
// requirement and conflict rules apply to them), for the add and destroy tests (logs are captured
// with Support/LogCapture.h). RegisterComponentStandIns runs before the engine's class roster, so the
// stand-ins take those IDs with a factory: ComponentTestEnvironment.cpp does that for the programs
// without scripts, the script component tests' environment (Tests/MonoBehaviour) for theirs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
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
// The object-model classes the stand-ins build on and every stand-in of this file; before the roster.
void RegisterComponentStandIns();
// Leaves a class's stand-in out, for programs that link the real class (call it from a static
// initializer, before RegisterComponentStandIns runs).
bool SkipComponentStandIn(int32_t classID);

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
