#include "Runtime/Meshes/MeshesModule.h"

#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Skinning.h"

namespace
{
// Vertex and index buffers belong to the device: none may outlive it.
void ReleaseMeshBuffersBeforeDeviceTearDown()
{
    Mesh::ReleaseAllDeviceBuffers();
}

void RestoreMeshesAfterDeviceReset(uint32_t restoreFlags)
{
    if (restoreFlags & kGfxRestoreVertexBuffers)
        Mesh::RestoreAllAfterDeviceReset();
}
} // namespace

void RegisterModule_Meshes()
{
    SetCoreClassCallbacks(ClassID_Mesh, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
    AddGfxDeviceTearDownCallback(&ReleaseMeshBuffersBeforeDeviceTearDown);
    AddGfxDeviceRestoreCallback(&RestoreMeshesAfterDeviceReset);
    // The device's skinning operations run the jobs through this.
    SetSkinningJobFunction(&DeformSkinnedMeshJob);
}
