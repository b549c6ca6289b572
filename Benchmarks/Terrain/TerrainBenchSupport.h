#pragma once
// What the terrain's GL benchmarks share: the engine started once with a direct OpenGL device
// (surfaceless llvmpipe), a render texture to draw into and its framebuffer, and the end of a
// frame (glFinish and the read of one pixel, so that both sides wait for the same work); the
// camera that draws into the target and the terrain both sides look at.
#include <chrono>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Main/PlayerStartup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/RenderTexture.h"

namespace terrainbench
{
using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// False with the reason when the engine or its device cannot start.
inline bool StartEngineWithGL(const char*& error)
{
    if (IsEngineInitialized())
        return true;
    ExecuteInitializations();
    if (GetAssetFileManagerPtr() == nullptr)
        CreateAssetFileManager();
    error = "the engine did not start";
    if (!InitializeEngine())
        return false;
    SetGfxThreadingMode(kGfxThreadingModeDirect);
    error = "no OpenGL device";
    return InitializeEngineGraphics(true);
}

// A created width x height target with a 24-bit depth buffer; null when it cannot be made.
inline RenderTexture* NewTarget(int width, int height)
{
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(ClassID_RenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    if (target == nullptr)
        return nullptr;
    target->Reset();
    target->SetWidth(width);
    target->SetHeight(height);
    target->SetDepthFormat(2);
    target->PostLoad(kPostLoadCreated);
    return target->Create() ? target : nullptr;
}

// The GL framebuffer of the target (0 when it has none); the back buffer is active afterwards.
inline GLuint FramebufferOf(RenderTexture& target)
{
    RenderTexture::SetActive(nullptr);
    RenderTexture::SetActive(&target);
    GLint bound = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    RenderTexture::SetActive(nullptr);
    return (GLuint)bound;
}

inline void FinishFrame(GLuint framebuffer, int x, int y)
{
    gGL.glFinish();
    GLint bound = 0;
    gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    uint8_t pixel[4];
    gGL.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)bound);
}
inline Transform& TransformOf(GameObject& object)
{
    return *static_cast<Transform*>(object.QueryComponent(ClassID_Transform));
}

// A disabled camera (drawn by the benchmark alone) clearing to black into target; null when the
// camera cannot be made.
inline Camera* NewCamera(const char* name, RenderTexture* target, float farPlane)
{
    GameObject* object = CreateGameObject(name, "Camera", nullptr);
    Camera* camera = object != nullptr ? static_cast<Camera*>(object->QueryComponent(ClassID_Camera)) : nullptr;
    if (camera == nullptr)
        return nullptr;
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera->SetTargetTexture(target);
    camera->SetFar(farPlane);
    camera->SetEnabled(false);
    return camera;
}

// The terrain of data on a game object of its own, centred on the origin (size metres square);
// the caller sets what it draws and adds it to the terrain manager.
inline NativeTerrain* NewCentredTerrain(TerrainData& data, float size, GameObject*& holder)
{
    holder = CreateGameObject("Terrain", "Transform", nullptr);
    TransformOf(*holder).SetPosition(Vector3f(-size / 2, 0.0f, -size / 2));
    NativeTerrain* terrain = new NativeTerrain(holder);
    terrain->m_TerrainData = PPtr<TerrainData>(data.GetInstanceID());
    return terrain;
}
} // namespace terrainbench
