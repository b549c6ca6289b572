/*
 * Declares the texture's state in two groups: values stored with the asset and values that exist
 * only while running. The output's identity is one 64-bit number whose high half names the output
 * inside its package and stays fixed, while linking rewrites the low half. The material is known
 * both by a stored ID and by a raw pointer, which the material must clear through ForgetMaterial.
 * The uploaded fields describe what is on the device, and the baked parameters describe the bytes
 * in m_BakedData; the two can differ.
 */
#pragma once
// One output texture of a procedural material: a one-texel placeholder until the generation
// service hands it a generated result or its stored baked pixels are uploaded; it knows its
// material and the kit output it stands for, and may keep a readable copy of its pixels.
#include <cstdint>

#include "ProceduralKit/ProceduralKit.h"
#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;
class ColorRGBA32;

// Describes the pixels in m_BakedData. A width of 0 means there is no description, which
// HasReadableCopy and ReuploadDeviceTexture both test.
struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = 60;

    static const char* GetTypeString() { return "TextureParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// Bytes of levels 0 to mipCount (mipCount + 1 levels, each half the one above, at least 1) of a
// texture format, in 64 bits.
uint64_t GetProceduralOutputByteSize(int32_t width, int32_t height, int32_t mipCount, int32_t format);
// Bytes of levels 0 to mipCount - 1.
uint64_t GetMipChainByteSize(int32_t width, int32_t height, int32_t mipCount, int32_t format);
// floor(log2(max(width, height, 1))) + 1.
int32_t GetFullMipChainCount(int32_t width, int32_t height);

class ProceduralTexture : public Texture
{
    KAVRA_DECLARE_OBJECT_CLASS(ProceduralTexture, Texture)
    KAVRA_DECLARE_SERIALIZE(ProceduralTexture)

public:
    // What the device currently shows. PostLoad relies on it to avoid replacing a generated result
    // with stored pixels.
    enum UploadState
    {
        kUploadNothing = 0,
        kUploadPlaceholder = 1,
        kUploadBaked = 3,
        kUploadGenerated = 4,
    };
    enum Flags
    {
        // Set while m_TextureID has a device texture behind it; deletion does nothing without it.
        kFlagDeviceTexture = 2,
        // Set by CreateForMaterial and cleared once the first upload with a material has
        // redirected the slots.
        kFlagRetargetMaterial = 4,
    };

    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    void PostLoad(int32_t mode) override;
    void PostLoadThreaded() override;

    int GetTextureDimension() const override { return kTexDimension2D; }
    bool ExtractImageInto(ImageView&, int) const override { return false; }
    // Size and level count come from the last real upload, so they are 0 until stored or generated
    // pixels have gone up.
    int GetImageWidth() const override { return m_UploadedWidth; }
    int GetImageHeight() const override { return m_UploadedHeight; }
    bool IsMipmapped() const override { return m_UploadedMipCount != 1; }
    int GetGLMipCount() const override { return m_UploadedMipCount; }
    void ReleaseDeviceTexture(bool force) override;
    void ReuploadDeviceTexture() override;

    // The generation service's upload of one result (the record's mip count is completed).
    void UploadGeneratedOutput(SubstanceTexture& result);
    static ProceduralTexture* CreateForMaterial(ProceduralTexture& source, ProceduralMaterial& material);
    // At most count colours of the readable copy (count: the caller's array length).
    bool GetPixels32(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ColorRGBA32* colors, uint64_t count);

    // Replaces the low half only: 0x0000000500000007 with uid 9 becomes 0x0000000500000009, and
    // GetPackageUID still returns 5. That fixed half lets a new link pass start again from the
    // package's own number.
    void SetOutputUID(uint32_t uid) { m_SubstanceTextureUID = (m_SubstanceTextureUID & 0xFFFFFFFF00000000ull) | uid; }
    uint32_t GetOutputUID() const { return (uint32_t)m_SubstanceTextureUID; }
    uint32_t GetPackageUID() const { return (uint32_t)(m_SubstanceTextureUID >> 32); }
    uint64_t GetSubstanceTextureUID() const { return m_SubstanceTextureUID; }
    void SetSubstanceTextureUID(uint64_t uid) { m_SubstanceTextureUID = uid; }
    uint32_t GetSourceUID() const { return m_SourceUID; }
    void SetSourceUID(uint32_t uid) { m_SourceUID = uid; }
    bool GetDependsOnInputs() const { return m_DependsOnInputs; }
    void SetDependsOnInputs(bool depends) { m_DependsOnInputs = depends; }

    // The first material wins; a later call changes nothing until ForgetMaterial has cleared the
    // pointer.
    void SetMaterial(ProceduralMaterial* material)
    {
        if (m_Material == nullptr)
            m_Material = material;
    }
    ProceduralMaterial* GetMaterial() const { return m_Material; }
    // Clears the pointer only if it is this material, so a material going away cannot detach a
    // texture that belongs to another.
    void ForgetMaterial(ProceduralMaterial* material)
    {
        if (m_Material == material)
            m_Material = nullptr;
    }
    int32_t GetMaterialInstanceID() const { return m_SubstanceMaterial.GetInstanceID(); }
    void SetMaterialInstanceID(int32_t instanceID) { m_SubstanceMaterial.SetInstanceID(instanceID); }
    void ResetUploadedSize();
    // Both tests are needed: the description outlives the bytes after UploadBaked, which clears
    // only the data.
    bool HasReadableCopy() const { return m_BakedParameters.width != 0 && !m_BakedData.empty(); }

    int32_t GetType() const { return m_Type; }
    void SetType(int32_t type) { m_Type = type; }
    int32_t GetAlphaSource() const { return m_AlphaSource; }
    void SetAlphaSource(int32_t source) { m_AlphaSource = source; }
    int32_t GetFormat() const { return m_Format; }
    // Anything but 1 is stored as 0, and the device format is updated with it.
    void SetFormat(int32_t format);
    int32_t GetTextureFormat() const { return m_TextureFormat; }
    int32_t GetUploadState() const { return m_UploadState; }
    int32_t GetUploadedMipCount() const { return m_UploadedMipCount; }
    int32_t GetUploadedFormat() const { return m_UploadedFormat; }
    int32_t GetFlags() const { return m_Flags; }
    const dynamic_array<uint8_t>& GetBakedData() const { return m_BakedData; }
    dynamic_array<uint8_t>& GetBakedData() { return m_BakedData; }
    TextureParameters& GetBakedParameters() { return m_BakedParameters; }
    TextureID GetTemplateTextureID() const { return m_TemplateTextureID; }
    // How often the device texture was created anew and replaced in place (tests).
    int32_t GetCreateCount() const { return m_CreateCount; }
    int32_t GetReplaceCount() const { return m_ReplaceCount; }

private:
    void DeleteDeviceTexture();
    void UploadPlaceholder();
    void UploadBaked();

    // The stored reference, valid even while the material is not loaded; m_Material below is the
    // direct pointer and may be null.
    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Material = nullptr;
    uint64_t m_SubstanceTextureUID = 0;
    // The output's UID as it was before ShuffleOutputs replaced it with that of the rearranged
    // copy; the linker selects by it.
    uint32_t m_SourceUID = 0;
    // Set when some input alters this output or the one its alpha is taken from; ShuffleOutputs
    // recomputes it on each pass.
    bool m_DependsOnInputs = false;
    int32_t m_Type = 0;
    int32_t m_AlphaSource = 0;
    int32_t m_Flags = 0;
    int32_t m_UploadState = kUploadNothing;
    int32_t m_Format = 0;
    // Derived from m_Format through GetProceduralTextureFormat and not transferred.
    int32_t m_TextureFormat = 12;
    int32_t m_UploadedWidth = 0;
    int32_t m_UploadedHeight = 0;
    int32_t m_UploadedMipCount = 0;
    int32_t m_UploadedFormat = 60;
    // Filled by loading or by a generated upload to a readable material, and emptied once
    // UploadBaked has sent it to the device.
    dynamic_array<uint8_t> m_BakedData;
    TextureParameters m_BakedParameters;
    TextureID m_TemplateTextureID;
    int32_t m_CreateCount = 0;
    int32_t m_ReplaceCount = 0;
};
