// Writes the Mesh fuzz target's seed corpus into the folder given: meshes of every topology with
// skin, bind poses, blend shapes and colours in both byte orders, with and without type trees,
// compressed, in the "3.5.0f5" layout, and of the older stored versions 1, 2, 4 and 5 (read through
// the converting reader). Big-endian files hold their indices and vertices in the producer's order.
#include <cstdio>
#include <string>
#include <vector>

#include "Meshes/Fuzz/OlderMeshForms.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Six vertices serve three sub-meshes of different topology, and each index used is below 6, as
// the target's walk demands.
void FillMesh(Mesh& mesh, bool skinned)
{
    const uint32_t n = 6;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBA32> colors;
    std::vector<BoneInfluence> skin;
    for (uint32_t i = 0; i < n; ++i)
    {
        positions.push_back(Vector3f((float)i, (float)(i % 2), 0.5f * (float)i));
        normals.push_back(Vector3f(0.0f, 1.0f, 0.0f));
        uv.push_back(Vector2f(0.1f * (float)i, 0.5f));
        colors.push_back(ColorRGBA32((uint8_t)(i * 40), 7, 99, 255));
        // Bones alternate between 0 and 1, which is why exactly two bind poses are set below. The
        // full weight is on the first bone.
        skin.push_back(BoneInfluence{{1.0f, 0.0f, 0.0f, 0.0f}, {(int32_t)(i % 2), 0, 0, 0}});
    }
    mesh.SetVertices(positions.data(), n);
    mesh.SetNormals(normals.data(), n);
    mesh.SetUv(0, uv.data(), n);
    mesh.SetColors32(colors.data(), n);
    const uint32_t triangles[] = {0, 1, 2, 2, 3, 0};
    const uint32_t strip[] = {0, 1, 2, 3, 4, 5};
    const uint32_t lines[] = {4, 5, 5, 0};
    // The count is set before the indices, since the calls below address sub-meshes 0 to 2.
    mesh.SetSubMeshCount(3);
    mesh.SetIndices(triangles, 6, 0, kMeshTopologyTriangles);
    mesh.SetIndices(strip, 6, 1, kMeshTopologyTriangleStrip);
    mesh.SetIndices(lines, 4, 2, kMeshTopologyLines);
    if (skinned)
    {
        mesh.SetBoneWeights(skin.data(), n);
        Matrix4x4f poses[2];
        poses[0].SetIdentity();
        poses[1].SetIdentity();
        mesh.SetBindposes(poses, 2);
        BlendShapeData shapes;
        // One shape moves vertex 3 by one unit along x. The shape covers entry 0 with a count of
        // 1, and the channel covers frame 0 with a count of 1, so both ranges end exactly at the
        // size of their arrays. A new entry needs these counts raised with it.
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(1, 0, 0), Vector3f::zero, Vector3f::zero, 3});
        shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
        shapes.fullWeights.push_back(100.0f);
        shapes.AddChannel("open", 0, 1);
        mesh.SetBlendShapes(shapes);
    }
    mesh.RecalculateBounds();
}

struct Seed
{
    const char* name;
    bool bigEndian, typeTrees, skinned;
    // Passed to SetMeshCompression; zero also makes WriteSeed swap the buffers of a big-endian
    // seed.
    int compression;
    // Null keeps the version text that SeedWriterOptions chose.
    const char* versionText;
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    Mesh mesh(kMemBaseObject, kCreateObjectDefault);
    mesh.SetName(seed.name);
    FillMesh(mesh, seed.skinned);
    mesh.SetMeshCompression((uint8_t)seed.compression);
    if (seed.bigEndian && seed.compression == 0) // packed bits need no swap
    {
        // The buffers are swapped in place through const_cast, so from here the mesh no longer
        // holds native values. Keep this after all calls that fill the mesh and directly before
        // writing.
        dynamic_array<uint8_t>& indices = const_cast<dynamic_array<uint8_t>&>(mesh.GetIndexBuffer());
        // Indices are 16-bit, so each byte pair is exchanged: index 5, stored as 05 00, becomes 00
        // 05. The i + 1 bound keeps the swap inside the buffer and copes with an empty one.
        for (size_t i = 0; i + 1 < indices.size(); i += 2)
            std::swap(indices[i], indices[i + 1]);
        const_cast<VertexData&>(mesh.GetVertexData()).SwapByteOrder();
    }
    SerializedFileWriterOptions options = SeedWriterOptions(seed.bigEndian, seed.typeTrees);
    if (seed.versionText != nullptr)
        options.versionText = seed.versionText;
    SerializedFileWriter writer(options);
    // The object is written only if it could be added, and the file takes the seed's name, so
    // names in the table must be unique.
    return writer.AddObject(1, ClassID_Mesh, mesh) && writer.WriteToFile(folder + "/" + seed.name);
}

bool WriteOlderSeed(const std::string& folder, int version)
{
    // The version picks both the fields filled and the fields stored. Default writer options are
    // used here.
    OlderMeshForms::OldMesh old = OlderMeshForms::MakeOldMesh(version);
    SerializedFileWriter writer;
    return writer.AddObject(1, ClassID_Mesh, old) && writer.WriteToFile(folder + "/version" + std::to_string(version));
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    // Columns after the name are big-endian, type trees, skinned, compression and version text.
    // The last row is big-endian but compressed, so its buffers are not swapped.
    const Seed seeds[] = {
        {"plain-trees", false, true, false, 0, nullptr},
        {"skinned-trees", false, true, true, 0, nullptr},
        {"skinned-big-trees", true, true, true, 0, nullptr},
        {"skinned-big", true, false, true, 0, nullptr},
        {"compressed1-trees", false, true, true, 1, nullptr},
        {"compressed3", false, false, false, 3, nullptr},
        {"legacy", false, true, true, 0, "3.5.0f5"},
        {"legacy-compressed-big", true, true, false, 2, "3.5.0f5"},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    // These go through their own function because OldMesh, not Mesh, supplies the fields. The
    // first failure ends the program with 1.
    for (const int version : {1, 2, 4, 5})
    {
        if (!WriteOlderSeed(argv[1], version))
        {
            fprintf(stderr, "could not write the version %d seed\n", version);
            return 1;
        }
    }
    return 0;
}
