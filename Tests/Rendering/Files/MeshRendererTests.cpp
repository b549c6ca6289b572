// The mesh renderer: how it follows its mesh (messages, destruction), its local bounds, the copy it
// draws under non-uniform scale, and how runs of queued draws become static batches, dynamic
// batches or single draws, seen by a device that records the calls it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Support/LogCapture.h"
#include "Support/MathNear.h"
#include "Support/TestGameObjects.h"
#include "Support/TestMeshRenderers.h"

namespace
{
// Every batching call and every single draw (a world matrix set outside a batch), in order.
class RecordingDevice : public GfxNullDevice
{
public:
    // Records the transform type and then forwards to the null device. The batching overrides
    // below record without forwarding.
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int32_t type) override
    {
        calls.push_back("draw type " + std::to_string(type));
        GfxNullDevice::SetWorldMatrixAndType(matrix, type);
    }
    void BeginStaticBatching(const VertexChannelBindings&, PrimitiveKind primitive) override
    {
        calls.push_back("static begin " + std::to_string((int)primitive));
    }
    // Only the index count is kept, which is enough to tell how much of the mesh each renderer
    // contributed.
    void StaticBatchMesh(uint32_t, uint32_t, const IndexUploadData&, uint32_t, uint32_t indexCount) override
    {
        calls.push_back("static mesh " + std::to_string(indexCount));
    }
    void EndStaticBatching(VBO&, const Matrix4x4f&, int32_t type) override
    {
        calls.push_back("static end type " + std::to_string(type));
    }
    // The two limits are logged because they show what the batcher summed up over the run.
    // Returning true accepts the batch, so the refusal path is not exercised here.
    bool BeginDynamicBatching(const VertexChannelBindings&, uint32_t, uint32_t maxVertices, uint32_t maxIndices,
                              PrimitiveKind primitive) override
    {
        calls.push_back("dynamic begin " + std::to_string(maxVertices) + " " + std::to_string(maxIndices) + " " +
                        std::to_string((int)primitive));
        return true;
    }
    int32_t DynamicBatchMesh(const Matrix4x4f&, const VertexUploadData&, uint32_t, uint32_t vertexCount,
                             const IndexUploadData&, uint32_t, uint32_t) override
    {
        calls.push_back("dynamic mesh");
        return (int32_t)vertexCount;
    }
    void EndDynamicBatching(int32_t type) override { calls.push_back("dynamic end type " + std::to_string(type)); }
    // Fences are numbered from 1. GetNextCpuFence foretells the number without using it up: with
    // fences at 0 it answers 1, and the next insert returns 1.
    uint32_t InsertCpuFence() override { return ++fences; }
    uint32_t GetNextCpuFence() override { return fences + 1; }

    // Batch clears this list before each run, while fences keeps counting through the test; a new
    // fixture starts both afresh.
    std::vector<std::string> calls;
    uint32_t fences = 0;
};

// Owns the device and whatever the helpers create. A test that creates an object itself adds it to
// m_Objects or m_Meshes, and one that deletes a listed object has to take it off the list first.
class MeshRendererTest : public ::testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&m_Device); }
    void TearDown() override
    {
        // Renderers go before the meshes they point to, and the pending scene updates run while
        // the device is still installed. The device is unset last, before m_Device is destroyed
        // with the fixture.
        for (GameObject* object : m_Objects)
            DeleteGameObjectTree(object);
        for (Mesh* mesh : m_Meshes)
            DeleteObjectInternal(mesh);
        Renderer::ProcessPendingSceneUpdates();
        SetGfxDevice(nullptr);
    }

    // A mesh of vertexCount vertices on a line and one sub-mesh per entry of topologies, each
    // naming indexCount indices spread over all the vertices; normals and uvs when asked.
    Mesh* MakeMesh(uint32_t vertexCount, std::vector<int32_t> topologies, uint32_t indexCount, bool normalsAndUv = false)
    {
        Mesh* mesh = NewObject<Mesh>();
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uv;
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            // x runs from 0 to vertexCount - 1 and y cycles through 0, 1, 2. Four vertices give
            // (0,0), (1,1), (2,2), (3,0), a box centred on (1.5, 1, 0).
            positions.push_back(Vector3f((float)i, (float)(i % 3), 0));
            normals.push_back(Vector3f(0, 0, 1));
            uv.push_back(Vector2f(0, 0));
        }
        EXPECT_TRUE(mesh->SetVertices(positions.data(), vertexCount));
        if (normalsAndUv)
        {
            EXPECT_TRUE(mesh->SetNormals(normals.data(), vertexCount));
            EXPECT_TRUE(mesh->SetUv(0, uv.data(), vertexCount));
        }
        // The count is set first so that each sub-mesh index used in the loop is in range.
        mesh->SetSubMeshCount((uint32_t)topologies.size());
        for (size_t s = 0; s < topologies.size(); ++s)
        {
            // With 12 vertices and 6 indices the integer division i * 11 / 5 gives 0, 2, 4, 6, 8,
            // 11, so the first and last vertices are both used. A single index is 0, which avoids
            // dividing by zero. vertexCount has to be at least 1.
            std::vector<uint32_t> indices;
            for (uint32_t i = 0; i < indexCount; ++i)
                indices.push_back(indexCount > 1 ? i * (vertexCount - 1) / (indexCount - 1) : 0);
            EXPECT_TRUE(mesh->SetIndices(indices.data(), indexCount, (uint32_t)s, topologies[s]));
        }
        // The fixture deletes the mesh; the returned pointer is only borrowed.
        m_Meshes.push_back(mesh);
        return mesh;
    }

    // The new object is listed for deletion in TearDown. The mesh is not taken over, so several
    // renderers may share one.
    MeshRenderer* MakeRenderer(Mesh* mesh, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject* object = NewGameObject("Drawn");
        GetTransform(*object)->SetLocalScale(scale);
        MeshRenderer* renderer = AttachMeshRenderer(*object, mesh);
        m_Objects.push_back(object);
        return renderer;
    }

    // Queues the renderers in the given order and returns a copy of the calls the device saw. A
    // renderer past the end of types or subsets gets 0. With the same bindings and matrix for all,
    // only mesh, sub-mesh, type and order can split a run.
    std::vector<std::string> Batch(const std::vector<MeshRenderer*>& renderers, const VertexChannelBindings& bindings,
                                   const std::vector<int32_t>& types = {}, const std::vector<int32_t>& subsets = {})
    {
        m_Device.calls.clear();
        DrawCallBatcher batcher;
        Matrix4x4f identity;
        identity.SetIdentity();
        for (size_t i = 0; i < renderers.size(); ++i)
            batcher.Add(*renderers[i], i < subsets.size() ? subsets[i] : 0, &bindings, identity,
                        i < types.size() ? types[i] : 0);
        // The last run is still open after the final Add; without the flush its draws would be
        // missing from the result.
        batcher.Flush();
        return m_Device.calls;
    }

    RecordingDevice m_Device;
    std::vector<GameObject*> m_Objects;
    std::vector<Mesh*> m_Meshes;
};

// Position is always bound, so an empty list means one channel. Colour and normal have targets of
// their own; any other entry has to be a texture coordinate channel, since its distance from
// kVertexChannelTexCoord0 selects the target.
VertexChannelBindings BindChannels(std::initializer_list<int> channels)
{
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    for (int c : channels)
        bindings.Bind(c, c == kVertexChannelColor ? kVertexTargetColor
                         : c == kVertexChannelNormal ? kVertexTargetNormal
                                                     : kVertexTargetTexCoord0 + c - kVertexChannelTexCoord0);
    return bindings;
}

using Calls = std::vector<std::string>;
} // namespace

TEST_F(MeshRendererTest, FollowsItsMeshAndForgetsItWhenTheMeshDies)
{
    Mesh* mesh = MakeMesh(4, {kMeshTopologyTriangles}, 6);
    MeshRenderer* renderer = MakeRenderer(mesh);
    ASSERT_EQ(mesh, renderer->GetCachedMesh());
    EXPECT_EQ((int32_t)mesh->GetInternalMeshID(), renderer->GetShadowCasterSortKey());
    AABB local;
    renderer->GetLocalAABB(local);
    EXPECT_TRUE(VectorsNear(local.GetCenter(), mesh->GetBounds().GetCenter(), 1e-4f));

    // A change of the vertices reaches the renderer: its bounds are recomputed from the new mesh.
    const Vector3f moved[4] = {Vector3f(10, 0, 0), Vector3f(12, 0, 0), Vector3f(12, 2, 0), Vector3f(10, 2, 0)};
    ASSERT_TRUE(mesh->SetVertices(moved, 4));
    EXPECT_TRUE(renderer->IsBoundsDirty());
    // Reading the bounds is what recomputes them and clears the dirty flag. The flag is therefore
    // down before RecalculateBounds, and finding it up afterwards is due to that call alone.
    renderer->GetLocalAABB(local);
    EXPECT_FALSE(renderer->IsBoundsDirty());
    // So does a change of the bounds.
    mesh->RecalculateBounds();
    EXPECT_TRUE(renderer->IsBoundsDirty());
    renderer->GetLocalAABB(local);
    // The moved corners span x 10 to 12 and y 0 to 2, hence the centre (11, 1, 0); the first shape
    // was centred on (1.5, 1, 0).
    EXPECT_TRUE(VectorsNear(local.GetCenter(), Vector3f(11, 1, 0), 1e-4f));

    // The mesh is the only one listed, and TearDown would delete it a second time if it stayed
    // there.
    m_Meshes.clear();
    DeleteObjectInternal(mesh);
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    EXPECT_EQ(nullptr, renderer->GetDrawMesh());
    // Marks the bounds dirty again so that the next read has to compute them without a mesh
    // instead of returning a stored box.
    renderer->BoundsChanged();
    renderer->GetLocalAABB(local);
    EXPECT_TRUE(VectorsNear(local.GetExtent(), Vector3f(0, 0, 0), 1e-4f));
    EXPECT_EQ(0, renderer->GetShadowCasterSortKey());
    // Nothing reaches the device.
    EXPECT_EQ(Calls{}, Batch({renderer, renderer}, BindChannels({})));
}

TEST_F(MeshRendererTest, StaticallyBatchedBoundsAreTheUnionOfItsSubMeshes)
{
    Mesh* combined = MakeMesh(12, {0, 0, 0, 0, 0, 0}, 3);
    for (uint32_t s = 0; s < 6; ++s)
        combined->SetSubMeshBounds(s, AABB(Vector3f((float)s * 10, 0, 0), Vector3f(1, 1, 1)));
    MeshRenderer* renderer = MakeRenderer(combined);
    renderer->SetMaterialCount(2);
    // Slot 0 draws sub-mesh 3 and slot 1 draws sub-mesh 5. Setting a subset index also makes the
    // renderer statically batched, with the mesh's instance ID as its batch key.
    renderer->SetSubsetIndex(0, 3);
    renderer->SetSubsetIndex(1, 5);
    EXPECT_EQ(combined->GetInstanceID(), renderer->GetStaticBatchKey());
    AABB local;
    renderer->GetLocalAABB(local);
    // Sub-mesh 3 covers x 29 to 31 and sub-mesh 5 covers 49 to 51. Their union runs from 29 to 51,
    // which gives centre 40 and extent 11. All six sub-meshes together would be centred on 25.
    EXPECT_TRUE(VectorsNear(local.GetCenter(), Vector3f(40, 0, 0), 1e-4f));
    EXPECT_TRUE(VectorsNear(local.GetExtent(), Vector3f(11, 1, 1), 1e-4f));

    // One material: its sub-mesh alone; an index past the end takes the last sub-mesh.
    renderer->SetMaterialCount(1);
    // The mesh has sub-meshes 0 to 5, so 99 is taken as 5, whose box is centred on x = 50.
    renderer->SetSubsetIndex(0, 99);
    renderer->GetLocalAABB(local);
    EXPECT_TRUE(VectorsNear(local.GetCenter(), Vector3f(50, 0, 0), 1e-4f));

    // A different mesh ends static batching.
    Mesh* other = MakeMesh(4, {0}, 3);
    // The subset indices refer to sub-meshes of the combined mesh and mean nothing in another one.
    // The change goes through the filter, which passes the mesh on to the renderer.
    static_cast<MeshFilter*>(renderer->GetGameObject().QueryComponent(ClassID_MeshFilter))->SetSharedMesh(other);
    EXPECT_FALSE(renderer->IsStaticBatched());
    EXPECT_EQ(0, renderer->GetStaticBatchKey());
}

// A statically batched renderer whose mesh has no sub-mesh at all: no record to take as the last,
// so it has zero bounds and draws nothing (neither alone nor in a batch).
TEST_F(MeshRendererTest, SubsetIndicesOutsideTheSlotRangeAreRefusedWithAnError)
{
    Mesh* combined = MakeMesh(12, {0, 0, 0}, 3);
    MeshRenderer* renderer = MakeRenderer(combined);
    renderer->SetMaterialCount(2);
    // Sets only slot 1; slot 0 stays at 0, so the list is {0, 2} before the refused calls.
    renderer->SetSubsetIndex(1, 2);
    // Capture starts after the valid call, so each captured error belongs to one of the three bad
    // indices. The lowest one is written as -2147483647 - 1 because 2147483648 does not fit a
    // 32-bit int literal.
    LogCapture log;
    // Below the list, and the one index whose count (index + 1) does not fit.
    for (const int32_t index : {-1, -2147483647 - 1, 2147483647})
        renderer->SetSubsetIndex(index, 0);
    // A refused index must leave no trace: neither the material count nor the list may grow or
    // change.
    EXPECT_EQ(2, renderer->GetMaterialCount());
    ASSERT_EQ(2u, renderer->GetSubsetIndices().size());
    EXPECT_EQ(0u, renderer->GetSubsetIndices()[0]);
    EXPECT_EQ(2u, renderer->GetSubsetIndices()[1]);
    const std::vector<std::string> errors = log.Texts(LogType::Error);
    ASSERT_EQ(3u, errors.size());
    // The errors come in loop order, so entry 0 is for -1 and entry 2 for the highest index.
    EXPECT_NE(std::string::npos, errors[0].find("SetSubsetIndex: material index -1 is out of range"));
    EXPECT_NE(std::string::npos, errors[2].find("SetSubsetIndex: material index 2147483647 is out of range"));
}

TEST_F(MeshRendererTest, AStaticallyBatchedMeshWithoutSubMeshesHasZeroBoundsAndDrawsNothing)
{
    Mesh* empty = MakeMesh(4, {0}, 3);
    // The mesh is built with one sub-mesh and then loses it, which leaves it without any record to
    // clamp an index to.
    empty->SetSubMeshCount(0);
    ASSERT_EQ(0u, empty->GetSubMeshCount());
    MeshRenderer* a = MakeRenderer(empty);
    MeshRenderer* b = MakeRenderer(empty);
    // Both calls make their renderer statically batched. With no sub-meshes, index 0 is as much
    // past the end as index 2.
    a->SetSubsetIndex(0, 2);
    b->SetSubsetIndex(0, 0);
    AABB local;
    a->GetLocalAABB(local);
    EXPECT_TRUE(VectorsNear(local.GetExtent(), Vector3f(0, 0, 0), 1e-4f));
    EXPECT_TRUE(VectorsNear(local.GetCenter(), Vector3f(0, 0, 0), 1e-4f));
    // Two slots ask for a union where one slot asks for a single sub-mesh; both have to cope with
    // the empty list.
    a->SetMaterialCount(2);
    a->GetLocalAABB(local);
    EXPECT_TRUE(VectorsNear(local.GetExtent(), Vector3f(0, 0, 0), 1e-4f));
    EXPECT_EQ(Calls{}, Batch({a, b}, BindChannels({})));
    // The draw mesh itself still exists, but the attempt to batch it has left no device buffer for
    // it.
    EXPECT_EQ(nullptr, a->GetDrawMesh()->GetDeviceBuffer(0));
}

TEST_F(MeshRendererTest, RunsBecomeStaticBatchesDynamicBatchesOrSingleDraws)
{
    // Two renderers of one combined mesh with the same transform type: one static batch; a third
    // of another transform type starts a run of its own and draws alone.
    Mesh* combined = MakeMesh(30, {0, 0, 0}, 6);
    std::vector<MeshRenderer*> statics;
    for (int i = 0; i < 3; ++i)
    {
        statics.push_back(MakeRenderer(combined));
        // Each renderer draws its own sub-mesh of the shared mesh, as the parts of a combined mesh
        // do.
        statics.back()->SetSubsetIndex(0, i);
    }
    EXPECT_EQ((Calls{"static begin 0", "static mesh 6", "static mesh 6", "static end type 0", "draw type 1"}),
              Batch(statics, BindChannels({}), {0, 0, 1}, {0, 1, 2}));
    // The whole flush, one static batch and one single draw, inserts one fence.
    EXPECT_EQ(1u, m_Device.fences);

    struct Row
    {
        const char* name;
        uint32_t vertices;
        std::vector<int32_t> topologies; // one renderer per entry
        uint32_t indices;
        std::vector<int> channels;
        // Given to every renderer of the row, since a change of type would split the run.
        int32_t type;
        Calls expected;
    };
    // Position is added to both lists, making three and five channels. At 200 vertices that is 600
    // values, which batch, against 1000, which do not. The 301-vertex row has position only, so
    // there the vertex count alone rules batching out.
    const std::vector<int> threeChannels = {kVertexChannelNormal, kVertexChannelTexCoord0};
    const std::vector<int> fiveChannels = {kVertexChannelNormal, kVertexChannelTexCoord0, kVertexChannelColor,
                                           kVertexChannelTexCoord1};
    // The numbers after "dynamic begin" are totals for the run: two meshes of 200 vertices and 6
    // indices give 400 and 12. Strips need extra indices to be joined: the first counts 11 for its
    // 10 and each later one 13, so three reach 37. Batched vertices are already transformed, so
    // the uniform bit gives way to the non-uniform one: type 1 ends as 2, and 5 (4 + 1) as 6 (4 +
    // 2).
    const Row rows[] = {
        {"200 vertices, 3 channels batch", 200, {0, 0}, 6, threeChannels, 0,
         {"dynamic begin 400 12 0", "dynamic mesh", "dynamic mesh", "dynamic end type 0"}},
        {"200 vertices, 5 channels draw alone", 200, {0, 0}, 6, fiveChannels, 0, {"draw type 0", "draw type 0"}},
        {"strips count 11, 24, 37", 12, {1, 1, 1}, 10, {}, 0,
         {"dynamic begin 36 37 1", "dynamic mesh", "dynamic mesh", "dynamic mesh", "dynamic end type 0"}},
        {"line strips never batch", 12, {4, 4}, 10, {}, 0, {"draw type 0", "draw type 0"}},
        {"quads batch", 12, {2, 2}, 8, {}, 0, {"dynamic begin 24 16 2", "dynamic mesh", "dynamic mesh", "dynamic end type 0"}},
        {"uniform scale draws as non-uniform", 12, {0, 0}, 6, {}, 1,
         {"dynamic begin 24 12 0", "dynamic mesh", "dynamic mesh", "dynamic end type 2"}},
        {"mirrored uniform scale keeps the mirror", 12, {0, 0}, 6, {}, 5,
         {"dynamic begin 24 12 0", "dynamic mesh", "dynamic mesh", "dynamic end type 6"}},
        {"301 vertices draw alone", 301, {0, 0}, 6, {}, 0, {"draw type 0", "draw type 0"}},
    };
    for (const Row& row : rows)
    {
        // Each renderer gets a mesh of its own and no subset index, which keeps static batching
        // out of these rows.
        std::vector<MeshRenderer*> renderers;
        for (int32_t topology : row.topologies)
            renderers.push_back(MakeRenderer(MakeMesh(row.vertices, {topology}, row.indices, true)));
        VertexChannelBindings bindings;
        bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
        for (int c : row.channels)
            bindings.Bind(c, kVertexTargetTexCoord0 + c);
        EXPECT_EQ(row.expected, Batch(renderers, bindings, std::vector<int32_t>(renderers.size(), row.type))) << row.name;
    }
}

TEST_F(MeshRendererTest, SwitchesTurnDynamicBatchingOff)
{
    // Two small meshes that batch by default, so single draws below can only come from a switch.
    // Their totals are 2 x 12 vertices and 2 x 6 indices.
    std::vector<MeshRenderer*> renderers = {MakeRenderer(MakeMesh(12, {0}, 6, true)),
                                            MakeRenderer(MakeMesh(12, {0}, 6, true))};
    const Calls batched = {"dynamic begin 24 12 0", "dynamic mesh", "dynamic mesh", "dynamic end type 0"};
    const Calls alone = {"draw type 0", "draw type 0"};
    VertexChannelBindings tangents = BindChannels({});
    // Bound by hand because BindChannels would treat the tangent channel as a texture coordinate.
    tangents.Bind(kVertexChannelTangent, kVertexTargetTexCoord0 + 1);

    // Devices that cannot batch with tangents draw those alone; other passes still batch.
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are global and outlive the test, so the flag has to be put back. The checks are
    // EXPECT, not ASSERT, so a failure cannot skip that.
    caps.noDynamicBatchingWithTangents = true;
    EXPECT_EQ(alone, Batch(renderers, tangents));
    EXPECT_EQ(batched, Batch(renderers, BindChannels({})));
    caps.noDynamicBatchingWithTangents = false;
    EXPECT_EQ(batched, Batch(renderers, tangents));

    // The build's switch.
    BuildSettings* settings = NewObject<BuildSettings>();
    ManagerContext& context = GetManagerContext();
    // The previous settings are kept so that the context can be restored for later tests.
    Object* previous = context.m_Managers[ManagerContext::kBuildSettings];
    context.m_Managers[ManagerContext::kBuildSettings] = settings;
    // The renderers are the same as before, so the switch has to be read when batching and not
    // when a renderer is created.
    settings->enableDynamicBatching = false;
    EXPECT_EQ(alone, Batch(renderers, BindChannels({})));
    settings->enableDynamicBatching = true;
    EXPECT_EQ(batched, Batch(renderers, BindChannels({})));
    // Restored before the delete, so the context never points to destroyed settings.
    context.m_Managers[ManagerContext::kBuildSettings] = previous;
    DeleteObjectInternal(settings);
}

TEST_F(MeshRendererTest, NonUniformScaleDrawsAPrescaledCopyUntilTheScaleIsUniformAgain)
{
    Mesh* mesh = MakeMesh(4, {0}, 6);
    MeshRenderer* renderer = MakeRenderer(mesh, Vector3f(1, 2, 1));
    // Asking for the draw mesh is what builds the scaled copy; GetPrescaledMesh then returns that
    // same copy.
    Mesh* drawn = renderer->GetDrawMesh();
    ASSERT_NE(nullptr, drawn);
    ASSERT_NE(mesh, drawn);
    EXPECT_EQ(drawn, renderer->GetPrescaledMesh());
    EXPECT_EQ(kHideAndDontSave, drawn->GetHideFlags());
    dynamic_array<Vector3f> original(kMemTempAlloc), scaled(kMemTempAlloc);
    ASSERT_TRUE(mesh->ExtractVertices(original));
    ASSERT_TRUE(drawn->ExtractVertices(scaled));
    ASSERT_EQ(original.size(), scaled.size());
    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_TRUE(VectorsNear(scaled[i], Vector3f(original[i].x, original[i].y * 2, original[i].z), 1e-4f)) << i;
    // Not rebuilt while nothing changes.
    EXPECT_EQ(drawn, renderer->GetDrawMesh());

    // A change of the mesh reaches the copy.
    const Vector3f moved[4] = {Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 3, 0), Vector3f(0, 3, 0)};
    ASSERT_TRUE(mesh->SetVertices(moved, 4));
    // The draw mesh is asked for again instead of using drawn, since the copy may have been
    // rebuilt. Vertex 2 moved to (1, 3, 0), and the y scale of 2 makes it (1, 6, 0).
    ASSERT_TRUE(renderer->GetDrawMesh()->ExtractVertices(scaled));
    EXPECT_TRUE(VectorsNear(scaled[2], Vector3f(1, 6, 0), 1e-4f));

    // The ID is taken while the copy exists; afterwards it can show that the mesh was destroyed
    // and not merely let go by the renderer.
    const int32_t copyID = renderer->GetPrescaledMesh()->GetInstanceID();
    GetTransform(renderer->GetGameObject())->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(mesh, renderer->GetDrawMesh());
    EXPECT_EQ(nullptr, renderer->GetPrescaledMesh());
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(copyID));

    // Deactivation frees a copy too.
    GetTransform(renderer->GetGameObject())->SetLocalScale(Vector3f(3, 1, 1));
    // This call creates a new copy for the scale (3, 1, 1). Without it the null check after
    // Deactivate would prove nothing.
    ASSERT_NE(mesh, renderer->GetDrawMesh());
    renderer->GetGameObject().Deactivate(0);
    EXPECT_EQ(nullptr, renderer->GetPrescaledMesh());
}

TEST_F(MeshRendererTest, TheFilterPushesItsMeshToExactlyAMeshRenderer)
{
    Mesh* mesh = MakeMesh(4, {0}, 6);
    mesh->SetName("Rock");
    GameObject* object = NewGameObject("Filtered");
    m_Objects.push_back(object);
    MeshFilter* filter = NewObject<MeshFilter>();
    object->AttachComponent(*filter);
    // There is no renderer yet, so the filter has to keep the mesh for one that is added later.
    filter->SetSharedMesh(mesh);

    // A renderer added later receives the filter's mesh.
    MeshRenderer* renderer = AddComponent<MeshRenderer>(*object);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(PPtr<Mesh>(mesh), renderer->GetSharedMesh());
    EXPECT_EQ(mesh, renderer->GetCachedMesh());

    // The instantiated mesh: a named copy that becomes the shared mesh, the same one next time.
    Mesh* own = filter->GetInstantiatedMesh();
    ASSERT_NE(nullptr, own);
    // The instance is a separate mesh that the test has to delete, so it is listed beside the
    // original.
    m_Meshes.push_back(own);
    EXPECT_NE(mesh, own);
    EXPECT_STREQ("Rock Instance", own->GetName());
    EXPECT_EQ(PPtr<Mesh>(own), filter->GetSharedMesh());
    EXPECT_EQ(own, renderer->GetCachedMesh());
    // A second call must not copy the copy: the shared mesh is already the filter's own instance.
    EXPECT_EQ(own, filter->GetInstantiatedMesh());

    // An empty reference is pushed like any other mesh and clears both the renderer's stored
    // reference and its cached pointer. The meshes stay alive until TearDown.
    filter->SetSharedMesh(PPtr<Mesh>());
    EXPECT_EQ(PPtr<Mesh>(), renderer->GetSharedMesh());
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
}
