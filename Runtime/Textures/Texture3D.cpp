/*
 * Keeps a volume's texels in one heap block and hands that block to the device as a 3D texture.
 * InitVolume or a reading Transfer provides the block; pixel access and mip building then work on
 * it in memory, and changes reach the device only when UploadVolume runs, directly or through
 * Apply, PostLoad or ReuploadDeviceTexture. VolumeBytes is the shared measure behind allocation,
 * load checks and level offsets, so they agree on the layout. Releasing the device texture leaves
 * the block in place, and m_TextureUploaded records whether the device currently holds a copy.
 */
#include "Runtime/Textures/Texture3D.h"

#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Textures/TexelAccess.h"

KAVRA_IMPLEMENT_SERIALIZE(Texture3D)

namespace
{
// Volumes hold only the plain per-texel formats.
constexpr int kLastVolumeFormat = 9;

// A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4. Zero passes
// as well, and so does the lowest negative int, which the range check turns down.
bool IsVolumeSidePowerOfTwoOrZero(int x)
{
    return ((unsigned)x & ((unsigned)x - 1u)) == 0;
}

bool IsVolumeFormat(int format)
{
    return format <= kLastVolumeFormat && IsValidTextureFormat(format);
}

// The unsigned casts fold two tests into one: -1 becomes 4294967295 and fails the upper bound,
// while 0 passes.
bool AreVolumeSidesInRange(int width, int height, int depth)
{
    return (unsigned)width <= (unsigned)Texture3D::kMaxSide && (unsigned)height <= (unsigned)Texture3D::kMaxSide &&
           (unsigned)depth <= (unsigned)Texture3D::kMaxSide;
}

int LevelCount(int width, int height, int depth, bool mipMap)
{
    return mipMap ? GetMipLevelCount(width, height, depth) : 1;
}

// Must agree with GetLevelWidth, GetLevelHeight and GetLevelDepth, which size the access to a
// level. A side of 0 counts as 1, so a volume with empty sides still measures one texel.
int VolumeLevelSide(int side, int level)
{
    return side >> level > 0 ? side >> level : 1;
}

// Bytes of levels 0 .. levels - 1 (sides within range and a volume format).
uint64_t VolumeBytes(int width, int height, int depth, int format, int levels)
{
    // Summed in 64 bits because sides within range can pass 32: 1024 x 1024 x 1024 at 4 bytes is
    // 4294967296. A 4 x 4 x 4 volume at 4 bytes with mips takes 256 + 32 + 4 = 292.
    const uint64_t bpp = (uint64_t)GetBytesFromTextureFormat(format);
    uint64_t total = 0;
    for (int k = 0; k < levels; ++k)
        total += bpp * (uint64_t)VolumeLevelSide(width, k) * (uint64_t)VolumeLevelSide(height, k) * (uint64_t)VolumeLevelSide(depth, k);
    return total;
}
} // namespace

// Format and sides are checked first, which keeps VolumeBytes within its preconditions. Surplus
// stored bytes are accepted; only too few are refused.
bool IsStoredTexture3DConsistent(int width, int height, int depth, int format, bool mipMap, uint32_t storedBytes)
{
    if (!IsVolumeFormat(format) || !AreVolumeSidesInRange(width, height, depth))
        return false;
    return VolumeBytes(width, height, depth, format, LevelCount(width, height, depth, mipMap)) <= (uint64_t)storedBytes;
}

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
}

// The block and the device texture are separate resources, so each is released on its own.
Texture3D::~Texture3D()
{
    FreeBlock(m_VolumeData);
    m_VolumeData = nullptr;
    Texture3D::UnloadRuntimeData();
}

// Zero bytes are raised to one, so a null result can only mean that memory ran out. The caller
// must handle null and later give the block to FreeBlock.
uint8_t* Texture3D::AllocateBlock(size_t bytes) const
{
    return static_cast<uint8_t*>(MallocWithLabel(bytes > 0 ? bytes : 1, 32, kMemTexture,
                                                 kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

void Texture3D::FreeBlock(uint8_t* block) const
{
    if (block != nullptr)
        KAVRA_FREE(kMemTexture, block);
}

// Keeps m_TextureID, so a later upload can use the same ID, and clears the flag so that this
// upload is sent with its flag set.
void Texture3D::DeleteDeviceTexture()
{
    if (m_TextureUploaded && m_TextureID != 0)
        GetGfxDevice().DeleteTexture(m_TextureID);
    m_TextureUploaded = false;
}

// The device texture goes first, because deleting it needs the ID that the base class then
// releases.
bool Texture3D::UnloadRuntimeData()
{
    DeleteDeviceTexture();
    return Texture::ReleaseTextureID();
}

void Texture3D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

// In the other modes a texture without texels still reaches UploadVolume, which returns by itself.
void Texture3D::PostLoad(int32_t mode)
{
    if ((mode == kPostLoadDefault || mode == kPostLoadCreated) && m_VolumeData == nullptr)
        return;
    UploadVolume(false);
}

int Texture3D::GetGLMipCount() const
{
    return LevelCount(m_Width, m_Height, m_Depth, m_MipMap);
}

// Guards the size functions below against fields that were never checked, such as an unknown
// format or a negative side.
bool Texture3D::AreFieldsUsable() const
{
    return IsVolumeFormat(m_Format) && AreVolumeSidesInRange(m_Width, m_Height, m_Depth);
}

uint64_t Texture3D::GetLevelsByteSize() const
{
    return AreFieldsUsable() ? VolumeBytes(m_Width, m_Height, m_Depth, m_Format, GetGLMipCount()) : 0;
}

// A level starts where the levels before it end: for 4 x 4 x 4 at 4 bytes, level 1 is at 256 and
// level 2 at 288. Returns 0 for unusable fields.
size_t Texture3D::GetLevelOffset(int level) const
{
    return AreFieldsUsable() ? (size_t)VolumeBytes(m_Width, m_Height, m_Depth, m_Format, level) : 0;
}

// The argument is ignored. The texels stay in memory, which is what lets ReuploadDeviceTexture
// restore the device copy.
void Texture3D::ReleaseDeviceTexture(bool)
{
    DeleteDeviceTexture();
}

// Checks and allocates before it touches any member, which is how a failure leaves the old volume
// whole. It does not upload; the new texels reach the device with the next Apply or UploadVolume.
bool Texture3D::InitVolume(int width, int height, int depth, int format, bool mipMap)
{
    if (!IsVolumeSidePowerOfTwoOrZero(width) || !IsVolumeSidePowerOfTwoOrZero(height) || !IsVolumeSidePowerOfTwoOrZero(depth))
    {
        ErrorStringObject("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    if (!IsVolumeFormat(format))
    {
        ErrorStringObject("Invalid texture format for Texture3D", GetInstanceID());
        return false;
    }
    if (!AreVolumeSidesInRange(width, height, depth))
    {
        ErrorStringObject("Texture3D has out of range width / height / depth", GetInstanceID());
        return false;
    }
    const uint64_t total = VolumeBytes(width, height, depth, format, LevelCount(width, height, depth, mipMap));
    // One texel more than the levels need is allocated, and m_DataSize leaves it out: 256 bytes of
    // levels at 4 bytes a texel give a block of 260.
    const uint64_t slack = (uint64_t)GetBytesFromTextureFormat(format);
    // "m_DataSize" counts bytes in 32 bits.
    if (total + slack > UINT32_MAX)
    {
        ErrorStringObjectFormat(GetInstanceID(), "Texture3D of %d x %d x %d in format %d is too large", width, height,
                                depth, format);
        return false;
    }
    uint8_t* block = AllocateBlock((size_t)(total + slack));
    if (block == nullptr)
    {
        ErrorStringObject("Could not allocate memory for the texture's pixels", GetInstanceID());
        return false;
    }
    std::memset(block, 0xCD, (size_t)(total + slack));

    // The old block is freed only now that the new one exists, so both are in memory for a moment.
    FreeBlock(m_VolumeData);
    // The device copy has the old size and format, so it is dropped and the next upload starts
    // anew.
    DeleteDeviceTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipMap = mipMap;
    m_VolumeData = block;
    m_DataSize = (uint32_t)total;
    // A side of 0 gives 1 and avoids a division by zero.
    m_TexelSizeX = width > 0 ? 1.0f / (float)width : 1.0f;
    m_TexelSizeY = height > 0 ? 1.0f / (float)height : 1.0f;
    return true;
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kNotEditableMetaFlag);
    transfer.Transfer(m_Height, "m_Height", kNotEditableMetaFlag);
    transfer.Transfer(m_Depth, "m_Depth", kNotEditableMetaFlag);
    uint32_t format = (uint32_t)m_Format;
    transfer.Transfer(format, "m_Format", kNotEditableMetaFlag);
    m_Format = (int32_t)format;
    transfer.Transfer(m_MipMap, "m_MipMap", kNotEditableMetaFlag);
    transfer.Align();
    // On reading the stored byte count below replaces it.
    uint32_t dataSize = m_DataSize;
    transfer.Transfer(dataSize, "m_DataSize", kNotEditableMetaFlag);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");

    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Nothing to remap beyond the name.
    }
    else if (transfer.IsReading())
    {
        uint32_t stored = 0;
        transfer.TransferUntyped(stored, "image data", kHideInEditorMetaFlag);
        // The old block and device copy go before the check, so after a refusal neither can be
        // paired with the new fields.
        FreeBlock(m_VolumeData);
        m_VolumeData = nullptr;
        DeleteDeviceTexture();
        // The stored count becomes the block's size; the fields must fit inside it.
        if (!IsStoredTexture3DConsistent(m_Width, m_Height, m_Depth, m_Format, m_MipMap, stored))
        {
            // The stored bytes are still passed through the transfer, without a destination,
            // before the volume is emptied.
            transfer.TransferUntypedData(stored, nullptr);
            RefuseLoadedVolume(stored);
            return;
        }
        // Adds the same spare texel as InitVolume; the sum is made in size_t, so a stored count
        // near the 32-bit limit does not wrap where size_t is 64 bits.
        m_VolumeData = AllocateBlock((size_t)stored + (size_t)GetBytesFromTextureFormat(m_Format));
        if (m_VolumeData == nullptr)
        {
            ErrorStringObjectFormat(GetInstanceID(), "Texture3D '%s': could not allocate %u bytes for its texels",
                                    GetName(), stored);
            transfer.TransferUntypedData(stored, nullptr);
            RefuseLoadedVolume(0);
            return;
        }
        m_DataSize = stored;
        // Volume texels are stored in one byte order on every platform: never swapped.
        transfer.TransferUntypedData(stored, m_VolumeData);
        m_TexelSizeX = m_Width > 0 ? 1.0f / (float)m_Width : 1.0f;
        m_TexelSizeY = m_Height > 0 ? 1.0f / (float)m_Height : 1.0f;
    }
    else
    {
        // Without a block a count of 0 is written, so the byte count always matches the texels
        // that follow.
        uint32_t bytes = m_VolumeData != nullptr ? m_DataSize : 0;
        transfer.TransferUntyped(bytes, "image data", kHideInEditorMetaFlag);
        transfer.TransferUntypedData(bytes, m_VolumeData);
    }
}

// Expects the block to be gone already, as it is at both calls. The message comes first because it
// prints the refused fields that are then reset.
void Texture3D::RefuseLoadedVolume(uint32_t storedBytes)
{
    ErrorStringObjectFormat(GetInstanceID(),
                            "Texture3D '%s' is refused: %d x %d x %d, format %d%s do not fit its %u stored bytes "
                            "(or are out of range)",
                            GetName(), m_Width, m_Height, m_Depth, m_Format, m_MipMap ? " with mipmaps" : "",
                            storedBytes);
    // An empty volume: nothing later reads the unchecked fields.
    m_Width = 0;
    m_Height = 0;
    m_Depth = 0;
    m_Format = kTexFormatARGB32;
    m_MipMap = false;
    m_DataSize = 0;
    m_TexelSizeX = 1.0f;
    m_TexelSizeY = 1.0f;
}

bool Texture3D::ExtractImageInto(ImageView& view, int) const
{
    if (m_VolumeData == nullptr || !AreFieldsUsable())
        return false;
    const int bpp = GetBytesFromTextureFormat(m_Format);
    // Covers only width x height texels at the front of the block; later slices and levels lie
    // behind them and are not looked at.
    const ImageView slice(m_Width, m_Height, m_Width * bpp, m_Format, m_VolumeData);
    view.BlitImage(slice, kImageBlitBilinearScale);
    return true;
}

bool Texture3D::GetPixels(ColorRGBAf* out, int level) const
{
    // Tested before the data check, so a null out succeeds silently even on an empty volume.
    if (out == nullptr)
        return true;
    if (m_VolumeData == nullptr)
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return false;
    }
    if (level < 0 || level >= GetGLMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    // The slices of a level read as one image of width x (height x depth) texels.
    const int w = GetLevelWidth(level), rows = GetLevelHeight(level) * GetLevelDepth(level);
    return ReadTexelBlock(m_VolumeData + GetLevelOffset(level), w, rows, m_Format, 0, 0, w, rows, out);
}

// Writes memory only. Neither the lower levels nor the device copy follow until Apply(true) is
// called.
void Texture3D::SetPixels(int count, const ColorRGBAf* colors, int level)
{
    if (count == 0 || colors == nullptr)
        return;
    if (m_VolumeData == nullptr)
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return;
    }
    if (level < 0 || level >= GetGLMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return;
    }
    const int w = GetLevelWidth(level), rows = GetLevelHeight(level) * GetLevelDepth(level);
    WriteTexelBlock(m_VolumeData + GetLevelOffset(level), w, rows, m_Format, 0, 0, w, rows, count, colors);
}

void Texture3D::RegenerateMipmaps()
{
    if (!m_MipMap || m_VolumeData == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Built in place, which relies on the block having room for the whole chain; InitVolume and
    // the check on loading both measure it with the mip flag.
    BuildMipChain(m_VolumeData, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::Apply(bool updateMipmaps)
{
    // The chain must be rebuilt before the upload, or the device would receive the old lower
    // levels.
    if (updateMipmaps)
        RegenerateMipmaps();
    UploadVolume(false);
}

void Texture3D::UploadVolume(bool fullUpload)
{
    if (!GetGraphicsCaps().supports3DTextures)
        return;
    // An empty or refused volume has nothing to show.
    if (m_VolumeData == nullptr || m_Width == 0 || m_Height == 0 || m_Depth == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Released earlier (the release step): a fresh ID.
    if (m_TextureID == 0)
        m_TextureID = device.CreateTextureID();
    // Set when the caller asks for a full upload or when the device holds no copy, as after
    // InitVolume or a release.
    const uint32_t flags = fullUpload || !m_TextureUploaded ? 1u : 0u;
    device.UploadTexture3D(m_TextureID, m_VolumeData, m_DataSize, m_Width, m_Height, m_Depth, m_Format,
                           GetGLMipCount(), flags);
    TextureIDRegistry::Insert(m_TextureID, this);
    ApplySamplerSettings();
    // From here on DeleteDeviceTexture has something to delete; before this line it would leave
    // the ID's texture alone.
    m_TextureUploaded = true;
    ++m_UploadCount;
}
