/*
 * Keeps a kit sphere shape in step with a local center and radius. The kit gets the radius already
 * multiplied by the world scale, so creation, radius and scale changes, bounds and the CCD
 * skeleton all go through GetScaledRadius. The center travels separately, as part of the shape's
 * pose. Setters change an existing shape in place, and without a shape they just store the value
 * for Create.
 */
#include "Runtime/Physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PrimitiveCollider.h"

KAVRA_IMPLEMENT_SERIALIZE(SphereCollider)

void SphereCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Radius = 0.5f;
}

void SphereCollider::SmartReset()
{
    Collider::SmartReset();
    Mesh* mesh = GetMeshFromFilter();
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
    {
        SetRadius(0.5f);
        SetCenter(Vector3f::zero);
        return;
    }
    const AABB& bounds = mesh->GetBounds();
    const Vector3f& e = bounds.GetExtent();
    // The longest half side decides: extents of (1, 2, 0.5) give a radius of 2, so the sphere
    // reaches the box's farthest faces, though corners may stick out.
    SetRadius(std::max(std::max(e.x, e.y), e.z));
    SetCenter(bounds.GetCenter());
}

float SphereCollider::ScaledRadius(float radius, const Vector3f& s)
{
    // A sphere can't be stretched, so the largest scale axis counts, without its sign: scale (1,
    // -3, 2) and radius 0.5 give 1.5. The lower limit below keeps a zero scale or radius from
    // producing an empty shape.
    const float largest = std::max(std::max(std::fabs(s.x), std::fabs(s.y)), std::fabs(s.z));
    const float r = std::fabs(largest * radius);
    // NaN stays NaN: the kit refuses it.
    return r < 1e-5f ? 1e-5f : r;
}

float SphereCollider::GetScaledRadius()
{
    Transform* transform = GetTransform();
    return ScaledRadius(m_Radius, transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one);
}

void SphereCollider::PostLoad(int32_t mode)
{
    if (m_Shape != nullptr)
    {
        m_Shape->setRadius(GetScaledRadius());
        TransformChanged(0x80000003u);
    }
    Collider::PostLoad(mode);
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(0x80000003u);
}

void SphereCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    m_Shape->setRadius(GetScaledRadius());
    UpdateRigidbodyMass();
    UpdateCCDSkeleton();
}

AABB SphereCollider::GetBounds()
{
    Transform* transform = GetTransform();
    if (m_Shape == nullptr || transform == nullptr)
        return Collider::GetBounds();
    const float r = GetScaledRadius();
    // Rotation doesn't matter for a sphere, so the scaled radius serves as the extent on each
    // axis.
    return AABB(transform->TransformPoint(m_Center), Vector3f(r, r, r));
}

void SphereCollider::Create(Rigidbody* excluded)
{
    if (m_Shape != nullptr)
        Cleanup();
    NxShapeDesc desc;
    desc.type = NX_SHAPE_SPHERE;
    desc.radius = GetScaledRadius();
    FinalizeCreate(desc, true, excluded);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setRadius(GetScaledRadius());
    UpdateCCDSkeleton();
}

bool SphereCollider::GetRelativePose(Transform& collider, Transform& rigidbody, NxPose& pose)
{
    return CalculateRelativePose(collider, rigidbody, m_Center, pose);
}

void SphereCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    PrimitiveCollider::TransformChanged(*this, mask);
}

void SphereCollider::UpdateStaticPose()
{
    UpdateStaticPoseWithCenter(m_Center);
}

NxCCDSkeleton* SphereCollider::CreateCCDSkeleton(float shrink)
{
    const float r = GetScaledRadius() * shrink;
    // An octahedron stands in for the sphere: point 0 is the bottom, 5 the top and 1 to 4 the ring
    // between. The index list makes four triangles from the bottom and four from the top, so
    // reordering the points means renumbering it.
    const std::vector<NxVec3> points = {{0, -r, 0}, {-r, 0, 0}, {0, 0, -r}, {r, 0, 0}, {0, 0, r}, {0, r, 0}};
    const std::vector<uint32_t> triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4};
    return PrimitiveCollider::CreateSkeleton(points, triangles);
}
