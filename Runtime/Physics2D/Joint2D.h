#pragma once
// The base of the 2D joints: ties body A, the body of the Rigidbody2D on its own game object, to
// body B, the body of a connected Rigidbody2D or the world's ground body, through one Box2D joint
// whose life it owns. A concrete joint fills its kind's definition (anchors scaled by the bodies'
// Transforms) and hands it to CreateJointFromDef; it pushes changed settings into the running joint.
#include <box2d/box2d.h>

#include <cstdint>

#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

// Speed (degrees per second for a hinge) and the largest torque or force the motor may use.
struct JointMotor2D
{
    float m_MotorSpeed = 0.0f;
    float m_MaximumMotorForce = 10000.0f;

    static const char* GetTypeString() { return "JointMotor2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

// Degrees.
struct JointAngleLimit2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 359.0f;

    static const char* GetTypeString() { return "JointAngleLimit2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

// Local units.
struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;

    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

class Joint2D : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(Joint2D, Behaviour)
    KAVRA_DECLARE_SERIALIZE(Joint2D)

public:
    Joint2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~Joint2D() override;

    // Hands Rigidbody2D the calls it makes on the joints of its body (class callbacks).
    static void InitializeClass();
    static void CleanupClass();

    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Fills the class's definition and calls CreateJointFromDef.
    virtual void Create() = 0;
    // Cleanup, then Create when the game object is active and the behaviour enabled.
    virtual void ReCreate();
    // Destroys the Box2D joint.
    virtual void Cleanup();
    // A body's mass changed: values Box2D derives from the masses are computed again.
    virtual void MassChanged() {}

    // Non-finite anchors are refused with an error; a running joint is re-created.
    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);
    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }

    // The connected Rigidbody2D, or null (the ground body).
    Rigidbody2D* GetConnectedBody() const { return m_ConnectedRigidBody.Get(); }
    // Both store and re-create, whether or not the value changed.
    void SetConnectedBody(Rigidbody2D* body);
    bool GetCollideConnected() const { return m_CollideConnected; }
    void SetCollideConnected(bool collide);

    // The own Rigidbody2D's body (made when missing), or null without one.
    b2Body* GetBodyA();
    // The connected Rigidbody2D's body (made when missing; null while a connected one without a
    // body is on an inactive game object), else the ground body.
    b2Body* GetBodyB();
    b2Joint* GetJoint() const { return m_Joint; }

protected:
    // Bodies, collideConnected and user data filled in; the joint created in the 2D world. Refuses a
    // joint that connects a body to itself with a warning.
    void CreateJointFromDef(b2JointDef& def);
    // The anchors in the bodies' local spaces, scaled by the lossy world scales of the own Transform
    // and of the connected rigidbody's (1 for the ground body).
    void GetScaledAnchors(b2Vec2& localAnchorA, b2Vec2& localAnchorB);
    bool IsGameObjectActive();
    // The ranges of CheckConsistency.
    virtual void ClampStoredValues();

    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_CollideConnected = false;
    Vector2f m_Anchor = Vector2f(0.0f, 0.0f);
    Vector2f m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
    b2Joint* m_Joint = nullptr;
};

template<class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CollideConnected, "m_CollideConnected");
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
}

// The Box2D calls of the joints, made safe for a library built with its assertions on: nothing
// reaches Box2D from a locked world, non-finite anchors or axes are refused, every other value is
// clamped (NaN takes the lower end) and limits are passed ordered.
namespace Box2DAdapter
{
b2Joint* CreateJoint(b2World& world, b2JointDef& def);
// The 2.3 soft distance joint over 2.4's: a frequency of 0 is rigid at the length (minimum and
// maximum both the length); otherwise free between 0 and any length with the stiffness and damping
// that b2LinearStiffness gives for the two bodies' current masses.
void SetSpring(b2DistanceJoint& joint, float length, float frequencyHertz, float dampingRatio);
// The 2.3 rope joint: a distance joint limited to at most maxLength, without spring.
void SetRope(b2DistanceJoint& joint, float maxLength);
void SetRevoluteLimits(b2RevoluteJoint& joint, float lower, float upper);
void SetRevoluteMotor(b2RevoluteJoint& joint, float radiansPerSecond, float maxTorque);
void SetPrismaticLimits(b2PrismaticJoint& joint, float lower, float upper);
void SetPrismaticMotor(b2PrismaticJoint& joint, float speed, float maxForce);
} // namespace Box2DAdapter
