/*
 * Manages the alpha textures that hold the terrain's layer weights and blends the splat textures
 * by those weights into one base map. Every alpha texture carries four layers, one per colour
 * channel, so layer L sits in texture L / 4, channel L % 4. Init completes stored data after
 * loading; changing prototypes or resolutions rebuilds the base map at once, while SetAlphamaps
 * just marks it dirty for RecalculateBasemapIfDirty. The rebuild reads the weights through
 * GetAlphamapsAsBytes and resolves textures by a thread-safe lookup, with the upload as an
 * optional last step.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringFormat.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// Stored resolutions are not trusted: kept within what the setters allow.
int32_t ClampResolution(int32_t resolution)
{
    return std::clamp(resolution, 16, 2048);
}

// Rounds to the nearest byte: 0.5 becomes 127.5 + 0.5, so 128. Values outside 0 to 1 are clamped
// first.
uint8_t ChannelByte(float value)
{
    return (uint8_t)(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

// Writes the same four bytes to every texel of level 0 and then applies the texture. Formats other
// than ARGB32 and RGBA32 are refused before anything is written.
void FillTextureWithColor(Texture2D& texture, const ColorRGBAf& color)
{
    ImageView view;
    if (!texture.GetWriteImageView(view, 0, 0) || !view.HasPixels())
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    const uint8_t r = ChannelByte(color.r), g = ChannelByte(color.g), b = ChannelByte(color.b), a = ChannelByte(color.a);
    uint8_t texel[4] = {r, g, b, a};
    if (view.GetFormat() == kTexFormatARGB32)
    {
        // This format keeps alpha in the first byte, so the channels move up by one.
        texel[0] = a, texel[1] = r, texel[2] = g, texel[3] = b;
    }
    else if (view.GetFormat() != kTexFormatRGBA32)
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    for (int y = 0; y < view.GetHeight(); ++y)
    {
        // Rows are stepped by the view's own row size, which need not be width times 4.
        uint8_t* row = view.GetData() + (size_t)y * view.GetRowBytes();
        for (int x = 0; x < view.GetWidth(); ++x)
            std::copy(texel, texel + 4, row + (size_t)x * 4);
    }
    texture.Apply(true, false);
}

// Null both for an index past the list and for a reference that resolves to nothing, so callers
// need one test.
Texture2D* SplatDatabase::GetAlphaTexture(size_t index) const
{
    return index < m_AlphaTextures.size() ? m_AlphaTextures[index].Get() : nullptr;
}

// Creates an alpha texture filled with one colour and gives it an instance ID, because the list
// refers to its textures by ID. Returns null when the image cannot be made; the caller then stores
// ID 0.
Texture2D* SplatDatabase::AllocateAlphamap(const ColorRGBAf& color)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    texture->PostLoad(kPostLoadDefault);
    // Stored resolutions are not trusted: kept within what the setter allows.
    const int32_t resolution = std::clamp(m_AlphamapResolution, 16, 2048);
    if (!texture->CreateImage(resolution, resolution, kTexFormatARGB32, 1))
    {
        // The object is already registered at this point, so it has to be deleted and not just
        // dropped.
        DeleteObjectInternal(texture);
        return nullptr;
    }
    texture->SetWrapMode(1);
    FillTextureWithColor(*texture, color);
    char name[32];
    std::snprintf(name, sizeof(name), "SplatAlpha %u", (unsigned)m_AlphaTextures.size());
    texture->SetName(name);
    return texture;
}

void SplatDatabase::Init(int32_t loadMode, const char* ownerName)
{
    // A load on the loading thread stops here: resolutions stay as stored and the alpha list may
    // be shorter than the layers need, which SetAlphamaps and GetAlphamaps allow for.
    if (loadMode & kPostLoadFromLoadingThreadBit)
        return;
    // Stored resolutions outside what the setters allow are taken as their nearest allowed value.
    m_AlphamapResolution = ClampResolution(m_AlphamapResolution);
    m_BaseMapResolution = ClampResolution(m_BaseMapResolution);
    size_t needed = AlphaTextureCountFor(m_Splats.size());
    // The splat passes hold 128 layers: stored data asking for more makes no textures beyond them.
    if (needed > kMaxAlphaTextures)
    {
        ErrorStringFormat("The terrain data \"%s\" has %d splats, more than the %d the terrain draws: the others get "
                          "no alpha textures.",
                          ownerName != nullptr ? ownerName : "", (int)m_Splats.size(), (int)(4 * kMaxAlphaTextures));
        needed = kMaxAlphaTextures;
    }
    if (m_AlphaTextures.size() < needed)
    {
        ErrorStringFormat("The terrain data \"%s\" holds %d alpha textures where its %d splats need %d: the missing "
                          "layers get no weight.",
                          ownerName != nullptr ? ownerName : "", (int)m_AlphaTextures.size(), (int)m_Splats.size(),
                          (int)needed);
        // Adds empty references; the loop below then treats them like any other missing texture
        // and creates them.
        m_AlphaTextures.resize_initialized(needed, PPtr<Texture2D>());
    }
    for (size_t i = 0; i < needed; ++i)
    {
        if (GetAlphaTexture(i) != nullptr)
            continue;
        // Only the first texture starts with red at 1, so untouched terrain shows layer 0 at full
        // weight and the other layers at none.
        Texture2D* texture = AllocateAlphamap(i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
        m_AlphaTextures[i] = PPtr<Texture2D>(texture != nullptr ? texture->GetInstanceID() : 0);
    }
    m_BasemapDirty = true;
}

namespace
{
// Gives the log calls an ID to attach a message to, or 0 when there is no owner.
int32_t OwnerID(const TerrainData* owner)
{
    return owner != nullptr ? owner->GetInstanceID() : 0;
}

// Texture objects resolved without loading anything: the base map may be computed on the loading
// thread.
Texture2D* ResolveTexture2D(int32_t instanceID)
{
    Object* object = instanceID != 0 ? Object::IDToPointerThreadSafe(instanceID) : nullptr;
    // The ID could name an object of another type, so the class is checked before the static cast.
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), ClassID_Texture2D))
        return nullptr;
    return static_cast<Texture2D*>(object);
}

// Small blocks on the stack, larger ones from the temporary allocator.
template<class T>
struct ScratchBlock
{
    // Contents start uninitialised and must be written before they are read. With 4-byte elements
    // 499 fit on the stack (1996 bytes), while 500 make exactly 2000 and go to the allocator.
    explicit ScratchBlock(size_t count) : heap(kMemTempAlloc)
    {
        if (count * sizeof(T) < sizeof(local))
            data = reinterpret_cast<T*>(local);
        else
        {
            heap.resize_uninitialized(count);
            data = heap.data();
        }
    }
    alignas(16) unsigned char local[2000];
    dynamic_array<T> heap;
    // May point into this object's own array, so a block must not be copied or moved.
    T* data = nullptr;
};

// Does not resample: after the resize every texel gets the given colour, and the former weights
// are lost.
bool ResizeAlphaTexture(Texture2D& texture, int32_t resolution, const ColorRGBAf& color)
{
    if (!texture.Resize(resolution, resolution, kTexFormatARGB32, true))
        return false;
    FillTextureWithColor(texture, color);
    return true;
}
} // namespace

// The base map is held by plain pointer and deleted here. The alpha textures are not touched.
void SplatDatabase::Cleanup()
{
    if (m_BaseMap != nullptr)
        DeleteObjectInternal(m_BaseMap);
    m_BaseMap = nullptr;
}

// Adds or removes alpha textures at the end of the list to fit the new layers, so textures that
// stay keep their weights. The base map comes last because it reads both the prototypes and the
// textures.
void SplatDatabase::SetSplatPrototypes(const dynamic_array<SplatPrototype>& splats)
{
    const size_t needed = std::min(AlphaTextureCountFor(splats.size()), kMaxAlphaTextures);
    while (m_AlphaTextures.size() > needed)
    {
        // Deleted before its entry is popped, since the entry is what leads to the texture.
        if (Texture2D* texture = GetAlphaTexture(m_AlphaTextures.size() - 1))
            DeleteObjectInternal(texture);
        m_AlphaTextures.pop_back();
    }
    while (m_AlphaTextures.size() < needed)
    {
        // Full weight for layer 0 goes in only when the list was empty; a texture added later
        // starts at zero and leaves the existing blend as it was.
        Texture2D* texture =
            AllocateAlphamap(m_AlphaTextures.empty() ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
        m_AlphaTextures.push_back(PPtr<Texture2D>(texture != nullptr ? texture->GetInstanceID() : 0));
    }
    m_Splats = splats;
    RecalculateBasemap(true);
}

// Resets the painting: every alpha texture is refilled, giving layer 0 full weight everywhere.
// Callers who want to keep the weights must read them before and write them back after.
void SplatDatabase::SetAlphamapResolution(int32_t resolution)
{
    m_AlphamapResolution = ClampResolution(resolution);
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
        if (Texture2D* texture = GetAlphaTexture(i))
            ResizeAlphaTexture(*texture, m_AlphamapResolution, i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
    RecalculateBasemap(true);
}

void SplatDatabase::SetBaseMapResolution(int32_t resolution)
{
    m_BaseMapResolution = ClampResolution(resolution);
    RecalculateBasemap(true);
}

namespace
{
// The alpha texture of a block read or write, reported when it is missing.
Texture2D* BlockAlphaTexture(const SplatDatabase& splats, size_t index)
{
    Texture2D* texture = splats.GetAlphaTexture(index);
    if (texture == nullptr)
        ErrorStringObjectFormat(OwnerID(splats.m_Owner), "splatdatabase alphamap %d is null", (int)index);
    return texture;
}
} // namespace

// The weights are interleaved by pixel, with all layers of one pixel side by side. With 6 layers,
// layer 5 of pixel 2 is weights[2 * 6 + 5] = weights[17] and goes to the green channel of texture
// 1. The array must hold width * height * layers values.
void SplatDatabase::SetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height, const float* weights)
{
    if (width <= 0 || height <= 0 || weights == nullptr)
        return;
    const int32_t layers = GetAlphamapLayers();
    // Widened before multiplying, so a large block does not overflow 32 bits.
    const size_t count = (size_t)width * height;
    ScratchBlock<ColorRGBAf> block(count);
    // Every texture the layers need: one a short list (from a loading thread's load) lacks is missing.
    const size_t textures = std::max<size_t>(m_AlphaTextures.size(), AlphaTextureCountFor((size_t)layers));
    for (size_t t = 0; t < textures; ++t)
    {
        Texture2D* texture = BlockAlphaTexture(*this, t);
        if (texture == nullptr)
            continue;
        for (size_t p = 0; p < count; ++p)
        {
            float channel[4];
            for (int32_t ch = 0; ch < 4; ++ch)
            {
                const int32_t layer = (int32_t)t * 4 + ch;
                // Channels past the last layer are set to 0: with 6 layers, blue and alpha of
                // texture 1.
                channel[ch] = layer < layers ? weights[p * layers + layer] : 0.0f;
            }
            block.data[p] = ColorRGBAf(channel[0], channel[1], channel[2], channel[3]);
        }
        texture->SetPixels(x, y, width, height, (int)count, block.data, 0);
        texture->Apply(true, false);
    }
    // Only marked, so a series of block writes costs a single rebuild at the next
    // RecalculateBasemapIfDirty.
    m_BasemapDirty = true;
}

// The reverse of SetAlphamaps, with the same interleaved layout. Every layer of every pixel is
// written, so the caller need not clear the array.
void SplatDatabase::GetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height, float* weights) const
{
    if (width <= 0 || height <= 0 || weights == nullptr)
        return;
    const int32_t layers = GetAlphamapLayers();
    const size_t count = (size_t)width * height;
    ScratchBlock<ColorRGBAf> block(count);
    // The layers of a missing texture, in the list or beyond its end, read as zero weights.
    const size_t textures = std::max<size_t>(m_AlphaTextures.size(), AlphaTextureCountFor((size_t)layers));
    for (size_t t = 0; t < textures; ++t)
    {
        Texture2D* texture = BlockAlphaTexture(*this, t);
        // A failed read is treated like a missing texture, so old contents of the scratch block do
        // not leak into the result.
        const bool read = texture != nullptr && texture->GetPixels(x, y, width, height, 0, block.data);
        for (size_t p = 0; p < count; ++p)
        {
            const ColorRGBAf color = read ? block.data[p] : ColorRGBAf(0, 0, 0, 0);
            const float channel[4] = {color.r, color.g, color.b, color.a};
            for (int32_t ch = 0; ch < 4; ++ch)
            {
                const int32_t layer = (int32_t)t * 4 + ch;
                if (layer < layers)
                    weights[p * layers + layer] = channel[ch];
            }
        }
    }
}

// Returns all drawn layers as bytes, interleaved by pixel. A first pass checks the texture sizes
// and a second copies the channels. The first pass may change m_AlphamapResolution, so callers
// must read that field after this call to index the result.
void SplatDatabase::GetAlphamapsAsBytes(dynamic_array<uint8_t>& out)
{
    const int32_t owner = OwnerID(m_Owner);
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = ResolveTexture2D(m_AlphaTextures[i].GetInstanceID());
        if (texture == nullptr)
        {
            ErrorStringObjectFormat(owner, "splatdatabase alphamap %d is null", (int)i);
            continue;
        }
        if (texture->GetDataWidth() == m_AlphamapResolution)
            continue;
        // Only a width the resolution setter allows is taken over (the byte array grows with its
        // square); a first texture of another width is read as zeros below.
        if (i == 0 && texture->GetDataWidth() != ClampResolution(texture->GetDataWidth()))
            continue;
        if (i == 0)
        {
            WarningStringObject(
                FormatString("splatdatabase alphamap %d texture size doesn't match alphamap resolution setting: "
                             "please resave the terrain asset.",
                             (int)i),
                owner);
            // Taken over inside the loop, so the textures that follow are compared with the new
            // width.
            m_AlphamapResolution = texture->GetDataWidth();
        }
        else
            ErrorStringObjectFormat(owner, "splatdatabase alphamap %d texture size doesn't match to other alphamap textures.",
                                    (int)i);
    }
    const int32_t res = ClampResolution(m_AlphamapResolution);
    const int32_t layers = GetDrawnLayers();
    const size_t pixels = res > 0 ? (size_t)res * res : 0;
    // Zeroed up front, so layers whose texture is skipped below end up without weight.
    out.resize_initialized(pixels * layers, 0);
    ScratchBlock<ColorRGBA32> block(pixels);
    for (size_t t = 0; t < m_AlphaTextures.size(); ++t)
    {
        Texture2D* texture = ResolveTexture2D(m_AlphaTextures[t].GetInstanceID());
        // Width and height must both match, because the scratch block and the output are laid out
        // for res x res pixels.
        const bool valid = texture != nullptr && texture->GetDataWidth() == res && texture->GetDataHeight() == res &&
                           texture->GetPixels32(0, block.data);
        if (!valid)
        {
            ErrorStringObjectFormat(owner, "splatdatabase alphamap %d is invalid", (int)t);
            continue;
        }
        for (size_t p = 0; p < pixels; ++p)
        {
            const uint8_t channel[4] = {block.data[p].r, block.data[p].g, block.data[p].b, block.data[p].a};
            for (int32_t ch = 0; ch < 4; ++ch)
            {
                const int32_t layer = (int32_t)t * 4 + ch;
                if (layer < layers)
                    out[p * layers + layer] = channel[ch];
            }
        }
    }
}

namespace
{
// One splat layer read for the base map: a mip level of its texture walked in 16.16 fixed point.
struct BasemapSampler
{
    // The defaults describe a single texel with zero steps, which is what a missing splat texture
    // falls back to.
    dynamic_array<ColorRGBA32> pixels{kMemTempAlloc};
    int32_t width = 1;
    // Masks over a 16.16 position, whose upper 16 bits are the texel index. At a width of 128 the
    // mask is 0x7fffff, and position 128.5 (0x808000) becomes 0.5 (0x8000), so the texture
    // repeats.
    uint32_t maskX = 0xffff, maskY = 0xffff;
    uint32_t stepX = 0, stepY = 0;
    // Kept apart from column because the walk along x starts afresh on every row.
    uint32_t startX = 0;
    uint32_t row = 0;
    uint32_t column = 0;
};
} // namespace

// Rebuilds the base map in three stages: make or resize the texture, prepare one sampler per drawn
// layer, then sum weighted texels for every pixel. An early return on failure leaves the dirty
// flag as it was.
void SplatDatabase::RecalculateBasemap(bool allowUpload)
{
    const int32_t res = ClampResolution(m_BaseMapResolution);
    const Vector3f size = m_Owner != nullptr ? m_Owner->GetHeightmap().GetSize() : Vector3f(1.0f, 1.0f, 1.0f);
    const int32_t owner = OwnerID(m_Owner);
    const size_t n = (size_t)GetDrawnLayers();

    if (m_BaseMap == nullptr)
    {
        // Created without an instance ID; UploadBasemap assigns one at the first upload.
        m_BaseMap = static_cast<Texture2D*>(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault));
        m_BaseMap->Reset();
        if (!m_BaseMap->CreateImage(res, res, kTexFormatRGBA32, 1))
        {
            DeleteObjectInternal(m_BaseMap);
            m_BaseMap = nullptr;
            return;
        }
    }
    else if (m_BaseMap->GetDataWidth() != res || m_BaseMap->GetDataHeight() != res ||
             m_BaseMap->GetTextureFormat() != kTexFormatRGBA32 || !m_BaseMap->HasMipMap())
    {
        if (!m_BaseMap->Resize(res, res, kTexFormatRGBA32, true))
            return;
    }

    std::vector<BasemapSampler> samplers(n);
    int32_t colorSpace = 0;
    for (size_t i = 0; i < n; ++i)
    {
        BasemapSampler& sampler = samplers[i];
        const SplatPrototype& splat = m_Splats[i];
        Texture2D* texture = ResolveTexture2D(splat.texture.GetInstanceID());
        if (texture == nullptr)
        {
            ErrorStringObjectFormat(owner, "Terrain splat %d is null.", (int)i);
            // One white texel stands in for the missing texture, so its weight still counts and
            // the sampling loop needs no special case.
            sampler.pixels.push_back(ColorRGBA32(255, 255, 255, 255));
            continue;
        }
        // A single splat texture with a nonzero colour space is enough to give the base map colour
        // space 1.
        if (texture->GetColorSpace() != 0)
            colorSpace = 1;
        const int32_t w = std::max(texture->GetDataWidth(), 1), h = std::max(texture->GetDataHeight(), 1);
        // Number of repeats across the terrain: width 500 with tiles of 10 gives 50. The
        // two-dimensional tile size lies on the ground, so its y goes with the terrain's z.
        const float tilesX = size.x / splat.tileSize.x;
        const float tilesZ = size.z / splat.tileSize.y;
        // The offset expressed in tiles: 5 units with tiles of 10 gives 0.5.
        const float offsetX = splat.tileOffset.x / size.x * tilesX;
        const float offsetZ = splat.tileOffset.y / size.z * tilesZ;
        // Finite, sane tiling only: stored tile sizes are not trusted.
        auto perTile = [res](float tiles) {
            const float v = std::isfinite(tiles) ? (float)res / tiles : 1.0f;
            // At least 1, so the division below cannot be by zero. The range is tested before the
            // cast because converting a float that does not fit is undefined, and it keeps the
            // product of two results within 64 bits.
            return std::max<int64_t>(1, std::isfinite(v) && v < 1.0e9f && v > -1.0e9f ? (int64_t)v : 1);
        };
        // Picks the mip level whose texels are about as large as base map pixels. With res 1024
        // and 50 tiles a tile covers 20 pixels; a 512 x 512 texture then has 262144 / 400 = 655
        // texels per pixel. Half of log2(655) is 4.68, so mip 4 (32 x 32) is read. The half is
        // there because each level has a quarter of the texels.
        const int64_t texelsPerPixel = ((int64_t)w * h) / (perTile(tilesX) * perTile(tilesZ));
        int32_t mip = texelsPerPixel > 0 ? (int32_t)(std::log2((double)texelsPerPixel) * 0.5) : 0;
        // Textures with few or no further levels fall back to the smallest one they have.
        mip = std::clamp(mip, 0, std::max(texture->CountDataMipmaps() - 1, 0));
        // Compressed formats store blocks of 4 x 4 texels, so the buffer has room for a whole
        // block even at the smallest levels.
        const int32_t smallest = IsCompressedTextureFormat(texture->GetTextureFormat()) ? 4 : 1;
        const int32_t mw = std::max(w >> mip, smallest), mh = std::max(h >> mip, smallest);
        sampler.pixels.resize_initialized((size_t)mw * mh, ColorRGBA32(0, 0, 0, 0));
        if (!texture->GetPixels32(mip, sampler.pixels.data()))
        {
            // A failed read may have filled part of the buffer; cleared, the layer adds black.
            std::fill(sampler.pixels.begin(), sampler.pixels.end(), ColorRGBA32(0, 0, 0, 0));
            ErrorStringObject("Failed to get pixels of splat texture", owner);
        }
        sampler.width = mw;
        sampler.maskX = (uint32_t)mw * 65536u - 1u;
        sampler.maskY = (uint32_t)mh * 65536u - 1u;
        auto fixedPoint = [](double v) {
            // Going through a signed 64-bit value lets negative offsets wrap: -16 texels masked
            // for a width of 64 becomes 48. Values that are not finite or are too large become 0.
            return std::isfinite(v) && std::fabs(v) < 2.0e9 ? (uint32_t)(int64_t)v : 0u;
        };
        // Texels to advance per base map pixel: 50 tiles of 32 texels over 1024 pixels is 1.5625,
        // stored as 102400.
        sampler.stepX = fixedPoint((double)tilesX * mw / res * 65536.0);
        sampler.stepY = fixedPoint((double)tilesZ * mh / res * 65536.0);
        sampler.startX = fixedPoint((double)offsetX * mw * 65536.0);
        // The extra half step samples at the pixel's centre; column gets the same at the start of
        // each row.
        sampler.row = (fixedPoint((double)offsetZ * mh * 65536.0) + sampler.stepY / 2) & sampler.maskY;
    }
    m_BaseMap->SetColorSpaceNoApply(colorSpace);

    ImageView view;
    if (!m_BaseMap->GetWriteImageView(view, 0, 0) || !view.HasPixels())
        return;
    // Without layers there is nothing to blend, so all four bytes of every pixel become 255.
    if (n == 0)
    {
        for (int32_t y = 0; y < view.GetHeight(); ++y)
            std::fill(view.GetData() + (size_t)y * view.GetRowBytes(),
                      view.GetData() + (size_t)y * view.GetRowBytes() + (size_t)view.GetWidth() * 4, (uint8_t)255);
    }
    else
    {
        dynamic_array<uint8_t> weights(kMemTempAlloc);
        // Has to come before the resolution is read for a below, since this call may change it.
        GetAlphamapsAsBytes(weights);
        // Layers without any weight add nothing: they are left out of the per-pixel loop.
        std::vector<size_t> weighed;
        for (size_t k = 0; k < n; ++k)
            for (size_t i = k; i < weights.size(); i += n)
                if (weights[i] != 0)
                {
                    weighed.push_back(k);
                    break;
                }
        const int32_t a = ClampResolution(m_AlphamapResolution);
        // Alpha texels per base map pixel in 16.16: 512 over 1024 is 32768, so pixel 5 reads alpha
        // texel 2. The products below stay under a * 65536, at most 2048 * 65536, and fit 32 bits.
        const uint32_t alphaStep = (uint32_t)(((int64_t)a * 65536) / res);
        for (int32_t y = 0; y < res; ++y)
        {
            const uint32_t ay = ((uint32_t)y * alphaStep) >> 16;
            // Rewinds every layer to its start in x; row carries on from the line before.
            for (size_t k : weighed)
                samplers[k].column = (samplers[k].stepX / 2 + samplers[k].startX) & samplers[k].maskX;
            uint32_t* out = reinterpret_cast<uint32_t*>(view.GetData() + (size_t)y * view.GetRowBytes());
            for (int32_t x = 0; x < res; ++x)
            {
                const uint32_t ax = ((uint32_t)x * alphaStep) >> 16;
                uint32_t sum = 0;
                for (size_t k : weighed)
                {
                    BasemapSampler& sampler = samplers[k];
                    const size_t weightIndex = ((size_t)ay * a + ax) * n + k;
                    const uint32_t wk = weightIndex < weights.size() ? weights[weightIndex] : 0u;
                    const ColorRGBA32& texel =
                        sampler.pixels[(size_t)(sampler.row >> 16) * sampler.width + (sampler.column >> 16)];
                    // Adds texel * weight / 256 for three channels in one integer. Green stays in
                    // bits 8 to 15 of its product, and red and blue share one multiplication 16
                    // bits apart: 200 at weight 128 is 25600, or 100 after the shift. The channels
                    // do not carry into each other while a pixel's weights total at most 255.
                    sum += ((texel.g * wk) & 0xff00u) + (((((uint32_t)texel.b << 16) + texel.r) * wk >> 8) & 0xff00ffu);
                    sampler.column = (sampler.column + sampler.stepX) & sampler.maskX;
                }
                // Bytes R, G, B, A in memory.
                const uint8_t bytes[4] = {(uint8_t)(sum & 0xff), (uint8_t)((sum >> 8) & 0xff),
                                          (uint8_t)((sum >> 16) & 0xff), 0};
                // Copied byte by byte, so the order in memory does not depend on the processor's
                // byte order.
                std::copy(bytes, bytes + 4, reinterpret_cast<uint8_t*>(out + x));
            }
            for (size_t k : weighed)
                samplers[k].row = (samplers[k].row + samplers[k].stepY) & samplers[k].maskY;
        }
    }
    // Level 0 was rewritten, so the smaller levels have to be made again before an upload.
    m_BaseMap->RegenerateMipmaps();
    // When uploading is not allowed, the caller must run UploadBasemap later itself: the dirty
    // flag is cleared below either way, so RecalculateBasemapIfDirty will not do it.
    if (allowUpload)
        UploadBasemap();
    m_BasemapDirty = false;
}

// True means a rebuild was run. If that rebuild returned early the flag is still set, and the next
// call tries again.
bool SplatDatabase::RecalculateBasemapIfDirty()
{
    if (!m_BasemapDirty)
        return false;
    RecalculateBasemap(true);
    return true;
}

void SplatDatabase::UploadBasemap()
{
    if (m_BaseMap == nullptr)
        return;
    // ID 0 marks a base map that has not been uploaded yet, so registration, hide flags and wrap
    // mode are set once and repeated uploads skip them.
    if (m_BaseMap->GetInstanceID() == 0)
    {
        Object::AllocateAndAssignInstanceID(m_BaseMap);
        m_BaseMap->SetHideFlags(kHideAndDontSave);
        m_BaseMap->SetWrapMode(1);
    }
    m_BaseMap->PostLoad(kPostLoadDefault);
}
