/*
 * Describes a few meshes by hand and turns them into cooked bytes only when one is written out.
 * AllSeeds just fills in geometry, while Cook builds a temporary Mesh from a seed and runs it
 * through the physics module, so that module has to be up before WriteSeed is called. The file
 * holds the stream's bytes alone, with no header, because CookedMeshFuzz::RunInput hands its whole
 * input to the reader.
 */
#pragma once
// The cooked-mesh fuzz target's seeds: real meshes cooked through the physics module's
// CookMeshToStream, each kept as the stream's bytes. The name ends in "-convex" or "-triangles" by
// the kind cooked.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/PhysicsMemoryStream.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PhysicsModuleInterface.h"
#include "Support/FuzzSeedProgram.h"
#include "Support/TestGameObjects.h"

namespace CookedMeshSeeds
{
struct Seed
{
    const char* name;
    // Chooses only how Cook cooks the mesh; RunInput tries its input as both kinds.
    bool convex;
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> indices;
};

// A unit box with its own four vertices per face (24, welded to 8 by the cooking).
inline void BoxFaces(std::vector<Vector3f>& vertices, std::vector<uint32_t>& indices)
{
    const Vector3f c[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                           {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
    // Corners run so that each face's normal points outwards: 0, 3, 2 of the first face give -Z.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    for (const auto& f : faces)
    {
        // Taken before the four pushes, so the second face starts at 4 and gets 4 5 6 and 4 6 7.
        const uint32_t base = (uint32_t)vertices.size();
        for (int k = 0; k < 4; ++k)
            vertices.push_back(c[f[k]]);
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(base + i);
    }
}

inline std::vector<Seed> AllSeeds()
{
    std::vector<Vector3f> box;
    std::vector<uint32_t> boxIndices;
    BoxFaces(box, boxIndices);
    // An octahedron around points inside it: the hull keeps the six corners.
    const std::vector<Vector3f> cloud = {{1, 0, 0},     {-1, 0, 0},   {0, 1, 0},      {0, -1, 0},     {0, 0, 1},
                                         {0, 0, -1},    {0.1f, 0, 0}, {0, 0.2f, 0.1f}, {-0.3f, 0, 0.2f}, {0, 0, 0}};
    // The first eight triangles are the octahedron's faces; the last two use points 6 to 9, so
    // that the inner points are referenced as well.
    const std::vector<uint32_t> cloudIndices = {0, 2, 4, 1, 4, 2, 0, 5, 2, 1, 2, 5, 0, 4, 3, 1, 3, 4, 0, 3, 5, 1, 5, 3,
                                                6, 7, 8, 7, 8, 9};
    const std::vector<Vector3f> triangle = {{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}};
    const std::vector<Vector3f> floor = {{-2, 0, -2}, {0, 0, -2}, {2, 0, -2}, {-2, 0, 0}, {0, 0.5f, 0},
                                         {2, 0, 0},   {-2, 0, 2}, {0, 0, 2},  {2, 0, 2}};
    std::vector<uint32_t> floorIndices;
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t column = 0; column < 2; ++column)
        {
            // The last cell, a = 4, gives 4 7 5 and 5 7 8.
            const uint32_t a = row * 3 + column;
            for (uint32_t i : {a, a + 3, a + 1, a + 1, a + 3, a + 4})
                floorIndices.push_back(i);
        }
    return {{"box-convex", true, box, boxIndices},
            {"box-triangles", false, box, boxIndices},
            {"hull-convex", true, cloud, cloudIndices},
            {"one-triangle-convex", true, triangle, {0, 2, 1}},
            {"one-triangle-triangles", false, triangle, {0, 2, 1}},
            {"floor-triangles", false, floor, floorIndices}};
}

// The seed's mesh cooked through the module interface; empty when cooking failed.
inline std::vector<uint8_t> Cook(const Seed& seed)
{
    Mesh* mesh = NewObject<Mesh>();
    std::vector<uint8_t> bytes;
    // If the mesh refuses either array, cooking is skipped and the result stays empty.
    if (mesh->SetVertices(seed.vertices.data(), (uint32_t)seed.vertices.size()) &&
        mesh->SetIndices(seed.indices.data(), (uint32_t)seed.indices.size(), 0, kMeshTopologyTriangles))
    {
        PhysicsModuleInterface& physics = *GetPhysicsModuleInterface();
        const PhysicsModuleInterface::Handle handle = physics.CookMeshToStream(
            *mesh, seed.convex ? PhysicsModuleInterface::kConvexMesh : PhysicsModuleInterface::kTriangleMesh);
        const PhysicsMemoryStream& stream = *reinterpret_cast<const PhysicsMemoryStream*>(handle);
        // Copied out before DeleteStream, since the bytes belong to the stream; the write position
        // marks where the cooked data ends.
        bytes.assign(stream.GetData(), stream.GetData() + stream.GetWritePosition());
        physics.DeleteStream(handle);
    }
    DeleteObjectInternal(mesh);
    return bytes;
}

inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    // Cooking comes before the file is opened, so an empty result neither creates a file nor
    // truncates an old one.
    const std::vector<uint8_t> bytes = Cook(seed);
    if (bytes.empty())
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return (bool)out;
}
} // namespace CookedMeshSeeds
