#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
uint8_t ChannelByte(float value)
{
    return (uint8_t)(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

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
        texel[0] = a, texel[1] = r, texel[2] = g, texel[3] = b;
    }
    else if (view.GetFormat() != kTexFormatRGBA32)
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    for (int y = 0; y < view.GetHeight(); ++y)
    {
        uint8_t* row = view.GetData() + (size_t)y * view.GetRowBytes();
        for (int x = 0; x < view.GetWidth(); ++x)
            std::copy(texel, texel + 4, row + (size_t)x * 4);
    }
    texture.Apply(true, false);
}

Texture2D* SplatDatabase::GetAlphaTexture(size_t index) const
{
    return index < m_AlphaTextures.size() ? m_AlphaTextures[index].Get() : nullptr;
}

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
    if (loadMode & kPostLoadFromLoadingThreadBit)
        return;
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
        m_AlphaTextures.resize_initialized(needed, PPtr<Texture2D>());
    }
    for (size_t i = 0; i < needed; ++i)
    {
        if (GetAlphaTexture(i) != nullptr)
            continue;
        Texture2D* texture = AllocateAlphamap(i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
        m_AlphaTextures[i] = PPtr<Texture2D>(texture != nullptr ? texture->GetInstanceID() : 0);
    }
    m_BasemapDirty = true;
}
