/*
 * Turns decoded YUV pictures into ARGB32 pixels and moves them to the device texture.
 * AllocateFrameBuffer sizes both and comes first; a conversion then writes a picture into the
 * frame buffer, and UploadFrame sends it on. Without a frame buffer, the conversions and
 * UploadFrame return with nothing done. Textures join a shared list when constructed and leave it
 * when destroyed, and the static group calls walk copies of that list.
 */
#include "Runtime/Audio/VideoFrameTexture.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"

namespace
{
// Creation order; the group operations walk it.
std::vector<VideoFrameTexture*>& VideoTextures()
{
    // Constructed at the first call, so a texture made during static initialisation still finds a
    // working list.
    static std::vector<VideoFrameTexture*> textures;
    return textures;
}

YuvToRgbTables BuildTables()
{
    // The chroma constants are 128 times the factor less 128, half a unit for rounding: vRed[128]
    // = (52352 - 52224) >> 8 = 0, so neutral chroma adds nothing. Luma 16 gives 0 and 235 gives
    // 254.
    YuvToRgbTables t{};
    for (int32_t i = 0; i < 256; ++i)
    {
        t.vRed[i] = (409 * i - 52224) >> 8;
        t.vGreen[i] = (208 * i - 26496) >> 8;
        t.uGreen[i] = (100 * i - 12672) >> 8;
        t.uBlue[i] = (516 * i - 65920) >> 8;
        t.y[i] = (298 * i - 4768) >> 8;
    }
    // Sums of table entries run from -277 (y[0] + uBlue[0] = -19 - 258) to 534 (278 + 256), so the
    // index never leaves the table. Changed factors need this range checked again.
    for (int32_t i = -384; i < 640; ++i)
        t.clamp[i + 384] = (uint8_t)std::clamp(i, 0, 255);
    return t;
}

// Rounds up, so 100 gives 128 and 128 stays; zero or less gives 0, and the result stops at 1 <<
// 30.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return value <= 0 ? 0 : result;
}

// Byte 0, the alpha, is left as it was. Green is subtracted while red and blue are added, as the
// green tables hold positive factors. For Y 81, U 90, V 240: 75 + 179 = 254, 75 - 76 clamps to 0
// and 75 - 77 clamps to 0, a pure red.
inline void StoreRgb(uint8_t* pixel, const YuvToRgbTables& t, int32_t y, int32_t red, int32_t green, int32_t blue)
{
    pixel[1] = t.Clamp(y + red);
    pixel[2] = t.Clamp(y - green);
    pixel[3] = t.Clamp(y + blue);
}
} // namespace

const YuvToRgbTables& GetYuvToRgbTables()
{
    static const YuvToRgbTables tables = BuildTables();
    return tables;
}

VideoFrameTexture::VideoFrameTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The list has no lock, so textures must be made, destroyed and walked on one thread.
    VideoTextures().push_back(this);
    GetYuvToRgbTables();
}

VideoFrameTexture::~VideoFrameTexture()
{
    ReleaseFrameBuffer();
    std::vector<VideoFrameTexture*>& textures = VideoTextures();
    const auto found = std::find(textures.begin(), textures.end(), this);
    if (found != textures.end())
        textures.erase(found);
    GetGfxDevice().DeleteTexture(m_TextureID);
}

int VideoFrameTexture::GetFrameBufferFormat() const
{
    return kTexFormatARGB32;
}

bool VideoFrameTexture::ExtractImageInto(ImageView& view, int) const
{
    if (m_FrameBuffer == nullptr)
        return false;
    const ImageView source(m_DataWidth, m_DataHeight, m_FrameBufferWidth * 4, kTexFormatARGB32, m_FrameBuffer);
    view.BlitImage(source);
    return true;
}

bool VideoFrameTexture::AllocateFrameBuffer(int width, int height)
{
    // Must run before the sizes change: the release finds the start of the old block from the old
    // m_FrameBufferWidth.
    ReleaseFrameBuffer();
    width = std::max(width, 0);
    height = std::max(height, 0);
    m_DataWidth = width;
    m_DataHeight = height;
    const bool npot = IsNPOTTextureAllowed(false);
    m_TextureWidth = npot ? width : NextPowerOfTwo(width);
    m_TextureHeight = npot ? height : NextPowerOfTwo(height);
    // One spare column and row are added only where the texture has room. A 100x50 picture in a
    // 128x64 texture gets a 101x51 buffer; if the texture is 100x50 itself, the buffer is 100x50
    // too.
    m_FrameBufferWidth = std::min(width + 1, m_TextureWidth);
    m_FrameBufferHeight = std::min(height + 1, m_TextureHeight);
    // The extra row is the spare one in front of row 0. The limit below keeps pixels * 4 within 32
    // bits.
    const int64_t pixels = (int64_t)m_FrameBufferWidth * (m_FrameBufferHeight + 1);
    if (pixels > 0x3FFFFFFF)
    {
        ErrorString("integer overflow in multiplication");
        m_FrameBufferWidth = m_FrameBufferHeight = 0;
        return false;
    }
    if (pixels > 0)
    {
        uint8_t* block =
            static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(GetMemoryLabel(), (size_t)pixels * 4, 16));
        if (block == nullptr)
        {
            m_FrameBufferWidth = m_FrameBufferHeight = 0;
            return false;
        }
        for (int64_t i = 0; i < pixels; ++i)
        {
            block[i * 4] = 255;
            block[i * 4 + 1] = block[i * 4 + 2] = block[i * 4 + 3] = 0;
        }
        // Points past the spare row, so this is not the allocated address; ReleaseFrameBuffer
        // steps back one row before freeing.
        m_FrameBuffer = block + (size_t)m_FrameBufferWidth * 4;
    }
    CreateDeviceTexture(false);
    return true;
}

void VideoFrameTexture::ReleaseFrameBuffer()
{
    if (m_FrameBuffer == nullptr)
        return;
    KAVRA_FREE(GetMemoryLabel(), m_FrameBuffer - (size_t)m_FrameBufferWidth * 4);
    m_FrameBuffer = nullptr;
}

// The pixels must cover the full texture size, not just the picture or the frame buffer.
void VideoFrameTexture::UploadWholeTexture(const uint8_t* pixels)
{
    // A picture without video leaves the device texture empty.
    if (m_TextureWidth <= 0 || m_TextureHeight <= 0 || pixels == nullptr)
        return;
    GetGfxDevice().UploadTexture2D(m_TextureID, kTexDimension2D, pixels, (size_t)m_TextureWidth * m_TextureHeight * 4,
                                   m_TextureWidth, m_TextureHeight, kTexFormatARGB32, 1, 1u, 0, 0, GetActiveSRGBFlag());
    TextureIDRegistry::Insert(m_TextureID, this);
}

void VideoFrameTexture::CreateDeviceTexture(bool uploadFrame)
{
    // With equal sizes the frame buffer goes up as it is, whatever uploadFrame says. Otherwise the
    // texture is first filled with opaque black, because UploadFrame covers only the frame
    // buffer's part of it.
    if (m_TextureWidth == m_FrameBufferWidth && m_TextureHeight == m_FrameBufferHeight)
        UploadWholeTexture(m_FrameBuffer);
    else if (m_TextureWidth > 0 && m_TextureHeight > 0)
    {
        std::vector<uint8_t> black((size_t)m_TextureWidth * m_TextureHeight * 4, 0);
        for (size_t i = 0; i < black.size(); i += 4)
            black[i] = 255;
        UploadWholeTexture(black.data());
        if (uploadFrame)
            UploadFrame();
    }
    GetGfxDevice().SetTextureParams(m_TextureID, kTexDimension2D, 1, 1, 1, false, GetActiveSRGBFlag());
    // The part of the texture that the picture fills: 100 of 128 pixels gives 0.78125.
    m_UVScaleX = m_TextureWidth > 0 ? (float)m_DataWidth / (float)m_TextureWidth : 1.0f;
    m_UVScaleY = m_TextureHeight > 0 ? (float)m_DataHeight / (float)m_TextureHeight : 1.0f;
    m_TexelSizeX = m_TextureWidth > 0 ? 1.0f / (float)m_TextureWidth : 1.0f;
    m_TexelSizeY = m_TextureHeight > 0 ? 1.0f / (float)m_TextureHeight : 1.0f;
    NotifyUVScaleChanged();
}

void VideoFrameTexture::UploadFrame()
{
    if (m_FrameBuffer == nullptr || m_FrameBufferWidth <= 0 || m_FrameBufferHeight <= 0)
        return;
    const size_t rowBytes = (size_t)m_FrameBufferWidth * 4;
    // Rows run bottom-up, so the row at m_DataHeight lies just above the picture's top edge.
    // Repeating the edge there, and in the column below, keeps linear filtering from mixing in the
    // black padding.
    if (m_DataHeight < m_FrameBufferHeight && m_FrameBufferHeight >= 2 && m_DataHeight > 0)
        std::memcpy(GetFrameBufferRow(m_DataHeight), GetFrameBufferRow(m_DataHeight - 1), rowBytes);
    if (m_DataWidth < m_FrameBufferWidth && m_FrameBufferWidth >= 2 && m_DataWidth > 0)
        for (int row = 0; row < m_FrameBufferHeight; ++row)
        {
            uint8_t* pixels = GetFrameBufferRow(row);
            std::memcpy(pixels + (size_t)m_DataWidth * 4, pixels + (size_t)(m_DataWidth - 1) * 4, 4);
        }
    GetGfxDevice().UploadTextureRegion2D(m_TextureID, m_FrameBuffer, rowBytes * m_FrameBufferHeight, 0, 0, 0,
                                         m_FrameBufferWidth, m_FrameBufferHeight, kTexFormatARGB32, GetActiveSRGBFlag());
}

void VideoFrameTexture::ConvertYuv420Frame(const YuvPlanes& planes)
{
    if (planes.u == nullptr || planes.v == nullptr || planes.y == nullptr || planes.height <= 0 ||
        m_FrameBuffer == nullptr)
        return;
    const YuvToRgbTables& t = GetYuvToRgbTables();
    // Only what the frame buffer holds; an odd last row or column is written alone rather than
    // past the picture (the pair's second pixel would land outside the buffer's rows).
    const int width = std::min(planes.width, m_FrameBufferWidth);
    const int height = std::min(planes.height, m_FrameBufferHeight);
    for (int r = 0; r < height; r += 2)
    {
        // r is even, so r * uvStride / 2 is exactly r / 2 chroma rows: each chroma row serves two
        // luma rows.
        const uint8_t* uRow = planes.u + (ptrdiff_t)(planes.offsetY / 2) * planes.uvStride + planes.offsetX / 2 +
                              (ptrdiff_t)(r * planes.uvStride) / 2;
        // V is read at U's offset, so both planes must share stride and layout.
        const uint8_t* vRow = planes.v + (uRow - planes.u);
        const uint8_t* y0 = planes.y + (ptrdiff_t)planes.yStride * (planes.offsetY + r) + planes.offsetX;
        const uint8_t* y1 = y0 + planes.yStride;
        // Flips the picture: with height 5, r = 0 fills rows 4 and 3, and r = 4 fills row 0 alone.
        uint8_t* out0 = GetFrameBufferRow(height - 1 - r);
        uint8_t* out1 = r + 1 < height ? GetFrameBufferRow(height - 2 - r) : nullptr;
        for (int c = 0; c < width; c += 2)
        {
            const ptrdiff_t chroma = (ptrdiff_t)(c >> 1) * planes.chromaStep;
            const int32_t u = uRow[chroma], v = vRow[chroma];
            const int32_t red = t.vRed[v], green = t.uGreen[u] + t.vGreen[v], blue = t.uBlue[u];
            const bool second = c + 1 < width;
            StoreRgb(out0 + (size_t)c * 4, t, t.y[y0[c]], red, green, blue);
            if (second)
                StoreRgb(out0 + (size_t)(c + 1) * 4, t, t.y[y0[c + 1]], red, green, blue);
            if (out1 != nullptr)
            {
                StoreRgb(out1 + (size_t)c * 4, t, t.y[y1[c]], red, green, blue);
                if (second)
                    StoreRgb(out1 + (size_t)(c + 1) * 4, t, t.y[y1[c + 1]], red, green, blue);
            }
        }
    }
}

void VideoFrameTexture::ConvertYuy2Frame(const uint8_t* pixels, int rowLength, int rows)
{
    if (pixels == nullptr || m_FrameBuffer == nullptr || rowLength <= 0)
        return;
    const YuvToRgbTables& t = GetYuvToRgbTables();
    // Pixels come in pairs sharing one U and V, so the width is rounded down to even: of 101
    // pixels, 100 are written and the last column keeps its content.
    const int width = std::min(rowLength, m_FrameBufferWidth) & ~1;
    const int height = std::min(rows, m_FrameBufferHeight);
    for (int r = 0; r < height; ++r)
    {
        // The input step uses the full rowLength, so a clipped width still finds each row's start;
        // rows must follow each other without padding.
        const uint8_t* in = pixels + (size_t)r * rowLength * 2;
        uint8_t* out = GetFrameBufferRow(height - 1 - r);
        for (int c = 0; c < width; c += 2, in += 4)
        {
            const int32_t u = in[1], v = in[3];
            const int32_t red = t.vRed[v], green = t.uGreen[u] + t.vGreen[v], blue = t.uBlue[u];
            out[c * 4] = out[c * 4 + 4] = 255;
            StoreRgb(out + (size_t)c * 4, t, t.y[in[0]], red, green, blue);
            StoreRgb(out + (size_t)(c + 1) * 4, t, t.y[in[2]], red, green, blue);
        }
    }
}

void VideoFrameTexture::StopAll()
{
    // Walking a copy keeps the loop valid if a virtual call makes a texture, which this pass then
    // does not visit. A texture still to be visited must not be destroyed meanwhile.
    const std::vector<VideoFrameTexture*> textures = VideoTextures();
    for (VideoFrameTexture* texture : textures)
    {
        texture->Stop();
        // Stopped first, then its device side is dropped and made again through the subclass's
        // overrides; the base versions do nothing.
        texture->UnloadFromGfxDevice();
        texture->UploadToGfxDevice();
    }
}

void VideoFrameTexture::UpdateAll()
{
    const std::vector<VideoFrameTexture*> textures = VideoTextures();
    for (VideoFrameTexture* texture : textures)
        if (texture->IsPlaying())
            texture->Update();
}

void VideoFrameTexture::PauseAll()
{
    const std::vector<VideoFrameTexture*> textures = VideoTextures();
    for (VideoFrameTexture* texture : textures)
        texture->Pause();
}

size_t VideoFrameTexture::GetVideoTextureCount()
{
    return VideoTextures().size();
}
