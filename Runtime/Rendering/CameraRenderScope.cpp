/*
 * Tracks the camera being drawn through one file-wide pointer, which a scope aims at its own copy
 * of the state and puts back when destroyed. The two installed hooks read that pointer and return
 * false while it is null. Scopes must therefore end in the reverse order of their creation.
 */
#include "Runtime/Rendering/CameraRenderScope.h"

#include <cmath>
#include <cstring>

#include "Runtime/Shaders/ShaderLang/ShaderGrabPass.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

namespace
{
const CameraRenderState* s_Current = nullptr;

int SizeToPixels(float value)
{
    // The negated test also sends NaN to 0.
    if (!(value > 0.0f))
        return 0;
    // As a float the limit is 2147483648, so whatever reaches the cast fits an int; 99.5 becomes
    // 100.
    return value >= 2147483647.0f ? 2147483647 : (int)(value + 0.5f);
}
} // namespace

CameraRenderScope::CameraRenderScope(const CameraRenderState& state) : m_State(state), m_Previous(s_Current)
{
    s_Current = &m_State;
}

CameraRenderScope::~CameraRenderScope()
{
    // Runs before the outer camera becomes current again.
    ShaderLang::ReleaseGrabTextures();
    s_Current = m_Previous;
}

const CameraRenderState* GetCurrentCameraRenderState()
{
    return s_Current;
}

void InstallCameraRenderHooks()
{
    ShaderLang::GetGrabPassHooks().getCurrentCamera = [](ShaderLang::GrabCamera& camera) {
        if (s_Current == nullptr)
            return false;
        camera.viewportWidth = s_Current->screenViewportRect[2];
        camera.viewportHeight = s_Current->screenViewportRect[3];
        memcpy(camera.targetRect, s_Current->currentTargetRect, sizeof(camera.targetRect));
        camera.hdr = s_Current->hdr;
        memcpy(camera.projection, s_Current->projection.GetPtr(), sizeof(camera.projection));
        return true;
    };
    SetCurrentCameraPixelSizeHook([](int& width, int& height) {
        if (s_Current == nullptr)
            return false;
        width = SizeToPixels(s_Current->screenViewportRect[2]);
        height = SizeToPixels(s_Current->screenViewportRect[3]);
        return true;
    });
}
