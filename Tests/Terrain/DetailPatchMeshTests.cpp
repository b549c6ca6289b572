// Detail patch meshes: instance counts from the dithered density, placement inside the sample
// cells, sizes, corners and bounds of grass quads, turned meshes, the vertex cap, determinism, and
// layers that name no usable prototype, billboard prefabs of more than four vertices.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "Runtime/Math/Xorshift128.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Support/TestMeshRenderers.h"
#include "Support/UnlitColorShader.h"

namespace
{
const Vector3f kSize(64.0f, 10.0f, 64.0f);

// A terrain of 4 x 4 patches of 8 samples whose prototypes carry ready meshes: a grass quad, a
// vertex-lit triangle and a waving triangle.
TerrainData* NewGrassTerrain()
{
    TerrainData* data = static_cast<TerrainData*>(
        Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetDetailResolution(32, 8);
    details.m_DetailPrototypes.resize(3);
    DetailPrototype& quad = details.m_DetailPrototypes[0];
    quad.renderMode = kDetailBillboard;
    quad.vertices = {Vector3f(-0.5f, 0, 0), Vector3f(-0.5f, 1, 0), Vector3f(0.5f, 1, 0), Vector3f(0.5f, 0, 0)};
    quad.colors = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                   ColorRGBA32(160, 160, 160, 0)};
    quad.uvs = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0)};
    quad.triangles = {0, 1, 2, 2, 3, 0};
    for (int32_t mode : {kDetailVertexLit, kDetailWavingMesh})
    {
        DetailPrototype& mesh = details.m_DetailPrototypes[mode];
        mesh.renderMode = mode;
        mesh.vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh.normals = {Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0)};
        mesh.colors.assign(3, ColorRGBA32(255, 255, 255, 255));
        mesh.uvs.assign(3, Vector2f(0.5f, 0.5f));
        mesh.triangles = {0, 1, 2};
    }
    return data;
}

void FillPatch(DetailDatabase& details, int32_t px, int32_t py, int32_t layer, int32_t count)
{
    std::vector<int32_t> counts(64, count);
    details.SetLayers(px * 8, py * 8, 8, 8, layer, counts.data());
}

struct MeshArrays
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv0, uv1;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colors;
    std::vector<uint32_t> indices;
    bool operator==(const MeshArrays&) const = default;
};

MeshArrays ReadMesh(const Mesh& mesh)
{
    MeshArrays a;
    const uint32_t n = mesh.GetVertexCount();
    a.positions.resize(n);
    a.normals.resize(n);
    a.uv0.resize(n);
    a.uv1.resize(n);
    a.colors.resize(n);
    mesh.ExtractVertexArray(a.positions.data());
    mesh.ExtractNormalArray(a.normals.data());
    mesh.ExtractUvArray(0, a.uv0.data());
    mesh.ExtractUvArray(1, a.uv1.data());
    mesh.ExtractColorArray32(a.colors.data());
    a.tangents.resize(n);
    if (!mesh.ExtractTangentArray(a.tangents.data()))
        a.tangents.clear();
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    mesh.GetTriangles(indices);
    a.indices.assign(indices.begin(), indices.end());
    return a;
}

} // namespace

// A count of 1 at density 0.5 places one instance in the cells whose dither offset reaches 0.5:
// half of them. Density 0, no counts, or only layers of another mode give no mesh at all.
TEST(DetailPatchMesh, CountsFollowTheDitheredDensity)
{
    TerrainData* data = NewGrassTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    FillPatch(details, 1, 2, 0, 1);
    int32_t vertices = 0, indices = 0;
    details.CountPatchVerticesAndIndices(details.m_Patches[1 + 2 * 4], kDetailBillboard, 0.5f, vertices, indices);
    EXPECT_EQ(32 * 4, vertices);
    EXPECT_EQ(32 * 6, indices);
    details.CountPatchVerticesAndIndices(details.m_Patches[1 + 2 * 4], kDetailBillboard, 1.0f, vertices, indices);
    EXPECT_EQ(64 * 4, vertices);
    EXPECT_EQ(nullptr, details.BuildPatchMesh(1, 2, kSize, -1, kDetailBillboard, 0.0f));
    EXPECT_EQ(nullptr, details.BuildPatchMesh(1, 2, kSize, -1, kDetailWavingMesh, 1.0f));
    EXPECT_EQ(nullptr, details.BuildPatchMesh(0, 0, kSize, -1, kDetailBillboard, 1.0f));
    EXPECT_EQ(nullptr, details.BuildPatchMesh(4, 0, kSize, -1, kDetailBillboard, 1.0f));
    Mesh* mesh = details.BuildPatchMesh(1, 2, kSize, -1, kDetailBillboard, 0.5f);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(128u, mesh->GetVertexCount());
    EXPECT_EQ(192u, mesh->GetTotalIndexCount());
    DestroyObjectHighLevel(mesh, true);
    DestroyObjectHighLevel(data, true);
}

// The first instance of cell (l, j) of patch (x, y) stands where the cell's reseeded numbers put
// it, with the corner offsets of its size and the bounds grown by the largest quad.
TEST(DetailPatchMesh, GrassQuadsStandInTheirCells)
{
    TerrainData* data = NewGrassTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    DetailPrototype& quad = details.m_DetailPrototypes[0];
    quad.minWidth = quad.maxWidth = 2.0f;
    quad.minHeight = quad.maxHeight = 3.0f;
    std::vector<int32_t> one = {1};
    details.SetLayers(2 * 8 + 3, 1 * 8 + 5, 1, 1, 0, one.data()); // patch (2, 1), cell l = 3, j = 5
    Mesh* mesh = details.BuildPatchMesh(2, 1, kSize, -1, kDetailBillboard, 1.0f);
    ASSERT_NE(nullptr, mesh);
    const MeshArrays a = ReadMesh(*mesh);
    ASSERT_EQ(4u, a.positions.size());
    // The cell's seed: (x * patches + y) * 1013 + the cell's place among the patch's counts; the
    // fraction's step is the float 0x34000001.
    EXPECT_EQ(std::bit_cast<float>(0x34000001u), 1.0f / 8388607.0f);
    Xorshift128 random;
    random.Seed((2u * 4u + 1u) * 1013u + (5u * 8u + 3u));
    const float step = 1.0f / 32.0f;
    const float u = random.DrawFloat() * step + 3.0f * step + 2.0f / 4.0f;
    const float v = random.DrawFloat() * step + 5.0f * step + 1.0f / 4.0f;
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(u * kSize.x, a.positions[i].x);
        EXPECT_FLOAT_EQ(v * kSize.z, a.positions[i].z);
        EXPECT_EQ(Vector2f(u, v), a.uv1[i]);
        EXPECT_EQ(quad.uvs[i], a.uv0[i]);
    }
    const Vector2f corners[4] = {Vector2f(-1, 0), Vector2f(-1, 3), Vector2f(1, 3), Vector2f(1, 0)};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(corners[i].x, a.tangents[i].x) << i;
        EXPECT_FLOAT_EQ(corners[i].y, a.tangents[i].y) << i;
    }
    // The base carries the prototype's alpha 0, the top the instance colour's alpha.
    EXPECT_EQ(0, a.colors[0].a);
    EXPECT_EQ(255, a.colors[1].a);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 3, 0}), a.indices);
    const AABB bounds = mesh->GetBounds();
    EXPECT_FLOAT_EQ(a.positions[0].y + 1.5f, bounds.GetCenter().y);
    EXPECT_FLOAT_EQ(1.5f, bounds.GetExtent().y);
    EXPECT_FLOAT_EQ(3.0f, bounds.GetExtent().x);
    EXPECT_FLOAT_EQ(3.0f, bounds.GetExtent().z);
    DestroyObjectHighLevel(mesh, true);
    DestroyObjectHighLevel(data, true);
}

// Meshes are turned about the up axis and scaled within the size range; vertex-lit normals turn
// with them, waving ones take the terrain's.
TEST(DetailPatchMesh, MeshesAreTurnedAndScaled)
{
    TerrainData* data = NewGrassTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    FillPatch(details, 0, 0, 1, 1);
    FillPatch(details, 0, 0, 2, 1);
    for (int32_t mode : {kDetailVertexLit, kDetailWavingMesh})
    {
        SCOPED_TRACE(mode);
        Mesh* mesh = details.BuildPatchMesh(0, 0, kSize, -1, mode, 1.0f);
        ASSERT_NE(nullptr, mesh);
        const MeshArrays a = ReadMesh(*mesh);
        ASSERT_EQ(64u * 3u, a.positions.size());
        EXPECT_TRUE(a.tangents.empty());
        for (size_t i = 0; i < a.positions.size(); i += 3)
        {
            const Vector3f foot = a.positions[i];
            const Vector3f side = a.positions[i + 1] - foot;
            const Vector3f up = a.positions[i + 2] - foot;
            EXPECT_NEAR(0.0f, side.y, 1e-4f);
            const float width = std::sqrt(side.x * side.x + side.z * side.z);
            EXPECT_GE(width, 1.0f - 1e-3f);
            EXPECT_LE(width, 2.0f + 1e-3f);
            EXPECT_NEAR(0.0f, up.x, 1e-4f);
            EXPECT_NEAR(0.0f, up.z, 1e-4f);
            const Vector3f normal = a.normals[i];
            if (mode == kDetailVertexLit)
            {
                EXPECT_NEAR(side.x / width, normal.x, 1e-3f);
                EXPECT_NEAR(side.z / width, normal.z, 1e-3f);
            }
            else
                EXPECT_NEAR(1.0f, normal.y, 1e-4f);
        }
        DestroyObjectHighLevel(mesh, true);
    }
    DestroyObjectHighLevel(data, true);
}

// The same patch twice gives the same arrays, and building another patch in between changes nothing.
TEST(DetailPatchMesh, BuildingIsDeterministic)
{
    TerrainData* data = NewGrassTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    for (int32_t p = 0; p < 2; ++p)
    {
        std::vector<int32_t> counts(64);
        for (size_t i = 0; i < counts.size(); ++i)
            counts[i] = (int32_t)(i * 7 % 5);
        details.SetLayers(p * 8, 0, 8, 8, 0, counts.data());
        details.SetLayers(p * 8, 0, 8, 8, 1, counts.data());
    }
    for (int32_t mode : {kDetailBillboard, kDetailVertexLit})
    {
        Mesh* first = details.BuildPatchMesh(0, 0, kSize, -1, mode, 0.7f);
        Mesh* other = details.BuildPatchMesh(1, 0, kSize, -1, mode, 0.7f);
        Mesh* again = details.BuildPatchMesh(0, 0, kSize, -1, mode, 0.7f);
        ASSERT_NE(nullptr, first);
        ASSERT_NE(nullptr, other);
        ASSERT_NE(nullptr, again);
        EXPECT_TRUE(ReadMesh(*first) == ReadMesh(*again)) << mode;
        EXPECT_FALSE(ReadMesh(*first) == ReadMesh(*other)) << mode;
        for (Mesh* mesh : {first, other, again})
            DestroyObjectHighLevel(mesh, true);
    }
    DestroyObjectHighLevel(data, true);
}

// 64 cells of 255 quads ask for 65280 vertices: the first layer stops at the cap of 50000 and the
// later one gets nothing.
TEST(DetailPatchMesh, VerticesStopAtTheCap)
{
    TerrainData* data = NewGrassTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    details.m_DetailPrototypes.push_back(details.m_DetailPrototypes[0]);
    FillPatch(details, 3, 3, 0, 255);
    FillPatch(details, 3, 3, 3, 255);
    int32_t vertices = 0, indices = 0;
    details.CountPatchVerticesAndIndices(details.m_Patches[15], kDetailBillboard, 1.0f, vertices, indices);
    EXPECT_EQ(DetailDatabase::kMaxPatchVertices, vertices);
    EXPECT_EQ(DetailDatabase::kMaxPatchVertices / 4 * 6, indices);
    Mesh* mesh = details.BuildPatchMesh(3, 3, kSize, -1, kDetailBillboard, 1.0f);
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ((uint32_t)DetailDatabase::kMaxPatchVertices, mesh->GetVertexCount());
    EXPECT_EQ((uint32_t)indices, mesh->GetTotalIndexCount());
    DestroyObjectHighLevel(mesh, true);
    DestroyObjectHighLevel(data, true);
}

// Generation never writes more than the totals it is given, even when the cells ask for more.
TEST(DetailPatchMesh, GenerationKeepsToTheCountedTotals)
{
    TerrainData* data = NewGrassTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    FillPatch(details, 0, 0, 0, 3);
    Mesh* mesh = details.BuildPatchMesh(0, 0, kSize, -1, kDetailBillboard, 1.0f);
    ASSERT_NE(nullptr, mesh);
    details.GeneratePatchMesh(*mesh, 0, 0, kSize, kDetailBillboard, 1.0f, 8, 12);
    EXPECT_EQ(8u, mesh->GetVertexCount());
    EXPECT_EQ(12u, mesh->GetTotalIndexCount());
    details.GeneratePatchMesh(*mesh, 0, 0, kSize, kDetailBillboard, 1.0f, 400, 6);
    EXPECT_EQ(4u, mesh->GetVertexCount());
    DestroyObjectHighLevel(mesh, true);
    DestroyObjectHighLevel(data, true);
}

// Layers whose number names no prototype, billboard prototypes of more than four vertices and
// meshes whose indices leave them draw nothing; the other layers of the patch still do.
TEST(DetailPatchMesh, UnusableLayersAreSkipped)
{
    TerrainData* data = NewGrassTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    FillPatch(details, 0, 0, 0, 1);
    DetailPatch& patch = details.m_Patches[0];
    patch.layerIndices.push_back(9);
    patch.numberOfObjects.resize(patch.numberOfObjects.size() + 64, 200);
    int32_t vertices = 0, indices = 0;
    details.CountPatchVerticesAndIndices(patch, kDetailBillboard, 1.0f, vertices, indices);
    EXPECT_EQ(64 * 4, vertices);
    // Five corners: refused.
    DetailPrototype& quad = details.m_DetailPrototypes[0];
    quad.vertices.push_back(Vector3f(0, 2, 0));
    quad.colors.push_back(ColorRGBA32(255, 255, 255, 255));
    quad.uvs.push_back(Vector2f(0, 0));
    details.CountPatchVerticesAndIndices(patch, kDetailBillboard, 1.0f, vertices, indices);
    EXPECT_EQ(0, vertices);
    EXPECT_EQ(nullptr, details.BuildPatchMesh(0, 0, kSize, -1, kDetailBillboard, 1.0f));
    // An index past the mesh's vertices: refused.
    FillPatch(details, 0, 0, 1, 1);
    details.m_DetailPrototypes[1].triangles = {0, 1, 3};
    EXPECT_EQ(nullptr, details.BuildPatchMesh(0, 0, kSize, -1, kDetailVertexLit, 1.0f));
    DestroyObjectHighLevel(data, true);
}

// A prefab's mesh of five vertices is kept for a mesh layer but refused for a billboard layer,
// whose corner offsets exist for four corners only.
TEST(DetailPatchMesh, BillboardPrefabsOfMoreThanFourVerticesAreRefused)
{
    Mesh* five = static_cast<Mesh*>(Object::AllocateAndAssignInstanceID(Mesh::Factory(kMemBaseObject, kCreateObjectDefault)));
    five->Reset();
    five->PostLoad(kPostLoadCreated);
    const Vector3f vertices[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0),
                                  Vector3f(0.5f, 2, 0)};
    const Vector2f uvs[5] = {};
    const uint16_t triangles[9] = {0, 1, 2, 2, 3, 0, 3, 2, 4};
    ASSERT_TRUE(five->SetVertices(vertices, 5));
    ASSERT_TRUE(five->SetUv(0, uvs, 5));
    ASSERT_TRUE(five->SetIndicesComplex16(triangles, 9, 0, kMeshTopologyTriangles));
    Shader* shader = NewUnlitColorShader();
    ASSERT_NE(nullptr, shader);
    Material* material = NewObject<Material>();
    material->Reset();
    material->SetShader(shader);
    GameObject* prefab = NewGameObject("Flower");
    AttachMeshRenderer(*prefab, five)->SetMaterial(PPtr<Material>(material->GetInstanceID()), 0);
    TerrainData* data = NewGrassTerrain();
    DetailDatabase& details = data->GetDetailDatabase();
    std::vector<DetailPrototype> prototypes(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        prototypes[i].prototype = PPtr<GameObject>(prefab->GetInstanceID());
        prototypes[i].usePrototypeMesh = 1;
        prototypes[i].renderMode = i == 0 ? kDetailVertexLit : kDetailBillboard;
    }
    details.SetDetailPrototypes(prototypes);
    EXPECT_EQ(5u, details.m_DetailPrototypes[0].vertices.size());
    EXPECT_EQ(9u, details.m_DetailPrototypes[0].triangles.size());
    EXPECT_TRUE(details.m_DetailPrototypes[1].vertices.empty());
    EXPECT_TRUE(details.m_DetailPrototypes[1].triangles.empty());
    DestroyObjectHighLevel(data, true);
    DeleteGameObjectTree(prefab);
    DeleteObjectInternal(material);
    DeleteObjectInternal(shader);
    DeleteObjectInternal(five);
}
