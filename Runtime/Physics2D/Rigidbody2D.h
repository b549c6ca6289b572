#pragma once
// Makes its game object a moving body of the 2D world: it owns one kinematic or dynamic Box2D body,
// on which the colliders of its game object and of descendants without a rigidbody of their own put
// their fixtures. The body's mass stays at m_Mass whatever the fixtures' areas; teleports of the
// Transform move the body; an interpolation record lets the manager smooth the Transform between
// fixed steps.
#include <box2d/box2d.h>

#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/RootMotionData.h"

class GameObject;
class Joint2D;
struct InterpolationRecord2D;

// What a body needs of the 2D joints on it. The joint classes install these at their class
// initialisation; the body always collects its joints first and calls these afterwards, since both
// destroy the joint edge a walk of the body's list would stand on.
struct Joint2DCalls
{
    void (*reCreate)(Joint2D& joint) = nullptr;
    void (*cleanup)(Joint2D& joint) = nullptr;
    // After the body's mass data changed: springs derive their stiffness from the masses.
    void (*massChanged)(Joint2D& joint) = nullptr;
};
Joint2DCalls& GetJoint2DCalls();

class Rigidbody2D : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(Rigidbody2D, Component)
    KAVRA_DECLARE_SERIALIZE(Rigidbody2D)

public:
    enum Interpolation
    {
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2
    };
    enum SleepingMode
    {
        kNeverSleep = 0,
        kStartAwake = 1,
        kStartAsleep = 2
    };

    Rigidbody2D(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    ~Rigidbody2D() override;

    // Registers the OnTransformChanged and OnAnimatorMoveBuiltin handlers (class callback).
    static void InitializeClass();

    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int32_t mode) override;

    // Body life cycle.
    void Create();
    void Cleanup();
    void UpdateMass();
    void UpdateInterpolationRecord();
    void ReattachColliders();
    b2Body* GetBody() const { return m_Body; }
    InterpolationRecord2D* GetInterpolationRecord() const { return m_InterpolationRecord; }
    // (body x, body y, the Transform's world z) and the rotation about z by the body angle; need a body.
    Vector3f GetPhysicsPosition();
    Quaternionf GetPhysicsRotation();
    // The joints on the body, in its joint-edge order (what the walks collect before they call).
    void CollectJoints(dynamic_array<Joint2D*>& joints) const;

    // Message handlers.
    void TransformChanged(uint32_t mask);
    void OnAnimatorMoveBuiltin(RootMotionData& motion);

    // Script-facing operations.
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    float GetDrag() const { return m_LinearDrag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    bool GetFixedAngle() const { return m_FixedAngle; }
    void SetFixedAngle(bool fixedAngle);
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    int32_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int32_t mode);
    int32_t GetSleepMode() const { return m_SleepingMode; }
    void SetSleepMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int32_t mode);
    bool IsSleeping() const;
    void SetSleeping(bool sleeping);
    void AddForce(const Vector2f& force);
    void AddTorque(float torque);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& position);

private:
    GameObject* GetActiveGameObject();
    // m_Mass into a dynamic body's mass data.
    void ApplyMass();
    // The limits of CheckConsistency.
    void ClampStoredValues();

    b2Body* m_Body = nullptr;
    InterpolationRecord2D* m_InterpolationRecord = nullptr;
    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_FixedAngle = false;
    bool m_IsKinematic = false;
    uint8_t m_Interpolate = 0;
    uint8_t m_SleepingMode = 1;
    uint8_t m_CollisionDetection = 0;
};

// The game object's own Rigidbody2D when it is not `ignore` and its game object is active; else the
// first such one up the Transform parents; else null.
Rigidbody2D* FindRigidbody2D(GameObject& gameObject, Rigidbody2D* ignore);

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_FixedAngle, "m_FixedAngle");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
}
