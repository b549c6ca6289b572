/*
 * Builds a few small meshes in memory and packs each into the byte layout that
 * ClothMeshFuzz::Parse takes apart. AllSeeds supplies the geometry and the flag combinations,
 * Encode does the packing, and WriteSeed saves the packed bytes unchanged.
 */
#pragma once
// The cloth-mesh fuzz target's seeds: real cloth meshes in the target's layout (flags, vertex
// count, vertices, 16-bit indices).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Physics/Fuzz/ClothMeshFuzzBody.h"

namespace ClothMeshSeeds
{
struct Seed
{
    const char* name;
    std::vector<uint8_t> bytes;
};

// Has to mirror Parse, which finds the indices only by stepping over the vertices. The 5 by 5 grid
// gives 3 + 25 * 12 + 96 * 2 = 495 bytes. Past kMaxVertices (512) Parse would take the remaining
// vertices as indices.
inline std::vector<uint8_t> Encode(uint8_t flags, const std::vector<Vector3f>& vertices, const std::vector<uint16_t>& indices)
{
    std::vector<uint8_t> bytes{flags};
    const uint16_t count = (uint16_t)vertices.size();
    bytes.insert(bytes.end(), (const uint8_t*)&count, (const uint8_t*)&count + 2);
    for (const Vector3f& v : vertices)
        bytes.insert(bytes.end(), (const uint8_t*)&v.x, (const uint8_t*)&v.x + 12);
    for (uint16_t i : indices)
        bytes.insert(bytes.end(), (const uint8_t*)&i, (const uint8_t*)&i + 2);
    return bytes;
}

inline void Grid(int n, std::vector<Vector3f>& vertices, std::vector<uint16_t>& indices)
{
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            vertices.emplace_back(x * 0.25f, 2.0f, z * 0.25f);
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x)
        {
            // In the first cell of a 5-wide grid a, b, c, d are 0, 1, 5, 6, giving triangles 0 5 1
            // and 1 5 6, both wound to face +Y like the normals MakeMesh sets.
            const uint16_t a = (uint16_t)(z * n + x), b = (uint16_t)(a + 1), c = (uint16_t)(a + n), d = (uint16_t)(c + 1);
            for (uint16_t i : {a, c, b, b, c, d})
                indices.push_back(i);
        }
}

inline std::vector<Seed> AllSeeds()
{
    using namespace ClothMeshFuzz;
    std::vector<Vector3f> grid;
    std::vector<uint16_t> gridIndices;
    Grid(5, grid, gridIndices);
    // Two quads with their own vertices: the shared edge welds, one duplicate's colour differs.
    const std::vector<Vector3f> quads = {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1},
                                         {1, 1, 0}, {2, 1, 0}, {2, 1, 1}, {1, 1, 1}};
    const std::vector<uint16_t> quadIndices = {0, 3, 1, 1, 3, 2, 4, 7, 5, 5, 7, 6};
    const std::vector<Vector3f> strip = {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}, {2, 1, 0}, {2, 1, 1}};
    // As a strip these make four triangles; CookWithTheKit ignores kStrip and reads two separate
    // ones.
    const std::vector<uint16_t> stripIndices = {0, 1, 2, 3, 4, 5};
    return {
        {"grid", Encode(kNormals | kTexCoords, grid, gridIndices)},
        {"grid-tearable", Encode(kNormals | kTexCoords | kTearable, grid, gridIndices)},
        {"grid-wide-indices", Encode(kNormals | kWideIndices, grid, gridIndices)},
        {"quads-coloured", Encode(kNormals | kTexCoords | kColours, quads, quadIndices)},
        {"strip-without-normals", Encode(kStrip | kTexCoords, strip, stripIndices)},
    };
}

// A path that cannot be opened gives false, as the write then does nothing.
inline bool WriteSeed(const std::string& path, const Seed& seed)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(seed.bytes.data()), (std::streamsize)seed.bytes.size());
    return (bool)file;
}
} // namespace ClothMeshSeeds
