/*
 * Ties the stored settings of a body to one kit actor, which lives in either the dynamics scene or
 * the inactive one. PostLoad and Deactivate go through Create, which builds the actor or moves it
 * by releasing and rebuilding it, with the colliders cleaned up and created again on the way.
 * Setters of stored settings write the field and, when there is an actor, the kit, so that a later
 * Create can start from the fields. Velocities, forces and poses live in the kit alone and are
 * dropped without an actor. m_MovedByTransform records whether a kinematic pose last came from the
 * Transform.
 */
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix3x3f.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"

KAVRA_IMPLEMENT_SERIALIZE(Rigidbody)

std::vector<RaycastHit> Rigidbody::s_SweepResults;

namespace
{
const float kWakeCounter = 0.4f;
// The scratch of ReleaseActor stays on the stack below this many bytes.
const size_t kStackScratchBytes = 2000;

void HandleTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged((uint32_t)data.GetInt());
}

void HandleAnimatorMove(Object* receiver, int32_t, MessageData& data)
{
    if (RootMotionData* motion = data.GetPointer<RootMotionData>())
        static_cast<Rigidbody*>(receiver)->OnAnimatorMoveBuiltin(*motion);
}

// Walks depth first, the object itself before its children. The child count is read again on each
// turn, so a handler that changes the hierarchy does not leave a stale bound.
void SendToHierarchy(Transform& transform, const MessageDescriptor& message)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageToComponents(message, data);
    }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChildPtr(i))
            SendToHierarchy(*child, message);
}

// A zero, tiny, NaN or infinite length yields identity instead of a division that spreads bad
// values. (0, 0, 0, 2) becomes (0, 0, 0, 1).
Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length > 1e-6f && std::isfinite(length) ? q / length : Quaternionf::identity();
}
} // namespace

Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
    // The owner leads from the intrusive list link back to the body, so it is set before the link
    // can enter any list.
    m_DepthLink.owner = this;
}

Rigidbody::~Rigidbody()
{
    // The colliders lose their shapes but are not created again, as the body they would look for
    // is going away.
    ReleaseActor(false);
    m_DepthLink.Unlink();
}

void Rigidbody::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_Rigidbody, kOnTransformChanged, &HandleTransformChanged, ParamInt);
    GameObject::RegisterMessageHandler(ClassID_Rigidbody, kOnAnimatorMoveBuiltin, &HandleAnimatorMove, ParamRootMotion);
}

size_t Rigidbody::GetReleaseScratchStackCapacity()
{
    // Must agree with the array size and the heap test in ReleaseActor. With 8-byte pointers this
    // is 1985 / 8 = 248 colliders; 248 * 8 + 15 = 1999 still stays on the stack, and 249 goes to
    // the heap.
    return (kStackScratchBytes - 15) / sizeof(Collider*);
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Written so that a NaN fails the comparison as well and ends at 1e-7, like zero and negative
    // masses.
    m_Mass = m_Mass > 1e-7f ? m_Mass : 1e-7f;
}

// With an actor each default goes to the kit as well as to the field. Without one the fields are
// enough, because Create reads them when it builds the actor.
void Rigidbody::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    if (m_Actor != nullptr)
    {
        if (m_AutomaticMassDistribution)
            UpdateMassDistribution();
        else
            m_Actor->setMass(1.0f);
        m_AngularDrag = 0.05f;
        m_Actor->setAngularDamping(0.05f);
        m_Drag = 0.0f;
        m_Actor->setLinearDamping(0.0f);
        // The old constraints are looked at before they are cleared: a body held by frozen axes
        // may be asleep and must wake to move again.
        if (m_Constraints != 0)
            m_Actor->wakeUp(kWakeCounter);
        m_Actor->clearBodyFlag(NX_BF_FROZEN);
        m_Constraints = 0;
        m_Actor->clearBodyFlag(NX_BF_KINEMATIC);
        m_IsKinematic = false;
        UpdateInterpolationRecord();
        m_MovedByTransform = 0;
        m_Actor->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
        m_Actor->wakeUp(kWakeCounter);
        m_UseGravity = true;
        if (m_AppliedCollisionDetection != 0)
        {
            // Both fields are set before the colliders are rebuilt, so that the rebuild sees the
            // new mode and no difference stays pending.
            m_CollisionDetection = m_AppliedCollisionDetection = 0;
            RecreateAttachedColliders();
        }
    }
    else
    {
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
    }
    m_Interpolate = 0;
}

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    // The actor group is derived from the messages the object's components handle, so it has to
    // follow when that set changes.
    if (m_Actor != nullptr)
        m_Actor->setGroup(ActorGroupForMask(mask));
}

void Rigidbody::Deactivate(int32_t mode)
{
    // The actor is moved to the inactive scene rather than destroyed, so its body state survives
    // until the object is active again. Mode 3 leaves it where it is.
    if (mode != 3)
        Create(false);
    m_DepthLink.Unlink();
    Super::Deactivate(mode);
}

// Leaves an actor that is already in the wanted scene alone, so repeated calls are cheap. An actor
// in the other scene is saved, released and built anew there; with no actor yet, the body starts
// from the fields. If the scene does not exist, nothing changes.
void Rigidbody::Create(bool active)
{
    if (m_Actor != nullptr && (m_ActorInDynamicsScene != 0) == active)
        return;
    NxScene* scene = active ? GetDynamicsScene() : GetInactiveScene();
    if (scene == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    NxBodyDesc body;
    body.solverIterationCount = (uint32_t)(manager != nullptr ? manager->GetSolverIterationCount() : 6);
    NxActorDesc actorDesc;
    if (m_Actor != nullptr)
    {
        // Body state and pose must be read before ReleaseActor, which destroys the actor. They
        // take the place of the fields here, so values that only the kit holds carry over to the
        // new scene.
        m_Actor->saveBodyToDesc(body);
        actorDesc.globalPose = m_Actor->getGlobalPose();
        ReleaseActor(true);
    }
    else
    {
        // The actor is created without shapes, so there is nothing yet to derive an inertia from;
        // a unit tensor stands in until a mass update.
        body.massSpaceInertia = NxVec3(1.0f, 1.0f, 1.0f);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        // The kit flag for gravity is a negative one, so it is raised when m_UseGravity is off.
        // The constraint bits are the kit's own frozen flags and need only the mask.
        body.flags = 0x900 | (m_UseGravity ? 0 : NX_BF_DISABLE_GRAVITY) | (m_IsKinematic ? NX_BF_KINEMATIC : 0) |
                     ((uint32_t)m_Constraints & NX_BF_FROZEN);
    }
    // The descriptor points at the local body description, which therefore has to stay alive until
    // createActor returns.
    actorDesc.body = &body;
    actorDesc.userData = this;
    m_Actor = scene->createActor(actorDesc);
    // The methods of this class test m_Actor for null, so a failed creation leaves a body that
    // ignores forces and reports defaults.
    if (m_Actor == nullptr)
    {
        m_ActorInDynamicsScene = 0;
        return;
    }
    if (active)
    {
        GameObject* gameObject = GetGameObjectPtr();
        // The group belongs to the actor, not to the component, and has to be given again to each
        // actor built for the dynamics scene.
        SupportedMessagesDidChange(gameObject != nullptr ? gameObject->GetSupportedMessages() : 0);
        m_ActorInDynamicsScene = 1;
    }
    else
        m_ActorInDynamicsScene = 0;
    // Comes after m_ActorInDynamicsScene is set, because the record's existence depends on that
    // flag.
    UpdateInterpolationRecord();
}

// Takes down the shapes, the joints, the actor and the interpolation record, in that order. With
// recreateColliders the same colliders are then asked to create their shapes again, with this body
// passed as the excluded one. Without an actor just the depth link is removed.
void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        // The colliders are collected first: releasing a shape changes the actor's list.
        const size_t count = m_Actor->getNbShapes();
        Collider* stackScratch[(kStackScratchBytes - 15) / sizeof(Collider*)];
        Collider** colliders = stackScratch;
        // Larger sets go to the heap, and the pointer comparison further down decides whether
        // there is something to free.
        if (count * sizeof(Collider*) + 15 >= kStackScratchBytes)
            colliders = static_cast<Collider**>(KAVRA_MALLOC(kMemPhysics, count * sizeof(Collider*)));
        for (size_t i = 0; i < count; ++i)
            colliders[i] = static_cast<Collider*>(m_Actor->getShapes()[i]->userData);
        for (size_t i = 0; i < count; ++i)
            if (colliders[i] != nullptr)
                colliders[i]->Cleanup();
        // The kit releases the actor's joints with it.
        Joint::ForgetKitJointsOfActor(m_Actor);
        // The scene is fetched from the actor itself, so the release works for the dynamics and
        // the inactive scene alike.
        m_Actor->getScene().releaseActor(*m_Actor);
        m_Actor = nullptr;
        // Runs after m_Actor is null, so that no collider can attach to the actor just released.
        if (recreateColliders)
            for (size_t i = 0; i < count; ++i)
                if (colliders[i] != nullptr)
                    colliders[i]->CreateIfActiveAndEnabled(this);
        if (colliders != stackScratch)
            KAVRA_FREE(kMemPhysics, colliders);
        if (m_InterpolationRecord != nullptr)
        {
            m_InterpolationRecord->link.Unlink();
            delete m_InterpolationRecord;
            m_InterpolationRecord = nullptr;
        }
        // The wanted mode now counts as applied, so ApplyFieldsToActor finds no difference left
        // over from the old actor.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    // Whoever needs the body in the depth list again must call UpdateDepthListEntry, as PostLoad
    // does at its end.
    m_DepthLink.Unlink();
}

void Rigidbody::RecreateAttachedColliders()
{
    if (m_Actor == nullptr)
        return;
    // A copy of the list is needed because Recreate replaces shapes on the actor, which would
    // upset a walk over the live array. Shapes without a collider are skipped.
    std::vector<Collider*> colliders;
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
        if (Collider* collider = static_cast<Collider*>(m_Actor->getShapes()[i]->userData))
            colliders.push_back(collider);
    for (Collider* collider : colliders)
        collider->Recreate();
}

// Spreads m_Mass over the shapes and lets the kit work out the centre of mass and inertia. Does
// nothing once a centre or inertia was set by hand, as those setters switch the automatic mode
// off.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr || !m_AutomaticMassDistribution)
        return;
    bool solid = false;
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
    {
        NxShape* shape = m_Actor->getShapes()[i];
        Collider* collider = static_cast<Collider*>(shape->userData);
        // Triggers and ray colliders have no body to weigh, so they do not count as solid. A shape
        // without a collider does.
        if ((shape->getFlags() & NX_TRIGGER_ENABLE) == 0 &&
            (collider == nullptr || collider->GetClassID() != ClassID_RaycastCollider))
            solid = true;
    }
    if (solid && m_Actor->updateMassFromShapes(0.0f, m_Mass))
        return;
    // Fallback for a body with nothing solid, or when the kit cannot compute a mass. A body with
    // just a trigger and mass 5 gets mass 5, its centre at the actor's origin and inertia (1, 1,
    // 1).
    m_Actor->setMass(m_Mass);
    m_Actor->setCMassOffsetLocalPose(NxPose());
    m_Actor->setMassSpaceInertiaTensor(NxVec3(1.0f, 1.0f, 1.0f));
}

void Rigidbody::SetPoseFromTransform()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const Quaternionf rotation = transform->GetRotation();
    m_Actor->setGlobalPose(MakeNxPose(position, rotation));
    if (m_IsKinematic)
    {
        // A kinematic actor also has a move target. Setting it to the same pose keeps an earlier
        // target from pulling the body away in the next step.
        m_Actor->moveGlobalPosition(ToNx(position));
        m_Actor->moveGlobalOrientation(ToNx(rotation));
        m_MovedByTransform = 1;
    }
}

// The record exists just while interpolation is on, the actor is in the dynamics scene and there
// is a manager. Call it after changing any of these; a repeated call with nothing changed keeps
// the present record and its state.
void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (m_Interpolate != 0 && m_ActorInDynamicsScene != 0 && m_Actor != nullptr && manager != nullptr)
    {
        if (m_InterpolationRecord == nullptr)
        {
            m_InterpolationRecord = new RigidbodyInterpolationRecord;
            m_InterpolationRecord->link.owner = m_InterpolationRecord;
            m_InterpolationRecord->body = this;
            // A new record starts in the state that SetSkipInterpolation sets, so no blending from
            // a pose it has not yet recorded.
            m_InterpolationRecord->disabled = 1;
            manager->GetInterpolationList().PushFront(m_InterpolationRecord->link);
        }
        return;
    }
    if (m_InterpolationRecord != nullptr)
    {
        // Unlinked before the delete, or the manager's list would keep a link into freed memory.
        m_InterpolationRecord->link.Unlink();
        delete m_InterpolationRecord;
        m_InterpolationRecord = nullptr;
    }
}

void Rigidbody::UpdateDepthListEntry()
{
    // The link can sit in one list at a time, so it leaves the old depth before it enters the new
    // one. A body outside the dynamics scene ends up in no list.
    m_DepthLink.Unlink();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (m_ActorInDynamicsScene != 0 && manager != nullptr && transform != nullptr)
        manager->SetRigidbodyDepth(transform->GetDepth(), m_DepthLink);
}

void Rigidbody::SetSkipInterpolation()
{
    if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->disabled = 1;
}

// Pushes the fields into an existing actor, which must not be null; PostLoad checks that first.
void Rigidbody::ApplyFieldsToActor()
{
    if (m_IsKinematic)
        m_Actor->raiseBodyFlag(NX_BF_KINEMATIC);
    else
        m_Actor->clearBodyFlag(NX_BF_KINEMATIC);
    UpdateInterpolationRecord();
    m_MovedByTransform = 0;
    if (m_AutomaticMassDistribution)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
    m_Actor->setLinearDamping(m_Drag);
    m_Actor->setAngularDamping(m_AngularDrag);
    if (m_UseGravity)
    {
        m_Actor->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
        m_Actor->wakeUp(kWakeCounter);
    }
    else
        m_Actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    if (m_CollisionDetection != m_AppliedCollisionDetection)
    {
        // Marked as applied before the rebuild, so the mode counts as current while the colliders
        // are being recreated.
        m_AppliedCollisionDetection = m_CollisionDetection;
        RecreateAttachedColliders();
    }
    // All frozen flags are cleared first, since raising flags alone could not free an axis. The
    // mask keeps stray stored bits from raising unrelated body flags.
    m_Actor->clearBodyFlag(NX_BF_FROZEN);
    m_Constraints &= NX_BF_FROZEN;
    m_Actor->raiseBodyFlag((uint32_t)m_Constraints);
}

// The order matters: Create supplies the actor, the fields go in, the pose follows from the
// Transform, and the colliders are told last, when they can find a finished body.
void Rigidbody::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    Create(active);
    if (m_Actor == nullptr)
        return;
    // Create may have kept an actor that was built from older field values, so a change that did
    // not come from a file is applied here.
    if ((mode & kPostLoadReadFromFileBit) == 0)
        ApplyFieldsToActor();
    UpdateInterpolationRecord();
    if (active)
        SetPoseFromTransform();
    if (!m_IsKinematic)
        m_MovedByTransform = 0;
    // Colliders further down the hierarchy may belong to this body from now on, so the message
    // goes to the children too.
    if ((mode & kPostLoadActivation) != 0 && gameObject != nullptr)
        if (Transform* transform = gameObject->QueryComponent<Transform>())
            SendToHierarchy(*transform, kForceRecreateCollider);
    // Needs the scene flag that Create has settled, as only a body in the dynamics scene is
    // listed.
    UpdateDepthListEntry();
}

void Rigidbody::TransformChanged(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // An awake dynamic body takes Transform changes only while the manager marks them as external;
    // otherwise the simulation keeps control of the pose. Kinematic and sleeping bodies get past
    // this test.
    if (!m_IsKinematic && manager != nullptr && !manager->GetExternalTransformChanges() && !m_Actor->isSleeping())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    // A scale change counts as both, since scaling a parent also moves its children in the world.
    const bool both = (mask & 3u) == 3u || (mask & kScaleChanged) != 0;
    const bool rotation = both || (mask & kRotationChanged) != 0;
    const bool position = both || (mask & kPositionChanged) != 0;
    if (!rotation && !position)
        return;
    const Vector3f p = transform->GetPosition();
    const Quaternionf q = transform->GetRotation();
    if (m_IsKinematic)
    {
        // Without bit 0x10 the body jumps to the new pose at once. With it the body keeps its
        // present pose and gets just a target, so the kit carries it there during the step.
        if ((mask & 0x10u) == 0)
        {
            if (position)
                m_Actor->setGlobalPosition(ToNx(p));
            if (rotation)
                m_Actor->setGlobalOrientation(ToNx(q));
        }
        // The target is set in both cases; after a jump it equals the new pose, so no older target
        // remains in force.
        if (position)
            m_Actor->moveGlobalPosition(ToNx(p));
        if (rotation)
            m_Actor->moveGlobalOrientation(ToNx(q));
        m_MovedByTransform = 1;
        return;
    }
    if (position)
        m_Actor->setGlobalPosition(ToNx(p));
    if (rotation)
        m_Actor->setGlobalOrientation(ToNx(q));
    // The pose was a jump, so blending from the one before it would show a slide that did not
    // happen.
    SetSkipInterpolation();
}

void Rigidbody::OnAnimatorMoveBuiltin(RootMotionData& motion)
{
    // didApply makes sure that one piece of root motion moves the body once, even with several
    // receivers.
    if (m_Actor == nullptr || motion.didApply != 0)
        return;
    if (m_IsKinematic)
    {
        // The step is added to the actor's position, not the Transform's, which may be an
        // interpolated one.
        const Vector3f position = FromNx(m_Actor->getGlobalPosition()) + motion.deltaPosition;
        m_Actor->setGlobalPosition(ToNx(position));
        m_Actor->moveGlobalPosition(ToNx(position));
        m_Actor->setGlobalOrientation(ToNx(motion.targetRotation));
        m_Actor->moveGlobalOrientation(ToNx(motion.targetRotation));
        m_MovedByTransform = 0;
    }
    else
    {
        TimeManager* time = GetTimeManagerPtr();
        // Turns the step into a velocity: a delta of 0.1 with an inverse delta of 50 is 5 units
        // per second. Without a time manager the factor is 0 and the animation adds no speed.
        const float inverseDelta = time != nullptr ? time->GetActiveClock().inverseDelta : 0.0f;
        const Vector3f d = motion.deltaPosition * inverseDelta;
        if (m_UseGravity)
            if (PhysicsManager* manager = GetPhysicsManagerPtr())
                m_Actor->addForce(ToNx(manager->GetGravity() * -(1.0f - motion.gravityWeight)), NX_FORCE, true);
        const Quaternionf orientation = FromNx(m_Actor->getGlobalOrientation());
        const Quaternionf inverse = Inverse(orientation);
        const Vector3f v = RotateVectorByQuat(inverse, FromNx(m_Actor->getLinearVelocity()));
        const Vector3f localD = RotateVectorByQuat(inverse, d);
        // In the body's own frame x and z come from the animation, while y is blended with the
        // present velocity by gravityWeight. With weight 0.25, an animated y of 2 and a present y
        // of -4, the result is 0.75 * 2 + 0.25 * -4 = 0.5. Weight 1 leaves falling to the
        // simulation.
        const Vector3f local(localD.x, (1.0f - motion.gravityWeight) * localD.y + motion.gravityWeight * v.y, localD.z);
        m_Actor->setLinearVelocity(ToNx(RotateVectorByQuat(orientation, local)));
        MoveRotation(motion.targetRotation);
    }
    SetSkipInterpolation();
    motion.didApply = 1;
}

// --- Properties ---

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getLinearVelocity()) : Vector3f::zero;
}
void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    // No field stores the velocity, so a call without an actor has no later effect.
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(ToNx(velocity));
}
Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getAngularVelocity()) : Vector3f::zero;
}
void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(ToNx(velocity));
}
float Rigidbody::GetDrag() const
{
    // Read from the kit, so the result is 0 without an actor, whatever m_Drag holds.
    return m_Actor != nullptr ? m_Actor->getLinearDamping() : 0.0f;
}
void Rigidbody::SetDrag(float drag)
{
    // Refused values keep the old one, in the field as in the kit.
    if (!std::isfinite(drag) || drag < 0.0f)
    {
        if (m_Actor != nullptr)
            m_Actor->setLinearDamping(drag);
        return;
    }
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}
float Rigidbody::GetAngularDrag() const
{
    return m_Actor != nullptr ? m_Actor->getAngularDamping() : 0.0f;
}
void Rigidbody::SetAngularDrag(float drag)
{
    if (!std::isfinite(drag) || drag < 0.0f)
    {
        if (m_Actor != nullptr)
            m_Actor->setAngularDamping(drag);
        return;
    }
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}
float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->getMass() : 0.0f;
}
void Rigidbody::SetMass(float mass)
{
    // Mass 0, negative or NaN would reach the solver as an infinite or undefined inverse mass.
    if (!std::isfinite(mass) || mass <= 0.0f)
    {
        if (m_Actor != nullptr)
            m_Actor->setMass(mass);
        else
            ErrorStringObject("Rigidbody mass must be positive and finite", GetInstanceID());
        return;
    }
    m_Mass = mass;
    if (m_Actor == nullptr)
        return;
    // Inertia grows with mass, so in automatic mode both are worked out again together from the
    // shapes. With values set by hand just the mass changes.
    if (m_AutomaticMassDistribution)
        UpdateMassDistribution();
    else
        m_Actor->setMass(mass);
}
void Rigidbody::SetDensity(float density)
{
    if (m_Actor != nullptr)
        m_Actor->updateMassFromShapes(density, 0.0f);
}
bool Rigidbody::GetUseGravity() const
{
    return m_Actor != nullptr && !m_Actor->readBodyFlag(NX_BF_DISABLE_GRAVITY);
}
void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    if (m_Actor == nullptr)
        return;
    if (use)
    {
        m_Actor->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
        // A sleeping body would otherwise hang in the air until something touched it.
        m_Actor->wakeUp(kWakeCounter);
    }
    else
        m_Actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
}
bool Rigidbody::GetIsKinematic() const
{
    return m_Actor != nullptr && m_Actor->readBodyFlag(NX_BF_KINEMATIC);
}
void Rigidbody::SetIsKinematic(bool kinematic)
{
    // Kept even without an actor, because Create turns the field into the body flag.
    m_IsKinematic = kinematic;
    if (m_Actor != nullptr)
    {
        if (kinematic)
            m_Actor->raiseBodyFlag(NX_BF_KINEMATIC);
        else
            m_Actor->clearBodyFlag(NX_BF_KINEMATIC);
    }
    UpdateInterpolationRecord();
    // Any note of an earlier Transform move belongs to the old mode and is dropped.
    m_MovedByTransform = 0;
}
bool Rigidbody::GetFreezeRotation() const
{
    // True when all three rotation axes are frozen; one or two do not count.
    return m_Actor != nullptr && m_Actor->readBodyFlag(NX_BF_FROZEN_ROT_X) &&
           m_Actor->readBodyFlag(NX_BF_FROZEN_ROT_Y) && m_Actor->readBodyFlag(NX_BF_FROZEN_ROT_Z);
}
void Rigidbody::SetFreezeRotation(bool freeze)
{
    const int32_t current = GetConstraints();
    // The position bits stay as they are and the rotation bits are replaced as a group, so a
    // single frozen rotation axis does not survive a call with false.
    const int32_t bits = (current & (NX_BF_FROZEN_POS_X | NX_BF_FROZEN_POS_Y | NX_BF_FROZEN_POS_Z)) | (freeze ? 0x70 : 0);
    SetConstraints(bits);
}
int32_t Rigidbody::GetConstraints() const
{
    if (m_Actor == nullptr)
        return 0;
    int32_t bits = 0;
    // Doubling the bit visits the flags one after another, which relies on the position and
    // rotation flags lying next to each other, from position X up to rotation Z.
    for (uint32_t bit = NX_BF_FROZEN_POS_X; bit <= NX_BF_FROZEN_ROT_Z; bit <<= 1)
        if (m_Actor->readBodyFlag(bit))
            bits |= (int32_t)bit;
    return bits;
}
void Rigidbody::SetConstraints(int32_t bits)
{
    bits &= NX_BF_FROZEN;
    if (m_Actor != nullptr)
    {
        // The test finds axes that were frozen and no longer are: old bits 110 and new bits 010
        // leave 100, so the body wakes. Adding a constraint does not wake it.
        if ((m_Constraints & ~bits) != 0)
            m_Actor->wakeUp(kWakeCounter);
        m_Actor->clearBodyFlag(NX_BF_FROZEN);
        m_Actor->raiseBodyFlag((uint32_t)bits);
    }
    m_Constraints = bits;
}
void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // Compared with the applied mode, because rebuilding the colliders is costly and pointless
    // when they already use it.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    RecreateAttachedColliders();
}

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    // Kinematic bodies are not driven by forces, so the call is dropped for them. The last
    // argument wakes a sleeping body, which would otherwise not react.
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->addForce(ToNx(force), mode, true);
}
void Rigidbody::AddRelativeForce(const Vector3f& force, int32_t mode)
{
    // The vector is in the body's own frame, so its direction turns with the body.
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->addLocalForce(ToNx(force), mode, true);
}
void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->addTorque(ToNx(torque), mode, true);
}
void Rigidbody::AddRelativeTorque(const Vector3f& torque, int32_t mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->addLocalTorque(ToNx(torque), mode, true);
}
void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode)
{
    // Both vectors are in world space. A line of force that misses the centre of mass also makes
    // the body spin.
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->addForceAtPos(ToNx(force), ToNx(position), mode, true);
}

// Pushes the body away from the explosion at the point of its bounds nearest to it, fading
// linearly to nothing at the radius. Strength is measured from the real position, direction from
// one lowered by upwardsModifier, which tilts the push upwards without weakening it.
void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier,
                                  int32_t mode)
{
    if (m_Actor == nullptr)
        return;
    Vector3f closest;
    float sqrDistance;
    ClosestPointOnBounds(position, closest, sqrDistance);
    Vector3f adjusted = position;
    adjusted.y -= upwardsModifier;
    if (upwardsModifier != 0.0f)
    {
        float unused;
        // The distance goes to a throwaway variable so that the falloff keeps the one from the
        // real position. With a modifier of 2, an explosion at y = 0 pushes as if from y = -2.
        ClosestPointOnBounds(adjusted, closest, unused);
    }
    // At distance 4 with radius 10 the factor is 0.6, and beyond 10 it is 0. A radius of zero or
    // less means full force at any distance.
    const float falloff = radius <= 1e-5f ? 1.0f : 1.0f - std::clamp(std::sqrt(sqrDistance) / radius, 0.0f, 1.0f);
    Vector3f direction = closest - adjusted;
    const float length = Magnitude(direction);
    // An explosion inside the bounds has no direction of its own, because the closest point is the
    // centre itself; the body is then pushed straight up.
    direction = length > 1e-5f ? direction / length : Vector3f(0.0f, 1.0f, 0.0f);
    if (!m_IsKinematic)
        m_Actor->addForceAtPos(ToNx(direction * (force * falloff)), ToNx(closest), mode, true);
}

// Works on the world boxes of the shapes, not on their surfaces, so the point can lie off the
// actual collider. Without an actor the distance stays infinite; with no shapes the centre of mass
// is used.
void Rigidbody::ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const
{
    closest = Vector3f::zero;
    sqrDistance = INFINITY;
    if (m_Actor == nullptr)
        return;
    if (m_Actor->getNbShapes() == 0)
    {
        closest = FromNx(m_Actor->getCMassGlobalPosition());
        sqrDistance = SqrMagnitude(point - closest);
        return;
    }
    for (uint32_t i = 0; i < m_Actor->getNbShapes(); ++i)
    {
        NxVec3 lo, hi;
        m_Actor->getShapes()[i]->getWorldBounds(lo, hi);
        const Vector3f minimum = FromNx(lo);
        const Vector3f maximum = FromNx(hi);
        Vector3f candidate;
        float distance;
        // The box takes a centre and half sizes: corners (0, 0, 0) and (2, 4, 6) give (1, 2, 3)
        // for both.
        CalculateClosestPoint(point, AABB((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f), candidate, distance);
        if (distance < sqrDistance)
        {
            sqrDistance = distance;
            closest = candidate;
        }
    }
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    // Includes the part that comes from spinning, so it differs from GetVelocity away from the
    // centre of mass.
    return m_Actor != nullptr ? FromNx(m_Actor->getPointVelocity(ToNx(worldPoint))) : Vector3f::zero;
}
Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& localPoint) const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getLocalPointVelocity(ToNx(localPoint))) : Vector3f::zero;
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getCMassLocalPose().t) : Vector3f::zero;
}
void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setCMassOffsetLocalPosition(ToNx(center));
    // A centre set by hand would be lost at the next UpdateMassDistribution, so the automatic mode
    // ends here.
    m_AutomaticMassDistribution = 0;
}
Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getCMassGlobalPosition()) : Vector3f::zero;
}
Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    // This is the turn of the mass frame against the actor, the axes along which GetInertiaTensor
    // is given.
    return m_Actor != nullptr ? FromNx(m_Actor->getCMassLocalPose().q) : Quaternionf::identity();
}
void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    m_Actor->setCMassOffsetLocalOrientation(ToNx(rotation));
    m_AutomaticMassDistribution = 0;
}
Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getMassSpaceInertiaTensor()) : Vector3f::zero;
}
void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_AutomaticMassDistribution = 0;
    // The negated test refuses a NaN as well, which no comparison with "less than" would catch.
    if (!(tensor.x > 1.1920929e-7f && tensor.y > 1.1920929e-7f && tensor.z > 1.1920929e-7f))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToNx(tensor));
}
bool Rigidbody::GetDetectCollisions() const
{
    // Without an actor the answer is true, matching an actor whose disabling flag was not raised.
    return m_Actor == nullptr || !m_Actor->readActorFlag(NX_AF_DISABLE_COLLISION);
}
void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor == nullptr)
        return;
    if (detect)
        m_Actor->clearActorFlag(NX_AF_DISABLE_COLLISION);
    else
        m_Actor->raiseActorFlag(NX_AF_DISABLE_COLLISION);
}
bool Rigidbody::GetUseConeFriction() const
{
    return m_Actor == nullptr || !m_Actor->readActorFlag(NX_AF_FORCE_CONE_FRICTION);
}
void Rigidbody::SetUseConeFriction(bool use)
{
    if (m_Actor == nullptr)
        return;
    if (use)
        m_Actor->clearActorFlag(NX_AF_FORCE_CONE_FRICTION);
    else
        m_Actor->raiseActorFlag(NX_AF_FORCE_CONE_FRICTION);
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getGlobalPosition()) : Vector3f::zero;
}
Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? FromNx(m_Actor->getGlobalOrientation()) : Quaternionf::identity();
}
void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        m_Actor->setGlobalPosition(ToNx(position));
        // The target follows the jump, so an earlier MovePosition cannot drag the body back in the
        // next step.
        m_Actor->moveGlobalPosition(ToNx(position));
        m_MovedByTransform = 0;
        return;
    }
    // Keeps the interpolation from drawing a slide between the old and the new place.
    SetSkipInterpolation();
    m_Actor->setGlobalPosition(ToNx(position));
}
void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        m_Actor->setGlobalOrientation(ToNx(rotation));
        m_Actor->moveGlobalOrientation(ToNx(rotation));
        m_MovedByTransform = 0;
        return;
    }
    SetSkipInterpolation();
    m_Actor->setGlobalOrientation(ToNx(rotation));
}
// A kinematic body travels to the position during the next step and can push others on the way. A
// dynamic one is placed there at once, but unlike SetPosition its interpolation goes on, so the
// move looks smooth.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        m_Actor->moveGlobalPosition(ToNx(position));
        m_MovedByTransform = 0;
    }
    else
        m_Actor->setGlobalPosition(ToNx(position));
}
void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    // Through a rotation matrix, as the kit takes orientations.
    Matrix3x3f matrix;
    QuaternionToMatrix3x3(rotation, matrix);
    // Finite input is normalised on the way. A NaN or infinity is passed on unchanged, since
    // NormalizeSafe would turn it into identity and the body would quietly snap upright.
    const Quaternionf q = std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z) &&
                                  std::isfinite(rotation.w)
                              ? NormalizeSafe(MatrixToQuaternion(matrix))
                              : rotation;
    if (m_IsKinematic)
    {
        m_Actor->moveGlobalOrientation(ToNx(q));
        m_MovedByTransform = 0;
    }
    else
        m_Actor->setGlobalOrientation(ToNx(q));
}
void Rigidbody::SetInterpolation(int32_t mode)
{
    m_Interpolate = (uint8_t)mode;
    // Creates or removes the record at once, without waiting for the next activation.
    UpdateInterpolationRecord();
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->putToSleep();
}
void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr)
        m_Actor->wakeUp(kWakeCounter);
}
bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->isSleeping();
}
int32_t Rigidbody::GetSolverIterationCount() const
{
    return m_Actor != nullptr ? (int32_t)m_Actor->getSolverIterationCount() : 0;
}
void Rigidbody::SetSolverIterationCount(int32_t count)
{
    // Clamped while still signed: -1 becomes 1 instead of a huge unsigned number, and 1000 becomes
    // 255.
    if (m_Actor != nullptr)
        m_Actor->setSolverIterationCount((uint32_t)std::clamp(count, 1, 255));
}
float Rigidbody::GetSleepVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getSleepLinearVelocity() : 0.0f;
}
void Rigidbody::SetSleepVelocity(float velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setSleepLinearVelocity(velocity);
}
float Rigidbody::GetSleepAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getSleepAngularVelocity() : 0.0f;
}
void Rigidbody::SetSleepAngularVelocity(float velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setSleepAngularVelocity(velocity);
}
float Rigidbody::GetMaxAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getMaxAngularVelocity() : 0.0f;
}
void Rigidbody::SetMaxAngularVelocity(float velocity)
{
    if (m_Actor != nullptr)
        m_Actor->setMaxAngularVelocity(velocity);
}

namespace
{
RaycastHit ToRaycastHit(const NxSweepQueryHit& kit)
{
    RaycastHit hit;
    hit.point = FromNx(kit.point);
    hit.normal = FromNx(kit.normal);
    hit.distance = kit.t;
    // Colliders store themselves in userData of their shapes, which leads from a kit hit back to
    // the component. A hit without a shape gives a null collider.
    hit.collider = kit.hitShape != nullptr ? static_cast<Collider*>(kit.hitShape->userData) : nullptr;
    return hit;
}

float SweepDistance(float maxDistance)
{
    // The direction is multiplied by this value, and 0 * infinity is NaN: an infinite sweep along
    // (0, 0, 1) would spoil x and y. One million units stands for infinity.
    return maxDistance >= INFINITY ? 1000000.0f : maxDistance;
}
} // namespace

bool Rigidbody::SweepTest(const Vector3f& direction, float maxDistance, RaycastHit& hit)
{
    if (m_Actor == nullptr)
        return false;
    std::vector<NxSweepQueryHit> hits;
    // The direction is not normalised here, so its length scales the sweep: (0, 0, 2) with
    // distance 5 sweeps 10 units. hits[0] may be read only after a count other than zero.
    if (m_Actor->linearSweep(ToNx(direction * SweepDistance(maxDistance)), NX_SF_STATICS | NX_SF_DYNAMICS, 1, hits) == 0)
        return false;
    hit = ToRaycastHit(hits[0]);
    return true;
}

const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& direction, float maxDistance)
{
    if (m_Actor == nullptr)
        return s_SweepResults;
    std::vector<NxSweepQueryHit> hits;
    m_Actor->linearSweep(ToNx(direction * SweepDistance(maxDistance)), NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS,
                         128, hits);
    // The results go into a vector shared by all rigidbodies, so the returned reference shows the
    // next sweep's hits after another call. Callers that keep them must copy. At most 128 hits are
    // asked for.
    s_SweepResults.resize(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        s_SweepResults[i] = ToRaycastHit(hits[i]);
    return s_SweepResults;
}
