// The lightmap settings' texture table: each lightmap's three references resolved to device
// textures once, so the render loops bind them by index without looking objects up per draw.
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/Texture.h"

namespace
{
TextureID ResolveTextureID(int32_t instanceID)
{
    const Texture* texture = PPtr<Texture>::Deref(instanceID);
    return texture != nullptr ? texture->GetTextureID() : 0;
}
} // namespace

void LightmapSettings::RebuildTextureTable()
{
    m_TextureTable.assign(m_Lightmaps.size(), LightmapTextures());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const LightmapData& data = m_Lightmaps[i];
        LightmapTextures& entry = m_TextureTable[i];
        entry.lightmap = ResolveTextureID(data.m_Lightmap.GetInstanceID());
        entry.indirect = ResolveTextureID(data.m_IndirectLightmap.GetInstanceID());
        entry.third = ResolveTextureID(data.m_ThirdLightmap);
    }
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildTextureTable();
}

void LightmapSettings::ClearLightmaps()
{
    m_Lightmaps.clear();
    RebuildTextureTable();
}

void LightmapSettings::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    RebuildTextureTable();
}
