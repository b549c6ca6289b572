/*
 * Holds the process-wide sampler and upload policies and the behaviour shared by the texture
 * kinds. The anisotropy mode and the user limits are folded into one effective range, which
 * GLTextureSettings::Apply reads each time settings go to the device, so a policy change has to
 * re-apply the live textures. The master limit is consulted at upload instead, so changing it
 * takes a release and a new upload. Setters of a texture compare, store, then push through the
 * virtual ApplySamplerSettings. A map from TextureID to owner is kept alongside and must lose its
 * entry before the ID is given back.
 */
#include "Runtime/Textures/Texture.h"

#include <atomic>
#include <map>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"

namespace
{
const int kDefaultUserMinAniso = 9;
const int kDefaultUserMaxAniso = 16;

int s_AnisoMode = Texture::kAnisoPerTexture;
int s_UserMinAniso = kDefaultUserMinAniso;
int s_UserMaxAniso = kDefaultUserMaxAniso;
// This range is what kAnisoPerTexture yields with the default user limits, so no ApplyAnisoLimit
// call is needed at start-up.
int s_EffectiveMinAniso = 1;
int s_EffectiveMaxAniso = 16;
// Uploads may run on a loading thread.
std::atomic<int> s_MasterTextureLimit{0};
ProceduralTextureReloadFunction* s_ProceduralReload = nullptr;

std::map<TextureID, Texture*>& Registry()
{
    // Built on the first call, so code running during static initialization already finds a
    // constructed map.
    static std::map<TextureID, Texture*> s_Registry;
    return s_Registry;
}

// Every live texture in ascending instance-ID order, loading those only known by ID.
template<class Visit>
void ForEachTextureByInstanceID(Visit visit)
{
    // The IDs are collected before the first visit, so a visit that loads or destroys objects does
    // not disturb the loop; an ID that yields no texture is skipped.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_Texture, &ids, true);
    for (int32_t id : ids)
    {
        if (Texture* texture = dynamic_cast<Texture*>(Object::IDToPointer(id)))
            visit(*texture);
    }
}
} // namespace

// ---- GLTextureSettings

void GLTextureSettings::Reset()
{
    m_FilterMode = 1;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapMode = 0;
}

void GLTextureSettings::CheckConsistency()
{
    // A stored filter mode of 7 becomes 2 and one of -1 becomes 0.
    m_FilterMode = m_FilterMode < 0 ? 0 : m_FilterMode > 2 ? 2 : m_FilterMode;
    m_WrapMode = m_WrapMode < 0 ? 0 : m_WrapMode > 1 ? 1 : m_WrapMode;
}

int32_t GLTextureSettings::GetEffectiveAnisoLevel() const
{
    // Level 0 opts out even when filtering is forced, while level 1 does not. With limits 9 and
    // 16, a level of 0 gives 1, 1 gives 9, 12 stays 12 and 20 gives 16.
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    if (m_Aniso < s_EffectiveMinAniso)
        return s_EffectiveMinAniso;
    return m_Aniso < s_EffectiveMaxAniso ? m_Aniso : s_EffectiveMaxAniso;
}

void GLTextureSettings::Apply(TextureID texture, int32_t dimension, bool mipmapped, int32_t colorSpace) const
{
    GetGfxDevice().SetTextureParams(texture, dimension, m_FilterMode, m_WrapMode, GetEffectiveAnisoLevel(), mipmapped,
                                    colorSpace);
}

// ---- Process-wide policies

void SetEffectiveAnisoLimits(int minLevel, int maxLevel)
{
    s_EffectiveMinAniso = minLevel;
    s_EffectiveMaxAniso = maxLevel;
    if (minLevel < 1)
        ErrorString("gUserMinAniso < 1");
    if (maxLevel > 16)
        ErrorString("gUserMaxAniso > 16");
}

void GetEffectiveAnisoLimits(int& minLevel, int& maxLevel)
{
    minLevel = s_EffectiveMinAniso;
    maxLevel = s_EffectiveMaxAniso;
}

bool IsNPOTTextureAllowed(bool mipmapped)
{
    const int support = GetGraphicsCaps().npotSupport;
    // Support 2 admits every size, 1 admits it only without mipmaps, and 0 admits none.
    return support == 2 || (!mipmapped && support > 0);
}

void SetProceduralTextureReloadHook(ProceduralTextureReloadFunction* reload)
{
    s_ProceduralReload = reload;
}

int Texture::GetAnisoLimit()
{
    return s_AnisoMode;
}

void Texture::ApplyAnisoLimit(int mode, bool force)
{
    if (mode == s_AnisoMode && !force)
        return;
    // Mode and limits are set before the loop below, because each texture's Apply reads the
    // effective limits.
    s_AnisoMode = mode;
    if (mode == kAnisoDisable)
        SetEffectiveAnisoLimits(1, 1);
    else if (mode == kAnisoForceEnable)
        SetEffectiveAnisoLimits(s_UserMinAniso, s_UserMaxAniso);
    else
        SetEffectiveAnisoLimits(1, s_UserMaxAniso);

    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_Texture, &textures, false);
    for (Object* object : textures)
    {
        if (Texture* texture = dynamic_cast<Texture*>(object))
            texture->ApplySamplerSettings();
    }
}

void Texture::SetGlobalAnisotropicFilteringLimits(int minLevel, int maxLevel)
{
    // The defaults are filled in before the comparison, so passing -1 twice while 9 and 16 are in
    // force changes nothing.
    if (minLevel == -1)
        minLevel = kDefaultUserMinAniso;
    if (maxLevel == -1)
        maxLevel = kDefaultUserMaxAniso;
    if (minLevel == s_UserMinAniso && maxLevel == s_UserMaxAniso)
        return;
    s_UserMinAniso = minLevel;
    s_UserMaxAniso = maxLevel;
    // The mode itself is unchanged here; without force the call would return early and the old
    // limits would stay effective.
    ApplyAnisoLimit(s_AnisoMode, true);
}

void Texture::GetUserAnisoLimits(int& minLevel, int& maxLevel)
{
    minLevel = s_UserMinAniso;
    maxLevel = s_UserMaxAniso;
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit.load(std::memory_order_relaxed);
}

void Texture::SetMasterTextureLimit(int limit, bool reloadAll)
{
    // A script may ask for a negative limit; uploads would then start below the top level.
    if (limit < 0)
        limit = 0;
    // Compared after clamping: asking for -3 while the limit is 0 reloads nothing.
    if (limit == GetMasterTextureLimit())
        return;
    // Stored before the reload, since the uploads below read the limit again.
    s_MasterTextureLimit.store(limit, std::memory_order_relaxed);
    if (!reloadAll)
        return;
    ForEachTextureByInstanceID([](Texture& texture) {
        // Not forced, so a texture that cannot be reloaded may keep its device texture and the
        // levels it was uploaded with.
        texture.ReleaseDeviceTexture(false);
        texture.ReuploadDeviceTexture();
    });
    if (s_ProceduralReload != nullptr)
        s_ProceduralReload(true, true);
}

void Texture::ReloadAll(bool unload, bool reload, bool forceRelease)
{
    ForEachTextureByInstanceID([&](Texture& texture) {
        if (unload)
            texture.ReleaseDeviceTexture(forceRelease);
        if (reload)
            texture.ReuploadDeviceTexture();
    });
    if (s_ProceduralReload != nullptr)
        s_ProceduralReload(unload, reload);
}

// ---- TextureIDRegistry

bool TextureIDRegistry::Insert(TextureID texture, Texture* owner)
{
    return Registry().emplace(texture, owner).second;
}

void TextureIDRegistry::Erase(TextureID texture)
{
    Registry().erase(texture);
}

Texture* TextureIDRegistry::Find(TextureID texture)
{
    const std::map<TextureID, Texture*>& registry = Registry();
    const auto it = registry.find(texture);
    return it != registry.end() ? it->second : nullptr;
}

size_t TextureIDRegistry::GetCount()
{
    return Registry().size();
}

// ---- Texture

Texture::Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_TextureID = GetGfxDevice().CreateTextureID();
}

Texture::~Texture()
{
    ReleaseTextureID();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

bool Texture::ReleaseTextureID()
{
    // An ID of 0 marks one already released, so the destructor after an explicit release only
    // detaches the slots again.
    if (m_TextureID != 0)
    {
        // The entry goes first, while the ID is still known; afterwards Find could return a
        // destroyed texture.
        TextureIDRegistry::Erase(m_TextureID);
        GetGfxDevice().FreeTextureID(m_TextureID);
        m_TextureID = 0;
    }
    DetachTexEnvUsers();
    return true;
}

int Texture::GetActiveSRGBFlag() const
{
    // Outside linear rendering the flag is 0 even for a texture marked sRGB.
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

void Texture::ApplySamplerSettings()
{
    m_TextureSettings.Apply(m_TextureID, GetTextureDimension(), IsMipmapped(), GetActiveSRGBFlag());
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySamplerSettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySamplerSettings();
}

void Texture::SetAnisoLevel(int level)
{
    // The stored level is compared, not the effective one: going from 20 to 18 is sent again
    // although both end at a maximum of 16.
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySamplerSettings();
}

void Texture::SetMipMapBias(float bias)
{
    // Compared as floats: NaN never equals, so it always applies.
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySamplerSettings();
}

void Texture::SetLightmapFormat(int format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    ApplySamplerSettings();
}

void Texture::SetColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySamplerSettings();
}

intptr_t Texture::GetNativeTexturePtr() const
{
    return GetGfxDevice().GetNativeTexturePointer(m_TextureID);
}

intptr_t Texture::GetNativeTextureID() const
{
    return GetGfxDevice().GetNativeTextureID(m_TextureID);
}
