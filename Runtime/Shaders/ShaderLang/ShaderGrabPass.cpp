/*
 * Copies the current camera's rectangle into a pooled texture and publishes it as a global
 * texture. ApplyGrabPass drives the work: it asks the hooks for the camera and the size, obtains
 * or reuses a texture, copies with Grab and sets the global slot with Publish. The default grab
 * and the list of named grabs are file-wide state that lasts until ReleaseGrabTextures or
 * ForgetGrabTextures clears it. Without the camera or the temporary buffer hook, applying a grab
 * does nothing.
 */
#include "Runtime/Shaders/ShaderLang/ShaderGrabPass.h"

#include <climits>
#include <cmath>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"

namespace ShaderLang
{
namespace
{
// Pairs a property name index with the instance ID of its texture. Entries are added only for a
// non-zero texture.
struct NamedGrab
{
    int32_t name;
    int32_t texture;
};

GrabPassHooks s_Hooks;
int32_t s_DefaultGrab = 0;
// Made with the first named grab of a camera and freed when the camera's grabs go.
dynamic_array<NamedGrab>* s_NamedGrabs = nullptr;

enum { kRTColorDefault = 7, kRTColorDefaultHDR = 9 };

// Converting an out-of-range double to int is undefined in C++, so the limits are tested first.
// NaN and both infinities give 0, not a limit; other values are cut toward zero.
int32_t SaturateToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= (double)INT_MAX)
        return INT_MAX;
    if (value <= (double)INT_MIN)
        return INT_MIN;
    return (int32_t)value;
}

int32_t RoundToInt(float value)
{
    // Halves go up: 2.5 gives 3 and -2.5 gives -2. The sum is made in double because in float the
    // largest value below 0.5 would round up to 1.
    return SaturateToInt(std::floor((double)value + 0.5));
}

// The pointer leads into the array, so it must not be used after a push_back.
NamedGrab* FindNamed(int32_t name)
{
    if (s_NamedGrabs == nullptr)
        return nullptr;
    for (NamedGrab& entry : *s_NamedGrabs)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

void FreeNamedList()
{
    if (s_NamedGrabs != nullptr)
        KAVRA_DELETE(s_NamedGrabs, kMemShader);
    s_NamedGrabs = nullptr;
}

void Grab(int32_t texture, const GrabCamera& camera)
{
    if (s_Hooks.grabPixels == nullptr)
        return;
    int32_t rect[4];
    GrabRectToInts(camera.targetRect, rect);
    s_Hooks.grabPixels(texture, rect[0], rect[1], rect[2], rect[3]);
}

void Publish(int32_t texture, int32_t grabName, const GrabCamera& camera)
{
    // When the texture cannot be prepared, the global slot keeps what it held before.
    TexEnvTexture* sampled = s_Hooks.prepareForSampling != nullptr ? s_Hooks.prepareForSampling(texture) : nullptr;
    if (sampled == nullptr)
        return;
    static const int32_t grabTexture = FastPropertyName("_GrabTexture").index;
    const int32_t name = grabName == -1 ? grabTexture : grabName;
    TexEnv* slot = GetGlobalPropertySheet().SetTexture(name, sampled);
    if (slot == nullptr)
        return;
    float matrix[16];
    // Computed at each publish, so a reused named grab also gets the matrix of the present
    // projection.
    ComputeGrabTextureMatrix(camera.projection, GetGfxDevice().GetProjectionFlip(), matrix);
    slot->SetMatrix(matrix);
    slot->SetTexGen(3); // eye linear
}
} // namespace

GrabPassHooks& GetGrabPassHooks()
{
    return s_Hooks;
}

// Computes t * projection, with row r of column c at c * 4 + r. t takes clip space -1..1 to 0..1:
// x = -1 gives 0 and x = 1 gives 1 after the divide by w. The offsets sit in the w column so that
// they survive that divide. out must not be the projection array, which is still read while out is
// written.
void ComputeGrabTextureMatrix(const float projection[16], bool flippedProjection, float out[16])
{
    // The copies keep the target's rows bottom-up, so v follows clip-space y; a flipped projection
    // turns the picture over and v with it.
    const float ySign = flippedProjection ? -0.5f : 0.5f;
    const float t[16] = {0.5f, 0, 0, 0, 0, ySign, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += t[k * 4 + r] * projection[c * 4 + k];
            out[c * 4 + r] = sum;
        }
}

void GrabRectToInts(const float rect[4], int32_t out[4])
{
    const int32_t x = RoundToInt(rect[0]);
    const int32_t y = RoundToInt(rect[1]);
    // The far edge is rounded rather than the width, so touching rectangles share an edge: x 0.4
    // and width 10.2 give 0 and 11, and a neighbour starting at 10.6 starts at 11.
    const int32_t right = RoundToInt(std::isfinite(rect[0]) && std::isfinite(rect[2]) ? rect[0] + rect[2] : 0.0f);
    const int32_t top = RoundToInt(std::isfinite(rect[1]) && std::isfinite(rect[3]) ? rect[1] + rect[3] : 0.0f);
    out[0] = x;
    out[1] = y;
    // Subtracted in double because the difference of two saturated ints can exceed the int range.
    out[2] = SaturateToInt((double)right - (double)x);
    out[3] = SaturateToInt((double)top - (double)y);
}

void ApplyGrabPass(int32_t grabName)
{
    GrabCamera camera;
    if (s_Hooks.getCurrentCamera == nullptr || !s_Hooks.getCurrentCamera(camera) || s_Hooks.getTempBuffer == nullptr)
        return;
    int32_t width = 0, height = 0;
    // The active render texture's size wins; the camera's viewport is used only when the hook is
    // absent or reports the back buffer.
    if (s_Hooks.getActiveRenderTextureSize == nullptr || !s_Hooks.getActiveRenderTextureSize(width, height))
    {
        width = SaturateToInt((double)camera.viewportWidth + 0.5);
        height = SaturateToInt((double)camera.viewportHeight + 0.5);
    }
    const int32_t format = camera.hdr ? kRTColorDefaultHDR : kRTColorDefault;

    int32_t texture = 0;
    if (grabName == -1)
    {
        // The default grab is copied anew at each apply. The previous texture goes back first, so
        // at most one is held and the pool may hand out the same one again.
        if (s_DefaultGrab != 0 && s_Hooks.releaseTempBuffer != nullptr)
            s_Hooks.releaseTempBuffer(s_DefaultGrab);
        s_DefaultGrab = texture = s_Hooks.getTempBuffer(width, height, format);
        if (texture != 0)
            Grab(texture, camera);
    }
    else
    {
        NamedGrab* entry = FindNamed(grabName);
        // The copy is skipped, so later users of the name see the picture of the first grab; the
        // texture is still published again below.
        if (entry != nullptr && entry->texture != 0)
            texture = entry->texture; // grabbed once in this camera already
        else
        {
            // An earlier request of this camera that got nothing from the pool tries again.
            texture = s_Hooks.getTempBuffer(width, height, format);
            if (texture != 0)
            {
                if (entry != nullptr)
                    entry->texture = texture;
                else
                {
                    if (s_NamedGrabs == nullptr)
                        s_NamedGrabs = KAVRA_NEW(dynamic_array<NamedGrab>, kMemShader)(kMemDynamicArray);
                    s_NamedGrabs->push_back(NamedGrab{grabName, texture});
                }
                Grab(texture, camera);
            }
        }
    }
    if (texture != 0)
        Publish(texture, grabName, camera);
}

void ReleaseGrabTextures()
{
    if (s_Hooks.releaseTempBuffer != nullptr)
    {
        if (s_DefaultGrab != 0)
            s_Hooks.releaseTempBuffer(s_DefaultGrab);
        if (s_NamedGrabs != nullptr)
            for (const NamedGrab& entry : *s_NamedGrabs)
                if (entry.texture != 0)
                    s_Hooks.releaseTempBuffer(entry.texture);
    }
    // The IDs are cleared even when no release hook is installed.
    s_DefaultGrab = 0;
    FreeNamedList();
}

// Clearing the IDs keeps a later release from passing on textures that are already gone.
void ForgetGrabTextures()
{
    s_DefaultGrab = 0;
    FreeNamedList();
}

int32_t GetDefaultGrabTexture()
{
    return s_DefaultGrab;
}

int32_t GetNamedGrabTexture(int32_t name)
{
    const NamedGrab* entry = FindNamed(name);
    return entry != nullptr ? entry->texture : 0;
}

int32_t GetNamedGrabTextureCount()
{
    return s_NamedGrabs != nullptr ? (int32_t)s_NamedGrabs->size() : 0;
}
} // namespace ShaderLang

bool ShaderLang::Pass::IsGrabPassSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.supportsRenderTextures && caps.npotRenderTextureSupport > 0 && caps.hasGrabPass;
}
