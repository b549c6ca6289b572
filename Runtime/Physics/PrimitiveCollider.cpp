/*
 * Keeps a primitive collider's kit shape in step with its Transform and builds CCD skeletons from
 * plain vertex and index lists. TransformChanged needs an existing shape and does nothing without
 * one.
 */
#include "Runtime/Physics/PrimitiveCollider.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace PrimitiveCollider
{
void TransformChanged(Collider& collider, uint32_t mask)
{
    NxShape* shape = collider.GetKitShape();
    if (shape == nullptr)
        return;
    GameObject* gameObject = collider.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    if (Rigidbody* body = collider.GetAttachedRigidbody())
    {
        Transform* bodyTransform = body->GetGameObject().QueryComponent<Transform>();
        NxPose pose;
        if (bodyTransform != nullptr && collider.GetRelativePose(*transform, *bodyTransform, pose))
            shape->setLocalPose(pose);
        // On the body's own object a plain move or turn leaves the shape's relative pose as it
        // was, so the mass is left alone. A collider on another object shifts against the body and
        // needs the update, after its new local pose is set.
        if (body->GetGameObjectPtr() != gameObject || (mask & 0x80000000u) != 0 || (mask & kScaleChanged) != 0)
            collider.UpdateRigidbodyMass();
    }
    else
        collider.UpdateStaticPose();
    if ((mask & kScaleChanged) != 0)
        collider.ScaleChanged();
}

NxCCDSkeleton* CreateSkeleton(const std::vector<NxVec3>& points, const std::vector<uint32_t>& triangles)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    NxSimpleTriangleMesh mesh;
    mesh.numVertices = (uint32_t)points.size();
    // Three indices make a triangle and a remainder is dropped: 7 indices give 2 triangles.
    mesh.numTriangles = (uint32_t)(triangles.size() / 3);
    mesh.pointStrideBytes = sizeof(NxVec3);
    mesh.triangleStrideBytes = 3 * sizeof(uint32_t);
    mesh.points = points.data();
    mesh.triangles = triangles.data();
    return sdk->createCCDSkeleton(mesh);
}
}
