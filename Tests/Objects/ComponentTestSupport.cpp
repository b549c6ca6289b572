/*
 * Registers substitute classes under engine class IDs and records what happens to their instances,
 * so component tests can check callbacks and deletion order. RegisterComponentStandIns feeds each
 * listed ID through RegisterStandInClass, which drops IDs that SkipComponentStandIn has already
 * noted. A skip therefore has to be requested before registration runs. Instances log destroy and
 * deactivate calls in their own StandInRecord, which GetStandInRecord finds, while DeletionLog
 * gathers destroy events from watched objects.
 */
#include "ComponentTestSupport.h"

#include <algorithm>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// The comma fold makes one call per ID, left to right, and each ID gets the factory of its own
// StandIn instantiation.
template<int32_t... kIDs>
void RegisterStandIns()
{
    (RegisterStandInClass(kIDs, &StandIn<kIDs>::Factory), ...);
}

void RecordDeletion(void* userData, Object* sender, int32_t eventType)
{
    if (eventType == kWillDestroyEvent)
        static_cast<DeletionLog*>(userData)->order.push_back(sender);
}

void RecordWillDestroy(StandInRecord& record, Component& component)
{
    // Counted before the callback runs, so on the first call the callback already reads 1.
    ++record.willDestroyCalls;
    if (record.onWillDestroy)
        record.onWillDestroy(component);
}

void RecordDeactivate(StandInRecord& record, Component& component, int32_t mode)
{
    record.deactivateModes.push_back(mode);
    if (record.onDeactivate)
        record.onDeactivate(component);
}
} // namespace

void RegisterComponentStandIns()
{
    GameObject::RegisterClass();
    Behaviour::RegisterClass();
    NamedObject::RegisterClass();
    // The engine classes the rules name, concrete ones only (abstract ones come from the class table).
    RegisterStandIns<ClassID_Camera, ClassID_MeshRenderer, ClassID_MeshFilter,
                     ClassID_Rigidbody2D, ClassID_Rigidbody, ClassID_CircleCollider2D, ClassID_HingeJoint,
                     ClassID_BoxCollider2D, ClassID_BoxCollider, ClassID_ConstantForce, ClassID_AudioListener,
                     ClassID_AudioSource, ClassID_TextMesh, ClassID_Light, ClassID_FlareLayer,
                     ClassID_SphereCollider, ClassID_FixedJoint, ClassID_AudioLowPassFilter,
                     ClassID_AudioEchoFilter, ClassID_SpriteRenderer, ClassID_HingeJoint2D,
                     ClassID_SpringJoint2D, ClassID_GUILayer, ClassID_MeshCollider, ClassID_CapsuleCollider>();
    RegisterStandInClass(ClassID_AssetBundle, &StandInAsset<ClassID_AssetBundle>::Factory);
    RegisterStandInClass(ClassID_Font, &StandInAsset<ClassID_Font>::Factory);
}

void StandInComponentBase::WillDestroyComponent()
{
    RecordWillDestroy(record, *this);
}

void StandInComponentBase::Deactivate(int32_t mode)
{
    RecordDeactivate(record, *this, mode);
}

void StandInBehaviourBase::WillDestroyComponent()
{
    RecordWillDestroy(record, *this);
}

void StandInBehaviourBase::Deactivate(int32_t mode)
{
    // The base class runs first, so onDeactivate sees the component after Behaviour has handled
    // the deactivation.
    Behaviour::Deactivate(mode);
    RecordDeactivate(record, *this, mode);
}

StandInRecord* GetStandInRecord(Component& component)
{
    if (StandInComponentBase* plain = dynamic_cast<StandInComponentBase*>(&component))
        return &plain->record;
    if (StandInBehaviourBase* behaviour = dynamic_cast<StandInBehaviourBase*>(&component))
        return &behaviour->record;
    return nullptr;
}

namespace
{
std::vector<int32_t>& SkippedStandIns()
{
    // A function-local static is built on first use, so skips can be added even during static
    // initialization of another source file.
    static std::vector<int32_t> skipped;
    return skipped;
}
}

bool SkipComponentStandIn(int32_t classID)
{
    SkippedStandIns().push_back(classID);
    return true;
}

void RegisterStandInClass(int32_t classID, Object::FactoryFunction* factory)
{
    for (int32_t skipped : SkippedStandIns())
        if (skipped == classID)
            return;
    const EngineClassInfo* info = GetEngineClassInfo(classID);
    if (info == nullptr)
        return;
    // The base chain is registered ahead of the class that names it as its base.
    if (const EngineClassInfo* base = GetEngineClassInfo(info->baseClassID))
        RegisterEngineClassChain(*base);
    Object::RegisterClass(classID, info->baseClassID, info->name, 64, factory, info->isAbstract);
}

void DeletionLog::Watch(Object& object)
{
    // The log itself is the event's user data, so it must stay at the same address while the
    // object can still send events.
    object.AddEvent(RecordDeletion, this);
}

std::vector<int32_t> ComponentClassIDs(GameObject& gameObject)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        ids.push_back(gameObject.GetComponentClassIDAtIndex(i));
    return ids;
}

void DeleteGameObjectForTest(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    // The exact-type query is what makes the static_cast valid. The root is detached from its
    // father before the hierarchy is deleted.
    if (Transform* transform = static_cast<Transform*>(gameObject->QueryComponentExactType(ClassID_Transform)))
    {
        transform->UnlinkFromFather();
        transform->SetFatherInternal(nullptr);
    }
    DeleteGameObjectHierarchyImmediate(*gameObject);
}
