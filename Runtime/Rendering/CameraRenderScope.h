#pragma once
// The camera a render loop is drawing. While a scope is alive, grab passes copy the camera's part
// of the target and the temporary pool sizes implicit requests from it; when it ends, the camera's
// grab textures go back to the pool, so every camera grabs afresh. Scopes nest (a camera rendered
// from inside another one); the outer camera is current again afterwards.
#include "Runtime/Math/Matrix4x4f.h"

struct CameraRenderState
{
    // The camera's pixel rectangle on the screen and in the current render target: x, y, width, height.
    float screenViewportRect[4] = {0, 0, 0, 0};
    float currentTargetRect[4] = {0, 0, 0, 0};
    bool hdr = false;
    Matrix4x4f projection = Matrix4x4f().SetIdentity();
};

class CameraRenderScope
{
public:
    explicit CameraRenderScope(const CameraRenderState& state);
    ~CameraRenderScope();
    CameraRenderScope(const CameraRenderScope&) = delete;
    CameraRenderScope& operator=(const CameraRenderScope&) = delete;

private:
    CameraRenderState m_State;
    const CameraRenderState* m_Previous;
};

// The camera being rendered, or null.
const CameraRenderState* GetCurrentCameraRenderState();

// Grab passes and the temporary pool read the current camera (the rendering module calls it).
void InstallCameraRenderHooks();
