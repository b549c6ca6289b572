#pragma once
// The 2D texture: one block holding one or more equally sized images (six for a cube map), each
// with an optional mip chain, kept in main memory as well as on the device. It creates the block,
// reads and writes it through serialization, prepares and uploads it (scaled and padded device
// copies where the device cannot take the texture as it is) and decides what stays in memory.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Textures/Texture.h"

class Texture2D : public Texture
{
    KAVRA_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    KAVRA_DECLARE_SERIALIZE(Texture2D)

public:
    // CreateImage flags.
    enum CreationFlags
    {
        kMipmapMask = 1 << 0, // every image carries a full mip chain
        kKeepDeviceTextureFlag = 1 << 2, // keep the device textures while re-creating
        kDeviceUploadFlag = 1 << 3, // forwarded to the device as upload flag bit 1
    };

    // Also usable as a plain value (no instance ID) by code that only needs the pixels.
    explicit Texture2D(MemoryLabel label = kMemTexture, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // Skipped by the scan for objects that others reference.
    bool IsReferenceScanExempt() const override { return true; }

    // The release step: both device textures, the padded ID, then the base's release.
    bool UnloadRuntimeData() override;
    // Uploads unless an object made at run time (modes 0 and 4) has no pixels.
    void PostLoad(int32_t mode) override;
    void Reset() override;
    // The object alone: the pixel block and device memory are not counted.
    int32_t GetRuntimeMemorySize() const override { return (int32_t)sizeof(Texture2D); }

    int GetTextureDimension() const override { return m_TextureDimension; }
    bool ExtractImageInto(ImageView& view, int imageIndex) const override { return ExtractImage(view, true, imageIndex); }
    TextureID GetPaddedTextureID() const override;
    int GetImageWidth() const override { return m_Width; }
    int GetImageHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool IsMipmapped() const override { return m_MipMap; }
    int GetGLMipCount() const override;
    void ApplySamplerSettings() override;
    void ReleaseDeviceTexture(bool force) override;
    void ReuploadDeviceTexture() override;

    // Prepares the device copies and uploads them; fullUpload makes the device create the storage anew.
    virtual void UploadImage(bool fullUpload);
    // A new block of imageCount 0xCD-filled images (or, with a native texture, no block: the native
    // texture is registered under this texture's ID). Logs and returns false, leaving the texture
    // unchanged, for an out-of-range size or an invalid format; false without a message when the
    // block size overflows 32 bits.
    virtual bool CreateImage(int width, int height, int format, int flags = 0, int imageCount = 1,
                             intptr_t nativeTexture = 0);
    virtual void ApplyWithMipmaps();
    virtual void ApplyWithoutMipmaps();
    // Rebuilds levels 1 on of every image from level 0 (uncompressed formats only).
    virtual void RegenerateMipmaps();

    // Pixel changes reach the device only through Apply. makeNoLongerReadable drops the pixels
    // after the upload for good (reloads then leave the device texture alone).
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);

    // Fills the view from the image's level nearest its size (decoding block formats): scaled
    // bilinearly, or copied unscaled with its edges extended. False without pixels.
    bool ExtractImage(ImageView& view, bool scale, int imageIndex) const;
    // Frees the pixel block and deletes both device textures.
    void ReleasePixels();

    int GetDataWidth() const { return m_Width; }
    int GetDataHeight() const { return m_Height; }
    int GetTextureFormat() const { return m_TextureFormat; }
    bool HasMipMap() const { return m_MipMap; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCreationFlags() const { return m_CreationFlags; }
    bool IsPowerOfTwo() const { return m_IsPowerOfTwo; }
    // Stored mip levels: the full chain with mipmaps, else 1.
    int CountDataMipmaps() const;

    // Bytes of one image with its chain; 0 once the pixels were dropped.
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    // Null when the texture keeps no pixels (or image is out of range).
    uint8_t* GetRawImageData(int image = 0);
    const uint8_t* GetRawImageData(int image = 0) const;
    // Bytes of every image together.
    size_t GetRawImageDataSize() const;
    // Byte offset of a mip level inside one image.
    size_t GetMipLevelOffset(int mip) const;
    // One level of one image of an uncompressed format as a view; false otherwise.
    bool GetWriteImageView(ImageView& view, int image, int mip);

    // ---- Pixel access and transforms (Texture2DPixels.cpp). They work on the pixel block only:
    // changes reach the device through Apply. Refusals are logged; reads then give white or false.
    // True when the pixel block is there; else logs why it is not.
    bool ValidatePixelAccess() const;
    // Level 0 of an image, coordinates wrapped or clamped by the wrap mode.
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    // A rectangle of one level; colors holds blockWidth x blockHeight entries, row by row.
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBAf* colors, int image = 0) const;
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors, int mip,
                   int image = 0);
    // A whole level of image 0 (block formats decoded); colors holds that level's width x height.
    bool GetPixels32(int mip, ColorRGBA32* colors) const;
    // Ignored unless colorCount is the level's width x height.
    void SetPixels32(int mip, const ColorRGBA32* colors, int colorCount);
    // Copies (x, y, width, height) of the current render target to (destX, destY) of level 0.
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flip,
                    bool rebuildMipmaps);
    // A new 0xCD-filled single image of an uncompressed format; the old texels go.
    bool Resize(int width, int height, int format, bool mipChain);
    // To DXT5 (formats with alpha) or DXT1, then uploaded; needs DXT support on the device.
    void Compress(bool highQuality);
    // Level 0 of image 0 as a PNG file (replaces out's contents).
    bool EncodeToPNG(dynamic_array<uint8_t>& out);

    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    // Before a re-creation takes the device away: an unreloadable texture, whose pixels exist only
    // there, reads its levels back so that the new device gets them (and drops them again after).
    // True when the pixels are in memory afterwards; logs when they could not be read back.
    bool ReadPixelsBackFromDevice();
    bool IsTextureUploaded() const { return m_TextureUploaded; }
    bool IsPaddedTextureUploaded() const { return m_PaddedTextureUploaded; }
    // How many times UploadImage sent the texture to the device.
    int GetUploadCount() const { return m_UploadCount; }

protected:
    // Whether the stored fields fit the stored bytes; kinds with stricter layouts (cube maps) add
    // their rules. A refused texture is left empty.
    virtual bool IsStoredImageConsistent(uint32_t storedBytes) const;
    // Before a refused texture's own error: what the kind says of such fields.
    virtual void ReportInconsistentStoredImage() const {}
    // For kinds that put the block on the device their own way.
    void MarkTextureUploaded()
    {
        m_TextureUploaded = true;
        ++m_UploadCount;
    }
    // After an upload of an unreadable texture: the block goes, the fields stay.
    void DropPixelsAfterUpload();
    // Every image converted to the device's size and an uncompressed format where the stored
    // one cannot go as it is (block formats below a block's size): an owned block for
    // FreeDeviceSizedImages, or null with the stored layout to be used as it is.
    uint8_t* CreateDeviceSizedImages(int& width, int& height, int& format, int& imageSize);
    void FreeDeviceSizedImages(uint8_t* block) const { FreeBlock(block); }

private:
    // A set of images handed to the device.
    struct TextureUploadImage
    {
        uint8_t* data = nullptr;
        int width = 0;
        int height = 0;
        int format = 0;
        int imageSize = 0;
        bool owned = false;
    };

    void ComputeDeviceSize();
    void ApplyRestrictedNPOTWrap();
    // After a read: refuses fields the block cannot hold (logs, drops the pixels).
    void CheckLoadedImage(uint32_t storedBytes);
    void PrepareUploadImages(TextureUploadImage& scaled, TextureUploadImage& padded);
    int UploadLevels(int width, int height) const;
    void FillPaddedLevel(uint8_t* destination, int image, int level, int width, int height, int format) const;
    void DeleteDeviceTextures();
    uint8_t* AllocateBlock(size_t bytes) const;
    void FreeBlock(uint8_t* block) const;

    uint8_t* m_ImageData = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = kTexFormatARGB32;
    int32_t m_CompleteImageSize = 0;
    TextureID m_PaddedTextureID = 0;
    int32_t m_ImageCount = 0;
    int32_t m_TextureDimension = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    int32_t m_CreationFlags = 0;
    bool m_MipMap = false;
    bool m_IsPowerOfTwo = true;
    bool m_TextureUploaded = false;
    bool m_PaddedTextureUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_IsUnreloadable = false;
    int m_UploadCount = 0;
};

// Whether the Texture2D block of a stored texture is plausible: a valid format, sides within
// 0..10000, a non-negative image count and at least imageCount x the chain's bytes.
bool IsStoredTexture2DConsistent(int width, int height, int format, bool mipMap, int imageCount, uint32_t storedBytes);

// Derived kinds transfer the Texture2D part first; its instances live in Texture2D.cpp.
extern template void Texture2D::Transfer(DirectWriter&);
extern template void Texture2D::Transfer(DirectReader&);
extern template void Texture2D::Transfer(DirectReaderSwapped&);
extern template void Texture2D::Transfer(ConvertingReader&);
extern template void Texture2D::Transfer(TypeTreeBuilder&);
extern template void Texture2D::Transfer(ReferenceRemapTransfer&);
