/*
 * Keeps a 2D texture's pixels in one CPU block, image after image with the mip chain inside each,
 * and turns it into one or two device textures. CreateImage or a reading Transfer sets the fields
 * and the block. UploadImage lets PrepareUploadImages borrow that block or build a scaled and a
 * padded copy, sends them under m_TextureID and m_PaddedTextureID, and then frees the pixels of
 * unreadable textures. The offset arithmetic relies on size, format, mip flag and
 * m_CompleteImageSize agreeing, so loading checks the fields before it allocates.
 */
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>

#include <climits>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Textures/TextureBlockCodec.h"

KAVRA_IMPLEMENT_SERIALIZE(Texture2D)

namespace
{
constexpr int kNPOTRestricted = 1;

// Applies to created and to loaded textures. A 10000 x 10000 RGBA32 level takes 400,000,000 bytes,
// which still fits an int.
constexpr int kMaxTextureSide = 10000;

bool IsPowerOfTwoOrZero(int x)
{
    // Clearing the lowest set bit leaves nothing for a power of two: 64 & 63 is 0, while 96 & 95
    // is 64. Zero passes, so an empty side does not count as NPOT.
    return (x & (x - 1)) == 0;
}

int NextPowerOfTwo(int x)
{
    int p = 1;
    // Stopping at 1 << 30 keeps the shift from overflowing. 100 gives 128; 0 and 1 both give 1.
    while (p < x && p < (1 << 30))
        p <<= 1;
    return p;
}

// floor(log2) of the next power of two.
int PowerOfTwoExponent(int x)
{
    int e = 0;
    // Rounds up: 64 gives 6 and 100 gives 7, so sizes are compared by the power of two that holds
    // them.
    while ((1 << e) < x && e < 30)
        ++e;
    return e;
}

// The size the device gets for one side in a format.
int DeviceSide(int side, int format, bool mipMap)
{
    // The block multiple is applied first, then the power of two. With a multiple of 4, a side of
    // 130 becomes 132, and 256 where NPOT sizes are refused.
    const int multiple = GetTextureSizeMultiple(format);
    if (multiple > 1 && side % multiple != 0)
        side += multiple - side % multiple;
    if (!IsNPOTTextureAllowed(mipMap))
        side = NextPowerOfTwo(side);
    return side;
}

int ImageBytes(int width, int height, int format, bool mipMap)
{
    // The bytes of one image: the whole mip chain or just the top level. Multiply by the image
    // count for the block.
    return mipMap ? GetMipChainSize(width, height, format) : CalculateImageSize(width, height, format);
}

// Decodes one block-compressed level to RGBA32 (width x height texels); false for formats without a decoder.
bool DecodeCompressedLevel(int format, const uint8_t* source, int width, int height, uint8_t* rgba)
{
    return DecodeBlockImage(format, width, height, CalculateImageSize(width, height, format), source, width, height, rgba);
}

// Readers of a file in the other byte order.
template<class TransferFunction>
bool ReadsSwappedFile(TransferFunction& transfer)
{
    // Decided at compile time, so ConvertEndianess is named only for the reader type that has it.
    if constexpr (std::is_same_v<TransferFunction, DirectReaderSwapped>)
        return true;
    else if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
        return transfer.ConvertEndianess();
    else
        return false;
}
} // namespace

bool IsStoredTexture2DConsistent(int width, int height, int format, bool mipMap, int imageCount, uint32_t storedBytes)
{
    // Format and sides are checked first because the size calculation below depends on them.
    if (!IsValidTextureFormat(format) || width < 0 || width > kMaxTextureSide || height < 0 ||
        height > kMaxTextureSide || imageCount < 0)
        return false;
    const uint64_t imageSize = (uint64_t)ImageBytes(width, height, format, mipMap);
    // Images without bytes (an empty size, the JPG codes) cannot be counted against the block, and
    // every image costs an upload pass: more than one is refused.
    if (imageSize == 0)
        return imageCount <= 1;
    // Computed in 64 bits so the product is not cut to int. Two 64 x 64 RGBA32 images without
    // mipmaps need 32768 bytes: a block of 32767 is refused, a larger one is accepted.
    return imageSize * (uint64_t)imageCount <= (uint64_t)storedBytes;
}

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_PaddedTextureID = GetGfxDevice().CreateTextureID();
}

Texture2D::~Texture2D()
{
    // Pixels and device textures go first, then the IDs. The qualified call names the version that
    // runs, since a destructor does not dispatch to subclasses.
    ReleasePixels();
    Texture2D::UnloadRuntimeData();
}

uint8_t* Texture2D::AllocateBlock(size_t bytes) const
{
    // FreeBlock repeats this choice of label; the two must stay alike, because a block has to be
    // freed under the label it was allocated with.
    const MemoryLabel label = GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
    // An empty request still asks for one byte, so a null result means that memory ran out, not
    // that the image is empty.
    return static_cast<uint8_t*>(
        MallocWithLabel(bytes > 0 ? bytes : 1, 32, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

void Texture2D::FreeBlock(uint8_t* block) const
{
    if (block != nullptr)
        KAVRA_FREE(GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture, block);
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

bool Texture2D::UnloadRuntimeData()
{
    // Must run before the IDs are zeroed, because it needs them to name the device textures.
    DeleteDeviceTextures();
    if (m_PaddedTextureID != 0)
    {
        TextureIDRegistry::Erase(m_PaddedTextureID);
        GetGfxDevice().FreeTextureID(m_PaddedTextureID);
        m_PaddedTextureID = 0;
    }
    return Texture::ReleaseTextureID();
}

void Texture2D::DeleteDeviceTextures()
{
    // The flags record whether something was uploaded under an ID; an ID that was only reserved is
    // not deleted. Clearing them makes a second call do nothing, and the IDs remain for the next
    // upload.
    if (m_TextureUploaded && m_TextureID != 0)
        GetGfxDevice().DeleteTexture(m_TextureID);
    if (m_PaddedTextureUploaded && m_PaddedTextureID != 0)
        GetGfxDevice().DeleteTexture(m_PaddedTextureID);
    m_TextureUploaded = false;
    m_PaddedTextureUploaded = false;
}

void Texture2D::ReleasePixels()
{
    // Drops the device textures as well as the CPU block. DropPixelsAfterUpload is the variant
    // that leaves the device side alone.
    FreeBlock(m_ImageData);
    m_ImageData = nullptr;
    DeleteDeviceTextures();
}

TextureID Texture2D::GetPaddedTextureID() const
{
    return m_PaddedTextureUploaded ? m_PaddedTextureID : m_TextureID;
}

int Texture2D::GetGLMipCount() const
{
    // Counts from the device size, whereas CountDataMipmaps counts from the stored size. They can
    // differ once a side has been rounded up, so use this one for uploads and the other for
    // offsets into m_ImageData.
    return m_MipMap ? GetMipLevelCount(m_GLWidth, m_GLHeight, 1) : 1;
}

int Texture2D::CountDataMipmaps() const
{
    return m_MipMap ? GetMipLevelCount(m_Width, m_Height, 1) : 1;
}

uint8_t* Texture2D::GetRawImageData(int image)
{
    if (m_ImageData == nullptr || image < 0 || image >= m_ImageCount)
        return nullptr;
    // Widened before multiplying, since the offset of a later image can exceed an int.
    return m_ImageData + (size_t)image * (size_t)m_CompleteImageSize;
}

const uint8_t* Texture2D::GetRawImageData(int image) const
{
    return const_cast<Texture2D*>(this)->GetRawImageData(image);
}

size_t Texture2D::GetRawImageDataSize() const
{
    // The slack allocated behind the images is not included, so it is neither reported nor
    // serialized.
    return m_ImageData != nullptr ? (size_t)m_CompleteImageSize * (size_t)m_ImageCount : 0;
}

size_t Texture2D::GetMipLevelOffset(int mip) const
{
    return (size_t)::GetMipLevelOffset(m_Width, m_Height, m_TextureFormat, mip);
}

void Texture2D::ComputeDeviceSize()
{
    // Takes the mip flag into account because a device may accept an NPOT size only without
    // mipmaps. Size, format and m_MipMap must therefore be set before this call.
    m_GLWidth = DeviceSide(m_Width, m_TextureFormat, m_MipMap);
    m_GLHeight = DeviceSide(m_Height, m_TextureFormat, m_MipMap);
    // An empty side gets a texel size of 1 instead of a division by zero.
    m_TexelSizeX = m_GLWidth > 0 ? 1.0f / (float)m_GLWidth : 1.0f;
    m_TexelSizeY = m_GLHeight > 0 ? 1.0f / (float)m_GLHeight : 1.0f;
}

void Texture2D::ApplyRestrictedNPOTWrap()
{
    // Judged by the stored size, not the device size. The flag is not serialized, so it has to be
    // derived again after loading, before PrepareUploadImages reads it.
    m_IsPowerOfTwo = IsPowerOfTwoOrZero(m_Width) && IsPowerOfTwoOrZero(m_Height);
    // Restricted NPOT devices sample such textures only clamped.
    if (!m_IsPowerOfTwo && !m_MipMap && GetGraphicsCaps().npotSupport == kNPOTRestricted)
        m_TextureSettings.m_WrapMode = kWrapClamp;
}

bool Texture2D::CreateImage(int width, int height, int format, int flags, int imageCount, intptr_t nativeTexture)
{
    // The unsigned comparison covers negative widths as well: -1 turns into a huge value and is
    // refused.
    if ((unsigned)width > (unsigned)kMaxTextureSide || height < 0 || height > kMaxTextureSide)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    if (imageCount < 0)
        return false;
    const bool mipMap = (flags & kMipmapMask) != 0;
    const int imageSize = ImageBytes(width, height, format, mipMap);
    const uint64_t blockSize = (uint64_t)imageSize * (uint64_t)imageCount;
    const uint64_t slack = (uint64_t)GetBytesFromTextureFormat(format);
    // The total has to fit the 32-bit byte count that Transfer writes. Ten 10000 x 10000 RGBA32
    // images without mipmaps, 4,000,000,000 bytes, still fit; eleven do not.
    if (blockSize > UINT32_MAX || blockSize + slack > UINT32_MAX || imageSize == INT_MAX)
        return false;

    uint8_t* block = nullptr;
    if (nativeTexture != 0)
    {
        // The given texture is registered under this texture's ID and no CPU block exists, so
        // GetRawImageData returns null afterwards.
        GetGfxDevice().RegisterNativeTexture(m_TextureID, nativeTexture);
    }
    else
    {
        // The new block is allocated while the old one is still held, so running out of memory
        // leaves the texture as it was. The price is that both exist for a moment.
        block = AllocateBlock((size_t)(blockSize + slack));
        if (block == nullptr)
        {
            ErrorStringObject("Could not allocate memory for the texture's pixels", GetInstanceID());
            return false;
        }
        // The pixels hold a fixed fill, not zeros; the caller is expected to write them before
        // uploading.
        std::memset(block, 0xCD, (size_t)(blockSize + slack));
    }

    if (flags & kKeepDeviceTextureFlag)
    {
        // The device textures stay; the old block is of no further use.
        FreeBlock(m_ImageData);
        // The uploaded flags stay set, so the next UploadImage(false) treats the device texture as
        // existing and updates it.
        m_ImageData = nullptr;
    }
    else
    {
        ReleasePixels();
    }

    m_TextureDimension = kTexDimension2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = imageSize;
    m_ImageData = block;
    m_MipMap = mipMap;
    m_CreationFlags = flags;
    m_ImageCount = imageCount;
    // Both calls derive values from the fields just assigned, so they have to come after them.
    ApplyRestrictedNPOTWrap();
    ComputeDeviceSize();
    return true;
}

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    // Reading and writing share these lines, so their order is the stored layout: moving one
    // changes both directions at once.
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kNotEditableMetaFlag);
    transfer.Transfer(m_Height, "m_Height", kNotEditableMetaFlag);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kNotEditableMetaFlag);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", kHideInEditorMetaFlag);
    transfer.Transfer(m_MipMap, "m_MipMap", kNotEditableMetaFlag);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kNotEditableMetaFlag);
    // Restores alignment after the narrow flags, before the next integer.
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kNotEditableMetaFlag);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMetaFlag);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Nothing to remap beyond the name.
    }
    else if (transfer.IsReading())
    {
        uint32_t stored = 0;
        transfer.TransferUntyped(stored, "image data", kHideInEditorMetaFlag);
        // The old block and device textures go before new data arrives. The fields already hold
        // the loaded values here, so nothing may index the old block with them.
        ReleasePixels();
        // The stored count governs; the fields must fit inside it.
        if (!IsStoredImageConsistent(stored))
        {
            // The bytes are still passed over without a destination, so that whatever follows in
            // the stream is read from the right place.
            transfer.TransferUntypedData(stored, nullptr);
            ReportInconsistentStoredImage();
            CheckLoadedImage(stored);
            return;
        }
        // Leaves the same slack behind the pixels as CreateImage does.
        m_ImageData = AllocateBlock((size_t)stored + (size_t)GetBytesFromTextureFormat(m_TextureFormat));
        if (m_ImageData == nullptr)
        {
            ErrorStringObjectFormat(GetInstanceID(), "Texture '%s': could not allocate %u bytes for its pixels",
                                    GetName(), stored);
            transfer.TransferUntypedData(stored, nullptr);
            CheckLoadedImage(0);
            return;
        }
        // The layout follows the checked fields, whatever the stored image size says.
        m_CompleteImageSize = ImageBytes(m_Width, m_Height, m_TextureFormat, m_MipMap);
        ComputeDeviceSize();
        transfer.TransferUntypedData(stored, m_ImageData);
        // Swapping works on the pixels in place, so it must follow the read. It covers all stored
        // bytes, including any beyond the images.
        if (ReadsSwappedFile(transfer))
            SwapTextureDataByteOrder(m_TextureFormat, m_ImageData, stored);
        // Loading ends without touching the device; PostLoad does the upload.
        ApplyRestrictedNPOTWrap();
    }
    else
    {
        // A texture whose pixels were dropped writes a count of 0 and no data.
        uint32_t bytes = m_ImageData != nullptr ? (uint32_t)GetRawImageDataSize() : 0;
        transfer.TransferUntyped(bytes, "image data", kHideInEditorMetaFlag);
        transfer.TransferUntypedData(bytes, m_ImageData);
    }
}

// The template's body lives in this source file, so each transfer type used elsewhere needs its
// instantiation here or the program will not link.
template void Texture2D::Transfer(DirectWriter&);
template void Texture2D::Transfer(DirectReader&);
template void Texture2D::Transfer(DirectReaderSwapped&);
template void Texture2D::Transfer(ConvertingReader&);
template void Texture2D::Transfer(TypeTreeBuilder&);
template void Texture2D::Transfer(ReferenceRemapTransfer&);

bool Texture2D::IsStoredImageConsistent(uint32_t storedBytes) const
{
    return IsStoredTexture2DConsistent(m_Width, m_Height, m_TextureFormat, m_MipMap, m_ImageCount, storedBytes);
}

void Texture2D::DropPixelsAfterUpload()
{
    // The size is zeroed with the block, while the device textures and their uploaded flags stay
    // as they are.
    FreeBlock(m_ImageData);
    m_ImageData = nullptr;
    m_CompleteImageSize = 0;
}

void Texture2D::CheckLoadedImage(uint32_t storedBytes)
{
    // Reported before the reset below, which wipes the values the message prints.
    ErrorStringObjectFormat(GetInstanceID(),
                            "Texture '%s' is refused: %d x %d, format %d, %d images do not fit its %u stored bytes "
                            "(or are out of range)",
                            GetName(), m_Width, m_Height, m_TextureFormat, m_ImageCount, storedBytes);
    // An empty texture: nothing later reads the unchecked fields.
    m_Width = 0;
    m_Height = 0;
    m_TextureFormat = kTexFormatARGB32;
    m_ImageCount = 0;
    m_CompleteImageSize = 0;
    m_MipMap = false;
    m_IsPowerOfTwo = true;
    // Brings the device and texel sizes in line with the emptied fields.
    ComputeDeviceSize();
}

bool Texture2D::ExtractImage(ImageView& view, bool scale, int imageIndex) const
{
    const uint8_t* image = GetRawImageData(imageIndex);
    if (image == nullptr)
    {
        ErrorString("Texture is not accessible.");
        return false;
    }
    // Nothing to copy counts as success, and the view is left untouched.
    if (view.GetWidth() <= 0 || view.GetHeight() <= 0 || m_Width <= 0 || m_Height <= 0)
        return true;

    // Picks the stored level nearest the view's size. For a 256 x 256 texture and a 64 x 64 view,
    // 8 - 6 gives level 2. When the axes disagree the higher level, the smaller image, wins.
    int level = PowerOfTwoExponent(m_Width) - PowerOfTwoExponent(view.GetWidth());
    const int levelY = PowerOfTwoExponent(m_Height) - PowerOfTwoExponent(view.GetHeight());
    if (levelY > level)
        level = levelY;
    const int lastLevel = m_MipMap ? GetMipLevelCount(m_Width, m_Height, 1) - 1 : 0;
    // A view larger than the texture gives a negative level and uses level 0; without mipmaps
    // level 0 is the only choice.
    level = level < 0 ? 0 : (level > lastLevel ? lastLevel : level);

    // Sides halve per level but stop at 1: level 3 of a 16 x 4 texture is 2 x 1.
    const int sw = m_Width >> level > 0 ? m_Width >> level : 1;
    const int sh = m_Height >> level > 0 ? m_Height >> level : 1;
    const uint8_t* source = image + GetMipLevelOffset(level);

    // Declared outside the branch because sourceView refers to its pixels until the blit is done.
    Image decoded;
    ImageView sourceView;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // Blocks are decoded to RGBA32 before the blit. Running out of memory or lacking a decoder
        // for the format returns false, with the view unwritten.
        if (!decoded.Reformat(sw, sh, kTexFormatRGBA32) ||
            !DecodeCompressedLevel(m_TextureFormat, source, sw, sh, decoded.GetData()))
            return false;
        sourceView = decoded;
    }
    else
    {
        // The cast only satisfies ImageView's mutable pointer; the source is read, not written.
        sourceView = ImageView(sw, sh, sw * GetBytesFromTextureFormat(m_TextureFormat), m_TextureFormat,
                               const_cast<uint8_t*>(source));
    }

    if (scale)
    {
        view.BlitImage(sourceView, kImageBlitBilinearScale);
    }
    else
    {
        // Copies texel for texel without stretching, then passes the copied size to ExtendEdges,
        // which deals with the area beyond it.
        view.BlitImage(sourceView, kImageBlitCopy);
        view.ExtendEdges(sw, sh);
    }
    return true;
}

bool Texture2D::GetWriteImageView(ImageView& view, int image, int mip)
{
    const int bpp = GetBytesFromTextureFormat(m_TextureFormat);
    uint8_t* data = GetRawImageData(image);
    // Compressed formats and those without a whole byte count per texel cannot be addressed texel
    // by texel, so they get no view.
    if (bpp == 0 || IsCompressedTextureFormat(m_TextureFormat) || data == nullptr || mip < 0 ||
        mip >= CountDataMipmaps())
        return false;
    const int w = m_Width >> mip > 0 ? m_Width >> mip : 1;
    const int h = m_Height >> mip > 0 ? m_Height >> mip : 1;
    // The level must lie inside one image's bytes, whatever the stored fields said.
    if (GetMipLevelOffset(mip) + (size_t)w * h * bpp > (size_t)std::max(m_CompleteImageSize, 0))
        return false;
    // The view points straight into the texture's block. It is valid only while that block lives,
    // and writes reach the device with the next upload.
    view = ImageView(w, h, w * bpp, m_TextureFormat, data + GetMipLevelOffset(mip));
    return true;
}

void Texture2D::RegenerateMipmaps()
{
    if (m_ImageData == nullptr || !m_MipMap)
        return;
    // Only the rebuild is refused; ApplyWithMipmaps goes on to upload the levels as they stand.
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorString("Rebuilding mipmaps of compressed textures is not supported");
        return;
    }
    // Each image's chain is rebuilt in place from its own top level.
    for (int i = 0; i < m_ImageCount; ++i)
        BuildMipChain(GetRawImageData(i), m_Width, m_Height, 1, m_TextureFormat);
}

void Texture2D::ApplyWithMipmaps()
{
    RegenerateMipmaps();
    UploadImage(false);
}

void Texture2D::ApplyWithoutMipmaps()
{
    UploadImage(false);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        // Set before the upload because UploadImage frees the pixels of unreadable textures at its
        // end. With no source left to upload from, the second flag makes ReleaseDeviceTexture keep
        // the device copy unless forced.
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    // Compressed textures skip the rebuild, so asking for mipmaps on them raises no error here.
    if (!IsCompressedTextureFormat(m_TextureFormat) && updateMipmaps)
        ApplyWithMipmaps();
    else
        ApplyWithoutMipmaps();
}

void Texture2D::PostLoad(int32_t mode)
{
    // In these two modes a texture without pixels is accepted quietly; in other modes UploadImage
    // reports the missing memory.
    if ((mode == kPostLoadDefault || mode == kPostLoadCreated) && m_ImageData == nullptr)
        return;
    UploadImage(false);
}

void Texture2D::FillPaddedLevel(uint8_t* destination, int image, int level, int width, int height, int format) const
{
    if (IsCompressedTextureFormat(format))
    {
        // The source level as extraction picks it, its blocks copied with zero padding.
        int sourceLevel = PowerOfTwoExponent(m_Width) - PowerOfTwoExponent(width);
        const int levelY = PowerOfTwoExponent(m_Height) - PowerOfTwoExponent(height);
        if (levelY > sourceLevel)
            sourceLevel = levelY;
        const int lastLevel = m_MipMap ? GetMipLevelCount(m_Width, m_Height, 1) - 1 : 0;
        sourceLevel = sourceLevel < 0 ? 0 : (sourceLevel > lastLevel ? lastLevel : sourceLevel);
        const int sw = m_Width >> sourceLevel > 0 ? m_Width >> sourceLevel : 1;
        const int sh = m_Height >> sourceLevel > 0 ? m_Height >> sourceLevel : 1;
        // Block rows are copied only where both levels hold whole 4 x 4 blocks (other block
        // layouts, such as PVRTC's, cannot be shown by the device anyway): zeros otherwise.
        const int64_t blockBytes = CalculateImageSize(4, 4, format);
        const auto wholeBlocks = [blockBytes](int w, int h) {
            // Blocks are counted by rounding up: 6 x 6 texels span 2 x 2 blocks, 32 bytes at 8
            // bytes a block. The comparison keeps the copy inside levels whose calculated size is
            // smaller than that.
            return (int64_t)((w + 3) / 4) * (int64_t)((h + 3) / 4) * blockBytes;
        };
        if (GetTextureSizeMultiple(format) == 4 && wholeBlocks(sw, sh) <= CalculateImageSize(sw, sh, format) &&
            wholeBlocks(width, height) <= CalculateImageSize(width, height, format))
            CopyBlockRows(format, GetRawImageData(image) + GetMipLevelOffset(sourceLevel), sw, sh, destination, width,
                          height, true);
        else
            std::memset(destination, 0, (size_t)CalculateImageSize(width, height, format));
        return;
    }
    ImageView view(width, height, width * GetBytesFromTextureFormat(format), format, destination);
    // The result is not needed: if extraction fails, the level keeps the zeros PrepareUploadImages
    // put there.
    ExtractImage(view, false, image);
}

void Texture2D::PrepareUploadImages(TextureUploadImage& scaled, TextureUploadImage& padded)
{
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDimension2D;
    // The device's abilities may have changed since creation (a re-created device).
    ComputeDeviceSize();

    const int multiple = GetTextureSizeMultiple(m_TextureFormat);
    // A copy is needed when a side is no multiple of the format's block, or when the device
    // refuses the NPOT size.
    const bool convert = m_Width % multiple != 0 || m_Height % multiple != 0 ||
                         (!m_IsPowerOfTwo && !IsNPOTTextureAllowed(m_MipMap));
    if (!convert)
    {
        // Both sets borrow the texture's own block. With owned false, callers must not free them.
        scaled = {m_ImageData, m_Width, m_Height, m_TextureFormat, m_CompleteImageSize, false};
        padded = scaled;
        m_TexelSizeX = m_Width > 0 ? 1.0f / (float)m_Width : 1.0f;
        m_TexelSizeY = m_Height > 0 ? 1.0f / (float)m_Height : 1.0f;
        return;
    }

    // The scaled set stretches the picture, which takes single texels, so compressed formats
    // become RGBA32. The padded set keeps the stored format and fills up around the picture.
    const int formats[2] = {IsCompressedTextureFormat(m_TextureFormat) ? (int)kTexFormatRGBA32 : m_TextureFormat,
                            m_TextureFormat};
    TextureUploadImage* sets[2] = {&scaled, &padded};
    for (int s = 0; s < 2; ++s)
    {
        TextureUploadImage& set = *sets[s];
        set.format = formats[s];
        // The sets can differ in size. A 130 x 130 DXT texture on a device that takes NPOT sizes
        // gives a scaled set of 130 x 130 in RGBA32 and a padded one of 132 x 132 in DXT.
        set.width = DeviceSide(m_Width, set.format, m_MipMap);
        set.height = DeviceSide(m_Height, set.format, m_MipMap);
        set.imageSize = ImageBytes(set.width, set.height, set.format, m_MipMap);
        // A decoded set can be smaller than the block-sized device chain: only its own levels.
        const int levels = UploadLevels(set.width, set.height);
        const size_t bytes = (size_t)set.imageSize * (size_t)m_ImageCount;
        set.data = AllocateBlock(bytes + (size_t)GetBytesFromTextureFormat(set.format));
        set.owned = set.data != nullptr;
        // A failed set stays null and unowned while the other is still built; the caller has to
        // check both.
        if (set.data == nullptr)
            continue;
        // Levels a conversion cannot fill (formats the blit cannot address) go as zeros, not as
        // whatever the allocation held.
        std::memset(set.data, 0, bytes);
        for (int i = 0; i < m_ImageCount; ++i)
        {
            uint8_t* image = set.data + (size_t)i * (size_t)set.imageSize;
            for (int j = 0; j < levels; ++j)
            {
                const int w = set.width >> j > 0 ? set.width >> j : 1;
                const int h = set.height >> j > 0 ? set.height >> j : 1;
                // Offsets follow this set's own size and format, not the texture's, so the member
                // GetMipLevelOffset would be wrong here.
                uint8_t* level = image + ::GetMipLevelOffset(set.width, set.height, set.format, j);
                if (s == 0)
                {
                    ImageView view(w, h, w * GetBytesFromTextureFormat(set.format), set.format, level);
                    ExtractImage(view, true, i);
                }
                else
                {
                    FillPaddedLevel(level, i, j, w, h, set.format);
                }
            }
        }
    }
}

int Texture2D::UploadLevels(int width, int height) const
{
    // The shorter of the device chain and the set's own chain, so neither filling nor uploading
    // runs past the set's last level.
    return m_MipMap ? std::min(GetGLMipCount(), GetMipLevelCount(width, height, 1)) : 1;
}

uint8_t* Texture2D::CreateDeviceSizedImages(int& width, int& height, int& format, int& imageSize)
{
    TextureUploadImage scaled, padded;
    PrepareUploadImages(scaled, padded);
    // Only the scaled set is handed out, so the padded one is freed at once.
    if (padded.owned)
        FreeBlock(padded.data);
    // Null means either that the stored images already suit the device or that memory ran out. The
    // output parameters are then unchanged.
    if (!scaled.owned)
        return nullptr;
    width = scaled.width;
    height = scaled.height;
    format = scaled.format;
    imageSize = scaled.imageSize;
    // The caller takes over this block and has to free it under the same memory label.
    return scaled.data;
}

void Texture2D::UploadImage(bool fullUpload)
{
    if (m_ImageData == nullptr)
    {
        ErrorString("No Texture memory available to upload");
        return;
    }
    // An empty texture has nothing to send and returns before any device call.
    if (m_Width == 0 || m_Height == 0 || m_ImageCount == 0)
        return;

    TextureUploadImage scaled, padded;
    PrepareUploadImages(scaled, padded);
    if (scaled.data == nullptr || padded.data == nullptr)
    {
        ErrorStringObject("Could not allocate memory to upload the texture", GetInstanceID());
    }
    else
    {
        GfxDevice& device = GetGfxDevice();
        // Released earlier (the release step): fresh IDs.
        if (m_TextureID == 0)
            m_TextureID = device.CreateTextureID();
        if (m_PaddedTextureID == 0)
            m_PaddedTextureID = device.CreateTextureID();

        const int levels = GetGLMipCount();
        int baseLevel = GetMasterTextureLimit();
        // At least the smallest level is always sent: a limit of 5 on a texture with 3 levels
        // starts at level 2.
        if (baseLevel > levels - 1)
            baseLevel = levels - 1;
        const uint32_t deviceFlag = (m_CreationFlags & kDeviceUploadFlag) ? 2u : 0u;
        const int32_t srgb = GetActiveSRGBFlag();

        // The lowest bit marks a full upload and is forced for the first one under this ID, so it
        // has to be computed before m_TextureUploaded is set.
        uint32_t flags = (fullUpload || !m_TextureUploaded ? 1u : 0u) | deviceFlag;
        const int scaledLevels = UploadLevels(scaled.width, scaled.height);
        device.UploadTexture2D(m_TextureID, GetTextureDimension(), scaled.data, (size_t)scaled.imageSize, scaled.width,
                               scaled.height, scaled.format, scaledLevels, flags,
                               baseLevel < scaledLevels ? baseLevel : scaledLevels - 1, m_LightmapFormat, srgb);
        TextureIDRegistry::Insert(m_TextureID, this);
        m_TextureSettings.Apply(m_TextureID, GetTextureDimension(), m_MipMap, srgb);
        m_TextureUploaded = true;

        // When the device size equals the stored size there is no second texture, and
        // GetPaddedTextureID falls back to m_TextureID.
        if (m_GLWidth != m_Width || m_GLHeight != m_Height)
        {
            flags = (fullUpload || !m_PaddedTextureUploaded ? 1u : 0u) | deviceFlag;
            // Set after the flags but before the upload: GetPaddedTextureID returns the padded ID
            // only once this is true. Otherwise the padded image would replace the scaled one
            // under m_TextureID.
            m_PaddedTextureUploaded = true;
            device.UploadTexture2D(GetPaddedTextureID(), GetTextureDimension(), padded.data,
                                   (size_t)padded.imageSize, padded.width, padded.height, padded.format, levels,
                                   flags, baseLevel, m_LightmapFormat, srgb);
            TextureIDRegistry::Insert(GetPaddedTextureID(), this);
            m_TextureSettings.Apply(GetPaddedTextureID(), GetTextureDimension(), m_MipMap, srgb);
        }
        ++m_UploadCount;
    }

    // The owned copies are freed whether or not the upload took place; borrowed sets are the
    // texture's own block and stay.
    if (scaled.owned)
        FreeBlock(scaled.data);
    if (padded.owned)
        FreeBlock(padded.data);
    // Must come last, since a borrowed set points into m_ImageData.
    if (!m_IsReadable)
    {
        FreeBlock(m_ImageData);
        m_ImageData = nullptr;
        m_CompleteImageSize = 0;
    }
}

void Texture2D::ApplySamplerSettings()
{
    const int32_t srgb = GetActiveSRGBFlag();
    m_TextureSettings.Apply(m_TextureID, GetTextureDimension(), m_MipMap, srgb);
    // The padded texture is a separate device object and needs the same settings, but only once it
    // has been uploaded.
    if (m_PaddedTextureUploaded)
        m_TextureSettings.Apply(m_PaddedTextureID, GetTextureDimension(), m_MipMap, srgb);
    NotifyMipBiasChanged();
}

void Texture2D::ReleaseDeviceTexture(bool force)
{
    // Such a texture has no source to upload from again, so its device copy is given up only when
    // forced.
    if (m_IsUnreloadable && !force)
        return;
    if (m_TextureUploaded)
        GetGfxDevice().DeleteTexture(m_TextureID);
    // Relies on the uploaded flag still being set; with the flags cleared first, this would name
    // m_TextureID instead.
    if (m_PaddedTextureUploaded)
        GetGfxDevice().DeleteTexture(GetPaddedTextureID());
    m_TextureUploaded = false;
    m_PaddedTextureUploaded = false;
}

bool Texture2D::ReadPixelsBackFromDevice()
{
    if (m_ImageData != nullptr)
        return true;
    // Only unreloadable textures are read back. Others return false without a message, because
    // ReuploadDeviceTexture can use their pixels or their file.
    if (!m_IsUnreloadable || !m_TextureUploaded || m_Width < 1 || m_Height < 1 || m_ImageCount < 1)
        return false;
    const int dimension = GetTextureDimension();
    const bool cube = dimension == kTexDimensionCube;
    const int imageSize = ImageBytes(m_Width, m_Height, m_TextureFormat, m_MipMap);
    // Only a device texture holding every level as it was stored reads back whole (no scaled or
    // padded copy, no levels left out by the texture limit).
    const bool asStored = m_GLWidth == m_Width && m_GLHeight == m_Height && (cube ? m_ImageCount == 6 : m_ImageCount == 1) &&
                          (cube || GetMasterTextureLimit() == 0) && imageSize > 0;
    // Every refusal becomes a null block, so one error path serves unsuitable textures and failed
    // allocations alike.
    uint8_t* block = asStored ? AllocateBlock((size_t)imageSize * (size_t)m_ImageCount) : nullptr;
    bool ok = block != nullptr;
    GfxDevice& device = GetGfxDevice();
    const int levels = CountDataMipmaps();
    for (int image = 0; ok && image < m_ImageCount; ++image)
        for (int level = 0; ok && level < levels; ++level)
        {
            const int w = m_Width >> level > 0 ? m_Width >> level : 1;
            const int h = m_Height >> level > 0 ? m_Height >> level : 1;
            const size_t offset = GetMipLevelOffset(level);
            const size_t bytes = (size_t)CalculateImageSize(w, h, m_TextureFormat);
            // The bounds test comes first, and && skips the readback if the level would end beyond
            // its image. The first failure ends both loops.
            ok = offset + bytes <= (size_t)imageSize &&
                 device.ReadbackTextureLevel(m_TextureID, dimension, cube ? image : 0, level, w, h, m_TextureFormat,
                                             block + (size_t)image * imageSize + offset, bytes);
        }
    if (!ok)
    {
        if (block != nullptr)
            FreeBlock(block);
        ErrorStringObjectFormat(GetInstanceID(),
                                "Texture '%s' is not readable and could not be read back from the device: it will be "
                                "lost with the device",
                                GetName());
        return false;
    }
    // The texture takes over the block only when every level has arrived; a partial readback is
    // freed above.
    m_ImageData = block;
    m_CompleteImageSize = imageSize;
    return true;
}

void Texture2D::ReuploadDeviceTexture()
{
    if (m_IsUnreloadable)
    {
        // Read back before a re-creation: uploaded again, and dropped again as unreadable.
        if (m_ImageData != nullptr)
            UploadImage(true);
        return;
    }
    // A readable texture without pixels also goes this way, so UploadImage reports it instead of
    // the file being read.
    if (m_ImageData != nullptr || m_IsReadable)
    {
        UploadImage(true);
        return;
    }
    // The pixels were dropped after upload: read them again from the file (its post-load uploads).
    const GLTextureSettings kept = m_TextureSettings;
    AssetFileManager* files = GetAssetFileManagerPtr();
    if (files == nullptr || !files->ReloadFromDisk(this))
        ErrorStringObjectFormat(GetInstanceID(), "Texture '%s' could not be read again from its file", GetName());
    // Reading the file replaces the settings with the stored ones and uploads with them. Changes
    // made at run time are put back here and then sent to the device.
    m_TextureSettings = kept;
    ApplySamplerSettings();
}
