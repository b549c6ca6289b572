/*
 * Answers both bounds queries through one order of fallbacks: a renderer that may draw, then the
 * mesh filter's mesh, then a zero box with a false result. The world query moves the mesh's box by
 * the object's matrix, while the local query returns it unchanged.
 */
#include "Runtime/Rendering/GameObjectBounds.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/Renderer.h"

namespace
{
// The object's renderer when it may draw: the object is active and the renderer wants to be seen
// (its enabled flag does not matter here).
Renderer* FindDrawingRenderer(GameObject& gameObject)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr || !renderer->GetGameObject().IsActive() || !renderer->GetVisibleRequest())
        return nullptr;
    return renderer;
}

Mesh* FindFilterMesh(GameObject& gameObject)
{
    MeshFilter* filter = gameObject.QueryComponent<MeshFilter>();
    return filter != nullptr ? filter->GetSharedMesh().Get() : nullptr;
}
} // namespace

bool CalculateWorldAABB(GameObject& gameObject, AABB& out)
{
    if (Renderer* renderer = FindDrawingRenderer(gameObject))
    {
        renderer->GetWorldAABB(out);
        return true;
    }
    if (Mesh* mesh = FindFilterMesh(gameObject))
    {
        Transform* transform = gameObject.QueryComponent<Transform>();
        Matrix4x4f matrix;
        // Identity stays in place for an object without a transform, so its mesh box is returned
        // as if it were in world space.
        matrix.SetIdentity();
        if (transform != nullptr)
            transform->CalculateTransformMatrix(matrix);
        TransformAABB(mesh->GetBounds(), matrix, out);
        return true;
    }
    out = AABB::zero;
    return false;
}

bool CalculateLocalAABB(GameObject& gameObject, AABB& out)
{
    if (Renderer* renderer = FindDrawingRenderer(gameObject))
    {
        AABB local;
        renderer->GetLocalAABB(local);
        Matrix4x4f matrix;
        matrix.SetIdentity();
        if (Transform* transform = gameObject.QueryComponent<Transform>())
            matrix = transform->GetWorldToLocalMatrix();
        // The product takes the renderer's box to world space and from there into the object's
        // space. For a renderer drawn with the object's own matrix the two cancel out.
        matrix *= renderer->GetWorldMatrix();
        TransformAABB(local, matrix, out);
        return true;
    }
    if (Mesh* mesh = FindFilterMesh(gameObject))
    {
        out = mesh->GetBounds();
        return true;
    }
    out = AABB::zero;
    return false;
}
