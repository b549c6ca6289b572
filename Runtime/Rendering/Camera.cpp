#include "Runtime/Rendering/Camera.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Immediate-draw renderers of one list that the camera's culling mask lets through.
void DrawIntermediateList(const IntermediateRenderers& list, uint32_t cullingMask)
{
    static const FastPropertyName kColor("_Color");
    GfxDevice& device = GetGfxDevice();
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    const SceneNode* nodes = list.GetNodes();
    for (size_t i = 0; i < list.GetRendererCount(); ++i)
    {
        RendererBase* renderer = nodes[i].renderer;
        if (renderer == nullptr || (cullingMask & (1u << nodes[i].layer)) == 0)
            continue;
        ColorRGBAf color(1, 1, 1, 1);
        if (Material* material = renderer->GetMaterial(0).Get())
        {
            if (material->HasProperty(kColor))
                color = material->GetColor(kColor);
        }
        device.SetColor(color.GetPtr());
        device.SetWorldMatrix(renderer->GetWorldMatrix());
        renderer->Render(renderer->GetSubsetIndex(0), bindings);
    }
}
} // namespace

Camera::Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_CustomProjection.SetIdentity();
    m_RenderLoop = CreateRenderLoop(*this);
}

Camera::~Camera()
{
    m_IntermediateRenderers.Clear(0);
    DeleteRenderLoop(m_RenderLoop);
}

void Camera::InitializeClass()
{
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
}

void Camera::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

void Camera::ReAddToManager()
{
    if (!IsAddedToManager())
        return;
    RemoveFromManager();
    AddToManager();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    ReAddToManager();
}

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture.Get();
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    m_TargetTexture = texture;
    ReAddToManager();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    m_ImplicitProjection = true;
}

Rectf Camera::GetScreenViewportRect() const
{
    Rectf full(0, 0, 0, 0);
    if (const RenderTexture* target = GetTargetTexture())
        full = Rectf(0, 0, (float)target->GetWidth(), (float)target->GetHeight());
    else if (const RenderManager* manager = GetRenderManagerPtr())
        full = manager->GetWindowRect();
    const Rectf& n = m_NormalizedViewPortRect;
    const float x0 = std::clamp(n.x, 0.0f, 1.0f), y0 = std::clamp(n.y, 0.0f, 1.0f);
    const float x1 = std::clamp(n.x + n.width, 0.0f, 1.0f), y1 = std::clamp(n.y + n.height, 0.0f, 1.0f);
    return Rectf(full.x + x0 * full.width, full.y + y0 * full.height, std::max(0.0f, x1 - x0) * full.width,
                 std::max(0.0f, y1 - y0) * full.height);
}

Matrix4x4f Camera::GetProjectionMatrix() const
{
    if (!m_ImplicitProjection)
        return m_CustomProjection;
    const Rectf viewport = GetScreenViewportRect();
    const float aspect = viewport.height > 0.0f ? viewport.width / viewport.height : 1.0f;
    Matrix4x4f projection;
    if (m_Orthographic)
        projection.SetOrtho(-m_OrthographicSize * aspect, m_OrthographicSize * aspect, -m_OrthographicSize,
                            m_OrthographicSize, m_Near, m_Far);
    else
        projection.SetPerspective(m_FieldOfView, aspect, m_Near, m_Far);
    return projection;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_CustomProjection = matrix;
    m_ImplicitProjection = false;
}

Matrix4x4f Camera::GetWorldToCameraMatrix() const
{
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    GameObject* gameObject = const_cast<Camera*>(this)->GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)) : nullptr;
    if (transform == nullptr)
        return flip;
    Matrix4x4f result;
    MultiplyMatrices4x4(flip, transform->GetWorldToLocalMatrixNoScale(), result);
    return result;
}

Vector3f Camera::GetPosition() const
{
    GameObject* gameObject = const_cast<Camera*>(this)->GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)) : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

void Camera::SetupRender(int32_t renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    if ((renderFlags & kRenderFlagSetRenderTarget) != 0)
        RenderTexture::SetActive(GetTargetTexture());
    const Rectf rect = GetScreenViewportRect();
    const int32_t viewport[4] = {(int32_t)std::lround(rect.x), (int32_t)std::lround(rect.y),
                                 (int32_t)std::lround(rect.width), (int32_t)std::lround(rect.height)};
    device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentViewport(viewport);
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
}

void Camera::ClearNoSkybox(bool colorOnly)
{
    uint32_t flags = 0;
    if (m_ClearFlags == kClearSkybox || m_ClearFlags == kClearSolidColor)
        flags = colorOnly ? kGfxClearColor : kGfxClearAll;
    else if (m_ClearFlags == kClearDepthOnly && !colorOnly)
        flags = kGfxClearDepth | kGfxClearStencil;
    if (flags == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Only the camera's own rectangle.
    const Rectf rect = GetScreenViewportRect();
    device.SetScissorRect((int32_t)std::lround(rect.x), (int32_t)std::lround(rect.y), (int32_t)std::lround(rect.width),
                          (int32_t)std::lround(rect.height));
    const float color[4] = {m_BackGroundColor.r, m_BackGroundColor.g, m_BackGroundColor.b, m_BackGroundColor.a};
    device.Clear(flags, color, 1.0f, 0);
    device.DisableScissor();
}

void Camera::Cull(CullResults& results)
{
    MessageData data;
    SendMessageToComponents(kOnPreCull, data);
    const SceneHooks& hooks = GetSceneHooks();
    if (hooks.cullCamera == nullptr || !GetEnabled())
        return;
    CameraCullingInput input;
    input.worldToCamera = GetWorldToCameraMatrix();
    input.projection = GetProjectionMatrix();
    GameObject* gameObject = GetGameObjectPtr();
    if (Transform* transform = gameObject != nullptr ? AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)) : nullptr)
        input.position = transform->GetPosition();
    input.cullingMask = m_CullingMask;
    input.farClip = m_Far;
    input.fieldOfView = m_FieldOfView;
    input.orthoSize = m_OrthographicSize;
    input.orthographic = m_Orthographic;
    input.viewportHeight = GetScreenViewportRect().height;
    input.cameraIntermediates = &m_IntermediateRenderers;
    hooks.cullCamera(input, results);
}

void Camera::Render(CullResults& results, int32_t renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* target = GetTargetTexture();
    if ((renderFlags & kRenderFlagSetRenderTarget) != 0)
        RenderTexture::SetActive(target);

    const Rectf rect = GetScreenViewportRect();
    const int32_t viewport[4] = {(int32_t)std::lround(rect.x), (int32_t)std::lround(rect.y),
                                 (int32_t)std::lround(rect.width), (int32_t)std::lround(rect.height)};
    device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentViewport(viewport);

    MessageData data;
    SendMessageToComponents(kOnPreRender, data);

    // A camera that does not cover its whole target clears only its own rectangle.
    device.SetScissorRect(viewport[0], viewport[1], viewport[2], viewport[3]);
    const float color[4] = {m_BackGroundColor.r, m_BackGroundColor.g, m_BackGroundColor.b, m_BackGroundColor.a};
    if (m_ClearFlags == kClearSkybox || m_ClearFlags == kClearSolidColor)
        device.Clear(kGfxClearAll, color, 1.0f, 0);
    else if (m_ClearFlags == kClearDepthOnly)
        device.Clear(kGfxClearDepth | kGfxClearStencil, color, 1.0f, 0);
    device.DisableScissor();

    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    if (results.culled)
    {
        DispatchRenderLoop(*m_RenderLoop, kRenderPathForward, results);
    }
    else
    {
        // Without the scene library nothing culls: the immediate draws pass by layer alone.
        DrawIntermediateList(GetFrameIntermediateRenderers(), m_CullingMask);
        DrawIntermediateList(m_IntermediateRenderers, m_CullingMask);
    }

    if (RenderManager* manager = GetRenderManagerPtr())
        manager->InvokeOnRenderObjectCallbacks();
    SendMessageToComponents(kOnPostRender, data);
    m_IntermediateRenderers.Clear(0);
    if ((renderFlags & kRenderFlagSetRenderTarget) != 0 && target != nullptr)
        RenderTexture::SetActive(nullptr);
}
