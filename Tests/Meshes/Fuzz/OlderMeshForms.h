/*
 * Builds small meshes in memory and describes their stored fields for one chosen version.
 * MakeOldMesh fills the containers which that version stores, and OldMesh::Fields later branches
 * on the same number to decide what is emitted, so the two have to change together. The nested
 * records supply their type name and their fields in stored order. TransferEntry is the way in:
 * one overload writes the data and the other builds the type tree, and both run Fields, so tree
 * and bytes cannot drift apart. Reordering or renaming a transferred field changes the stored
 * form.
 */
#pragma once
// Meshes as older engine versions stored them (stored "Mesh" versions 1 to 5): per-channel arrays
// instead of the vertex block, the version-1 sub-mesh record, no compression level below 4, the
// tangent-space records of versions 1 and 2 and the level-of-detail faces and strips of version 1.
// Written through the data writer with their own type trees, so readers meet them through the
// converting reader.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

namespace OlderMeshForms
{
struct SubMeshV1
{
    // firstByte is a byte offset into the index buffer while indexCount counts 16-bit indices, so
    // a sub-mesh after six indices starts at byte 12.
    uint32_t firstByte = 0, indexCount = 0, isTriStrip = 0, triangleCount = 0, firstVertex = 0, vertexCount = 0;
    AABB localAABB = AABB::zero;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(triangleCount, "triangleCount");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

struct Influence
{
    // Stored as eight separately named fields instead of two arrays, so the bracketed names in
    // Transfer are part of the form.
    float weight[4] = {};
    int32_t bone[4] = {};
    static const char* GetTypeString() { return "BoneInfluence"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(bone[0], "boneIndex[0]");
        transfer.Transfer(bone[1], "boneIndex[1]");
        transfer.Transfer(bone[2], "boneIndex[2]");
        transfer.Transfer(bone[3], "boneIndex[3]");
    }
};

// Holds a vertex's normal together with its tangent, so versions that store this record get their
// normals from here and leave the normals array empty.
struct Tangent
{
    Vector3f normal = Vector3f::zero, tangent = Vector3f::zero;
    float handedness = 1.0f;
    static const char* GetTypeString() { return "Tangent"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(handedness, "handedness");
    }
};

struct Face
{
    uint16_t v1 = 0, v2 = 0, v3 = 0;
    static const char* GetTypeString() { return "Face"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(v1, "v1");
        transfer.Transfer(v2, "v2");
        transfer.Transfer(v3, "v3");
    }
};

// One piece of version-1 geometry, given as faces or as a strip. MakeOldMesh fills one of the two
// per piece and leaves triangleCount at zero.
struct MeshData
{
    std::vector<Face> faces;
    std::vector<uint16_t> strips;
    int32_t triangleCount = 0;
    static const char* GetTypeString() { return "MeshData"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(faces, "faces");
        transfer.Transfer(strips, "strips");
        transfer.Transfer(triangleCount, "triangleCount");
    }
};

struct LOD
{
    std::vector<MeshData> meshData;
    static const char* GetTypeString() { return "LOD"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(meshData, "m_MeshData");
    }
};

struct OldMesh
{
    // Drives each branch in Fields. Changing it after the containers are filled can leave filled
    // ones unwritten or write empty ones.
    int version = 5;
    std::string name = "old";
    std::vector<SubMeshV1> subMeshes;
    uint8_t meshCompression = 0;
    std::vector<uint8_t> indexBuffer; // 16-bit indices, native order
    std::vector<Influence> skin;
    std::vector<Matrix4x4f> bindPose;
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv, uv1;
    std::vector<Vector4f> tangents;
    std::vector<ColorRGBA32> colors;
    std::vector<Tangent> tangentSpace; // versions 1 and 2
    std::vector<LOD> lodData;          // version 1
    AABB localAABB = AABB::zero;
    int32_t usageFlags = 0;

    // Replaces the old contents and stores two bytes per index, low byte first: 0x0102 becomes 02
    // 01, and ten indices make 20 bytes.
    void SetIndices(const std::vector<uint16_t>& indices)
    {
        indexBuffer.clear();
        for (const uint16_t index : indices)
        {
            indexBuffer.push_back((uint8_t)(index & 0xFF)); // little-endian, as the writer's machine
            indexBuffer.push_back((uint8_t)(index >> 8));
        }
    }

    // The order of the calls is the stored order. Version 1 skips the sub-meshes and index buffer
    // and ends up with tangent space and level-of-detail data instead; version 2 has sub-meshes
    // and tangent space; version 4 adds the compression byte.
    template<class T>
    void Fields(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        if (version >= 2)
            transfer.Transfer(subMeshes, "m_SubMeshes");
        if (version >= 4)
        {
            transfer.Transfer(meshCompression, "m_MeshCompression");
            // The compression value is a single byte, so padding is needed before the index buffer
            // that follows.
            transfer.Align();
        }
        if (version >= 2)
        {
            transfer.Transfer(indexBuffer, "m_IndexBuffer");
            // The buffer is a byte array of varying length, so the stream is aligned again before
            // the skin.
            transfer.Align();
        }
        transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(bindPose, "m_BindPose");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(uv1, "m_UV1");
        transfer.Transfer(tangents, "m_Tangents");
        transfer.Transfer(normals, "m_Normals");
        transfer.Transfer(colors, "m_Colors");
        if (version <= 2)
            transfer.Transfer(tangentSpace, "m_TangentSpace");
        if (version == 1)
            transfer.Transfer(lodData, "m_LODData");
        transfer.Transfer(localAABB, "m_LocalAABB");
        transfer.Transfer(usageFlags, "m_MeshUsageFlags");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    // The type tree needs a root node around the fields, which the data stream does not have, so
    // only this overload opens and closes one.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Mesh", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// A small mesh of each older version: four vertices, a quad of two triangles and, from version 2
// on, a second sub-mesh holding the strip 0 1 2 3.
inline OldMesh MakeOldMesh(int version)
{
    OldMesh m;
    m.version = version;
    m.name = "v" + std::to_string(version);
    for (int i = 0; i < 4; ++i)
    {
        // The low bit of i gives x and the next bit y, so the corners run (0,0), (1,0), (0,1),
        // (1,1).
        m.vertices.push_back(Vector3f((float)(i & 1), (float)(i >> 1), 0.0f));
        m.uv.push_back(Vector2f((float)(i & 1), (float)(i >> 1)));
        // Versions 1 and 2 carry the same normal in the tangent-space records below.
        if (version > 2)
            m.normals.push_back(Vector3f(0.0f, 0.0f, -1.0f));
        m.colors.push_back(ColorRGBA32((uint8_t)(50 * i), 20, 200, 255));
    }
    if (version <= 2)
    {
        for (int i = 0; i < 4; ++i)
        {
            Tangent t;
            t.normal = Vector3f(0.0f, 0.0f, -1.0f);
            t.tangent = Vector3f(1.0f, 0.0f, 0.0f);
            t.handedness = -1.0f;
            m.tangentSpace.push_back(t);
        }
    }
    // Version 1 keeps its quad and strip as two pieces of one level of detail. Returning here
    // leaves the sub-meshes and index buffer empty, which is fine because Fields does not write
    // them for this version.
    if (version == 1)
    {
        LOD lod;
        MeshData faces;
        faces.faces.push_back(Face{0, 1, 2});
        faces.faces.push_back(Face{2, 1, 3});
        MeshData strip;
        strip.strips = {0, 1, 2, 3};
        lod.meshData = {faces, strip};
        m.lodData.push_back(lod);
        return m;
    }
    // The first six indices are the quad's two triangles and the last four are the strip, sharing
    // one buffer.
    m.SetIndices({0, 1, 2, 2, 1, 3, 0, 1, 2, 3});
    SubMeshV1 list;
    list.indexCount = 6;
    list.triangleCount = 2;
    list.vertexCount = 99; // stored wrong: version 4 and below recompute it
    SubMeshV1 strip;
    // The strip begins after the list's six 2-byte indices, 6 * 2 = 12. This has to move if the
    // list above grows.
    strip.firstByte = 12;
    strip.indexCount = 4;
    strip.isTriStrip = 5;
    strip.firstVertex = 0;
    strip.vertexCount = 4;
    m.subMeshes = {list, strip};
    return m;
}
} // namespace OlderMeshForms
