/*
 * Turns a terrain's splat list into materials ready to draw. Both material getters first run
 * SetupShaders, which picks the base map, first-pass and add-pass shaders for the given template,
 * then create missing materials on demand and rebind their textures from the terrain data. Shaders
 * and materials are held by instance ID and resolved anew on each call, so one that has been
 * destroyed reads as null. A change of template goes through Cleanup, which destroys the materials
 * made with the old shaders.
 */
#include "Runtime/Terrain/SplatMaterials.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
const char kFirstPassShaderName[] = "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass";
const char kAddPassShaderName[] = "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass";
// Last resort for the two pass shaders, and the direct fallback for the base map shader.
const char kFallbackShaderName[] = "Diffuse";

FastPropertyName MainTexName()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

FastPropertyName ControlName()
{
    static const FastPropertyName name("_Control");
    return name;
}

FastPropertyName ChannelName(const char* prefix, int32_t channel)
{
    // Room for a seven-letter prefix, eight characters of number and the terminator; snprintf
    // would cut a longer name short. Channel 2 with "_Splat" gives "_Splat2".
    char name[16];
    std::snprintf(name, sizeof(name), "%s%d", prefix, (int)channel);
    return FastPropertyName(name);
}

Shader* FindShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// Takes the reference itself so that the holder is cleared too. If the object is already gone, the
// reference is simply reset.
void DestroyMaterial(PPtr<Material>& material)
{
    if (Material* object = material.Get())
        DeleteObjectInternal(object);
    material = PPtr<Material>();
}
} // namespace

SplatMaterials::SplatMaterials(PPtr<TerrainData> terrainData) : m_TerrainData(terrainData) {}

Shader* SplatMaterials::GetBasemapShader() const
{
    return m_BasemapShader.Get();
}

Shader* SplatMaterials::GetFirstPassShader() const
{
    return m_FirstPassShader.Get();
}

Shader* SplatMaterials::GetAddPassShader() const
{
    return m_AddPassShader.Get();
}

// Shaders are merely forgotten because they belong to others; the materials were created here and
// are deleted. Pointers handed out earlier by the two material getters are dead afterwards.
void SplatMaterials::Cleanup()
{
    m_BasemapShader = PPtr<Shader>();
    m_FirstPassShader = PPtr<Shader>();
    m_AddPassShader = PPtr<Shader>();
    for (PPtr<Material>& material : m_PassMaterials)
        DestroyMaterial(material);
    DestroyMaterial(m_BasemapMaterial);
    m_TemplateMaterial = PPtr<Material>();
    m_ShadersChosen = false;
}

void SplatMaterials::SetupShaders(Material* templateMaterial)
{
    // The template is compared by instance ID, with 0 standing for none, so no pointer to it is
    // kept between calls.
    const PPtr<Material> templateReference(templateMaterial != nullptr ? templateMaterial->GetInstanceID() : 0);
    // Chosen once per template, also when a shader could not be found: the lookup (and its
    // error) is not repeated every frame.
    if ((m_ShadersChosen || m_BasemapShader.Get() != nullptr) && templateReference == m_TemplateMaterial)
        return;
    // Cleanup also resets the stored template and the chosen flag, so both must be set after it,
    // not before.
    if (templateReference != m_TemplateMaterial)
    {
        Cleanup();
        m_TemplateMaterial = templateReference;
    }
    m_ShadersChosen = true;
    Shader* basemap = m_BasemapShader.Get();
    Shader* firstPass = m_FirstPassShader.Get();
    Shader* addPass = m_AddPassShader.Get();
    // A dependency the template's shader does not supply stays null and is filled in below, so a
    // template may replace the first pass alone.
    if (templateMaterial != nullptr)
        if (Shader* shader = templateMaterial->GetShaderNoDefault())
        {
            firstPass = shader;
            addPass = shader->GetDependency("AddPassShader");
            basemap = shader->GetDependency("BaseMapShader");
        }
    if (basemap == nullptr)
        basemap = FindShader(kFallbackShaderName);
    if (firstPass == nullptr)
        firstPass = FindShader(kFirstPassShaderName);
    if (addPass == nullptr)
        addPass = FindShader(kAddPassShaderName);
    // The error is logged even when the fallback shader steps in. A missing base map shader does
    // not trigger it.
    if (firstPass == nullptr || addPass == nullptr)
    {
        Shader* fallback = FindShader(kFallbackShaderName);
        if (firstPass == nullptr)
            firstPass = fallback;
        if (addPass == nullptr)
            addPass = fallback;
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in "
                    "Graphics settings.");
    }
    m_BasemapShader = PPtr<Shader>(basemap != nullptr ? basemap->GetInstanceID() : 0);
    m_FirstPassShader = PPtr<Shader>(firstPass != nullptr ? firstPass->GetInstanceID() : 0);
    m_AddPassShader = PPtr<Shader>(addPass != nullptr ? addPass->GetInstanceID() : 0);
}

// Pass 0 gets the first-pass shader and later passes the add-pass one. The slot is filled after
// creation succeeds, so a failed pass is tried again on the next call.
Material* SplatMaterials::NewPassMaterial(int32_t pass)
{
    Shader* shader = pass == 0 ? m_FirstPassShader.Get() : m_AddPassShader.Get();
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(*shader, kHideAndDontSave);
    if (material == nullptr)
        return nullptr;
    // Later passes draw after earlier ones.
    material->SetCustomRenderQueue(material->GetActualRenderQueue() + pass);
    m_PassMaterials[pass] = PPtr<Material>(material->GetInstanceID());
    return material;
}

// Returns a member array that the next call overwrites. With 6 splats the loop sets up passes 0
// and 1 and passCount is 2; splat 5 lands in pass 1, channel 1. With 200 splats it stops at 128,
// giving 32 passes.
Material** SplatMaterials::GetSplatMaterials(Material* templateMaterial, int32_t& passCount)
{
    SetupShaders(templateMaterial);
    // Clears entries left from a call with more passes, so slots past passCount are null on each
    // return path.
    std::fill(m_ResolvedPasses, m_ResolvedPasses + kMaxPasses, nullptr);
    passCount = 0;
    TerrainData* data = m_TerrainData.Get();
    SplatDatabase* splats = data != nullptr ? &data->GetSplatDatabase() : nullptr;
    const int32_t n = splats != nullptr ? (int32_t)splats->m_Splats.size() : 0;
    // The table holds 32 passes of four: splats beyond the first 128 are not drawn.
    const int32_t last = std::min(std::max(1, n), 4 * kMaxPasses);
    Material* material = nullptr;
    int32_t previousPass = -1;
    for (int32_t i = 0; i < last; ++i)
    {
        const int32_t pass = i / 4;
        if (pass != previousPass)
        {
            previousPass = pass;
            material = m_PassMaterials[pass].Get();
            if (material == nullptr)
                material = NewPassMaterial(pass);
            // Passes finished before the failure stay in the array and are counted in passCount.
            if (material == nullptr)
                return m_ResolvedPasses;
            // Copied before the textures are bound; the other way round, the template's values
            // could replace the terrain's own textures.
            if (templateMaterial != nullptr)
                material->CopyPropertiesFromMaterial(*templateMaterial);
            if (material->HasProperty(MainTexName()))
                material->SetTexture(MainTexName(), splats != nullptr ? splats->GetBasemap() : nullptr);
            m_ResolvedPasses[pass] = material;
            passCount = pass + 1;
            // A shader that does not blend four splats a pass draws once, with its own setup.
            if (material->GetTag("SplatCount", false, "") != "4")
                return m_ResolvedPasses;
        }
        // A positive n implies that splats is not null, so the call through it is valid.
        if (material->HasProperty(ControlName()))
            material->SetTexture(ControlName(), n > 0 ? splats->GetAlphaTexture((size_t)pass) : nullptr);
        SetSplatTextures(*material, i - 4 * pass, i, true);
    }
    return m_ResolvedPasses;
}

// An index past the end of the splat list clears the channel's textures instead of leaving the
// previous ones bound.
void SplatMaterials::SetSplatTextures(Material& material, int32_t channel, int32_t splatIndex, bool withNormalMaps)
{
    const FastPropertyName splatName = ChannelName("_Splat", channel);
    const FastPropertyName normalName = ChannelName("_Normal", channel);
    const bool hasSplat = material.HasProperty(splatName);
    const bool hasNormal = withNormalMaps && material.HasProperty(normalName);
    TerrainData* data = m_TerrainData.Get();
    const int32_t n = data != nullptr ? (int32_t)data->GetSplatDatabase().m_Splats.size() : 0;
    if (splatIndex < n)
    {
        const SplatPrototype& splat = data->GetSplatDatabase().m_Splats[splatIndex];
        const Vector3f size = data->GetHeightmap().GetSize();
        if (hasSplat)
        {
            material.SetTexture(splatName, splat.texture.Get());
            // The scale is the number of repeats across the terrain: 2000 units wide with tiles of
            // 10 gives 200. The y of a tile runs along the terrain's z axis. The offset is also in
            // tiles, so 5 units become 0.5.
            material.SetTextureScale(splatName, Vector2f(size.x / splat.tileSize.x, size.z / splat.tileSize.y));
            material.SetTextureOffset(splatName, Vector2f(splat.tileOffset.x / splat.tileSize.x,
                                                          splat.tileOffset.y / splat.tileSize.y));
        }
        if (hasNormal)
            material.SetTexture(normalName, splat.normalMap.Get());
        return;
    }
    if (material.HasProperty(splatName))
        material.SetTexture(splatName, nullptr);
    if (material.HasProperty(normalName))
        material.SetTexture(normalName, nullptr);
}

Material* SplatMaterials::GetBasemapMaterial(Material* templateMaterial)
{
    SetupShaders(templateMaterial);
    TerrainData* data = m_TerrainData.Get();
    Texture2D* basemap = data != nullptr ? data->GetSplatDatabase().GetBasemap() : nullptr;
    Material* material = m_BasemapMaterial.Get();
    // A material that has lost its main texture is rebuilt. Without a template the texture is
    // bound at creation alone, so this is how it gets a new one.
    if (material != nullptr && material->GetTexture(MainTexName()) == nullptr)
    {
        DestroyMaterial(m_BasemapMaterial);
        material = nullptr;
    }
    if (material == nullptr)
    {
        Shader* shader = m_BasemapShader.Get();
        if (shader == nullptr)
            return nullptr;
        material = Material::CreateMaterial(*shader, kHideAndDontSave);
        if (material == nullptr)
            return nullptr;
        m_BasemapMaterial = PPtr<Material>(material->GetInstanceID());
        material->SetTexture(MainTexName(), basemap);
    }
    if (templateMaterial != nullptr)
    {
        material->CopyPropertiesFromMaterial(*templateMaterial);
        // The copy may have brought in the template's own main texture, so the base map is bound
        // again after it.
        material->SetTexture(MainTexName(), basemap);
    }
    return material;
}
