/*
 * Owns one Box2D body for its component and keeps the stored settings and the body in step. Create
 * builds the body from the fields, and Cleanup takes it down after its colliders and joints.
 * Setters of stored settings limit and store a value even while there is no body, so that a later
 * Create picks it up. Changes that affect mass go through UpdateMass, which also tells the joints
 * through the shared s_JointCalls table. Transform messages and root motion drive the body from
 * outside, the first only while the manager has transform messages enabled.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectQueries.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

KAVRA_IMPLEMENT_SERIALIZE(Rigidbody2D)

namespace
{
const float kMinMass = 0.0001f;
const float kMaxMass = 1000000.0f;
const float kMaxDrag = 1000000.0f;
const float kMaxGravityScale = 1000000.0f;
const float kRadToDeg = 57.29578f;
const float kDegToRad = 0.017453292f;

void HandleTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->TransformChanged((uint32_t)data.GetInt());
}

void HandleAnimatorMove(Object* receiver, int32_t, MessageData& data)
{
    if (RootMotionData* motion = data.GetPointer<RootMotionData>())
        static_cast<Rigidbody2D*>(receiver)->OnAnimatorMoveBuiltin(*motion);
}

// Hooks for joint work, filled through GetJoint2DCalls. Each entry is tested for null before use,
// so without them the joints are simply not informed.
Joint2DCalls s_JointCalls;

Transform* TransformOf(Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

// In radians, as b2BodyDef and the body's angle need it; tilt about x and y has no counterpart in
// the body.
float ZAngle(const Quaternionf& rotation)
{
    return QuaternionToEuler(rotation).z;
}

bool TransformMessagesEnabled()
{
    Physics2DManager* manager = GetPhysics2DManager();
    return manager != nullptr && manager->GetTransformMessagesEnabled();
}
} // namespace

Joint2DCalls& GetJoint2DCalls()
{
    return s_JointCalls;
}

Rigidbody2D* FindRigidbody2D(GameObject& gameObject, Rigidbody2D* ignore)
{
    // An inactive owner or the rigidbody passed as ignore counts as missing, and the search goes
    // on upwards. If the object's own rigidbody is ignore, its parent has none and the
    // grandparent's is active, the grandparent's is returned.
    auto usable = [ignore](Rigidbody2D* rigidbody) {
        if (rigidbody == nullptr || rigidbody == ignore)
            return false;
        GameObject* owner = rigidbody->GetGameObjectPtr();
        return owner != nullptr && owner->IsActive();
    };
    Rigidbody2D* own = gameObject.QueryComponent<Rigidbody2D>();
    if (usable(own))
        return own;
    Transform* transform = gameObject.QueryComponent<Transform>();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        GameObject* ancestor = parent->GetGameObjectPtr();
        Rigidbody2D* rigidbody = ancestor != nullptr ? ancestor->QueryComponent<Rigidbody2D>() : nullptr;
        if (usable(rigidbody))
            return rigidbody;
    }
    return nullptr;
}

void Rigidbody2D::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_Rigidbody2D, kOnTransformChanged, &HandleTransformChanged, ParamInt);
    GameObject::RegisterMessageHandler(ClassID_Rigidbody2D, kOnAnimatorMoveBuiltin, &HandleAnimatorMove,
                                       ParamRootMotion);
}

Rigidbody2D::~Rigidbody2D()
{
    Cleanup();
}

GameObject* Rigidbody2D::GetActiveGameObject()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() ? gameObject : nullptr;
}

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    ClampStoredValues();
}

void Rigidbody2D::ClampStoredValues()
{
    m_Mass = Box2DAdapter::Clamp(m_Mass, kMinMass, kMaxMass);
    m_LinearDrag = Box2DAdapter::Clamp(m_LinearDrag, 0.0f, kMaxDrag);
    m_AngularDrag = Box2DAdapter::Clamp(m_AngularDrag, 0.0f, kMaxDrag);
    // A stored NaN has no earlier value to keep: the default scale, not the upward-flinging lower end.
    m_GravityScale = std::isnan(m_GravityScale) ? 1.0f
                                                : Box2DAdapter::Clamp(m_GravityScale, -kMaxGravityScale, kMaxGravityScale);
    // A mode out of range takes Reset's default instead of the nearest valid one: a stored
    // sleeping mode of 7 becomes 1, not 2.
    if (m_Interpolate > 2)
        m_Interpolate = 0;
    if (m_SleepingMode > 2)
        m_SleepingMode = 1;
    if (m_CollisionDetection > 1)
        m_CollisionDetection = 0;
}

void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_FixedAngle = false;
    m_IsKinematic = false;
    m_Interpolate = 0;
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
}

void Rigidbody2D::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    Cleanup();
}

void Rigidbody2D::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if (GetActiveGameObject() != nullptr && m_Body == nullptr)
        Create();
    // A body built by Create already has the field values. When the load is neither a file read
    // nor a creation, a body may exist with older settings, so the fields are sent through the
    // setters, which also apply their limits.
    if ((mode & (kPostLoadReadFromFileBit | kPostLoadCreated)) == 0)
    {
        SetMass(m_Mass);
        SetDrag(m_LinearDrag);
        SetAngularDrag(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        SetFixedAngle(m_FixedAngle);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetSleepMode(m_SleepingMode);
    }
    // Colliders set up before this rigidbody existed may sit on another body; recreating them lets
    // each look up its body again.
    if ((mode & kPostLoadCreated) != 0)
        ReattachColliders();
}

void Rigidbody2D::Create()
{
    b2World* world = GetPhysics2DWorld();
    if (m_Body != nullptr || world == nullptr)
        return;
    b2BodyDef def;
    def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    def.position.SetZero();
    def.angle = 0.0f;
    def.linearVelocity.SetZero();
    def.angularVelocity = 0.0f;
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    def.allowSleep = m_SleepingMode != kNeverSleep;
    // kStartAsleep matters only here; SetSleepMode does not put an existing body to sleep.
    def.awake = m_SleepingMode != kStartAsleep;
    def.fixedRotation = m_FixedAngle;
    def.bullet = m_CollisionDetection == 1;
    def.enabled = true;
    Box2DAdapter::SetUserData(def, this);
    def.gravityScale = m_GravityScale;
    if (GetActiveGameObject() != nullptr)
    {
        if (Transform* transform = TransformOf(*this))
        {
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            def.position.Set(position.x, position.y);
            def.angle = ZAngle(rotation);
        }
    }
    m_Body = Box2DAdapter::CreateBody(*world, def);
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() == b2_dynamicBody)
        UpdateMass();
    UpdateInterpolationRecord();
}

void Rigidbody2D::CollectJoints(dynamic_array<Joint2D*>& joints) const
{
    if (m_Body == nullptr)
        return;
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
        if (Joint2D* joint = Box2DAdapter::GetJoint(edge->joint))
            joints.push_back(joint);
}

void Rigidbody2D::Cleanup()
{
    if (m_Body == nullptr)
        return;
    // Collect first: each cleanup destroys fixtures or joints of the lists being walked.
    if (m_Body->GetFixtureList() != nullptr)
    {
        // A collider with several fixtures is listed once for each, so its Cleanup can be called
        // repeatedly in this loop: three convex pieces mean three calls.
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            if (Collider2D* collider = Box2DAdapter::GetCollider(fixture))
                colliders.push_back(collider);
        for (Collider2D* collider : colliders)
            collider->Cleanup();
    }
    if (m_Body->GetJointList() != nullptr)
    {
        dynamic_array<Joint2D*> joints(kMemTempAlloc);
        CollectJoints(joints);
        if (s_JointCalls.cleanup != nullptr)
            for (Joint2D* joint : joints)
                s_JointCalls.cleanup(*joint);
    }
    // Colliders and joints are released before this because Box2D destroys a body's remaining
    // fixtures and joints together with it, which could leave their components holding dead
    // pointers.
    if (b2World* world = GetPhysics2DWorld())
        Box2DAdapter::DestroyBody(*world, m_Body);
    m_Body = nullptr;
    if (m_InterpolationRecord != nullptr)
    {
        // Unregistered before the delete, since the manager was given this very record.
        Physics2DManager::RemoveInterpolationRecord(*m_InterpolationRecord);
        delete m_InterpolationRecord;
        m_InterpolationRecord = nullptr;
    }
}

void Rigidbody2D::UpdateMass()
{
    // Box2D refuses mass changes while the world is stepping. A mass set from a contact callback
    // stays in m_Mass and reaches the body with a later UpdateMass.
    if (m_Body == nullptr || m_Body->GetWorld()->IsLocked())
        return;
    if (m_Body->GetType() == b2_dynamicBody)
        ApplyMass();
    if (m_Body->GetJointList() != nullptr && s_JointCalls.massChanged != nullptr)
    {
        dynamic_array<Joint2D*> joints(kMemTempAlloc);
        CollectJoints(joints);
        for (Joint2D* joint : joints)
            s_JointCalls.massChanged(*joint);
    }
}

void Rigidbody2D::ApplyMass()
{
    // Recomputes mass, centre and inertia from the fixtures, so that added or removed shapes
    // count; the lines below then scale the result to m_Mass. Fixtures giving mass 4 and inertia 2
    // with m_Mass 10 yield k = 2.5, mass 10 and inertia 5, the centre unchanged.
    Box2DAdapter::ResetMassData(*m_Body);
    b2MassData data;
    m_Body->GetMassData(&data);
    // Fixtures without area (edges) give no mass: the body then takes m_Mass as it is.
    const float k = data.mass > 0.0f ? m_Mass / data.mass : m_Mass;
    b2MassData scaled;
    scaled.mass = data.mass > 0.0f ? data.mass * k : m_Mass;
    scaled.center = data.center;
    // A body without fixtures has no shape to derive inertia from and gets ten times its mass, 20
    // for a mass of 2.
    scaled.I = m_Body->GetFixtureList() != nullptr ? data.I * k : m_Mass * 10.0f;
    Box2DAdapter::SetMassData(*m_Body, scaled);
}

void Rigidbody2D::UpdateInterpolationRecord()
{
    if (m_Interpolate == kNoInterpolation)
    {
        if (m_InterpolationRecord != nullptr)
        {
            Physics2DManager::RemoveInterpolationRecord(*m_InterpolationRecord);
            delete m_InterpolationRecord;
            m_InterpolationRecord = nullptr;
        }
        return;
    }
    // Switching between two interpolating modes keeps the record, so it is not registered twice.
    if (m_InterpolationRecord != nullptr)
        return;
    m_InterpolationRecord = new InterpolationRecord2D();
    m_InterpolationRecord->owner = this;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddInterpolationRecord(*m_InterpolationRecord);
}

void Rigidbody2D::ReattachColliders()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    dynamic_array<Component*> colliders(kMemTempAlloc);
    GetComponentsInChildrenRecursive(*gameObject, false, ClassID_Collider2D, colliders);
    for (Component* component : colliders)
    {
        Collider2D* collider = static_cast<Collider2D*>(component);
        if (collider->GetEnabled())
            collider->Recreate(nullptr);
    }
}

Vector3f Rigidbody2D::GetPhysicsPosition()
{
    // Needs a body, unlike GetVelocity: m_Body is used untested. The depth comes from the
    // Transform, since Box2D has no z.
    const b2Vec2& p = m_Body->GetPosition();
    Transform* transform = TransformOf(*this);
    return Vector3f(p.x, p.y, transform != nullptr ? transform->GetPosition().z : 0.0f);
}

Quaternionf Rigidbody2D::GetPhysicsRotation()
{
    return EulerToQuaternion(Vector3f(0.0f, 0.0f, m_Body->GetAngle()));
}

void Rigidbody2D::TransformChanged(uint32_t mask)
{
    if (m_Body == nullptr || !TransformMessagesEnabled())
        return;
    // The bits are handled independently: a mask of 9 moves the body because 9 & 3 = 1 and
    // re-creates the joints because 9 & 8 = 8, in that order, so the joints are rebuilt on the new
    // pose.
    if ((mask & 3u) != 0)
    {
        if (Transform* transform = TransformOf(*this))
        {
            Vector3f position;
            Quaternionf rotation;
            transform->GetPositionAndRotation(position, rotation);
            Box2DAdapter::SetTransform(*m_Body, b2Vec2(position.x, position.y), ZAngle(rotation));
            // Moving a body does not wake it in Box2D; without this a sleeping body would hang at
            // its new place.
            Box2DAdapter::Wake(*m_Body);
            if (m_InterpolationRecord != nullptr)
                m_InterpolationRecord->skip = 1;
        }
    }
    if ((mask & 8u) != 0 && m_Body->GetJointList() != nullptr)
    {
        // Re-creating a joint frees the edge a walk of the list would stand on: collect first.
        dynamic_array<Joint2D*> joints(kMemTempAlloc);
        CollectJoints(joints);
        if (s_JointCalls.reCreate != nullptr)
            for (Joint2D* joint : joints)
                s_JointCalls.reCreate(*joint);
    }
}

void Rigidbody2D::OnAnimatorMoveBuiltin(RootMotionData& motion)
{
    // didApply lets one receiver apply the motion: it is set at the end, and a later call with the
    // same data returns here.
    if (m_Body == nullptr || motion.didApply != 0)
        return;
    if (m_Body->GetType() == b2_kinematicBody)
    {
        const b2Vec2 position = m_Body->GetPosition() + b2Vec2(motion.deltaPosition.x, motion.deltaPosition.y);
        Box2DAdapter::SetTransform(*m_Body, position, ZAngle(motion.targetRotation));
    }
    else
    {
        Transform* transform = TransformOf(*this);
        const Quaternionf q = transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
        const float w = motion.gravityWeight;
        const b2Vec2 velocity = m_Body->GetLinearVelocity();
        const Vector3f v(velocity.x, velocity.y, 0.0f);
        TimeManager* time = GetTimeManagerPtr();
        // Turns the step's displacement into a velocity. Without a time manager the factor is 0
        // and the animation contributes no speed.
        const float inverseDelta = time != nullptr ? SafeInverse(time->GetActiveClock().delta) : 0.0f;
        const Vector3f a = motion.deltaPosition * inverseDelta;
        if (m_GravityScale > 0.0f)
        {
            Physics2DSettings* settings = GetPhysics2DSettingsPtr();
            const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
            Box2DAdapter::Wake(*m_Body);
            Box2DAdapter::ApplyForceToCenter(*m_Body, b2Vec2(-(1.0f - w) * gravity.x, -(1.0f - w) * gravity.y));
        }
        const Quaternionf inverse = Inverse(q);
        // Both velocities go into the object's own frame, because the blend below singles out its
        // local y axis, whichever way the object is turned.
        const Vector3f la = RotateVectorByQuat(inverse, a);
        const Vector3f lv = RotateVectorByQuat(inverse, v);
        // x comes from the animation alone, and y is blended by the gravity weight. With w = 0.25,
        // an animated 1 and a physical -4 give 0.75 * 1 + 0.25 * -4 = -0.25; w = 1 leaves local y
        // entirely to physics.
        const Vector3f mixed(la.x, (1.0f - w) * la.y + w * lv.y, la.z);
        const Vector3f world = RotateVectorByQuat(q, mixed);
        if (m_Body->GetType() != b2_staticBody)
        {
            const b2Vec2 result(world.x, world.y);
            if (result.LengthSquared() > 0.0f)
                Box2DAdapter::Wake(*m_Body);
            Box2DAdapter::SetLinearVelocity(*m_Body, result);
        }
        Box2DAdapter::SetTransform(*m_Body, m_Body->GetPosition(), ZAngle(motion.targetRotation));
    }
    Box2DAdapter::Wake(*m_Body);
    motion.didApply = 1;
}

Vector2f Rigidbody2D::GetVelocity() const
{
    return m_Body != nullptr ? Box2DAdapter::FromB2(m_Body->GetLinearVelocity()) : Vector2f(0.0f, 0.0f);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_Body == nullptr || m_Body->GetType() == b2_staticBody || !Box2DAdapter::IsFinite(velocity))
        return;
    // Zero leaves a sleeping body asleep. Testing the components also catches tiny speeds such as
    // 1e-30, whose square underflows to 0.
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        Box2DAdapter::Wake(*m_Body);
    Box2DAdapter::SetLinearVelocity(*m_Body, Box2DAdapter::ToB2(velocity));
}

float Rigidbody2D::GetAngularVelocity() const
{
    return m_Body != nullptr ? m_Body->GetAngularVelocity() * kRadToDeg : 0.0f;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    // Callers use degrees, Box2D radians: 180 becomes about 3.1416. Testing the converted value
    // for finiteness covers NaN and infinity in the input.
    const float radians = degreesPerSecond * kDegToRad;
    if (m_Body == nullptr || m_Body->GetType() == b2_staticBody || !std::isfinite(radians))
        return;
    if (radians != 0.0f)
        Box2DAdapter::Wake(*m_Body);
    Box2DAdapter::SetAngularVelocity(*m_Body, radians);
}

void Rigidbody2D::SetDrag(float drag)
{
    m_LinearDrag = Box2DAdapter::Clamp(drag, 0.0f, kMaxDrag);
    if (m_Body != nullptr)
        Box2DAdapter::SetLinearDamping(*m_Body, m_LinearDrag);
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = Box2DAdapter::Clamp(drag, 0.0f, kMaxDrag);
    if (m_Body != nullptr)
        Box2DAdapter::SetAngularDamping(*m_Body, m_AngularDrag);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    // NaN would clamp to the lower limit and fling the body upwards: refused, the old value kept.
    if (std::isnan(scale))
    {
        LogMessage("Rigidbody2D.gravityScale cannot be NaN: the value was not changed.", 0, __FILE__, __LINE__,
                   LogMode::Error, GetInstanceID(), 0);
        if (!std::isnan(m_GravityScale))
            return;
        // Reached when the field itself is NaN, as when PostLoad passes m_GravityScale back in;
        // there is then no old value to keep, so 1 is used.
        scale = 1.0f;
    }
    m_GravityScale = Box2DAdapter::Clamp(scale, -kMaxGravityScale, kMaxGravityScale);
    if (m_Body == nullptr)
        return;
    Box2DAdapter::SetGravityScale(*m_Body, m_GravityScale);
    if (m_GravityScale != 0.0f)
        Box2DAdapter::Wake(*m_Body);
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    if (!Box2DAdapter::SetType(*m_Body, kinematic ? b2_kinematicBody : b2_dynamicBody))
        return;
    Box2DAdapter::Wake(*m_Body);
    if (kinematic)
    {
        // A kinematic body keeps moving at whatever velocity it has, without drag or gravity to
        // stop it, so the speed from its dynamic time is cleared.
        m_Body->SetLinearVelocity(b2Vec2_zero);
        m_Body->SetAngularVelocity(0.0f);
    }
    // A kinematic body has no mass: the joints' springs change as well.
    UpdateMass();
}

void Rigidbody2D::SetFixedAngle(bool fixedAngle)
{
    m_FixedAngle = fixedAngle;
    if (m_Body == nullptr || m_Body->GetWorld()->IsLocked())
        return;
    Box2DAdapter::SetFixedRotation(*m_Body, fixedAngle);
    // Changing fixed rotation makes Box2D recompute the mass from the fixtures, which undoes the
    // scaling to m_Mass; UpdateMass restores it.
    UpdateMass();
}

void Rigidbody2D::SetMass(float mass)
{
    m_Mass = Box2DAdapter::Clamp(mass, kMinMass, kMaxMass);
    UpdateMass();
}

void Rigidbody2D::SetInterpolation(int32_t mode)
{
    // The range is checked before the cast: 258 would otherwise narrow to 2 and pass as a valid
    // mode.
    m_Interpolate = (uint8_t)(mode >= 0 && mode <= 2 ? mode : 0);
    if (m_Body != nullptr)
        UpdateInterpolationRecord();
}

void Rigidbody2D::SetSleepMode(int32_t mode)
{
    m_SleepingMode = (uint8_t)(mode >= 0 && mode <= 2 ? mode : 1);
    if (m_Body == nullptr)
        return;
    m_Body->SetSleepingAllowed(m_SleepingMode != kNeverSleep);
    if (m_SleepingMode == kNeverSleep)
        Box2DAdapter::Wake(*m_Body);
}

void Rigidbody2D::SetCollisionDetectionMode(int32_t mode)
{
    m_CollisionDetection = (uint8_t)(mode == 1 ? 1 : 0);
    if (m_Body != nullptr)
        m_Body->SetBullet(m_CollisionDetection == 1);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

void Rigidbody2D::SetSleeping(bool sleeping)
{
    if (m_Body == nullptr)
        return;
    // Box2D clears a body's velocities and pending forces when it is put to sleep, so waking it
    // does not resume the motion.
    if (sleeping)
        m_Body->SetAwake(false);
    else
        Box2DAdapter::Wake(*m_Body);
}

void Rigidbody2D::AddForce(const Vector2f& force)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    // Box2D does not accumulate force on a sleeping body, so the wake comes first.
    Box2DAdapter::Wake(*m_Body);
    Box2DAdapter::ApplyForceToCenter(*m_Body, Box2DAdapter::ToB2(force));
}

void Rigidbody2D::AddTorque(float torque)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    Box2DAdapter::Wake(*m_Body);
    Box2DAdapter::ApplyTorque(*m_Body, torque);
}

void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& position)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    Box2DAdapter::Wake(*m_Body);
    const b2Vec2 f = Box2DAdapter::ToB2(force);
    const b2Vec2 r = Box2DAdapter::ToB2(position) - m_Body->GetWorldCenter();
    // Tested before either part is applied, so a non-finite input never leaves a force without its
    // torque.
    if (!Box2DAdapter::IsFinite(f) || !Box2DAdapter::IsFinite(r))
        return;
    // Force at the centre plus its torque, the product taken wide so that it cannot overflow.
    Box2DAdapter::ApplyForceToCenter(*m_Body, f);
    // This is r cross f, positive counter-clockwise: an offset of (2, 0) with a force of (0, 3)
    // gives 2 * 3 - 0 * 0 = 6. Two floats near 1e38 multiply to 1e76, which fits a double but not
    // a float, hence the clamp before the cast.
    const double torque = (double)r.x * (double)f.y - (double)r.y * (double)f.x;
    Box2DAdapter::ApplyTorque(*m_Body, (float)std::clamp(torque, -1e30, 1e30));
}
