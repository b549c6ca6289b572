#pragma once
// The components that draw a mesh in a scene, for tests of the rendering layer and up.
#include <cstdint>

#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Support/TestGameObjects.h"

// A mesh filter holding mesh and a mesh renderer with slots material slots, attached to the game
// object in that order (the filter hands its mesh to the renderer).
inline MeshRenderer* AttachMeshRenderer(GameObject& gameObject, Mesh* mesh, int32_t slots = 1)
{
    MeshFilter* filter = NewObject<MeshFilter>();
    MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
    gameObject.AttachComponent(*filter);
    gameObject.AttachComponent(*renderer);
    filter->SetSharedMesh(mesh);
    renderer->SetMaterialCount(slots);
    return renderer;
}
