#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every MeshFilter it lists through
// whichever reader the file asks for (older files name the mesh "m_LodMesh"), loads it and hands its
// mesh to a mesh renderer, which resolves it, bounds it and draws it into a run. Nothing may crash,
// hang or read outside a block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Support/FuzzSerializedObjects.h"

namespace MeshFilterFuzz
{
struct Outcome
{
    int filters = 0;
    int64_t sum = 0;
};

// Once per process, after the engine's initialisers ran.
inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_MeshRenderer))
        MeshRenderer::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_MeshFilter))
    {
        MeshFilter::RegisterClass();
        MeshFilter::InitializeClass();
    }
    Object::BuildClassBitSets();
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<MeshFilter>(ClassID_MeshFilter, "MeshFilter", [&](MeshFilter& filter) {
        ++outcome.filters;
        // The stored game object names nothing that is loaded here.
        filter.SetGameObjectInternal(nullptr);
        filter.PostLoad(kPostLoadReadOnMainThread);
        const PPtr<Mesh> mesh = filter.GetSharedMesh();
        outcome.sum += mesh.GetInstanceID();
        filter.SetSharedMesh(mesh);
        MeshRenderer renderer(kMemBaseObject, kCreateObjectDefault);
        renderer.SetSharedMesh(mesh);
        renderer.SetSubsetIndex(0, mesh.GetInstanceID());
        AABB bounds;
        renderer.GetLocalAABB(bounds);
        outcome.sum += renderer.GetStaticBatchKey() + renderer.GetShadowCasterSortKey();
        VertexChannelBindings bindings;
        bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
        BatchedDraw draws[2] = {{Matrix4x4f().SetIdentity(), &renderer, 0, 0},
                                {Matrix4x4f().SetIdentity(), &renderer, mesh.GetInstanceID(), 1}};
        MeshRenderer::RenderBatch(draws, 2, bindings);
        renderer.SetSharedMesh(PPtr<Mesh>());
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace MeshFilterFuzz
