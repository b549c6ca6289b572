// Combining meshes: channels filled for inputs without them, transforms of positions, normals and
// triangles, lightmap uv placement, skin and bind poses, the checks that leave the destination as it
// was, and the vertex limit of 16-bit indices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
// Four corners of a unit square at z = 0, cut into two triangles along the diagonal from corner 0
// to corner 2. Corner 2 is (1, 1, 0), so after a transform it shows the effect on x and y at once;
// most position checks below read it.
const Vector3f kQuad[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
const uint32_t kQuadTriangles[] = {0, 1, 2, 0, 2, 3};

// Owns each mesh made through New and deletes it at the end of the scope, also when a failed
// ASSERT returns early. The pointers it hands out must not be used after that. Tests that loop
// over cases declare it inside the loop, so each case starts with fresh meshes.
struct MeshDeleter
{
    std::vector<Mesh*> meshes;
    ~MeshDeleter()
    {
        for (Mesh* mesh : meshes)
            DeleteObjectInternal(mesh);
    }
    Mesh* New(const char* name)
    {
        Mesh* mesh = NewObject<Mesh>();
        mesh->SetName(name);
        meshes.push_back(mesh);
        return mesh;
    }
};

// Sets positions and triangles, and normals only when one is given. Without it the mesh has no
// normal channel at all, which is different from having zero normals and is what the fill-in tests
// depend on. Uvs, colours and skin are left to the test that needs them.
Mesh* Quad(MeshDeleter& owner, const char* name, const Vector3f* normal = nullptr)
{
    Mesh* mesh = owner.New(name);
    mesh->SetVertices(kQuad, 4);
    if (normal != nullptr)
    {
        const Vector3f normals[] = {*normal, *normal, *normal, *normal};
        mesh->SetNormals(normals, 4);
    }
    mesh->SetIndices(kQuadTriangles, 6, 0, kMeshTopologyTriangles);
    return mesh;
}

// Leaves lightmapScaleOffset as CombineInstance sets it up; the lightmap test assigns it
// afterwards.
CombineInstance Instance(Mesh* mesh, const Matrix4x4f& transform = Matrix4x4f().SetIdentity(), int subMesh = 0)
{
    CombineInstance instance;
    instance.mesh = mesh;
    instance.transform = transform;
    instance.subMeshIndex = subMesh;
    return instance;
}

// Copies into a std::vector so that a whole index list can be compared with a literal in one
// EXPECT_EQ.
std::vector<uint32_t> SubMeshIndices(const Mesh& mesh, uint32_t subMesh)
{
    dynamic_array<uint32_t> out;
    mesh.GetIndices(out, subMesh);
    return std::vector<uint32_t>(out.begin(), out.end());
}

// Matches a part of the message, so an expected text can leave out what varies, such as the vertex
// count in the 16-bit limit error.
bool Logged(const LogCapture& log, const char* text)
{
    for (const LogEntry& e : log.Entries())
    {
        if (e.text.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}
} // namespace

// Only the first input has normals. That is enough to give the combined mesh a normal channel, so
// the second input's share of it has to be filled.
TEST(MeshCombiner, InputsWithoutNormalsGetUpNormalsAndIndicesFollowTheVertices)
{
    MeshDeleter meshes;
    const Vector3f back(0, 0, -1);
    Mesh* a = Quad(meshes, "a", &back);
    Mesh* b = Quad(meshes, "b");
    Mesh* combined = meshes.New("combined");
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(5, 0, 0));
    const CombineInstance inputs[] = {Instance(a), Instance(b, moved)};
    ASSERT_TRUE(CombineMeshes(inputs, 2, *combined, true, true));
    ASSERT_EQ(8u, combined->GetVertexCount());
    dynamic_array<Vector3f> positions, normals;
    ASSERT_TRUE(combined->ExtractVertices(positions));
    ASSERT_TRUE(combined->ExtractNormals(normals));
    // Vertex 6 is corner 2 of the second quad, behind the 4 vertices of the first: (1, 1, 0) moved
    // by (5, 0, 0).
    EXPECT_EQ(Vector3f(6, 1, 0), positions[6]);
    EXPECT_EQ(back, normals[0]);
    EXPECT_EQ(Vector3f(0, 1, 0), normals[4]);
    // The second quad's indices are raised by 4, the number of vertices before it.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), SubMeshIndices(*combined, 0));
    EXPECT_EQ(1u, combined->GetSubMeshCount());
    EXPECT_STREQ("combined", combined->GetName());
    // The quads span x from 0 to 1 and from 5 to 6, so the box runs from 0 to 6: centre 3. The
    // extent is half the size, hence also 3 and 0.5.
    EXPECT_EQ(Vector3f(3, 0.5f, 0), combined->GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(3, 0.5f, 0), combined->GetBounds().GetExtent());
}

TEST(MeshCombiner, NormalsFollowMirroredUniformAndStretchedTransforms)
{
    // Has length 1 (0.36 + 0.64), so the reflected and uniformly scaled cases can expect unit
    // normals without dividing.
    const Vector3f slanted(0.6f, 0.8f, 0);
    struct Case
    {
        const char* name;
        Vector3f scale;
        Vector3f normal;
        // True when the scale has a negative determinant. Such a transform turns triangles inside
        // out, so the index order must be reversed to keep them facing the same way.
        bool reversed;
    };
    // Length of the slanted normal after the inverse transpose of a scale by 2 in x: 0.6 / 2 =
    // 0.3, while 0.8 stays. Dividing by it, about 0.854, gives roughly (0.351, 0.936, 0).
    const float l = std::sqrt(0.3f * 0.3f + 0.8f * 0.8f);
    const Case cases[] = {
        // A pure reflection: no scale, so the normal is reflected and not renormalised.
        {"mirrored", Vector3f(-1, 1, 1), Vector3f(-0.6f, 0.8f, 0), true},
        // Uniform scale is divided out.
        {"uniform", Vector3f(2, 2, 2), slanted, false},
        // Non-uniform: the inverse transpose, renormalised.
        {"stretched", Vector3f(2, 1, 1), Vector3f(0.3f / l, 0.8f / l, 0), false},
        {"mirrored and stretched", Vector3f(-2, 1, 1), Vector3f(-0.3f / l, 0.8f / l, 0), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshDeleter meshes;
        Mesh* quad = Quad(meshes, "quad", &slanted);
        Mesh* combined = meshes.New("combined");
        Matrix4x4f scale;
        scale.SetScale(c.scale);
        const CombineInstance input = Instance(quad, scale);
        ASSERT_TRUE(CombineMeshes(&input, 1, *combined, true, true));
        dynamic_array<Vector3f> normals, positions;
        ASSERT_TRUE(combined->ExtractNormals(normals));
        ASSERT_TRUE(combined->ExtractVertices(positions));
        ExpectNear(c.normal, normals[0]);
        // Corner 2 is (1, 1, 0), so its scaled position is the scale's own x and y.
        ExpectNear(Vector3f(c.scale.x, c.scale.y, 0), positions[2]);
        // The whole list is read backwards, not each triangle by itself: 0 1 2 0 2 3 becomes 3 2 0
        // 2 1 0, so the second triangle comes out first.
        EXPECT_EQ(c.reversed ? (std::vector<uint32_t>{3, 2, 0, 2, 1, 0}) : (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}),
                  SubMeshIndices(*combined, 0));
    }
}

TEST(MeshCombiner, WithoutMatricesVerticesAreCopiedButMirroringStillFlipsTriangles)
{
    MeshDeleter meshes;
    const Vector3f up(0, 1, 0);
    Mesh* quad = Quad(meshes, "quad", &up);
    Mesh* combined = meshes.New("combined");
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(-3, 1, 1));
    const CombineInstance input = Instance(quad, mirror);
    // The last argument turns the matrices off. The transform is still looked at for its sign,
    // which decides the triangle order.
    ASSERT_TRUE(CombineMeshes(&input, 1, *combined, true, false));
    dynamic_array<Vector3f> positions, normals;
    ASSERT_TRUE(combined->ExtractVertices(positions));
    ASSERT_TRUE(combined->ExtractNormals(normals));
    // With the matrix applied this would be (-3, 1, 0).
    EXPECT_EQ(kQuad[2], positions[2]);
    EXPECT_EQ(up, normals[1]);
    EXPECT_EQ((std::vector<uint32_t>{3, 2, 0, 2, 1, 0}), SubMeshIndices(*combined, 0));
}

TEST(MeshCombiner, LightmapScaleOffsetPlacesTheSecondUvSet)
{
    MeshDeleter meshes;
    Mesh* quad = Quad(meshes, "quad");
    const Vector2f uv[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    ASSERT_TRUE(quad->SetUv(0, uv, 4));
    Mesh* plain = Quad(meshes, "plain");
    Mesh* combined = meshes.New("combined");
    CombineInstance inputs[] = {Instance(quad), Instance(plain)};
    // x and y scale the uv, z and w are added. Corner (1, 1) goes to (0.5 + 0.25, 0.5 + 0) =
    // (0.75, 0.5), and corner (0, 0) to the bare offset. The quad has only its first uv set, so
    // that is the source of the second.
    inputs[0].lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.25f, 0);
    // This call takes the name of the result, whereas CombineMeshes keeps the name the destination
    // already had.
    ASSERT_TRUE(CombineMeshVertices(inputs, 2, "lit", *combined, true));
    EXPECT_STREQ("lit", combined->GetName());
    dynamic_array<Vector2f> uv0, uv1;
    ASSERT_TRUE(combined->ExtractUv(0, uv0));
    ASSERT_TRUE(combined->ExtractUv(1, uv1));
    EXPECT_EQ(Vector2f(1, 1), uv0[2]);
    EXPECT_EQ(Vector2f(0.75f, 0.5f), uv1[2]);
    EXPECT_EQ(Vector2f(0.25f, 0), uv1[0]);
    // The input with neither set gets zeros in both.
    EXPECT_EQ(Vector2f(0, 0), uv0[6]);
    EXPECT_EQ(Vector2f(0, 0), uv1[6]);
    // Colours were in no input.
    dynamic_array<ColorRGBA32> colors;
    // A channel that no input has is not created in the result, so there is nothing to extract.
    EXPECT_FALSE(combined->ExtractColors32(colors));
}

TEST(MeshCombiner, ColoursOfInputsWithoutThemAreOpaqueWhite)
{
    MeshDeleter meshes;
    Mesh* coloured = Quad(meshes, "coloured");
    const ColorRGBA32 red(255, 0, 0, 128);
    const ColorRGBA32 colors[] = {red, red, red, red};
    ASSERT_TRUE(coloured->SetColors32(colors, 4));
    Mesh* plain = Quad(meshes, "plain");
    Mesh* combined = meshes.New("combined");
    // The input without colours comes first, so the white has to be written for vertices 0 to 3
    // although colours only turn up in a later input.
    const CombineInstance inputs[] = {Instance(plain), Instance(coloured)};
    ASSERT_TRUE(CombineMeshes(inputs, 2, *combined, true, true));
    dynamic_array<ColorRGBA32> out;
    ASSERT_TRUE(combined->ExtractColors32(out));
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), out[0]);
    EXPECT_EQ(red, out[5]);
}

TEST(MeshCombiner, SeparateSubMeshesLeaveANullInputsEmptyWithAWarning)
{
    MeshDeleter meshes;
    Mesh* a = Quad(meshes, "a");
    Mesh* b = Quad(meshes, "b");
    Mesh* combined = meshes.New("combined");
    const CombineInstance inputs[] = {Instance(a), Instance(nullptr), Instance(b)};
    LogCapture log(LogCapture::kQuietConsole);
    // With false as the fourth argument each input gets a submesh of its own. A null input is only
    // warned about and the call still succeeds.
    ASSERT_TRUE(CombineMeshes(inputs, 3, *combined, false, true));
    EXPECT_TRUE(Logged(log, "Combine mesh instance 1 is null."));
    // The null input keeps its slot, so submesh numbers go on matching input positions.
    ASSERT_EQ(3u, combined->GetSubMeshCount());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), SubMeshIndices(*combined, 0));
    EXPECT_TRUE(SubMeshIndices(*combined, 1).empty());
    // The null input adds no vertices, so the third input's indices start at 4, not 8.
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 6, 4, 6, 7}), SubMeshIndices(*combined, 2));
}

TEST(MeshCombiner, AnInvalidSubMeshIndexContributesNothing)
{
    MeshDeleter meshes;
    Mesh* twoSubMeshes = Quad(meshes, "two");
    // Submeshes 0 and 1 exist after this, so the index 5 asked for below is out of range.
    twoSubMeshes->SetSubMeshCount(2);
    Mesh* b = Quad(meshes, "b");
    Mesh* combined = meshes.New("combined");
    const CombineInstance inputs[] = {Instance(twoSubMeshes, Matrix4x4f().SetIdentity(), 5), Instance(b)};
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(CombineMeshes(inputs, 2, *combined, true, true));
    EXPECT_TRUE(Logged(log, "Submesh index 5 is invalid for mesh two."));
    // The rejected input leaves no vertices behind either: only the 4 of the second quad are
    // there, and its indices start at 0.
    EXPECT_EQ(4u, combined->GetVertexCount());
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), SubMeshIndices(*combined, 0));
}

TEST(MeshCombiner, RefusalsLeaveTheDestinationUnchanged)
{
    struct Case
    {
        const char* name;
        // Selects which of the set-up branches in the loop below runs.
        int kind;
        const char* error;
    };
    const Case cases[] = {
        {"into itself", 0, "Cannot combine into a mesh that is also in the CombineInstances input: target"},
        {"destination not readable", 1, "Cannot combine into mesh that does not allow access: target"},
        {"input not readable", 2, "Cannot combine mesh that does not allow access: locked"},
        // 16-bit indices name 65535 vertices at most: more would wrap onto the first inputs.
        {"too many vertices", 3, "vertices are more than 16-bit indices can address"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshDeleter meshes;
        Mesh* target = Quad(meshes, "target");
        Mesh* locked = Quad(meshes, "locked");
        // A valid input stands first, so in the first three cases a refusal has to stop the whole
        // call and not just skip the bad entry.
        std::vector<CombineInstance> inputs = {Instance(Quad(meshes, "other"))};
        if (c.kind == 0)
            inputs.push_back(Instance(target));
        if (c.kind == 1)
            target->SetReadable(false);
        if (c.kind == 2)
        {
            locked->SetReadable(false);
            inputs.push_back(Instance(locked));
        }
        if (c.kind == 3)
        {
            // Each copy fits 16-bit indices alone, but two make 80000 vertices, past the limit of
            // 65535. The check therefore has to be on the sum.
            std::vector<Vector3f> many(40000, Vector3f(1, 2, 3));
            Mesh* big = meshes.New("big");
            ASSERT_TRUE(big->SetVertices(many.data(), 40000));
            const uint32_t triangle[] = {0, 1, 39999};
            ASSERT_TRUE(big->SetIndices(triangle, 3, 0, kMeshTopologyTriangles));
            inputs = {Instance(big), Instance(big)};
        }
        // Made anew in each case, so a message from an earlier case cannot satisfy the check.
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(CombineMeshes(inputs.data(), inputs.size(), *target, true, true));
        EXPECT_TRUE(Logged(log, c.error));
        // Vertex count, indices and name must still be those of the quad, which shows that the
        // checks run before anything is written.
        EXPECT_EQ(4u, target->GetVertexCount());
        EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), SubMeshIndices(*target, 0));
        EXPECT_STREQ("target", target->GetName());
        if (c.kind == 3)
        {
            // The vertex-only call must refuse the same sum.
            EXPECT_FALSE(CombineMeshVertices(inputs.data(), inputs.size(), "x", *target, true));
            EXPECT_EQ(4u, target->GetVertexCount());
        }
    }
}

TEST(MeshCombiner, StripsAndQuadsAreCombinedAsTheirTriangles)
{
    // Stored counts of 6 strip and 4 quad indices become 12 and 6 triangle indices: the combined
    // buffer is sized from the lists, not the stored counts.
    MeshDeleter meshes;
    // The points zigzag between y = 0 and y = 1, so consecutive triples form the triangles of a
    // strip.
    const Vector3f row[] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0),
                            Vector3f(1, 1, 0), Vector3f(2, 0, 0), Vector3f(2, 1, 0)};
    Mesh* strip = meshes.New("strip");
    ASSERT_TRUE(strip->SetVertices(row, 6));
    const uint32_t stripIndices[] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(strip->SetIndices(stripIndices, 6, 0, kMeshTopologyTriangleStrip));
    Mesh* quad = meshes.New("quad");
    ASSERT_TRUE(quad->SetVertices(kQuad, 4));
    const uint32_t quadIndices[] = {0, 1, 2, 3};
    ASSERT_TRUE(quad->SetIndices(quadIndices, 4, 0, kMeshTopologyQuads));
    Mesh* combined = meshes.New("combined");
    const CombineInstance inputs[] = {Instance(strip), Instance(quad)};
    ASSERT_TRUE(CombineMeshes(inputs, 2, *combined, true, true));
    // A strip of 6 indices holds 4 triangles. Every second one has its first two indices swapped,
    // so 1 2 3 is listed as 2 1 3 and all face the same way. The quad splits into 0 1 2 and 0 2 3,
    // raised by the strip's 6 vertices.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 6, 7, 8, 6, 8, 9}), SubMeshIndices(*combined, 0));
}

TEST(MeshCombiner, SkinnedInputsRaiseBoneIndicesPastTheEarlierBindPoses)
{
    MeshDeleter meshes;
    Mesh* a = Quad(meshes, "a");
    Mesh* b = Quad(meshes, "b");
    Matrix4x4f poses[3];
    // Each pose has its own x offset, so a pose can be recognised by its position after combining.
    for (int i = 0; i < 3; ++i)
        poses[i].SetTranslate(Vector3f((float)i, 0, 0));
    BoneInfluence skin[4] = {};
    for (int v = 0; v < 4; ++v)
    {
        skin[v].weight[0] = 1;
        // Vertices use bones 0, 1, 0, 1, each with full weight on the first influence.
        skin[v].boneIndex[0] = v % 2;
    }
    // The first mesh takes 2 of the poses and the second all 3. With unequal counts, an offset
    // taken from the wrong mesh would show.
    a->SetBindposes(poses, 2);
    ASSERT_TRUE(a->SetBoneWeights(skin, 4));
    const uint32_t hashes[] = {11, 12};
    a->SetBoneNameHashes(hashes, 2);
    a->SetRootBoneNameHash(99);
    b->SetBindposes(poses, 3);
    ASSERT_TRUE(b->SetBoneWeights(skin, 4));
    Mesh* combined = meshes.New("combined");
    const CombineInstance inputs[] = {Instance(a), Instance(b)};
    ASSERT_TRUE(CombineMeshes(inputs, 2, *combined, true, true));
    const dynamic_array<BoneInfluence>& weights = combined->GetBoneWeights();
    ASSERT_EQ(8u, weights.size());
    EXPECT_EQ(1, weights[1].boneIndex[0]);
    // Vertex 5 is the second mesh's vertex 1: its bone 1 plus the 2 poses of the first mesh gives
    // 3. In the same way vertex 4 goes from bone 0 to 2, while the first mesh's indices stay as
    // they were.
    EXPECT_EQ(3, weights[5].boneIndex[0]);
    EXPECT_EQ(2, weights[4].boneIndex[0]);
    ASSERT_EQ(5u, combined->GetBindposes().size());
    // Pose 4 is the second mesh's pose 2, after the first mesh's two.
    EXPECT_EQ(poses[2].GetPosition(), combined->GetBindposes()[4].GetPosition());
    // The second mesh has no name hashes. Its three bones get zeros, so the hash list stays as
    // long as the bind pose list and one index serves both.
    EXPECT_EQ((std::vector<uint32_t>{11, 12, 0, 0, 0}),
              std::vector<uint32_t>(combined->GetBoneNameHashes().begin(), combined->GetBoneNameHashes().end()));
    EXPECT_EQ(99u, combined->GetRootBoneNameHash());
}
