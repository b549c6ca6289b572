/*
 * Sends the wind at a tree's renderer to its shaders just before drawing. InitializeClass
 * registers a static handler for the message, and that handler forwards to OnWillRenderObject,
 * which rewrites the renderer's custom properties.
 */
#include "Runtime/Terrain/Tree.h"

#include "Runtime/Lighting/WindZone.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

template<class TransferFunction>
void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

KAVRA_IMPLEMENT_SERIALIZE(Tree)

namespace
{
void HandleWillRenderObject(Object* receiver, int32_t, MessageData&)
{
    // The cast is unchecked: the handler is registered for ClassID_Tree, so the receiver is a
    // Tree.
    static_cast<Tree*>(receiver)->OnWillRenderObject();
}
} // namespace

void Tree::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_Tree, kOnWillRenderObject, &HandleWillRenderObject, ParamNone);
}

void Tree::OnWillRenderObject()
{
    GameObject* gameObject = GetGameObjectPtr();
    MeshRenderer* renderer = gameObject != nullptr ? static_cast<MeshRenderer*>(
                                                         gameObject->QueryComponentExactType(ClassID_MeshRenderer))
                                                   : nullptr;
    if (renderer == nullptr)
        return;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    const Vector4f wind = ComputeWindForceAtBounds(GetActiveWindZones(), bounds);
    static const FastPropertyName windName("_Wind");
    MaterialPropertyBlock& block = renderer->GetOrCreateCustomProperties();
    // Clearing first keeps repeated draws from piling up "_Wind" entries, but also drops anything
    // else stored in this block.
    block.Clear();
    block.AddPropertyVector(windName, wind);
    // The hash covers the block's contents, so it is recomputed after the last change.
    renderer->ComputeCustomPropertiesHash();
}
