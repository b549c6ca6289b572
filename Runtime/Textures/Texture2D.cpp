#include "Runtime/Textures/Texture2D.h"

#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Textures/TextureBlockCodec.h"

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture2D::~Texture2D()
{
    DeleteDeviceTexture();
    ReleaseImageData();
}

void Texture2D::DeleteDeviceTexture()
{
    if (m_TextureUploaded && m_TextureID != 0)
        GetGfxDevice().DeleteTexture(m_TextureID);
    m_TextureUploaded = false;
}

int Texture2D::GetTextureDimension() const
{
    return kTexDimension2D;
}

bool Texture2D::UnloadRuntimeData()
{
    DeleteDeviceTexture();
    m_HasDeviceTexture = false;
    return Texture::ReleaseTextureID();
}

void Texture2D::ReleaseDeviceTexture(bool)
{
    DeleteDeviceTexture();
    m_HasDeviceTexture = false;
}

void Texture2D::ReuploadDeviceTexture()
{
    // Textures that dropped their pixels after upload stay as they are.
    if (m_Data == nullptr)
        return;
    UploadToDevice(true);
    m_HasDeviceTexture = true;
    ++m_UploadCount;
}

bool Texture2D::InitTexture(int width, int height, int format, int flags, int imageCount)
{
    // A negative width is as unusable as a negative height.
    if (width < 0 || width > 10000 || height < 0 || height > 10000)
    {
        ErrorString("Texture has out of range width / height");
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorString("TextureFormat is invalid!");
        return false;
    }
    if (imageCount < 1)
        imageCount = 1;

    const bool mipMap = (flags & kMipmapMask) != 0;
    const int levels = mipMap ? GetMipLevelCount(width, height, 1) : 1;
    const size_t imageSize = (size_t)::GetMipLevelOffset(width, height, format, levels);
    const size_t total = imageSize * (size_t)imageCount;
    uint8_t* data = nullptr;
    if (total > 0)
    {
        data = static_cast<uint8_t*>(KAVRA_MALLOC_NULL(kMemTexture, total));
        if (data == nullptr)
        {
            ErrorString("Could not allocate memory for the texture's pixels");
            return false;
        }
        std::memset(data, 0, total);
    }

    ReleaseImageData();
    if (!(flags & kKeepDeviceTextureFlag))
        m_HasDeviceTexture = false;
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_MipMap = mipMap;
    m_ImageCount = imageCount;
    m_Data = data;
    m_DataSize = total;
    return true;
}

int Texture2D::CountDataMipmaps() const
{
    return m_MipMap ? GetMipLevelCount(m_Width, m_Height, 1) : 1;
}

size_t Texture2D::ImageByteSize() const
{
    return (size_t)::GetMipLevelOffset(m_Width, m_Height, m_Format, CountDataMipmaps());
}

uint8_t* Texture2D::GetRawImageData(int image)
{
    if (m_Data == nullptr || image < 0 || image >= m_ImageCount)
        return nullptr;
    return m_Data + (size_t)image * ImageByteSize();
}

const uint8_t* Texture2D::GetRawImageData(int image) const
{
    return const_cast<Texture2D*>(this)->GetRawImageData(image);
}

size_t Texture2D::GetMipLevelOffset(int mip) const
{
    return (size_t)::GetMipLevelOffset(m_Width, m_Height, m_Format, mip);
}

void Texture2D::ReleaseImageData()
{
    if (m_Data != nullptr)
        KAVRA_FREE(kMemTexture, m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
}

bool Texture2D::GetWriteImageView(ImageView& view, int face, int mip)
{
    const int bpp = GetBytesFromTextureFormat(m_Format);
    uint8_t* image = GetRawImageData(face);
    if (bpp == 0 || image == nullptr || mip < 0 || mip >= CountDataMipmaps())
        return false;
    const int w = m_Width >> mip > 0 ? m_Width >> mip : 1;
    const int h = m_Height >> mip > 0 ? m_Height >> mip : 1;
    view = ImageView(w, h, w * bpp, m_Format, image + GetMipLevelOffset(mip));
    return true;
}

bool Texture2D::ExtractImage(ImageView& image, int face) const
{
    const uint8_t* data = GetRawImageData(face);
    if (data == nullptr)
    {
        ErrorString("Texture is not accessible.");
        return false;
    }
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return true;

    // The smallest level still at least as large as the image (or the last level).
    int mip = 0;
    const int levels = CountDataMipmaps();
    while (mip + 1 < levels && (m_Width >> (mip + 1)) >= image.GetWidth() && (m_Height >> (mip + 1)) >= image.GetHeight())
        ++mip;
    const int w = m_Width >> mip > 0 ? m_Width >> mip : 1;
    const int h = m_Height >> mip > 0 ? m_Height >> mip : 1;
    const uint8_t* level = data + GetMipLevelOffset(mip);

    if (m_Format >= kTexFormatDXT1 && m_Format <= kTexFormatDXT5)
    {
        Image decoded(w, h, kTexFormatRGBA32);
        if (!DecodeBlockImage(m_Format, w, h, CalculateImageSize(w, h, m_Format), level, w, h, decoded.GetData()))
            return false;
        image.BlitImage(decoded, kImageBlitBilinearScale);
        return true;
    }
    const ImageView source(w, h, w * GetBytesFromTextureFormat(m_Format), m_Format, const_cast<uint8_t*>(level));
    image.BlitImage(source, kImageBlitBilinearScale);
    return true;
}

void Texture2D::RebuildMipMap()
{
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorString("Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    const int bpp = GetBytesFromTextureFormat(m_Format);
    if (m_Data == nullptr || !m_MipMap || bpp == 0)
        return;
    const int levels = CountDataMipmaps();
    for (int face = 0; face < m_ImageCount; ++face)
    {
        uint8_t* image = GetRawImageData(face);
        int sw = m_Width, sh = m_Height;
        for (int m = 1; m < levels; ++m)
        {
            const uint8_t* src = image + GetMipLevelOffset(m - 1);
            uint8_t* dst = image + GetMipLevelOffset(m);
            const int dw = sw > 1 ? sw / 2 : 1, dh = sh > 1 ? sh / 2 : 1;
            for (int y = 0; y < dh; ++y)
            {
                const int y0 = y * 2 < sh ? y * 2 : sh - 1, y1 = y * 2 + 1 < sh ? y * 2 + 1 : y0;
                for (int x = 0; x < dw; ++x)
                {
                    const int x0 = x * 2 < sw ? x * 2 : sw - 1, x1 = x * 2 + 1 < sw ? x * 2 + 1 : x0;
                    for (int c = 0; c < bpp; ++c)
                    {
                        const int sum = src[((size_t)y0 * sw + x0) * bpp + c] + src[((size_t)y0 * sw + x1) * bpp + c] +
                                        src[((size_t)y1 * sw + x0) * bpp + c] + src[((size_t)y1 * sw + x1) * bpp + c];
                        dst[((size_t)y * dw + x) * bpp + c] = (uint8_t)((sum + 2) / 4);
                    }
                }
            }
            sw = dw;
            sh = dh;
        }
    }
}

void Texture2D::PostLoad(int32_t mode)
{
    if (m_Data == nullptr && (mode == kPostLoadDefault || mode == kPostLoadCreated))
    {
        ErrorString("No Texture memory available to upload");
        return;
    }
    UploadToDevice(false);
    m_HasDeviceTexture = true;
    ++m_UploadCount;
}

void Texture2D::UploadToDevice(bool fullUpload)
{
    // Without an installed device (tools, tests without pixels) the upload is only counted.
    if (!IsGfxDevice() || m_Data == nullptr || m_Width <= 0 || m_Height <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Released earlier (the release step): a fresh ID.
    if (m_TextureID == 0)
        m_TextureID = device.CreateTextureID();
    const int levels = GetGLMipCount();
    const int limit = GetMasterTextureLimit();
    const int baseLevel = limit < levels - 1 ? limit : levels - 1;
    // A texture with storage of its own is updated in place unless its size changed (the device checks).
    const uint32_t flags = fullUpload || !m_HasDeviceTexture || !m_TextureUploaded ? 1u : 0u;
    const int32_t srgb = GetActiveSRGBFlag();
    device.UploadTexture2D(m_TextureID, GetTextureDimension(), m_Data, ImageByteSize(), m_Width, m_Height, m_Format,
                           levels, flags, baseLevel, m_LightmapFormat, srgb);
    m_TextureUploaded = true;
    TextureIDRegistry::Insert(m_TextureID, this);
    m_TextureSettings.Apply(m_TextureID, GetTextureDimension(), IsMipmapped(), srgb);
}
