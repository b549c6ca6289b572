#pragma once
// The 2D texture: size, format, mip chain and (when readable) a copy of its pixels. This is the
// part the atlas packer and the software cursor rely on; PostLoad uploads the pixels to the
// installed graphics device.
#include <cstddef>
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Textures/Texture.h"

class Texture2D : public Texture
{
    KAVRA_DECLARE_OBJECT_CLASS(Texture2D, Texture)

public:
    enum InitFlags
    {
        kMipmapMask = 1 << 0,          // with a full mip chain
        kKeepDeviceTextureFlag = 1 << 2, // keep the existing device texture while re-initialising
    };

    // Also usable as a plain value (no instance ID) by code that only needs the pixels.
    explicit Texture2D(MemoryLabel label = kMemTexture, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // Skipped by the scan for objects that others reference.
    bool IsReferenceScanExempt() const override { return true; }

    // Re-initialises to the new size, format and mip setting with zeroed pixel storage for
    // imageCount images. Logs and returns false (texture unchanged) for an out-of-range size or
    // an unusable format.
    bool InitTexture(int width, int height, int format, int flags = 0, int imageCount = 1);

    int GetDataWidth() const { return m_Width; }
    int GetDataHeight() const { return m_Height; }
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    int GetTextureFormat() const { return m_Format; }
    bool HasMipMap() const { return m_MipMap; }
    // Stored mip levels: the full chain with mipmaps, else 1.
    int CountDataMipmaps() const;
    int GetImageCount() const { return m_ImageCount; }

    // Null when the texture keeps no readable copy of its pixels.
    uint8_t* GetRawImageData(int image = 0);
    const uint8_t* GetRawImageData(int image = 0) const;
    size_t GetRawImageDataSize() const { return m_DataSize; }
    // Byte offset of a mip level inside one image.
    size_t GetMipLevelOffset(int mip) const;
    // Drops the readable copy of the pixels.
    void ReleaseImageData();

    // The pixels of one level of one image; false for block-compressed formats or no data.
    bool GetWriteImageView(ImageView& view, int face, int mip);
    // Fills image (at its own size) from the nearest level, decoding compressed formats.
    bool ExtractImage(Image& image, int face = 0) const;
    // Recomputes every level from level 0 (2 x 2 box filter).
    void RebuildMipMap();
    // Uploads the pixels to the device (mode 0 and 4 need pixel data).
    void PostLoad(int32_t mode) override;

    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepDeviceTexture() const { return m_KeepDeviceTexture; }
    void SetKeepDeviceTexture(bool keep) { m_KeepDeviceTexture = keep; }
    // How many times the pixels went to the device, and whether a device texture exists.
    int GetUploadCount() const { return m_UploadCount; }
    bool HasDeviceTexture() const { return m_HasDeviceTexture; }
    // The device's name for this texture; 0 until the first upload to a device.
    TextureID GetTextureID() const override { return m_TexID; }

private:
    size_t ImageByteSize() const;
    void UploadToDevice();

    int m_Width = 0;
    int m_Height = 0;
    int m_Format = kTexFormatARGB32;
    bool m_MipMap = false;
    int m_ImageCount = 0;
    uint8_t* m_Data = nullptr;
    size_t m_DataSize = 0;
    bool m_IsReadable = true;
    bool m_KeepDeviceTexture = false;
    bool m_HasDeviceTexture = false;
    int m_UploadCount = 0;
    TextureID m_TexID = 0;
};
