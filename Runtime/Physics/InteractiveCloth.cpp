/*
 * Builds a kit cloth from a mesh and keeps it in step with the stored settings. Create discards
 * the old cloth, fills a new descriptor and attaches the listed colliders. The setters correct
 * their value, update the live cloth where the kit allows it, and rebuild through Create where a
 * property is fixed at creation. CheckTorn runs around the base class's updates and switches
 * pressure off once the cloth has torn; m_Torn then stays set until a later Create clears it.
 */
#include "Runtime/Physics/InteractiveCloth.h"

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Physics/PhysicsManager.h"

KAVRA_IMPLEMENT_SERIALIZE(InteractiveCloth)

namespace
{
float AtLeastZero(float value)
{
    if (value < 0.0f)
    {
        LogMessage("value must be greater than or equal to 0", 0, "", 0, LogMode::Error, 0, 0);
        return 0.0f;
    }
    return value;
}

float ZeroToOne(float value)
{
    // Negative input is already 0 after this call, so -2 logs one error and not two.
    value = AtLeastZero(value);
    if (value > 1.0f)
    {
        LogMessage("value must be smaller than or equal to 1", 0, "", 0, LogMode::Error, 0, 0);
        return 1.0f;
    }
    return value;
}
} // namespace

InteractiveCloth::InteractiveCloth(MemoryLabel label, ObjectCreationMode mode) : Cloth(label, mode)
{
    // The list node needs this pointer back to its owner before AddToManager links it.
    m_InteractiveFixedUpdateNode.behaviour = this;
}

InteractiveCloth::~InteractiveCloth()
{
    BehaviourUpdateList::RemoveBehaviour(m_InteractiveFixedUpdateNode);
}

// Repeats the defaults from the header, so change both together. The kit cloth is not rebuilt
// here.
void InteractiveCloth::Reset()
{
    Cloth::Reset();
    m_Mesh = PPtr<Mesh>();
    m_Friction = 0.5f;
    m_Density = 1.0f;
    m_Pressure = 0.0f;
    m_CollisionResponse = 0.0f;
    m_AttachmentTearFactor = 0.5f;
    m_AttachmentResponse = 0.2f;
    m_TearFactor = 0.0f;
    m_AttachedColliders.clear();
}

void InteractiveCloth::AddToManager()
{
    if (BehaviourUpdateList* list = GetFixedBehaviourManager())
        list->AddBehaviour(m_InteractiveFixedUpdateNode, -1);
}

void InteractiveCloth::RemoveFromManager()
{
    BehaviourUpdateList::RemoveBehaviour(m_InteractiveFixedUpdateNode);
}

void InteractiveCloth::SetFriction(float value)
{
    value = ZeroToOne(value);
    // Sent even when the value equals m_Friction, because PostLoad passes the member itself to
    // push loaded settings to the kit.
    if (m_KitCloth != nullptr)
        m_KitCloth->setFriction(value);
    if (value != m_Friction)
    {
        m_Friction = value;
        MarkDirty();
    }
}

void InteractiveCloth::SetDensity(float value)
{
    if (value <= 0.0f)
    {
        LogMessage("value must be greater than 0", 0, "", 0, LogMode::Error, 0, 0);
        value = 0.0f;
    }
    // Only decides whether to store the value. The rebuild below compares with the kit's own
    // density, since PostLoad passes m_Density and would never count as a change. The member is
    // set first because Create reads it.
    const bool changed = value != m_Density;
    if (changed)
    {
        m_Density = value;
        MarkDirty();
    }
    // Density is fixed at creation.
    if (m_KitCloth != nullptr && m_KitCloth->getDensity() != value)
        Create();
}

void InteractiveCloth::SetPressure(float value)
{
    value = AtLeastZero(value);
    if (m_KitCloth != nullptr)
    {
        // A torn cloth keeps pressure off in the kit, yet the requested value is still stored and
        // applies after a rebuild.
        const bool on = value > 0.0f && !m_Torn;
        if (on)
            m_KitCloth->setPressure(value);
        SetKitFlag(NX_CLF_PRESSURE, on);
    }
    if (value != m_Pressure)
    {
        m_Pressure = value;
        MarkDirty();
    }
}

void InteractiveCloth::SetCollisionResponse(float value)
{
    value = AtLeastZero(value);
    if (m_KitCloth != nullptr)
    {
        // Zero is expressed by clearing the two-way flag, so the coefficient is not sent.
        if (value > 0.0f)
            m_KitCloth->setCollisionResponseCoefficient(value);
        SetKitFlag(NX_CLF_COLLISION_TWOWAY, value > 0.0f);
    }
    if (value != m_CollisionResponse)
    {
        m_CollisionResponse = value;
        MarkDirty();
    }
}

void InteractiveCloth::SetTearFactor(float value)
{
    value = AtLeastZero(value);
    const bool changed = value != m_TearFactor;
    if (changed)
    {
        m_TearFactor = value;
        MarkDirty();
    }
    if (m_KitCloth != nullptr)
    {
        // Tearing is decided at creation, so crossing zero in either direction rebuilds the cloth.
        // Going from 0 to 0.5 calls Create; going from 0.5 to 0.8 only sends 1.8, as the kit's
        // factor is the stored one plus 1.
        const bool tearable = (m_KitCloth->getFlags() & NX_CLF_TEARABLE) != 0;
        if ((value > 0.0f) != tearable)
            Create();
        else if (value > 0.0f)
            m_KitCloth->setTearFactor(value + 1.0f);
    }
}

void InteractiveCloth::SetAttachmentTearFactor(float value)
{
    value = AtLeastZero(value);
    if (m_KitCloth != nullptr && value > 0.0f)
        m_KitCloth->setAttachmentTearFactor(value + 1.0f);
    if (value != m_AttachmentTearFactor)
    {
        m_AttachmentTearFactor = value;
        MarkDirty();
    }
}

void InteractiveCloth::SetAttachmentResponse(float value)
{
    value = ZeroToOne(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setAttachmentResponseCoefficient(value);
    if (value != m_AttachmentResponse)
    {
        m_AttachmentResponse = value;
        MarkDirty();
    }
}

void InteractiveCloth::SetMesh(PPtr<Mesh> mesh)
{
    // Compares with the mesh last built, not with m_Mesh. Setting the same mesh again does nothing
    // while a cloth exists, but retries the build if there is none.
    if (mesh.GetInstanceID() == m_BuiltFromMesh && m_KitCloth != nullptr)
        return;
    m_Mesh = mesh;
    Create();
}

void InteractiveCloth::AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius, int32_t mode)
{
    if (m_KitCloth == nullptr)
        return;
    // A cloth that was asked to sleep is not woken by the force.
    if (m_SleepRequested == 0)
        m_KitCloth->wakeUp(kClothWakeCounter);
    m_KitCloth->addDirectedForceAtPos(NxVec3(position.x, position.y, position.z), NxVec3(force.x, force.y, force.z),
                                      radius, mode);
}

void InteractiveCloth::AttachToCollider(Collider* collider, bool tearable, bool twoWayInteraction)
{
    if (collider == nullptr)
        return;
    NxShape* shape = collider->GetShape();
    if (shape == nullptr || m_KitCloth == nullptr)
        return;
    m_KitCloth->attachToShape(shape, (tearable ? (uint32_t)NX_CLOTH_ATTACHMENT_TEARABLE : 0u) |
                                         (twoWayInteraction ? (uint32_t)NX_CLOTH_ATTACHMENT_TWOWAY : 0u));
    // The list in m_AttachedColliders is not changed here; the attachment is made on the current
    // kit cloth only.
    MarkDirty();
}

void InteractiveCloth::DetachFromCollider(Collider* collider)
{
    if (collider == nullptr || collider->GetGameObjectPtr() == nullptr || !collider->GetGameObject().IsActive())
        return;
    NxShape* shape = collider->GetKitShape();
    if (shape == nullptr || m_KitCloth == nullptr)
        return;
    m_KitCloth->detachFromShape(shape);
    MarkDirty();
}

void InteractiveCloth::Create()
{
    Cleanup();
    // Recorded before any early return, so it names the last mesh tried, even when no cloth came
    // out of it.
    m_BuiltFromMesh = m_Mesh.GetInstanceID();
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
        return;
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    NxScene* scene = GetDynamicsScene();
    if (sdk == nullptr || scene == nullptr)
        return;
    // The new cloth starts from the whole mesh, so an earlier tear no longer holds back pressure.
    m_Torn = false;
    const bool tearable = m_TearFactor > 0.0f;
    if (!BuildClothMesh(true, false, tearable ? 2 : 1))
        return;
    NxClothDesc desc;
    FillClothDesc(desc, true);
    desc.density = m_Density;
    desc.pressure = m_Pressure;
    desc.friction = m_Friction;
    if (tearable)
        desc.tearFactor = m_TearFactor + 1.0f;
    desc.collisionResponseCoefficient = m_CollisionResponse;
    desc.attachmentTearFactor = m_AttachmentTearFactor + 1.0f;
    desc.attachmentResponseCoefficient = m_AttachmentResponse;
    if (m_Pressure > 0.0f)
        desc.flags |= NX_CLF_PRESSURE;
    if (m_CollisionResponse > 0.0f)
        desc.flags |= NX_CLF_COLLISION_TWOWAY;
    if (tearable)
        desc.flags |= NX_CLF_TEARABLE;
    m_KitCloth = desc.clothMesh != nullptr ? scene->createCloth(desc) : nullptr;
    if (m_KitCloth == nullptr)
    {
        // No cloth took over the cooked mesh, so it has to be released here or it would leak.
        if (desc.clothMesh != nullptr)
            sdk->releaseClothMesh(*desc.clothMesh);
        return;
    }
    m_KitScene = scene;
    for (const ClothAttachment& attachment : m_AttachedColliders)
    {
        Collider* collider = attachment.m_Collider;
        NxShape* shape = collider != nullptr ? collider->GetShape() : nullptr;
        // An entry with no collider or no shape is skipped and the rest are still attached.
        if (shape == nullptr)
            continue;
        m_KitCloth->attachToShape(shape, (attachment.m_Tearable ? (uint32_t)NX_CLOTH_ATTACHMENT_TEARABLE : 0u) |
                                             (attachment.m_TwoWayInteraction ? (uint32_t)NX_CLOTH_ATTACHMENT_TWOWAY : 0u));
        MarkDirty();
    }
}

void InteractiveCloth::CheckTorn()
{
    // Tearing splits vertices, so a count above the last synced one shows a tear: 121 synced and
    // 123 now means the cloth has torn.
    if (m_KitCloth != nullptr && m_KitVertexCounter > m_SyncedVertexCount)
    {
        m_Torn = true;
        SetKitFlag(NX_CLF_PRESSURE, false);
    }
}

void InteractiveCloth::FixedUpdate()
{
    Cloth::FixedUpdate();
    CheckTorn();
}

void InteractiveCloth::UpdateRenderBuffers()
{
    // Checked before the base call, so the comparison uses the synced count as it stood before
    // this refresh.
    CheckTorn();
    Cloth::UpdateRenderBuffers();
}

void InteractiveCloth::PauseSimulation()
{
    Cloth::PauseSimulation();
    // Freezes the cloth in place and stops its collisions; ResumeSimulation clears the same two
    // flags.
    SetKitFlag(NX_CLF_STATIC | NX_CLF_DISABLE_COLLISION, true);
}

void InteractiveCloth::ResumeSimulation()
{
    Cloth::ResumeSimulation();
    SetKitFlag(NX_CLF_STATIC | NX_CLF_DISABLE_COLLISION, false);
}

void InteractiveCloth::PostLoad(int32_t mode)
{
    if (m_KitCloth != nullptr && m_Mesh.GetInstanceID() != m_BuiltFromMesh)
        Create();
    // Tested again because the rebuild above can fail and leave no cloth.
    if (m_KitCloth != nullptr)
    {
        SetFriction(m_Friction);
        SetPressure(m_Pressure);
        SetCollisionResponse(m_CollisionResponse);
        SetAttachmentTearFactor(m_AttachmentTearFactor);
        SetAttachmentResponse(m_AttachmentResponse);
        // Tear factor and density come last because they may call Create, which reads the other
        // members after their setters have corrected them.
        SetTearFactor(m_TearFactor);
        SetDensity(m_Density);
    }
    Cloth::PostLoad(mode);
}
