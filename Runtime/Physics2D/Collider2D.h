#pragma once
// The base of the 2D colliders. A collider turns its shape into Box2D fixtures on the body of the
// Rigidbody2D of its own game object, else of the nearest active ancestor with one, else on the
// world's static ground body. The base finds the body and the collider's pose relative to it, fills
// friction, restitution, density, sensor flag and user data (the collider) into every fixture,
// removes them again and rebuilds them when the Transform moves the shape. A derived class supplies
// its fields and Create, which follows one frame:
//     Cleanup();
//     if the game object is missing or inactive: return;
//     Matrix4x4f pose; b2Body* body = GetAttachedBody(ignore, pose);
//     build the shape(s) in the body's frame from the fields, GetWorldScaleLossy() and pose;
//     b2FixtureDef def; def.shape = &shape;  CreateFixtures(def, body)  (or with a shape list).
#include <box2d/box2d.h>

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

class Rigidbody2D;
class Transform;

class Collider2D : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
    KAVRA_DECLARE_SERIALIZE(Collider2D)

public:
    Collider2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~Collider2D() override;

    // Registers the OnTransformChanged handler (class callback).
    static void InitializeClass();

    void PostLoad(int32_t mode) override;
    void Reset() override;
    void Deactivate(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the concrete shape's fixtures; the attachment lookup passes over `ignore` (a rigidbody
    // being removed), or nothing when null.
    virtual void Create(Rigidbody2D* ignore) = 0;
    // Removes every fixture (their contacts end without exit messages).
    void Cleanup();
    // Create when the game object is active and the collider enabled; else Cleanup.
    void Recreate(Rigidbody2D* ignore);

    // The body the fixtures go on and the collider's translate-rotate pose in that body's frame:
    // the own rigidbody's body (identity), an ancestor's, or the ground body (the world pose without
    // scale). Also records whether that is the ground body.
    b2Body* GetAttachedBody(Rigidbody2D* ignore, Matrix4x4f& pose);
    // Fills friction and restitution (the material, else the settings' default, else 0.4 and 0),
    // density 1, the sensor flag and the user data into def and creates one fixture per shape of
    // the list, or one fixture from def itself without a list. Shapes the library would refuse are
    // passed over. Updates the rigidbody's mass and the cached local pose.
    void CreateFixtures(b2FixtureDef& def, b2Body* body, b2Shape* const* shapes = nullptr, size_t shapeCount = 0);
    // The handler of "OnTransformChanged" (mask 1 position, 2 rotation, 8 scale, 0x20 parent).
    void TransformChanged(uint32_t mask);
    // True when the cached local pose is missing or differs from the Transform's (exactly).
    bool HasLocalPoseChanged();

    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    // The rigidbody of the body the fixtures are on; null on the ground body or without fixtures.
    Rigidbody2D* GetAttachedRigidbody();
    bool OverlapPoint(const Vector2f& point);
    PPtr<PhysicsMaterial2D> GetSharedMaterial() const { return m_Material; }
    void SetSharedMaterial(PPtr<PhysicsMaterial2D> material);
    // The fixture count; an edge collider's segments count as one shape.
    virtual int32_t GetShapeCount() const { return (int32_t)m_Fixtures.size(); }
    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    bool IsOnGroundBody() const { return m_OnGroundBody; }

protected:
    Transform* GetTransform();
    // The game object exists and is active in the hierarchy.
    bool IsGameObjectActive();

    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger = false;
    bool m_OnGroundBody = false;
    dynamic_array<b2Fixture*> m_Fixtures;
    Vector3f m_CachedLocalPosition = Vector3f::zero;
    Quaternionf m_CachedLocalRotation = Quaternionf::identity();
    bool m_CacheValid = false;
};

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Align();
}
