#pragma once
// A camera's image filters: full-screen steps ("OnRenderImage" behaviours) run as chains over
// temporary render textures, one right after opaque geometry and one at the end, the last filter
// of a chain writing the camera's real target. Also the full-screen blits filters draw with.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Mono/ScriptComponentServices.h"

class GfxDevice;
class Material;
class RenderTexture;
class Texture;
struct Vector2f;

// One filter: its behaviour, the callback that draws it and its two attribute flags.
typedef ScriptImageFilter ImageFilter;

class ImageFilters
{
public:
    ImageFilters() = default;
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // Inserted by the component's position on its game object; equal positions keep their order.
    void Add(const ImageFilter& filter);
    // Every entry with the same behaviour and callback, from both chains.
    void Remove(const ImageFilter& filter);

    void Prepare(bool force, bool hdr, int32_t antiAliasing);
    void Run(RenderTexture* finalTarget, bool forceIntermediate, bool afterOpaquePass, bool grabbed, bool hdr);

    RenderTexture* GetFirstTarget() const { return m_FirstTarget; }
    RenderTexture* GetSecondTarget() const { return m_SecondTarget; }
    RenderTexture* GetResultTarget() const { return m_ResultTarget; }
    RenderTexture* GetTargetAfterOpaque(bool forceIntermediate, bool grabbed) const;

    bool IsEmpty() const { return m_AfterOpaqueFilters.empty() && m_Filters.empty(); }
    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaqueFilters; }
    const dynamic_array<ImageFilter>& GetFilters() const { return m_Filters; }

    // pass -1 draws every pass of the material. setTarget false draws into the active target
    // unless that one is multisampled.
    static void Blit(Texture* source, RenderTexture* destination, Material* material, int32_t pass, bool setTarget);
    static void BlitCopy(Texture* source, RenderTexture* destination);
    // offsets in texels of the source; at most as many taps as the device has texture coordinate
    // sets are given.
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Material* material, int32_t count,
                             const Vector2f* offsets);
    static void DrawUnitQuad(GfxDevice& device, bool flipV, float uMax, float vMax);

private:
    dynamic_array<ImageFilter> m_AfterOpaqueFilters{kMemDynamicArray};
    dynamic_array<ImageFilter> m_Filters{kMemDynamicArray};
    RenderTexture* m_FirstTarget = nullptr;
    RenderTexture* m_SecondTarget = nullptr;
    RenderTexture* m_ResultTarget = nullptr;
};

// Whether render textures can carry filters now: supported, switched on and non-power-of-two.
bool ImageFiltersSupported();
// Installs the script host's hooks that add and remove script filters on cameras.
void InstallImageFilterScriptServices();
