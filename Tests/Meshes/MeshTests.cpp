/*
 * Exercises a mesh from creation to deletion: how its vertices, indices, sub-meshes, skin, blend
 * shapes and bounds follow one another, and which input it refuses. The tests share four corner
 * positions and set vertices before indices or skin, since both are checked against the vertex
 * count. Refusals are proved twice, by the text caught in a log capture scoped to the call and by
 * state read back afterwards. Later tests cover what reaches beyond one mesh: users told of
 * changes, IDs handed on after deletion, and copies owned by a filter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
// The corners span (-1, -2, 0) to (3, 4, 6), which gives centre (1, 1, 3) and extent (2, 3, 3).
// Only the last corner reaches z = 0, so a box over the first three starts at z = 2 and can be
// told from the whole mesh's box.
const Vector3f kMeshCorners[] = {Vector3f(-1, 0, 2), Vector3f(3, 4, 2), Vector3f(1, -2, 6), Vector3f(0, 0, 0)};

// Matches a substring in any captured entry, so a test names just the telling part of a message
// and extra entries do no harm.
bool LogHas(const LogCapture& log, const char* text)
{
    for (const LogEntry& e : log.Entries())
    {
        if (e.text.find(text) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<uint32_t> Indices(const Mesh& mesh, uint32_t subMesh)
{
    dynamic_array<uint32_t> out;
    mesh.GetIndices(out, subMesh);
    return std::vector<uint32_t>(out.begin(), out.end());
}

// The mode indexes the array directly, so only modes 0 and 1 fit. The counts belong to the test
// and can still be read once the mesh is gone.
class NotifyCounter : public IntermediateMeshUser
{
public:
    void OnMeshNotify(int mode) override { ++counts[mode]; }
    int counts[2] = {0, 0};
};
} // namespace

TEST(Mesh, NewMeshHasOneEmptySubMeshAndNoBuffer)
{
    Mesh* mesh = NewObject<Mesh>();
    EXPECT_EQ(1u, mesh->GetSubMeshCount());
    EXPECT_EQ(0u, mesh->GetVertexCount());
    EXPECT_TRUE(mesh->CanAccess());
    EXPECT_EQ(AABB::zero, mesh->GetBounds());
    EXPECT_EQ(nullptr, mesh->GetDeviceBuffer(0));
    // Compared by address: the mesh must point at the shared layout table, not at an equal copy.
    EXPECT_EQ(&kVertexStreamsSingle, &mesh->GetStreamsLayout());
    DeleteObjectInternal(mesh);
}

TEST(Mesh, VerticesGiveTheBoundsAndIndicesAreChecked)
{
    Mesh* mesh = NewObject<Mesh>();
    ASSERT_TRUE(mesh->SetVertices(kMeshCorners, 4));
    EXPECT_EQ(Vector3f(1, 1, 3), mesh->GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(2, 3, 3), mesh->GetBounds().GetExtent());
    dynamic_array<Vector3f> back;
    ASSERT_TRUE(mesh->ExtractVertices(back));
    EXPECT_EQ(0, memcmp(back.data(), kMeshCorners, sizeof(kMeshCorners)));

    const uint32_t triangles[] = {0, 1, 2, 1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 1, 2, 3}), Indices(*mesh, 0));
    EXPECT_EQ(2u, mesh->GetTriangleCount());

    struct Case
    {
        const uint32_t* indices;
        uint32_t count;
        uint32_t subMesh;
        int32_t topology;
        const char* error;
    };
    const uint32_t partial[] = {0, 1};
    const uint32_t outside[] = {0, 1, 4};
    // Each record breaks one rule: 2 indices make no whole triangle, index 4 is past the last of 4
    // vertices (3), sub-mesh 1 does not exist yet, the pointer is null with a count of 3, and 9 is
    // no known topology.
    const Case refused[] = {
        {partial, 2, 0, kMeshTopologyTriangles, "must be a multiple of 3"},
        {outside, 3, 0, kMeshTopologyTriangles, "referencing out of bounds vertices"},
        {triangles, 3, 1, kMeshTopologyTriangles, "Submesh index is out of bounds"},
        {nullptr, 3, 0, kMeshTopologyTriangles, "triangles is NULL"},
        {triangles, 3, 0, 9, "topology"},
    };
    for (const Case& c : refused)
    {
        // A new capture for each case, so a message left by an earlier case cannot satisfy this
        // one.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(mesh->SetIndices(c.indices, c.count, c.subMesh, c.topology)) << c.error;
        EXPECT_TRUE(LogHas(log, c.error)) << c.error;
    }
    EXPECT_EQ(6u, mesh->GetTotalIndexCount());

    // Fewer vertices than the indices name is refused; the mesh stays as it was.
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(mesh->SetVertices(kMeshCorners, 3));
        EXPECT_TRUE(LogHas(log, "Mesh.vertices is too small"));
    }
    EXPECT_EQ(4u, mesh->GetVertexCount());
    DeleteObjectInternal(mesh);
}

TEST(Mesh, SubMeshesLieBackToBackInOneSixteenBitBuffer)
{
    Mesh* mesh = NewObject<Mesh>();
    ASSERT_TRUE(mesh->SetVertices(kMeshCorners, 4));
    // The records must exist first, because SetIndices refuses a sub-mesh index at or past the
    // count.
    mesh->SetSubMeshCount(3);
    const uint32_t a[] = {0, 1, 2};
    const uint32_t b[] = {3, 2};
    const uint32_t c[] = {1, 2, 3, 0};
    ASSERT_TRUE(mesh->SetIndices(a, 3, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices(b, 2, 1, kMeshTopologyLines));
    ASSERT_TRUE(mesh->SetIndices(c, 4, 2, kMeshTopologyQuads));
    // Growing the first moves the others along.
    const uint32_t a2[] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(mesh->SetIndices(a2, 6, 0, kMeshTopologyTriangles));
    EXPECT_EQ(12u, mesh->GetTotalIndexCount());
    // Byte offsets at two bytes an index: 6 indices end at byte 12, and 2 more end at 16. Before
    // the first sub-mesh grew from 3 to 6 indices, the others began at 6 and 10.
    const uint32_t expectedFirst[] = {0, 12, 16};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(expectedFirst[i], mesh->GetSubMeshFast(i).firstByte) << i;
    EXPECT_EQ((std::vector<uint32_t>{3, 2}), Indices(*mesh, 1));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 0}), Indices(*mesh, 2));
    // Sub-mesh 1 names vertices 3 and 2, so its range starts at the lower one and spans two. The
    // indices themselves stay absolute, as the read-back of 3, 2 shows.
    EXPECT_EQ(2u, mesh->GetSubMeshFast(1).firstVertex);
    EXPECT_EQ(2u, mesh->GetSubMeshFast(1).vertexCount);
    // Sub-mesh bounds cover only the positions their indices name.
    EXPECT_EQ(Vector3f(0.5f, -1, 3), mesh->GetSubMeshFast(1).localAABB.GetCenter());
    // Two triangles, one line, and one quad that counts as two triangles.
    EXPECT_EQ(2u + 1u + 2u, mesh->GetPrimitiveCount());
    // Shrinking the count cuts the buffer at the first dropped record.
    mesh->SetSubMeshCount(1);
    // The first dropped record began at byte 12, which leaves 12 / 2 = 6 indices.
    EXPECT_EQ(6u, mesh->GetTotalIndexCount());
    DeleteObjectInternal(mesh);
}

TEST(Mesh, StoredSubMeshesOutsideTheBufferOrVerticesAreEmptied)
{
    Mesh* mesh = NewObject<Mesh>();
    ASSERT_TRUE(mesh->SetVertices(kMeshCorners, 4));
    // Sixteen bytes. The first six entries stay within the 4 vertices, while the seventh, at byte
    // 12, names vertex 7.
    const uint16_t indices[] = {0, 1, 2, 3, 2, 1, 7, 0};
    struct Case
    {
        SubMesh record;
        bool kept;
    };
    auto make = [](uint32_t firstByte, uint32_t count, int32_t topology) {
        SubMesh s;
        s.firstByte = firstByte;
        s.indexCount = count;
        s.topology = topology;
        s.firstVertex = 1000; // stored ranges are recomputed
        s.vertexCount = 1000;
        return s;
    };
    const Case cases[] = {
        {make(0, 6, kMeshTopologyTriangles), true},
        {make(8, 5, kMeshTopologyTriangles), false},          // past the buffer's end
        {make(0xFFFFFFFEu, 2, kMeshTopologyLines), false},    // wraps in 32 bits
        {make(1, 2, kMeshTopologyLines), false},              // odd byte offset
        {make(12, 2, kMeshTopologyLines), false},             // names vertex 7 of 4
        {make(0, 3, 77), false},                              // unknown topology
    };
    // The cases share one mesh and the valid record comes first, so a refused record has to
    // replace a filled sub-mesh with an empty one, not just leave it alone.
    for (const Case& c : cases)
    {
        LogCapture log(LogCapture::kQuietConsole);
        const bool ok = mesh->SetIndexBufferAndSubMeshes(reinterpret_cast<const uint8_t*>(indices), sizeof(indices),
                                                         &c.record, 1);
        EXPECT_EQ(c.kept, ok) << c.record.firstByte;
        EXPECT_EQ(!c.kept, LogHas(log, "sub-mesh 0 is emptied")) << c.record.firstByte;
        const SubMesh& s = mesh->GetSubMeshFast(0);
        EXPECT_EQ(c.kept ? c.record.indexCount : 0u, s.indexCount);
        // The 2ull makes the sum 64-bit. In 32 bits an offset of 0xFFFFFFFE plus 4 would wrap to 2
        // and seem to fit.
        EXPECT_LE(s.firstByte + 2ull * s.indexCount, sizeof(indices));
        if (c.kept)
        {
            EXPECT_EQ(0u, s.firstVertex);
            EXPECT_EQ(4u, s.vertexCount);
        }
    }
    DeleteObjectInternal(mesh);
}

TEST(Mesh, SkinOfAnotherLengthIsRefusedAndItsFormsAreCached)
{
    Mesh* mesh = NewObject<Mesh>();
    ASSERT_TRUE(mesh->SetVertices(kMeshCorners, 4));
    BoneInfluence skin[4] = {};
    // The weights sum to 0.4, so the two-bone form must rescale them: 0.3 / 0.4 = 0.75 and 0.1 /
    // 0.4 = 0.25. The one-bone form keeps just bone 2, the heaviest.
    skin[0] = BoneInfluence{{0.3f, 0.1f, 0, 0}, {2, 5, 9, 0}};
    for (int i = 1; i < 4; ++i)
        skin[i] = BoneInfluence{{1, 0, 0, 0}, {1, 0, 0, 0}};
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(mesh->SetBoneWeights(skin, 3));
        EXPECT_TRUE(LogHas(log, "Mesh.boneWeights is out of bounds"));
    }
    EXPECT_TRUE(mesh->GetBoneWeights().empty());
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 4));
    // Skinned meshes keep positions, normals and tangents apart from the rest.
    EXPECT_EQ(&kVertexStreamsSkinned, &mesh->GetStreamsLayout());
    EXPECT_TRUE(mesh->GetVertexData().ConformsToStreamsLayout(kVertexStreamsSkinned));
    dynamic_array<Vector3f> back;
    // Setting the skin moved the positions into another stream layout; they must come through bit
    // for bit.
    ASSERT_TRUE(mesh->ExtractVertices(back));
    EXPECT_EQ(0, memcmp(back.data(), kMeshCorners, sizeof(kMeshCorners)));

    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    ASSERT_NE(nullptr, two);
    EXPECT_FLOAT_EQ(0.75f, two[0].weight[0]);
    EXPECT_FLOAT_EQ(0.25f, two[0].weight[1]);
    EXPECT_EQ(5, two[0].boneIndex[1]);
    EXPECT_EQ(2, static_cast<const int32_t*>(mesh->GetSkinInfluence(1))[0]);
    EXPECT_EQ(nullptr, mesh->GetSkinInfluence(3));
    EXPECT_EQ(9, mesh->GetMaxBoneIndex()); // a zero-weight slot counts

    // Bone boxes: the positions each bone moves, in its bind space.
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    // Bone 1 moves vertices 1 to 3, and its pose adds 10 to x: (13, 4, 2), (11, -2, 6) and (10, 0,
    // 0), hence the box below. Vertex 0 hangs on bones 2 and 5, which have no pose here, so it
    // enters neither box.
    poses[1].SetTranslate(Vector3f(10, 0, 0));
    mesh->SetBindposes(poses, 2);
    const dynamic_array<MinMaxAABB>& boxes = mesh->GetCachedBonesBounds();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_FALSE(boxes[0].IsValid()); // no vertex has weight on bone 0
    EXPECT_EQ(Vector3f(10, -2, 0), boxes[1].GetMin());
    EXPECT_EQ(Vector3f(13, 4, 6), boxes[1].GetMax());

    // Null with a count of 0 removes the skin. The cached forms go with it and the vertices return
    // to the single-stream layout.
    ASSERT_TRUE(mesh->SetBoneWeights(nullptr, 0));
    EXPECT_EQ(nullptr, mesh->GetSkinInfluence(4));
    EXPECT_TRUE(mesh->GetVertexData().ConformsToStreamsLayout(kVertexStreamsSingle));
    DeleteObjectInternal(mesh);
}

TEST(Mesh, BoundsCoverEachFullyAppliedShapeButSubMeshBoundsDoNot)
{
    Mesh* mesh = NewObject<Mesh>();
    ASSERT_TRUE(mesh->SetVertices(kMeshCorners, 4));
    const uint32_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kMeshTopologyTriangles));
    BlendShapeData shapes;
    // The last value is the vertex moved: vertex 1 rises to (3, 14, 2) and vertex 2 shifts to (-4,
    // -2, 6). Joined with the unmoved corners, that gives (-4, -2, 0) to (3, 14, 6).
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 10, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1});
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(-5, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 2});
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    shapes.shapes.push_back(MeshBlendShape{1, 1, false, false});
    shapes.fullWeights.push_back(100);
    shapes.fullWeights.push_back(100);
    shapes.AddChannel("up", 0, 1);
    shapes.AddChannel("left", 1, 1);
    mesh->SetBlendShapes(shapes);
    mesh->RecalculateBounds();
    AABB expected(MinMaxAABB(Vector3f(-4, -2, 0), Vector3f(3, 14, 6)));
    EXPECT_EQ(expected.GetCenter(), mesh->GetBounds().GetCenter());
    EXPECT_EQ(expected.GetExtent(), mesh->GetBounds().GetExtent());
    AABB sub(MinMaxAABB(Vector3f(-1, -2, 2), Vector3f(3, 4, 6)));
    EXPECT_EQ(sub.GetCenter(), mesh->GetSubMeshFast(0).localAABB.GetCenter());
    // Blend shapes alone, without bone weights, also select the skinned layout.
    EXPECT_EQ(&kVertexStreamsSkinned, &mesh->GetStreamsLayout());
    DeleteObjectInternal(mesh);
}

TEST(Mesh, UsersHearOfBoundsAndDeletionAndAreUnlinked)
{
    Mesh* mesh = NewObject<Mesh>();
    NotifyCounter first, second;
    MeshUserNode objectUser;
    objectUser.owner = mesh; // any object: meshes handle none of the mesh messages
    mesh->AddIntermediateUser(first);
    mesh->AddIntermediateUser(second);
    mesh->AddObjectUser(objectUser);
    ASSERT_TRUE(mesh->SetVertices(kMeshCorners, 4)); // a new count recomputes the bounds
    // The second bounds message; going from 0 to 4 vertices above sent the first.
    mesh->SetBounds(AABB::zero);
    EXPECT_EQ(2, first.counts[IntermediateMeshUser::kMeshBoundsChanged]);
    EXPECT_EQ(2, second.counts[IntermediateMeshUser::kMeshBoundsChanged]);
    DeleteObjectInternal(mesh);
    EXPECT_EQ(1, first.counts[IntermediateMeshUser::kMeshDeleted]);
    EXPECT_EQ(1, second.counts[IntermediateMeshUser::kMeshDeleted]);
    EXPECT_FALSE(first.GetMeshNode().IsLinked());
    EXPECT_FALSE(second.GetMeshNode().IsLinked());
    EXPECT_FALSE(objectUser.IsLinked());
}

TEST(Mesh, TheLatestReleasedMeshIDIsReusedFirst)
{
    Mesh* a = NewObject<Mesh>();
    Mesh* b = NewObject<Mesh>();
    EXPECT_EQ(0u, a->GetInternalMeshID());
    a->PostLoad(kPostLoadCreated);
    b->PostLoad(kPostLoadCreated);
    const uint32_t idA = a->GetInternalMeshID(), idB = b->GetInternalMeshID();
    EXPECT_NE(0u, idA);
    EXPECT_NE(0u, idB);
    EXPECT_NE(idA, idB);
    // Puts idA back while b still holds idB, so the next mesh to ask must receive idA. An ID is
    // taken in PostLoad, not on construction, and is 0 until then.
    DeleteObjectInternal(a);
    Mesh* c = NewObject<Mesh>();
    c->PostLoad(kPostLoadCreated);
    EXPECT_EQ(idA, c->GetInternalMeshID());
    DeleteObjectInternal(b);
    DeleteObjectInternal(c);
}

TEST(Mesh, InstantiatingForAFilterTwiceGivesTheSameMesh)
{
    Mesh* filter = NewObject<Mesh>(); // stands in for the mesh filter: only its ID and name count
    filter->SetName("Filter");
    Mesh* shared = NewObject<Mesh>();
    shared->SetName("Shared");
    ASSERT_TRUE(shared->SetVertices(kMeshCorners, 4));
    // The flag is global. It is cleared again before the null case below, whose warning belongs to
    // edit mode.
    SetIsWorldPlaying(true);
    Mesh* own = Mesh::InstantiateForFilter(shared, *filter);
    ASSERT_NE(nullptr, own);
    EXPECT_NE(shared, own);
    EXPECT_STREQ("Shared Instance", own->GetName());
    EXPECT_EQ(filter->GetInstanceID(), own->GetOwner());
    // The copy already carries the filter's ID as its owner, so it is returned as it is, not
    // copied again.
    EXPECT_EQ(own, Mesh::InstantiateForFilter(own, *filter));
    SetIsWorldPlaying(false);
    {
        LogCapture log(LogCapture::kQuietConsole);
        // With no source mesh the result is a new one named after the filter, without the "
        // Instance" suffix.
        Mesh* fresh = Mesh::InstantiateForFilter(nullptr, *filter);
        ASSERT_NE(nullptr, fresh);
        EXPECT_STREQ("Filter", fresh->GetName());
        EXPECT_TRUE(LogHas(log, "Instantiating mesh due to calling MeshFilter.mesh during edit mode"));
        DeleteObjectInternal(fresh);
    }
    DeleteObjectInternal(own);
    DeleteObjectInternal(shared);
    DeleteObjectInternal(filter);
}
