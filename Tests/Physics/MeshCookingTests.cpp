// Meshes cooked for the kit: the collision data taken from meshes (welding, strips, refused
// topologies and unreadable meshes), the kit meshes made from the cooked stream, the memory stream
// the data travels in, the query service's batches from two threads at once, and mesh colliders
// on the real kit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsMemoryStream.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
// The 24 vertices of a unit box drawn with a face of its own per side (8 distinct positions).
void BoxFaces(std::vector<Vector3f>& vertices, std::vector<uint32_t>& indices)
{
    const Vector3f c[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                           {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    for (const auto& f : faces)
    {
        const uint32_t base = (uint32_t)vertices.size();
        for (int k = 0; k < 4; ++k)
            vertices.push_back(c[f[k]]);
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(base + i);
    }
}

Mesh* MakeMesh(const std::vector<Vector3f>& vertices, const std::vector<uint32_t>& indices, int32_t topology)
{
    Mesh* mesh = NewObject<Mesh>();
    EXPECT_TRUE(mesh->SetVertices(vertices.data(), (uint32_t)vertices.size()));
    if (!indices.empty())
    {
        EXPECT_TRUE(mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, topology));
    }
    return mesh;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

struct CookingCase
{
    const char* name;
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
    int32_t topology;
    bool readable;
    bool cooks;
    uint32_t points;    // of the kit triangle mesh
    uint32_t triangles; // of the kit triangle mesh
    const char* message;
};

const std::vector<Vector3f> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<Vector3f> kQuad = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
} // namespace

class MeshCooking : public PhysicsWorldTest
{
};

TEST_F(MeshCooking, CookingTable)
{
    std::vector<Vector3f> box;
    std::vector<uint32_t> boxIndices;
    BoxFaces(box, boxIndices);
    const CookingCase cases[] = {
        {"one triangle twice", kTriangle, {0, 1, 2}, kMeshTopologyTriangles, true, true, 3, 2, nullptr},
        // 0 1 2 3 3 3: the two degenerate triangles at the end are skipped.
        {"strip", kQuad, {0, 1, 2, 3, 3, 3}, kMeshTopologyTriangleStrip, true, true, 4, 2, nullptr},
        {"lines", kQuad, {0, 1, 2, 3}, kMeshTopologyLines, true, false, 0, 0,
         "Failed to extract collision data: non-triangle mesh."},
        {"not readable", kTriangle, {0, 1, 2}, kMeshTopologyTriangles, false, false, 0, 0,
         "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible"},
        {"box welded", box, boxIndices, kMeshTopologyTriangles, true, true, 8, 12, nullptr},
        {"no vertices", {}, {}, kMeshTopologyTriangles, true, false, 0, 0, nullptr},
    };
    for (const CookingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = NewObject<Mesh>();
        if (!c.vertices.empty())
        {
            ASSERT_TRUE(mesh->SetVertices(c.vertices.data(), (uint32_t)c.vertices.size()));
        }
        if (!c.indices.empty())
        {
            ASSERT_TRUE(mesh->SetIndices(c.indices.data(), (uint32_t)c.indices.size(), 0, c.topology));
        }
        mesh->SetReadable(c.readable);
        LogCapture log(LogCapture::kQuietConsole);
        PhysicsMemoryStream stream(0u);
        EXPECT_EQ(c.cooks, CookMesh(*mesh, false, Identity(), 0, stream));
        if (c.message != nullptr)
        {
            ASSERT_EQ(1, log.Count(c.message));
            if (!c.readable)
            {
                EXPECT_EQ(mesh->GetInstanceID(), log.Entries()[0].instanceID);
            }
        }
        else
        {
            EXPECT_EQ(0, log.Count());
        }
        const uintptr_t kit = CreateKitMeshFromMesh(*mesh, false, Identity(), 0);
        EXPECT_EQ(c.cooks, kit != 0);
        if (kit != 0)
        {
            NxTriangleMesh& triangles = *reinterpret_cast<NxTriangleMesh*>(kit);
            EXPECT_EQ(c.points, triangles.getPoints().size());
            EXPECT_EQ(c.triangles * 3, triangles.getTriangles().size());
            ReleaseKitMesh(false, kit);
        }
        DestroyObjectHighLevel(mesh);
    }
}

TEST_F(MeshCooking, ConvexHullsAndFlippedNormals)
{
    std::vector<Vector3f> box;
    std::vector<uint32_t> indices;
    BoxFaces(box, indices);
    Mesh* mesh = MakeMesh(box, indices, kMeshTopologyTriangles);
    const uintptr_t hull = CreateKitMeshFromMesh(*mesh, true, Identity(), 0);
    ASSERT_NE(0u, hull);
    EXPECT_EQ(8u, reinterpret_cast<NxConvexMesh*>(hull)->getPoints().size());
    ReleaseKitMesh(true, hull);

    // A mirroring matrix with flag 4: each triangle's winding turns over, so its normal points back.
    Matrix4x4f mirror = Identity();
    mirror.Get(0, 0) = -1.0f;
    const uintptr_t plain = CreateKitMeshFromMesh(*mesh, false, Identity(), 0);
    const uintptr_t flipped = CreateKitMeshFromMesh(*mesh, false, mirror, kCookMirrored);
    ASSERT_NE(0u, plain);
    ASSERT_NE(0u, flipped);
    const NxTriangleMesh& a = *reinterpret_cast<NxTriangleMesh*>(plain);
    const NxTriangleMesh& b = *reinterpret_cast<NxTriangleMesh*>(flipped);
    ASSERT_EQ(a.getTriangles().size(), b.getTriangles().size());
    for (size_t t = 0; t < a.getTriangles().size(); t += 3)
    {
        EXPECT_EQ(a.getTriangles()[t], b.getTriangles()[t]);
        EXPECT_EQ(a.getTriangles()[t + 1], b.getTriangles()[t + 2]);
        EXPECT_EQ(a.getTriangles()[t + 2], b.getTriangles()[t + 1]);
    }
    EXPECT_EQ(-a.getPoints()[0].x, b.getPoints()[0].x);
    ReleaseKitMesh(false, plain);
    ReleaseKitMesh(false, flipped);
    DestroyObjectHighLevel(mesh);
}

TEST(PhysicsMemoryStreamTest, GrowsByPageOrTwiceTheBlock)
{
    std::vector<uint8_t> block(5000, 7);
    PhysicsMemoryStream big(0u);
    big.storeBuffer(block.data(), 5000);
    EXPECT_EQ(10000u, big.GetCapacity());
    EXPECT_EQ(5000u, big.GetWritePosition());
    PhysicsMemoryStream small(0u);
    small.storeBuffer(block.data(), 10);
    EXPECT_EQ(4096u, small.GetCapacity());
    small.storeDword(0x01020304u).storeFloat(2.5f).storeDouble(-1.25).storeWord(9).storeByte(3);
    EXPECT_EQ(4096u, small.GetCapacity());
    uint8_t first[10] = {};
    small.readBuffer(first, 10);
    EXPECT_EQ(7, first[9]);
    EXPECT_EQ(0x01020304u, small.readDword());
    EXPECT_EQ(2.5f, small.readFloat());
    EXPECT_EQ(-1.25, small.readDouble());
    EXPECT_EQ(9, small.readWord());
    EXPECT_EQ(3, small.readByte());
}

TEST(PhysicsMemoryStreamTest, ReadsStopAtTheBytesWritten)
{
    PhysicsMemoryStream stream(64u);
    stream.storeDword(5);
    EXPECT_EQ(4u, stream.bytesLeft());
    EXPECT_EQ(5u, stream.readDword());
    // The capacity holds 60 more bytes, but none were written: nothing is read.
    uint32_t untouched = 0xabcdefu;
    stream.readBuffer(&untouched, 4);
    EXPECT_EQ(0xabcdefu, untouched);
    EXPECT_EQ(0u, stream.readDword());
    // A size that would wrap a 32-bit sum is refused too.
    stream.readBuffer(&untouched, 0xfffffffeu);
    EXPECT_EQ(0xabcdefu, untouched);

    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    PhysicsMemoryStream caller(bytes, 6);
    EXPECT_EQ(0x04030201u, caller.readDword());
    EXPECT_EQ(0u, caller.readDword()); // only two bytes left
    EXPECT_EQ(0x0605u, caller.readWord());
    // Writing to a caller's buffer copies it into a buffer of our own first.
    caller.storeByte(9);
    EXPECT_EQ(7u, caller.GetWritePosition());
    EXPECT_EQ(1, bytes[0]);
    EXPECT_EQ(9, caller.GetData()[6]);
}

TEST_F(MeshCooking, ModuleInterfaceCooksThroughStreams)
{
    PhysicsModuleInterface* physics = GetPhysicsModuleInterface();
    ASSERT_NE(nullptr, physics);
    Mesh* mesh = MakeMesh(kTriangle, {0, 1, 2}, kMeshTopologyTriangles);
    const PhysicsModuleInterface::Handle stream = physics->CookMeshToStream(*mesh, PhysicsModuleInterface::kConvexMesh);
    ASSERT_NE(0u, stream);
    const PhysicsModuleInterface::Handle hull = physics->CreateMeshFromStream(PhysicsModuleInterface::kConvexMesh, stream);
    EXPECT_NE(0u, hull);
    physics->ReleaseConvexMesh(hull);
    physics->DeleteStream(stream);
    physics->DeleteStream(0);
    // The mesh's shared cache goes through the same operations.
    const PhysicsModuleInterface::Handle shared = mesh->GetCookedShapeKind0();
    EXPECT_NE(0u, shared);
    EXPECT_EQ(shared, mesh->GetCookedShapeKind0());
    const uint32_t before = GetPhysicsSDK()->getNbTriangleMeshes();
    DestroyObjectHighLevel(mesh);
    EXPECT_EQ(before - 1, GetPhysicsSDK()->getNbTriangleMeshes());
}

// A floor of two triangles, a sphere collider resting over it and a trigger box in the way of one
// segment: batches from two threads get the answers of one thread alone.
TEST_F(MeshCooking, TwoWorkersGetTheSingleThreadedAnswers)
{
    const std::vector<Vector3f> floor = {{-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}};
    Mesh* mesh = MakeMesh(floor, {0, 2, 1, 1, 2, 3}, kMeshTopologyTriangles);
    GameObject& ground = MakeObject("Ground");
    MeshCollider& collider = Add<MeshCollider>(ground);
    collider.SetSharedMesh(mesh);
    ASSERT_NE(nullptr, collider.GetKitShape());
    GameObject& ball = MakeObject("Ball", Vector3f(2, 1, 0));
    SphereCollider& sphere = Add<SphereCollider>(ball);
    GameObject& zone = MakeObject("Zone", Vector3f(-3, 1, 0));
    BoxCollider& trigger = Add<BoxCollider>(zone);
    trigger.SetIsTrigger(true);

    std::vector<PhysicsQuerySegment> segments;
    for (int i = 0; i < 40; ++i)
    {
        PhysicsQuerySegment s;
        s.userData = i;
        const float x = -4.0f + 0.2f * i;
        s.from = Vector3f(x, 3, 0.1f);
        s.to = Vector3f(x, -1, 0.1f);
        segments.push_back(s);
    }
    segments[5].to = segments[5].from; // length 0
    // Only the trigger in its way, above the floor.
    segments[6].from = Vector3f(-3, 1.2f, 0);
    segments[6].to = Vector3f(-3, 0.8f, 0);

    PhysicsQueryService* queries = GetRaycastInterface();
    ASSERT_NE(nullptr, queries);
    dynamic_array<PhysicsQueryHit> alone(kMemTempAlloc);
    const uint32_t count = queries->RaycastSegments(segments.data(), (uint32_t)segments.size(), alone, ~0u, false);
    EXPECT_EQ(38u, count);
    int onBall = 0;
    for (const PhysicsQueryHit& hit : alone)
    {
        EXPECT_NE(5, hit.segmentIndex);
        EXPECT_NE(6, hit.segmentIndex);
        EXPECT_NE(trigger.GetInstanceID(), hit.colliderInstanceID);
        if (hit.colliderInstanceID == sphere.GetInstanceID())
            ++onBall;
        else
        {
            EXPECT_EQ(collider.GetInstanceID(), hit.colliderInstanceID);
            EXPECT_EQ(collider.GetInstanceID(), hit.bodyInstanceID);
            EXPECT_NEAR(0.0f, hit.point.y, 1e-3f);
            EXPECT_NEAR(1.0f, hit.normal.y, 1e-3f);
        }
    }
    EXPECT_GT(onBall, 0);
    dynamic_array<PhysicsQueryHit> staticOnly(kMemTempAlloc);
    queries->RaycastSegments(segments.data(), (uint32_t)segments.size(), staticOnly, ~0u, true);
    EXPECT_EQ(38u, staticOnly.size()); // colliders without rigidbodies are all static

    auto same = [&](const dynamic_array<PhysicsQueryHit>& hits) {
        if (hits.size() != alone.size())
            return false;
        for (size_t i = 0; i < hits.size(); ++i)
            if (std::memcmp(&hits[i], &alone[i], sizeof(PhysicsQueryHit)) != 0)
                return false;
        return true;
    };
    bool matched[2] = {true, true};
    auto worker = [&](int w) {
        for (int round = 0; round < 50; ++round)
        {
            dynamic_array<PhysicsQueryHit> hits(kMemTempAlloc);
            queries->RaycastSegments(segments.data(), (uint32_t)segments.size(), hits, ~0u, false);
            matched[w] = matched[w] && same(hits);
        }
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    EXPECT_TRUE(matched[0]);
    EXPECT_TRUE(matched[1]);
    DestroyObjectHighLevel(mesh);
}

// Short segments that start just above a box (a falling particle's step, say) hit it where they
// cross its top, with the face's normal, however close to the surface they start; one that starts
// inside hits nothing, and a turned box is hit on its own face.
TEST_F(MeshCooking, ShortSegmentsNearABoxSurfaceHitItExactly)
{
    GameObject& floor = MakeObject("Floor", Vector3f(0, -1, 0));
    BoxCollider& box = Add<BoxCollider>(floor);
    box.SetSize(Vector3f(10, 1, 10)); // top at y = -0.5
    GameObject& tilted = MakeObject("Tilted", Vector3f(20, 0, 0));
    TransformOf(tilted).SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f));
    BoxCollider& turned = Add<BoxCollider>(tilted);
    struct Case
    {
        Vector3f from, to;
        bool hits;
        float y; // of the impact, on the floor
    };
    const Case cases[] = {
        {{0, -0.495f, 0}, {0, -0.62f, 0}, true, -0.5f},   // starts 0.005 above the top
        {{1, -0.4999f, 1}, {1, -0.52f, 1}, true, -0.5f},  // 0.0001 above
        {{2, -0.45f, 0}, {2.05f, -0.55f, 0}, true, -0.5f}, // slanted, 0.1 long
        {{3, -0.49f, 0}, {3, -0.495f, 0}, false, 0.0f},   // ends above the top
        {{4, -0.6f, 0}, {4, -0.7f, 0}, false, 0.0f},      // inside the box
    };
    PhysicsQueryService* queries = GetRaycastInterface();
    ASSERT_NE(nullptr, queries);
    for (const Case& c : cases)
    {
        PhysicsQuerySegment segment;
        segment.from = c.from;
        segment.to = c.to;
        dynamic_array<PhysicsQueryHit> hits(kMemTempAlloc);
        queries->RaycastSegments(&segment, 1, hits, ~0u, false);
        ASSERT_EQ(c.hits ? 1u : 0u, hits.size()) << c.from.x;
        if (!c.hits)
            continue;
        EXPECT_EQ(box.GetInstanceID(), hits[0].colliderInstanceID);
        EXPECT_NEAR(c.y, hits[0].point.y, 1e-5f) << c.from.x;
        EXPECT_NEAR(1.0f, hits[0].normal.y, 1e-5f) << c.from.x;
    }
    // The turned unit box: a segment along -x from outside meets its +x face, whose normal is the
    // box's turned x axis.
    PhysicsQuerySegment segment;
    segment.from = Vector3f(21, 0, 0);
    segment.to = Vector3f(20, 0, 0);
    dynamic_array<PhysicsQueryHit> hits(kMemTempAlloc);
    queries->RaycastSegments(&segment, 1, hits, ~0u, false);
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(turned.GetInstanceID(), hits[0].colliderInstanceID);
    EXPECT_NEAR(std::cos(0.5f), hits[0].normal.x, 1e-4f);
    EXPECT_NEAR(std::sin(0.5f), hits[0].normal.y, 1e-4f);
    // The face lies 0.5 from the centre along the normal.
    EXPECT_NEAR(0.5f, Dot(hits[0].point - Vector3f(20, 0, 0), hits[0].normal), 1e-4f);
}

TEST_F(MeshCooking, UnscaledCollidersShareScaledOnesOwnAndABoxLandsOnTheMesh)
{
    std::vector<Vector3f> box;
    std::vector<uint32_t> indices;
    BoxFaces(box, indices);
    Mesh* mesh = MakeMesh(box, indices, kMeshTopologyTriangles);
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    const uint32_t before = sdk.getNbTriangleMeshes();

    GameObject& a = MakeObject("A", Vector3f(0, -0.5f, 0));
    TransformOf(a).SetLocalScale(Vector3f(20, 1, 20));
    MeshCollider& floor = Add<MeshCollider>(a);
    floor.SetSharedMesh(mesh);
    ASSERT_NE(nullptr, floor.GetKitShape());
    EXPECT_FALSE(floor.UsesSharedKitMesh());
    GameObject& b = MakeObject("B", Vector3f(30, 0, 0));
    MeshCollider& shared1 = Add<MeshCollider>(b);
    shared1.SetSharedMesh(mesh);
    GameObject& c = MakeObject("C", Vector3f(-30, 0, 0));
    MeshCollider& shared2 = Add<MeshCollider>(c);
    shared2.SetSharedMesh(mesh);
    ASSERT_TRUE(shared1.UsesSharedKitMesh());
    EXPECT_EQ(shared1.GetKitShape()->getTriangleMesh(), shared2.GetKitShape()->getTriangleMesh());
    EXPECT_EQ(before + 2, sdk.getNbTriangleMeshes());
    shared2.SetEnabled(false);
    EXPECT_NE(nullptr, shared1.GetKitShape());
    EXPECT_EQ(before + 2, sdk.getNbTriangleMeshes());

    // Convex on a shape rebuilds it as a hull.
    shared1.SetConvex(true);
    ASSERT_NE(nullptr, shared1.GetKitShape());
    EXPECT_EQ(NX_SHAPE_CONVEX, shared1.GetKitShape()->getType());

    GameObject& falling = MakeObject("Falling", Vector3f(0, 3, 0));
    Add<BoxCollider>(falling);
    Add<Rigidbody>(falling);
    Step(150);
    EXPECT_NEAR(0.5f, TransformOf(falling).GetPosition().y, 0.05f);

    // Back to unscaled, the floor drops its own copy and shares the mesh's kit mesh.
    TransformOf(a).SetLocalScale(Vector3f::one);
    EXPECT_TRUE(floor.UsesSharedKitMesh());
    EXPECT_EQ(before + 1, sdk.getNbTriangleMeshes());
    // Deleting the mesh takes the shapes away.
    DestroyObjectHighLevel(mesh);
    EXPECT_EQ(nullptr, floor.GetKitShape());
    EXPECT_EQ(nullptr, shared1.GetKitShape());
    EXPECT_EQ(before, sdk.getNbTriangleMeshes());
    EXPECT_EQ(0u, sdk.getNbConvexMeshes());
}
