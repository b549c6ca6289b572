/*
 * Turns float rectangles into device pixels, loads view and projection matrices, and clears, saves
 * or restores state on the global graphics device. Rectangles are rounded first and then passed to
 * FlipScreenRectIfNeeded, whose answer depends on the active render texture, so the target has to
 * be set beforehand. The clip-plane shader values are computed from whatever matrices the device
 * holds at that moment, so they are refreshed after view and projection are set; LoadOrtho and
 * LoadPixelMatrix do not refresh them.
 */
#include "Runtime/Rendering/CameraUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsHelper.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/SavedDeviceMatrices.h"
#include "Runtime/Rendering/SkyboxHooks.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// A rectangle from damaged data may be far off the screen or not a number: its edges are held where
// converting them and their differences stay defined (NaN counts as 0).
float HeldPixelEdge(float edge)
{
    // Two held edges differ by at most 2^30, which still fits an int32_t.
    const float kLimit = 536870912.0f; // 2^29
    return std::isnan(edge) ? 0.0f : std::clamp(edge, -kLimit, kLimit);
}
} // namespace

RectInt RectfToRectInt(const Rectf& rect)
{
    const int32_t x = (int32_t)std::floor(HeldPixelEdge(rect.x + 0.5f));
    const int32_t y = (int32_t)std::floor(HeldPixelEdge(rect.y + 0.5f));
    const int32_t right = (int32_t)HeldPixelEdge(rect.x + rect.width + 0.5f);
    const int32_t top = (int32_t)HeldPixelEdge(rect.y + rect.height + 0.5f);
    return RectInt(x, y, right - x, top - y);
}

RectInt FlipScreenRectIfNeeded(const GfxDevice& device, const RectInt& rect)
{
    // Rectangles for a render texture pass through unchanged; only those for the screen can flip.
    if (device.GetActiveRenderTexture() != nullptr)
        return rect;
    // Even a device with a bottom-left origin flips while its projection flip is on.
    if (device.UsesViewportOriginBottomLeft() && !device.GetProjectionFlip())
        return rect;
    const int32_t screenHeight = GetScreenManager().GetHeight();
    // Measures both horizontal edges from the other side of the screen. With a screen height of
    // 600, y 100 and height 200 give a = 500 and b = 300, so the result is y 300, height 200.
    const int32_t a = screenHeight - rect.y;
    const int32_t b = a - rect.height;
    RectInt flipped = rect;
    // Taking the smaller edge copes with a negative height. An edge beyond the screen is cut at 0
    // and the height shrinks with it: y 500, height 200 on 600 rows gives y 0, height 100.
    flipped.y = std::max(0, std::min(a, b));
    flipped.height = std::max(a, b) - flipped.y;
    return flipped;
}

namespace
{
// Scales normal and distance by the same factor, which keeps the plane in place while making
// distances to it true lengths. A zero normal gives an all-zero plane instead of a division by
// zero.
Plane NormalizedPlane(const Vector3f& normal, float distance)
{
    const float length = Magnitude(normal);
    const float inv = length > 0.0f ? 1.0f / length : 0.0f;
    return Plane(normal * inv, distance * inv);
}

Vector3f Row3(const Matrix4x4f& m, int r)
{
    return Vector3f(m.Get(r, 0), m.Get(r, 1), m.Get(r, 2));
}

// The built-in vector numbers of the six clip planes, looked up once.
struct ClipPlaneBuiltins
{
    // -1 marks a name that is not a built-in vector; SetCameraClipPlaneParams skips it.
    int numbers[6] = {-1, -1, -1, -1, -1, -1};
    ClipPlaneBuiltins()
    {
        // The names have to be registered before the lookups below can find them.
        InitializeBuiltinShaderParamNames();
        const char* const names[6] = {"kavra_CameraWorldClipPlanes0", "kavra_CameraWorldClipPlanes1",
                                      "kavra_CameraWorldClipPlanes2", "kavra_CameraWorldClipPlanes3",
                                      "kavra_CameraWorldClipPlanes4", "kavra_CameraWorldClipPlanes5"};
        for (int i = 0; i < 6; ++i)
            if (!IsBuiltinVectorParam(names[i], numbers[i]))
                numbers[i] = -1;
    }
};

// Half a pixel in each direction on devices that need it, otherwise zero. The vertical sign
// depends on the target: positive for a render texture, negative for the screen.
void HalfTexelOffsets(float& dx, float& dy)
{
    dx = dy = 0.0f;
    if (!GetGfxDevice().UsesHalfPixelOffset())
        return;
    dx = 0.5f;
    dy = RenderTexture::GetActive() != nullptr ? 0.5f : -0.5f;
}
} // namespace

// A point is inside when each clip coordinate lies between -w and w. For the left side, x + w >= 0
// is the sum of rows 3 and 0 applied to the point, so that sum is the plane itself, with its
// normal facing inward. An identity matrix gives normal (1, 0, 0) and distance 1, that is x >= -1.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    const Vector3f r0 = Row3(m, 0), r1 = Row3(m, 1), r2 = Row3(m, 2), r3 = Row3(m, 3);
    const float w0 = m.Get(0, 3), w1 = m.Get(1, 3), w2 = m.Get(2, 3), w3 = m.Get(3, 3);
    planes[0] = NormalizedPlane(r3 + r0, w3 + w0);
    planes[1] = NormalizedPlane(r3 - r0, w3 - w0);
    planes[2] = NormalizedPlane(r3 + r1, w3 + w1);
    planes[3] = NormalizedPlane(r3 - r1, w3 - w1);
    planes[4] = NormalizedPlane(r3 + r2, w3 + w2);
    planes[5] = NormalizedPlane(r3 - r2, w3 - w2);
}

// Gives the same result as planes[4] of ExtractProjectionPlanes without computing the other five.
void ExtractNearPlane(const Matrix4x4f& m, Plane& plane)
{
    plane = NormalizedPlane(Row3(m, 3) + Row3(m, 2), m.Get(3, 3) + m.Get(2, 3));
}

void SetCameraClipPlaneParams()
{
    // Built on the first call, so the name lookups happen once and later calls only use the
    // numbers.
    static const ClipPlaneBuiltins s_Builtins;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f viewProjection;
    // The planes come from the device's current matrices, so both must be set before this runs.
    MultiplyMatrices4x4(device.GetAppliedProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    BuiltinShaderValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
        if (s_Builtins.numbers[i] >= 0)
            values.vectors[s_Builtins.numbers[i]] =
                Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance);
}

void SetViewAndProjectionMatrices(const Matrix4x4f& view, const Matrix4x4f& projection)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    SetCameraClipPlaneParams();
}

void ApplyHalfTexelOffset(Matrix4x4f& m, bool flip)
{
    float dx, dy;
    HalfTexelOffsets(dx, dy);
    if (flip)
        dy = -dy;
    // Scaling by the matrix's own x and y factors turns pixels into clip units. With m_Data[0] =
    // 0.02, a range 100 pixels wide, dx = 0.5 moves the result by 0.01, half of one pixel's 0.02.
    m.m_Data[12] -= dx * m.m_Data[0];
    m.m_Data[13] -= dy * m.m_Data[5];
}

void LoadOrtho(float zNear, float zFar, bool noHalfTexelOffset)
{
    GfxDevice& device = GetGfxDevice();
    float dx = 0.0f, dy = 0.0f;
    if (!noHalfTexelOffset && device.UsesHalfPixelOffset())
    {
        int32_t viewport[4];
        device.GetViewport(viewport);
        // An empty viewport keeps a zero offset, since the sizes are divisors here.
        if (viewport[2] > 0 && viewport[3] > 0)
        {
            // The projection spans 0..1, so half a pixel is 0.5 divided by the viewport size:
            // 0.0025 for a width of 200. The viewport must be set before this call.
            dx = 0.5f / (float)viewport[2];
            dy = (RenderTexture::GetActive() != nullptr ? 0.5f : -0.5f) / (float)viewport[3];
        }
    }
    Matrix4x4f projection;
    // Moving the visible range by +dx shifts the drawn geometry by -dx, the same direction as
    // ApplyHalfTexelOffset.
    projection.SetOrtho(dx, 1.0f + dx, dy, 1.0f + dy, zNear, zFar);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    device.SetViewMatrix(identity.SetIdentity());
}

void LoadPixelMatrix(const Rectf& rect, bool setViewMatrix, bool flip)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection = MakePixelOrthoMatrix(rect.x, rect.y, rect.width, rect.height);
    ApplyHalfTexelOffset(projection, flip);
    device.SetProjectionMatrix(projection);
    if (setViewMatrix)
    {
        Matrix4x4f identity;
        device.SetViewMatrix(identity.SetIdentity());
    }
}

void SetDeviceViewport(const Rectf& rect)
{
    const int32_t x = (int32_t)std::floor(rect.x + 0.5f);
    const int32_t y = (int32_t)std::floor(rect.y + 0.5f);
    // Width and height are rounded on their own here, unlike in RectfToRectInt. For x 0.4 and
    // width 1.2 this gives width 1, while rounding the edges gives 2.
    const RectInt rounded(x, y, (int32_t)(rect.width + 0.5f), (int32_t)(rect.height + 0.5f));
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(FlipScreenRectIfNeeded(device, rounded));
}

void SetupWindowPixelCoordinates()
{
    const RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf(0, 0, 0, 0);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(FlipScreenRectIfNeeded(device, RectfToRectInt(window)));
    // The window's origin goes into the viewport only; drawing coordinates start at 0, 0 inside
    // the window.
    LoadPixelMatrix(Rectf(0, 0, window.width, window.height), true, false);
}

Rectf GetCameraOrWindowRect(const Camera* camera)
{
    if (camera != nullptr)
        return camera->GetScreenViewportRect(true);
    const RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf(0, 0, 0, 0);
    return Rectf(0, 0, window.width, window.height);
}

void ClearRect(uint32_t flags, const ColorRGBAf& color, const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    const RectInt pixels = FlipScreenRectIfNeeded(device, RectfToRectInt(rect));
    // The scissor confines the clear to the rectangle. It is switched off afterwards, not put back
    // to an earlier one.
    device.SetScissorRect(pixels.x, pixels.y, pixels.width, pixels.height);
    GraphicsHelper::Clear(flags, color.GetPtr(), 1.0f, 0);
    device.DisableScissor();
}

void ClearWithSkybox(bool clearDepth, Camera* camera)
{
    Material* skybox = camera != nullptr ? camera->GetSkyboxMaterial() : nullptr;
    if (skybox == nullptr)
        return;
    // The camera's matrices stay on the device after the call.
    SetViewAndProjectionMatrices(camera->GetWorldToCameraMatrix(), camera->GetProjectionMatrix());
    if (clearDepth)
    {
        const float zero[4] = {0, 0, 0, 0};
        GraphicsHelper::Clear(kGfxClearDepth | kGfxClearStencil, zero, 1.0f, 0);
    }
    // Whatever the camera's own clear flags say.
    if (GetSkyboxHooks().drawSkybox != nullptr)
        GetSkyboxHooks().drawSkybox(*skybox, *camera);
}

// Keeps instance IDs instead of pointers, with 0 for no render texture or no manager. The clip
// planes are not stored because they can be computed again from the matrices.
void SaveRenderState(SavedRenderState& state)
{
    GfxDevice& device = GetGfxDevice();
    int32_t viewport[4];
    device.GetViewport(viewport);
    state.viewport = RectInt(viewport[0], viewport[1], viewport[2], viewport[3]);
    const RenderManager* manager = GetRenderManagerPtr();
    state.currentCameraID = manager != nullptr ? manager->GetCurrentCameraID() : 0;
    RenderTexture* active = RenderTexture::GetActive();
    state.activeRenderTextureID = active != nullptr ? active->GetInstanceID() : 0;
    state.world = device.GetWorldMatrix();
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
}

void RestoreRenderState(const SavedRenderState& state)
{
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        manager->SetCurrentCameraID(state.currentCameraID);
        // Done first, so that the saved target, viewport and matrices set below replace whatever
        // this sets up.
        if (Camera* camera = manager->GetCurrentCamera())
            camera->SetupRender(0);
    }
    RenderTexture::SetActive(PPtr<RenderTexture>(state.activeRenderTextureID).Get(), 0, -1);
    GfxDevice& device = GetGfxDevice();
    // The saved viewport was read from the device, so it is already in the device's convention and
    // must not be flipped again.
    device.SetViewport(state.viewport);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    device.SetProjectionMatrix(state.projection);
    // Has to come after the view and projection are back, since the planes are derived from them.
    SetCameraClipPlaneParams();
}
