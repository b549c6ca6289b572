/*
 * Passes a filter's mesh on to the exact mesh renderer and the mesh particle emitter of the same
 * game object. SetSharedMesh pushes a new mesh without looking at what they hold, while PostLoad
 * and the component-added message go through SyncMeshToRendererAndEmitter, which writes only where
 * the reference differs. Emitters are reached through one file-wide hook table; until both hooks
 * are installed they are skipped.
 */
#include "Runtime/Rendering/MeshFilter.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(MeshFilter)

namespace
{
MeshFilterEmitterHooks s_EmitterHooks;

void HandleDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->SyncMeshToRendererAndEmitter();
}

// The game object's mesh particle emitter (derived classes too), when the hooks are installed.
Component* FindMeshEmitter(GameObject& gameObject)
{
    // Both hooks are required, so callers may use either one on a non-null result without testing
    // it again.
    if (s_EmitterHooks.getMesh == nullptr || s_EmitterHooks.setMesh == nullptr)
        return nullptr;
    return gameObject.QueryComponent(ClassID_MeshParticleEmitter);
}
} // namespace

void SetMeshFilterEmitterHooks(const MeshFilterEmitterHooks& hooks)
{
    s_EmitterHooks = hooks;
}

const MeshFilterEmitterHooks& GetMeshFilterEmitterHooks()
{
    return s_EmitterHooks;
}

void MeshFilter::InitializeClass()
{
    RegisterFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterTypeNameEquivalence("PPtr<LodMesh>", "PPtr<Mesh>");
    GameObject::RegisterMessageHandler(ClassID_MeshFilter, kOnDidAddComponent, &HandleDidAddComponent, ClassID_Component);
}

void MeshFilter::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    SyncMeshToRendererAndEmitter();
}

void MeshFilter::SyncMeshToRendererAndEmitter()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponentExactType(ClassID_MeshRenderer));
    if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
    if (Component* emitter = FindMeshEmitter(*gameObject))
    {
        if (s_EmitterHooks.getMesh(*emitter) != m_Mesh)
            s_EmitterHooks.setMesh(*emitter, m_Mesh);
    }
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // Exactly a mesh renderer: renderers derived from it get their mesh elsewhere.
    if (MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponentExactType(ClassID_MeshRenderer)))
        renderer->SetSharedMesh(mesh);
    if (Component* emitter = FindMeshEmitter(*gameObject))
        s_EmitterHooks.setMesh(*emitter, mesh);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    // Instance ID 0 means no mesh: the reference is not resolved and InstantiateForFilter gets
    // null.
    Mesh* shared = m_Mesh.GetInstanceID() != 0 ? m_Mesh.Get() : nullptr;
    Mesh* own = Mesh::InstantiateForFilter(shared, *this);
    // A different ID means the filter has just received its own mesh. Storing it through
    // SetSharedMesh moves the renderer and emitter over as well, so they do not go on drawing the
    // old one.
    if (own != nullptr && own->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(PPtr<Mesh>(own));
    return own;
}
