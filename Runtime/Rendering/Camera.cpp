/*
 * Turns a camera's settings into matrices, pixel rectangles and culling parameters, and drives the
 * drawing of one camera. The view, projection and world-to-clip matrices are cached behind dirty
 * flags: setters raise the flags, and the getters rebuild on demand. A frame runs in two stages:
 * CustomCull fills a CullResults, then Render consumes it through the depth prepass, SetupRender,
 * the render loop, image effects and the GUI layer. SetupRender picks m_CurrentRenderTexture,
 * which GetRenderRectangle and the clears read, so clearing belongs after it. StandaloneRender
 * chains both stages for a camera drawn on request, even a disabled one.
 */
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/GUILayerHooks.h"
#include "Runtime/Rendering/LensFlareHooks.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Rendering/CameraRenderScope.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/IntermediateRenderers.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/ReplacementRenderLoop.h"
#include "Runtime/Rendering/RendererBase.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Runtime/Rendering/SkyboxHooks.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Gfx/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

KAVRA_IMPLEMENT_SERIALIZE(Camera)

namespace
{
// Answers 0 when there are no quality settings, which GetUsesHDR reads as multisampling being off.
int32_t CurrentAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

bool CurrentSoftParticles()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetCurrent().softParticles;
}

bool SupportsMultisampling()
{
    return GetGraphicsCaps().supportsAntiAliasing;
}

bool SupportsHDRRenderTextures()
{
    // The format number indexes the support table, so it is range-checked first; a negative or too
    // large number counts as unsupported.
    const int32_t format = GetGfxDevice().GetDefaultHDRRenderTextureFormat();
    return format >= 0 && format < kGraphicsCapsRenderTextureFormatCount &&
           GetGraphicsCaps().renderTextureFormatSupported[format];
}

// The built-in vectors and matrices the camera sets, by name once.
struct CameraBuiltins
{
    // The order must match vectorNames in the constructor, which pairs names with enumerators by
    // position. A new entry goes in at the same place in both, before kVectorCount.
    enum Vector
    {
        kWorldSpaceCameraPos,
        kProjectionParams,
        kScreenParams,
        kZBufferParams,
        kTime,
        kSinTime,
        kCosTime,
        kPiTime,
        kDeltaTime,
        kColorSpaceGrey,
        kVectorCount
    };
    enum Matrix
    {
        kWorldToCamera,
        kCameraToWorld,
        kMatrixCount
    };
    // Slots in the device's BuiltinShaderValues, one per enumerator, or -1 for a name that is not
    // a built-in parameter.
    int vectors[kVectorCount];
    int matrices[kMatrixCount];

    CameraBuiltins()
    {
        InitializeBuiltinShaderParamNames();
        const char* const vectorNames[kVectorCount] = {"_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams",
                                                       "_ZBufferParams",       "_Time",             "_SinTime",
                                                       "_CosTime",             "_PiTime",           "kavra_DeltaTime",
                                                       "kavra_ColorSpaceGrey"};
        // An unknown name is marked -1 instead of failing; SetCameraBuiltinVector and the matrix
        // writes in SetCameraShaderParams skip such slots.
        for (int i = 0; i < kVectorCount; ++i)
            if (!IsBuiltinVectorParam(vectorNames[i], vectors[i]))
                vectors[i] = -1;
        const char* const matrixNames[kMatrixCount] = {"_WorldToCamera", "_CameraToWorld"};
        for (int i = 0; i < kMatrixCount; ++i)
            if (!IsBuiltinMatrixParam(matrixNames[i], matrices[i]))
                matrices[i] = -1;
    }
};

void SetCameraBuiltinVector(BuiltinShaderValues& values, int number, const Vector4f& value)
{
    if (number >= 0)
        values.vectors[number] = value;
}

// The sRGB decoding curve, carried on past 1 for HDR colors. Up to 0.04045 it is linear, then an
// offset power: 0.5 gives (0.555 / 1.055)^2.4, about 0.214. From 1 upwards it is a plain power of
// 2.4, which meets the middle piece at 1, so 2 gives about 5.28.
float GammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

// A surface is off screen when it exists and is not the back buffer.
bool IsOffscreenSurface(const SurfaceHandle& surface)
{
    return surface.IsValid() && !surface.object->backBuffer;
}
} // namespace

// A move changes the view and therefore the product, but not the projection. With a custom view
// matrix the first flag has no effect until ResetWorldToCameraMatrix, because
// GetWorldToCameraMatrix also asks for m_ImplicitWorldToCamera.
void HandleCameraTransformChanged(Object* receiver, int32_t, MessageData&)
{
    Camera& camera = *static_cast<Camera*>(receiver);
    camera.m_DirtyWorldToCameraMatrix = true;
    camera.m_DirtyWorldToClipMatrix = true;
}

Camera::Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    GfxDevice& device = GetGfxDevice();
    // These are the handles SetTargetTexture passes for a null texture, so a new camera draws to
    // the screen.
    m_TargetColorBuffer[0] = device.GetBackBufferColorSurface();
    m_TargetDepthBuffer = device.GetBackBufferDepthSurface();
    m_RenderLoop = CreateRenderLoop(*this);
}

// Depth textures are borrowed from the temporary pool and go back to it, while the render loop
// made in the constructor belongs to the camera and is deleted here.
Camera::~Camera()
{
    ReleaseDepthTextures();
    m_IntermediateRenderers.Clear(0);
    DeleteRenderLoop(m_RenderLoop);
    if (GetLensFlareHooks().cameraDestroyed != nullptr)
        GetLensFlareHooks().cameraDestroyed();
}

void Camera::InitializeClass()
{
    GameObject::RegisterMessageHandler(ClassID_Camera, kOnTransformChanged, &HandleCameraTransformChanged, ParamInt);
    // Lets data stored under the field name "is ortho graphic" load into the orthographic field.
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
}

void Camera::Reset()
{
    Super::Reset();
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_Depth = 0.0f;
    m_Near = 0.3f;
    m_Far = 1000.0f;
    // -1 is not a path of its own: GetActualRenderingPath takes the player settings' path instead.
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_TransparencySortMode = 0;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kClearSkybox;
    // Cached matrices may still hold the previous settings, so the getters are made to rebuild all
    // three from the values above.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

// The near plane is corrected before the far plane, because the far limit is derived from it: a
// perspective camera with both at 0 ends with 0.01 and 0.02. An orthographic camera may keep a
// zero or negative near plane. SetNear and SetFar skip these limits; IsValidToRender catches an
// unusable pair later.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 2);
    if (!m_Orthographic && m_Near < 0.01f)
        m_Near = 0.01f;
    if (m_Far < m_Near + 0.01f)
        m_Far = m_Near + 0.01f;
}

void Camera::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Without the read-from-file bit the camera may already be registered, so it is registered
    // again with its new values. ReAddToManager does nothing for a camera that is not in the
    // manager.
    if ((mode & kPostLoadReadFromFileBit) == 0)
        ReAddToManager();
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
    // The aspect depends on the viewport rectangle and target just loaded. An aspect given through
    // SetAspect is left alone, since it clears m_ImplicitAspect.
    UpdateImplicitAspect();
    if (m_HDR)
        HDRChecks();
}

// This only logs. GetUsesHDR makes the actual decision whenever it is asked, so a camera that
// warns here still renders, without HDR buffers.
void Camera::HDRChecks() const
{
    if (CurrentAntiAliasing() > 0 && GetActualRenderingPath() == kRenderPathForward)
        WarningStringObject("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera "
                            "will render without HDR buffers. Disable Antialiasing in the Quality settings if you want "
                            "to use HDR.",
                            GetInstanceID());
    if (!SupportsHDRRenderTextures())
        WarningStringObject("HDR RenderTexture format is not supported on this platform. This camera will render "
                            "without HDR buffers.",
                            GetInstanceID());
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    UpdateImplicitAspect();
    // Starting from the present position keeps the first velocity from including a jump made while
    // the camera was not registered.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f::zero;
}

void Camera::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
    // A disabled camera draws nothing of what was queued for it.
    m_IntermediateRenderers.Clear(0);
}

// More than a re-sort: removal drops the renderers queued for this camera, and adding zeroes the
// velocity and recomputes an implicit aspect. The guard keeps an unregistered camera from being
// added by a mere change of settings.
void Camera::ReAddToManager()
{
    if (!IsAddedToManager())
        return;
    RemoveFromManager();
    AddToManager();
}

// Null when the camera has no game object or that object has no Transform, so callers need a
// fallback: GetPosition answers the origin, and GetWorldToCameraMatrix uses the bare axis flip.
Transform* Camera::GetTransformPtr() const
{
    GameObject* gameObject = const_cast<Camera*>(this)->GetGameObjectPtr();
    return gameObject != nullptr ? AsTransform(gameObject->QueryComponentExactType(ClassID_Transform)) : nullptr;
}

Vector3f Camera::GetPosition() const
{
    const Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetPosition() : Vector3f::zero;
}

// ---- settings

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    GameObject* gameObject = GetGameObjectPtr();
    // The manager takes in the new depth when the camera is added again. An inactive or disabled
    // camera just stores the value.
    if (gameObject != nullptr && gameObject->IsActive() && GetEnabled())
    {
        RemoveFromManager();
        AddToManager();
    }
}

// The clip matrix is projection times view, so both flags go up together; raising just the first
// would leave GetWorldToClipMatrix returning a stale product.
void Camera::SetDirtyProjection()
{
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::SetNear(float value)
{
    m_Near = value;
    SetDirtyProjection();
}

void Camera::SetFar(float value)
{
    m_Far = value;
    SetDirtyProjection();
}

void Camera::SetFov(float degrees)
{
    m_FieldOfView = degrees;
    SetDirtyProjection();
}

void Camera::SetOrthographic(bool on)
{
    m_Orthographic = on;
    SetDirtyProjection();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    SetDirtyProjection();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    // From now on viewport and target changes leave the aspect alone, until ResetAspect sets the
    // flag again.
    m_ImplicitAspect = false;
    SetDirtyProjection();
}

// Derives the aspect from the clipped pixel viewport, so 800 by 400 pixels give 2, and a zero
// height gives 1 instead of a division by zero. It also turns automatic tracking back on, so later
// viewport or target changes come through UpdateImplicitAspect.
void Camera::ResetAspect()
{
    const Rectf rect = GetScreenViewportRect(true);
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    SetDirtyProjection();
    m_ImplicitAspect = true;
}

void Camera::UpdateImplicitAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateImplicitAspect();
}

// Converts pixels to fractions of the target's size: (400, 0, 400, 600) on an 800 by 600 target
// becomes (0.5, 0, 0.5, 1). The size is looked up in the same order as in GetScreenViewportRect
// (target texture, off-screen color buffer, window), and the two must stay in step. With no usable
// size the rectangle becomes empty, which IsValidToRender rejects.
void Camera::SetScreenViewportRect(const Rectf& pixels)
{
    float width = 0.0f, height = 0.0f;
    if (const RenderTexture* target = GetTargetTexture())
    {
        width = (float)target->GetWidth();
        height = (float)target->GetHeight();
    }
    else if (IsOffscreenSurface(m_TargetColorBuffer[0]))
    {
        width = (float)m_TargetColorBuffer[0].object->width;
        height = (float)m_TargetColorBuffer[0].object->height;
    }
    else if (const RenderManager* manager = GetRenderManagerPtr())
    {
        width = manager->GetWindowRect().width;
        height = manager->GetWindowRect().height;
    }
    if (width > 0.0f && height > 0.0f)
        SetNormalizedViewportRect(
            Rectf(pixels.x / width, pixels.y / height, pixels.width / width, pixels.height / height));
    else
        SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
}

void Camera::SetLayerCullDistances(const float distances[kLayerCount])
{
    std::copy(distances, distances + kLayerCount, m_LayerCullDistances);
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    // The shader is held by instance ID and resolved again in CustomCull, so an ID that no longer
    // resolves simply means no replacement.
    m_ReplacementShader = shader != nullptr ? shader->GetInstanceID() : 0;
    m_ReplacementTag = tag;
}

void Camera::ResetReplacementShader()
{
    m_ReplacementShader = 0;
    m_ReplacementTag.clear();
}

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture.Get();
}

RenderTexture* Camera::GetCurrentRenderTexture() const
{
    return m_CurrentRenderTexture.Get();
}

// A null texture selects the screen: the back buffer surfaces are passed in its place.
void Camera::SetTargetTexture(RenderTexture* texture)
{
    GfxDevice& device = GetGfxDevice();
    const SurfaceHandle color = texture != nullptr ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
    const SurfaceHandle depth = texture != nullptr ? texture->GetDepthSurface() : device.GetBackBufferDepthSurface();
    SetTargetBuffersInternal(texture, 1, &color, depth, nullptr);
}

// Points the camera at separate color and depth buffers. Every check runs before anything is
// stored, so a false return leaves the previous target in force.
bool Camera::SetTargetBuffers(int32_t colorCount, const RenderBuffer* colors, const RenderBuffer& depth)
{
    GfxDevice& device = GetGfxDevice();
    // The lower bound of 1 means colors[0] is read even for a count of 0, so the caller must
    // supply at least one entry.
    colorCount = std::clamp(colorCount, 1, (int32_t)kMaxTargetBuffers);
    SurfaceHandle colorSurfaces[kMaxTargetBuffers];
    for (int32_t i = 0; i < colorCount; ++i)
        colorSurfaces[i] = colors[i].surface.IsValid() ? colors[i].surface : device.GetBackBufferColorSurface();
    const SurfaceHandle depthSurface = depth.surface.IsValid() ? depth.surface : device.GetBackBufferDepthSurface();

    // An ID that no longer resolves to an object counts as the screen, just like ID 0. All color
    // buffers and the depth buffer must agree with colors[0] on this.
    auto fromScreen = [](const RenderBuffer& buffer) {
        return buffer.renderTextureID == 0 || Object::IDToPointer(buffer.renderTextureID) == nullptr;
    };
    const bool firstFromScreen = fromScreen(colors[0]);
    for (int32_t i = 1; i < colorCount; ++i)
    {
        if (fromScreen(colors[i]) != firstFromScreen)
        {
            ErrorString("You're trying to mix color buffers from RenderTexture and from screen.");
            return false;
        }
    }
    if (fromScreen(depth) != firstFromScreen)
    {
        ErrorString("You're trying to mix color and depth buffers from RenderTexture and from screen.");
        return false;
    }
    // Only real surfaces know their size: a back-buffer handle stands for the screen.
    auto sameSize = [](const SurfaceHandle& a, const SurfaceHandle& b) {
        // Two invalid handles match each other, and an invalid one does not match a valid one.
        if (!a.IsValid() || !b.IsValid())
            return a.IsValid() == b.IsValid();
        return a.object->width == b.object->width && a.object->height == b.object->height;
    };
    for (int32_t i = 1; i < colorCount; ++i)
    {
        if (!sameSize(colorSurfaces[i], colorSurfaces[0]))
        {
            ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
            return false;
        }
    }
    if (!sameSize(depthSurface, colorSurfaces[0]))
    {
        ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
        return false;
    }
    // The texture of the first color buffer, or null for the screen. It is stored apart from
    // m_TargetTexture, which stays null in this mode, so that later code can tell that the camera
    // draws off screen.
    RenderTexture* owner = PPtr<RenderTexture>(colors[0].renderTextureID).Get();
    SetTargetBuffersInternal(nullptr, colorCount, colorSurfaces, depthSurface, owner);
    return true;
}

void Camera::SetTargetBuffersInternal(RenderTexture* texture, int32_t colorCount, const SurfaceHandle* colors,
                                      SurfaceHandle depth, RenderTexture* buffersTexture)
{
    const int32_t textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    const bool sameTexture = textureID == m_TargetTexture.GetInstanceID();
    // Equal IDs cover two cases. With the same texture there is nothing to do, and its surfaces
    // are not compared. When neither side has a texture, the target may still differ in its
    // buffers, so count, depth and each color handle are compared.
    if (sameTexture)
    {
        if (texture != nullptr)
            return;
        bool unchanged = colorCount == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
        for (int32_t i = 0; unchanged && i < colorCount; ++i)
            unchanged = colors[i] == m_TargetColorBuffer[i];
        if (unchanged)
            return;
    }

    RenderManager* manager = GetRenderManagerPtr();
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCameraID() == GetInstanceID();
    // Has to be read before the fields below are overwritten, since it describes the old target.
    const bool wasOffscreen = GetTargetTexture() != nullptr || m_TargetBuffersTexture.Get() != nullptr;

    m_TargetTexture = PPtr<RenderTexture>(textureID);
    // Entries past colorCount are reset, so no handle of an earlier, larger set stays behind.
    for (int32_t i = 0; i < kMaxTargetBuffers; ++i)
        m_TargetColorBuffer[i] = i < colorCount ? colors[i] : SurfaceHandle();
    m_TargetColorBufferCount = colorCount;
    m_TargetDepthBuffer = depth;
    m_TargetBuffersTexture = buffersTexture;

    // Registering again also recomputes an implicit aspect for the new target's size, through
    // AddToManager.
    ReAddToManager();
    if (wasCurrent && wasOffscreen && (texture != nullptr || buffersTexture != nullptr) && manager != nullptr)
        manager->SetCurrentCamera(this);
}

// Takes over pose, layer and camera settings. The render loop, the queued renderers and the depth
// textures are not copied, because each camera owns and releases its own.
void Camera::CopyFrom(const Camera& other)
{
    Transform* transform = GetTransformPtr();
    const Transform* otherTransform = other.GetTransformPtr();
    if (transform != nullptr && otherTransform != nullptr)
    {
        transform->SetLocalScale(otherTransform->GetLocalScale());
        transform->SetPosition(otherTransform->GetPosition());
        transform->SetRotation(Normalize(otherTransform->GetRotation()));
    }
    GameObject* gameObject = GetGameObjectPtr();
    GameObject* otherGameObject = const_cast<Camera&>(other).GetGameObjectPtr();
    if (gameObject != nullptr && otherGameObject != nullptr)
        gameObject->SetLayer((int32_t)otherGameObject->GetLayer());

    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_Near = other.m_Near;
    m_Far = other.m_Far;
    m_Aspect = other.m_Aspect;
    // Matrices, dirty flags and implicit flags have to travel together. A cached matrix paired
    // with this camera's own flags could be taken as current when it is stale, or a custom matrix
    // could be rebuilt from the transform.
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCamera = other.m_ImplicitWorldToCamera;
    m_ImplicitProjection = other.m_ImplicitProjection;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentRenderTexture = other.m_CurrentRenderTexture;
    m_TargetColorBufferCount = other.m_TargetColorBufferCount;
    for (int32_t i = 0; i < kMaxTargetBuffers; ++i)
        m_TargetColorBuffer[i] = other.m_TargetColorBuffer[i];
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    m_TargetBuffersTexture = other.m_TargetBuffersTexture;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
    m_ClearStencilAfterLightingPass = other.m_ClearStencilAfterLightingPass;
    m_RenderingPath = other.m_RenderingPath;
    std::copy(other.m_LayerCullDistances, other.m_LayerCullDistances + kLayerCount, m_LayerCullDistances);
    m_TransparencySortMode = other.m_TransparencySortMode;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    m_OcclusionCulling = other.m_OcclusionCulling;
}

// ---- rendering path and HDR

RenderingPath Camera::GetActualRenderingPath() const
{
    // Turns the wished path into one the device can draw. Code that depends on the path should ask
    // here and not read m_RenderingPath, which may hold -1.
    int32_t path = m_RenderingPath;
    if (path == -1)
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        path = settings != nullptr ? settings->GetRenderingPath() : kRenderPathForward;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Deferred lighting needs device support, render textures and a perspective projection.
    // Otherwise it falls through to the forward test: an orthographic deferred camera gets forward
    // at shader level 20 or more and vertex-lit below that.
    if (path == kRenderPathDeferredLighting && caps.supportsDeferredLighting && RenderTexture::IsEnabled() &&
        !m_Orthographic)
        return kRenderPathDeferredLighting;
    if (path == kRenderPathForward || path == kRenderPathDeferredLighting)
        return caps.graphicsShaderLevel >= 20 ? kRenderPathForward : kRenderPathVertexLit;
    // A path outside the known ones (only reachable past the consistency check) draws vertex-lit.
    return path >= kRenderPathVertexLit && path <= kRenderPathDeferredLighting ? (RenderingPath)path
                                                                                : kRenderPathVertexLit;
}

bool Camera::GetUsesHDR() const
{
    if (!m_HDR || !SupportsHDRRenderTextures())
        return false;
    if (CurrentAntiAliasing() == 0)
        return true;
    // With multisampling on, HDR survives only in deferred lighting: at 4 samples a forward camera
    // answers false and a deferred one true.
    return GetActualRenderingPath() == kRenderPathDeferredLighting;
}

// Deferred lighting answers true whatever the other settings. On the other paths an after-opaque
// filter calls for the texture, unless multisampling is in use; the multisampled case is taken up
// by ImageFiltersGrabScreen.
bool Camera::NeedsIntermediateTexture() const
{
    if (GetActualRenderingPath() == kRenderPathDeferredLighting)
        return true;
    if (SupportsMultisampling() && CurrentAntiAliasing() > 1)
        return false;
    return m_RenderLoop != nullptr && !m_RenderLoop->GetImageFilters().GetAfterOpaqueFilters().empty();
}

void Camera::SetCurrentRenderTexture(RenderTexture* texture)
{
    m_CurrentRenderTexture = texture;
}

// True when the camera should draw straight into the back buffer and leave its filters to fetch
// the picture from there. SetupRender then picks no intermediate texture. This applies only to a
// camera whose target is the back buffer and which has no other need for an intermediate.
bool Camera::ImageFiltersGrabScreen(bool needsIntermediate) const
{
    if (needsIntermediate || GetTargetTexture() != nullptr)
        return false;
    if (!m_TargetColorBuffer[0].IsValid() || !m_TargetColorBuffer[0].object->backBuffer)
        return false;
    if (SupportsMultisampling() && CurrentAntiAliasing() >= 2)
        return true;
    // Depth-only and no clearing keep what is already on the screen. A separate intermediate
    // texture would not contain that picture, so such cameras draw onto the screen itself.
    return m_ClearFlags != kClearSkybox && m_ClearFlags != kClearSolidColor;
}

// 1 means a single sample per pixel. Only a camera with a target texture, outside deferred
// lighting and on a device with multisampling, passes on that texture's sample count.
int32_t Camera::GetIntermediateAntiAliasing() const
{
    const RenderTexture* target = GetTargetTexture();
    if (target == nullptr || !SupportsMultisampling() || GetActualRenderingPath() == kRenderPathDeferredLighting)
        return 1;
    return target->GetAntiAliasing();
}

// ---- matrices

Matrix4x4f Camera::GetWorldToCameraMatrix() const
{
    // Rebuilds the cache on demand, even though the method is const. View space looks down -Z
    // while the transform looks along +Z, so z is negated: for an unrotated camera at the origin
    // the world point (0, 0, 5) lands at view z -5. The transform's matrix is taken without scale,
    // so a scaled object does not stretch the view. A custom matrix is returned untouched.
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCamera)
    {
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        if (const Transform* transform = GetTransformPtr())
            MultiplyMatrices4x4(flip, transform->GetWorldToLocalMatrixNoScale(), m_WorldToCameraMatrix);
        else
            m_WorldToCameraMatrix = flip;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

// Inverting the view matrix keeps custom matrices working too. In the result the position is the
// eye and the negated Z axis is the viewing direction, which is how the conversions and culling
// below use it.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f result;
    Matrix4x4f::InvertFull(GetWorldToCameraMatrix(), result);
    return result;
}

// m_OrthographicSize is half the height of the view and the aspect widens it: size 5 with aspect 2
// spans -10 to 10 across and -5 to 5 up. The planes are parameters so that a caller can ask for a
// different depth range without touching the cached projection.
void Camera::GetImplicitProjectionMatrix(float zNear, float zFar, Matrix4x4f& out) const
{
    if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                     m_OrthographicSize, zNear, zFar);
    else
        out.SetPerspective(m_FieldOfView, m_Aspect, zNear, zFar);
}

void Camera::GetImplicitProjectionMatrix(float zNear, Matrix4x4f& out) const
{
    GetImplicitProjectionMatrix(zNear, m_Far, out);
}

Matrix4x4f Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjection)
    {
        GetImplicitProjectionMatrix(m_Near, m_Far, m_ProjectionMatrix);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

Matrix4x4f Camera::GetWorldToClipMatrix() const
{
    // Fetching both factors through their getters refreshes them first, so this flag alone decides
    // whether the product is rebuilt. Whatever changes either factor must therefore raise it. The
    // projection stands on the left because points are column vectors.
    if (m_DirtyWorldToClipMatrix)
    {
        const Matrix4x4f view = GetWorldToCameraMatrix();
        const Matrix4x4f projection = GetProjectionMatrix();
        MultiplyMatrices4x4(projection, view, m_WorldToClipMatrix);
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

void Camera::GetClipToWorldMatrix(Matrix4x4f& out) const
{
    Matrix4x4f::InvertFull(GetWorldToClipMatrix(), out);
}

// From here on the view ignores the transform until ResetWorldToCameraMatrix. The product still
// has to be marked, as it was built from the previous view.
void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// While a custom projection is set, the field of view, size, aspect and plane setters still store
// their values, but the matrix does not follow them until ResetProjectionMatrix.
void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    SetDirtyProjection();
}

namespace
{
// A custom projection whose upper 3x3 is diagonal gives its clip planes back exactly.
bool HasOffDiagonal3x3(const Matrix4x4f& m)
{
    // Testing with !(x == 0) makes a NaN count as off-diagonal, so the callers fall back to the
    // stored planes instead of computing with it.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != c && !(m.Get(r, c) == 0.0f))
                return true;
    return false;
}
// Row 3 plus row 2 of a projection is its near clip plane and row 3 minus row 2 its far one. The
// two methods below divide such a plane's offset by the length of its normal to get a distance.
Vector3f RowXYZ(const Matrix4x4f& m, int r)
{
    return Vector3f(m.Get(r, 0), m.Get(r, 1), m.Get(r, 2));
}
} // namespace

// Reads the near distance out of a custom projection. For planes 1 and 3, row 2 is (0, 0, -2, -3)
// and row 3 is (0, 0, -1, 0): the sum has normal length 3 and offset -3, so the result is 1. An
// off-center matrix or a zero normal falls back to m_Near.
float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjection)
        return m_Near;
    const Matrix4x4f& m = m_ProjectionMatrix;
    if (HasOffDiagonal3x3(m))
        return m_Near;
    const float length = Magnitude(RowXYZ(m, 3) + RowXYZ(m, 2));
    return length > 0.0f ? -(m.Get(3, 3) + m.Get(2, 3)) / length : m_Near;
}

// The counterpart for the far plane. With the matrix of planes 1 and 3 the difference of the rows
// is (0, 0, 1, 3), so the normal has length 1 and the result is 3.
float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjection)
        return m_Far;
    const Matrix4x4f& m = m_ProjectionMatrix;
    if (HasOffDiagonal3x3(m))
        return m_Far;
    const float length = Magnitude(RowXYZ(m, 3) - RowXYZ(m, 2));
    return length > 0.0f ? (m.Get(3, 3) - m.Get(2, 3)) / length : m_Far;
}

// ---- rectangles and conversions

Rectf Camera::GetScreenViewportRect(bool ignoreWindowOrigin) const
{
    // Gives the viewport in pixels, clipped to the target. With neither a target nor a render
    // manager, every side stays 0.
    float width = 0.0f, height = 0.0f, ox = 0.0f, oy = 0.0f;
    if (const RenderTexture* target = GetTargetTexture())
    {
        width = (float)target->GetWidth();
        height = (float)target->GetHeight();
    }
    else if (IsOffscreenSurface(m_TargetColorBuffer[0]))
    {
        width = (float)m_TargetColorBuffer[0].object->width;
        height = (float)m_TargetColorBuffer[0].object->height;
    }
    else if (const RenderManager* manager = GetRenderManagerPtr())
    {
        const Rectf& window = manager->GetWindowRect();
        width = window.width;
        height = window.height;
        // Only the window can start away from the origin. Callers that need positions relative to
        // the image, such as the point conversions, pass true to leave its offset out.
        if (!ignoreWindowOrigin)
        {
            ox = window.x;
            oy = window.y;
        }
    }
    const Rectf& n = m_NormalizedViewPortRect;
    const Rectf r(n.x * width + ox, n.y * height + oy, n.width * width, n.height * height);
    // Clips on all four sides: a normalized (0.5, 0, 1, 1) on an 800 by 600 target starts at x 400
    // and asks for 800 pixels, of which 400 remain. A rectangle wholly outside gets a size of 0,
    // not a negative one.
    const float x = std::max(r.x, ox);
    const float y = std::max(r.y, oy);
    return Rectf(x, y, std::max(0.0f, std::min(ox + width, r.x + r.width) - x),
                 std::max(0.0f, std::min(oy + height, r.y + r.height) - y));
}

Rectf Camera::GetRenderRectangle() const
{
    // A texture other than the camera's target is filled from edge to edge, so the viewport offset
    // is dropped. Drawing to the target itself uses the normal viewport.
    const RenderTexture* current = m_CurrentRenderTexture.Get();
    if (current != nullptr && current != GetTargetTexture())
        return Rectf(0, 0, (float)current->GetWidth(), (float)current->GetHeight());
    return GetScreenViewportRect(false);
}

// z is a distance from the camera, not a pixel measure, so it passes through unscaled, here and in
// the reverse conversion.
Vector3f Camera::ViewportToScreenPoint(const Vector3f& v) const
{
    const Rectf r = GetScreenViewportRect(true);
    return Vector3f(v.x * r.width + r.x, v.y * r.height + r.y, v.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& s) const
{
    const Rectf r = GetScreenViewportRect(true);
    // An empty viewport side answers 0 rather than an infinity or NaN.
    return Vector3f(r.width > 0.0f ? (s.x - r.x) / r.width : 0.0f, r.height > 0.0f ? (s.y - r.y) / r.height : 0.0f,
                    s.z);
}

namespace
{
// Unprojects a pixel at one fixed clip depth to find a point p on its line of sight, then slides
// along that line to the distance s.z in front of the camera. Returns false and leaves the result
// untouched when the matrices or the rectangle allow no answer.
bool ScreenToWorld(const Camera& camera, const Vector3f& s, Vector3f& result)
{
    const RectInt r = RectfToRectInt(camera.GetScreenViewportRect(true));
    Matrix4x4f clipToWorld;
    camera.GetClipToWorldMatrix(clipToWorld);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f p0 = cameraToWorld.GetPosition();
    const Vector3f forward = -cameraToWorld.GetAxisZ();

    // Maps the left edge of the rectangle to -1 and the right edge to 1; the next line does the
    // same for the vertical.
    const float nx = (s.x - (float)r.x) * 2.0f / (float)r.width - 1.0f;
    const float ny = (s.y - (float)r.y) * 2.0f / (float)r.height - 1.0f;
    const float* q = clipToWorld.m_Data;
    const float qx = q[0] * nx + q[4] * ny + q[8] * 0.95f + q[12];
    const float qy = q[1] * nx + q[5] * ny + q[9] * 0.95f + q[13];
    const float qz = q[2] * nx + q[6] * ny + q[10] * 0.95f + q[14];
    const float qw = q[3] * nx + q[7] * ny + q[11] * 0.95f + q[15];
    // Also refuses NaN (an empty pixel rectangle).
    if (!(std::fabs(qw) > 1e-7f))
        return false;
    const Vector3f p(qx / qw, qy / qw, qz / qw);
    // The distance of p along the viewing direction. It divides below, so a value near 0 is
    // refused, and the negated comparison refuses NaN as well.
    const float d = Dot(forward, p - p0);
    if (!(std::fabs(d) >= 1e-6f))
        return false;
    // When w does not depend on the position, the projection is parallel, and p moves straight
    // along the view axis: with d 10 and s.z 2 it goes back by 8. Otherwise the lines meet at the
    // eye, and the offset from p0 is scaled by s.z / d, here 0.2.
    if (q[3] == 0.0f && q[7] == 0.0f && q[11] == 0.0f)
        result = p + cameraToWorld.GetAxisZ() * (d - s.z);
    else
        result = p0 + (p - p0) * (s.z / d);
    return true;
}
} // namespace

// Answers the origin when the pixel cannot be unprojected, so a caller cannot tell that case from
// a point that really lies there.
Vector3f Camera::ScreenToWorldPoint(const Vector3f& s) const
{
    Vector3f result;
    return ScreenToWorld(*this, s, result) ? result : Vector3f::zero;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& v) const
{
    const Rectf r = GetScreenViewportRect(true);
    return ScreenToWorldPoint(Vector3f(v.x * r.width + r.x, v.y * r.height + r.y, v.z));
}

// Unprojects the pixel at two depths one unit apart and takes the direction between them. This
// covers both projections: lines spread from the eye in perspective and run parallel in
// orthographic. The ray starts on the near plane, not at the camera. If unprojection fails, it
// starts at the camera's position and points along world +Z.
Camera::Ray Camera::ScreenPointToRay(const Vector3f& s) const
{
    Vector3f p1, p2;
    if (!ScreenToWorld(*this, Vector3f(s.x, s.y, m_Near), p1) ||
        !ScreenToWorld(*this, Vector3f(s.x, s.y, m_Near + 1.0f), p2))
        return Ray{GetPosition(), Vector3f(0, 0, 1)};
    return Ray{p1, Normalize(p2 - p1)};
}

Camera::Ray Camera::ViewportPointToRay(const Vector3f& v) const
{
    const Rectf r = GetScreenViewportRect(true);
    // The depth can be 0 because ScreenPointToRay puts in its own two depths and ignores z.
    return ScreenPointToRay(Vector3f(v.x * r.width + r.x, v.y * r.height + r.y, 0.0f));
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* inFront) const
{
    // The same whole-pixel rectangle as in ScreenToWorld, so that the two conversions undo each
    // other.
    const RectInt r = RectfToRectInt(GetScreenViewportRect(true));
    const Matrix4x4f m = GetWorldToClipMatrix();
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const float* e = m.m_Data;
    const float cx = e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12];
    const float cy = e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13];
    const float cw = e[3] * p.x + e[7] * p.y + e[11] * p.z + e[15];
    // In a perspective view, w is near 0 for points in the plane through the eye, where the
    // division below has no usable result. Written so that NaN ends up here too.
    if (!(std::fabs(cw) > 1e-7f))
    {
        if (inFront != nullptr)
            *inFront = false;
        return Vector3f::zero;
    }
    if (inFront != nullptr)
        *inFront = true;
    // The returned z is the distance along the viewing direction, negative behind the camera. It
    // is the measure ScreenToWorldPoint expects back.
    const Vector3f forward = -cameraToWorld.GetAxisZ();
    return Vector3f((float)r.x + (float)r.width * (cx / cw + 1.0f) * 0.5f,
                    (float)r.y + (float)r.height * (cy / cw + 1.0f) * 0.5f,
                    Dot(forward, p - cameraToWorld.GetPosition()));
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    const Rectf r = GetScreenViewportRect(true);
    const Vector3f s = WorldToScreenPoint(p);
    // An empty viewport side answers 0, as in ScreenToViewportPoint.
    return Vector3f(r.width > 0.0f ? (s.x - r.x) / r.width : 0.0f, r.height > 0.0f ? (s.y - r.y) / r.height : 0.0f,
                    s.z);
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& v) const
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertFull(GetProjectionMatrix(), inverse);
    const float z = (v.z - m_Near) / m_Far;
    const float cx = 2.0f * v.x - 1.0f, cy = 2.0f * v.y - 1.0f, cz = 2.0f * z - 1.0f;
    const float* e = inverse.m_Data;
    const float x = e[0] * cx + e[4] * cy + e[8] * cz + e[12];
    const float y = e[1] * cx + e[5] * cy + e[9] * cz + e[13];
    const float w = e[3] * cx + e[7] * cy + e[11] * cz + e[15];
    if (std::fabs(w) > 1e-7f)
        return Vector3f(x / w, y / w, v.z);
    return Vector3f(0, 0, v.z);
}

// Measures between the two lower corners of the viewport after unprojecting them at the near
// distance, so it holds for perspective, orthographic and custom matrices without a formula for
// each.
float Camera::GetFrustumWidthAtNear() const
{
    const Rectf r = GetScreenViewportRect(true);
    return Magnitude(ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_Near)) -
                     ScreenToWorldPoint(Vector3f(r.x, r.y, m_Near)));
}

float Camera::GetFrustumWidthAtFar() const
{
    const Rectf r = GetScreenViewportRect(true);
    return Magnitude(ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_Far)) -
                     ScreenToWorldPoint(Vector3f(r.x, r.y, m_Far)));
}

// ---- culling

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    // Written so that NaN fails every test.
    if (!(v.width > 1e-5f) || !(v.height > 1e-5f))
        return false;
    // The rectangle may stick out of the 0 to 1 square but must overlap it; one that starts at x 1
    // or ends at x 0 shows nothing.
    if (!(v.x < 1.0f) || !(v.x + v.width > 0.0f) || !(v.y < 1.0f) || !(v.y + v.height > 0.0f))
        return false;
    if (!(m_Near < m_Far))
        return false;
    // A perspective projection needs a positive near plane and a non-zero angle. An orthographic
    // one works with a near plane at or behind the camera and needs a non-zero size instead.
    if (!m_Orthographic)
    {
        if (!(m_Near > 0.0f))
            return false;
        if (!(std::fabs(m_FieldOfView) >= 1e-6f))
            return false;
    }
    else if (!(std::fabs(m_OrthographicSize) >= 1e-6f))
        return false;
    return true;
}

// The ordinary cull. It does not set kCullEvenWhenDisabled, so a disabled camera stops in
// CustomCull right after its OnPreCull message.
void Camera::Cull(CullResults& results)
{
    CullingOptions options;
    options.camera = this;
    options.flags = CullingOptions::kPrepareShadowCulling | (m_OcclusionCulling ? CullingOptions::kUseOcclusionCulling : 0);
    CustomCull(options, results);
}

// The fallback when no culling hook is installed: the frame's shared list first, then this
// camera's own. Nodes are chosen by layer mask alone, with no frustum test, so everything queued
// on a visible layer is drawn. Layer 5, for example, needs bit 0x20 of the mask.
void Camera::CullImmediateDrawsByLayer(CullResults& results) const
{
    const IntermediateRenderers* lists[2] = {&GetFrameIntermediateRenderers(), &m_IntermediateRenderers};
    for (const IntermediateRenderers* list : lists)
    {
        const SceneNode* nodes = list->GetNodes();
        for (size_t i = 0; i < list->GetRendererCount(); ++i)
        {
            RendererBase* renderer = nodes[i].renderer;
            if (renderer == nullptr || (GetCullingMask() & (1u << (nodes[i].layer & 31))) == 0)
                continue;
            VisibleNode node;
            node.worldMatrix = renderer->GetWorldMatrix();
            renderer->GetWorldAABB(node.worldAABB);
            renderer->GetLocalAABB(node.localAABB);
            node.inverseScale = renderer->GetInverseScale();
            node.transformType = renderer->GetTransformType();
            node.renderer = renderer;
            node.lodFade = 0;
            results.visibleNodes.push_back(node);
        }
    }
}

void Camera::CustomCull(const CullingOptions& options, CullResults& results)
{
    if (!IsValidToRender())
        return;
    MessageData data;
    SendMessageToComponents(kOnPreCull, data);
    GameObject* gameObject = GetGameObjectPtr();
    // Read after the OnPreCull message on purpose: a handler may move, enable or disable the
    // camera, and the cull has to follow the state it leaves.
    const bool active = GetEnabled() && gameObject != nullptr && gameObject->IsActive();
    if (!active && (options.flags & CullingOptions::kCullEvenWhenDisabled) == 0)
        return;
    // Terrains select and hand over their patches for this camera.
    if (TerrainManagerInterface* terrains = GetTerrainManagerInterface(); terrains != nullptr && GetCullingMask() != 0)
        terrains->CullAllTerrains(GetCullingMask());
    // The queued bounds are refreshed ahead of the scene cull, so that it does not work with
    // outdated boxes.
    const SceneHooks& hooks = GetSceneHooks();
    if (hooks.refreshQueuedBounds != nullptr)
        hooks.refreshQueuedBounds();
    const RenderingPath path = GetActualRenderingPath();
    // Render draws with this stored path and does not ask again, so the loop matches what was
    // culled for, even if settings change in between.
    results.renderingPath = path;
    if (hooks.cullScene != nullptr)
        hooks.cullScene(options, path, results);
    else
        CalculateCullingParameters(results.parameters);

    // A replacement passed by the caller, as StandaloneRender does, wins over the one stored on
    // the camera. In both cases an empty tag is recorded as not set, which keeps it apart from a
    // tag that was given.
    if (options.replacementShader != nullptr)
    {
        results.replacementShader = options.replacementShader;
        results.replacementTag = options.replacementTag;
        results.replacementTagSet = options.replacementTagSet;
    }
    else if (Shader* shader = PPtr<Shader>(m_ReplacementShader).Get())
    {
        results.replacementShader = shader;
        results.replacementTag = GetShaderTagID(m_ReplacementTag);
        results.replacementTagSet = !m_ReplacementTag.empty();
    }
    if ((options.flags & CullingOptions::kPrepareShadowCulling) != 0 && hooks.prepareShadowCulling != nullptr)
    {
        // The results may carry a block from an earlier cull. It is freed before the pointer is
        // overwritten, with the memory label it belongs to.
        if (results.shadowCullData != nullptr)
            KAVRA_FREE(kMemTempAlloc, results.shadowCullData);
        results.shadowCullData = hooks.prepareShadowCulling(*this, results);
    }

    // Comes last because it works on the parameters, the replacement and the shadow data put into
    // the results above.
    if (hooks.executeCulling != nullptr)
        hooks.executeCulling(results);
    else
        CullImmediateDrawsByLayer(results);
}

// Extracts the six frustum planes and reports in base how far along the viewing direction the
// camera stands, which turns a distance from the camera into a plane offset. With a custom view
// matrix and no force, the extracted near and far planes are kept and base is worked back from the
// far one.
void Camera::CalculateCullingPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float farDistance, float& base,
                                    bool force) const
{
    ExtractProjectionPlanes(worldToClip, planes);
    if (m_ImplicitWorldToCamera || force)
    {
        const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
        const Vector3f p = cameraToWorld.GetPosition();
        Vector3f f = -cameraToWorld.GetAxisZ();
        const float length = Magnitude(f);
        f = length > 1e-5f ? f / length : Vector3f::zero;
        // Near and far are rebuilt so that farDistance counts, not the far plane inside the
        // matrix. For a camera at the origin looking along +Z with near 0.3 and far 100, a point
        // at z 10 scores 9.7 and 90: positive is inside. A degenerate axis becomes a zero
        // direction instead of a division by almost zero.
        planes[4] = Plane(f, -Dot(f, p) - m_Near);
        planes[5] = Plane(-f, Dot(f, p) + farDistance);
        base = Dot(f, p);
    }
    else
        base = planes[5].distance - farDistance;
}

void Camera::CalculateCullingParameters(CullingParameters& p) const
{
    const Matrix4x4f worldToClip = GetWorldToClipMatrix();
    const Vector3f position = GetPosition();
    p.worldToClip = worldToClip;
    p.position = position;
    float base = 0.0f;
    CalculateCullingPlanes(p.planes, worldToClip, m_Far, base, false);
    p.lodPosition = position;
    p.fieldOfView = m_FieldOfView;
    p.orthoSize = m_OrthographicSize;
    // Cut down to whole pixels through the integer conversion.
    p.viewportHeight = (float)(int32_t)GetScreenViewportRect(false).height;
    p.planeCount = 6;
    p.cullingMask = GetCullingMask();
    p.layerCullMode = kLayerCullNone;
    p.orthographic = m_Orthographic;
    // Spherical distances are handed on as they are, to be measured from the camera's position.
    // Planar ones become offsets of far planes and need base added.
    if (m_LayerCullSpherical)
    {
        std::copy(m_LayerCullDistances, m_LayerCullDistances + kLayerCount, p.layerCullDistances);
        p.layerCullMode = kLayerCullRadial;
    }
    else
    {
        // A 0 means the layer has no distance of its own and uses the far plane. With base 50 and
        // a layer distance of 20 the offset is 70: an object at 65 along the viewing direction is
        // kept and one at 75 is dropped.
        for (int i = 0; i < kLayerCount; ++i)
            p.layerCullDistances[i] = (m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] : m_Far) + base;
        p.layerCullMode = kLayerCullPlanar;
    }
}

// ---- rendering

void Camera::SetupRender(int32_t renderFlags)
{
    // Makes the device ready to draw this camera. The flags choose how much happens:
    // RenderDepthTexture passes 0 to get just the matrices, viewport record and shader parameters,
    // leaving its own texture bound.
    GfxDevice& device = GetGfxDevice();
    m_UsesHDRThisFrame = GetUsesHDR();
    const bool needsIntermediate = NeedsIntermediateTexture();
    ImageFilters& filters = m_RenderLoop->GetImageFilters();
    // Has to precede the target queries below, which hand out the textures that were prepared
    // here.
    if ((renderFlags & kRenderFlagPrepareImageFilters) != 0)
        filters.Prepare(needsIntermediate, m_UsesHDRThisFrame, GetIntermediateAntiAliasing());
    m_CurrentRenderTexture = PPtr<RenderTexture>();
    if (!ImageFiltersGrabScreen(needsIntermediate))
    {
        RenderTexture* intermediate =
            (renderFlags & kRenderFlagSecondIntermediate) != 0 ? filters.GetSecondTarget() : filters.GetFirstTarget();
        m_CurrentRenderTexture = intermediate != nullptr ? intermediate : GetTargetTexture();
    }

    RenderManager* manager = GetRenderManagerPtr();
    const RectInt pixelRect = RectfToRectInt(GetScreenViewportRect(false));
    if (manager != nullptr)
        manager->SetCurrentViewport(pixelRect);

    if ((renderFlags & kRenderFlagSetRenderTarget) != 0)
    {
        RenderTexture* texture = m_CurrentRenderTexture.Get();
        // The surfaces are read further down, so the texture must exist on the device by then.
        if (texture != nullptr)
            texture = texture->EnsureCreated();
        if (!RenderTexture::IsEnabled())
            texture = nullptr;
        SurfaceHandle colors[kMaxTargetBuffers];
        SurfaceHandle depth;
        int32_t count = 1;
        int32_t face = -1;
        RenderTexture* owner = texture;
        if (texture != nullptr)
        {
            colors[0] = texture->GetColorSurface();
            depth = texture->GetDepthSurface();
            // Only a cube texture has faces to choose from; -1 stands for no face.
            if (texture->GetTextureDimension() == kTexDimensionCube)
                face = m_TargetCubeFace;
        }
        else
        {
            count = m_TargetColorBufferCount;
            for (int32_t i = 0; i < count; ++i)
                colors[i] = m_TargetColorBuffer[i];
            depth = m_TargetDepthBuffer;
            owner = m_TargetBuffersTexture.Get();
            // With SetTargetBuffers the owning texture becomes the current one, so
            // GetRenderRectangle answers its full size. For the screen it becomes null again,
            // which leads back to the normal viewport.
            m_CurrentRenderTexture = owner;
        }
        // The viewport is kept here because the lines below set it, after choosing between the
        // off-screen rectangle and the window's pixels and flipping it where the device needs
        // that.
        RenderTexture::SetActiveSurfaces(count, colors, depth, owner, 0, face, RenderTexture::kKeepViewport);
        const RectInt viewport =
            IsOffscreenSurface(colors[0]) ? RectfToRectInt(GetRenderRectangle()) : pixelRect;
        device.SetViewport(FlipScreenRectIfNeeded(device, viewport));
    }

    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    // Comes after the target and the matrices, because it reads the projection flip back from the
    // device.
    SetCameraShaderParams();
}

// Makes this the current camera and sets up its target and matrices without drawing. It does not
// prepare the image filters, so it relies on whatever state they are in.
void Camera::SetupCurrent()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    SetupRender(kRenderFlagDrawExtras | kRenderFlagSetRenderTarget);
}

void Camera::SetCameraShaderParams()
{
    // The names are looked up on the first call and shared by all cameras afterwards.
    static const CameraBuiltins s_Builtins;
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderValues& values = device.GetBuiltinParamValues();
    const Vector3f position = GetPosition();
    SetCameraBuiltinVector(values, s_Builtins.vectors[CameraBuiltins::kWorldSpaceCameraPos],
                     Vector4f(position.x, position.y, position.z, 0.0f));
    // These are the transform's own matrices, without scale. They carry neither the Z flip of
    // GetWorldToCameraMatrix nor a custom view matrix, so shaders see the object's axes here.
    Matrix4x4f localToWorld;
    localToWorld.SetIdentity();
    Matrix4x4f worldToLocal;
    worldToLocal.SetIdentity();
    if (const Transform* transform = GetTransformPtr())
    {
        localToWorld = transform->GetLocalToWorldMatrixNoScale();
        worldToLocal = transform->GetWorldToLocalMatrixNoScale();
    }
    if (s_Builtins.matrices[CameraBuiltins::kWorldToCamera] >= 0)
        values.matrices[s_Builtins.matrices[CameraBuiltins::kWorldToCamera]] = worldToLocal;
    if (s_Builtins.matrices[CameraBuiltins::kCameraToWorld] >= 0)
        values.matrices[s_Builtins.matrices[CameraBuiltins::kCameraToWorld]] = localToWorld;

    SetCameraClipPlaneParams();

    float t = 0.0f, dt = 0.005f, sdt = 0.005f;
    if (const TimeManager* time = GetTimeManagerPtr())
    {
        t = (float)(time->GetCurrentTime() + time->GetLevelLoadTimeOffset());
        // The clamp also protects the reciprocals written below: 1 / dt stays between 5 and 200,
        // even when the clock stands still.
        dt = std::clamp(time->GetActiveClock().delta, 0.005f, 0.2f);
        sdt = std::clamp(time->GetActiveClock().smoothedDelta, 0.005f, 0.2f);
    }
    const float pi = 3.14159265358979f;
    SetCameraBuiltinVector(values, s_Builtins.vectors[CameraBuiltins::kTime], Vector4f(0.05f * t, t, 2.0f * t, 3.0f * t));
    SetCameraBuiltinVector(values, s_Builtins.vectors[CameraBuiltins::kSinTime],
                     Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    SetCameraBuiltinVector(values, s_Builtins.vectors[CameraBuiltins::kCosTime],
                     Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    // Wrapping to a multiple of pi keeps the values small, so precision does not fade as the time
    // grows.
    SetCameraBuiltinVector(values, s_Builtins.vectors[CameraBuiltins::kPiTime],
                     Vector4f(std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi)));
    SetCameraBuiltinVector(values, s_Builtins.vectors[CameraBuiltins::kDeltaTime], Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt));

    // Taken from the projection in use, so a custom matrix with its own clip planes gives matching
    // depth parameters.
    const float n = GetProjectionNear();
    const float f = GetProjectionFar();
    SetCameraBuiltinVector(values, s_Builtins.vectors[CameraBuiltins::kProjectionParams],
                     Vector4f(device.GetProjectionFlip() ? -1.0f : 1.0f, n, f, 1.0f / f));
    const Rectf rect = GetScreenViewportRect(true);
    SetCameraBuiltinVector(values, s_Builtins.vectors[CameraBuiltins::kScreenParams],
                     Vector4f(rect.width, rect.height, 1.0f + 1.0f / rect.width, 1.0f + 1.0f / rect.height));
    // Lets shaders linearize a depth value z as 1 / (x * z + y). With planes 1 and 100, x is -99
    // and y is 100: depth 0 gives 0.01 and depth 1 gives 1, a fraction of the far distance. The
    // last two components give the distance itself, 1 and 100.
    const float ratio = f / n;
    SetCameraBuiltinVector(values, s_Builtins.vectors[CameraBuiltins::kZBufferParams],
                     Vector4f(1.0f - ratio, ratio, (1.0f - ratio) / f, ratio / f));
    // Mid grey in the active color space. 0.52606636 is (0.5 + 0.055) / 1.055, so the linear
    // branch yields GammaToLinear(0.5), about 0.214.
    const float grey = GetActiveColorSpace() == 1 ? std::pow(0.52606636f, 2.4f) : 0.5f;
    SetCameraBuiltinVector(values, s_Builtins.vectors[CameraBuiltins::kColorSpaceGrey], Vector4f(grey, grey, grey, 0.5f));
}

// Draws the camera from finished cull results. Prepass, setup, loop, flares, effects and GUI
// depend on each other in this order, and the temporary textures are given back at the end.
void Camera::Render(CullResults& results, int32_t renderFlags)
{
    if (!IsValidToRender())
        return;
    // Scripts run during the loop can ask for this camera again. A nested run would overwrite the
    // current texture and depth textures that the outer one is still using.
    if (m_IsRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camear.CopyFrom) if you wish to do this.",
                            GetInstanceID());
        return;
    }
    // No return lies between this line and the reset further down. An early exit added in between
    // would leave the camera refusing to render from then on.
    m_IsRendering = true;

    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time != nullptr ? time->GetActiveClock().inverseDelta : 0.0f;
    // Distance since the last render times the inverse frame time: 1 unit in 0.02 seconds gives 50
    // units per second. Without a time manager it is 0.
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    m_LastPosition = position;

    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr)
        manager->SetCurrentCamera(this);

    // Grab passes and camera-sized temporary textures read the camera being drawn.
    CameraRenderState state;
    const Rectf pixels = GetScreenViewportRect(false);
    const float rect[4] = {pixels.x, pixels.y, pixels.width, pixels.height};
    std::copy(rect, rect + 4, state.screenViewportRect);
    std::copy(rect, rect + 4, state.currentTargetRect);
    state.hdr = GetUsesHDR();
    state.projection = GetProjectionMatrix();
    {
        CameraRenderScope scope(state);
        // Goes before the main setup because it binds its own textures and runs SetupRender
        // itself; the call below then binds the real target again.
        RenderDepthTexturesPrepass(results);
        SetupRender(renderFlags | kRenderFlagPrepareImageFilters);
        // Asked again because the viewport and planes may have changed since the entry test.
        if (IsValidToRender())
        {
            if ((renderFlags & kRenderFlagNoMessages) != 0)
                DispatchRenderLoop(*m_RenderLoop, results.renderingPath, results);
            else
            {
                MessageData data;
                SendMessageToComponents(kOnPreRender, data);
                DispatchRenderLoop(*m_RenderLoop, results.renderingPath, results);
                SendMessageToComponents(kOnPostRender, data);
            }
            GetGfxDevice().SetNormalizationBackface(0, false);
        }
        if ((renderFlags & kRenderFlagDrawExtras) != 0 || GetEnabled())
        {
            // Lens flares and the render-object scripts; a replacement render draws neither.
            if (results.replacementShader == nullptr)
            {
                const LensFlareHooks& flares = GetLensFlareHooks();
                GameObject* gameObject = GetGameObjectPtr();
                Component* layer = gameObject != nullptr ? gameObject->QueryComponent(ClassID_FlareLayer) : nullptr;
                if (flares.renderFlares != nullptr && layer != nullptr && static_cast<Behaviour*>(layer)->GetEnabled())
                    flares.renderFlares();
                if (manager != nullptr)
                    manager->InvokeOnRenderObjectCallbacks();
            }
            // Runs after the flares and render-object callbacks, so the effects also process what
            // those drew.
            m_RenderLoop->RunImageEffects(GetTargetTexture(), false);
        }
        // The effects have delivered the picture to the final target, so the GUI below is meant
        // for that target and not for an intermediate texture.
        m_CurrentRenderTexture = m_TargetTexture;
        m_IsRendering = false;
        // Screen-space GUI elements go over everything the camera drew.
        if (((renderFlags & kRenderFlagDrawExtras) != 0 || GetEnabled()) && (renderFlags & kRenderFlagNoMessages) == 0)
        {
            const GUILayerHooks& gui = GetGUILayerHooks();
            GameObject* gameObject = GetGameObjectPtr();
            Component* layer = gameObject != nullptr ? gameObject->QueryComponent(ClassID_GUILayer) : nullptr;
            if (gui.renderGUILayer != nullptr && layer != nullptr && static_cast<Behaviour*>(layer)->GetEnabled())
                gui.renderGUILayer(*static_cast<Behaviour*>(layer));
        }

        // Cleanup waits until everything that could sample the temporary textures has been drawn.
        // The queued renderers were meant for this render alone.
        m_IntermediateRenderers.Clear(0);
        ReleaseTempBuffers(*m_RenderLoop);
        ReleaseDepthTextures();
    }
}

// Culls and draws this camera at once, outside the regular round of cameras. Unless the flags say
// otherwise, the render state of the moment is saved first and put back afterwards, so it can be
// called in the middle of other rendering.
void Camera::StandaloneRender(int32_t renderFlags, Shader* replacementShader, const std::string& replacementTag)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->UpdateAllRenderers();
    SavedRenderState saved;
    const bool restore = (renderFlags & kRenderFlagDontRestore) == 0;
    if (restore)
        SaveRenderState(saved);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    // Before the cull, because the frustum depends on the aspect and the target may have changed
    // size.
    UpdateImplicitAspect();

    {
        CullResults results;
        CullingOptions options;
        options.camera = this;
        if (replacementShader != nullptr)
        {
            options.replacementShader = replacementShader;
            options.replacementTag = GetShaderTagID(replacementTag);
            options.replacementTagSet = !replacementTag.empty();
        }
        options.flags = CullingOptions::kCullEvenWhenDisabled | CullingOptions::kPrepareShadowCulling |
                        (m_OcclusionCulling ? CullingOptions::kUseOcclusionCulling : 0);
        CustomCull(options, results);

        GfxDevice& device = GetGfxDevice();
        // A call made inside an open frame draws into it and leaves ending it to whoever began it.
        const bool beganFrame = !device.IsInsideFrame();
        if (beganFrame)
        {
            device.BeginFrame();
            if (!device.IsValidState())
            {
                device.EndFrame();
                return;
            }
        }
        int32_t flags = renderFlags | kRenderFlagDrawExtras;
        // A replacement render sends no OnPreRender or OnPostRender and draws no GUI layer, since
        // Render ties these to kRenderFlagNoMessages.
        if (replacementShader != nullptr)
            flags |= kRenderFlagNoMessages | kRenderFlagDrawExtras;
        Render(results, flags);
        if (restore)
            RestoreRenderState(saved);
        if (beganFrame)
            device.EndFrame();
    }
}

// ---- clearing and the skybox

void Camera::Clear()
{
    const Rectf rect = GetRenderRectangle();
    Material* skybox = GetSkyboxMaterial();
    uint32_t flags;
    switch (m_ClearFlags)
    {
    case kClearSkybox:
        // A skybox paints over the color anyway, so only depth and stencil are cleared. With no
        // material to draw, the background color has to fill in.
        flags = skybox != nullptr ? kGfxClearDepth | kGfxClearStencil : kGfxClearAll;
        break;
    case kClearDepthOnly:
        flags = kGfxClearDepth | kGfxClearStencil;
        break;
    case kClearNothing:
        flags = 0;
        break;
    default:
        flags = kGfxClearAll;
        break;
    }
    if (flags != 0)
        ClearRect(flags, m_BackGroundColor, rect);
    // The sky follows the clear, since it is drawn into the fresh depth buffer.
    if (m_ClearFlags == kClearSkybox && skybox != nullptr)
        DrawSkyboxIfNeeded();
}

// For callers that draw the sky separately or not at all: a skybox camera gets a full clear to the
// background color. With colorOnly, the modes that keep the color end with no flags, and nothing
// is cleared.
void Camera::ClearNoSkybox(bool colorOnly)
{
    uint32_t flags = m_ClearFlags == kClearDepthOnly ? kGfxClearDepth | kGfxClearStencil
                     : m_ClearFlags == kClearNothing ? 0u
                                                     : (uint32_t)kGfxClearAll;
    if (colorOnly)
        flags &= kGfxClearColor;
    if (flags == 0)
        return;
    ColorRGBAf color = m_BackGroundColor;
    // In linear color space the background color is decoded first, so its default red of 49/255,
    // about 0.192, becomes about 0.031. Alpha is not a color and stays as it is.
    if (GetActiveColorSpace() == 1)
        color = ColorRGBAf(GammaToLinear(color.r), GammaToLinear(color.g), GammaToLinear(color.b), color.a);
    ClearRect(flags, color, GetRenderRectangle());
}

// Null also when no skybox hook is installed, in which case Clear falls back to the plain color.
Material* Camera::GetSkyboxMaterial() const
{
    const SkyboxHooks& hooks = GetSkyboxHooks();
    return hooks.getSkyboxMaterial != nullptr ? hooks.getSkyboxMaterial(*this) : nullptr;
}

void Camera::DrawSkyboxIfNeeded()
{
    if (m_ClearFlags != kClearSkybox)
        return;
    Material* skybox = GetSkyboxMaterial();
    const SkyboxHooks& hooks = GetSkyboxHooks();
    if (skybox != nullptr && hooks.drawSkybox != nullptr)
        hooks.drawSkybox(*skybox, *this);
}

// ---- depth textures

void Camera::ReleaseDepthTextures()
{
    // The pointers are dropped even when the pool is gone, and a second call finds nothing to
    // release, so both the destructor and the end of Render can call this.
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (m_DepthTexture != nullptr && pool != nullptr)
        pool->ReleaseTempBuffer(m_DepthTexture);
    if (m_DepthNormalsTexture != nullptr && pool != nullptr)
        pool->ReleaseTempBuffer(m_DepthNormalsTexture);
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
}

void Camera::RenderDepthTexturesPrepass(CullResults& results)
{
    // The keyword is global, so it may still be on from another camera. It starts off here and is
    // turned on only when this camera will have a depth texture to sample.
    GlobalShaderKeywords.Disable(kKeywordSoftParticlesOn);
    int32_t mode = m_DepthTextureMode;
    const bool deferred = GetActualRenderingPath() == kRenderPathDeferredLighting;
    const bool softParticles = CurrentSoftParticles();
    if (softParticles && deferred)
        GlobalShaderKeywords.Enable(kKeywordSoftParticlesOn);
    if (deferred)
    {
        // The deferred loop makes the depth texture itself where the device can sample its depth.
        if (!GetGraphicsCaps().deferredLightingDepthTexture)
            mode |= kDepthTextureModeDepth;
        else
            mode &= ~kDepthTextureModeDepth;
        // In deferred lighting no depth-normals texture is made here, whatever the camera's mode
        // asks for.
        mode &= ~kDepthTextureModeDepthNormals;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Support for the depth format is required for both textures, including the depth-normals one,
    // which has a plain color format.
    if (mode == 0 || !RenderTexture::IsEnabled() || caps.graphicsShaderLevel < 20 ||
        !caps.renderTextureFormatSupported[kRTFormatDepth])
        return;
    if (softParticles && (mode & kDepthTextureModeDepth) != 0)
        GlobalShaderKeywords.Enable(kKeywordSoftParticlesOn);
    if (!IsValidToRender())
        return;
    if ((mode & kDepthTextureModeDepth) != 0)
        RenderDepthTexture(results, m_DepthTexture, kRTFormatDepth, GetDepthTextureShader(), ColorRGBAf(1, 1, 1, 1),
                           "_CameraDepthTexture");
    if ((mode & kDepthTextureModeDepthNormals) != 0)
        RenderDepthTexture(results, m_DepthNormalsTexture, kRTFormatARGB32, GetDepthNormalsTextureShader(),
                           ColorRGBAf(0.5f, 0.5f, 1, 1), "_CameraDepthNormalsTexture");
}

namespace
{
// Treats a missing mapper, an unknown name and an unsupported shader alike: RenderDepthTexture
// takes the null and skips its texture.
Shader* FindSupportedShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}
} // namespace

Shader* Camera::GetDepthTextureShader() const
{
    return FindSupportedShader("Hidden/Camera-DepthTexture");
}

Shader* Camera::GetDepthNormalsTextureShader() const
{
    return FindSupportedShader("Hidden/Camera-DepthNormalTexture");
}

// Draws the visible nodes with a replacement shader into a pooled texture and publishes it under a
// global shader property. The slot is the camera's own member, so the texture stays out of the
// pool until ReleaseDepthTextures returns it.
void Camera::RenderDepthTexture(const CullResults& results, RenderTexture*& slot, int32_t format, Shader* shader,
                                const ColorRGBAf& clearColor, const char* property)
{
    if (shader == nullptr)
        return;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return;
    // A texture left from an earlier pass goes back first; overwriting the slot would lose it to
    // the pool.
    if (slot != nullptr)
        pool->ReleaseTempBuffer(slot);
    // The negative sizes ask for a camera-sized texture, which is measured from the render state
    // that Render has put in scope.
    slot = pool->GetTempBuffer(-1, -1, 1, format, 0, 1, 1);
    if (slot == nullptr)
        return;
    RenderTexture::SetActive(slot, 0, -1);
    GraphicsHelper::Clear(kGfxClearAll, clearColor.GetPtr(), 1.0f, 0);
    // With flags of 0 neither the filters nor the target are touched, so drawing goes to the
    // texture activated above with this camera's matrices.
    SetupRender(0);
    RenderNodesWithReplacementShader(results.visibleNodes, shader, "RenderType");
    GetGfxDevice().SetNormalizationBackface(0, false);
    ShaderLang::GetGlobalPropertySheet().SetTexture(FastPropertyName(property).index, slot);
}
