#pragma once
// Small device helpers that camera rendering, image effects, GUI drawing and the GL script calls
// share: rectangle rounding and flipping, frustum planes, the camera clip-plane built-ins, pixel
// and orthographic matrices, clearing a rectangle and saving the device state around a standalone
// render.
#include <cstdint>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/RectInt.h"
#include "Runtime/Math/Rectf.h"

class Camera;
class GfxDevice;

// x and y rounded to the nearest pixel; the right and top edges likewise (truncated after + 0.5),
// so that adjacent rectangles share their edge pixel.
RectInt RectfToRectInt(const Rectf& rect);
// Turns a bottom-left-origin rectangle into the device's convention. The OpenGL device keeps the
// origin at the bottom left, so it never flips.
RectInt FlipScreenRectIfNeeded(const GfxDevice& device, const RectInt& rect);

// The six planes of a world-to-clip matrix (left, right, bottom, top, near, far), normals inward
// and of unit length.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane planes[6]);
void ExtractNearPlane(const Matrix4x4f& worldToClip, Plane& plane);

// The planes of the device's view and applied projection into "kavra_CameraWorldClipPlanes0..5".
void SetCameraClipPlaneParams();
// View, then projection, then the clip planes.
void SetViewAndProjectionMatrices(const Matrix4x4f& view, const Matrix4x4f& projection);

// m[12] -= dx * m[0], m[13] -= dy * m[5]; nothing on a device without half-texel offsets.
void ApplyHalfTexelOffset(Matrix4x4f& matrix, bool flip);
// Projection over 0..1 in x and y (half-texel offset unless told not to), view identity.
void LoadOrtho(float zNear, float zFar, bool noHalfTexelOffset);
// Projection over the rectangle in pixels (half-texel offset applied), view identity when asked.
void LoadPixelMatrix(const Rectf& rect, bool setViewMatrix, bool flip);
// Rounds the rectangle, flips it when the device needs that, and sets it as the viewport.
void SetDeviceViewport(const Rectf& rect);
// The viewport is the render manager's window rectangle, projection its pixels, view identity.
void SetupWindowPixelCoordinates();
// The camera's pixel rectangle (window origin ignored), or the window's for no camera.
Rectf GetCameraOrWindowRect(const Camera* camera);

// Clears the flags (bit 0 colour, 1 depth, 2 stencil) inside a pixel rectangle only (scissor),
// depth 1 and stencil 0.
void ClearRect(uint32_t flags, const ColorRGBAf& color, const Rectf& rect);
// Draws the camera's skybox after clearing depth when asked; nothing without a skybox.
void ClearWithSkybox(bool clearDepth, Camera* camera);

// What a standalone render changes and puts back.
struct SavedRenderState
{
    RectInt viewport;
    int32_t currentCameraID = 0;
    int32_t activeRenderTextureID = 0;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
};
void SaveRenderState(SavedRenderState& state);
void RestoreRenderState(const SavedRenderState& state);
