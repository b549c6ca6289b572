#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every NavMesh it lists through
// whichever reader the file asks for, builds its run-time form and asks every script query of it:
// positions, edges, rays, a path with its corners, the triangulation. Nothing may crash, hang or
// read outside a block; an asset without a run-time form answers every query with a miss.
#include <cstddef>
#include <cstdint>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/TiledNavMesh.h"
#include "Runtime/Objects/Object.h"
#include "Support/FuzzSerializedObjects.h"

namespace NavMeshAssetFuzz
{
struct Outcome
{
    int meshes = 0;
    int built = 0;
    int tiles = 0;
    int answersWithoutMesh = 0; // queries that hit although no run-time form exists
};

// Once per process, after the engine's initialisers ran.
inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_NavMesh))
        NavMesh::RegisterClass();
    Object::BuildClassBitSets();
}

inline void Exercise(NavMesh& mesh, Outcome& outcome)
{
    mesh.PostLoad(kPostLoadReadOnMainThread);
    const bool built = mesh.GetTiledNavMesh() != nullptr;
    if (built)
    {
        ++outcome.built;
        outcome.tiles += mesh.GetTiledNavMesh()->GetLoadedTileCount();
    }
    NavMeshLayerFilter filter;
    NavMeshHitRecord hit;
    int hits = 0;
    hits += mesh.SamplePosition(&hit, Vector3f(3, 0.5f, 4), filter, 2.0f) ? 1 : 0;
    hits += mesh.FindClosestEdge(&hit, Vector3f(3, 0, 4), filter) ? 1 : 0;
    mesh.Raycast(&hit, Vector3f(1, 0, 1), Vector3f(18, 0, 8), filter);
    hits += hit.hit;
    NavMeshPathRecord path;
    const int count = mesh.CalculatePath(&path, Vector3f(1, 0, 1), Vector3f(18, 0, 9), filter);
    hits += count > 0 ? 1 : 0;
    if (count > 0)
    {
        Vector3f corners[16];
        mesh.CalculatePathCorners(corners, 16, path);
    }
    NavMeshTriangulation triangulation;
    mesh.Triangulate(&triangulation);
    hits += triangulation.vertices.empty() ? 0 : 1;
    if (!built && hits > 0)
        ++outcome.answersWithoutMesh;
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<NavMesh>(ClassID_NavMesh, "NavMesh", [&](NavMesh& mesh) {
        ++outcome.meshes;
        Exercise(mesh, outcome);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace NavMeshAssetFuzz
