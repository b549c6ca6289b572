/*
 * Keeps a kit box shape in step with a centre and size held in the Transform's local units. Size
 * and scale changes write new half extents straight into the live shape, while the centre reaches
 * the kit only through the pose, so SetCenter goes by way of TransformChanged. The setters store
 * their value first and touch the shape only if there is one, which lets them run before Create.
 */
#include "Runtime/Physics/BoxCollider.h"

#include <cmath>

#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PrimitiveCollider.h"

KAVRA_IMPLEMENT_SERIALIZE(BoxCollider)

static_assert(sizeof(NxVec3) == 12, "skeleton points are 12-byte records");

void BoxCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Size = Vector3f::one;
}

void BoxCollider::SmartReset()
{
    Collider::SmartReset();
    Mesh* mesh = GetMeshFromFilter();
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
    {
        SetSize(Vector3f::one);
        SetCenter(Vector3f::zero);
        return;
    }
    // The extent is half a side: a mesh reaching 1.5 either way from its centre on x gives a size
    // of 3.
    const AABB& bounds = mesh->GetBounds();
    SetSize(bounds.GetExtent() * 2.0f);
    SetCenter(bounds.GetCenter());
}

Vector3f BoxCollider::ScaledHalfExtents(const Vector3f& size, const Vector3f& scale)
{
    // A mirrored scale must not give a negative extent: size 2 under scale -3 becomes abs(-3 x 2 x
    // 0.5) = 3.
    return Vector3f(std::fabs(scale.x * size.x * 0.5f), std::fabs(scale.y * size.y * 0.5f),
                    std::fabs(scale.z * size.z * 0.5f));
}

Vector3f BoxCollider::GetScaledHalfExtents()
{
    Transform* transform = GetTransform();
    return ScaledHalfExtents(m_Size, transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one);
}

void BoxCollider::PostLoad(int32_t mode)
{
    // Loading writes the fields without the setters, so a shape that already exists is brought up
    // to date here.
    if (m_Shape != nullptr)
    {
        m_Shape->setDimensions(ToNx(GetScaledHalfExtents()));
        TransformChanged(0x80000003u);
    }
    Collider::PostLoad(mode);
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(0x80000003u);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (size == m_Size)
        return;
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    m_Shape->setDimensions(ToNx(GetScaledHalfExtents()));
    UpdateRigidbodyMass();
    UpdateCCDSkeleton();
}

void BoxCollider::Create(Rigidbody* excluded)
{
    if (m_Shape != nullptr)
        Cleanup();
    NxShapeDesc desc;
    desc.type = NX_SHAPE_BOX;
    desc.dimensions = ToNx(GetScaledHalfExtents());
    FinalizeCreate(desc, true, excluded);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setDimensions(ToNx(GetScaledHalfExtents()));
    UpdateCCDSkeleton();
}

bool BoxCollider::GetRelativePose(Transform& collider, Transform& rigidbody, NxPose& pose)
{
    return CalculateRelativePose(collider, rigidbody, m_Center, pose);
}

void BoxCollider::TransformChanged(uint32_t mask)
{
    Collider::TransformChanged(mask);
    PrimitiveCollider::TransformChanged(*this, mask);
}

void BoxCollider::UpdateStaticPose()
{
    UpdateStaticPoseWithCenter(m_Center);
}

NxCCDSkeleton* BoxCollider::CreateCCDSkeleton(float shrink)
{
    const Vector3f e = GetScaledHalfExtents() * shrink;
    // The index spells the corner: bit 0 is +z, bit 1 is +y and bit 2 is -x, so point 5 is (-x,
    // -y, +z).
    const std::vector<NxVec3> points = {{e.x, -e.y, -e.z}, {e.x, -e.y, e.z},  {e.x, e.y, -e.z},  {e.x, e.y, e.z},
                                        {-e.x, -e.y, -e.z}, {-e.x, -e.y, e.z}, {-e.x, e.y, -e.z}, {-e.x, e.y, e.z}};
    // Two triangles per face, indexing the points above; reordering those points would tear the
    // hull.
    const std::vector<uint32_t> triangles = {0, 1, 3, 0, 3, 2, 3, 7, 6, 3, 6, 2, 1, 5, 7, 1, 7, 3,
                                             4, 6, 7, 4, 7, 5, 1, 0, 4, 5, 1, 4, 4, 0, 2, 4, 2, 6};
    return PrimitiveCollider::CreateSkeleton(points, triangles);
}
