#pragma once
// The base of the 3D joints: ties the Rigidbody of its game object to a connected Rigidbody, or to
// the world, through one kit joint. The base owns the anchor, axis and connected anchor, the break
// limits and the kit joint's handle, computes the two actors' frames, and decides when the kit
// joint is created, re-applied and released; each class supplies its kind of kit joint.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Rigidbody.h"

class NxActor;
class NxJoint;
class Transform;
struct NxJointDesc;

// A hinge motor: target velocity in degrees per second.
struct JointMotor
{
    float targetVelocity = 0.0f;
    float force = 0.0f;
    int32_t freeSpin = 0;

    static const char* GetTypeString() { return "JointMotor"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetVelocity, "targetVelocity", 0x800);
        transfer.Transfer(force, "force");
        transfer.Transfer(freeSpin, "freeSpin", 0x100);
    }
};

// Target position in degrees (hinge) or as the wheel's suspension travel.
struct JointSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetPosition = 0.0f;

    static const char* GetTypeString() { return "JointSpring"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(spring, "spring", 0x800);
        transfer.Transfer(damper, "damper", 0x800);
        transfer.Transfer(targetPosition, "targetPosition", 0x800);
    }
};

// Hinge limits in degrees; the hardness values live in memory only.
struct JointLimits
{
    float min = 0.0f;
    float minBounce = 0.0f;
    float minHardness = 0.0f;
    float max = 0.0f;
    float maxBounce = 0.0f;
    float maxHardness = 0.0f;

    static const char* GetTypeString() { return "JointLimits"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min", 0x800);
        transfer.Transfer(max, "max", 0x800);
        transfer.Transfer(minBounce, "minBounce", 0x800);
        transfer.Transfer(maxBounce, "maxBounce", 0x800);
    }
};

struct SoftJointLimit
{
    float limit = 0.0f;
    float bounciness = 0.0f;
    float spring = 0.0f;
    float damper = 0.0f;

    static const char* GetTypeString() { return "SoftJointLimit"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(limit, "limit", 0x800);
        transfer.Transfer(bounciness, "bounciness", 0x800);
        transfer.Transfer(spring, "spring", 0x800);
        transfer.Transfer(damper, "damper", 0x800);
    }
};

struct JointDrive
{
    int32_t mode = 0;
    float positionSpring = 0.0f;
    float positionDamper = 0.0f;
    float maximumForce = FLT_MAX;

    static const char* GetTypeString() { return "JointDrive"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(mode, "mode", 0x800);
        transfer.Transfer(positionSpring, "positionSpring", 0x800);
        transfer.Transfer(positionDamper, "positionDamper", 0x800);
        transfer.Transfer(maximumForce, "maximumForce", 0x800);
        // The first version ignored the force limit of position drives.
        if (transfer.IsVersionSmallerOrEqual(1) && mode == 1)
            maximumForce = FLT_MAX;
    }
};

class Joint : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(Joint, Component)

public:
    Joint(MemoryLabel label, ObjectCreationMode mode);
    ~Joint() override;

    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int32_t mode) override;

    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    void SetConnectedBody(PPtr<Rigidbody> body);
    const Vector3f& GetAnchor() const { return m_Anchor; }
    virtual void SetAnchor(const Vector3f& anchor);
    const Vector3f& GetAxis() const { return m_Axis; }
    virtual void SetAxis(const Vector3f& axis);
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    virtual void SetAutoConfigureConnectedAnchor(bool automatic);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);

    // The world-space joint frame: anchor point, primary axis and a normal perpendicular to it.
    virtual void CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal);
    // Builds the class's description and creates the kit joint, or re-applies it to the live one.
    virtual void Create() = 0;
    // Recomputes the axes (mask 1), anchors (mask 2) or both of the live kit joint.
    virtual void UpdateFrames(int32_t mask) = 0;

    NxJoint* GetKitJoint() const { return m_Joint; }
    // The kit broke the joint and releases it itself: the handle is only forgotten.
    void KitJointBroke();
    // The kit releases every joint of an actor with it; those joints' handles are forgotten first.
    static void ForgetKitJointsOfActor(const NxActor* actor);

    // The connected anchor in world space; with autoConfigure the stored anchor is derived first.
    Vector3f CalculateWorldConnectedAnchor(bool autoConfigure);

protected:
    template<class TransferFunction>
    void TransferBase(TransferFunction& transfer, bool anchors, bool axis);
    template<class TransferFunction>
    void TransferBreakLimits(TransferFunction& transfer);

    // The two actors' local frames into the description (mask: 1 axes, 2 anchors).
    void FillFrames(NxJointDesc& desc, int32_t mask, bool swapBodies = false);
    // Break limits, user data and actors; false when the own body has no kit actor.
    bool SetupActors(NxJointDesc& desc, bool swapBodies);
    // The description onto the live kit joint, or a new kit joint in the dynamics scene.
    void Commit(const NxJointDesc& desc);
    void ReleaseKitJoint();
    // Whether the game object exists and is active.
    bool IsLive();
    Transform* GetOwnTransform();
    Transform* GetConnectedTransform();

    NxJoint* m_Joint = nullptr;
    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor = Vector3f::zero;
    Vector3f m_ConnectedAnchor = Vector3f::zero;
    Vector3f m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
    bool m_DidSetupAxes = false;
    float m_BreakForce = INFINITY;
    float m_BreakTorque = INFINITY;
    PPtr<Rigidbody> m_ConnectedBody;

private:
    void SetKitJoint(NxJoint* joint);
    void ForgetKitJoint();
    NxActor* m_KitActors[2] = {nullptr, nullptr};
};

// A value at or above +infinity reaches the kit as the largest float.
inline float ConvertBreakLimit(float value)
{
    return value < INFINITY ? value : FLT_MAX;
}

template<class TransferFunction>
void Joint::TransferBase(TransferFunction& transfer, bool anchors, bool axis)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", 0x800);
    if (!anchors)
        return;
    transfer.Transfer(m_Anchor, "m_Anchor", 0x800);
    if (axis)
        transfer.Transfer(m_Axis, "m_Axis", 0x800);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", 0x800);
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", 0x800);
}

template<class TransferFunction>
void Joint::TransferBreakLimits(TransferFunction& transfer)
{
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
}
