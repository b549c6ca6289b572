#pragma once
// Arbitrary bytes read as a mesh and made into cloth: the kit's cloth-mesh cooking of the points and
// triangles as they are (with the strides and index size the bytes pick), the kit's reader of
// cooked cloth data over the raw bytes, and an interactive cloth built from the mesh through the
// engine (welding, render buffers, cooking, the kit cloth), stepped, torn when asked and copied into
// its render buffers. Nothing may crash; no step may leave a non-finite vertex; every cloth mesh is
// released again.
//
// Layout: a flags byte (1 normals, 2 texture coordinates, 4 colours, 8 tearable, 16 strip topology,
// 32 32-bit indices for the kit's cooking), a 16-bit vertex count (at most 512 are read), the
// vertices (three floats each), then the rest as 16-bit indices.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Physics/Fuzz/PhysicsFuzzBody.h"
#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsMemoryStream.h"

namespace ClothMeshFuzz
{
enum
{
    kNormals = 1,
    kTexCoords = 2,
    kColours = 4,
    kTearable = 8,
    kStrip = 16,
    kWideIndices = 32,
};
constexpr uint32_t kMaxVertices = 512;

struct Outcome
{
    int kitMeshes = 0;
    int rawMeshes = 0;
    int cloths = 0;
    bool finite = true;
    bool released = true;
};

inline void Initialize()
{
    PhysicsFuzz::Initialize();
}

struct Input
{
    uint8_t flags = 0;
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
};

inline Input Parse(const uint8_t* data, size_t size)
{
    Input input;
    if (size < 3)
        return input;
    input.flags = data[0];
    uint16_t count = 0;
    std::memcpy(&count, data + 1, 2);
    size_t at = 3;
    for (uint32_t i = 0; i < count && i < kMaxVertices && at + 12 <= size; ++i, at += 12)
    {
        float p[3];
        std::memcpy(p, data + at, 12);
        input.vertices.emplace_back(p[0], p[1], p[2]);
    }
    for (; at + 2 <= size; at += 2)
    {
        uint16_t index = 0;
        std::memcpy(&index, data + at, 2);
        input.indices.push_back(index);
    }
    return input;
}

inline bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The kit's cooking straight from the bytes' arrays, and its reader over the raw bytes.
inline void CookWithTheKit(const Input& input, const uint8_t* data, size_t size, Outcome& outcome)
{
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    std::vector<uint32_t> wide(input.indices.begin(), input.indices.end());
    const bool wideIndices = (input.flags & kWideIndices) != 0;
    NxClothMeshDesc desc;
    desc.numVertices = (uint32_t)input.vertices.size();
    desc.numTriangles = (uint32_t)input.indices.size() / 3;
    desc.pointStrideBytes = sizeof(Vector3f);
    desc.triangleStrideBytes = wideIndices ? 12 : 6;
    desc.points = input.vertices.empty() ? nullptr : input.vertices.data();
    desc.triangles = input.indices.empty() ? nullptr : (wideIndices ? (const void*)wide.data() : input.indices.data());
    desc.flags = (wideIndices ? 0 : NX_MF_16_BIT_INDICES) | ((input.flags & kTearable) != 0 ? NX_CLOTH_MESH_TEARABLE : 0);
    PhysicsMemoryStream cooked(256);
    if (NxCookClothMesh(desc, cooked))
        if (NxClothMesh* mesh = sdk.createClothMesh(cooked))
        {
            outcome.kitMeshes++;
            sdk.releaseClothMesh(*mesh);
        }
    PhysicsMemoryStream raw(data, (uint32_t)size);
    if (NxClothMesh* mesh = sdk.createClothMesh(raw))
    {
        outcome.rawMeshes++;
        sdk.releaseClothMesh(*mesh);
    }
}

inline Mesh* MakeMesh(const Input& input)
{
    Mesh* mesh = PhysicsFuzz::NewPhysicsObject<Mesh>();
    const uint32_t n = (uint32_t)input.vertices.size();
    if (n == 0)
        return mesh;
    mesh->SetVertices(input.vertices.data(), n);
    std::vector<Vector3f> normals(n, Vector3f(0.0f, 1.0f, 0.0f));
    std::vector<Vector2f> uv(n);
    std::vector<ColorRGBA32> colours(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        uv[i] = Vector2f(input.vertices[i].x, input.vertices[i].z);
        colours[i] = ColorRGBA32((uint8_t)(i * 37), (uint8_t)(i * 11), (uint8_t)i, 255);
    }
    if ((input.flags & kNormals) != 0)
        mesh->SetNormals(normals.data(), n);
    if ((input.flags & kTexCoords) != 0)
        mesh->SetUv(0, uv.data(), n);
    if ((input.flags & kColours) != 0)
        mesh->SetColors32(colours.data(), n);
    std::vector<uint32_t> indices(input.indices.begin(), input.indices.end());
    if (!indices.empty())
        mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0,
                         (input.flags & kStrip) != 0 ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles);
    return mesh;
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    NxScene& scene = *GetDynamicsScene();
    const uint32_t meshesBefore = sdk.getNbClothMeshes();
    const Input input = Parse(data, size);
    CookWithTheKit(input, data, size, outcome);

    Mesh* mesh = MakeMesh(input);
    GameObject* holder = NewGameObject("Fuzz");
    InteractiveCloth* cloth = AddComponent<InteractiveCloth>(*holder);
    if (cloth != nullptr)
    {
        cloth->SetTearFactor((input.flags & kTearable) != 0 ? 0.05f : 0.0f);
        cloth->SetStretchingStiffness((input.flags & kTearable) != 0 ? 0.1f : 1.0f);
        cloth->SetMesh(PPtr<Mesh>(mesh));
        if (cloth->GetKitCloth() != nullptr)
        {
            outcome.cloths++;
            cloth->SetExternalAcceleration(Vector3f(0.0f, (input.flags & kTearable) != 0 ? -300.0f : 0.0f, 0.0f));
            for (int step = 0; step < 4; ++step)
            {
                cloth->FixedUpdate();
                scene.simulate(0.02f);
                scene.fetchResults(true);
                cloth->UpdateRenderBuffers();
                cloth->ClearKitVertexCounter();
                const dynamic_array<Vector3f> vertices = cloth->GetVertices();
                for (uint32_t i = 0; i < cloth->GetSyncedVertexCount() && i < vertices.size(); ++i)
                    outcome.finite &= Finite(vertices[i]);
            }
        }
    }
    DestroyObjectHighLevel(holder, true);
    DestroyObjectHighLevel(mesh);
    outcome.released = sdk.getNbClothMeshes() == meshesBefore;
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace ClothMeshFuzz
