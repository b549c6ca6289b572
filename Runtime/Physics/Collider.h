#pragma once
// The base of the 3D colliders. A collider owns at most one kit shape: on the actor of the nearest
// active rigidbody of its game object or its ancestors, else on a static actor of its own. The base
// decides where the shape goes, fills the shape description's common fields and keeps the shape in
// step with activation, enabling, layer and Transform; the derived classes supply the geometry.
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/PhysicMaterial.h"

class Mesh;
class Rigidbody;
class Transform;
class Collider;
class NxShape;
class NxCCDSkeleton;
struct NxShapeDesc;
struct NxPose;
struct CollisionReportRecord;
typedef struct _MonoObject MonoObject;

// A hit of a ray or sweep against colliders.
struct RaycastHit
{
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    uint32_t faceID = 0;
    float distance = 0.0f;
    Vector2f uv = Vector2f(0.0f, 0.0f);
    Collider* collider = nullptr;
};

class Collider : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(Collider, Component)
    KAVRA_DECLARE_SERIALIZE(Collider)

public:
    Collider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    ~Collider() override;

    static void InitializeClass();

    void PostLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    bool GetEnabled() const { return m_Enabled; }
    virtual void SetEnabled(bool enabled);
    virtual bool SupportsMaterial() const { return true; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    virtual void SetIsTrigger(bool trigger);
    virtual AABB GetBounds();

    // Creates the shape (the rigidbody search skips `excluded`).
    virtual void Create(Rigidbody* excluded) = 0;
    // Pushes the scaled size into the existing shape.
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    void Recreate();
    // The shape's pose relative to the rigidbody's Transform (scale left out); false when not finite.
    virtual bool GetRelativePose(Transform& collider, Transform& rigidbody, NxPose& pose);
    virtual void TransformChanged(uint32_t mask);
    virtual void UpdateStaticPose();
    virtual NxCCDSkeleton* CreateCCDSkeleton(float shrink) { return nullptr; }

    Rigidbody* GetAttachedRigidbody();
    PPtr<PhysicMaterial> GetSharedMaterial() const { return m_Material; }
    void SetSharedMaterial(PPtr<PhysicMaterial> material);
    // The material's kit index; 0 when the reference is null or names no material.
    uint16_t GetMaterialIndex();
    void ClosestPointOnBounds(const Vector3f& point, Vector3f& closest, float& sqrDistance);
    bool Internal_Raycast(const Ray& ray, float maxDistance, RaycastHit& hit);
    Rigidbody* FindAttachedRigidbody(Rigidbody* excluded);
    // The shape, created first when there is none and the collider could have one.
    NxShape* GetShape();
    NxShape* GetKitShape() const { return m_Shape; }
    void CreateIfActiveAndEnabled(Rigidbody* excluded);
    void UpdateRigidbodyMass();
    void UpdateCCDSkeleton();
    // The script Collision for the receiver side the record names: the other side's body and
    // collider, velocity and normals as the receiver sees them. Null without the script classes.
    static MonoObject* CreateCollisionObject(const CollisionReportRecord& record);

protected:
    void FinalizeCreate(NxShapeDesc& desc, bool assignMaterial, Rigidbody* excluded);
    void UpdateStaticPoseWithCenter(const Vector3f& center);
    bool CalculateRelativePose(Transform& collider, Transform& rigidbody, const Vector3f& center, NxPose& pose);
    // Shared by the relative-pose forms: the world pose in the rigidbody's frame.
    static bool RelativePose(const Vector3f& position, const Quaternionf& rotation, Transform& rigidbody, NxPose& pose);
    Transform* GetTransform();
    bool IsActiveAndEnabled();
    // The shared mesh of the game object's mesh filter, or null.
    Mesh* GetMeshFromFilter();

    PPtr<PhysicMaterial> m_Material;
    NxShape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
};

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", 0x800);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", 0x800);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}
