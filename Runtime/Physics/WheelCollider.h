#pragma once
// The vehicle wheel: a kit wheel shape on the actor of the rigidbody the collider belongs to. The
// kit casts the suspension ray, applies the spring and the two tire-force curves; the component
// keeps the persistent settings, hands motor torque, brake torque and steering to the shape and
// reads back the ground contact and the axle speed. Without a rigidbody it creates nothing.
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"

struct NxTireFunctionDesc;
class NxWheelShape;

// A tire-force curve: the force rises to the extremum, falls to the asymptote and stays there.
struct WheelFrictionCurve
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extremumSlip, "extremumSlip", 0x800);
        transfer.Transfer(extremumValue, "extremumValue", 0x800);
        transfer.Transfer(asymptoteSlip, "asymptoteSlip", 0x800);
        transfer.Transfer(asymptoteValue, "asymptoteValue", 0x800);
        transfer.Transfer(stiffnessFactor, "stiffnessFactor", 0x800);
    }
};

// The ground contact of a wheel. The script value type has the same layout, with the collider's
// managed wrapper in the last slot.
struct WheelHitRecord
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force;
    float forwardSlip;
    float sidewaysSlip;
    Collider* collider;
};
static_assert(sizeof(void*) != 8 || (sizeof(WheelHitRecord) == 72 && offsetof(WheelHitRecord, collider) == 64),
              "the wheel hit record's layout is shared with the script value type");

class WheelCollider : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(WheelCollider, Collider)
    KAVRA_DECLARE_SERIALIZE(WheelCollider)

public:
    WheelCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    static void InitializeClass();
    static void CleanupClass() {}

    void PostLoad(int32_t mode) override;
    void Reset() override;
    void SmartReset() override;
    bool SupportsMaterial() const override { return false; }
    void Create(Rigidbody* excluded) override;
    void ScaleChanged() override;
    bool GetRelativePose(Transform& collider, Transform& rigidbody, NxPose& pose) override;
    void TransformChanged(uint32_t mask) override;
    void UpdateStaticPose() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    void SetSuspensionDistance(float distance);
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    void SetSuspensionSpring(const JointSpring& spring);
    float GetMass() const { return m_Mass; }
    void SetMass(float mass);
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    void SetForwardFriction(const WheelFrictionCurve& curve);
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    void SetSidewaysFriction(const WheelFrictionCurve& curve);
    // These live in the kit shape only: 0 without one, and lost when the shape is re-created.
    float GetMotorTorque() const;
    void SetMotorTorque(float torque);
    float GetBrakeTorque() const;
    void SetBrakeTorque(float torque);
    // Degrees.
    float GetSteerAngle() const;
    void SetSteerAngle(float degrees);

    bool GetIsGrounded() const;
    // False, with the record untouched, without a shape or in the air.
    bool GetGroundHit(WheelHitRecord& hit) const;
    float GetRpm() const;

    // The kit's radius and suspension travel for a lossy world scale: only its Y counts.
    static float KitLength(float length, const Vector3f& scale);
    static NxTireFunctionDesc ToTireFunction(const WheelFrictionCurve& curve);

private:
    NxWheelShape* Wheel() const;
    void WakeBody();
    float ScaledRadius();
    float ScaledSuspensionDistance();

    Vector3f m_Center = Vector3f::zero;
    JointSpring m_SuspensionSpring;
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    float m_Radius = 1.0f;
    float m_SuspensionDistance = 0.1f;
    float m_Mass = 1.0f;
};

template<class TransferFunction>
void WheelCollider::Transfer(TransferFunction& transfer)
{
    // The collider's material and trigger flag never reach a wheel: only its enabled flag is stored.
    Component::Transfer(transfer);
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", 0x800);
    transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", 0x800);
    transfer.Transfer(m_Mass, "m_Mass", 0x800);
    transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
    transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}
