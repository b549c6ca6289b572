/*
 * Maps a capsule given by radius, total height, centre and direction onto a kit capsule, whose
 * height is only the cylinder between the end spheres and whose axis is its own y. Radius and
 * height pass through the two static scaling functions on their way to the kit. Centre and
 * direction live in the pose alone, which GetWorldPose builds for the bounds, the static pose and
 * the pose relative to a rigidbody.
 */
#include "Runtime/Physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PrimitiveCollider.h"

KAVRA_IMPLEMENT_SERIALIZE(CapsuleCollider)

void CapsuleCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
}

void CapsuleCollider::SmartReset()
{
    Collider::SmartReset();
    Mesh* mesh = GetMeshFromFilter();
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f::zero);
        return;
    }
    const AABB& bounds = mesh->GetBounds();
    // The mesh is measured as standing along y: extents (0.5, 1, 0.3) give radius 0.5 and height
    // 2.
    const Vector3f& e = bounds.GetExtent();
    SetRadius(std::max(e.x, e.z));
    SetHeight(2.0f * e.y);
    SetCenter(bounds.GetCenter());
}

float CapsuleCollider::ScaledRadius(float radius, const Vector3f& s)
{
    // A round section can take only one factor, so the larger of the x and z scales wins: radius
    // 0.5 under scale (2, 1, -3) gives 1.5. The lower bound keeps a flattened object from handing
    // the kit a zero radius.
    const float r = std::max(std::fabs(s.z), std::fabs(s.x)) * radius;
    return r < 1e-5f ? 1e-5f : r;
}

float CapsuleCollider::ScaledHeight(float radius, float height, const Vector3f& s)
{
    // The radius before its lower bound.
    const float r = std::max(std::fabs(s.z), std::fabs(s.x)) * radius;
    // At unit scale, height 2 with radius 0.5 leaves a cylinder of 1. Height 1 with the same
    // radius leaves 0, which is raised to 1e-5, so the shape is all but a sphere.
    const float total = std::fabs(height * s.y);
    const float h = (total < 1e-5f ? 1e-5f : total) - 2.0f * r;
    return h < 1e-5f ? 1e-5f : h;
}

void CapsuleCollider::PostLoad(int32_t mode)
{
    if (m_Shape != nullptr)
    {
        const Vector3f scale = GetTransform() != nullptr ? GetTransform()->GetWorldScaleLossy() : Vector3f::one;
        m_Shape->setRadius(ScaledRadius(m_Radius, scale));
        m_Shape->setHeight(ScaledHeight(m_Radius, m_Height, scale));
        // The same two masks that SetCenter and SetDirection send, since loading may have changed
        // either field.
        TransformChanged(0x80000003u);
        TransformChanged(0x80000000u);
    }
    Collider::PostLoad(mode);
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(0x80000003u);
}

void CapsuleCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    // The radius also eats into the cylinder, so both dimensions are pushed again: at height 2,
    // going from radius 0.5 to 0.75 cuts the cylinder from 1 to 0.5.
    ScaleChanged();
    UpdateRigidbodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    // A shape with an infinite or NaN extent would poison every query that meets it.
    if (!std::isfinite(height))
    {
        // The refused value is not stored, so the previous height stays in force.
        ErrorStringObject("CapsuleCollider height must be a finite number", GetInstanceID());
        return;
    }
    if (height == m_Height)
        return;
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateRigidbodyMass();
}

void CapsuleCollider::SetDirection(int32_t direction)
{
    if (direction == m_Direction)
        return;
    m_Direction = direction;
    // Only the pose depends on the direction; radius and height scale the same way for all three
    // axes.
    TransformChanged(0x80000000u);
}

void CapsuleCollider::GetWorldPose(Vector3f& position, Quaternionf& rotation)
{
    Transform* transform = GetTransform();
    position = transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
    const Quaternionf world = transform != nullptr ? transform->GetRotation() : Quaternionf::identity();
    // The sine and cosine of 45 degrees. A quaternion holds half its angle, so these make quarter
    // turns.
    const float c = 0.70710677f;
    Quaternionf axis;
    // A quarter turn about z lays the kit's y axis along x, and one about x lays it along z. The
    // remaining case is a half turn about x, which maps y onto -y; the capsule is symmetric, so it
    // covers the same space.
    if (m_Direction == 0)
        axis = Quaternionf(0.0f, 0.0f, c, c);
    else if (m_Direction == 2)
        axis = Quaternionf(c, 0.0f, 0.0f, c);
    else
        axis = Quaternionf(1.0f, 0.0f, 0.0f, -4.371139e-8f);
    // The axis turn applies first, in local space, and the object's rotation after it. Swapped,
    // the capsule would turn about the world axes instead.
    rotation = world * axis;
}

AABB CapsuleCollider::GetBounds()
{
    Transform* transform = GetTransform();
    if (m_Shape == nullptr || transform == nullptr)
        return Collider::GetBounds();
    const Vector3f scale = transform->GetWorldScaleLossy();
    const float r = ScaledRadius(m_Radius, scale);
    const float h = ScaledHeight(m_Radius, m_Height, scale);
    Vector3f position;
    Quaternionf rotation;
    GetWorldPose(position, rotation);
    // The end spheres sit half the cylinder height either side of the centre, and the box around
    // both centres is grown by the radius. Upright at the origin with radius 0.5 and cylinder 1,
    // the ends lie at y -0.5 and 0.5 and the box reaches 1 on y and 0.5 on x and z. Taking min and
    // max makes it irrelevant which end is on top.
    const Vector3f a = position + RotateVectorByQuat(rotation, Vector3f(0.0f, -h * 0.5f, 0.0f));
    const Vector3f b = position + RotateVectorByQuat(rotation, Vector3f(0.0f, h * 0.5f, 0.0f));
    const Vector3f lo(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::min(a.z, b.z) - r);
    const Vector3f hi(std::max(a.x, b.x) + r, std::max(a.y, b.y) + r, std::max(a.z, b.z) + r);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void CapsuleCollider::Create(Rigidbody* excluded)
{
    if (m_Shape != nullptr)
        Cleanup();
    const Vector3f scale = GetTransform() != nullptr ? GetTransform()->GetWorldScaleLossy() : Vector3f::one;
    NxShapeDesc desc;
    desc.type = NX_SHAPE_CAPSULE;
    desc.radius = ScaledRadius(m_Radius, scale);
    desc.height = ScaledHeight(m_Radius, m_Height, scale);
    FinalizeCreate(desc, true, excluded);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    const Vector3f scale = GetTransform() != nullptr ? GetTransform()->GetWorldScaleLossy() : Vector3f::one;
    m_Shape->setRadius(ScaledRadius(m_Radius, scale));
    m_Shape->setHeight(ScaledHeight(m_Radius, m_Height, scale));
    UpdateCCDSkeleton();
}

bool CapsuleCollider::GetRelativePose(Transform&, Transform& rigidbody, NxPose& pose)
{
    Vector3f position;
    Quaternionf rotation;
    // A centre alone would lose the turn onto the direction, so the full world pose is what gets
    // expressed relative to the rigidbody.
    GetWorldPose(position, rotation);
    return RelativePose(position, rotation, rigidbody, pose);
}

void CapsuleCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    PrimitiveCollider::TransformChanged(*this, mask);
}

void CapsuleCollider::UpdateStaticPose()
{
    if (m_Shape == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    GetWorldPose(position, rotation);
    m_Shape->setGlobalPose(MakeNxPose(position, rotation));
}

NxCCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float shrink)
{
    const Vector3f scale = GetTransform() != nullptr ? GetTransform()->GetWorldScaleLossy() : Vector3f::one;
    const float r = ScaledRadius(m_Radius, scale) * shrink;
    const float h = ScaledHeight(m_Radius, m_Height, scale) * shrink;
    const std::vector<NxVec3> points = {{0, -(h + r), 0}, {-r, -h, 0}, {0, -h, -r}, {r, -h, 0}, {0, -h, r},
                                        {-r, h, 0},       {0, h, -r},  {r, h, 0},   {0, h, r},  {0, h + r, 0}};
    // Point 0 is the bottom tip, 1 to 4 the lower ring, 5 to 8 the upper ring and 9 the top tip.
    // Four triangles close each tip and eight join the rings.
    const std::vector<uint32_t> triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                             3, 7, 8, 3, 8, 4, 4, 8, 5, 4, 5, 1, 9, 6, 5, 9, 7, 6, 9, 8, 7, 9, 5, 8};
    return PrimitiveCollider::CreateSkeleton(points, triangles);
}
