#pragma once
// A camera component: joins the render manager while enabled on an active game object and renders
// in depth order into the window or its target. It keeps its view and projection lazily (dirty
// bytes), converts between screen, viewport and world space, culls the scene into a CullResults,
// makes itself current on the device (target, viewport, matrices, built-in values) and hands the
// culled nodes to the render loop of its resolved rendering path.
#include <cstdint>
#include <string>

#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/IntermediateRenderer.h"

struct RenderLoop;
struct CubemapRenderState;
class Cubemap;
class Material;
class RenderTexture;
class Shader;
class Transform;

class Camera : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    KAVRA_DECLARE_SERIALIZE(Camera)

public:
    enum ClearFlags
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };
    // Render flags of Render and SetupRender, shared with the render loops.
    enum
    {
        kRenderFlagDrawExtras = 1,           // flares, render-object callbacks, final effects, GUI even when disabled
        kRenderFlagSetRenderTarget = 2,      // make the target and viewport current
        kRenderFlagPrepareImageFilters = 4,  // added by Render itself
        kRenderFlagDontRestore = 8,          // StandaloneRender: keep what it set on the device
        kRenderFlagSecondIntermediate = 0x10,
        kRenderFlagNoMessages = 0x20,        // no pre/post-render messages, no GUI layer
    };
    enum
    {
        kDepthTextureModeDepth = 1,
        kDepthTextureModeDepthNormals = 2,
    };
    enum { kMaxTargetBuffers = 4, kLayerCount = 32 };

    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    // "OnTransformChanged" makes the view stale; older files stored "orthographic" as
    // "is ortho graphic".
    static void InitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void PostLoad(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- settings
    float GetDepth() const { return m_Depth; }
    // Re-registers the camera when it is in the manager, so it moves to its new place.
    void SetDepth(float depth);
    int32_t GetClearFlags() const { return (int32_t)m_ClearFlags; }
    void SetClearFlags(int32_t flags) { m_ClearFlags = (uint32_t)flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // Stored as a fraction of the target (0 for a target without size).
    void SetScreenViewportRect(const Rectf& pixels);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }

    float GetNear() const { return m_Near; }
    float GetFar() const { return m_Far; }
    float GetFov() const { return m_FieldOfView; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    bool GetOrthographic() const { return m_Orthographic; }
    float GetAspect() const { return m_Aspect; }
    void SetNear(float value);
    void SetFar(float value);
    void SetFov(float degrees);
    void SetOrthographic(bool on);
    void SetOrthographicSize(float size);
    // An explicit aspect; ResetAspect goes back to the pixel rectangle's.
    void SetAspect(float aspect);
    void ResetAspect();
    void UpdateImplicitAspect();

    int32_t GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool on) { m_HDR = on; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool on) { m_OcclusionCulling = on; }
    int32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int32_t mode) { m_DepthTextureMode = mode; }
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int32_t mode) { m_TransparencySortMode = mode; }
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool on) { m_ClearStencilAfterLightingPass = on; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    // Exactly 32 values, one per layer; 0 is the far plane.
    void SetLayerCullDistances(const float distances[kLayerCount]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool on) { m_LayerCullSpherical = on; }
    int32_t GetTargetCubeFace() const { return m_TargetCubeFace; }
    void SetTargetCubeFace(int32_t face) { m_TargetCubeFace = face; }
    // Instance ID 0 (null) switches replacement off.
    void SetReplacementShader(Shader* shader, const std::string& tag);
    void ResetReplacementShader();
    int32_t GetReplacementShaderID() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }

    // Resolves the reference (loading the texture when needed); null for none or a dangling one.
    RenderTexture* GetTargetTexture() const;
    int32_t GetTargetTextureID() const { return m_TargetTexture.GetInstanceID(); }
    // Moves the camera between the on-screen and off-screen lists when it is in the manager.
    void SetTargetTexture(RenderTexture* texture);
    // One script render buffer: the render texture it belongs to (0 for the screen) and its surface.
    struct RenderBuffer
    {
        int32_t renderTextureID = 0;
        SurfaceHandle surface;
    };
    // Refuses (with an error, targets unchanged) buffers mixing screen and texture or of unequal size.
    bool SetTargetBuffers(int32_t colorCount, const RenderBuffer* colors, const RenderBuffer& depth);
    int32_t GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    SurfaceHandle GetTargetColorBuffer(int32_t index) const { return m_TargetColorBuffer[index]; }
    SurfaceHandle GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }

    // Everything a script copy takes over from another camera (not HDR nor per-frame state).
    void CopyFrom(const Camera& other);

    // ---- queries
    // World position of the camera's transform (zero without one).
    Vector3f GetPosition() const;
    const Vector3f& GetVelocity() const { return m_Velocity; }
    // The player setting for -1; deferred only where the device, render textures and a
    // perspective projection allow it, forward only from shader level 20.
    RenderingPath GetActualRenderingPath() const;
    bool GetUsesHDR() const;
    // Whether this frame rendered with HDR (set up by SetupRender).
    bool GetUsesHDRThisFrame() const { return m_UsesHDRThisFrame; }
    bool NeedsIntermediateTexture() const;
    bool ImageFiltersGrabScreen(bool needsIntermediate) const;
    int32_t GetIntermediateAntiAliasing() const;
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // The render texture of this frame's drawing (null: the screen).
    RenderTexture* GetCurrentRenderTexture() const;
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }

    // ---- matrices
    Matrix4x4f GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    Matrix4x4f GetProjectionMatrix() const;
    Matrix4x4f GetWorldToClipMatrix() const;
    void GetClipToWorldMatrix(Matrix4x4f& out) const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    bool IsImplicitWorldToCameraMatrix() const { return m_ImplicitWorldToCamera; }
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjection; }
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    // The projection of the current settings with other clip planes; the camera is not touched.
    void GetImplicitProjectionMatrix(float zNear, float zFar, Matrix4x4f& out) const;
    void GetImplicitProjectionMatrix(float zNear, Matrix4x4f& out) const;
    // The clip planes of the projection in use (derived from a custom matrix where that is exact).
    float GetProjectionNear() const;
    float GetProjectionFar() const;

    // ---- rectangles and conversions (screen pixels with the origin at the bottom left)
    // The viewport in pixels of the target (the window, with its origin unless told to ignore it),
    // clamped to it.
    Rectf GetScreenViewportRect(bool ignoreWindowOrigin = false) const;
    // (0, 0, size) of an intermediate texture that is being drawn, else the pixel rectangle.
    Rectf GetRenderRectangle() const;
    Vector3f ViewportToScreenPoint(const Vector3f& v) const;
    Vector3f ScreenToViewportPoint(const Vector3f& s) const;
    // Zero when the point cannot be had (degenerate matrices).
    Vector3f ScreenToWorldPoint(const Vector3f& s) const;
    Vector3f ViewportToWorldPoint(const Vector3f& v) const;
    // z of the result is the distance along the view axis; inFront false when w vanishes.
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* inFront = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToCameraPoint(const Vector3f& v) const;
    struct Ray
    {
        Vector3f origin;
        Vector3f direction;
    };
    Ray ScreenPointToRay(const Vector3f& s) const;
    Ray ViewportPointToRay(const Vector3f& v) const;
    float GetFrustumWidthAtNear() const;
    float GetFrustumWidthAtFar() const;

    // ---- culling and rendering
    bool IsValidToRender() const;
    // Culls for the render manager: flags 4, or 6 with occlusion culling.
    void Cull(CullResults& results);
    void CustomCull(const CullingOptions& options, CullResults& results);
    void CalculateCullingParameters(CullingParameters& parameters) const;
    // Six planes of the world-to-clip matrix; exact near and far planes for an implicit view (or
    // when forced). base is the view-axis distance the layer distances start from.
    void CalculateCullingPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float farDistance, float& base,
                                bool force) const;
    // Makes the camera current on the device: target, viewport, matrices, built-in values.
    void SetupRender(int32_t renderFlags);
    // Current in the render manager, then SetupRender with flags 3.
    void SetupCurrent();
    void SetCameraShaderParams();
    void Render(CullResults& results, int32_t renderFlags);
    // Culls and renders on demand (scripts), saving and restoring the device state unless flag 8.
    void StandaloneRender(int32_t renderFlags, Shader* replacementShader, const std::string& replacementTag);

    void Clear();
    void ClearNoSkybox(bool colorOnly);
    Material* GetSkyboxMaterial() const;
    void DrawSkyboxIfNeeded();
    void RenderDepthTexturesPrepass(CullResults& results);
    // "Hidden/Camera-DepthTexture" and "Hidden/Camera-DepthNormalTexture" from the name map; null
    // when missing or not supported here.
    Shader* GetDepthTextureShader() const;
    Shader* GetDepthNormalsTextureShader() const;

    bool IsRendering() const { return m_IsRendering; }

    // ---- rendering into cube maps (bit i of faceMask selects face i; other faces keep their
    // content). Each face is a full cull and render with a 90-degree square view; the camera's own
    // settings come back afterwards. The Cubemap form reads each face back through a temporary
    // render texture and uploads the cube map (ARGB32 or RGB24 only).
    bool RenderToCubemap(Cubemap* cubemap, int32_t faceMask);
    bool RenderToCubemapRenderTexture(RenderTexture* texture, int32_t faceMask);

private:
    Transform* GetTransformPtr() const;
    void ReAddToManager();
    void SetTargetBuffersInternal(RenderTexture* texture, int32_t colorCount, const SurfaceHandle* colors,
                                  SurfaceHandle depth, RenderTexture* buffersTexture);
    void SetDirtyProjection();
    void HDRChecks() const;
    void RenderDepthTexture(const CullResults& results, RenderTexture*& slot, int32_t format, Shader* shader,
                            const ColorRGBAf& clearColor, const char* property);
    void ReleaseDepthTextures();
    // Without the culling scene linked in, the immediate draws pass by layer alone.
    void CullImmediateDrawsByLayer(CullResults& results) const;
    friend void HandleCameraTransformChanged(Object* receiver, int32_t, struct MessageData&);
    // Cube-map renders: the set-up (false when the device cannot draw now), one face, the restore.
    bool BeginCubemapRender(RenderTexture* target, CubemapRenderState& state);
    void RenderCubemapFace(int32_t face, const Vector3f& position);
    void EndCubemapRender(const CubemapRenderState& state);

    // Stored, in this order.
    uint32_t m_ClearFlags = kClearSkybox;
    ColorRGBAf m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    Rectf m_NormalizedViewPortRect = Rectf(0, 0, 0, 0);
    float m_Near = 0.3f;
    float m_Far = 1000.0f;
    float m_FieldOfView = 60.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    float m_Depth = 0.0f;
    BitField m_CullingMask = BitField(0xFFFFFFFFu);
    int32_t m_RenderingPath = -1;
    PPtr<RenderTexture> m_TargetTexture;
    bool m_HDR = false;
    bool m_OcclusionCulling = true;

    // Not stored.
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable bool m_DirtyWorldToCameraMatrix = true;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtyWorldToClipMatrix = true;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitAspect = true;
    float m_Aspect = 1.0f;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    Vector3f m_Velocity = Vector3f::zero;
    Vector3f m_LastPosition = Vector3f::zero;
    float m_LayerCullDistances[kLayerCount] = {};
    bool m_LayerCullSpherical = false;
    int32_t m_TransparencySortMode = 0;
    int32_t m_DepthTextureMode = 0;
    bool m_ClearStencilAfterLightingPass = false;
    int32_t m_TargetCubeFace = -1;
    SurfaceHandle m_TargetColorBuffer[kMaxTargetBuffers];
    int32_t m_TargetColorBufferCount = 1;
    SurfaceHandle m_TargetDepthBuffer;
    PPtr<RenderTexture> m_TargetBuffersTexture;
    PPtr<RenderTexture> m_CurrentRenderTexture;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    int32_t m_ReplacementShader = 0;
    std::string m_ReplacementTag;
    IntermediateRenderers m_IntermediateRenderers;
    RenderLoop* m_RenderLoop = nullptr;
    bool m_UsesHDRThisFrame = false;
    bool m_IsRendering = false;
};

// The world-to-camera matrix of cube face face (0..5, the cube-map face order) for a camera at
// position.
Matrix4x4f CubemapFaceWorldToCameraMatrix(int32_t face, const Vector3f& position);

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 0x800);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 0x800);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_Near, "near clip plane");
    transfer.Transfer(m_Far, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
}
