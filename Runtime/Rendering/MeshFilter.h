#pragma once
// The component that gives its game object a mesh; the game object's mesh renderer draws it.
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"

// The legacy mesh particle emitter (class 87 and derived) lives in a higher layer: it installs how
// the filter reads and sets that emitter's mesh. Without hooks the filter leaves emitters alone.
struct MeshFilterEmitterHooks
{
    PPtr<Mesh> (*getMesh)(Component& emitter) = nullptr;
    void (*setMesh)(Component& emitter, PPtr<Mesh> mesh) = nullptr;
};
void SetMeshFilterEmitterHooks(const MeshFilterEmitterHooks& hooks);
const MeshFilterEmitterHooks& GetMeshFilterEmitterHooks();

class MeshFilter : public Component
{
    KAVRA_DECLARE_OBJECT_CLASS(MeshFilter, Component)
    KAVRA_DECLARE_SERIALIZE(MeshFilter)

public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    // Lets files of older builds, which call the mesh "m_LodMesh" of type "PPtr<LodMesh>", read.
    static void InitializeClass();

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // Stores the mesh and hands it to the game object's mesh renderer and mesh particle emitter,
    // whatever they held.
    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetSharedMesh(Mesh* mesh) { SetSharedMesh(PPtr<Mesh>(mesh)); }
    // The mesh this filter owns and may edit: the shared mesh once it is the filter's own, else a
    // copy named "<name> Instance" (a new empty mesh without one), which becomes the shared mesh.
    Mesh* GetInstantiatedMesh();
    // A filter read from a file, or a renderer or emitter added beside it, leaves them without the
    // filter's mesh until these run; equal references are left alone.
    void PostLoad(int32_t mode) override;
    void SyncMeshToRendererAndEmitter();

private:
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0x800);
}
