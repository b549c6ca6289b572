#include "Runtime/Rendering/RenderingModule.h"

#include "Runtime/Mono/GameObjectBindings.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Rendering/CreatePrimitive.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRenderScope.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/Halo.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingFrameSteps.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/Pipeline.h"
#include "Runtime/Rendering/MeshScriptBindings.h"
#include "Runtime/Rendering/RendererScriptBindings.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Rendering/SpriteRenderer.h"
#include "Runtime/Rendering/SpriteScriptBindings.h"
#include "Runtime/Rendering/TrailRenderer.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Textures/LightmapSettings.h"

void RegisterCameraBindings();
void RegisterGraphicsBindings();

namespace
{
// What an additive level load needs of the lightmaps and the renderers.
void InstallLevelLightmapHooks()
{
    LevelLoadingHooks& hooks = GetLevelLoadingHooks();
    hooks.getLightmapCount = [](Object& settings) {
        return (int32_t)static_cast<LightmapSettings&>(settings).GetLightmaps().size();
    };
    hooks.getLightmapsMode = [](Object& settings) { return static_cast<LightmapSettings&>(settings).GetLightmapsMode(); };
    hooks.appendLightmaps = [](Object& current, Object& loaded) {
        static_cast<LightmapSettings&>(current).AppendLightmaps(static_cast<LightmapSettings&>(loaded).GetLightmaps());
    };
    hooks.getRendererLightmapIndex = [](Object& renderer, uint8_t& index) {
        if (!Object::IsDerivedFromClassID(renderer.GetClassID(), ClassID_Renderer))
            return false;
        index = static_cast<Renderer&>(renderer).GetLightmapIndex();
        return true;
    };
    hooks.setRendererLightmapIndex = [](Object& renderer, uint8_t index) {
        static_cast<Renderer&>(renderer).SetLightmapIndex(index);
    };
}
// Skinned renderers' vertex buffers and device skins belong to the device.
void InstallSkinningDeviceHooks()
{
    AddGfxDeviceTearDownCallback([] { SkinnedMeshRenderer::ReleaseAllDeviceResources(); });
    AddGfxDeviceRestoreCallback([](uint32_t flags) {
        if (flags & kGfxRestoreVertexBuffers)
            SkinnedMeshRenderer::RestoreAllDeviceResources();
    });
}
} // namespace

void RegisterModule_Rendering()
{
    // The render manager lives from the class registry's init hooks to its cleanup hooks.
    SetCoreClassCallbacks(ClassID_GraphicsSettings, &GraphicsSettings::RegisterClass, &InitializeRenderManager, nullptr,
                          &CleanupRenderManager);
    SetCoreClassCallbacks(ClassID_Camera, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_MeshRenderer, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass, nullptr,
                          nullptr);
    SetCoreClassCallbacks(ClassID_SpriteRenderer, &SpriteRenderer::RegisterClass, &SpriteRenderer::InitializeClass,
                          nullptr, &SpriteRenderer::CleanupClass);
    SetCoreClassCallbacks(ClassID_LineRenderer, &LineRenderer::RegisterClass, &LineRenderer::InitializeClass, nullptr,
                          nullptr);
    SetCoreClassCallbacks(ClassID_TrailRenderer, &TrailRenderer::RegisterClass, &TrailRenderer::InitializeClass,
                          nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_MeshFilter, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr,
                          nullptr);
    SetCoreClassCallbacks(ClassID_SkinnedMeshRenderer, &SkinnedMeshRenderer::RegisterClass,
                          &SkinnedMeshRenderer::InitializeClass, nullptr, &SkinnedMeshRenderer::CleanupClass);
    InstallSkinningDeviceHooks();
    InstallImageFilterScriptServices();
    SetCoreClassCallbacks(ClassID_Pipeline, &Pipeline::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Renderer, &Renderer::RegisterClass, &Renderer::InitializeClass,
                          &Renderer::PostInitializeClass, &Renderer::CleanupClass);
    SetCoreClassCallbacks(ClassID_Halo, &Halo::RegisterClass, &Halo::InitializeClass, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_HaloLayer, &HaloLayer::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_HaloManager, &HaloManager::RegisterClass, nullptr, nullptr, nullptr);
    // GameObject.CreatePrimitive: the script layer lies below the meshes and renderers it needs.
    SetScriptCreatePrimitiveFunction(&CreatePrimitive);
    InstallLevelLightmapHooks();
    InstallCameraRenderHooks();
    InstallRenderingFrameSteps();
    InstallSkinningFrameStep();
    // The shader script call lies below the render loops' drawing.
    InstallShaderWarmup();
    // The script calls are added once, however often the module is registered.
    static bool s_CallsAdded = false;
    if (!s_CallsAdded)
    {
        AddModuleICallRegistration(&RegisterCameraBindings);
        AddModuleICallRegistration(&RegisterGraphicsBindings);
        AddModuleICallRegistration(&RegisterRendererScriptBindings);
        AddModuleICallRegistration(&RegisterMeshScriptBindings);
        AddModuleICallRegistration(&RegisterSpriteScriptBindings);
    }
    s_CallsAdded = true;
}
