#pragma once
// Scope guard around drawing that changes the device's matrices: saves world, view and projection
// on construction and puts them back (view, world, projection, then the camera clip planes) on
// destruction.
#include "Runtime/Math/Matrix4x4f.h"

class SavedDeviceMatrices
{
public:
    SavedDeviceMatrices();
    ~SavedDeviceMatrices();
    SavedDeviceMatrices(const SavedDeviceMatrices&) = delete;
    SavedDeviceMatrices& operator=(const SavedDeviceMatrices&) = delete;

private:
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Orthographic projection over the rectangle in pixels (near -1, far 100).
Matrix4x4f MakePixelOrthoMatrix(float x, float y, float width, float height);
// Viewport over the whole current render target, projection in its pixels (origin bottom-left),
// view and world identity: what overlays drawn in window pixels need.
void LoadFullScreenPixelMatrix();
