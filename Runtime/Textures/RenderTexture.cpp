/*
 * Turns a texture's settings into device surfaces that can be rendered into and sampled, and binds
 * them as the render target. Settings arrive through Transfer and PostLoad or through the setters;
 * Create checks them against the device's capabilities and builds colour, resolve and depth
 * surfaces, and SetActive binds those, creating them on demand. SetActiveSurfaces resolves the
 * outgoing multisampled texture before it switches targets. Loaded textures are chained into one
 * list, which ReleaseAll walks, so the links have to stay correct from PostLoad to the destructor.
 * The bytes reported to the device at creation are remembered and taken back by DestroySurfaces.
 */
#include "Runtime/Textures/RenderTexture.h"

#include <cmath>

#include <cstdint>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"

KAVRA_IMPLEMENT_SERIALIZE(RenderTexture)

namespace
{
// Bytes per pixel, indexed by colour format code, so the order of entries must follow the codes:
// ARGB32 (0) takes 4, ARGBHalf (2) takes 8.
const int kFormatBytes[kRTFormatCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4};
// Indexed by depth format code; the 24-bit format with stencil occupies 4 bytes per pixel.
const int kDepthBytes[kRTDepthFormatCount] = {0, 2, 4};

// The list of all render textures, newest first.
RenderTexture* s_ListHead = nullptr;
// Changed in LinkIntoList and UnlinkFromList alone, so it matches the length of the chain.
int s_ListCount = 0;
bool s_Enabled = true;

bool IsPowerOfTwo(int v)
{
    // A power of two has a single bit set, which v - 1 clears: 64 & 63 is 0, while 48 & 47 leaves
    // 32. Zero would pass the bit test too, hence the v > 0.
    return v > 0 && (v & (v - 1)) == 0;
}

bool IsFormatRenderable(int format)
{
    // The range test has to come first because the code is used directly as an index into the
    // capability array.
    return format >= 0 && format < kGraphicsCapsRenderTextureFormatCount &&
           GetGraphicsCaps().renderTextureFormatSupported[format];
}

bool RenderTextureMipmapsSupported()
{
    return GetGraphicsCaps().supportsMipGenerationOnRenderTextures;
}

int32_t ClampToInt(int64_t v)
{
    // Negative sizes become 0 and anything above 2147483647 becomes 2147483647, so the cast cannot
    // change the value.
    return v > INT32_MAX ? INT32_MAX : v < 0 ? 0 : (int32_t)v;
}

// Sizes come from files: products saturate (far below the point where the sums that follow
// could overflow) instead of overflowing.
const int64_t kSaturatedBytes = int64_t(1) << 60;
int64_t MulSat(int64_t a, int64_t b)
{
    // A factor of zero or less makes the whole product 0, so nested calls stay 0 once one
    // dimension is invalid. The result never exceeds 2^60: colour bytes, their added third and
    // depth bytes then sum to less than 2.5 * 2^60, well inside 64 bits.
    int64_t r = 0;
    if (a <= 0 || b <= 0)
        return 0;
    return __builtin_mul_overflow(a, b, &r) || r > kSaturatedBytes ? kSaturatedBytes : r;
}

int64_t ColorBytes(int width, int height, int volumeDepth, int colorFormat, int dimension, bool mipMap, bool nativeDepth)
{
    // A native depth texture has its pixels in the depth surface, so its colour part counts as
    // nothing and DepthBytes supplies the whole size.
    int64_t bytes = nativeDepth ? 0 : MulSat(MulSat(GetRenderTextureFormatBytes(colorFormat), width), height);
    if (dimension == kTexDimension3D)
        bytes = MulSat(bytes, volumeDepth);
    else if (dimension == kTexDimensionCube)
        bytes = MulSat(bytes, 6);
    // Each level of a 2D chain has a quarter of the pixels of the one above, and 1/4 + 1/16 + ...
    // approaches 1/3. A 256 x 256 ARGB32 texture gives 262144 + 87381 = 349525 bytes.
    if (mipMap && RenderTextureMipmapsSupported())
        bytes += bytes / 3;
    return bytes;
}

int64_t DepthBytes(int width, int height, int depthFormat)
{
    // A code outside the table counts as no depth buffer instead of reading past the array.
    const int perPixel = depthFormat >= 0 && depthFormat < kRTDepthFormatCount ? kDepthBytes[depthFormat] : 0;
    return MulSat(MulSat(perPixel, width), height);
}
} // namespace

int GetRenderTextureFormatBytes(int format)
{
    return format >= 0 && format < kRTFormatCount ? kFormatBytes[format] : 0;
}

int EstimateRenderTextureMemorySize(int width, int height, int volumeDepth, int colorFormat, int depthFormat,
                                    int dimension, bool mipMap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The same rule as RenderTexture::IsNativeDepth, written out because there is no object here.
    // Change both together, or the estimate drifts from GetMemorySizeBytes.
    const bool nativeDepth = (colorFormat == kRTFormatDepth && caps.supportsNativeDepthTexture) ||
                             (colorFormat == kRTFormatShadowMap && caps.supportsShadowCompare);
    return ClampToInt(ColorBytes(width, height, volumeDepth, colorFormat, dimension, mipMap, nativeDepth) +
                      DepthBytes(width, height, depthFormat));
}

int DepthBitsToFormat(int bits)
{
    // The round trip loses detail: 8 bits come back from DepthFormatToBits as 16, and 32 bits come
    // back as 24.
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

int DepthFormatToBits(int format)
{
    return format == 0 ? 0 : format == 1 ? 16 : 24;
}

// ---- Object

RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The second ID is reserved for the object's whole life; Create hands it to the depth surface
    // when depth is to be sampled beside colour.
    m_SecondaryTextureID = GetGfxDevice().CreateTextureID();
    m_TextureSettings.m_WrapMode = 1;
}

RenderTexture::~RenderTexture()
{
    // Release comes first because it needs the object intact: it compares this with the active
    // texture and hands the accounted bytes back to the device.
    Release();
    UnlinkFromList();
    if (m_SecondaryTextureID != 0)
    {
        // The registry entry holds a plain pointer to this object, so it is removed before the ID
        // goes back to the device; otherwise a lookup of that ID could reach a destroyed texture.
        TextureIDRegistry::Erase(m_SecondaryTextureID);
        GetGfxDevice().FreeTextureID(m_SecondaryTextureID);
        m_SecondaryTextureID = 0;
    }
}

bool RenderTexture::UnloadRuntimeData()
{
    // Only the surfaces go. The texture keeps its settings and its place in the list, so it can be
    // created again later.
    Release();
    return Super::UnloadRuntimeData();
}

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // The three bools before this take a byte each, so the stream is padded here before the
    // sampler settings. The volume depth, dimension and random write mode are not transferred and
    // keep the values the object already has.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    if (transfer.IsReading())
    {
        // The codes index tables of the device and the memory estimate: a file's code outside them
        // is refused here, and the texture stays uncreatable until a valid format is set.
        m_InvalidStoredColorFormat = m_ColorFormat < 0 || m_ColorFormat >= kRTFormatCount;
        m_InvalidStoredDepthFormat = m_DepthFormat < 0 || m_DepthFormat >= kRTDepthFormatCount;
        if (m_InvalidStoredColorFormat)
        {
            ErrorStringObjectFormat(GetInstanceID(), "RenderTexture '%s' has an invalid stored colour format %d (0 to %d)",
                                    GetName(), m_ColorFormat, kRTFormatCount - 1);
            // The replacement keeps table lookups in range; the flag set above is what makes
            // Create refuse the texture.
            m_ColorFormat = kRTFormatARGB32;
        }
        if (m_InvalidStoredDepthFormat)
        {
            ErrorStringObjectFormat(GetInstanceID(), "RenderTexture '%s' has an invalid stored depth format %d (0 to %d)",
                                    GetName(), m_DepthFormat, kRTDepthFormatCount - 1);
            m_DepthFormat = 2;
        }
    }
}

void RenderTexture::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    m_Width = m_Width < 1 ? 1 : m_Width;
    m_Height = m_Height < 1 ? 1 : m_Height;
    m_VolumeDepth = m_VolumeDepth < 1 ? 1 : m_VolumeDepth;
    // Brings the sample count into 1 to 8: 0 becomes 1 and 16 becomes 8.
    m_AntiAliasing = m_AntiAliasing <= 0 ? 1 : m_AntiAliasing > 8 ? 8 : m_AntiAliasing;
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_MipMap = false;
    // Width wins for a cube map, whose faces must be square: 256 x 128 becomes 256 x 256.
    if (m_Dimension == kTexDimensionCube)
        m_Height = m_Width;
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthRenderTextureFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    // PostLoad can run more than once on an object. Linking one that is already in the list would
    // overwrite its neighbours' links and count it twice, so it is taken out first; for a texture
    // not yet linked this does nothing.
    UnlinkFromList();
    LinkIntoList();
    UpdateTexelSize();
}

void RenderTexture::LinkIntoList()
{
    // Puts the texture at the head without looking at m_InList, so the caller must make sure it is
    // not linked already.
    m_PrevInList = nullptr;
    m_NextInList = s_ListHead;
    if (s_ListHead != nullptr)
        s_ListHead->m_PrevInList = this;
    s_ListHead = this;
    m_InList = true;
    ++s_ListCount;
}

void RenderTexture::UnlinkFromList()
{
    // A lone list entry has two null neighbours, just like an unlinked texture, so the links
    // cannot tell the two apart. Without this flag, unlinking a texture that was never linked
    // would reset the head and lose the list.
    if (!m_InList)
        return;
    if (m_PrevInList != nullptr)
        m_PrevInList->m_NextInList = m_NextInList;
    else
        s_ListHead = m_NextInList;
    if (m_NextInList != nullptr)
        m_NextInList->m_PrevInList = m_PrevInList;
    m_PrevInList = m_NextInList = nullptr;
    m_InList = false;
    --s_ListCount;
}

int RenderTexture::GetLiveCount()
{
    return s_ListCount;
}

bool RenderTexture::IsNativeDepth() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (m_ColorFormat == kRTFormatDepth && caps.supportsNativeDepthTexture) ||
           (m_ColorFormat == kRTFormatShadowMap && caps.supportsShadowCompare);
}

int64_t RenderTexture::GetMemorySizeBytes() const
{
    // Multiplies colour and depth by the sample count, since each sample is stored. A 1024 x 1024
    // ARGB32 texture with depth format 2, 4 samples and no mips gives (4 MB + 4 MB) * 4 = 32 MB.
    // The count is the requested one, and a separate resolve surface is not added.
    const int64_t bytes = ColorBytes(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_Dimension, m_MipMap, IsNativeDepth()) +
                          DepthBytes(m_Width, m_Height, m_DepthFormat);
    return MulSat(bytes, m_AntiAliasing > 0 ? m_AntiAliasing : 1);
}

int32_t RenderTexture::GetRuntimeMemorySize() const
{
    return ClampToInt(GetMemorySizeBytes());
}

// ---- Settings

void RenderTexture::UpdateTexelSize()
{
    // Recomputing the texel size also makes the height positive again, so a flip set through
    // SetTexelHeightFlipped is lost and has to be applied after any resize or Create.
    m_UVScaleX = m_UVScaleY = 1.0f;
    NotifyUVScaleChanged();
    if (m_Width != 0 && m_Height != 0)
    {
        // A zero side would divide by zero; in that case the previous texel sizes are kept.
        m_TexelSizeX = 1.0f / (float)m_Width;
        m_TexelSizeY = 1.0f / (float)m_Height;
    }
}

void RenderTexture::SetTexelHeightFlipped(bool flipped)
{
    // Taking the absolute value first makes the call repeatable: flipping twice leaves the height
    // negative. With 256 rows the flipped value is -1/256.
    const float height = std::fabs(m_TexelSizeY);
    m_TexelSizeY = flipped ? -height : height;
}

void ApplyRenderTextureProjectionFlip(RenderTexture* texture, bool flip)
{
    if (texture != nullptr)
        texture->SetTexelHeightFlipped(!flip && GetGfxDevice().GetProjectionFlip());
}

void RenderTexture::SetWidth(int width)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // The value is stored unchecked; a width of zero or less is refused later by Create.
    m_Width = width;
    UpdateTexelSize();
}

void RenderTexture::SetHeight(int height)
{
    if (IsCreated())
    {
        ErrorStringObject("Resizing of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_Height = height;
    UpdateTexelSize();
}

void RenderTexture::SetColorFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Changing format of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // The default code is replaced by the device's actual format now, so GetColorFormat returns
    // that format afterwards and not the placeholder.
    if (format == kRTFormatDefault)
        format = GetGfxDevice().GetDefaultRenderTextureFormat();
    m_ColorFormat = format;
    m_InvalidStoredColorFormat = false;
    if (IsDepthRenderTextureFormat(format))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    if (IsCreated())
    {
        ErrorStringObject("Setting depth of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_DepthFormat = format;
    m_InvalidStoredDepthFormat = false;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    // Testing for an unchanged value first means that setting the current count again on a created
    // texture is silent and not an error.
    if (samples == m_AntiAliasing)
        return;
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (IsCreated())
    {
        ErrorStringObject("Setting anti-aliasing of already created render texture is not supported!", GetInstanceID());
        return;
    }
    m_AntiAliasing = samples;
}

void RenderTexture::SetVolumeDepth(int depth)
{
    if (depth == m_VolumeDepth)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting volume depth of already created render texture is not supported!", GetInstanceID());
        return;
    }
    m_VolumeDepth = depth;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension == m_Dimension)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting dimension of already created render texture is not supported!", GetInstanceID());
        return;
    }
    m_Dimension = dimension;
}

void RenderTexture::SetMipMap(bool mipmap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // An unsupported request is lowered to false before the comparison, so it is dropped silently.
    // The answer depends on m_Dimension, so the dimension has to be set before this call.
    if (!RenderTextureMipmapsSupported() || (m_Dimension == kTexDimensionCube && caps.buggyCubemapRenderTextureMips) ||
        (m_Dimension == kTexDimension3D && caps.buggyVolumeRenderTextureMips))
        mipmap = false;
    if (mipmap == m_MipMap)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Setting mipmap mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    m_MipMap = mipmap;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == m_GenerateMips)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Can't change mipmap generation of already created RenderTexture", GetInstanceID());
        return;
    }
    // Looks at the mip and depth settings as they are now; changing those later does not repeat
    // this test.
    if (m_MipMap && m_DepthFormat != 0 && !generate)
    {
        KAVRA_LOG_OBJECT_AT("Mipmapped RenderTextures with manual mip generation can't have depth buffer",
                            LogMode::Warning | LogMode::ScriptOrigin, GetInstanceID());
        generate = true;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    if (IsCreated())
    {
        ErrorStringObject("Changing srgb mode of render texture that is loaded not supported!", GetInstanceID());
        return;
    }
    // sRGB is kept only when the active colour space is 1 and the format is not the device's
    // default HDR one. Because the format is read here, set the colour format first.
    m_SRGB = sRGB && GetActiveColorSpace() == 1 && m_ColorFormat != GetGfxDevice().GetDefaultHDRRenderTextureFormat();
}

void RenderTexture::SetEnableRandomWrite(bool enable)
{
    if (enable == m_EnableRandomWrite)
        return;
    if (IsCreated())
    {
        ErrorStringObject("Can't change random write mode of already created render texture!", GetInstanceID());
        return;
    }
    m_EnableRandomWrite = enable;
}

void RenderTexture::ApplySamplerSettings()
{
    // Depth is sampled without anisotropic filtering. The same settings object serves both IDs, so
    // a sampled depth surface switches it off for the colour texture as well.
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthIsSampled)
        m_TextureSettings.m_Aniso = 0;
    const int32_t colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    m_TextureSettings.Apply(m_TextureID, GetTextureDimension(), IsMipmapped(), colorSpace);
    if (m_DepthIsSampled)
        m_TextureSettings.Apply(m_SecondaryTextureID, GetTextureDimension(), IsMipmapped(), colorSpace);
    NotifyMipBiasChanged();
}

// ---- Surfaces

bool RenderTexture::IsEnabled()
{
    return s_Enabled && GetGraphicsCaps().supportsRenderTextures;
}

bool RenderTexture::Create()
{
    if (!IsEnabled())
        return false;
    // Create on a texture that is already created rebuilds it. The old surfaces go before the
    // checks, so a refused rebuild leaves the texture without any.
    DestroySurfaces();
    const GraphicsCaps& caps = GetGraphicsCaps();
    GfxDevice& device = GetGfxDevice();
    const int id = GetInstanceID();

    if (HasInvalidStoredFormat())
    {
        ErrorStringObject("RenderTexture.Create failed: the stored format is invalid", id);
        return false;
    }
    if (m_Width <= 0 || m_Height <= 0)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    // PostLoad squares a loaded cube map, but the setters can change the sides afterwards, hence
    // the test here.
    if (m_Dimension == kTexDimensionCube && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height", id);
        return false;
    }
    if (!device.IsRenderTargetSizeValid(m_Width, m_Height))
    {
        // Only power-of-two sizes are shrunk, since halving keeps them powers of two; other sizes
        // are refused outright.
        if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        if (caps.renderTextureSizeLimit < 4)
        {
            ErrorStringObject("RenderTexture.Create failed: maxRenderTextureSize is too small", id);
            return false;
        }
        // Halve until the device accepts; 4 x 4 always fits once the limit is at least 4.
        do
        {
            // Both sides are halved together and the members themselves change, so the texture
            // reports the smaller size from now on. If the device accepts 8192 but not 16384, then
            // 16384 x 2048 becomes 8192 x 1024.
            m_Width = m_Width < 8 ? 4 : m_Width / 2;
            m_Height = m_Height < 8 ? 4 : m_Height / 2;
        } while (!device.IsRenderTargetSizeValid(m_Width, m_Height) && (m_Width > 4 || m_Height > 4));
        UpdateTexelSize();
    }
    // Runs before the size check because an unknown format code counts as 0 bytes per pixel there
    // and would slip under the limit.
    if (!IsFormatRenderable(m_ColorFormat))
    {
        ErrorStringObject("RenderTexture.Create failed: format unsupported.", id);
        return false;
    }
    // One texture's bytes are accounted in 32 bits by the device layer, and no device this player
    // drives holds a single surface set of 2 GB: such a request fails here instead of in the driver.
    if (GetMemorySizeBytes() > kMaxRenderTextureBytes)
    {
        ErrorStringObject(FormatString("RenderTexture.Create failed: requested size is too large (%lld bytes).",
                                       (long long)GetMemorySizeBytes())
                              .c_str(),
                          id);
        return false;
    }
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && caps.npotRenderTextureSupport == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDimensionCube && (!caps.supportsRenderToCubemap || IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDimension3D && !(caps.supports3DTextures && caps.supportsRenderToVolume))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", id);
        return false;
    }

    // Decides for the surfaces alone and leaves m_MipMap as requested. Sizes that are not powers
    // of two get no mip flag.
    bool mipmap = m_MipMap && RenderTextureMipmapsSupported();
    if ((m_Dimension == kTexDimensionCube && caps.buggyCubemapRenderTextureMips) ||
        (m_Dimension == kTexDimension3D && caps.buggyVolumeRenderTextureMips) || !IsPowerOfTwo(m_Width) ||
        !IsPowerOfTwo(m_Height))
        mipmap = false;
    // Cube maps and volumes are made with one sample whatever m_AntiAliasing says.
    int samples = 1;
    if (caps.supportsAntiAliasing && m_Dimension == kTexDimension2D)
        samples = m_AntiAliasing <= 0 ? 1 : m_AntiAliasing > 8 ? 8 : m_AntiAliasing;
    // Where the device does not resolve multisampled surfaces by itself, a second single-sample
    // surface receives the resolved image.
    const bool separateResolve = samples >= 2 && !caps.supportsMultisampleAutoResolve;

    // Shaders sample through m_TextureID, so it must go to the surface that holds the finished
    // image: depth for a native depth format, the resolve surface when there is one, otherwise
    // colour. An ID of 0 means that surface gets no texture of its own.
    TextureID colorTexture = 0, resolveTexture = 0, depthTexture = 0;
    m_DepthIsSampled = false;
    const bool nativeDepth = IsNativeDepth();
    if (nativeDepth)
        depthTexture = m_TextureID;
    else
    {
        if (separateResolve)
            resolveTexture = m_TextureID;
        else
            colorTexture = m_TextureID;
        // Depth can be sampled beside colour only for a single-sample 2D texture with a depth
        // buffer, on a device that handles it; it then takes the second ID, as the first belongs
        // to colour.
        if (m_Dimension == kTexDimension2D && m_DepthFormat != 0 && samples == 1 && caps.supportsNativeDepthTexture &&
            !caps.buggyDepthSampling)
        {
            depthTexture = m_SecondaryTextureID;
            m_DepthIsSampled = true;
        }
    }

    uint32_t colorFlags = 0;
    if (mipmap && samples == 1)
        colorFlags |= kSurfaceCreateMipmap;
    if (m_GenerateMips)
        colorFlags |= kSurfaceCreateAutoGenMips;
    if (m_SRGB)
        colorFlags |= kSurfaceCreateSRGB;
    if (m_EnableRandomWrite)
        colorFlags |= 0x10;
    // With one sample there is no separate resolve, so this is the native depth case, where
    // m_TextureID went to the depth surface.
    if (colorTexture == 0 && samples == 1)
        colorFlags |= 0x40;

    m_ColorSurface = device.CreateRenderColorSurface(colorTexture, m_Width, m_Height, samples, m_VolumeDepth,
                                                     m_Dimension, m_ColorFormat, colorFlags);
    if (separateResolve)
        m_ResolveSurface = device.CreateRenderColorSurface(resolveTexture, m_Width, m_Height, 1, m_VolumeDepth,
                                                           m_Dimension, m_ColorFormat, colorFlags);
    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
        depthFlags |= kSurfaceCreateShadowCompare;
    if (m_DepthOption)
        depthFlags |= 0x20;
    m_DepthSurface = device.CreateRenderDepthSurface(depthTexture, m_Width, m_Height, samples, m_Dimension,
                                                     m_DepthFormat, depthFlags);
    // One valid surface is enough, the same rule as IsCreated, because a texture may hold depth
    // alone.
    if (!m_ColorSurface.IsValid() && !m_DepthSurface.IsValid())
    {
        // DestroySurfaces returns at once when neither colour nor depth is valid, so a resolve
        // surface made before the failure has to be destroyed here.
        if (m_ResolveSurface.IsValid())
            device.DestroyRenderSurface(m_ResolveSurface);
        m_DepthIsSampled = false;
        ErrorStringObject("RenderTexture.Create failed", id);
        return false;
    }
    // The device's surfaces stand behind these IDs now: sampling them finds this texture.
    TextureIDRegistry::Insert(m_TextureID, this);
    if (m_DepthIsSampled)
        TextureIDRegistry::Insert(m_SecondaryTextureID, this);

    // The amount is stored so that DestroySurfaces subtracts exactly what was added here, without
    // recomputing it.
    m_AccountedBytes = GetMemorySizeBytes();
    device.AddRenderTextureBytes(m_AccountedBytes);
    if (m_UserCreated)
    {
        device.SetSurfaceFlags(m_ColorSurface, 2, 0xFFFFFFFCu);
        device.SetSurfaceFlags(m_DepthSurface, 2, 0xFFFFFFFCu);
    }
    // Comes before ApplySamplerSettings, which reads the texture's colour space.
    SetColorSpaceNoApply(m_SRGB ? 1 : 0);
    ApplySamplerSettings();
    UpdateTexelSize();
    return true;
}

RenderTexture* RenderTexture::EnsureCreated()
{
    if (!IsEnabled())
        return nullptr;
    // A texture whose creation failed tries again, and logs again, at each call.
    if (!IsCreated())
        Create();
    return IsCreated() ? this : nullptr;
}

void RenderTexture::DestroySurfaces()
{
    // Also keeps a second call from touching the device's byte total again.
    if (!IsCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    device.AddRenderTextureBytes(-m_AccountedBytes);
    m_AccountedBytes = 0;
    if (m_ColorSurface.IsValid())
        device.DestroyRenderSurface(m_ColorSurface);
    if (m_ResolveSurface.IsValid())
        device.DestroyRenderSurface(m_ResolveSurface);
    if (m_DepthSurface.IsValid())
        device.DestroyRenderSurface(m_DepthSurface);
    // The device may keep a surface it refuses to destroy; the texture forgets them all.
    m_ColorSurface = m_ResolveSurface = m_DepthSurface = SurfaceHandle();
}

void RenderTexture::Release()
{
    GfxDevice& device = GetGfxDevice();
    // Tested before the surfaces go, so the device does not go on naming a texture without
    // surfaces as the active one.
    if (device.GetActiveRenderTexture() == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        device.SetActiveRenderTexture(nullptr);
    }
    DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    // Binding the back buffer first clears the active texture, so the loop does not report one as
    // released while active.
    SetActive(nullptr, 0, -1, 0);
    // Release leaves the list links alone, which is why the walk can read m_NextInList afterwards.
    for (RenderTexture* t = s_ListHead; t != nullptr; t = t->m_NextInList)
        t->Release();
}

void RenderTexture::SetEnabled(bool enable)
{
    // Switching back on creates nothing; textures get their surfaces again when SetActive,
    // EnsureCreated or Create is next called.
    if (!enable)
        ReleaseAll();
    s_Enabled = enable;
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    // Without a resolve surface, as with one sample or a device that resolves by itself, there is
    // nothing to do.
    if (m_ResolveSurface.IsValid())
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, m_ResolveSurface);
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    GfxDevice& device = GetGfxDevice();
    if (color)
    {
        // The resolve surface holds the same image as the colour surface, so the two are discarded
        // together.
        device.DiscardContents(m_ColorSurface);
        device.DiscardContents(m_ResolveSurface);
    }
    if (depth)
        device.DiscardContents(m_DepthSurface);
}

void RenderTexture::SetGlobalShaderProperty(int32_t propertyID)
{
    // No name (a null string from a script): nothing to publish under.
    if (propertyID < 0)
        return;
    ShaderLang::TexEnv* slot =
        ShaderLang::GetGlobalPropertySheet().SetTextureWithPlacement(propertyID, this, 1.0f, 1.0f, 0.0f, 0.0f);
    if (slot != nullptr)
        slot->ResetMatrix();
}

void RenderTexture::MarkRestoreExpected()
{
    GfxDevice& device = GetGfxDevice();
    device.ExpectSurfaceRestore(m_ColorSurface);
    device.ExpectSurfaceRestore(m_DepthSurface);
    device.ExpectSurfaceRestore(m_ResolveSurface);
}

void RenderTexture::GrabPixels(int left, int top, int width, int height)
{
    if (!IsCreated())
        Create();
    const SurfaceHandle target = m_AntiAliasing < 2 ? m_ColorSurface : m_ResolveSurface;
    if (!target.IsValid())
        return;
    // The part left of the texture is cut from the width: left -10 with width 100 becomes left 0
    // with width 90. The top edge is treated the same way.
    if (left < 0)
    {
        width += left;
        left = 0;
    }
    if (top < 0)
    {
        height += top;
        top = 0;
    }
    width = width > m_Width ? m_Width : width;
    height = height > m_Height ? m_Height : height;
    GfxDevice& device = GetGfxDevice();
    device.GrabPixelsToSurface(target, m_DepthSurface, left, top, width, height);
    if (device.GetFrameStats().collecting)
        ++device.GetFrameStats().counters.renderTargetChanges;
}

// ---- Render target

RenderTexture* RenderTexture::GetActive()
{
    return static_cast<RenderTexture*>(GetGfxDevice().GetActiveRenderTexture());
}

bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int face, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    if (IsEnabled() && texture != nullptr)
    {
        // Created on demand; if that fails, or render textures are disabled, the back buffer is
        // bound instead, so drawing never goes to a texture without surfaces.
        if (!texture->IsCreated())
            texture->Create();
        if (!texture->IsCreated())
            texture = nullptr;
    }
    else
        texture = nullptr;
    const SurfaceHandle color = texture != nullptr ? texture->m_ColorSurface : device.GetBackBufferColorSurface();
    const SurfaceHandle depth = texture != nullptr ? texture->m_DepthSurface : device.GetBackBufferDepthSurface();
    if (texture == nullptr || !texture->m_MipMap)
        mipLevel = 0;
    return SetActiveSurfaces(1, &color, depth, texture, mipLevel, face, flags);
}

bool RenderTexture::SetActiveSurfaces(int count, const SurfaceHandle* colors, SurfaceHandle depth, RenderTexture* texture,
                                      int mipLevel, int face, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    enum { kMaxTargets = 4 };
    SurfaceHandle targets[kMaxTargets];
    // At least one target is read, so colors must point to one handle even when count is 0;
    // entries past the fourth are ignored.
    count = count < 1 ? 1 : count > kMaxTargets ? kMaxTargets : count;
    for (int i = 0; i < count; ++i)
        targets[i] = colors[i];
    // While disabled, whatever was asked for is replaced by the back buffer, including the depth
    // surface and the active texture.
    if (!IsEnabled())
    {
        for (int i = 0; i < count; ++i)
            targets[i] = SurfaceHandle();
        targets[0] = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        texture = nullptr;
    }
    const bool isRenderTexture = targets[0].IsValid() && !targets[0].object->backBuffer;
    int width = 1, height = 1;
    if (isRenderTexture)
    {
        width = targets[0].object->width;
        height = targets[0].object->height;
    }
    // Counts the mip levels from the larger side: 256 x 64 has 9, so mipLevel is held to 0 to 8.
    // The back buffer keeps the 1 x 1 placeholder size, which gives one level and forces mipLevel
    // to 0.
    int levels = 1;
    for (int side = width > height ? width : height; side > 1; side >>= 1)
        ++levels;
    mipLevel = mipLevel < 0 ? 0 : mipLevel > levels - 1 ? levels - 1 : mipLevel;

    const SurfaceHandle previousColor = device.GetActiveRenderColorSurface(0);
    const SurfaceHandle previousDepth = device.GetActiveRenderDepthSurface();
    // The outgoing texture is resolved while it is still the active one; after the switch
    // GetActive would return the new texture and the old image would stay unresolved.
    // kResolvePrevious asks for this even when the first colour target does not change.
    if (!(targets[0] == previousColor) || (flags & kResolvePrevious))
    {
        RenderTexture* active = GetActive();
        if (active != nullptr && active->m_AntiAliasing >= 2 && active->m_ResolveSurface.IsValid())
            active->ResolveAntiAliasedSurface();
    }
    // The device numbers its flags differently, so each one is translated; kKeepViewport is
    // handled below and not passed on.
    uint32_t deviceFlags = 0;
    if (flags & 0x4)
        deviceFlags |= 0x1;
    if (flags & kResolvePrevious)
        deviceFlags |= 0x8;
    if (flags & 0x8)
        deviceFlags |= 0x2;
    device.SetRenderTargetsWithFlags(count, targets, depth, mipLevel, face, deviceFlags);
    // Compares the first colour target and depth, after the device call has already passed on the
    // mip level and face. The back buffer never leaves here, so its viewport is set again on each
    // call without kKeepViewport.
    if (depth == previousDepth && targets[0] == previousColor && isRenderTexture)
        return false;
    device.SetActiveRenderTexture(texture);
    if (!(flags & kKeepViewport))
    {
        // The viewport covers the chosen mip level: a 256 x 64 target at level 2 gets 64 x 16.
        if (isRenderTexture)
            device.SetViewport(0, 0, width >> mipLevel, height >> mipLevel);
        else
            // The back buffer's size is the device's target size once it is bound again.
            device.SetViewport(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight());
    }
    return true;
}

void RenderTexture::SetSRGBWrite(RenderTexture* texture)
{
    // Null stands for the back buffer, which is written as sRGB whenever the active colour space
    // is 1.
    GetGfxDevice().SetSRGBWrite(GetActiveColorSpace() == 1 && (texture == nullptr || texture->m_SRGB));
}

bool RenderTexture::SupportsStencil(const RenderTexture* texture)
{
    // Null asks about the back buffer. Of the depth formats only 2 carries stencil, so format 1
    // answers false even where the device supports stencil.
    const int depthFormat = texture != nullptr ? texture->m_DepthFormat : GetGfxDevice().GetBackBufferDepthFormat();
    return GetGraphicsCaps().supportsStencil && depthFormat > 1;
}
