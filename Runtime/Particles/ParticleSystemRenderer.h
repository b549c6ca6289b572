#pragma once
// The renderer of the particle system on its game object (renderer type 8): the drawing settings,
// the local bounds the system hands it after every update, and the triangle lists of up to four
// particle meshes. It also draws the child systems below it that have no renderer of their own.
// Without a particle system on its game object it never becomes visible.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Renderer.h"

class ParticleSystem;
class ParticleSystemCore;
struct BatchedDraw;
struct MessageData;
struct ParticleQuadVertex;

class ParticleSystemRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    KAVRA_DECLARE_SERIALIZE(ParticleSystemRenderer)

public:
    static constexpr int kMaxMeshes = 4;

    enum RenderMode : int32_t
    {
        kRenderBillboard = 0,
        kRenderStretched = 1,
        kRenderHorizontalBillboard = 2,
        kRenderVerticalBillboard = 3,
        kRenderMesh = 4,
    };

    ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode);
    // Leaves the user lists of the cached meshes.
    ~ParticleSystemRenderer() override;

    // The "OnDidModifyMeshDelete" handler (the class's initialisation).
    static void InitializeClass();

    void Reset() override;
    // The renderer's, then the mesh caches.
    void PostLoad(int32_t mode) override;
    // Size limit not below 0; normal direction within 0..1.
    void CheckConsistency() override;
    // Visible only while the game object has a particle system.
    void UpdateSceneRegistration() override;
    // Told on to the game object's particle system, which suspends itself while unseen.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    // World matrix from the render transform; bounds from the stored local bounds, moved by the
    // transform's world position and rotation (particles are not scaled with it).
    void UpdateTransformInfo() override;
    void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) override;
    float GetSortingFudge() const override { return m_SortingFudge; }

    // Waits for the particle jobs, then draws the hierarchy's particles; returns how many were
    // drawn (0 without a particle system, a current camera or particles).
    int32_t RenderParticles(int32_t subsetIndex, const VertexChannelBindings& bindings);

    // Draws count particles of the system's hierarchy (destination null), or only writes their
    // quads to destination (batched use); returns the particles drawn or written.
    static size_t RenderSystem(ParticleSystem& system, ParticleSystemRenderer& renderer, const VertexChannelBindings& bindings,
        ParticleQuadVertex* destination, size_t count);
    // The draw-call batcher's flush for runs of particle renderers: groups of up to 5333 particles
    // share one chunk; an entry with more draws alone in chunks.
    static void RenderBatched(const BatchedDraw* entries, int32_t count, const VertexChannelBindings& bindings);
    static void RenderBatchGroup(const BatchedDraw* entries, int32_t count, size_t total, const VertexChannelBindings& bindings);
    // Whether the batcher may queue this renderer (not in mesh mode).
    static bool CanBatch(RendererBase& renderer);

    // The system's update stores the hierarchy's bounds here (renderer local space).
    void SetLocalAABB(const AABB& bounds);
    const AABB& GetStoredLocalAABB() const { return m_LocalBounds; }
    // Copies the stored local bounds into the renderer's cached local bounds.
    void UpdateLocalAABB() { m_LocalAABB = m_LocalBounds; }

    // Rebuilds the cached meshes, listeners and triangle lists from the four references: usable
    // meshes (exactly one sub-mesh) packed to the front.
    void CacheMeshes();
    // A mesh that is being released: every cached pointer to it is cleared.
    void OnMeshDeleted(Mesh* mesh);

    int32_t GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode) { m_RenderMode = mode; }
    int32_t GetSortMode() const { return m_SortMode; }
    void SetSortMode(int32_t mode) { m_SortMode = mode; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetMaxParticleSize(float size) { m_MaxParticleSize = size; }
    float GetCameraVelocityScale() const { return m_CameraVelocityScale; }
    void SetCameraVelocityScale(float scale) { m_CameraVelocityScale = scale; }
    float GetVelocityScale() const { return m_VelocityScale; }
    void SetVelocityScale(float scale) { m_VelocityScale = scale; }
    float GetLengthScale() const { return m_LengthScale; }
    void SetLengthScale(float scale) { m_LengthScale = scale; }
    void SetSortingFudge(float fudge) { m_SortingFudge = fudge; }
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float direction) { m_NormalDirection = direction; }

    // The stored references (slot 0 is the script's mesh); setting one recaches.
    PPtr<Mesh> GetMesh(int slot) const { return slot >= 0 && slot < kMaxMeshes ? m_Mesh[slot] : PPtr<Mesh>(); }
    void SetMesh(int slot, PPtr<Mesh> mesh);
    // The packed caches: position k holds the k-th usable mesh, or null.
    Mesh* GetCachedMesh(int k) const { return k >= 0 && k < kMaxMeshes ? m_CachedMesh[k] : nullptr; }
    const dynamic_array<uint16_t>& GetCachedMeshIndices(int k) const { return m_CachedIndices[k]; }
    const MeshUserNode& GetMeshListener(int k) const { return m_MeshListener[k]; }

private:
    int32_t m_RenderMode = kRenderBillboard;
    int32_t m_SortMode = 0;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    Mesh* m_CachedMesh[kMaxMeshes] = {};
    MeshUserNode m_MeshListener[kMaxMeshes];
    dynamic_array<uint16_t> m_CachedIndices[kMaxMeshes] = {dynamic_array<uint16_t>(kMemDynamicArray),
        dynamic_array<uint16_t>(kMemDynamicArray), dynamic_array<uint16_t>(kMemDynamicArray),
        dynamic_array<uint16_t>(kMemDynamicArray)};
    PPtr<Mesh> m_Mesh[kMaxMeshes];
    AABB m_LocalBounds = AABB::zero;
};

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}

// The hierarchy a renderer draws: its own system (the root) and, walking down the transforms, every
// child game object with a particle system and no renderer of its own (a child with a renderer is
// left out with everything below it; one without a system ends the branch). Root first, then the
// children in order, depth first.
void CountHierarchyParticles(size_t& count, ParticleSystem& system, bool isRoot);
// The particle bounds of that hierarchy in the local space of the root's renderer: the root's box
// replaces the output, the others extend it; world-space systems are brought in by the renderer's
// world position and rotation.
void CalculateHierarchyBounds(ParticleSystem& system, MinMaxAABB& box, bool isRoot);
// After a system's update: its hierarchy's bounds go to the renderer on its game object, if any.
void UpdateParticleSystemRendererBounds(ParticleSystemCore& core);
