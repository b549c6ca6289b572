#include <gtest/gtest.h>

#include "Runtime/Meshes/Mesh.h"

namespace
{
Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::AllocateAndAssignInstanceID(Mesh::Factory(kMemBaseObject, kCreateObjectDefault)));
}
}

TEST(Mesh, BoundsFollowTheVerticesAndTrianglesStayInRange)
{
    Mesh* mesh = NewMesh();
    EXPECT_EQ(AABB::zero, mesh->GetBounds());
    const Vector3f vertices[] = {Vector3f(-1, 0, 2), Vector3f(3, 4, 2), Vector3f(1, -2, 6), Vector3f(0, 0, 0)};
    mesh->SetVertices(vertices, 4);
    EXPECT_EQ(Vector3f(1, 1, 3), mesh->GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(2, 3, 3), mesh->GetBounds().GetExtent());

    const uint32_t triangles[] = {0, 1, 2, 1, 2, 3};
    EXPECT_TRUE(mesh->SetIndices(triangles, 6));
    const uint32_t partial[] = {0, 1};
    const uint32_t outside[] = {0, 1, 4};
    EXPECT_FALSE(mesh->SetIndices(partial, 2));
    EXPECT_FALSE(mesh->SetIndices(outside, 3));
    EXPECT_EQ(6u, mesh->GetIndices().size());

    // Fewer vertices than the triangles name: the triangles go.
    mesh->SetVertices(vertices, 3);
    EXPECT_TRUE(mesh->GetIndices().empty());
    mesh->SetVertices(nullptr, 0);
    EXPECT_EQ(AABB::zero, mesh->GetBounds());
    DeleteObjectInternal(mesh);
}
