// The mesh's cooked physics shapes against a physics module that records what it is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Support/TestGameObjects.h"

namespace
{
// Stands in for the physics module and notes the shape calls in order, returning a fixed handle
// for each kind so that a later call shows which shape it concerns. The other overrides return
// neutral values and record nothing.
class RecordingPhysics : public PhysicsModuleInterface
{
public:
    void SetRigidbodyState(Component&, const RigidbodyState&) override {}
    void GetRigidbodyState(Component&, RigidbodyState&) override {}
    Vector3f GetRigidbodyVelocity(Component&) override { return Vector3f::zero; }
    Vector3f GetGravity() override { return Vector3f::zero; }
    void SetCapsuleHeight(Component&, float) override {}
    MonoObject* CreateCollisionObject(void*) override { return nullptr; }
    PPtr<Object> GetColliderSharedMaterial(Component&) override { return PPtr<Object>(); }
    PPtr<Mesh> GetMeshColliderSharedMesh(Component&) override { return PPtr<Mesh>(); }
    bool CookMesh(Mesh&, MeshKind, const Matrix4x4f&, int32_t, Handle) override { return false; }
    Handle CreateMeshFromStream(MeshKind kind, Handle stream) override
    {
        calls.push_back("create " + std::to_string(kind) + " from " + std::to_string(stream));
        // Ties the shape to its stream: stream 20 gives shape 120.
        return stream + 100;
    }
    void ReleaseTriangleMesh(Handle mesh) override { calls.push_back("release triangle " + std::to_string(mesh)); }
    void ReleaseConvexMesh(Handle mesh) override { calls.push_back("release convex " + std::to_string(mesh)); }
    Handle CreateMesh(Mesh&, MeshKind kind, const Matrix4x4f& transform, int32_t) override
    {
        // The kind is printed as its number, which is 1 for the convex kind, and the transform is
        // noted only when it is the identity.
        calls.push_back("cook " + std::to_string(kind) + (transform.IsIdentity() ? " identity" : ""));
        return kind == kConvexMesh ? 11 : 10;
    }
    Handle CookMeshToStream(Mesh&, MeshKind kind) override
    {
        calls.push_back("stream " + std::to_string(kind));
        return kind == kConvexMesh ? 21 : 20;
    }
    void DeleteStream(Handle stream) override { calls.push_back("delete stream " + std::to_string(stream)); }

    std::vector<std::string> calls;
};

const Vector3f kTriangle[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};

// Installs the recorder for one test and removes it afterwards. A mesh must be deleted inside the
// test body, while the recorder is still installed, or its release calls go unrecorded.
class MeshPhysicsShapes : public testing::Test
{
protected:
    void SetUp() override { SetPhysicsModuleInterface(&physics); }
    void TearDown() override { SetPhysicsModuleInterface(nullptr); }
    RecordingPhysics physics;
    typedef std::vector<std::string> Lines;
};
} // namespace

TEST_F(MeshPhysicsShapes, ChangesAfterCookingMakeTheCacheDirty)
{
    // Held by a plain pointer because the deletion is itself part of the test.
    Mesh* mesh = NewObject<Mesh>();
    ASSERT_TRUE(mesh->SetVertices(kTriangle, 3));
    EXPECT_FALSE(mesh->GetPhysicsShapeCache().IsDirty()); // nothing cooked yet
    EXPECT_EQ(11u, mesh->GetCookedShapeKind1());
    EXPECT_EQ(11u, mesh->GetCookedShapeKind1()); // shared, cooked once
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((Lines{"cook 1 identity"}), physics.calls);
    EXPECT_FALSE(mesh->GetPhysicsShapeCache().IsDirty());
    ASSERT_TRUE(mesh->SetVertices(kTriangle, 3));
    // The positions are the same as before; setting vertices is enough to make the cooked shape
    // stale.
    EXPECT_TRUE(mesh->GetPhysicsShapeCache().IsDirty());
    // Cleared so that the list below holds only what the deletion causes.
    physics.calls.clear();
    DeleteObjectInternal(mesh);
    EXPECT_EQ((Lines{"release convex 11"}), physics.calls);
}

TEST_F(MeshPhysicsShapes, UsageFlagsCookBothShapesWhileLoading)
{
    Mesh* mesh = NewObject<Mesh>();
    ASSERT_TRUE(mesh->SetVertices(kTriangle, 3));
    // With this value both shapes are prepared during loading.
    mesh->SetMeshUsageFlags(6);
    mesh->PostLoadThreaded();
    mesh->PostLoad(kPostLoadThreadedIntegration);
    // Both streams are made first. Then each shape is created from its stream, which is deleted
    // straight after its use and before the next shape.
    EXPECT_EQ((Lines{"stream 0", "stream 1", "create 0 from 20", "delete stream 20", "create 1 from 21",
                     "delete stream 21"}),
              physics.calls);
    EXPECT_EQ(120u, mesh->GetPhysicsShapeCache().GetTriangleHandle());
    EXPECT_EQ(121u, mesh->GetPhysicsShapeCache().GetConvexHandle());
    EXPECT_FALSE(mesh->GetPhysicsShapeCache().IsDirty()); // read from a file: still current
    physics.calls.clear();
    DeleteObjectInternal(mesh);
    // Only the shapes are released here, as the streams are already gone.
    EXPECT_EQ((Lines{"release triangle 120", "release convex 121"}), physics.calls);
}

TEST_F(MeshPhysicsShapes, AMeshWithoutShapesCallsNothing)
{
    Mesh* mesh = NewObject<Mesh>();
    // No usage flags were set, so loading cooks nothing and the deletion has no handle to release.
    mesh->PostLoad(kPostLoadCreated);
    DeleteObjectInternal(mesh);
    EXPECT_TRUE(physics.calls.empty());
}
