/*
 * Runs a camera's filter chains and draws the full-screen quads that filters use. Prepare takes
 * two chain targets from the temporary texture pool, Run for the after-opaque pass filters the
 * first, and Run for the final pass writes the camera's target and gives the chain targets back.
 * Within a chain, two textures swap the roles of source and target from filter to filter. The
 * process-wide s_Chain tells the blits which chain surrounds them, because the choice of depth
 * surface depends on it. Blit and BlitMultiTap share the steps of switching target, binding the
 * source, drawing and unbinding.
 */
#include "Runtime/Rendering/ImageFilters.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/SavedDeviceMatrices.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

namespace
{
// The chain being run, process-wide so a filter that renders another camera nests its chain.
struct ChainState
{
    // True just while a filter's callback runs, so the depth borrowing in GetTargetSurfaces does
    // not affect other target switches.
    bool inFilter = false;
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
};
// Run saves this by value and puts it back at its end, so an outer chain finds its own state again
// after a nested one.
ChainState s_Chain;

const FastPropertyName& MainTexName()
{
    static const FastPropertyName s_Name("_MainTex");
    return s_Name;
}

// Gives -1 for a filter without a behaviour or game object, which sorts it ahead of the filters
// that have a position.
int32_t ComponentPosition(const ImageFilter& filter)
{
    if (filter.behaviour == nullptr)
        return -1;
    GameObject* gameObject = filter.behaviour->GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetComponentIndex(filter.behaviour) : -1;
}

void InsertByPosition(dynamic_array<ImageFilter>& filters, const ImageFilter& filter)
{
    const int32_t position = ComponentPosition(filter);
    size_t at = filters.size();
    // Walks back from the end past entries with a greater position and stops at an equal one. With
    // positions 1, 3, 3 a new 2 lands at index 1 and a new 3 at the end. Positions are asked for
    // at insertion; entries already in the list are not sorted again.
    while (at > 0 && ComponentPosition(filters[at - 1]) > position)
        --at;
    filters.insert(filters.begin() + at, filter);
}

void RemoveEqual(dynamic_array<ImageFilter>& filters, const ImageFilter& filter)
{
    // std::remove only moves the kept entries forward, in their order; erase then cuts off the
    // tail.
    filters.erase(std::remove(filters.begin(), filters.end(), filter), filters.end());
}

// The colour and depth surfaces a switch to the texture uses (null texture: the back buffer).
// Inside a filter, the chain's final destination borrows the depth buffer of the chain's source
// when both have one size.
void GetTargetSurfaces(RenderTexture* texture, SurfaceHandle& color, SurfaceHandle& depth)
{
    GfxDevice& device = GetGfxDevice();
    if (texture == nullptr)
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        return;
    }
    // The surface handles become valid through Create, so this has to come before they are read
    // below.
    if (!texture->GetColorSurface().IsValid() && !texture->GetDepthSurface().IsValid())
        texture->Create();
    color = texture->GetColorSurface();
    depth = texture->GetDepthSurface();
    RenderTexture* source = s_Chain.source;
    // With a 1280x720 source, a 1280x720 final destination takes the source's depth surface, while
    // a 640x360 one keeps its own. Sizes must agree because colour and depth are bound together.
    if (s_Chain.inFilter && source != nullptr && texture == s_Chain.destination &&
        texture->GetWidth() == source->GetWidth() && texture->GetHeight() == source->GetHeight())
    {
        if (!source->GetColorSurface().IsValid() && !source->GetDepthSurface().IsValid())
            source->Create();
        depth = source->GetDepthSurface();
    }
}

void MakeTarget(RenderTexture* destination, uint32_t flags)
{
    SurfaceHandle color, depth;
    GetTargetSurfaces(destination, color, depth);
    RenderTexture::SetActiveSurfaces(1, &color, depth, destination, 0, -1, flags);
    // Follows the switch because the sRGB write state depends on the new target; Run turns it off
    // again when its chain is done.
    RenderTexture::SetSRGBWrite(destination);
}

// With no active texture the answer is false, and so it is for a sample count of 1.
bool ActiveIsMultisampled()
{
    const RenderTexture* active = RenderTexture::GetActive();
    return active != nullptr && active->GetAntiAliasing() >= 2;
}

// Binds the source as "_MainTex" when the material has it; true when it was bound.
bool BindSource(Material& material, Texture* source)
{
    if (source == nullptr || !material.HasProperty(MainTexName()))
        return false;
    material.SetTexture(MainTexName(), source);
    return true;
}

uint32_t ActiveSubShader(Material& material)
{
    const Shader* shader = material.GetShader();
    const int32_t index = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    // A missing shader or a negative index falls back to sub-shader 0, which keeps the conversion
    // to unsigned from producing a huge index.
    return index > 0 ? (uint32_t)index : 0u;
}

// Gives null without a pool. readWrite is 2 only for a non-HDR texture in linear colour space; HDR
// textures and other colour spaces get 1.
RenderTexture* GetChainTexture(bool depth, bool hdr, int32_t antiAliasing)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const int32_t format = hdr ? device.GetDefaultHDRRenderTextureFormat() : device.GetDefaultRenderTextureFormat();
    const int32_t readWrite = GetActiveColorSpace() == kLinearColorSpace && !hdr ? 2 : 1;
    RenderTexture* texture = pool->GetTempBuffer(-1, -1, depth ? 2 : 0, format, 0, readWrite, antiAliasing);
    ApplyRenderTextureProjectionFlip(texture, true);
    return texture;
}

void ReleaseChainTexture(RenderTexture* texture)
{
    // Null is accepted because Run clears a chain target once it has returned that texture early.
    if (texture == nullptr)
        return;
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
}

Material* CopyMaterial()
{
    static Material* s_Material = nullptr;
    // Only success is remembered: while the shader cannot be found each call looks again and
    // returns null, and Blit then draws nothing.
    if (s_Material == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
        if (shader != nullptr)
            s_Material = Material::CreateMaterial(*shader, 13);
    }
    return s_Material;
}

// The script host's filters go to the render loop of the camera on the behaviour's game object.
class CameraFilterServices : public ScriptCameraServices
{
public:
    void AddImageFilter(Component& camera, const ScriptImageFilter& filter) override
    {
        // The cast is unchecked, so the component handed in must be a Camera.
        static_cast<Camera&>(camera).GetRenderLoop().GetImageFilters().Add(filter);
    }
    void RemoveImageFilter(Component& camera, const ScriptImageFilter& filter) override
    {
        static_cast<Camera&>(camera).GetRenderLoop().GetImageFilters().Remove(filter);
    }
};
} // namespace

bool ImageFiltersSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.supportsRenderTextures && RenderTexture::IsEnabled() && caps.npotRenderTextureSupport != 0;
}

void InstallImageFilterScriptServices()
{
    // Static, because the host is given a pointer to it that must stay valid after this function
    // returns.
    static CameraFilterServices s_Services;
    SetScriptCameraServices(&s_Services);
}

void ImageFilters::Add(const ImageFilter& filter)
{
    InsertByPosition(filter.afterOpaque ? m_AfterOpaqueFilters : m_Filters, filter);
}

void ImageFilters::Remove(const ImageFilter& filter)
{
    RemoveEqual(m_AfterOpaqueFilters, filter);
    RemoveEqual(m_Filters, filter);
}

RenderTexture* ImageFilters::GetTargetAfterOpaque(bool forceIntermediate, bool grabbed) const
{
    // The same test as the destination choice in Run, and the two must change together. The second
    // target holds the image only if after-opaque filters exist and their chain did not write
    // straight to the final target.
    if (m_AfterOpaqueFilters.empty() || (m_Filters.empty() && !forceIntermediate) || (grabbed && !forceIntermediate))
        return m_FirstTarget;
    return m_SecondTarget;
}

void ImageFilters::Prepare(bool force, bool hdr, int32_t antiAliasing)
{
    if (IsEmpty() && !force)
        return;
    if (!ImageFiltersSupported())
    {
        static bool s_Reported = false;
        // Prepare is called again and again, so the message is logged once per process. The
        // targets stay as they were.
        if (!s_Reported)
        {
            s_Reported = true;
            ErrorString("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        }
        return;
    }
    // The first target is asked for with depth, the second without.
    m_FirstTarget = GetChainTexture(true, hdr, antiAliasing);
    // One after-opaque filter that turns the image to LDR makes that chain's output LDR, so the
    // second target needs no HDR format even when the first has one.
    bool secondHdr = hdr;
    for (const ImageFilter& filter : m_AfterOpaqueFilters)
        if (filter.transformsToLDR)
            secondHdr = false;
    m_SecondTarget = GetChainTexture(false, secondHdr, antiAliasing);
}

// Works on the targets Prepare obtained, so Prepare comes first and the after-opaque pass precedes
// the final one. Three filters without HDR go source to T, T to source, source to destination: one
// extra texture is enough, and the chain's source gets overwritten on the way.
void ImageFilters::Run(RenderTexture* finalTarget, bool forceIntermediate, bool afterOpaquePass, bool grabbed, bool hdr)
{
    if (!ImageFiltersSupported())
        return;
    // Stays the result when the chain is empty and no forced copy takes place.
    m_ResultTarget = RenderTexture::GetActive();

    RenderTexture* source;
    RenderTexture* destination;
    const dynamic_array<ImageFilter>& chain = afterOpaquePass ? m_AfterOpaqueFilters : m_Filters;
    if (afterOpaquePass)
    {
        source = m_FirstTarget;
        destination = (m_Filters.empty() || grabbed) && !forceIntermediate ? finalTarget : m_SecondTarget;
    }
    else
    {
        source = GetTargetAfterOpaque(forceIntermediate, grabbed);
        destination = finalTarget;
    }

    const ChainState saved = s_Chain;
    s_Chain.inFilter = false;
    s_Chain.source = source;
    s_Chain.destination = destination;

    // A filter may change the lists (a script disables itself): walk a copy.
    dynamic_array<ImageFilter> filters(kMemTempAlloc);
    filters.assign(chain.begin(), chain.end());
    RenderTexture* src = source;
    RenderTexture* spare = nullptr;
    bool stillHdr = hdr;
    RenderTexture* leftover = nullptr;
    bool sourceReturned = false;
    const size_t count = filters.size();
    // Example with HDR, filters A, B, C and B turning to LDR: A draws First into a new T. B
    // returns First to the pool, puts the LDR texture R in its place and draws T into R, after
    // which T goes back. C draws R into the destination. R now counts as m_FirstTarget and is
    // released with it.
    for (size_t i = 0; i < count; ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* target;
        if (i + 1 == count)
        {
            target = destination;
            // The last filter writes the destination, so the spare texture at hand goes unused and
            // is remembered for release.
            leftover = spare;
        }
        else
        {
            // From this filter on, targets are LDR. A spare in hand still has the HDR format and
            // must be exchanged before it is drawn to.
            if (stillHdr && filter.transformsToLDR)
            {
                stillHdr = false;
                if (spare != nullptr)
                {
                    RenderTexture* replacement = GetChainTexture(false, false, 1);
                    ReleaseChainTexture(spare);
                    // The member takes over the replacement; otherwise the final release would
                    // return the old texture a second time and leave the new one out.
                    if (spare == m_FirstTarget)
                        m_FirstTarget = replacement;
                    else if (spare == m_SecondTarget)
                        m_SecondTarget = replacement;
                    spare = replacement;
                }
            }
            if (spare == nullptr)
                spare = GetChainTexture(false, stillHdr, 1);
            target = spare;
        }

        s_Chain.inFilter = true;
        if (filter.callback != nullptr)
            filter.callback(filter.behaviour, src, target);
        s_Chain.inFilter = false;

        if (hdr && filter.transformsToLDR && !stillHdr)
        {
            // This source cannot serve as a later target, so it goes back at once. Clearing the
            // member that named it prevents a second release at the end.
            ReleaseChainTexture(src);
            if (src == m_FirstTarget)
                m_FirstTarget = nullptr;
            else if (src == m_SecondTarget)
                m_SecondTarget = nullptr;
            sourceReturned = true;
            spare = nullptr;
        }
        else
        {
            // The source just read is the next filter's target, so its projection flip is set
            // again, as GetChainTexture did when handing it out.
            ApplyRenderTextureProjectionFlip(src, true);
            spare = src;
            sourceReturned = false;
        }
        src = target;
    }

    // Without filters nothing has written the final target yet, so the intermediate image is
    // copied there. inFilter is false here, so the target keeps its own depth surface.
    if (!afterOpaquePass && forceIntermediate && m_Filters.empty())
    {
        BlitCopy(source, finalTarget);
        m_ResultTarget = destination;
    }
    else if (count > 0)
        m_ResultTarget = destination;

    // The last filter's source (now the spare) and the spare it did not need go back.
    auto releaseIntermediate = [this](RenderTexture* texture) {
        // The two chain targets are spared here, since the final pass may still read them; it
        // releases them itself further down.
        if (texture != nullptr && texture != m_FirstTarget && texture != m_SecondTarget)
            ReleaseChainTexture(texture);
    };
    if (count > 0 && !sourceReturned)
        releaseIntermediate(spare);
    // The comparison keeps one texture from being returned twice.
    if (leftover != spare)
        releaseIntermediate(leftover);

    // The after-opaque pass leaves both targets alive, because the final pass takes its source
    // from them.
    if (!afterOpaquePass)
    {
        ReleaseChainTexture(m_FirstTarget);
        if (m_SecondTarget != m_FirstTarget)
            ReleaseChainTexture(m_SecondTarget);
        // That texture has just gone back to the pool, so the result must not name it.
        if (m_ResultTarget != nullptr && m_ResultTarget == m_SecondTarget)
            m_ResultTarget = nullptr;
        m_FirstTarget = nullptr;
        m_SecondTarget = nullptr;
    }
    GetGfxDevice().SetSRGBWrite(false);
    s_Chain = saved;
}

// Draws corners 0..1 at depth 0.1, which relies on the orthographic matrices the caller has
// loaded. With flipV and vMax 1, the bottom edge gets v = 1 and the top edge v = 0.
void ImageFilters::DrawUnitQuad(GfxDevice& device, bool flipV, float uMax, float vMax)
{
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(ColorRGBAf(1, 1, 1, 1));
    const float bottom = flipV ? vMax : 0.0f;
    const float top = flipV ? 0.0f : vMax;
    device.ImmediateTexCoordAll(0.0f, bottom, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(0.0f, top, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(uMax, top, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(uMax, bottom, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination, Material* material, int32_t pass, bool setTarget)
{
    if (material == nullptr)
        return;
    // Asked before MakeTarget changes the active target. A multisampled one forces the switch even
    // when setTarget is false, so that it is resolved.
    const bool multisampled = ActiveIsMultisampled();
    if (setTarget || multisampled)
        MakeTarget(destination, multisampled ? RenderTexture::kResolvePrevious : 0);
    const bool bound = BindSource(*material, source);
    // A negative texel height marks a source whose rows run the other way, so v is mirrored.
    const bool flip = source != nullptr && source->GetTexelSizeY() < 0.0f;
    GfxDevice& device = GetGfxDevice();
    {
        SavedDeviceMatrices saved;
        LoadOrtho(-1.0f, 100.0f, false);
        const int32_t passCount = material->GetPassCount();
        const uint32_t subShader = ActiveSubShader(*material);
        // With two passes, -1 draws the quad twice, 1 draws the second pass, and 2 only logs an
        // error, though the target has been switched by then.
        if (pass == -1)
        {
            for (int32_t p = 0; p < passCount; ++p)
            {
                material->SetPass((uint32_t)p, subShader);
                DrawUnitQuad(device, flip, 1.0f, 1.0f);
            }
        }
        else if (pass >= 0 && pass < passCount)
        {
            material->SetPass((uint32_t)pass, subShader);
            DrawUnitQuad(device, flip, 1.0f, 1.0f);
        }
        else
            ErrorString("Invalid pass number for Graphics.Blit");
    }
    if (bound)
        material->SetTexture(MainTexName(), nullptr);
}

void ImageFilters::BlitCopy(Texture* source, RenderTexture* destination)
{
    Blit(source, destination, CopyMaterial(), -1, true);
}

void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* destination, Material* material, int32_t count,
                                const Vector2f* offsets)
{
    if (material == nullptr)
        return;
    // No offsets means no per-unit coordinates; more taps than coordinate sets are dropped.
    if (count < 0 || offsets == nullptr)
        count = 0;
    count = std::min(count, std::max(GetGraphicsCaps().maxTexCoordSets, 1));
    MakeTarget(destination, ActiveIsMultisampled() ? RenderTexture::kResolvePrevious : 0);
    const bool bound = BindSource(*material, source);
    const bool flip = source != nullptr && source->GetTexelSizeY() < 0.0f;
    const int32_t width = source != nullptr ? source->GetGLWidth() : 0;
    const int32_t height = source != nullptr ? source->GetGLHeight() : 0;
    // Turns texel offsets into uv: on a source 256 wide, an offset of 1 is 1/256. A missing source
    // or zero size gives 0 instead of a division by zero.
    const float sx = width > 0 ? 1.0f / (float)width : 0.0f;
    const float sy = height > 0 ? 1.0f / (float)height : 0.0f;
    GfxDevice& device = GetGfxDevice();
    {
        SavedDeviceMatrices saved;
        LoadOrtho(-1.0f, 100.0f, false);
        const int32_t passCount = material->GetPassCount();
        const uint32_t subShader = ActiveSubShader(*material);
        const float bottom = flip ? 1.0f : 0.0f;
        const float top = flip ? 0.0f : 1.0f;
        // Each row is x, y and v; u equals x.
        const float corners[4][3] = {{0, 0, bottom}, {0, 1, top}, {1, 1, top}, {1, 0, bottom}};
        for (int32_t p = 0; p < passCount; ++p)
        {
            const Vector2f first = count > 0 ? offsets[0] : Vector2f(0.0f, 0.0f);
            // Hands the shader the first offset in texels and the flip as 1 or 0 in the last
            // component. Set before SetPass so that the pass sees it.
            material->SetColor(FastPropertyName("_BlurOffsets"), ColorRGBAf(first.x, first.y, 0.0f, flip ? 1.0f : 0.0f));
            material->SetPass((uint32_t)p, subShader);
            device.ImmediateBegin(kPrimitiveQuads);
            for (const float* corner : corners)
            {
                const float u = corner[0];
                const float v = corner[2];
                for (int32_t i = 0; i < count; ++i)
                {
                    const float du = offsets[i].x * sx;
                    const float dv = offsets[i].y * sy;
                    // Mirrored sources need the offset mirrored too: with height 128 and y offset
                    // 2, the bottom corner's v goes from 1 to 1 - 2/128 = 0.984375.
                    device.ImmediateTexCoord(i, u + du, flip ? v - dv : v + dv);
                }
                device.ImmediateVertex(corner[0], corner[1], 0.1f);
            }
            device.ImmediateEnd();
        }
    }
    if (bound)
        material->SetTexture(MainTexName(), nullptr);
}
