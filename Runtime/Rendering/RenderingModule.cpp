#include "Runtime/Rendering/RenderingModule.h"

#include "Runtime/Objects/CoreClassRoster.h"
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
}
