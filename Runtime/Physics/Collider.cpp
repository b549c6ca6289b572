#include "Runtime/Physics/Collider.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"

Mesh* Collider::GetMeshFromFilter()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    MeshFilter* filter = static_cast<MeshFilter*>(gameObject->QueryComponent(ClassID_MeshFilter));
    return filter != nullptr ? filter->GetSharedMesh().Get() : nullptr;
}
