#include "Runtime/Rendering/MeshFilter.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(MeshFilter)

void MeshFilter::InitializeClass()
{
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterTypeNameEquivalence("PPtr<LodMesh>", "PPtr<Mesh>");
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponent(ClassID_MeshRenderer)))
        renderer->SetSharedMesh(mesh);
}
