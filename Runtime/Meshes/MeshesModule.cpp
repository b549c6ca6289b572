#include "Runtime/Meshes/MeshesModule.h"

#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Meshes/Mesh.h"

void RegisterModule_Meshes()
{
    SetCoreClassCallbacks(ClassID_Mesh, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
}
