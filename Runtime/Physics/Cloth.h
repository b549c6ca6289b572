#pragma once
// The base of the cloth components: the simulation settings, one kit cloth and its cooked cloth
// mesh, the welded simulation buffers the kit writes its results into (sized once per creation,
// with room for tearing), the render buffers and attributes drawn from them, the per-step
// acceleration with random jitter, and the counting of pause requests.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/PPtr.h"

class NxCloth;
class NxClothMesh;
class NxScene;
struct NxClothDesc;

// The one generator of every cloth's random acceleration: xorshift128, set back to its start state
// at program start and after every level load.
namespace ClothRandom
{
void Reset();
uint32_t Next();
// (word & 0x7FFFFF) * 2^-23: uniform in [0, 1).
float Uniform();
} // namespace ClothRandom

// Every wake-up of the cloth family uses this counter (one step below 0.4 in single precision).
constexpr float kClothWakeCounter = 0.39999998f;
// Indices are 16-bit everywhere: a cloth holds at most this many vertices, tears included.
constexpr uint32_t kMaxClothVertices = 65536;

class Cloth : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(Cloth, Behaviour)
    KAVRA_DECLARE_SERIALIZE(Cloth)

public:
    Cloth(MemoryLabel label, ObjectCreationMode mode);
    ~Cloth() override;

    // The random generator's reseed joins the after-level-load callbacks.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void PostLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void FixedUpdate() override;
    void SetEnabled(bool enabled) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Copies new simulation results into the render buffers (called before they are drawn).
    virtual void UpdateRenderBuffers();
    virtual void PauseSimulation();
    virtual void ResumeSimulation();
    // Builds the buffers and the kit cloth (always after Cleanup).
    virtual void Create() = 0;
    // Releases the kit cloth and its cloth mesh; the counts go to 0, the buffers stay.
    virtual void Cleanup();

    // Out-of-range values are reported and clamped; a changed value marks the cloth dirty.
    float GetBendingStiffness() const { return m_BendingStiffness; }
    void SetBendingStiffness(float value);
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    void SetStretchingStiffness(float value);
    float GetDamping() const { return m_Damping; }
    void SetDamping(float value);
    float GetThickness() const { return m_Thickness; }
    void SetThickness(float value);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetUseGravity(bool value);
    bool GetSelfCollision() const { return m_SelfCollision; }
    void SetSelfCollision(bool value);
    const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
    void SetExternalAcceleration(const Vector3f& value);
    const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
    void SetRandomAcceleration(const Vector3f& value);

    // Copies of the whole simulation buffers (their size is the vertex capacity).
    dynamic_array<Vector3f> GetVertices() const;
    dynamic_array<Vector3f> GetNormals() const;

    // Pause requests from outside (the renderer while unseen): counted with the disabled state.
    void SetSuspended(bool suspended);
    int32_t GetSuspendCount() const { return m_SuspendCount; }
    bool IsDirty() const { return m_Dirty != 0; }
    bool IsSleepRequested() const { return m_SleepRequested != 0; }

    NxCloth* GetKitCloth() const { return m_KitCloth; }
    uint32_t GetSyncedVertexCount() const { return m_SyncedVertexCount; }
    uint32_t GetKitVertexCounter() const { return m_KitVertexCounter; }
    void ClearKitVertexCounter() { m_KitVertexCounter = 0; }
    uint32_t GetRenderVertexCount() const { return m_RenderVertexCount; }
    uint32_t GetIndexCount() const { return m_IndexCount; }
    uint32_t GetRenderIndexCount() const { return m_RenderIndexCount; }
    const dynamic_array<Vector3f>& GetRenderVertices() const { return *m_RenderVerticesInUse; }
    const dynamic_array<Vector3f>& GetRenderNormals() const { return *m_RenderNormalsInUse; }
    const dynamic_array<uint16_t>& GetRenderIndices() const { return *m_RenderIndicesInUse; }
    const dynamic_array<uint16_t>& GetVertexMap() const { return m_VertexMap; }
    const dynamic_array<Vector4f>& GetTangents() const { return m_Tangents; }
    const dynamic_array<Vector2f>& GetUv0() const { return m_Uv0; }
    const dynamic_array<Vector2f>& GetUv1() const { return m_Uv1; }
    dynamic_array<ColorRGBA32>& GetColors() { return m_Colors; }
    bool HasSeparateRenderBuffers() const { return m_RenderVerticesInUse != &m_Vertices; }

protected:
    bool BuildClothMesh(bool toWorld, bool renderFromSimulation, int32_t tearHeadroom);
    NxClothMesh* CookClothMesh(bool tearable);
    void FillClothDesc(NxClothDesc& desc, bool tearable);
    // The kit's flags with the bit set or cleared.
    void SetKitFlag(uint32_t flag, bool on);
    void MarkDirty() { m_Dirty = 1; }
    void FreeRenderBuffers();

    PPtr<Mesh> m_Mesh;
    NxCloth* m_KitCloth = nullptr;
    NxScene* m_KitScene = nullptr;

private:
    float m_BendingStiffness = 0.0f;
    float m_StretchingStiffness = 1.0f;
    float m_Damping = 0.0f;
    float m_Thickness = 0.2f;
    bool m_UseGravity = true;
    bool m_SelfCollision = false;
    Vector3f m_ExternalAcceleration = Vector3f::zero;
    Vector3f m_RandomAcceleration = Vector3f::zero;

protected:
    int32_t m_SuspendCount = 0;
    uint8_t m_SleepRequested = 0;
    uint8_t m_Dirty = 0;
    // The kit writes the vertex, index and parent-index counters after each simulation.
    uint32_t m_SyncedVertexCount = 0;
    uint32_t m_KitVertexCounter = 0;
    uint32_t m_RenderVertexCount = 0;
    uint32_t m_IndexCount = 0;
    uint32_t m_KitIndexCounter = 0;
    uint32_t m_RenderIndexCount = 0;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<Vector3f> m_RenderVertices;
    const dynamic_array<Vector3f>* m_RenderVerticesInUse = &m_Vertices;
    dynamic_array<Vector3f> m_Normals;
    dynamic_array<Vector3f> m_RenderNormals;
    const dynamic_array<Vector3f>* m_RenderNormalsInUse = &m_Normals;
    dynamic_array<uint16_t> m_Indices;
    dynamic_array<uint16_t> m_RenderIndices;
    const dynamic_array<uint16_t>* m_RenderIndicesInUse = &m_Indices;
    dynamic_array<Vector4f> m_Tangents;
    dynamic_array<Vector2f> m_Uv0;
    dynamic_array<Vector2f> m_Uv1;
    dynamic_array<ColorRGBA32> m_Colors;
    uint32_t m_KitParentIndexCounter = 0;
    // At the last creation: the welded vertex count, and the render vertices before any tear (the
    // first map entry of a torn vertex).
    uint32_t m_WeldedVertexCount = 0;
    uint32_t m_SourceVertexCount = 0;
    dynamic_array<uint16_t> m_ParentIndices = dynamic_array<uint16_t>(kMemDynamicArray);
    dynamic_array<uint16_t> m_VertexMap = dynamic_array<uint16_t>(kMemDynamicArray);
    BehaviourListNode m_FixedUpdateNode;
};

template<class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_SelfCollision, "m_SelfCollision");
    transfer.Align();
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration", 0x200000);
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration", 0x200000);
}
