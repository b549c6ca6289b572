#pragma once
// A collider that moves a character by explicit displacements: it owns one capsule controller of
// the kit, moves it on Move and SimpleMove (and on the animator's root motion), writes the result
// into the Transform and reports every shape it touched to the game object's scripts as
// "OnControllerColliderHit". The capsule always stands along world Y. It never carries a
// rigidbody, is never a trigger and pushes nothing by itself.
#include <cstdint>

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Physics/Collider.h"

class NxController;
class NxControllerManager;
struct RootMotionData;

class CharacterController : public Collider
{
    KAVRA_DECLARE_OBJECT_CLASS(CharacterController, Collider)
    KAVRA_DECLARE_SERIALIZE(CharacterController)

public:
    CharacterController(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    ~CharacterController() override;

    static void InitializeClass();

    void PostLoad(int32_t mode) override;
    void Reset() override;
    void SmartReset() override;
    bool SupportsMaterial() const override { return false; }
    void SetIsTrigger(bool trigger) override;
    AABB GetBounds() override;
    void Create(Rigidbody* excluded) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(uint32_t mask) override;

    int32_t Move(const Vector3f& displacement);
    bool SimpleMove(const Vector3f& speed);
    void OnAnimatorMoveBuiltin(RootMotionData& motion);

    bool GetIsGrounded() const { return (m_CollisionFlags & 4) != 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    int32_t GetCollisionFlags() const { return m_CollisionFlags; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    void SetSlopeLimit(float limit);
    float GetStepOffset() const { return m_StepOffset; }
    void SetStepOffset(float offset);
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetDetectCollisions(bool detect);
    float GetVerticalSpeed() const { return m_VerticalSpeed; }

    NxController* GetController() const { return m_Controller; }
    // The capsule the kit gets for a lossy world scale: radius and cylinder height.
    static float ScaledRadius(float radius, const Vector3f& scale);
    static float ScaledKitHeight(float radius, float height, const Vector3f& scale);
    // The kit's slope limit: the cosine of the limit in degrees, never below 0.
    static float SlopeLimitCosine(float degrees);

private:
    void PushScaledSize();

    NxController* m_Controller = nullptr;
    float m_MinMoveDistance = 0.0f;
    float m_SkinWidth = 0.0f;
    float m_SlopeLimit = 0.0f;
    float m_StepOffset = 0.0f;
    float m_Height = 0.0f;
    float m_Radius = 0.0f;
    Vector3f m_Center = Vector3f::zero;
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0.0f;
    Vector3f m_Velocity = Vector3f::zero;
    Vector3f m_GroundedHorizontalSpeed = Vector3f::zero;
    int32_t m_CollisionFlags = 0;
};

// The process's one controller manager: made at physics start-up, released at shutdown.
void CreateCharacterControllerManager();
void ReleaseCharacterControllerManager();
NxControllerManager* GetCharacterControllerManager();

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    // The collider's material, trigger and enabled fields are not stored for this class.
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height", 0x800);
    transfer.Transfer(m_Radius, "m_Radius", 0x800);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 0x800);
    transfer.Transfer(m_StepOffset, "m_StepOffset", 0x800);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", 0x800);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    if (transfer.IsVersionSmallerOrEqual(1) && m_SlopeLimit > 45.0f)
        m_SlopeLimit = 45.0f;
}
