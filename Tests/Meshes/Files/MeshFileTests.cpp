// Meshes written by the data writer and read back through the asset-file manager (every reader:
// direct, swapped, converting, legacy), copied in memory, and refused where the stored ranges do
// not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Meshes/Fuzz/OlderMeshForms.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/SerializedCopy.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Support/LogCapture.h"
#include "Support/MeshByteOrder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Index lists built here stay within 0 to 5, so 6 is the first vertex number that does not exist;
// the refusal test forges exactly that value.
const uint32_t kVertexCount = 6;

// Gives an empty mesh that belongs to the caller, who ends it with DeleteObjectInternal. Reset
// runs straight after Produce, so callers start filling from default values.
Mesh* NewMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID_Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    return mesh;
}

// Six vertices with every attribute, one sub-mesh of each topology, skin, bind poses, bone hashes
// and one blend-shape channel of two frames.
Mesh* MakeFullMesh(bool allTopologies = true)
{
    // The setters sit inside EXPECT_TRUE, so a refused attribute is reported here and not later as
    // a puzzling difference after loading. The caller owns the result.
    Mesh* mesh = NewMesh();
    mesh->SetName("full");
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv0, uv1;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colors;
    std::vector<BoneInfluence> skin;
    for (uint32_t i = 0; i < kVertexCount; ++i)
    {
        const float f = (float)i;
        // Vertex 0 gets z = -0.0f, because f is 0 and is negated. The byte comparison in
        // ExpectSameGeometry therefore also demands that the sign of zero survives the round trip.
        positions.push_back(Vector3f(f, f * 0.5f, -f));
        // The sign alternates with the vertex number, here and in the tangents' w, so neighbouring
        // vertices that changed places would not compare equal.
        normals.push_back(Vector3f(0.0f, i % 2 ? 1.0f : -1.0f, 0.0f));
        uv0.push_back(Vector2f(f / 8.0f, 1.0f - f / 8.0f));
        uv1.push_back(Vector2f(f / 4.0f, 0.25f));
        tangents.push_back(Vector4f(1.0f, 0.0f, 0.0f, i % 2 ? 1.0f : -1.0f));
        colors.push_back(ColorRGBA32((uint8_t)(10 + i), (uint8_t)(100 + i), (uint8_t)(200 + i), 255));
        // The weights add up to 1, and the bone numbers stay in 0 to 2 to match the three bind
        // poses below. Vertex 4, for example, takes bone 1 at 0.75 and bone 2 at 0.25.
        BoneInfluence b{{0.75f, 0.25f, 0.0f, 0.0f}, {(int32_t)i % 3, 2, 0, 0}};
        skin.push_back(b);
    }
    EXPECT_TRUE(mesh->SetVertices(positions.data(), kVertexCount));
    EXPECT_TRUE(mesh->SetNormals(normals.data(), kVertexCount));
    EXPECT_TRUE(mesh->SetUv(0, uv0.data(), kVertexCount));
    EXPECT_TRUE(mesh->SetUv(1, uv1.data(), kVertexCount));
    EXPECT_TRUE(mesh->SetTangents(tangents.data(), kVertexCount));
    EXPECT_TRUE(mesh->SetColors32(colors.data(), kVertexCount));
    const uint32_t triangles[] = {0, 1, 2, 2, 3, 0};
    const uint32_t strip[] = {0, 1, 2, 3, 4};
    const uint32_t quads[] = {0, 1, 2, 3};
    const uint32_t lines[] = {4, 5, 5, 0};
    const uint32_t lineStrip[] = {1, 3, 5};
    const uint32_t points[] = {5, 4};
    // SetIndices below addresses sub-meshes by number, so the count comes first: slots 0 to 5 with
    // every topology, slot 0 alone otherwise. The short form suits tests where a strip would not
    // come back as a strip.
    mesh->SetSubMeshCount(allTopologies ? 6 : 1);
    EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
    if (allTopologies)
    {
        EXPECT_TRUE(mesh->SetIndices(strip, 5, 1, kMeshTopologyTriangleStrip));
        EXPECT_TRUE(mesh->SetIndices(quads, 4, 2, kMeshTopologyQuads));
        EXPECT_TRUE(mesh->SetIndices(lines, 4, 3, kMeshTopologyLines));
        EXPECT_TRUE(mesh->SetIndices(lineStrip, 3, 4, kMeshTopologyLineStrip));
        EXPECT_TRUE(mesh->SetIndices(points, 2, 5, kMeshTopologyPoints));
    }
    EXPECT_TRUE(mesh->SetBoneWeights(skin.data(), kVertexCount));
    Matrix4x4f poses[3];
    for (int k = 0; k < 3; ++k)
    {
        poses[k].SetIdentity();
        // Each pose gets its own off-diagonal values: (0, 3) holds 1, 2 and 3, and (2, 1) holds 0,
        // 0.5 and 1. Poses in the wrong order or with rows and columns exchanged would then
        // compare unequal.
        poses[k].Get(0, 3) = (float)k + 1.0f;
        poses[k].Get(2, 1) = 0.5f * (float)k;
    }
    mesh->SetBindposes(poses, 3);
    const uint32_t hashes[] = {11, 22, 33};
    mesh->SetBoneNameHashes(hashes, 3);
    mesh->SetRootBoneNameHash(0xABCDEF01u);
    BlendShapeData shapes;
    // The last member is the index of the mesh vertex that the entry moves, here 2 and 5; it must
    // stay below kVertexCount or the loader drops the shape.
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), 2});
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 2, 0), Vector3f::zero, Vector3f::zero, 5});
    // Each shape takes one entry of the vertices array, the first at 0 and the second at 1. The
    // second entry has zero normal and tangent deltas, which agrees with its two false flags.
    shapes.shapes.push_back(MeshBlendShape{0, 1, true, true});
    shapes.shapes.push_back(MeshBlendShape{1, 1, false, false});
    shapes.fullWeights.push_back(50.0f);
    shapes.fullWeights.push_back(100.0f);
    // The channel covers shapes 0 and 1 as its two frames, whose full weights are the 50 and 100
    // pushed above.
    shapes.AddChannel("smile", 0, 2);
    mesh->SetBlendShapes(shapes);
    mesh->RecalculateBounds();
    mesh->SetMeshUsageFlags(0);
    return mesh;
}

// Holds copies of a mesh's data and no pointer back to it, so a test can delete or alter the mesh
// and still compare against the snapshot later. Blend shapes are reduced to their counts and the
// first channel's name.
struct MeshSnapshot
{
    std::string name;
    dynamic_array<Vector3f> positions, normals;
    dynamic_array<Vector2f> uv0;
    dynamic_array<ColorRGBA32> colors;
    std::vector<SubMesh> subMeshes;
    std::vector<std::vector<uint32_t>> indices;
    std::vector<BoneInfluence> skin;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<uint32_t> hashes;
    uint32_t rootHash = 0;
    size_t shapeVertices = 0, shapes = 0, channels = 0;
    std::string channelName;
    AABB bounds;

    explicit MeshSnapshot(const Mesh& mesh)
    {
        name = mesh.GetName();
        mesh.ExtractVertices(positions);
        mesh.ExtractNormals(normals);
        mesh.ExtractUv(0, uv0);
        mesh.ExtractColors32(colors);
        for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
        {
            // subMeshes and indices grow together, one entry each per pass, so entry i of both
            // describes sub-mesh i. ExpectSameGeometry relies on this when it checks one size and
            // then indexes both.
            subMeshes.push_back(mesh.GetSubMeshFast(i));
            dynamic_array<uint32_t> list;
            mesh.GetIndices(list, i);
            indices.emplace_back(list.begin(), list.end());
        }
        skin.assign(mesh.GetBoneWeights().begin(), mesh.GetBoneWeights().end());
        bindPoses.assign(mesh.GetBindposes().begin(), mesh.GetBindposes().end());
        hashes.assign(mesh.GetBoneNameHashes().begin(), mesh.GetBoneNameHashes().end());
        rootHash = mesh.GetRootBoneNameHash();
        shapeVertices = mesh.GetBlendShapeData().vertices.size();
        shapes = mesh.GetBlendShapeData().shapes.size();
        channels = mesh.GetBlendShapeData().channels.size();
        // Entry 0 exists only when there is a channel. Without one the name stays empty, so two
        // meshes lacking channels still compare equal.
        if (channels != 0)
            channelName = mesh.GetBlendShapeData().channels[0].name.c_str();
        bounds = mesh.GetBounds();
    }
};

// Compares bit for bit, with no tolerance, so it does not suit quantised data. Sizes are asserted
// before each memcmp because the byte count comes from a and the same number of bytes is read from
// b. A failed ASSERT leaves this helper only; the calling test goes on.
void ExpectSameGeometry(const MeshSnapshot& a, const MeshSnapshot& b, bool shapesAndHashes = true)
{
    EXPECT_EQ(a.name, b.name);
    ASSERT_EQ(a.positions.size(), b.positions.size());
    EXPECT_EQ(memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(Vector3f)), 0);
    ASSERT_EQ(a.normals.size(), b.normals.size());
    EXPECT_EQ(memcmp(a.normals.data(), b.normals.data(), a.normals.size() * sizeof(Vector3f)), 0);
    ASSERT_EQ(a.uv0.size(), b.uv0.size());
    EXPECT_EQ(memcmp(a.uv0.data(), b.uv0.data(), a.uv0.size() * sizeof(Vector2f)), 0);
    ASSERT_EQ(a.colors.size(), b.colors.size());
    for (size_t i = 0; i < a.colors.size(); ++i)
        EXPECT_TRUE(a.colors[i] == b.colors[i]) << i;
    ASSERT_EQ(a.subMeshes.size(), b.subMeshes.size());
    for (size_t i = 0; i < a.subMeshes.size(); ++i)
    {
        // Sub-meshes are compared by topology, vertex range and index list. Where the indices lie
        // in the buffer is not compared, so a reader may lay them out differently.
        EXPECT_EQ(a.subMeshes[i].topology, b.subMeshes[i].topology) << i;
        EXPECT_EQ(a.subMeshes[i].firstVertex, b.subMeshes[i].firstVertex) << i;
        EXPECT_EQ(a.subMeshes[i].vertexCount, b.subMeshes[i].vertexCount) << i;
        EXPECT_EQ(a.indices[i], b.indices[i]) << i;
    }
    ASSERT_EQ(a.skin.size(), b.skin.size());
    EXPECT_EQ(memcmp(a.skin.data(), b.skin.data(), a.skin.size() * sizeof(BoneInfluence)), 0);
    ASSERT_EQ(a.bindPoses.size(), b.bindPoses.size());
    EXPECT_EQ(memcmp(a.bindPoses.data(), b.bindPoses.data(), a.bindPoses.size() * sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(memcmp(&a.bounds, &b.bounds, sizeof(AABB)), 0);
    // Legacy-layout callers pass false and stop here, leaving bone hashes and blend shapes out of
    // the comparison.
    if (!shapesAndHashes)
        return;
    EXPECT_EQ(a.hashes, b.hashes);
    EXPECT_EQ(a.rootHash, b.rootHash);
    EXPECT_EQ(a.shapeVertices, b.shapeVertices);
    EXPECT_EQ(a.shapes, b.shapes);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.channelName, b.channelName);
}

// Asks for file ID 1, the ID under which the tests add their object to the writer; the two must
// stay equal. The dynamic_cast gives null for a missing object as well as for one of another
// class, so callers assert the result first.
Mesh* LoadMesh(ScopedDataFiles& data, const std::string& path)
{
    return dynamic_cast<Mesh*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
}

// The child of node named name; null without one.
const TypeTree* ChildNamed(const TypeTree& node, const char* name)
{
    // Looks at direct children only and returns the first match; deeper nodes are reached by
    // chaining calls. The pointer leads into node's own children, so it must not outlive the tree.
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// A missing node counts as not aligned, so EXPECT_TRUE on a field that is absent fails instead of
// dereferencing null.
bool AlignsAfter(const TypeTree* node)
{
    return node != nullptr && (node->m_MetaFlag & MetaFlag::AlignAfter) != 0;
}

// A vector field whose bytes are followed by an alignment: the flag is on its "Array" node, not on the field.
void ExpectAlignedOnArray(const TypeTree* field, const char* name)
{
    // This check has to come first: AlignsAfter gives false for null, so the EXPECT_FALSE below
    // would pass for a field that does not exist.
    ASSERT_NE(field, nullptr) << name;
    EXPECT_FALSE(AlignsAfter(field)) << name;
    EXPECT_TRUE(AlignsAfter(ChildNamed(*field, "Array"))) << name;
}

// Writes the mesh as object 1, where LoadMesh looks for it, and returns the full path. The mesh
// stays the caller's and can be deleted once this returns. A failed write is recorded but the path
// still comes back, so the load is attempted anyway.
std::string WriteMesh(ScopedDataFiles& data, Mesh& mesh, const SerializedFileWriterOptions& options, const std::string& name)
{
    SerializedFileWriter writer(options);
    EXPECT_TRUE(writer.AddObject(1, ClassID_Mesh, mesh));
    const std::string path = data.Path(name);
    EXPECT_TRUE(writer.WriteToFile(path));
    return path;
}
} // namespace

// Every topology, skin, bind poses, hashes, blend shapes and colours read back the same from files of
// either byte order, with or without type trees, and through the converting reader.
TEST(MeshFile, WrittenMeshesReadBackWithEveryReader)
{
    // The expected values come from a separate mesh that never passes through
    // StoreInOtherByteOrder, so all four variants are measured against the same untouched data.
    Mesh* source = MakeFullMesh();
    const MeshSnapshot expected(*source);
    DeleteObjectInternal(source);
    // Counts across both loops, so the four variants are written as mesh0 to mesh3.
    int file = 0;
    for (const bool bigEndian : {false, true})
        for (const bool typeTrees : {false, true})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (typeTrees ? " trees" : " no trees"));
            ScopedDataFiles data;
            Mesh* mesh = MakeFullMesh();
            // Must happen before WriteMesh, and only for the big-endian variants. This mesh is
            // used for nothing but writing afterwards.
            if (bigEndian)
                StoreInOtherByteOrder(*mesh);
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            options.typeTrees = typeTrees;
            const std::string path = WriteMesh(data, *mesh, options, "mesh" + std::to_string(file++));
            DeleteObjectInternal(mesh);
            // Capture starts after writing, so the check for errors below concerns loading alone.
            LogCapture log;
            Mesh* loaded = LoadMesh(data, path);
            ASSERT_NE(loaded, nullptr);
            ExpectSameGeometry(expected, MeshSnapshot(*loaded));
            EXPECT_TRUE(log.Texts(LogType::Error).empty());
            DeleteLoadedObjects(data, path);
        }
}

// A compressed mesh is written as its compressed record and read back within one quantisation step;
// an in-memory copy carries the full geometry and is not compressed.
TEST(MeshFile, CompressedMeshesAndCopies)
{
    ScopedDataFiles data;
    Mesh* mesh = MakeFullMesh(false);
    // Set before the snapshot and the copy. The snapshot still holds the full-precision values,
    // which serve both the exact comparison with the copy and the tolerant one with the loaded
    // mesh.
    mesh->SetMeshCompression(1);
    const MeshSnapshot expected(*mesh);

    Mesh* copy = NewMesh();
    CopySerialized(*mesh, *copy);
    // The compression level travels with the copy as a setting, although the copied geometry must
    // match bit for bit below.
    EXPECT_EQ(copy->GetMeshCompression(), 1);
    ExpectSameGeometry(expected, MeshSnapshot(*copy));
    DeleteObjectInternal(copy);

    const std::string path = WriteMesh(data, *mesh, SerializedFileWriterOptions(), "compressed");
    DeleteObjectInternal(mesh);
    Mesh* loaded = LoadMesh(data, path);
    ASSERT_NE(loaded, nullptr);
    const MeshSnapshot got(*loaded);
    ASSERT_EQ(got.positions.size(), expected.positions.size());
    for (size_t i = 0; i < got.positions.size(); ++i)
    {
        // Level 1 stores positions in 20 bits over the range 0..5.
        EXPECT_NEAR(got.positions[i].x, expected.positions[i].x, 5.0f / 1048575.0f * 1.01f);
        // The z values run from 0 to -5, as wide a range as x, so the same step applies: 20 bits
        // give 1048575 steps, 5 / 1048575 is about 0.0000048, and the factor 1.01 leaves room for
        // float rounding.
        EXPECT_NEAR(got.positions[i].z, expected.positions[i].z, 5.0f / 1048575.0f * 1.01f);
    }
    // Indices must survive compression exactly, since an index off by one names another vertex.
    // Skin and bind poses are compared by count only.
    EXPECT_EQ(got.indices, expected.indices);
    EXPECT_EQ(got.skin.size(), expected.skin.size());
    EXPECT_EQ(got.bindPoses.size(), expected.bindPoses.size());
    DeleteLoadedObjects(data, path);
}

// A mesh filter's own copy carries the shared mesh's geometry.
TEST(MeshFile, InstantiatedMeshesCarryTheGeometry)
{
    Mesh* shared = MakeFullMesh();
    const MeshSnapshot expected(*shared);
    Mesh* filter = NewMesh(); // any object can own the copy
    filter->SetName("filter");
    LogCapture log;
    Mesh* own = Mesh::InstantiateForFilter(shared, *filter);
    ASSERT_NE(own, nullptr);
    // The result must be a separate object; handing back the shared mesh would also make the
    // deletions below free it twice.
    ASSERT_NE(own, shared);
    MeshSnapshot got(*own);
    EXPECT_EQ(got.name, "full Instance");
    // The copy's name has just been checked with its suffix. Putting the expected name back lets
    // ExpectSameGeometry, which compares names too, judge the rest.
    got.name = expected.name;
    ExpectSameGeometry(expected, got);
    DeleteObjectInternal(own);
    DeleteObjectInternal(shared);
    DeleteObjectInternal(filter);
}

// "3.5.0f5" files hold the legacy layout: read directly, strips become lists, bind poses kept.
TEST(MeshFile, LegacyLayoutFilesReadBack)
{
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big" : "little");
        ScopedDataFiles data;
        Mesh* mesh = MakeFullMesh(false);
        const uint32_t strip[] = {0, 1, 2, 3, 4};
        // The short mesh has only its triangle list in slot 0, so slot 1 is opened here for the
        // strip whose conversion is tested.
        mesh->SetSubMeshCount(2);
        ASSERT_TRUE(mesh->SetIndices(strip, 5, 1, kMeshTopologyTriangleStrip));
        // Taken before the byte order changes, so it holds native values, and after the strip is
        // added, so entry 1 still describes a strip.
        const MeshSnapshot expected(*mesh);
        if (bigEndian)
            StoreInOtherByteOrder(*mesh);
        SerializedFileWriterOptions options;
        options.versionText = "3.5.0f5";
        options.bigEndian = bigEndian;
        const std::string path = WriteMesh(data, *mesh, options, "legacy");
        DeleteObjectInternal(mesh);
        LogCapture log;
        Mesh* loaded = LoadMesh(data, path);
        ASSERT_NE(loaded, nullptr);
        MeshSnapshot got(*loaded);
        ASSERT_EQ(got.subMeshes.size(), 2u);
        EXPECT_EQ(got.subMeshes[1].topology, kMeshTopologyTriangles);
        // 0 1 2, 2 1 3, 2 3 4 in the strip's winding.
        EXPECT_EQ(got.indices[1], (std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4}));
        // The converted list was checked above and rightly differs from the source strip. Entry 1
        // is replaced by the expected one so that the shared comparison can cover everything else.
        got.subMeshes[1] = expected.subMeshes[1];
        got.indices[1] = expected.indices[1];
        ExpectSameGeometry(expected, got, false);
        int printed = 0;
        for (const auto& line : log.ConsoleLines())
            printed += line.text == "Reading compressed mesh...\n";
        EXPECT_GE(printed, 1); // every transfer kind prints it, the loader's reference pass too
        DeleteLoadedObjects(data, path);
    }
}

// Stored ranges that do not fit are refused with errors: a skin of another length is dropped, a
// sub-mesh outside the index buffer or naming missing vertices is emptied, a blend shape naming a
// missing vertex is dropped; the rest of the mesh loads.
TEST(MeshFile, StoredRangesThatDoNotFitAreRefused)
{
    ScopedDataFiles data;
    Mesh* mesh = MakeFullMesh();
    // Another producer's data, forged in place.
    const_cast<dynamic_array<BoneInfluence>&>(mesh->GetBoneWeights()).resize_initialized(4, BoneInfluence{});
    // The six sub-meshes hold 6 + 5 + 4 + 4 + 3 + 2 = 24 indices of 16 bits, 48 bytes in all, so
    // an offset of 4000 lies far outside the buffer.
    const_cast<SubMesh&>(mesh->GetSubMeshFast(2)).firstByte = 4000;
    dynamic_array<uint8_t>& indices = const_cast<dynamic_array<uint8_t>&>(mesh->GetIndexBuffer());
    // The offset is added to a byte pointer before the cast, because firstByte counts bytes and
    // not indices. The first line index changes from 4 to 6, one past the last vertex.
    reinterpret_cast<uint16_t*>(indices.data() + mesh->GetSubMeshFast(3).firstByte)[0] = 6;
    // Only the second frame is spoilt, from vertex 5 to 6, yet the test expects the whole channel
    // to be gone after loading.
    const_cast<BlendShapeData&>(mesh->GetBlendShapeData()).vertices[1].index = 6;
    const std::string path = WriteMesh(data, *mesh, SerializedFileWriterOptions(), "bad");
    DeleteObjectInternal(mesh);
    LogCapture log;
    Mesh* loaded = LoadMesh(data, path);
    ASSERT_NE(loaded, nullptr);
    // Four influences stand against six vertices; the skin is expected to vanish as a whole, not
    // to be cut or filled up.
    EXPECT_TRUE(loaded->GetBoneWeights().empty());
    EXPECT_EQ(loaded->GetSubMeshFast(2).indexCount, 0u);
    EXPECT_EQ(loaded->GetSubMeshFast(3).indexCount, 0u);
    // Sub-mesh 0 was left alone and keeps its six indices, which shows that refusing its
    // neighbours does not empty the whole mesh.
    EXPECT_EQ(loaded->GetSubMeshFast(0).indexCount, 6u);
    EXPECT_EQ(loaded->GetBlendShapeData().channels.size(), 0u);
    EXPECT_EQ(loaded->GetVertexCount(), kVertexCount);
    // Four separate parts were forged, and each must report at least one error.
    EXPECT_GE(log.Texts(LogType::Error).size(), 4u);
    DeleteLoadedObjects(data, path);
}

// Meshes of stored versions 1, 2, 4 and 5 come up to date through the converting reader: channel
// arrays into the vertex block, level-of-detail faces and strips into sub-meshes, tangent-space
// records into normals and tangents, vertex ranges recomputed, strips turned into lists.
TEST(MeshFile, OlderStoredVersionsAreConverted)
{
    for (const int version : {1, 2, 4, 5})
    {
        SCOPED_TRACE("version " + std::to_string(version));
        ScopedDataFiles data;
        OlderMeshForms::OldMesh old = OlderMeshForms::MakeOldMesh(version);
        SerializedFileWriter writer;
        // The old-form object is stored under the Mesh class ID, so the loader produces a current
        // Mesh and has to convert the old fields into it.
        ASSERT_TRUE(writer.AddObject(1, ClassID_Mesh, old));
        const std::string path = data.Path("old");
        ASSERT_TRUE(writer.WriteToFile(path));
        LogCapture log;
        Mesh* mesh = LoadMesh(data, path);
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->GetName(), old.name.c_str());
        const MeshSnapshot got(*mesh);
        ASSERT_EQ(got.positions.size(), 4u);
        for (int i = 0; i < 4; ++i)
        {
            // Exact equality is meant: these coordinates are moved into the vertex block without
            // quantisation.
            EXPECT_EQ(got.positions[i].x, old.vertices[i].x);
            EXPECT_EQ(got.positions[i].y, old.vertices[i].y);
            EXPECT_TRUE(got.colors[i] == old.colors[i]);
            EXPECT_EQ(got.uv0[i].x, old.uv[i].x);
        }
        ASSERT_EQ(got.normals.size(), 4u);
        EXPECT_EQ(got.normals[3].z, -1.0f);
        // Tangents are expected for versions 1 and 2 and must be absent for 4 and 5, so a channel
        // that appears without stored data also fails.
        EXPECT_EQ(mesh->GetVertexData().HasChannel(kVertexChannelTangent), version <= 2);
        ASSERT_EQ(got.subMeshes.size(), 2u);
        // Both sub-meshes must end as this list. A strip 0 1 2 3 yields 0 1 2 and then 2 1 3, the
        // second triangle having its first two corners exchanged to keep the winding.
        const std::vector<uint32_t> quad = {0, 1, 2, 2, 1, 3};
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(got.subMeshes[i].topology, kMeshTopologyTriangles) << i;
            EXPECT_EQ(got.indices[i], quad) << i;
            // The range follows from the indices: they run from 0 to 3, hence first vertex 0 and a
            // count of 4.
            EXPECT_EQ(got.subMeshes[i].firstVertex, 0u) << i;
            EXPECT_EQ(got.subMeshes[i].vertexCount, 4u) << i;
        }
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
        DeleteLoadedObjects(data, path);
    }
}

// The stored tree of a written mesh carries the alignment flags where the bytes are padded: on the
// "Array" nodes of the index buffer, of every packed bit vector's data and of the name; on the
// fields "m_KeepIndices", "m_VertexData", every "m_BitSize" and "hasTangents". Both layouts; files of
// either read back through the reader the tree selects.
TEST(MeshFile, StoredTreesFlagTheAlignmentsWhereThePaddingIs)
{
    for (const bool legacy : {false, true})
    {
        SCOPED_TRACE(legacy ? "legacy layout" : "current layout");
        ScopedDataFiles data;
        // The legacy pass uses the short mesh with its single triangle list, since that layout
        // returns strips as lists and the comparison at the end would then fail.
        Mesh* mesh = MakeFullMesh(!legacy);
        const MeshSnapshot expected(*mesh);
        SerializedFileWriterOptions options;
        if (legacy)
            options.versionText = "3.5.0f5";
        const std::string path = WriteMesh(data, *mesh, options, "aligned");
        DeleteObjectInternal(mesh);
        // The file, info and tree pointers belong to the manager's data, so they are used only
        // between Lock and Unlock; the inner block ends their scope before the lock is released.
        // Loading follows after that.
        data.manager->Lock();
        {
            SerializedFile* file = data.manager->GetSerializedFile(path);
            ASSERT_NE(file, nullptr);
            const ObjectInfo* info = file->FindObjectInfo(1);
            ASSERT_NE(info, nullptr);
            const TypeTree* tree = file->GetStoredTypeTree(info->typeID);
            ASSERT_NE(tree, nullptr);
            ExpectAlignedOnArray(ChildNamed(*tree, "m_IndexBuffer"), "m_IndexBuffer");
            ExpectAlignedOnArray(ChildNamed(*tree, "m_Name"), "m_Name");
            if (!legacy)
            {
                EXPECT_TRUE(AlignsAfter(ChildNamed(*tree, "m_KeepIndices")));
                EXPECT_TRUE(AlignsAfter(ChildNamed(*tree, "m_VertexData")));
                const TypeTree* shapes = ChildNamed(*tree, "m_Shapes");
                ASSERT_NE(shapes, nullptr);
                const TypeTree* records = ChildNamed(*shapes, "shapes");
                ASSERT_NE(records, nullptr);
                // An array field has an "Array" node whose "data" child describes one element, so
                // the fields of a shape record are found two levels below "shapes".
                const TypeTree* element = ChildNamed(*ChildNamed(*records, "Array"), "data");
                ASSERT_NE(element, nullptr);
                EXPECT_TRUE(AlignsAfter(ChildNamed(*element, "hasTangents")));
            }
            const TypeTree* compressed = ChildNamed(*tree, "m_CompressedMesh");
            ASSERT_NE(compressed, nullptr);
            // Counted so that the loop cannot pass by matching nothing: if the type name differed,
            // no vector would be checked and only the total below would show it.
            int vectors = 0;
            for (const TypeTree& vector : compressed->m_Children)
            {
                if (vector.m_Type != "PackedBitVector")
                    continue;
                ++vectors;
                ExpectAlignedOnArray(ChildNamed(vector, "m_Data"), vector.m_Name.c_str());
                // Here the flag sits on the field itself, unlike "m_Data", where it sits on the
                // inner "Array" node; each vector is therefore padded at two places.
                EXPECT_TRUE(AlignsAfter(ChildNamed(vector, "m_BitSize"))) << vector.m_Name.c_str();
            }
            EXPECT_EQ(vectors, 11);
        }
        data.manager->Unlock();
        LogCapture log;
        Mesh* loaded = LoadMesh(data, path);
        ASSERT_NE(loaded, nullptr);
        MeshSnapshot got(*loaded);
        if (legacy)
        {
            // The legacy comparison stops before hashes and blend shapes, as in the legacy
            // read-back test.
            ExpectSameGeometry(expected, got, false);
        }
        else
        {
            ExpectSameGeometry(expected, got);
        }
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
        DeleteLoadedObjects(data, path);
    }
}
