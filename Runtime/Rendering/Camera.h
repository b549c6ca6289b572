#pragma once
// A camera component: joins the render manager while enabled on an active game object, renders in
// depth order into the window (or its target texture) and owns the immediate-draw renderers that
// were submitted for it alone. Until the render loops arrive, a camera's render clears its
// viewport and draws its culled renderers with one flat colour each.
#include <cstdint>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/IntermediateRenderer.h"

struct CullResults;
struct RenderLoop;
class RenderTexture;

class Camera : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(Camera, Behaviour)

public:
    enum ClearFlags
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };
    // Render flags of the render manager's call.
    enum
    {
        kRenderFlagSetRenderTarget = 2,
    };

    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    // Older builds stored the projection flag as "is ortho graphic".
    static void InitializeClass();

    void AddToManager() override;
    void RemoveFromManager() override;

    float GetDepth() const { return m_Depth; }
    // Re-sorts the camera in the render manager when it is in it.
    void SetDepth(float depth);
    // Resolves the reference (loading the texture when needed); null for none.
    RenderTexture* GetTargetTexture() const;
    // Moves the camera between the on-screen and off-screen lists when it is in the manager.
    void SetTargetTexture(RenderTexture* texture);

    int32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(int32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    // Also gives the camera back its automatic projection.
    void SetNormalizedViewportRect(const Rectf& rect);
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }

    void SetNear(float value) { m_Near = value; }
    void SetFar(float value) { m_Far = value; }
    float GetNear() const { return m_Near; }
    float GetFar() const { return m_Far; }
    void SetFieldOfView(float degrees) { m_FieldOfView = degrees; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool on) { m_Orthographic = on; }
    void SetOrthographicSize(float size) { m_OrthographicSize = size; }

    // The pixel rectangle: the normalised rectangle scaled by the window (on-screen) or the
    // target texture's size, clipped to it.
    Rectf GetScreenViewportRect() const;
    // Automatic unless a custom one was set.
    Matrix4x4f GetProjectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix() { m_ImplicitProjection = true; }
    // The transform's world-to-local without scale, looking down -z.
    Matrix4x4f GetWorldToCameraMatrix() const;
    // The world position of the camera's transform (the origin without one).
    Vector3f GetPosition() const;
    // The pixel rectangle the render loops draw into (no intermediate textures yet: the viewport).
    Rectf GetRenderRectangle() const { return GetScreenViewportRect(); }
    // 0 default (by the projection), 1 perspective (squared distances), 2 orthographic (view depth).
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int32_t mode) { m_TransparencySortMode = mode; }
    // Render target (flag 2), viewport and matrices for drawing with this camera.
    void SetupRender(int32_t renderFlags);
    // Clears the viewport by the clear flags, a skybox clear as a colour clear.
    void ClearNoSkybox(bool colorOnly);
    // No skybox material exists yet.
    void DrawSkyboxIfNeeded() {}
    // No image filters or HDR yet.
    bool NeedsIntermediateTexture() const { return false; }
    bool ImageFiltersGrabScreen(bool /*hdr*/) const { return false; }
    // A camera with an automatic aspect follows the window; nothing to keep here yet.
    void WindowSizeHasChanged() {}

    // Sends the pre-cull message, then lets the scene library cull into the results (when there).
    void Cull(CullResults& results);
    // Sets the viewport and matrices, clears, draws what culling found visible (without culling:
    // the immediate-draw renderers its mask lets through), calls the render-object behaviours and
    // empties its own immediate-draw list.
    void Render(CullResults& results, int32_t renderFlags);

    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }

private:
    void ReAddToManager();

    float m_Depth = 0.0f;
    PPtr<RenderTexture> m_TargetTexture;
    int32_t m_ClearFlags = kClearSolidColor;
    ColorRGBAf m_BackGroundColor = ColorRGBAf(0.19f, 0.3f, 0.47f, 0.02f);
    Rectf m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    float m_Near = 0.3f;
    float m_Far = 1000.0f;
    float m_FieldOfView = 60.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    int32_t m_TransparencySortMode = 0;
    bool m_ImplicitProjection = true;
    Matrix4x4f m_CustomProjection;
    IntermediateRenderers m_IntermediateRenderers;
    RenderLoop* m_RenderLoop = nullptr;
};
