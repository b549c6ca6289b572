#pragma once
// A volume texture: width x height x depth texels of a plain format (1-9) with an optional mip chain,
// kept in memory (always readable) and uploaded to the device as a 3D texture. Levels lie back to
// back, each slice after slice, row after row.
#include <cstddef>
#include <cstdint>

#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Textures/Texture.h"

class Texture3D : public Texture
{
    KAVRA_DECLARE_OBJECT_CLASS(Texture3D, Texture)
    KAVRA_DECLARE_SERIALIZE(Texture3D)

public:
    // Largest side InitVolume accepts.
    static constexpr int kMaxSide = 1024;

    // Also usable as a plain value (no instance ID).
    explicit Texture3D(MemoryLabel label = kMemTexture, ObjectCreationMode mode = kCreateObjectDefault);
    ~Texture3D() override;
    Texture3D(const Texture3D&) = delete;
    Texture3D& operator=(const Texture3D&) = delete;

    // The release step: the device texture, then the base's release.
    bool UnloadRuntimeData() override;
    // Uploads unless an object made at run time (modes 0 and 4) has no texels.
    void PostLoad(int32_t mode) override;
    void Reset() override;
    int32_t GetRuntimeMemorySize() const override
    {
        return m_DataSize > (uint32_t)INT32_MAX ? INT32_MAX : (int32_t)m_DataSize;
    }

    int GetTextureDimension() const override { return kTexDimension3D; }
    // The first slice of level 0, scaled bilinearly into the view; false without texels.
    bool ExtractImageInto(ImageView& view, int imageIndex) const override;
    int GetImageWidth() const override { return m_Width; }
    int GetImageHeight() const override { return m_Height; }
    bool IsMipmapped() const override { return m_MipMap; }
    // The levels of width, height and depth with a mip chain, else 1.
    int GetGLMipCount() const override;
    void ReleaseDeviceTexture(bool force) override;
    void ReuploadDeviceTexture() override { UploadVolume(true); }

    // A new 0xCD-filled volume. Logs and returns false, the texture unchanged, for sides that are not
    // powers of two, a format other than 1-9, sides above kMaxSide, or more than 4 GB of texels.
    bool InitVolume(int width, int height, int depth, int format, bool mipMap);

    // Every texel of a level, slice after slice (level width x height x depth colours). Null out:
    // true, nothing read.
    bool GetPixels(ColorRGBAf* out, int level) const;
    // count must cover the level; a count of 0 or no colours does nothing.
    void SetPixels(int count, const ColorRGBAf* colors, int level);
    // Mip chain rebuilt when asked, then the upload.
    void Apply(bool updateMipmaps);
    // Levels 1 on from level 0, slices averaged in pairs.
    void RegenerateMipmaps();
    // Nothing when the device has no volume textures; the master texture limit does not apply.
    void UploadVolume(bool fullUpload);

    int GetDepth() const { return m_Depth; }
    int GetFormat() const { return m_Format; }
    uint8_t* GetVolumeData() { return m_VolumeData; }
    const uint8_t* GetVolumeData() const { return m_VolumeData; }
    // Bytes of the block (the stored count for textures read from a file).
    uint32_t GetDataSize() const { return m_DataSize; }
    // Bytes the levels take by the fields (at most GetDataSize()).
    uint64_t GetLevelsByteSize() const;
    // Byte offset of a level inside the block.
    size_t GetLevelOffset(int level) const;
    int GetLevelWidth(int level) const { return m_Width >> level > 0 ? m_Width >> level : 1; }
    int GetLevelHeight(int level) const { return m_Height >> level > 0 ? m_Height >> level : 1; }
    int GetLevelDepth(int level) const { return m_Depth >> level > 0 ? m_Depth >> level : 1; }
    bool IsTextureUploaded() const { return m_TextureUploaded; }
    // How many times UploadVolume sent the texture to the device.
    int GetUploadCount() const { return m_UploadCount; }

private:
    void DeleteDeviceTexture();
    uint8_t* AllocateBlock(size_t bytes) const;
    void FreeBlock(uint8_t* block) const;
    // Level bytes and offsets need a checked texture: sides in 0..kMaxSide and a plain format.
    bool AreFieldsUsable() const;
    // After a read whose fields the stored bytes cannot hold: logs, leaves the texture empty.
    void RefuseLoadedVolume(uint32_t storedBytes);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = kTexFormatARGB32;
    uint8_t* m_VolumeData = nullptr;
    uint32_t m_DataSize = 0;
    bool m_MipMap = false;
    bool m_TextureUploaded = false;
    int m_UploadCount = 0;
};

// Whether a stored volume is plausible: a plain format (1-9), sides within 0..1024 and at least the
// bytes its levels take.
bool IsStoredTexture3DConsistent(int width, int height, int depth, int format, bool mipMap, uint32_t storedBytes);
