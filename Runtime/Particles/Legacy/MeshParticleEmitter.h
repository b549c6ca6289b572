#pragma once
// The legacy emitter that starts particles on the vertices or triangles of a mesh (its game
// object's mesh filter hands it the mesh) and can push them along the mesh normals.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

class MeshParticleEmitter : public ParticleEmitter
{
    KAVRA_DECLARE_OBJECT_CLASS(MeshParticleEmitter, ParticleEmitter)
    KAVRA_DECLARE_SERIALIZE(MeshParticleEmitter)

public:
    MeshParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~MeshParticleEmitter() override;

    // The four stored settings back to their defaults; the mesh is kept.
    void Reset() override;

    // Class callbacks: the reseed joins the after-level-load callbacks and leaves them at cleanup.
    static void InitializeClass();
    static void CleanupClass();
    // The class generator (seed 4) is shared by every mesh emitter.
    static void ReseedRandom();
    static Xorshift128& GetRandom();

    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    // The next vertex of the systematic walk.
    int32_t GetSystematicVertex() const { return m_VertexIndex; }

    // Public so the setup of grown records can be driven on its own.
    void SetupParticles(ParticleArray& particles, const Vector3f& velocity, const Matrix3x3f& rotation,
                        int32_t firstIndex) override;

    bool m_InterpolateTriangles = false; // a random point of a random triangle instead of a vertex
    bool m_Systematic = false;           // the vertices in order (before interpolation)
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;

private:
    int32_t m_VertexIndex = 0; // not stored
    PPtr<Mesh> m_Mesh;
};

// Lets the mesh filter (a lower layer) read and set the mesh of the emitter on its game object.
void InstallMeshFilterEmitterHooks();

template<class TransferFunction>
void MeshParticleEmitter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Mesh, "m_Mesh");
        return;
    }
    transfer.Transfer(m_InterpolateTriangles, "m_InterpolateTriangles");
    transfer.Transfer(m_Systematic, "m_Systematic");
    transfer.Align();
    transfer.Transfer(m_MinNormalVelocity, "m_MinNormalVelocity");
    transfer.Transfer(m_MaxNormalVelocity, "m_MaxNormalVelocity");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
