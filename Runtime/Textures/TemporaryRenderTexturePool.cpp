/*
 * Lends render textures and takes them back, tracking them by instance ID in m_InUse while lent
 * and in m_Free, stamped with the frame counter, once released. GetTempBuffer looks for an exact
 * match among the free ones before it makes a new texture, and ReleaseUnusedBuffers destroys those
 * that stay free too long. m_Spare collects emptied list nodes for later releases. The hooks that
 * need the pool fetch it on each call, so they can be installed before it exists.
 */
#include "Runtime/Textures/TemporaryRenderTexturePool.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderLang/ShaderGrabPass.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
TemporaryRenderTexturePool* s_Pool = nullptr;
CurrentCameraPixelSizeFunction* s_CameraPixelSize = nullptr;

RenderTexture* Dereference(int32_t id)
{
    // An ID can outlive its texture, so the class is checked before the cast; null covers both a
    // missing object and one of another class.
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->GetClassID() == ClassID_RenderTexture ? static_cast<RenderTexture*>(object)
                                                                               : nullptr;
}

void DestroyByID(int32_t id)
{
    if (RenderTexture* texture = Dereference(id))
        DestroyObjectHighLevel(texture, true);
}

bool IsPositivePowerOfTwo(int v)
{
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64. 0
    // would pass that test, hence v > 0.
    return v > 0 && (v & (v - 1)) == 0;
}
} // namespace

bool TemporaryRenderTexturePool::IsInUse(int32_t id) const
{
    return std::binary_search(m_InUse.begin(), m_InUse.end(), id);
}

void TemporaryRenderTexturePool::AddInUse(int32_t id)
{
    // Inserting at the lower bound keeps the IDs sorted, which the binary searches in IsInUse and
    // RemoveInUse need.
    m_InUse.insert(std::lower_bound(m_InUse.begin(), m_InUse.end(), id), id);
}

void TemporaryRenderTexturePool::RemoveInUse(int32_t id)
{
    auto it = std::lower_bound(m_InUse.begin(), m_InUse.end(), id);
    if (it != m_InUse.end() && *it == id)
        m_InUse.erase(it);
}

RenderTexture* TemporaryRenderTexturePool::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                         uint32_t flags, int readWrite, int antiAliasing)
{
    GfxDevice& device = GetGfxDevice();
    // The placeholder formats are resolved first, because the free textures below are compared by
    // their real format.
    if (colorFormat == kRTFormatDefault)
        colorFormat = device.GetDefaultRenderTextureFormat();
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = device.GetDefaultHDRRenderTextureFormat();
    const int dimension = (flags & kCubemap) ? kTexDimensionCube : kTexDimension2D;
    const bool userCreated = (flags & kUserCreated) != 0;
    const bool depthOption = (flags & kDepthOption) != 0;
    // readWrite 0 follows the active colour space; the device's default HDR format stays without
    // sRGB even when readWrite is 2.
    const bool sRGB = (readWrite == 2 || (readWrite == 0 && GetActiveColorSpace() == 1)) &&
                      colorFormat != device.GetDefaultHDRRenderTextureFormat();

    // One missing side is enough to replace both: 256 x 0 gets the camera's width and height.
    // Cubes have no such fallback.
    if (width <= 0 || height <= 0)
    {
        int cameraWidth = 0, cameraHeight = 0;
        if (dimension == kTexDimensionCube || s_CameraPixelSize == nullptr || !s_CameraPixelSize(cameraWidth, cameraHeight))
            return nullptr;
        width = cameraWidth;
        height = cameraHeight;
    }
    if (dimension == kTexDimensionCube && (!IsPositivePowerOfTwo(width) || height != width))
        return nullptr;
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;

    // Searched from the oldest release. Entries whose texture is gone are passed over and stay
    // until they age out.
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* t = Dereference(it->instanceID);
        if (t == nullptr || t->GetDepthFormat() != depthFormat || t->GetColorFormat() != colorFormat ||
            t->GetTextureDimension() != dimension || t->GetSRGBReadWrite() != sRGB ||
            t->GetAntiAliasing() != antiAliasing || t->GetDepthOption() != depthOption || t->GetWidth() != width ||
            t->GetHeight() != height)
            continue;
        // Splicing moves the node without allocating. Changing the list inside the loop works
        // because the function returns before the iterator advances.
        m_Spare.splice(m_Spare.end(), m_Free, it);
        AddInUse(t->GetInstanceID());
        // The last borrower may have changed the sampler settings, so they are reset and applied
        // again before the texture is lent.
        t->GetSettings().Reset();
        t->GetSettings().m_WrapMode = 1;
        t->ApplySamplerSettings();
        t->SetUserCreated(userCreated);
        if (userCreated && t->IsCreated())
            t->DiscardContents(true, true);
        return t;
    }

    ++m_NameCounter;
    RenderTexture* t = static_cast<RenderTexture*>(
        Object::AllocateAndAssignInstanceID(RenderTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
    t->Reset();
    t->SetHideFlags(kDontSave);
    t->SetName(FormatString("TempBuffer %d", m_NameCounter).c_str());
    t->SetWidth(width);
    t->SetHeight(height);
    t->SetColorFormat(colorFormat);
    t->SetDepthFormat(depthFormat);
    t->SetDimension(dimension);
    t->SetSRGBReadWrite(sRGB);
    t->SetAntiAliasing(antiAliasing);
    t->SetDepthOption(depthOption);
    t->PostLoad(kPostLoadCreated);
    AddInUse(t->GetInstanceID());
    return t;
}

void TemporaryRenderTexturePool::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const int32_t id = texture->GetInstanceID();
    // Stops a second release as well as a foreign texture; without it one ID could sit in m_Free
    // twice and be lent to two borrowers.
    if (!IsInUse(id))
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", id);
        return;
    }
    RemoveInUse(id);
    if (m_Spare.empty())
        m_Free.push_back(FreeEntry{m_Frame, id});
    else
    {
        // Reuses an emptied node and moves it to the back, which keeps m_Free in release order.
        m_Spare.front() = FreeEntry{m_Frame, id};
        m_Free.splice(m_Free.end(), m_Spare, m_Spare.begin());
    }
}

void TemporaryRenderTexturePool::ReleaseUnusedBuffers(int maxAge)
{
    // The frame advances on each call, whatever maxAge is, so a texture released since the last
    // call is already 1 old here and a maxAge of 0 destroys it. With 16, one released at frame 10
    // survives frame 26 and goes at frame 27.
    ++m_Frame;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        const int age = m_Frame - it->frame;
        if (age < 0 || age > maxAge)
        {
            const int32_t id = it->instanceID;
            auto next = std::next(it);
            // Unlinked first: destruction must not find the entry again.
            m_Spare.splice(m_Spare.end(), m_Free, it);
            DestroyByID(id);
            it = next;
        }
        else
            ++it;
    }
}

void TemporaryRenderTexturePool::DestroyAll()
{
    // The IDs are copied and the lists emptied before anything is destroyed, so destruction cannot
    // meet half-cleared lists.
    std::vector<int32_t> ids(m_InUse);
    for (const FreeEntry& e : m_Free)
        ids.push_back(e.instanceID);
    m_InUse.clear();
    m_Free.clear();
    m_Spare.clear();
    for (int32_t id : ids)
        DestroyByID(id);
}

void CreateTemporaryRenderTexturePool()
{
    if (s_Pool == nullptr)
        s_Pool = KAVRA_NEW(TemporaryRenderTexturePool, kMemRenderer)();
}

TemporaryRenderTexturePool* GetTemporaryRenderTexturePool()
{
    return s_Pool;
}

void DestroyTemporaryRenderTexturePool()
{
    if (s_Pool != nullptr)
        KAVRA_DELETE(s_Pool, kMemRenderer);
    s_Pool = nullptr;
}

void SetCurrentCameraPixelSizeHook(CurrentCameraPixelSizeFunction* function)
{
    s_CameraPixelSize = function;
}

void InstallTemporaryRenderTexturePoolHooks()
{
    // Aged once per frame by the player loop, and all free ones when a level load unloads assets.
    auto release = [](int32_t frames) {
        if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
            pool->ReleaseUnusedBuffers(frames);
    };
    GetPlayerFrameSteps().releaseUnusedTemporaryRenderTextures = release;
    GetLevelLoadingHooks().releaseTemporaryRenderTextures = release;
}

void InstallGrabPassPoolHooks()
{
    // Grab passes copy into pooled textures the shader layer holds by instance ID until the camera is done.
    ShaderLang::GrabPassHooks& hooks = ShaderLang::GetGrabPassHooks();
    hooks.getActiveRenderTextureSize = [](int32_t& width, int32_t& height) {
        const RenderTexture* active = RenderTexture::GetActive();
        if (active == nullptr)
            return false;
        width = active->GetWidth();
        height = active->GetHeight();
        return true;
    };
    hooks.getTempBuffer = [](int32_t width, int32_t height, int32_t colorFormat) {
        TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
        RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(width, height, 2, colorFormat, 0, 0, 1) : nullptr;
        // ID 0 tells the shader layer that no texture was lent.
        return texture != nullptr ? texture->GetInstanceID() : 0;
    };
    hooks.releaseTempBuffer = [](int32_t id) {
        TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
        RenderTexture* texture = Dereference(id);
        if (pool != nullptr && texture != nullptr)
            pool->ReleaseTempBuffer(texture);
    };
    hooks.grabPixels = [](int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
        if (RenderTexture* texture = Dereference(id))
            texture->GrabPixels(x, y, width, height);
    };
    hooks.prepareForSampling = [](int32_t id) -> ShaderLang::TexEnvTexture* {
        RenderTexture* texture = Dereference(id);
        if (texture == nullptr)
            return nullptr;
        // Set after borrowing, since GetTempBuffer resets the sampler settings of a reused
        // texture.
        texture->SetFilterMode(1);
        return texture;
    };
}
