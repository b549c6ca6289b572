/*
 * Declares a component with two sorts of state: settings that Transfer stores and loads, such as
 * mass, drag and constraints, and run-time state that it leaves out, such as the actor pointer,
 * the scene flag and the interpolation record. Transfer fills the fields directly and makes no
 * call on the actor, so settings and actor have to be brought into agreement separately. The actor
 * pointer starts null, so a body can exist before its actor does. The inline accessors return
 * fields as they are, without a call into the kit.
 */
#pragma once
// Makes its game object a simulated body: it owns one dynamic kit actor, on which the colliders of
// its game object and descendants put their shapes. The actor lives in the dynamics scene while the
// game object is active and is parked in the inactive scene otherwise, keeping its body state.
#include <cstdint>
#include <vector>

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsList.h"

class NxActor;
struct RigidbodyInterpolationRecord;

class Rigidbody : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(Rigidbody, Component)
    KAVRA_DECLARE_SERIALIZE(Rigidbody)

public:
    enum Interpolation
    {
        // The chosen number is kept in m_Interpolate and stored as one byte, so renumbering these
        // values would change the meaning of data already saved.
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2,
    };

    Rigidbody(MemoryLabel label, ObjectCreationMode mode);
    ~Rigidbody() override;

    static void InitializeClass();

    void PostLoad(int32_t mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int32_t mode) override;

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    float GetDrag() const;
    void SetDrag(float drag);
    float GetAngularDrag() const;
    void SetAngularDrag(float drag);
    float GetMass() const;
    void SetMass(float mass);
    void SetDensity(float density);
    bool GetUseGravity() const;
    void SetUseGravity(bool use);
    bool GetIsKinematic() const;
    void SetIsKinematic(bool kinematic);
    bool GetFreezeRotation() const;
    void SetFreezeRotation(bool freeze);
    int32_t GetConstraints() const;
    void SetConstraints(int32_t bits);
    // Returns the requested mode, the one Transfer stores, and not m_AppliedCollisionDetection;
    // the two are separate fields and can differ.
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetCollisionDetectionMode(int32_t mode);

    void AddForce(const Vector3f& force, int32_t mode);
    void AddRelativeForce(const Vector3f& force, int32_t mode);
    void AddTorque(const Vector3f& torque, int32_t mode);
    void AddRelativeTorque(const Vector3f& torque, int32_t mode);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position, int32_t mode);
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int32_t mode);
    void ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance) const;
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& localPoint) const;

    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& center);
    Vector3f GetWorldCenterOfMass() const;
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& tensor);
    bool GetDetectCollisions() const;
    void SetDetectCollisions(bool detect);
    bool GetUseConeFriction() const;
    void SetUseConeFriction(bool use);

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    int32_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int32_t mode);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;
    int32_t GetSolverIterationCount() const;
    void SetSolverIterationCount(int32_t count);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);

    // The body's shapes swept along the direction for maxDistance (1000000 when infinite): the
    // closest hit, or every hit into one list shared by all rigidbodies (valid until the next call).
    bool SweepTest(const Vector3f& direction, float maxDistance, RaycastHit& hit);
    const std::vector<RaycastHit>& SweepTestAll(const Vector3f& direction, float maxDistance);

    // Colliders and the manager.
    void Create(bool active);
    void ReleaseActor(bool recreateColliders);
    void UpdateMassDistribution();
    void SetPoseFromTransform();
    void UpdateInterpolationRecord();
    void UpdateDepthListEntry();
    void TransformChanged(uint32_t mask);
    void OnAnimatorMoveBuiltin(RootMotionData& motion);
    NxActor* GetActor() const { return m_Actor; }
    bool IsActorInDynamicsScene() const { return m_ActorInDynamicsScene != 0; }
    bool IsMovedByTransform() const { return m_MovedByTransform != 0; }
    RigidbodyInterpolationRecord* GetInterpolationRecord() const { return m_InterpolationRecord; }
    // Clears the flag and nothing else: the actor's present mass distribution is not touched here.
    // The flag is not transferred, so a newly constructed body starts with 1 again.
    void DisableAutomaticMassDistribution() { m_AutomaticMassDistribution = 0; }

    // The stack scratch of ReleaseActor holds this many collider pointers; more go to the heap.
    static size_t GetReleaseScratchStackCapacity();

private:
    void ApplyFieldsToActor();
    void RecreateAttachedColliders();
    void SetSkipInterpolation();

    PhysicsListNode<Rigidbody> m_DepthLink;
    NxActor* m_Actor = nullptr;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    uint8_t m_ActorInDynamicsScene = 0;
    uint8_t m_AutomaticMassDistribution = 1;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    // Left out of Transfer, unlike m_CollisionDetection: right after a load the setting can be 1
    // while this is still 0.
    int32_t m_AppliedCollisionDetection = 0;
    // One byte wide, while GetInterpolation and SetInterpolation use int32_t, so it can hold just
    // 0 to 255; the stored layout depends on this width too.
    uint8_t m_Interpolate = 0;
    int32_t m_MovedByTransform = 0;
    RigidbodyInterpolationRecord* m_InterpolationRecord = nullptr;

    static std::vector<RaycastHit> s_SweepResults;
};

// The order of the calls is part of the data layout, so fields can't be reordered freely. A load
// writes straight into the fields and goes past setters such as SetMass, so whatever a setter does
// besides storing the value does not happen here.
template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 2 is the layout with m_Constraints as a set of bits; version 1 has a single bool in
    // its place.
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_Drag, "m_Drag", 0x800);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", 0x800);
    transfer.Transfer(m_UseGravity, "m_UseGravity", 0x800);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Three one-byte values come just before, two bools and m_Interpolate; the alignment closes
    // that run ahead of the four-byte m_Constraints.
    transfer.Align();
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        // Old data knows all or nothing: true becomes 0x70, which is 0x10, 0x20 and 0x40 together,
        // and false becomes 0. The local starts as false, so a field that the transfer leaves
        // untouched gives no constraints.
        m_Constraints = freezeRotation ? 0x70 : 0;
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    // Outside the version branch, so it is asked for with old data as well.
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}
