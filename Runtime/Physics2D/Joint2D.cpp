/*
 * Keeps one live Box2D joint in step with a component's stored settings. Lifecycle calls and
 * changed settings run through ReCreate, which drops the old joint and, on an active object with
 * the behaviour enabled, calls the concrete class's Create. That fills a definition and comes back
 * through CreateJointFromDef, which finds the two bodies and passes the definition to
 * Box2DAdapter::CreateJoint. m_Joint is the state they share: null means there is nothing to
 * destroy, and the anchor setters rebuild only when it is set. The adapter functions at the end
 * order limits and clamp numbers before Box2D sees them.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DManager.h"

KAVRA_IMPLEMENT_SERIALIZE(Joint2D)

namespace
{
// Plain functions, since the call table holds function pointers; the virtual calls inside them
// still reach the concrete joint's overrides.
void ReCreateJoint(Joint2D& joint)
{
    joint.ReCreate();
}
void CleanupJoint(Joint2D& joint)
{
    joint.Cleanup();
}
void JointMassChanged(Joint2D& joint)
{
    joint.MassChanged();
}

Transform* JointTransformOf(Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

// A Box2D body carries no scale, so the Transform's goes into the anchor: (1, 0.5) under scale (2,
// 4, 1) becomes (2, 2).
b2Vec2 Scaled(const Vector2f& anchor, const Vector3f& scale)
{
    return b2Vec2(anchor.x * scale.x, anchor.y * scale.y);
}

// Limits for Box2D: finite and ordered.
void Order(float& lower, float& upper)
{
    // Non-finite bounds go to 0 before the comparison, because NaN compares false and would slip
    // past the swap: (NaN, 30) gives (0, 30), and (45, -45) gives (-45, 45).
    if (!std::isfinite(lower))
        lower = 0.0f;
    if (!std::isfinite(upper))
        upper = 0.0f;
    if (lower > upper)
        std::swap(lower, upper);
}

const float kHuge = 1e30f;
} // namespace

void Joint2D::InitializeClass()
{
    Joint2DCalls& calls = GetJoint2DCalls();
    calls.reCreate = &ReCreateJoint;
    calls.cleanup = &CleanupJoint;
    calls.massChanged = &JointMassChanged;
}

void Joint2D::CleanupClass()
{
    GetJoint2DCalls() = Joint2DCalls();
}

Joint2D::~Joint2D()
{
    // The derived part is already destroyed here, so this runs Joint2D's own Cleanup even when a
    // concrete class overrides it.
    Cleanup();
}

bool Joint2D::IsGameObjectActive()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}

void Joint2D::ClampStoredValues()
{
    // Replaces a bad stored anchor with the origin and logs nothing, while the setters refuse one
    // and keep the old value.
    if (!Box2DAdapter::IsFinite(m_Anchor))
        m_Anchor = Vector2f(0.0f, 0.0f);
    if (!Box2DAdapter::IsFinite(m_ConnectedAnchor))
        m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void Joint2D::CheckConsistency()
{
    Super::CheckConsistency();
    ClampStoredValues();
}

void Joint2D::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Adding a component attaches it (which adds it to its manager) before its Reset, which
    // removes the joint: a behaviour in its manager builds it again here.
    if (mode == kPostLoadDefault || (IsAddedToManager() && m_Joint == nullptr))
        ReCreate();
}

void Joint2D::Reset()
{
    Super::Reset();
    Cleanup();
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_CollideConnected = false;
    m_Anchor = Vector2f(0.0f, 0.0f);
    m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void Joint2D::Deactivate(int32_t mode)
{
    Cleanup();
    Super::Deactivate(mode);
}

void Joint2D::AddToManager()
{
    ReCreate();
}

void Joint2D::RemoveFromManager()
{
    Cleanup();
}

void Joint2D::ReCreate()
{
    // The old joint goes first: Create stores its result over m_Joint, the one pointer this class
    // keeps to it.
    Cleanup();
    if (IsGameObjectActive() && GetEnabled())
        Create();
}

void Joint2D::Cleanup()
{
    if (m_Joint == nullptr)
        return;
    // After the world's end at shut-down the joint went with it.
    if (b2World* world = GetPhysics2DWorld())
    {
        // Leaves m_Joint set, as the joint still exists in the world.
        if (!Box2DAdapter::CanChangeWorld(world))
            return;
        world->DestroyJoint(m_Joint);
    }
    m_Joint = nullptr;
}

void Joint2D::SetAnchor(const Vector2f& anchor)
{
    if (!Box2DAdapter::IsFinite(anchor))
    {
        ErrorStringObject("A 2D joint's anchor must be finite", GetInstanceID());
        return;
    }
    m_Anchor = anchor;
    // Box2D takes the anchors when a joint is made, so a running one has to be built anew. Without
    // a joint the value waits for the next Create.
    if (m_Joint != nullptr)
        ReCreate();
}

void Joint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    if (!Box2DAdapter::IsFinite(anchor))
    {
        ErrorStringObject("A 2D joint's connected anchor must be finite", GetInstanceID());
        return;
    }
    m_ConnectedAnchor = anchor;
    if (m_Joint != nullptr)
        ReCreate();
}

void Joint2D::SetConnectedBody(Rigidbody2D* body)
{
    m_ConnectedRigidBody = body;
    // Not tied to a running joint as the anchor setters are: the former connection may have
    // allowed none, for example one back to the own body, and the new one may.
    ReCreate();
}

void Joint2D::SetCollideConnected(bool collide)
{
    m_CollideConnected = collide;
    ReCreate();
}

b2Body* Joint2D::GetBodyA()
{
    GameObject* gameObject = GetGameObjectPtr();
    Rigidbody2D* own = gameObject != nullptr ? gameObject->QueryComponent<Rigidbody2D>() : nullptr;
    if (own == nullptr)
        return nullptr;
    own->Create();
    return own->GetBody();
}

b2Body* Joint2D::GetBodyB()
{
    if (Rigidbody2D* connected = m_ConnectedRigidBody.Get())
    {
        // A body made for an inactive game object would sit at the origin and stay there when the
        // object is activated: no joint until it is active.
        GameObject* gameObject = connected->GetGameObjectPtr();
        if (connected->GetBody() == nullptr && (gameObject == nullptr || !gameObject->IsActive()))
            return nullptr;
        // A connected rigidbody that still has no body after this falls through to the ground
        // body.
        connected->Create();
        if (connected->GetBody() != nullptr)
            return connected->GetBody();
    }
    return GetPhysics2DGroundBody();
}

void Joint2D::GetScaledAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB)
{
    Transform* own = JointTransformOf(*this);
    localAnchorA = Scaled(m_Anchor, own != nullptr ? own->GetWorldScaleLossy() : Vector3f::one);
    Rigidbody2D* connected = m_ConnectedRigidBody.Get();
    Transform* other = connected != nullptr ? JointTransformOf(*connected) : nullptr;
    localAnchorB = Scaled(m_ConnectedAnchor, other != nullptr ? other->GetWorldScaleLossy() : Vector3f::one);
}

void Joint2D::CreateJointFromDef(b2JointDef& def)
{
    if (!IsGameObjectActive())
        return;
    b2Body* bodyA = GetBodyA();
    if (bodyA == nullptr)
        return;
    b2Body* bodyB = GetBodyB();
    if (bodyB == nullptr)
        return;
    // Box2D asserts that a joint's bodies differ, so a connection to the own rigidbody stops here.
    if (bodyA == bodyB)
    {
        const std::string text = std::string("Cannot create 2D joint on '") + GetGameObjectPtr()->GetName() +
                                 "' as it connects to itself.\n";
        LogMessage(text.c_str(), 0, __FILE__, __LINE__, LogMode::Warning | LogMode::ScriptOrigin, GetInstanceID(), 0);
        return;
    }
    def.bodyA = bodyA;
    def.bodyB = bodyB;
    def.collideConnected = m_CollideConnected;
    Box2DAdapter::SetUserData(def, this);
    if (b2World* world = GetPhysics2DWorld())
        m_Joint = Box2DAdapter::CreateJoint(*world, def);
}

namespace Box2DAdapter
{
b2Joint* CreateJoint(b2World& world, b2JointDef& def)
{
    if (!CanChangeWorld(&world) || def.bodyA == nullptr || def.bodyB == nullptr)
        return nullptr;
    switch (def.type)
    {
        case e_distanceJoint:
        {
            b2DistanceJointDef& d = static_cast<b2DistanceJointDef&>(def);
            if (!IsFinite(d.localAnchorA) || !IsFinite(d.localAnchorB))
                break;
            d.length = Clamp(d.length, 0.0f, kHuge);
            d.minLength = Clamp(d.minLength, 0.0f, kHuge);
            // Clamped against the minimum already clamped above, so the order matters: minimum 5
            // with maximum 2 gives 5 and 5. FLT_MAX stays allowed as the unlimited length.
            d.maxLength = Clamp(d.maxLength, d.minLength, FLT_MAX);
            d.stiffness = Clamp(d.stiffness, 0.0f, kHuge);
            d.damping = Clamp(d.damping, 0.0f, kHuge);
            return world.CreateJoint(&d);
        }
        case e_revoluteJoint:
        {
            b2RevoluteJointDef& r = static_cast<b2RevoluteJointDef&>(def);
            if (!IsFinite(r.localAnchorA) || !IsFinite(r.localAnchorB))
                break;
            if (!std::isfinite(r.referenceAngle))
                r.referenceAngle = 0.0f;
            Order(r.lowerAngle, r.upperAngle);
            r.motorSpeed = Clamp(r.motorSpeed, -kHuge, kHuge);
            r.maxMotorTorque = Clamp(r.maxMotorTorque, 0.0f, kHuge);
            return world.CreateJoint(&r);
        }
        case e_prismaticJoint:
        {
            b2PrismaticJointDef& p = static_cast<b2PrismaticJointDef&>(def);
            // A zero axis has no direction to normalize. The negated comparison also refuses a
            // length that came out as NaN.
            if (!IsFinite(p.localAnchorA) || !IsFinite(p.localAnchorB) || !IsFinite(p.localAxisA) ||
                !(p.localAxisA.LengthSquared() > 0.0f))
                break;
            if (!std::isfinite(p.referenceAngle))
                p.referenceAngle = 0.0f;
            Order(p.lowerTranslation, p.upperTranslation);
            p.motorSpeed = Clamp(p.motorSpeed, -kHuge, kHuge);
            p.maxMotorForce = Clamp(p.maxMotorForce, 0.0f, kHuge);
            return world.CreateJoint(&p);
        }
        default:
            ErrorString("This kind of 2D joint is not supported");
            return nullptr;
    }
    ErrorString("A 2D joint needs finite anchors and axis: the joint was not created");
    return nullptr;
}

void SetSpring(b2DistanceJoint& joint, float length, float frequencyHertz, float dampingRatio)
{
    if (!CanChangeWorld(joint.GetBodyA()->GetWorld()))
        return;
    length = Clamp(length, 0.0f, kHuge);
    joint.SetLength(length);
    float stiffness = 0.0f;
    float damping = 0.0f;
    // Turns hertz into Box2D's units: two bodies of mass 1 have a reduced mass of 0.5, so 1 Hz
    // gives 0.5 * (2 * pi)^2, about 19.7, and a ratio of 0.5 a damping of about 3.14.
    LinearStiffness(frequencyHertz, dampingRatio, joint.GetBodyA(), joint.GetBodyB(), stiffness, damping);
    // The maximum first: each setter clamps against the other bound.
    joint.SetMaxLength(FLT_MAX);
    // Decided by the stiffness, not the frequency, so bodies whose masses yield none are held
    // rigid too.
    if (stiffness > 0.0f)
    {
        joint.SetMinLength(0.0f);
    }
    else
    {
        // 2.3's rigid distance joint; 2.4 treats a spring without stiffness as slack.
        joint.SetMinLength(length);
        joint.SetMaxLength(length);
    }
    joint.SetStiffness(stiffness);
    joint.SetDamping(damping);
}

void SetRope(b2DistanceJoint& joint, float maxLength)
{
    if (!CanChangeWorld(joint.GetBodyA()->GetWorld()))
        return;
    maxLength = Clamp(maxLength, 0.0f, kHuge);
    // The minimum first: with an old minimum of 5, a new maximum of 3 would otherwise be raised to
    // 5.
    joint.SetMinLength(0.0f);
    joint.SetMaxLength(maxLength);
    joint.SetLength(maxLength);
    joint.SetStiffness(0.0f);
    joint.SetDamping(0.0f);
}

void SetRevoluteLimits(b2RevoluteJoint& joint, float lower, float upper)
{
    // Box2D asserts that the lower limit is not above the upper.
    Order(lower, upper);
    joint.SetLimits(lower, upper);
}

void SetRevoluteMotor(b2RevoluteJoint& joint, float radiansPerSecond, float maxTorque)
{
    // Sets speed and strength; switching the motor on or off is left to the caller.
    joint.SetMotorSpeed(Clamp(radiansPerSecond, -kHuge, kHuge));
    joint.SetMaxMotorTorque(Clamp(maxTorque, 0.0f, kHuge));
}

void SetPrismaticLimits(b2PrismaticJoint& joint, float lower, float upper)
{
    Order(lower, upper);
    joint.SetLimits(lower, upper);
}

void SetPrismaticMotor(b2PrismaticJoint& joint, float speed, float maxForce)
{
    joint.SetMotorSpeed(Clamp(speed, -kHuge, kHuge));
    joint.SetMaxMotorForce(Clamp(maxForce, 0.0f, kHuge));
}
} // namespace Box2DAdapter
