// Cloth on the real kit: welding a mesh into simulation buffers and deciding on render buffers, the
// room kept for tearing, the setters' clamps and messages, pause counting, the random acceleration
// sequence after a level load, a free cloth falling like a body, attachments holding an edge,
// tearing, and stored cloths through the data writer and the asset file manager (with an
// attachment count larger than the stored elements).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// An n x n grid of points spaced `spacing` apart in the XZ plane (normals up, texture coordinates
// over the square), two triangles per cell.
Mesh* MakeGrid(int n, float spacing, bool normals = true)
{
    // Vertices are stored row by row, so point (x, z) has index z * n + x, which the tests rely on
    // to pick out edges. `n` must be at least 2, because the texture coordinates divide by n - 1.
    // With n = 3 the result is 9 vertices and 4 cells, or 24 indices.
    std::vector<Vector3f> vertices, up;
    std::vector<Vector2f> uv;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            vertices.emplace_back(x * spacing, 0.0f, z * spacing);
            up.emplace_back(0.0f, 1.0f, 0.0f);
            uv.emplace_back((float)x / (n - 1), (float)z / (n - 1));
        }
    std::vector<uint32_t> indices;
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x)
        {
            // a and b lie on row z, c and d on the next one. For n = 3 and the cell at x = 1, z =
            // 1 they are 4, 5, 7 and 8, giving triangles 4 7 5 and 5 7 8. The edges a to c and a
            // to b have a cross product along +y, in line with the normals.
            const uint32_t a = z * n + x, b = a + 1, c = a + n, d = c + 1;
            for (uint32_t i : {a, c, b, b, c, d})
                indices.push_back(i);
        }
    Mesh* mesh = NewObject<Mesh>();
    EXPECT_TRUE(mesh->SetVertices(vertices.data(), (uint32_t)vertices.size()));
    // Leaving the normals out gives the mesh that the missing-normals test needs.
    if (normals)
    {
        EXPECT_TRUE(mesh->SetNormals(up.data(), (uint32_t)up.size()));
    }
    EXPECT_TRUE(mesh->SetUv(0, uv.data(), (uint32_t)uv.size()));
    EXPECT_TRUE(mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles));
    return mesh;
}

// Two quads side by side, each with four vertices of its own: the shared edge's two positions
// appear twice (vertices 4 and 7 repeat 1 and 2). `uvBreak` gives vertex 4 another texture
// coordinate, `colorBreak` another colour.
Mesh* MakeTwoQuads(bool uvBreak, bool colorBreak)
{
    // No vertex is shared by index between the quads, so only welding by position joins them: 8
    // mesh vertices become 6 simulation vertices.
    const Vector3f v[8] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}};
    // The repeated vertices also repeat their texture coordinates: 4 has those of 1, and 7 those
    // of 2. Without a break the duplicates are alike in every attribute, and the welded vertices
    // can be drawn directly.
    const Vector2f uvSame[8] = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}, {0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}};
    Vector2f uv[8];
    for (int i = 0; i < 8; ++i)
        uv[i] = uvSame[i];
    // Changing one of the two duplicates is enough. Vertex 7 still matches vertex 2, yet the cloth
    // then needs render buffers of its own for all 8 vertices.
    if (uvBreak)
        uv[4] = Vector2f(0.75f, 0.0f);
    ColorRGBA32 colors[8];
    for (ColorRGBA32& c : colors)
        c = ColorRGBA32(10, 20, 30, 255);
    if (colorBreak)
        colors[4] = ColorRGBA32(200, 20, 30, 255);
    Vector3f normals[8];
    for (Vector3f& n : normals)
        n = Vector3f(0, 1, 0);
    const uint32_t indices[12] = {0, 3, 1, 1, 3, 2, 4, 7, 5, 5, 7, 6};
    Mesh* mesh = NewObject<Mesh>();
    EXPECT_TRUE(mesh->SetVertices(v, 8));
    EXPECT_TRUE(mesh->SetNormals(normals, 8));
    EXPECT_TRUE(mesh->SetUv(0, uv, 8));
    EXPECT_TRUE(mesh->SetColors32(colors, 8));
    EXPECT_TRUE(mesh->SetIndices(indices, 12, 0, kMeshTopologyTriangles));
    return mesh;
}

// Averages the synced vertices and not the whole array, because a tearable cloth's array has
// unused room at its end. A 4 x 4 tearable grid has 16 vertices in an array of 32, and the 16
// zeros would pull the result towards the origin. The cloth must have at least one synced vertex,
// as the sum is divided by their number.
Vector3f Centroid(const Cloth& cloth)
{
    const dynamic_array<Vector3f> vertices = cloth.GetVertices();
    Vector3f sum = Vector3f::zero;
    for (uint32_t i = 0; i < cloth.GetSyncedVertexCount(); ++i)
        sum += vertices[i];
    return sum / (float)cloth.GetSyncedVertexCount();
}
} // namespace

class ClothWorld : public PhysicsWorldTest
{
protected:
    // The base teardown comes first, so the meshes outlive whatever it still does with cloths that
    // refer to them.
    void TearDown() override
    {
        PhysicsWorldTest::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroyObjectHighLevel(mesh);
        m_Meshes.clear();
    }
    // Hands the mesh to the fixture for destruction and returns it, so a call can be wrapped round
    // the expression that makes the mesh.
    Mesh* Keep(Mesh* mesh)
    {
        m_Meshes.push_back(mesh);
        return mesh;
    }
    // The kit cloth is made when the mesh is set. Setting the tear factor before that means the
    // buffers get their room for tearing at the first creation.
    InteractiveCloth& MakeCloth(Mesh* mesh, const Vector3f& position = Vector3f::zero, float tearFactor = 0.0f)
    {
        GameObject& object = MakeObject("Cloth", position);
        InteractiveCloth& cloth = Add<InteractiveCloth>(object);
        cloth.SetTearFactor(tearFactor);
        cloth.SetMesh(PPtr<Mesh>(Keep(mesh)));
        return cloth;
    }
    std::vector<Mesh*> m_Meshes;
};

TEST_F(ClothWorld, WeldingDecidesOnRenderBuffers)
{
    struct Case
    {
        const char* name;
        // A function and not a mesh, so that each mesh is made when its case runs and goes
        // straight to Keep.
        std::function<Mesh*()> make;
        uint32_t synced, mapSize, renderVertices, renderIndices;
        bool separate;
    };
    // `synced` counts vertices after welding. The map is empty when welded vertices can be drawn
    // as they are; otherwise it has one entry for each of the 8 mesh vertices. The index count
    // stays that of the mesh in either case: 4 cells of 6 indices give 24, two quads give 12.
    const Case cases[] = {
        {"grid without duplicates", [] { return MakeGrid(3, 1.0f); }, 9, 0, 9, 24, false},
        {"duplicates alike", [] { return MakeTwoQuads(false, false); }, 6, 0, 6, 12, false},
        {"a duplicate with another uv", [] { return MakeTwoQuads(true, false); }, 6, 8, 8, 12, true},
        {"a duplicate with another colour", [] { return MakeTwoQuads(false, true); }, 6, 8, 8, 12, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InteractiveCloth& cloth = MakeCloth(c.make());
        ASSERT_NE(nullptr, cloth.GetKitCloth());
        EXPECT_EQ(c.synced, cloth.GetSyncedVertexCount());
        EXPECT_EQ(c.mapSize, cloth.GetVertexMap().size());
        EXPECT_EQ(c.separate, cloth.HasSeparateRenderBuffers());
        EXPECT_EQ(c.renderVertices, cloth.GetRenderVertexCount());
        EXPECT_EQ(c.renderIndices, cloth.GetRenderIndexCount());
        EXPECT_EQ(c.synced, cloth.GetKitCloth()->getNumberOfParticles());
        // The first render pass uploads everything.
        EXPECT_EQ(c.synced, cloth.GetKitVertexCounter());
        if (c.separate)
        {
            // Render vertex 4 is welded to simulation vertex 1.
            cloth.UpdateRenderBuffers();
            // The mesh has vertices 1 and 4 at the same position, so the render copy of 4 has to
            // follow the single simulated point.
            EXPECT_EQ(cloth.GetVertices()[1], cloth.GetRenderVertices()[4]);
        }
    }
}

TEST_F(ClothWorld, TearingDoublesTheReceiveBuffers)
{
    for (float tear : {0.0f, 0.5f, 3.0f})
    {
        SCOPED_TRACE(tear);
        InteractiveCloth& cloth = MakeCloth(MakeGrid(4, 0.5f), Vector3f::zero, tear);
        ASSERT_NE(nullptr, cloth.GetKitCloth());
        // The grid has 4 x 4 = 16 vertices. Any tear factor above 0 doubles the room to 32,
        // whatever its size.
        const uint32_t capacity = tear > 0.0f ? 32u : 16u;
        EXPECT_EQ(capacity, cloth.GetVertices().size());
        EXPECT_EQ(capacity, cloth.GetNormals().size());
        EXPECT_EQ(tear > 0.0f, (cloth.GetKitCloth()->getFlags() & NX_CLF_TEARABLE) != 0);
        if (tear > 0.0f)
        {
            // The kit's factor is the component's plus 1: 0.5 arrives as 1.5 and 3 as 4.
            EXPECT_FLOAT_EQ(tear + 1.0f, cloth.GetKitCloth()->getTearFactor());
        }
    }
}

namespace
{
// The receive buffers the kit writes into, reached as the kit reaches them (its results stand in
// for a step that tore).
struct ClothReceiveBuffers : InteractiveCloth
{
    // Naming the member through the derived struct is what C++ requires for access to an inherited
    // protected member, while the resulting pointer still belongs to Cloth. It can therefore be
    // applied to any Cloth with `.*`, and no ClothReceiveBuffers object is ever made.
    static uint32_t Cloth::*KitIndexCounter() { return &ClothReceiveBuffers::m_KitIndexCounter; }
    static uint32_t Cloth::*KitVertexCounter() { return &ClothReceiveBuffers::m_KitVertexCounter; }
    static dynamic_array<uint16_t> Cloth::*Indices() { return &ClothReceiveBuffers::m_Indices; }
    static dynamic_array<uint16_t> Cloth::*ParentIndices() { return &ClothReceiveBuffers::m_ParentIndices; }
};
} // namespace

// Plays the kit's part by hand: it writes torn vertices and new indices into the receive buffers,
// raises the counters and checks what UpdateRenderBuffers makes of the difference.
TEST_F(ClothWorld, EveryIndexTearingAddsReachesTheRenderBuffer)
{
    // Separate render buffers (a duplicate with another uv): 6 welded, 8 rendered, 12 indices.
    InteractiveCloth& cloth = MakeCloth(MakeTwoQuads(true, false), Vector3f::zero, 0.5f);
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    ASSERT_TRUE(cloth.HasSeparateRenderBuffers());
    // This first pass settles the untorn state at 12 indices and 6 vertices, so the second pass
    // has just the additions to deal with.
    cloth.UpdateRenderBuffers();
    ASSERT_EQ(12u, cloth.GetRenderIndexCount());
    ASSERT_EQ(6u, cloth.GetSyncedVertexCount());
    // One step tears two vertices (6 and 7, split from 1 and 2) and adds two triangles.
    Cloth& base = cloth;
    // These references reach into the cloth's own buffers, so the writes below are what the next
    // render pass reads.
    dynamic_array<uint16_t>& indices = base.*ClothReceiveBuffers::Indices();
    dynamic_array<uint16_t>& parents = base.*ClothReceiveBuffers::ParentIndices();
    // The writes go to index entries 12 to 17 and parent entries 6 and 7, so the room for tearing
    // must reach that far before anything is written.
    ASSERT_GE(indices.size(), 18u);
    ASSERT_GE(parents.size(), 8u);
    const uint16_t added[6] = {6, 7, 5, 0, 3, 7};
    for (int i = 0; i < 6; ++i)
        indices[12 + i] = added[i];
    // The parent list is indexed by the new simulation vertex and names the one it was split from.
    parents[6] = 1;
    parents[7] = 2;
    // Going from 6 to 8 vertices and from 12 to 18 indices announces the two torn vertices and the
    // two triangles.
    base.*ClothReceiveBuffers::KitVertexCounter() = 8;
    base.*ClothReceiveBuffers::KitIndexCounter() = 18;
    cloth.UpdateRenderBuffers();
    EXPECT_EQ(18u, cloth.GetRenderIndexCount());
    // The 8 render vertices gain one for each torn vertex. Simulation vertices 6 and 7 thus become
    // render vertices 8 and 9, since 6 and 7 are already taken in the render numbering.
    EXPECT_EQ(10u, cloth.GetRenderVertexCount());
    ASSERT_GE(cloth.GetRenderIndices().size(), 18u);
    // Torn vertices are drawn through their render vertices (8 and 9), the others as they are.
    const uint16_t expected[6] = {8, 9, 5, 0, 3, 9};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], cloth.GetRenderIndices()[12 + i]) << i;
    // The torn vertices take their parents' texture coordinates.
    EXPECT_EQ(cloth.GetUv0()[1].x, cloth.GetUv0()[8].x);
    // The values compared are 0.5 for x and 1 for y, so an entry left at zero would not pass.
    EXPECT_EQ(cloth.GetUv0()[2].y, cloth.GetUv0()[9].y);
}

TEST_F(ClothWorld, TearHeadroomStopsAtSixteenBitIndices)
{
    // 40000 welded vertices: doubling would give 80000, beyond what 16-bit indices name.
    InteractiveCloth& cloth = MakeCloth(MakeGrid(200, 0.01f), Vector3f::zero, 0.5f);
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    // The grid has 200 x 200 points and no duplicates, so welding keeps them all.
    EXPECT_EQ(40000u, cloth.GetSyncedVertexCount());
    EXPECT_EQ(kMaxClothVertices, cloth.GetVertices().size());
    EXPECT_EQ(kMaxClothVertices, cloth.GetNormals().size());
    Cloth& base = cloth;
    // The parent list is held to the same limit as positions and normals. All three are indexed by
    // simulation vertex and have to offer the same room.
    EXPECT_EQ(kMaxClothVertices, (base.*ClothReceiveBuffers::ParentIndices()).size());
    // The headroom holds zeros until the kit writes there.
    const dynamic_array<Vector3f> vertices = cloth.GetVertices();
    // An ASSERT ends the test at the first wrong entry, where an EXPECT could print thousands of
    // messages.
    for (size_t i = 40000; i < vertices.size(); ++i)
        ASSERT_EQ(Vector3f::zero, vertices[i]) << i;
}

TEST_F(ClothWorld, TearFactorChangesRecreateOnlyAcrossZero)
{
    InteractiveCloth& cloth = MakeCloth(MakeGrid(3, 0.5f), Vector3f::zero, 0.5f);
    NxCloth* first = cloth.GetKitCloth();
    ASSERT_NE(nullptr, first);
    // Both 0.5 and 2 are above zero, so the live cloth takes the new factor, 2 + 1 = 3, and the
    // pointer stays the same.
    cloth.SetTearFactor(2.0f);
    EXPECT_EQ(first, cloth.GetKitCloth());
    EXPECT_FLOAT_EQ(3.0f, cloth.GetKitCloth()->getTearFactor());
    // At zero the cloth is no longer tearable and its buffers shrink to the 9 grid vertices. The
    // test looks at the flag and the sizes and not at the pointer, because a new cloth may be
    // given the old one's address.
    cloth.SetTearFactor(0.0f);
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_TEARABLE);
    EXPECT_EQ(9u, cloth.GetVertices().size());
    // Density: the kit's own value keeps the cloth, another one makes it again.
    const uint32_t before = GetDynamicsScene()->getNbCloths();
    cloth.SetDensity(cloth.GetKitCloth()->getDensity());
    cloth.SetDensity(2.0f);
    EXPECT_FLOAT_EQ(2.0f, cloth.GetKitCloth()->getDensity());
    // Making the cloth again has to release the old one, or the scene would hold one cloth more
    // than before.
    EXPECT_EQ(before, GetDynamicsScene()->getNbCloths());
}

TEST_F(ClothWorld, SettersClampWithTheirMessages)
{
    InteractiveCloth& cloth = MakeCloth(MakeGrid(3, 0.5f));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    // `stored` is what the getter returns after the clamp. A null `message` marks a value in
    // range, which must log nothing at all.
    struct Case
    {
        const char* name;
        std::function<void(float)> set;
        std::function<float()> get;
        float value;
        const char* message;
        float stored;
    };
    // The same object seen as its base class: setters called through `base` come from Cloth, and
    // both names change one kit cloth.
    Cloth& base = cloth;
    // Bending and damping at 0 switch their kit flags off; above 0 on.
    base.SetBendingStiffness(0.5f);
    EXPECT_NE(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_BENDING);
    EXPECT_FLOAT_EQ(0.5f, cloth.GetKitCloth()->getBendingStiffness());
    base.SetBendingStiffness(0.0f);
    EXPECT_EQ(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_BENDING);
    base.SetUseGravity(false);
    EXPECT_EQ(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_GRAVITY);
    base.SetSelfCollision(true);
    EXPECT_NE(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_SELFCOLLISION);
    base.SetThickness(0.05f);
    EXPECT_FLOAT_EQ(0.05f, cloth.GetKitCloth()->getThickness());
    // One thickness drives both kit values.
    EXPECT_FLOAT_EQ(0.05f, cloth.GetKitCloth()->getSelfCollisionThickness());
    // The cases run in order on a single cloth, and each one leaves its clamped value behind.
    // Where a value has to be greater than 0, passing 0 already logs the message, though 0 is also
    // what is stored.
    const Case cases[] = {
        {"bending below", [&](float v) { base.SetBendingStiffness(v); }, [&] { return base.GetBendingStiffness(); }, -1.0f,
         "value must be greater than or equal to 0", 0.0f},
        {"bending above", [&](float v) { base.SetBendingStiffness(v); }, [&] { return base.GetBendingStiffness(); }, 2.0f,
         "value must be smaller than or equal to 1", 1.0f},
        {"stretching zero", [&](float v) { base.SetStretchingStiffness(v); },
         [&] { return base.GetStretchingStiffness(); }, 0.0f, "value must be greater than 0", 0.0f},
        {"stretching above", [&](float v) { base.SetStretchingStiffness(v); },
         [&] { return base.GetStretchingStiffness(); }, 1.5f, "value must be smaller than or equal to 1", 1.0f},
        {"damping below", [&](float v) { base.SetDamping(v); }, [&] { return base.GetDamping(); }, -0.1f,
         "value must be greater than or equal to 0", 0.0f},
        {"damping in range", [&](float v) { base.SetDamping(v); }, [&] { return base.GetDamping(); }, 0.25f, nullptr,
         0.25f},
        {"thickness zero", [&](float v) { base.SetThickness(v); }, [&] { return base.GetThickness(); }, 0.0f,
         "value must be greater than 0", 0.0f},
        {"friction above", [&](float v) { cloth.SetFriction(v); }, [&] { return cloth.GetFriction(); }, 3.0f,
         "value must be smaller than or equal to 1", 1.0f},
        {"pressure below", [&](float v) { cloth.SetPressure(v); }, [&] { return cloth.GetPressure(); }, -1.0f,
         "value must be greater than or equal to 0", 0.0f},
        {"collision response below", [&](float v) { cloth.SetCollisionResponse(v); },
         [&] { return cloth.GetCollisionResponse(); }, -1.0f, "value must be greater than or equal to 0", 0.0f},
        {"tear factor below", [&](float v) { cloth.SetTearFactor(v); }, [&] { return cloth.GetTearFactor(); }, -1.0f,
         "value must be greater than or equal to 0", 0.0f},
        {"attachment tear below", [&](float v) { cloth.SetAttachmentTearFactor(v); },
         [&] { return cloth.GetAttachmentTearFactor(); }, -1.0f, "value must be greater than or equal to 0", 0.0f},
        {"attachment response above", [&](float v) { cloth.SetAttachmentResponse(v); },
         [&] { return cloth.GetAttachmentResponse(); }, 1.25f, "value must be smaller than or equal to 1", 1.0f},
        // Last: the kit refuses a density of 0 (reported too), so the cloth is gone afterwards.
        {"density below", [&](float v) { cloth.SetDensity(v); }, [&] { return cloth.GetDensity(); }, -2.0f,
         "value must be greater than 0", 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps the counts below free of earlier messages.
        LogCapture log(LogCapture::kQuietConsole);
        c.set(c.value);
        // The comparison is exact: the clamped results are 0 or 1, and 0.25 has no rounding error
        // as a float.
        EXPECT_EQ(c.stored, c.get());
        if (c.message != nullptr)
        {
            EXPECT_EQ(1, log.Count(c.message)) << log.Text();
            // At least one error and not exactly one, since the density case brings a second
            // report from the kit.
            EXPECT_GE(log.Count(LogType::Error), 1);
        }
        else
            EXPECT_EQ(0, log.Count()) << log.Text();
    }
}

TEST_F(ClothWorld, OnlyChangesMarkTheClothDirty)
{
    InteractiveCloth& cloth = MakeCloth(MakeGrid(3, 0.5f));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    // Creation and the setters before it may leave the cloth dirty. FixedUpdate hands the changes
    // over and clears the mark, which gives a known start.
    cloth.FixedUpdate();
    EXPECT_FALSE(cloth.IsDirty());
    // Writing back the value just read must not count as a change, or the next FixedUpdate would
    // wake a sleeping cloth for nothing.
    cloth.SetFriction(cloth.GetFriction());
    cloth.SetThickness(cloth.GetThickness());
    cloth.SetExternalAcceleration(cloth.GetExternalAcceleration());
    EXPECT_FALSE(cloth.IsDirty());
    cloth.GetKitCloth()->putToSleep();
    cloth.FixedUpdate();
    // Nothing changed: the cloth is not woken.
    EXPECT_TRUE(cloth.GetKitCloth()->isSleeping());
    // NaN compares unequal even to itself, so setting it counts as a change every time, including
    // the second time with the same value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    cloth.SetRandomAcceleration(Vector3f(nan, 0, 0));
    EXPECT_TRUE(cloth.IsDirty());
    cloth.FixedUpdate();
    EXPECT_FALSE(cloth.IsDirty());
    cloth.SetRandomAcceleration(Vector3f(nan, 0, 0));
    EXPECT_TRUE(cloth.IsDirty());
    cloth.SetRandomAcceleration(Vector3f::zero);
    cloth.SetFriction(0.25f);
    cloth.FixedUpdate();
    // Counterpart of the sleeping check above: with changes pending, the cloth is awake after
    // FixedUpdate.
    EXPECT_FALSE(cloth.GetKitCloth()->isSleeping());
}

// Disabling the component and suspending the cloth each add one to a shared count. The cloth runs
// again only when the count is back at 0, so neither request can undo the other.
TEST_F(ClothWorld, PauseRequestsAreCounted)
{
    InteractiveCloth& cloth = MakeCloth(MakeGrid(3, 0.5f));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(0, cloth.GetSuspendCount());
    cloth.SetEnabled(false);
    cloth.SetSuspended(true);
    EXPECT_EQ(2, cloth.GetSuspendCount());
    // Masking with both bits and comparing with the whole mask requires both to be set. A test for
    // non-zero would pass with just one of them.
    const uint32_t paused = NX_CLF_STATIC | NX_CLF_DISABLE_COLLISION;
    EXPECT_TRUE(cloth.GetKitCloth()->isSleeping());
    EXPECT_EQ(paused, cloth.GetKitCloth()->getFlags() & paused);
    // One request is withdrawn, from 2 to 1, and the suspension still holds the cloth.
    cloth.SetEnabled(true);
    EXPECT_EQ(1, cloth.GetSuspendCount());
    EXPECT_TRUE(cloth.GetKitCloth()->isSleeping());
    EXPECT_EQ(paused, cloth.GetKitCloth()->getFlags() & paused);
    // Enabling twice counts once.
    cloth.SetEnabled(true);
    EXPECT_EQ(1, cloth.GetSuspendCount());
    cloth.SetSuspended(false);
    EXPECT_EQ(0, cloth.GetSuspendCount());
    EXPECT_FALSE(cloth.GetKitCloth()->isSleeping());
    EXPECT_EQ(0u, cloth.GetKitCloth()->getFlags() & paused);
    // A paused cloth stays where it is.
    cloth.SetSuspended(true);
    const Vector3f before = Centroid(cloth);
    Step(10);
    // Compared without tolerance, because a paused cloth must not drift at all.
    EXPECT_EQ(before, Centroid(cloth));
    cloth.SetSuspended(false);
    Step(10);
    // The bound is loose on purpose: it shows that the cloth moves again, not how fast it falls.
    EXPECT_LT(Centroid(cloth).y, before.y - 0.05f);
}

TEST_F(ClothWorld, RandomAccelerationRepeatsAfterEveryLevelLoad)
{
    InteractiveCloth& cloth = MakeCloth(MakeGrid(3, 0.5f));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    cloth.SetRandomAcceleration(Vector3f(1.0f, 1.0f, 1.0f));
    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE(load);
        // The level load callback restarts the random sequence, so both passes must draw the same
        // three values. Without the restart the second pass would carry on from where the first
        // one stopped.
        GetGlobalCallbacks().afterLevelLoad.Invoke();
        cloth.FixedUpdate();
        const NxVec3 a = cloth.GetKitCloth()->getExternalAcceleration();
        EXPECT_FLOAT_EQ(-0.36196756f, a.x);
        EXPECT_FLOAT_EQ(-0.54852533f, a.y);
        EXPECT_FLOAT_EQ(-0.99936914f, a.z);
        cloth.FixedUpdate();
        // A second FixedUpdate draws again, so the acceleration changes from step to step within a
        // level.
        EXPECT_NE(a.x, cloth.GetKitCloth()->getExternalAcceleration().x);
    }
    // The external acceleration is added as it is.
    cloth.SetRandomAcceleration(Vector3f::zero);
    // The random part was set to zero first, since it would otherwise be mixed into the sum and y
    // would not be 3.
    cloth.SetExternalAcceleration(Vector3f(0.0f, 3.0f, 0.0f));
    cloth.FixedUpdate();
    EXPECT_FLOAT_EQ(3.0f, cloth.GetKitCloth()->getExternalAcceleration().y);
}

TEST_F(ClothWorld, AFreeClothFallsLikeABody)
{
    InteractiveCloth& cloth = MakeCloth(MakeGrid(5, 0.25f), Vector3f(0.0f, 20.0f, 0.0f));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    // The ball starts at the cloth's height but well to the side. The cloth covers x from 0 to 1
    // and the ball is at 5, so they do not meet while falling.
    GameObject& ball = MakeObject("Ball", Vector3f(5.0f, 20.0f, 0.0f));
    Add<SphereCollider>(ball);
    Add<Rigidbody>(ball);
    const float clothStart = Centroid(cloth).y;
    Step(40);
    const float bodyDrop = 20.0f - TransformOf(ball).GetPosition().y;
    const float clothDrop = clothStart - Centroid(cloth).y;
    // Without this check the comparison below would also pass if neither of them moved. The
    // tolerance is relative: a drop of 3 allows a difference of 0.15.
    ASSERT_GT(bodyDrop, 1.0f);
    EXPECT_NEAR(bodyDrop, clothDrop, 0.05f * bodyDrop);
    // Results arrived: the counter says how many vertices the kit wrote.
    EXPECT_EQ(25u, cloth.GetKitVertexCounter());
}

TEST_F(ClothWorld, AttachedEdgeHoldsWhileTheRestHangs)
{
    // A grid from x 0 to 1 at height 5; a static box round its x = 0 edge.
    GameObject& post = MakeObject("Post", Vector3f(0.0f, 5.0f, 0.5f));
    BoxCollider& box = Add<BoxCollider>(post);
    // Centred on z = 0.5, the box covers x from -0.05 to 0.05 and z from -0.1 to 1.1. That takes
    // in the five vertices of the x = 0 edge and leaves out the next column at x = 0.25.
    box.SetSize(Vector3f(0.1f, 0.1f, 1.2f));
    GameObject& object = MakeObject("Cloth", Vector3f(0.0f, 5.0f, 0.0f));
    InteractiveCloth& cloth = Add<InteractiveCloth>(object);
    ClothAttachment attachment;
    attachment.m_Collider = &box;
    // The attachment is listed before the mesh is set, so it is already there when the kit cloth
    // is made. This is the path a stored attachment takes, as opposed to calling AttachToCollider
    // on a live cloth.
    cloth.GetAttachedColliders().push_back(attachment);
    // A missing collider is skipped.
    cloth.GetAttachedColliders().push_back(ClothAttachment());
    cloth.SetMesh(PPtr<Mesh>(Keep(MakeGrid(5, 0.25f))));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    Step(60);
    const dynamic_array<Vector3f> vertices = cloth.GetVertices();
    // In a grid of 5, vertex z * 5 is on the attached edge x = 0 and z * 5 + 4 on the far edge x =
    // 1.
    for (int z = 0; z < 5; ++z)
    {
        EXPECT_NEAR(5.0f, vertices[z * 5].y, 1e-3f) << z;
        EXPECT_NEAR(0.0f, vertices[z * 5].x, 1e-3f) << z;
        // The far edge hangs below the post, held by the cloth.
        EXPECT_LT(vertices[z * 5 + 4].y, 4.5f) << z;
        // The cloth is 1 long, so hanging straight down from 5 its far edge is near 4. The limits
        // 3.5 and 4.5 leave room for stretching and swinging.
        EXPECT_GT(vertices[z * 5 + 4].y, 3.5f) << z;
    }
    // Detaching lets the whole cloth fall.
    cloth.DetachFromCollider(&box);
    Step(30);
    // Vertex 0 was held at 5 until now, so a height below 4 means that the attachment let go.
    EXPECT_LT(cloth.GetVertices()[0].y, 4.0f);
}

// A low stretching stiffness, a small tear factor and a strong downward pull on a held cloth make
// it stretch until it tears.
TEST_F(ClothWorld, StretchedClothTearsAndLosesItsPressure)
{
    GameObject& post = MakeObject("Post", Vector3f(0.0f, 5.0f, 0.5f));
    BoxCollider& box = Add<BoxCollider>(post);
    box.SetSize(Vector3f(0.1f, 0.1f, 1.2f));
    GameObject& object = MakeObject("Cloth", Vector3f(0.0f, 5.0f, 0.0f));
    InteractiveCloth& cloth = Add<InteractiveCloth>(object);
    // The factor becomes 1.1 in the kit. It is set before the mesh, so the cloth is tearable and
    // has room for torn vertices from its creation.
    cloth.SetTearFactor(0.1f);
    cloth.SetStretchingStiffness(0.2f);
    cloth.SetPressure(1.0f);
    cloth.SetMesh(PPtr<Mesh>(Keep(MakeGrid(5, 0.25f))));
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_NE(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_PRESSURE);
    cloth.AttachToCollider(&box, false, false);
    cloth.SetExternalAcceleration(Vector3f(0.0f, -400.0f, 0.0f));
    EXPECT_FALSE(cloth.GetIsTeared());
    // The loop stops at the first tear, and 60 steps bound the wait. A cloth that never tears ends
    // the loop too and fails the check after it.
    for (int i = 0; i < 60 && !cloth.GetIsTeared(); ++i)
    {
        cloth.FixedUpdate();
        Step(1);
    }
    // The last step ran after the last FixedUpdate, so one more lets the component react to what
    // that step wrote before the flags are checked.
    cloth.FixedUpdate();
    EXPECT_TRUE(cloth.GetIsTeared());
    EXPECT_GT(cloth.GetKitVertexCounter(), 25u);
    // A torn cloth no longer encloses a volume, so the pressure flag is dropped.
    EXPECT_EQ(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_PRESSURE);
    // Pressure asked for after tearing is stored, the flag stays off.
    cloth.SetPressure(2.0f);
    EXPECT_EQ(2.0f, cloth.GetPressure());
    EXPECT_EQ(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_PRESSURE);
    // Torn vertices join the render buffers, with their parents' texture coordinates.
    const uint32_t synced = cloth.GetSyncedVertexCount();
    // Both numbers are read before the render pass: the counter is what the kit has written, the
    // synced count is what the component has taken over. UpdateRenderBuffers brings the second up
    // to the first.
    const uint32_t counter = cloth.GetKitVertexCounter();
    cloth.UpdateRenderBuffers();
    EXPECT_EQ(counter, cloth.GetSyncedVertexCount());
    EXPECT_EQ(counter, cloth.GetRenderVertexCount());
    ASSERT_GE(cloth.GetUv0().size(), counter);
    // Confirms that there really were torn vertices left for the render pass to take in. Had the
    // two been equal, the checks above would say nothing about tearing.
    EXPECT_GT(counter, synced);
}

TEST_F(ClothWorld, AClothLandsOnAMeshColliderInsteadOfPassingThrough)
{
    // A triangle-mesh floor (two triangles over x, z in -1..3) at height 2.
    GameObject& floor = MakeObject("Floor", Vector3f(-1.0f, 2.0f, -1.0f));
    MeshCollider& collider = Add<MeshCollider>(floor);
    // Two points a side, 4 apart, make a single cell from -1 to 3. The cloth spans 0 to 1 and so
    // comes down well inside it, away from the borders.
    collider.SetSharedMesh(PPtr<Mesh>(Keep(MakeGrid(2, 4.0f))));
    InteractiveCloth& cloth = MakeCloth(MakeGrid(5, 0.25f), Vector3f(0.0f, 5.0f, 0.0f));
    cloth.SetThickness(0.05f);
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    Step(100);
    const dynamic_array<Vector3f> vertices = cloth.GetVertices();
    for (uint32_t i = 0; i < cloth.GetSyncedVertexCount(); ++i)
    {
        // A thickness of 0.05 keeps the cloth near 2.05. The lower limit allows an error of 0.01,
        // and the upper one shows that the cloth has come down from 5.
        EXPECT_GE(vertices[i].y, 2.04f) << i;
        EXPECT_LE(vertices[i].y, 2.2f) << i;
    }
}

TEST_F(ClothWorld, CollisionResponseHandsTheClothsPushToTheRigidbody)
{
    for (float response : {0.0f, 1.0f})
    {
        SCOPED_TRACE(response);
        // A box without gravity under the cloth, its top at 4.5.
        GameObject& crate = MakeObject("Crate", Vector3f(0.5f, 4.0f, 0.5f));
        Add<BoxCollider>(crate).SetSize(Vector3f(2.0f, 1.0f, 2.0f));
        Rigidbody& body = Add<Rigidbody>(crate);
        // Without gravity the cloth is the only thing that can move the crate, so any velocity
        // comes from its push.
        body.SetUseGravity(false);
        InteractiveCloth& cloth = MakeCloth(MakeGrid(5, 0.25f), Vector3f(0.0f, 5.0f, 0.0f));
        cloth.SetThickness(0.05f);
        cloth.SetCollisionResponse(response);
        ASSERT_NE(nullptr, cloth.GetKitCloth());
        // The two-way flag follows the response: 0 leaves it off, anything above switches it on.
        EXPECT_EQ(response > 0.0f, (cloth.GetKitCloth()->getFlags() & NX_CLF_COLLISION_TWOWAY) != 0);
        Step(40);
        // Measured from the crate's present height because the crate may have been pushed down.
        // Its top is 0.5 above its centre, so 0.45 still means that the cloth rests on it.
        EXPECT_GT(Centroid(cloth).y, TransformOf(crate).GetPosition().y + 0.45f);
        if (response > 0.0f)
        {
            EXPECT_LT(body.GetVelocity().y, -1e-3f);
            EXPECT_LT(TransformOf(crate).GetPosition().y, 4.0f - 1e-3f);
        }
        else
        {
            // Exact zeros, as a one-way cloth must not disturb the body even slightly.
            EXPECT_EQ(0.0f, body.GetVelocity().y);
            EXPECT_EQ(4.0f, TransformOf(crate).GetPosition().y);
        }
        // Both passes build at the same place, so the crate and the cloth must go before the next
        // pair is made. Left standing, they would collide with it.
        DestroyObjectHighLevel(&crate);
        DestroyObjectHighLevel(&cloth.GetGameObject());
    }
}

TEST_F(ClothWorld, ATwoWayAttachmentPullsItsRigidbody)
{
    for (bool twoWay : {false, true})
    {
        SCOPED_TRACE(twoWay);
        // A bar without gravity along the cloth's x = 0 edge.
        GameObject& bar = MakeObject("Bar", Vector3f(0.0f, 5.0f, 0.5f));
        BoxCollider& box = Add<BoxCollider>(bar);
        box.SetSize(Vector3f(0.1f, 0.1f, 1.2f));
        Rigidbody& body = Add<Rigidbody>(bar);
        // With gravity off the bar would hang still by itself, so a downward motion can come only
        // from the cloth's weight.
        body.SetUseGravity(false);
        InteractiveCloth& cloth = MakeCloth(MakeGrid(5, 0.25f), Vector3f(0.0f, 5.0f, 0.0f));
        cloth.SetThickness(0.05f);
        cloth.SetAttachmentResponse(1.0f);
        ASSERT_NE(nullptr, cloth.GetKitCloth());
        // The last argument selects the two-way attachment. The attachment response of 1 set above
        // has an effect on the bar in that case alone.
        cloth.AttachToCollider(&box, false, twoWay);
        Step(40);
        if (twoWay)
        {
            EXPECT_LT(body.GetVelocity().y, -1e-3f);
            EXPECT_LT(TransformOf(bar).GetPosition().y, 5.0f - 1e-3f);
        }
        else
        {
            EXPECT_EQ(0.0f, body.GetVelocity().y);
            EXPECT_EQ(5.0f, TransformOf(bar).GetPosition().y);
        }
        DestroyObjectHighLevel(&bar);
        DestroyObjectHighLevel(&cloth.GetGameObject());
    }
}

TEST_F(ClothWorld, MissingMeshOrNormals)
{
    GameObject& object = MakeObject("Cloth");
    InteractiveCloth& cloth = Add<InteractiveCloth>(object);
    // Without a mesh there is nothing to simulate, so the component exists with no kit cloth and
    // no vertices.
    EXPECT_EQ(nullptr, cloth.GetKitCloth());
    EXPECT_EQ(0u, cloth.GetSyncedVertexCount());
    LogCapture log(LogCapture::kQuietConsole);
    cloth.SetMesh(PPtr<Mesh>(Keep(MakeGrid(3, 0.5f, false))));
    EXPECT_EQ(1, log.Count("Cloth simulation requires normals!")) << log.Text();
    // Missing normals are reported once but do not prevent the cloth from being made. Its normals
    // are then zero until a step writes them.
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    for (const Vector3f& n : cloth.GetNormals())
        EXPECT_EQ(Vector3f::zero, n);
    // Setting the same mesh again changes nothing.
    NxCloth* kit = cloth.GetKitCloth();
    cloth.SetMesh(cloth.GetMesh());
    EXPECT_EQ(kit, cloth.GetKitCloth());
}

namespace
{
// A stored interactive cloth whose attachment count may claim more elements than it holds.
struct StoredInteractiveCloth
{
    PPtr<GameObject> gameObject;
    // The number of elements really written is kept apart from the number claimed, so a case can
    // store a count that the bytes do not back up.
    int32_t storedElements = 2;
    int32_t claimedElements = 2;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        uint8_t enabled = 1;
        float bending = 0.5f, stretching = 0.75f, damping = 0.1f, thickness = 0.05f;
        bool gravity = false, self = true;
        Vector3f external(0, 1, 0), random(2, 0, 0);
        PPtr<Mesh> mesh;
        float friction = 0.25f, density = 3.0f, pressure = 0.5f, response = 0.125f, attachmentTear = 0.75f,
              attachmentResponse = 0.5f, tear = 1.5f;
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        // The lone byte here and the two flags further down are each followed by Align, so that
        // the next field starts at an aligned offset. The reader expects the same padding, and
        // dropping a call would shift every field after it.
        transfer.Align();
        transfer.Transfer(bending, "m_BendingStiffness");
        transfer.Transfer(stretching, "m_StretchingStiffness");
        transfer.Transfer(damping, "m_Damping");
        transfer.Transfer(thickness, "m_Thickness");
        transfer.Transfer(gravity, "m_UseGravity");
        transfer.Transfer(self, "m_SelfCollision");
        transfer.Align();
        transfer.Transfer(external, "m_ExternalAcceleration");
        transfer.Transfer(random, "m_RandomAcceleration");
        transfer.Transfer(mesh, "m_Mesh");
        transfer.Transfer(friction, "m_Friction");
        transfer.Transfer(density, "m_Density");
        transfer.Transfer(pressure, "m_Pressure");
        transfer.Transfer(response, "m_CollisionResponse");
        transfer.Transfer(attachmentTear, "m_AttachmentTearFactor");
        transfer.Transfer(attachmentResponse, "m_AttachmentResponse");
        transfer.Transfer(tear, "m_TearFactor");
        // The type tree needs a real attachment list to describe the array and its elements. The
        // data writer skips this branch and writes the count and the elements by hand, which is
        // what lets the two disagree.
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
        {
            std::vector<ClothAttachment> list;
            transfer.Transfer(list, "m_AttachedColliders");
            return;
        }
        int32_t count = claimedElements;
        transfer.Transfer(count, "size");
        for (int32_t i = 0; i < storedElements; ++i)
        {
            int32_t fileID = 0, pathID = 0;
            // Odd elements are two-way and even ones are not, so the test can tell from the first
            // two whether elements are read at the right offsets. An element takes 4 + 4 + 1 + 1 =
            // 10 bytes, with no padding between elements.
            bool twoWay = (i % 2) == 1, tearable = true;
            transfer.Transfer(fileID, "m_FileID");
            transfer.Transfer(pathID, "m_PathID");
            transfer.Transfer(twoWay, "m_TwoWayInteraction");
            transfer.Transfer(tearable, "m_Tearable");
        }
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "InteractiveCloth", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};
} // namespace

TEST(ClothFile, StoredFieldsAndAttachmentsBoundedByTheBytesLeft)
{
    struct Case
    {
        int32_t stored, claimed;
        size_t expected;
    };
    // 25 stored elements are 250 bytes: a claim of 40 fits the bytes at one byte an element but not
    // at ten, and is refused.
    for (bool typeTrees : {false, true})
    for (const Case& c : {Case{2, 2, 2}, Case{25, 25, 25}, Case{25, 40, 0}, Case{0, 0x7FFFFFFF, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.claimed << (typeTrees ? " with type trees" : " without type trees"));
        ScopedDataFiles data;
        const std::string path = data.Path("level");
        StoredInteractiveCloth stored;
        stored.storedElements = c.stored;
        stored.claimedElements = c.claimed;
        SerializedFileWriterOptions options;
        // The same cases run with and without type trees in the file, so the bound on the count
        // has to hold either way.
        options.typeTrees = typeTrees;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(1, ClassID_InteractiveCloth, stored));
        ASSERT_TRUE(writer.WriteToFile(path));
        LogCapture log(LogCapture::kQuietConsole);
        InteractiveCloth* cloth = dynamic_cast<InteractiveCloth*>(
            Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
        ASSERT_NE(nullptr, cloth);
        ASSERT_EQ(c.expected, cloth->GetAttachedColliders().size());
        // Picks out the refused counts. They must leave an error in the log and an empty list, not
        // a shortened one: of 40 claimed elements needing 400 bytes, the 25 present are not kept.
        if (c.expected == 0 && c.claimed != 0)
        {
            EXPECT_GE(log.Count(LogType::Error), 1) << log.Text();
        }
        EXPECT_FLOAT_EQ(0.5f, cloth->GetBendingStiffness());
        EXPECT_FLOAT_EQ(0.75f, cloth->GetStretchingStiffness());
        EXPECT_FALSE(cloth->GetUseGravity());
        EXPECT_TRUE(cloth->GetSelfCollision());
        EXPECT_EQ(Vector3f(2, 0, 0), cloth->GetRandomAcceleration());
        EXPECT_FLOAT_EQ(3.0f, cloth->GetDensity());
        if (c.expected == (size_t)c.claimed)
        {
            // Everything up to the attachments came through unchanged.
            EXPECT_FLOAT_EQ(0.25f, cloth->GetFriction());
            EXPECT_FLOAT_EQ(1.5f, cloth->GetTearFactor());
            EXPECT_FLOAT_EQ(0.5f, cloth->GetAttachmentResponse());
            // Guards the access to element 1, since the expected list may be shorter than that.
            if (c.expected >= 2)
            {
                EXPECT_FALSE(cloth->GetAttachedColliders()[0].m_TwoWayInteraction);
                EXPECT_TRUE(cloth->GetAttachedColliders()[1].m_TwoWayInteraction);
                EXPECT_TRUE(cloth->GetAttachedColliders()[1].m_Tearable);
            }
        }
        // Without a game object there is no kit cloth.
        EXPECT_EQ(nullptr, cloth->GetKitCloth());
        // No game object owns the cloth, so each pass deletes its own before the data files go.
        DeleteObjectInternal(cloth);
    }
}

// Here the component's own transfer code does the writing, so this checks that its writing and
// reading agree with each other, without the hand-made layout used above.
TEST(ClothFile, AnInteractiveClothWrittenByItsOwnTransferReadsBack)
{
    ScopedDataFiles data;
    const std::string path = data.Path("level");
    InteractiveCloth* original = NewObject<InteractiveCloth>();
    original->Reset();
    original->SetFriction(0.125f);
    original->SetPressure(2.0f);
    original->SetAttachmentTearFactor(1.25f);
    original->SetExternalAcceleration(Vector3f(1, 2, 3));
    ClothAttachment attachment;
    // One flag is set and the other left false, so the checks at the end would notice if the two
    // were swapped.
    attachment.m_TwoWayInteraction = true;
    original->GetAttachedColliders().push_back(attachment);
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, ClassID_InteractiveCloth, *original));
    ASSERT_TRUE(writer.WriteToFile(path));
    // Deleted before loading, so the values below cannot come from the original object.
    DeleteObjectInternal(original);
    InteractiveCloth* cloth =
        dynamic_cast<InteractiveCloth*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
    ASSERT_NE(nullptr, cloth);
    EXPECT_FLOAT_EQ(0.125f, cloth->GetFriction());
    EXPECT_FLOAT_EQ(2.0f, cloth->GetPressure());
    EXPECT_FLOAT_EQ(1.25f, cloth->GetAttachmentTearFactor());
    EXPECT_EQ(Vector3f(1, 2, 3), cloth->GetExternalAcceleration());
    // The attachment names no collider, and it still has to survive the round trip as an element
    // of the list.
    ASSERT_EQ(1u, cloth->GetAttachedColliders().size());
    EXPECT_TRUE(cloth->GetAttachedColliders()[0].m_TwoWayInteraction);
    EXPECT_FALSE(cloth->GetAttachedColliders()[0].m_Tearable);
    DeleteObjectInternal(cloth);
}
