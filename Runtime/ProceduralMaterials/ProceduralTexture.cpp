/*
 * Moves a texture's pixels to the device in one of three forms: a one-texel placeholder, pixels
 * stored with the asset, or a result from the generation service. PostLoad picks between the first
 * two, and UploadGeneratedOutput later replaces either. m_UploadState records which form is live,
 * and the uploaded size, level count and format decide whether the next result can overwrite the
 * device texture in place. m_BakedData doubles as the upload source for stored pixels and as the
 * readable copy GetPixels32 reads. m_TextureFormat is never stored: it is derived from m_Format,
 * so it must be refreshed after each load.
 */
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/ConvertingReader.h"

KAVRA_IMPLEMENT_SERIALIZE(ProceduralTexture)

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The material reference comes ahead of the early return because a remap pass has to see it;
    // the plain values after it hold no references.
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    transfer.Transfer(m_Format, "Format");
    // Stored data may hold any integer here, but the rest of the class knows just 0 and 1, so
    // anything else is read as 0.
    if (transfer.IsReading() && m_Format != 0 && m_Format != 1)
        m_Format = 0;
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    // The byte array can have any length, so the stream is aligned again before the integers that
    // follow.
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}

// Counts the halvings until the larger side reaches zero: 640 by 480 goes 640, 320, 160, 80, 40,
// 20, 10, 5, 2, 1, which is 10 levels. Zero or negative sizes count as 1 and give one level.
int32_t GetFullMipChainCount(int32_t width, int32_t height)
{
    int32_t m = std::max({width, height, 1});
    int32_t levels = 0;
    while (m > 0)
    {
        ++levels;
        m >>= 1;
    }
    return levels;
}

// Sides stop shrinking at 1, so levels past the end of the chain still add bytes. For a 4 by 2
// texture at four bytes a texel, three levels take 32 + 8 + 4 = 44 bytes and a fourth adds 4 more.
// A negative size from CalculateImageSize adds nothing, and a mipCount of 0 gives 0.
uint64_t GetMipChainByteSize(int32_t width, int32_t height, int32_t mipCount, int32_t format)
{
    uint64_t total = 0;
    int32_t w = std::max(width, 1), h = std::max(height, 1);
    for (int32_t level = 0; level < mipCount; ++level)
    {
        total += (uint64_t)std::max(CalculateImageSize(w, h, format), 0);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return total;
}

// For 4 by 4 at four bytes a texel and a mipCount of 3 this is 64 + 16 + 4 + 4 = 88 bytes: the 1
// by 1 level is counted twice.
uint64_t GetProceduralOutputByteSize(int32_t width, int32_t height, int32_t mipCount, int32_t format)
{
    return GetMipChainByteSize(width, height, mipCount + 1, format);
}

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode)
    : Super(label, mode), m_BakedData(kMemTexture)
{
}

ProceduralTexture::~ProceduralTexture()
{
    // The pointer may not have been set even though the stored ID names a live material. The
    // lookup does not load, so destroying a texture cannot pull its material in from disk.
    if (m_Material == nullptr)
        m_Material = dynamic_cast<ProceduralMaterial*>(Object::IDToPointerNoLoad(m_SubstanceMaterial.GetInstanceID()));
    // The service's wait runs under whatever lock the caller holds (a registered object goes with the
    // object-creation lock held, one made on the stack with none): the worker never takes that
    // lock, so releasing it here is not needed, and a release by a thread that does not hold it
    // would be wrong.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ForgetTexture(this);
    // The material lists this texture by raw pointer, so it has to drop the entry before the
    // memory goes.
    if (m_Material != nullptr)
        m_Material->ForgetTexturePointer(this);
    DeleteDeviceTexture();
}

void ProceduralTexture::SetFormat(int32_t format)
{
    m_Format = format == 1 ? 1 : 0;
    m_TextureFormat = GetProceduralTextureFormat(m_Format);
}

void ProceduralTexture::PostLoadThreaded()
{
    Super::PostLoadThreaded();
    // Only m_Format is transferred, so the device format has to be worked out again after each
    // read.
    m_TextureFormat = GetProceduralTextureFormat(m_Format);
}

// Makes sure the texture has something on the device once it is loaded. A generated result is left
// alone: stored pixels replace only nothing or a placeholder, and a placeholder is made only when
// there is nothing at all.
void ProceduralTexture::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    // Bit 2 of mode suppresses loading the material. CreateForMaterial passes 4, which leaves that
    // bit clear, so there the stored ID decides.
    if ((mode & 2) == 0)
    {
        const int32_t id = m_SubstanceMaterial.GetInstanceID();
        if (id != 0 && Object::IDToPointerNoLoad(id) == nullptr)
            ReadObjectFromAssetFiles(id);
    }
    if (HasReadableCopy())
    {
        if (m_UploadState == kUploadNothing || m_UploadState == kUploadPlaceholder)
            UploadBaked();
    }
    else if (m_UploadState == kUploadNothing)
        UploadPlaceholder();
    // Repeated here because CreateForMaterial calls PostLoad directly, without PostLoadThreaded.
    m_TextureFormat = GetProceduralTextureFormat(m_Format);
}

// The flag, not the texture ID, says whether a device texture exists, so calling this twice is
// harmless. The uploaded size and format stay as they were.
void ProceduralTexture::DeleteDeviceTexture()
{
    if ((m_Flags & kFlagDeviceTexture) == 0)
        return;
    GetGfxDevice().DeleteTexture(m_TextureID);
    m_Flags &= ~kFlagDeviceTexture;
    m_UploadState = kUploadNothing;
}

// Leaves the uploaded size fields alone, so a new texture reports a width of 0 while its
// placeholder is shown.
void ProceduralTexture::UploadPlaceholder()
{
    DeleteDeviceTexture();
    static const uint8_t kPlaceholder[4] = {0xFF, 0x00, 0x00, 0xFF};
    GetGfxDevice().UploadTexture2D(m_TextureID, kTexDimension2D, kPlaceholder, sizeof(kPlaceholder), 1, 1,
                                   kTexFormatARGB32, 1, 1, 0, m_LightmapFormat, 0);
    ++m_CreateCount;
    TextureIDRegistry::Insert(m_TextureID, this);
    m_Flags |= kFlagDeviceTexture;
    m_UploadState = kUploadPlaceholder;
    m_TextureSettings.Apply(m_TextureID, kTexDimension2D, false, 0);
}

// Stored pixels reach the device only when they cover every level their description names; a
// readable copy holds level 0 alone and goes up as one level.
void ProceduralTexture::UploadBaked()
{
    const TextureParameters& p = m_BakedParameters;
    const uint64_t size = m_BakedData.size();
    int32_t levels = p.mipLevels;
    // The bounds are checked before any size is computed. At 16384 by 16384 and four bytes a
    // texel, level 0 takes 1,073,741,824 bytes, which still fits a signed 32-bit size.
    bool valid = p.width > 0 && p.height > 0 && p.width <= 16384 && p.height <= 16384 && p.mipLevels >= 1 &&
                 p.mipLevels <= GetFullMipChainCount(p.width, p.height) + 1 &&
                 IsValidTextureFormat(p.textureFormat);
    // A 4 by 4 texture at four bytes a texel with 3 levels needs 64 + 16 + 4 = 84 bytes. With 64
    // bytes stored it goes up as one level; with 60 it is rejected.
    if (valid && size < GetMipChainByteSize(p.width, p.height, levels, p.textureFormat))
    {
        levels = 1;
        valid = size >= GetMipChainByteSize(p.width, p.height, 1, p.textureFormat) &&
                GetMipChainByteSize(p.width, p.height, 1, p.textureFormat) > 0;
    }
    if (!valid)
    {
        ErrorStringObject("Procedural texture: the stored pixels do not match their description; the placeholder is shown",
                          GetInstanceID());
        m_BakedData.clear();
        // Width 0 marks that there is no description, so ReuploadDeviceTexture will not try these
        // pixels again.
        m_BakedParameters = TextureParameters();
        UploadPlaceholder();
        return;
    }
    DeleteDeviceTexture();
    const int32_t colorSpace = GetActiveSRGBFlag();
    const uint64_t bytes = GetMipChainByteSize(p.width, p.height, levels, p.textureFormat);
    GetGfxDevice().UploadTexture2D(m_TextureID, kTexDimension2D, m_BakedData.data(), (size_t)bytes, p.width, p.height,
                                   p.textureFormat, levels, 1, 0, m_LightmapFormat, colorSpace);
    ++m_CreateCount;
    TextureIDRegistry::Insert(m_TextureID, this);
    m_Flags |= kFlagDeviceTexture;
    m_UploadState = kUploadBaked;
    m_TextureSettings.Apply(m_TextureID, kTexDimension2D, levels != 1, colorSpace);
    m_UploadedWidth = p.width;
    m_UploadedHeight = p.height;
    m_UploadedMipCount = levels;
    m_UploadedFormat = p.textureFormat;
    // The bytes are dropped once they are on the device, but the description stays: its nonzero
    // width is what lets ReuploadDeviceTexture read them from disk again.
    m_BakedData.clear();
}

// Uploads one result, either over the existing device texture or into a new one, then refreshes
// the readable copy and, once, the material's texture slots. The texture settings are applied
// last, when the level count is final.
void ProceduralTexture::UploadGeneratedOutput(SubstanceTexture& result)
{
    int32_t m = result.mipmapCount;
    // A count of 0 asks for the full chain. It is written back into the record because the
    // settings call at the end reads it there.
    if (m == 0)
    {
        m = GetFullMipChainCount(result.level0Width, result.level0Height);
        result.mipmapCount = (uint8_t)m;
    }
    const int32_t width = result.level0Width, height = result.level0Height;
    // Overwriting needs the same size, level count and format as the last upload; any difference
    // deletes the old device texture first.
    const bool inPlace = (m_Flags & kFlagDeviceTexture) != 0 && width == m_UploadedWidth && height == m_UploadedHeight &&
                         m == m_UploadedMipCount && m_TextureFormat == m_UploadedFormat;
    if (!inPlace)
        DeleteDeviceTexture();
    const int32_t colorSpace = GetActiveSRGBFlag();
    const uint64_t bytes = result.buffer != nullptr ? GetProceduralOutputByteSize(width, height, m, m_TextureFormat) : 0;
    // The limit is held to m - 1 so that at least the smallest level is uploaded: with 5 levels
    // and a limit of 7, 4 are skipped.
    const int32_t skip = std::max(0, std::min(Texture::GetMasterTextureLimit(), m - 1));
    GetGfxDevice().UploadTexture2D(m_TextureID, kTexDimension2D, result.buffer, (size_t)bytes, width, height,
                                   m_TextureFormat, m, inPlace ? 0 : 1, skip, m_LightmapFormat, colorSpace);
    if (inPlace)
        ++m_ReplaceCount;
    else
        ++m_CreateCount;
    TextureIDRegistry::Insert(m_TextureID, this);
    m_Flags |= kFlagDeviceTexture;
    m_UploadedWidth = width;
    m_UploadedHeight = height;
    m_UploadedMipCount = m;
    m_UploadedFormat = m_TextureFormat;
    if (m_Material != nullptr && (m_Material->GetFlags() & kProceduralReadable) != 0 &&
        (m_TextureFormat == kTexFormatRGBA32 || m_TextureFormat == kTexFormatARGB32) && result.buffer != nullptr)
    {
        // Only level 0 is kept, 262,144 bytes for 256 by 256, while mipLevels below records the
        // whole chain. UploadBaked copes with that mismatch by falling back to one level.
        const size_t level0 = (size_t)width * height * 4;
        m_BakedData.resize_uninitialized(level0);
        std::memcpy(m_BakedData.data(), result.buffer, level0);
        m_BakedParameters.width = width;
        m_BakedParameters.height = height;
        m_BakedParameters.mipLevels = m;
        m_BakedParameters.textureFormat = m_TextureFormat;
    }
    // Runs on the first upload after CreateForMaterial. Material slots that still show the source
    // texture, found by its device ID, are pointed at this one, and the flag is then cleared so
    // later uploads skip the search. Without a material the flag stays set for a later upload.
    if ((m_Flags & kFlagRetargetMaterial) != 0 && m_Material != nullptr)
    {
        m_Material->BuildProperties();
        // Names are gathered first so that SetTexture is not called while the map is being walked.
        std::vector<FastPropertyName> retarget;
        for (const auto& entry : m_Material->GetSavedProperties().m_TexEnvs)
        {
            const Texture* t = dynamic_cast<const Texture*>(Object::IDToPointerNoLoad(entry.second.m_Texture));
            if (t != nullptr && t->GetTextureID() == m_TemplateTextureID)
                retarget.push_back(entry.first);
        }
        for (FastPropertyName name : retarget)
            m_Material->SetTexture(name, this);
        m_Flags &= ~kFlagRetargetMaterial;
    }
    m_TextureSettings.Apply(m_TextureID, kTexDimension2D, result.mipmapCount != 1, colorSpace);
    m_UploadState = kUploadGenerated;
}

void ProceduralTexture::ReleaseDeviceTexture(bool)
{
    DeleteDeviceTexture();
}

// Width 0 means there are no stored pixels to bring back. Otherwise bytes still in memory are
// used, and if UploadBaked has already dropped them the object is read from disk again.
void ProceduralTexture::ReuploadDeviceTexture()
{
    if (m_BakedParameters.width == 0)
        return;
    if (!m_BakedData.empty())
        UploadBaked();
    else
        GetAssetFileManager().ReloadFromDisk(this);
}

// With a width of 0 recorded, the next generated result of real size cannot match and is uploaded
// as a new device texture.
void ProceduralTexture::ResetUploadedSize()
{
    m_UploadedWidth = 0;
    m_UploadedHeight = 0;
    m_UploadedMipCount = 0;
    m_UploadedFormat = 60;
}

ProceduralTexture* ProceduralTexture::CreateForMaterial(ProceduralTexture& source, ProceduralMaterial& material)
{
    ProceduralTexture* texture = static_cast<ProceduralTexture*>(
        Object::AllocateAndAssignInstanceID(ProceduralTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    // Called before the source's values are copied in; a fresh object has no readable copy, so
    // this gives it a placeholder to show until its first result.
    texture->PostLoad(4);
    texture->m_SubstanceMaterial = PPtr<ProceduralMaterial>(&material);
    texture->m_Material = &material;
    texture->m_SubstanceTextureUID = source.m_SubstanceTextureUID;
    texture->m_Type = source.m_Type;
    texture->m_AlphaSource = source.m_AlphaSource;
    texture->m_Format = source.m_Format;
    texture->m_TextureFormat = source.m_TextureFormat;
    // Remembered so that the first generated upload can find which of the material's slots show
    // the source.
    texture->m_TemplateTextureID = source.GetTextureID();
    texture->SetName(source.GetName());
    texture->m_Flags |= kFlagRetargetMaterial;
    texture->SetLightmapFormat(source.GetLightmapFormat());
    return texture;
}

// Ignores the requested rectangle and copies from the first texel on. A wrong format or a material
// that is not readable logs a warning; the other refusals return false silently.
bool ProceduralTexture::GetPixels32(int32_t, int32_t, int32_t, int32_t, ColorRGBA32* colors, uint64_t count)
{
    const char* name = m_Material != nullptr ? m_Material->GetName() : "";
    if (m_Format != 1)
    {
        WarningStringObjectFormat(GetInstanceID(), "Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", name);
        return false;
    }
    if (m_Material == nullptr || (m_Material->GetFlags() & kProceduralReadable) == 0)
    {
        WarningStringObjectFormat(GetInstanceID(), "The isReadable property of Substance %s should be set to true in order to use GetPixels32 on its texture outputs.", name);
        return false;
    }
    const TextureParameters& p = m_BakedParameters;
    if (m_BakedData.empty() || (p.textureFormat != kTexFormatRGBA32 && p.textureFormat != kTexFormatARGB32) ||
        p.width <= 0 || p.height <= 0 || colors == nullptr)
        return false;
    // The copy is written whole when the array holds it, else the rows that fit (never past the
    // array's count).
    const uint64_t texels = (uint64_t)p.width * (uint64_t)p.height;
    // Both blits below read up to width * height * 4 bytes, so a shorter copy is refused here.
    if ((uint64_t)m_BakedData.size() < texels * 4)
        return false;
    // For a 4 by 4 copy and count 10, this gives 2 whole rows (8 colours) and the remainder below
    // gives 2 more. With count 20 all 4 rows are copied and the remainder is 0.
    const uint64_t rows = std::min<uint64_t>((uint64_t)p.height, count / (uint64_t)p.width);
    if (rows > 0)
    {
        ImageView source(p.width, (int)rows, p.width * 4, p.textureFormat, m_BakedData.data());
        ImageView target(p.width, (int)rows, p.width * 4, kTexFormatRGBA32, colors);
        target.BlitImage(source);
    }
    // A partial row for an array shorter than one row of the copy.
    const uint64_t rest = std::min<uint64_t>(count - rows * (uint64_t)p.width, rows < (uint64_t)p.height ? (uint64_t)p.width : 0);
    if (rest > 0)
    {
        ImageView source((int)rest, 1, p.width * 4, p.textureFormat, m_BakedData.data() + rows * p.width * 4);
        ImageView target((int)rest, 1, (int)rest * 4, kTexFormatRGBA32, colors + rows * p.width);
        target.BlitImage(source);
    }
    return true;
}
