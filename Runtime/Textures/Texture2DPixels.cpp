// Texture2D's pixel operations: texels, rectangles and levels read and written in the pixel block,
// ReadPixels from the current render target, Resize, Compress and EncodeToPNG.
#include "Runtime/Textures/Texture2DPixels.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TexelAccess.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureBlockCodec.h"

namespace
{
// What GetPixel and GetPixelBilinear return after logging an error, so a failed read still gives
// the caller a defined colour.
const ColorRGBAf kOpaqueWhite(1.0f, 1.0f, 1.0f, 1.0f);
// Chosen when a compressed format is the reason a per-texel view cannot be had; other failures use
// the image reference message.
const char kPixelsWriteFormatMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char kNoImageReferenceMessage[] = "Unable to retrieve image reference";

// Null until a hook is installed; ReadPixels then adds no offset.
BackBufferWindowOriginHook s_WindowOriginHook = nullptr;

// Halves the side once per level and stops at 1, so long thin textures keep a valid short side: 5
// gives 2 at level 1, 1 at level 2, and still 1 at level 3, where the shift alone gives 0.
int LevelSide(int side, int mip)
{
    return std::max(1, side >> mip);
}

// Integer division drops the remainder after multiple - 1 is added: 5 with multiple 4 gives 8 / 4
// * 4 = 8, while 8 gives 11 / 4 * 4 = 8. The multiple must not be 0.
int RoundUpToMultiple(int value, int multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}
} // namespace

// Replaces the hook set before; passing null brings back reads without an offset.
void SetBackBufferWindowOriginHook(BackBufferWindowOriginHook hook)
{
    s_WindowOriginHook = hook;
}

// The presence of the pixel block decides, not the readable flag: a texture marked unreadable
// passes while its block is still there. The flag only selects which message explains a missing
// block.
bool Texture2D::ValidatePixelAccess() const
{
    if (m_ImageData != nullptr)
        return true;
    if (m_IsReadable)
        ErrorStringObjectFormat(GetInstanceID(), "Texture '%s' has no data", GetName());
    else
        ErrorStringObjectFormat(GetInstanceID(),
                                "Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                "You can make the texture readable in the Texture Import Settings.",
                                GetName());
    return false;
}

// Reads from level 0 only, since the full sides go to ReadTexel. Coordinates are not checked here;
// they are passed on together with the wrap mode.
ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    if (!ValidatePixelAccess())
        return kOpaqueWhite;
    // Images count from 0, so with m_ImageCount 6 the last valid index is 5. The check has to come
    // before GetRawImageData(image), whose result is read without a further test.
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObjectFormat(GetInstanceID(), "GetPixel called on an undefined image (valid values are 0 - %d",
                                m_ImageCount - 1);
        return kOpaqueWhite;
    }
    return ColorRGBAf(ReadTexel(GetRawImageData(image), m_Width, m_Height, m_TextureFormat, GetWrapMode(), x, y));
}

// Same checks as GetPixel, then a filtered sample of level 0; u and v go to SampleBilinear
// unchanged, with the wrap mode.
ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!ValidatePixelAccess())
        return kOpaqueWhite;
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObjectFormat(GetInstanceID(),
                                "GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                                m_ImageCount - 1);
        return kOpaqueWhite;
    }
    return SampleBilinear(GetRawImageData(image), m_Width, m_Height, m_TextureFormat, GetWrapMode(), u, v);
}

// Changes level 0 of one image in memory. Lower levels are not rebuilt and nothing is uploaded
// here, so both keep the old colour until a later step refreshes them.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!ValidatePixelAccess())
        return;
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObjectFormat(GetInstanceID(), "SetPixel called on an undefined image (valid values are 0 - %d",
                                m_ImageCount - 1);
        return;
    }
    ImageView view;
    // The view exists only for formats with per-texel access. When there is none, the format is
    // tested to tell a compressed texture from another failure, because the two log different
    // messages.
    if (GetWriteImageView(view, image, 0))
        WriteTexel(view, x, y, GetWrapMode(), color);
    else if (IsCompressedTextureFormat(m_TextureFormat))
        ErrorStringObject(kPixelsWriteFormatMessage, GetInstanceID());
    else
        ErrorStringObject(kNoImageReferenceMessage, GetInstanceID());
}

// The rectangle x, y, blockWidth, blockHeight is in texels of the chosen level, not of level 0. On
// a false return from the checks here, colors has not been written.
bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBAf* colors, int image) const
{
    // An empty rectangle succeeds before any other check, so it logs nothing even on a texture
    // without data.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!ValidatePixelAccess())
        return false;
    if (mip < 0 || mip >= CountDataMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObjectFormat(GetInstanceID(), "GetPixels called on an undefined image (valid values are 0 - %d",
                                m_ImageCount - 1);
        return false;
    }
    // The image picks the start of its chain and the mip offset then moves inside that chain. The
    // sides passed must be those of the level: for a 64 x 32 texture, mip 2 is read as 16 x 8.
    return ReadTexelBlock(GetRawImageData(image) + GetMipLevelOffset(mip), LevelSide(m_Width, mip),
                          LevelSide(m_Height, mip), m_TextureFormat, x, y, blockWidth, blockHeight, colors);
}

// The writing twin of GetPixels, with the same level and image rules. colorCount travels along
// with the rectangle so that WriteTexelBlock knows how many colours the caller supplied. Nothing
// is uploaded here.
void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors,
                          int mip, int image)
{
    // As the empty test comes first, an empty rectangle returns without the no-data message.
    if (blockWidth == 0 || blockHeight == 0 || !ValidatePixelAccess())
        return;
    if (mip < 0 || mip >= CountDataMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return;
    }
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObjectFormat(GetInstanceID(), "SetPixels called on an undefined image (valid values are 0 - %d",
                                m_ImageCount - 1);
        return;
    }
    WriteTexelBlock(GetRawImageData(image) + GetMipLevelOffset(mip), LevelSide(m_Width, mip), LevelSide(m_Height, mip),
                    m_TextureFormat, x, y, blockWidth, blockHeight, colorCount, colors);
}

// Takes one of two routes for a whole level of image 0: a direct converting copy when the format
// gives a view, or a decode into a temporary image for compressed formats. colors must hold level
// width x level height entries.
bool Texture2D::GetPixels32(int mip, ColorRGBA32* colors) const
{
    ImageView level;
    // GetWriteImageView is not const, hence the cast; the view serves only as the source of the
    // copy, so the texels stay as they are.
    if (const_cast<Texture2D*>(this)->GetWriteImageView(level, 0, mip))
    {
        ImageView out(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32, colors);
        out.BlitImage(level, kImageBlitCopy);
        return true;
    }
    // Without a view the cause may be a missing block, a bad level or a compressed format, and the
    // tests below separate them in that order.
    const uint8_t* image = GetRawImageData(0);
    if (image == nullptr)
        return false;
    if (mip < 0 || mip >= CountDataMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    if (!IsCompressedTextureFormat(m_TextureFormat))
        return true;

    // Levels smaller than the format's least decodable size are decoded at that size and cropped.
    const int width = LevelSide(m_Width, mip), height = LevelSide(m_Height, mip);
    // With a least size of 4, a 6 x 2 level is decoded as 6 x 4 into an 8 x 4 image, and the copy
    // at the end takes the 6 x 2 texels of the level from it.
    const int least = std::max(1, GetDecompressionMinimumSize(m_TextureFormat));
    const int decodeWidth = std::max(width, least), decodeHeight = std::max(height, least);
    Image decoded;
    if (!decoded.Reformat(RoundUpToMultiple(decodeWidth, least), RoundUpToMultiple(decodeHeight, least),
                          kTexFormatRGBA32))
        return true;
    // The decoder reads no further than the end of this image's chain.
    const size_t offset = GetMipLevelOffset(mip);
    // The subtraction is unsigned, so an offset past the end must be caught first or the result
    // would wrap to a huge byte count.
    const size_t available = offset < (size_t)m_CompleteImageSize ? (size_t)m_CompleteImageSize - offset : 0;
    const size_t wanted = (size_t)CalculateImageSize(decodeWidth, decodeHeight, m_TextureFormat);
    if (!DecodeBlockImage(m_TextureFormat, decodeWidth, decodeHeight, std::min(wanted, available), image + offset,
                          decoded.GetWidth(), decoded.GetHeight(), decoded.GetData()))
        return true;
    // Laid over the caller's array with the true level sides, so rows are packed at width * 4
    // bytes without the decoder's padding.
    ImageView out(width, height, width * 4, kTexFormatRGBA32, colors);
    out.BlitImage(decoded, kImageBlitCopy);
    return true;
}

// Replaces a whole level of image 0 in memory. A format without a view, or a colour count that
// differs from the level's, returns silently with the texture unchanged.
void Texture2D::SetPixels32(int mip, const ColorRGBA32* colors, int colorCount)
{
    ImageView level;
    // The count must match exactly, not merely suffice: level 1 of a 64 x 32 texture takes 32 * 16
    // = 512 colours, and 511 or 513 are both turned down. The product is formed in 64 bits so
    // large sides cannot overflow it.
    if (!GetWriteImageView(level, 0, mip) || (int64_t)colorCount != (int64_t)level.GetWidth() * level.GetHeight())
        return;
    // ImageView takes a writable pointer, hence the cast; the caller's colours are only the source
    // here.
    level.BlitImage(ImageView(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                              const_cast<ColorRGBA32*>(colors)),
                    kImageBlitCopy);
}

// Copies a rectangle of the current target into level 0 of an image: first the arguments and
// format are checked, then the rectangle is clipped, read and, on request, mirrored. The result
// stays in memory, since no upload follows here.
void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                           bool rebuildMipmaps)
{
    // The destination corner must lie inside the texture; a rectangle that merely reaches past the
    // far edges is accepted and clipped below.
    if (destX < 0 || destY < 0 || destX >= GetImageWidth() || destY >= GetImageHeight())
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const bool backBuffer = RenderTexture::GetActive() == nullptr;
    // This case is logged but does not stop the read.
    if (backBuffer && !device.IsInsideFrame())
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
                          GetInstanceID());
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorStringObjectFormat(GetInstanceID(), "ReadPixels called on undefined image %d (valid values are 0 - %d",
                                image, m_ImageCount - 1);
        return;
    }
    if (m_TextureFormat != kTexFormatRGB24 && m_TextureFormat != kTexFormatARGB32)
    {
        ErrorStringObject("Unsupported image format - the texture needs to be ARGB32 or RGB24", GetInstanceID());
        return;
    }
    ImageView view;
    if (!GetWriteImageView(view, image, 0))
    {
        ErrorStringObject(kNoImageReferenceMessage, GetInstanceID());
        return;
    }

    // Held in 64 bits so that adding the window origin, and the clipping sums below, cannot
    // overflow for extreme coordinates.
    int64_t left = x, bottom = y;
    // The offset applies to the back buffer only; coordinates in a render texture already count
    // from its own corner.
    if (backBuffer && s_WindowOriginHook != nullptr)
    {
        int originX = 0, originY = 0;
        s_WindowOriginHook(originX, originY);
        left += originX;
        bottom += originY;
    }
    // Clipped to the texture, and to the target too: what lies outside it was never drawn.
    int64_t readWidth = width + std::min<int64_t>(left, 0);
    int64_t readHeight = height + std::min<int64_t>(bottom, 0);
    left = std::max<int64_t>(left, 0);
    bottom = std::max<int64_t>(bottom, 0);
    // With destX 16 in a 64 wide texture at most 48 columns fit, so the 90 from above becomes 48.
    readWidth = std::min<int64_t>(readWidth, (int64_t)view.GetWidth() - destX);
    readHeight = std::min<int64_t>(readHeight, (int64_t)view.GetHeight() - destY);
    // With left 1900 on a 1920 wide target, 20 columns remain. A corner beyond the target gives a
    // negative size, which the test below turns into no read at all.
    readWidth = std::min<int64_t>(readWidth, (int64_t)device.GetCurrentTargetWidth() - left);
    readHeight = std::min<int64_t>(readHeight, (int64_t)device.GetCurrentTargetHeight() - bottom);
    if (readWidth > 0 && readHeight > 0)
    {
        GfxImageTarget target;
        target.data = view.GetData();
        target.width = view.GetWidth();
        target.height = view.GetHeight();
        target.rowBytes = view.GetRowBytes();
        target.format = view.GetFormat();
        // The narrowing casts keep their values: a positive size after clipping means left and
        // bottom lie inside the target.
        device.ReadPixelsToImage(target, (int32_t)left, (int32_t)bottom, (int32_t)readWidth, (int32_t)readHeight,
                                 destX, destY);
        // Only the rows of the rectangle just read trade places; texels around it are not touched.
        if (flip)
            view.ClipImage(destX, destY, (int)readWidth, (int)readHeight).MirrorRows();
    }
    // Runs even when clipping left nothing to read.
    if (rebuildMipmaps && m_MipMap)
        RegenerateMipmaps();
}

// Both refusals come before CreateImage, so they leave the texture as it was. The result is a
// single image, and no texels are carried over from the old size here.
bool Texture2D::Resize(int width, int height, int format, bool mipChain)
{
    if (!m_IsReadable)
    {
        ErrorString("Texture is not readable.");
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return CreateImage(width, height, format, mipChain ? kMipmapMask : 0, 1, 0);
}

// Works in two passes through a temporary RGBA32 chain: the levels are first extracted from the
// old block, then CreateImage sets up the DXT block and each level is compressed into it. The
// order matters, because the old texels are needed after the texture has changed format.
void Texture2D::Compress(bool highQuality)
{
    if (!m_IsReadable)
    {
        ErrorStringObjectFormat(GetInstanceID(),
                                "Texture '%s' is not readable, Compress will not work. You can make the texture "
                                "readable in the Texture Import Settings.",
                                GetName());
        return;
    }
    // Returns silently, leaving the texture as it is, when the device lacks DXT or the format is
    // compressed already.
    if (!GetGraphicsCaps().supportsDXT || IsCompressedTextureFormat(m_TextureFormat))
        return;
    // Without texels there is nothing to compress (the new block would hold its fill bytes).
    if (GetRawImageData(0) == nullptr)
    {
        ErrorStringObjectFormat(GetInstanceID(), "Texture '%s' has no data", GetName());
        return;
    }

    // Size and mip state are taken before CreateImage, so both passes walk the same levels.
    const bool mipMap = IsMipmapped();
    const int width = GetImageWidth(), height = GetImageHeight();
    const int levels = mipMap ? GetMipLevelCount(width, height, 1) : 1;
    // Zeroed: levels a format without per-texel access cannot fill compress as black.
    dynamic_array<uint8_t> chain(kMemTexture);
    const int chainBytes = mipMap ? GetMipChainSize(width, height, kTexFormatRGBA32)
                                  : CalculateImageSize(width, height, kTexFormatRGBA32);
    chain.resize_initialized((size_t)chainBytes, 0);
    for (int k = 0; k < levels; ++k)
    {
        const int w = LevelSide(width, k), h = LevelSide(height, k);
        ImageView level(w, h, w * 4, kTexFormatRGBA32,
                        chain.data() + ::GetMipLevelOffset(width, height, kTexFormatRGBA32, k));
        ExtractImage(level, false, 0);
    }

    // The old format is asked about alpha while m_TextureFormat still names it: DXT5 keeps an
    // alpha channel, and DXT1 serves formats without one.
    const int target = HasAlphaTextureFormat(m_TextureFormat) ? kTexFormatDXT5 : kTexFormatDXT1;
    if (!CreateImage(width, height, target, mipMap ? kMipmapMask : 0, 1, 0))
        return;
    uint8_t* blocks = GetRawImageData(0);
    // Two layouts are in play: the global GetMipLevelOffset finds the RGBA32 source, while the
    // member finds the place in the new DXT block. Mixing them up would read or write at the wrong
    // level.
    for (int k = 0; k < levels; ++k)
        CompressImageDXT(LevelSide(width, k), LevelSide(height, k),
                         chain.data() + ::GetMipLevelOffset(width, height, kTexFormatRGBA32, k),
                         blocks + GetMipLevelOffset(k), target == kTexFormatDXT5, highQuality);
    ApplyWithoutMipmaps();
}

// Encodes level 0 of image 0. out is emptied first, so the refusals ahead of the encoder leave no
// bytes from an earlier call.
bool Texture2D::EncodeToPNG(dynamic_array<uint8_t>& out)
{
    out.clear();
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringObject(kPixelsWriteFormatMessage, GetInstanceID());
        return false;
    }
    ImageView view;
    if (!GetWriteImageView(view, 0, 0))
    {
        ErrorStringObject(kNoImageReferenceMessage, GetInstanceID());
        return false;
    }
    if (!EncodeImageToPNG(view, out))
    {
        ErrorStringObject("Failed to encode to PNG", GetInstanceID());
        return false;
    }
    return true;
}
