#include "Runtime/Rendering/RenderingModule.h"

#include "Runtime/Mono/GameObjectBindings.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Rendering/CreatePrimitive.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/Renderer.h"

void RegisterModule_Rendering()
{
    SetCoreClassCallbacks(ClassID_Camera, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_MeshRenderer, &MeshRenderer::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_MeshFilter, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr,
                          nullptr);
    SetCoreClassCallbacks(ClassID_Renderer, &Renderer::RegisterClass, nullptr, nullptr, nullptr);
    // GameObject.CreatePrimitive: the script layer lies below the meshes and renderers it needs.
    SetScriptCreatePrimitiveFunction(&CreatePrimitive);
}
