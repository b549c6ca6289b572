// Rendering a camera's surroundings into the six faces of a cube map.
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

namespace
{
// Rows of the rotation part of each face's world-to-camera matrix, in cube-face order.
constexpr float kCubeFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

// Whether the face's view mirrors the scene against an ordinary camera's view (whose world-to-camera
// matrix has determinant -1): those faces draw with reversed back-face culling. The table's side
// faces do; its two z faces are plain rotations of an ordinary view, and reversing their culling
// would show the back faces of one-sided geometry.
bool FaceIsMirrored(int32_t face)
{
    const float(&r)[3][3] = kCubeFaceRows[face];
    const float det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                      r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                      r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    return det > 0.0f;
}
} // namespace

Matrix4x4f CubemapFaceWorldToCameraMatrix(int32_t face, const Vector3f& position)
{
    face = face < 0 ? 0 : face > 5 ? 5 : face;
    Matrix4x4f rotation;
    rotation.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            rotation.Get(row, column) = kCubeFaceRows[face][row][column];
    Matrix4x4f translation;
    translation.SetTranslate(-position);
    Matrix4x4f result;
    MultiplyMatrices4x4(rotation, translation, result);
    return result;
}

// What a cube-map render changes on the camera and the device, to put back.
struct CubemapRenderState
{
    SavedRenderState saved;
    PPtr<RenderTexture> targetTexture;
    bool implicitAspect = true;
    float aspect = 1.0f;
    float fieldOfView = 60.0f;
    int32_t renderingPath = -1;
    int32_t targetCubeFace = -1;
    bool beganFrame = false;
};

bool Camera::BeginCubemapRender(RenderTexture* target, CubemapRenderState& state)
{
    SaveRenderState(state.saved);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    state.targetTexture = m_TargetTexture;
    state.implicitAspect = m_ImplicitAspect;
    state.aspect = m_Aspect;
    state.fieldOfView = m_FieldOfView;
    state.renderingPath = m_RenderingPath;
    state.targetCubeFace = m_TargetCubeFace;
    // The field, not SetTargetTexture: the camera keeps its place among the manager's cameras.
    m_TargetTexture = PPtr<RenderTexture>(target);
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    SetDirtyProjection();
    // The faces are drawn forward where the camera would draw deferred.
    if (GetActualRenderingPath() == kRenderPathDeferredLighting)
        m_RenderingPath = kRenderPathForward;

    GfxDevice& device = GetGfxDevice();
    state.beganFrame = !device.IsInsideFrame();
    if (state.beganFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            state.beganFrame = false;
            m_RenderingPath = state.renderingPath;
            m_FieldOfView = state.fieldOfView;
            m_Aspect = state.aspect;
            m_ImplicitAspect = state.implicitAspect;
            SetDirtyProjection();
            m_TargetTexture = state.targetTexture;
            RestoreRenderState(state.saved);
            return false;
        }
    }
    return true;
}

void Camera::RenderCubemapFace(int32_t face, const Vector3f& position)
{
    GetGfxDevice().SetFlipFrontFace(FaceIsMirrored(face));
    SetWorldToCameraMatrix(CubemapFaceWorldToCameraMatrix(face, position));
    CullResults results;
    CullingOptions options;
    options.camera = this;
    options.flags = CullingOptions::kCullEvenWhenDisabled | CullingOptions::kPrepareShadowCulling |
                    (m_OcclusionCulling ? CullingOptions::kUseOcclusionCulling : 0);
    CustomCull(options, results);
    Render(results, kRenderFlagDrawExtras);
}

void Camera::EndCubemapRender(const CubemapRenderState& state)
{
    ResetWorldToCameraMatrix();
    m_RenderingPath = state.renderingPath;
    m_FieldOfView = state.fieldOfView;
    m_Aspect = state.aspect;
    m_ImplicitAspect = state.implicitAspect;
    SetDirtyProjection();
    m_TargetTexture = state.targetTexture;
    m_TargetCubeFace = state.targetCubeFace;
    RestoreRenderState(state.saved);
    GetGfxDevice().SetFlipFrontFace(false);
}

bool Camera::RenderToCubemap(Cubemap* cubemap, int32_t faceMask)
{
    if (cubemap == nullptr)
    {
        ErrorString("Cubemap is null");
        return false;
    }
    const int32_t format = cubemap->GetTextureFormat();
    if (format != kTexFormatRGB24 && format != kTexFormatARGB32)
    {
        ErrorString("Unsupported cubemap format - needs to be ARGB32 or RGB24");
        return false;
    }
    if (!RenderTexture::IsEnabled())
        return false;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->UpdateAllRenderers();

    const int32_t size = cubemap->GetDataWidth();
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // The pool reads a size of 0 as the camera's: a cube map without faces gets no texture.
    RenderTexture* temporary =
        pool != nullptr && size > 0 ? pool->GetTempBuffer(size, size, 1, kRTFormatARGB32, 0, 0, 1) : nullptr;
    if (temporary == nullptr)
    {
        ErrorString("Error while rendering to cubemap - failed to get temporary render texture");
        return false;
    }
    CubemapRenderState state;
    if (!BeginCubemapRender(temporary, state))
    {
        pool->ReleaseTempBuffer(temporary);
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(temporary, 0, -1);
    const Vector3f position = GetPosition();
    for (int32_t face = 0; face < Cubemap::kFaceCount; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        RenderCubemapFace(face, position);
        cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetProjectionFlip(), false);
    }
    EndCubemapRender(state);
    pool->ReleaseTempBuffer(temporary);
    cubemap->SetColorSpace(1);
    cubemap->UploadImage(false);
    if (state.beganFrame)
        device.EndFrame();
    return true;
}

bool Camera::RenderToCubemapRenderTexture(RenderTexture* texture, int32_t faceMask)
{
    if (texture == nullptr || texture->GetTextureDimension() != kTexDimensionCube)
    {
        ErrorString("Render texture must be a cubemap");
        return false;
    }
    if (!RenderTexture::IsEnabled() || !GetGraphicsCaps().supportsRenderToCubemap)
        return false;
    // A texture the device cannot make would leave the faces drawn into the screen.
    if (texture->EnsureCreated() == nullptr)
        return false;
    CubemapRenderState state;
    if (!BeginCubemapRender(texture, state))
        return false;
    GfxDevice& device = GetGfxDevice();
    const Vector3f position = GetPosition();
    for (int32_t face = 0; face < Cubemap::kFaceCount; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        m_TargetCubeFace = face;
        RenderTexture::SetActive(texture, 0, face);
        RenderCubemapFace(face, position);
    }
    EndCubemapRender(state);
    if (state.beganFrame)
        device.EndFrame();
    return true;
}
