#pragma once
// The materials one terrain renderer draws its patches with: one per splat pass (pass p blends
// splats 4p to 4p + 3 through alpha texture p, later passes add onto earlier ones through
// consecutive render queues) and one with the base map for distant patches. The shaders come from
// the terrain's template material when it has one, else from the built-in terrain shaders. The
// materials are this object's own and are rebound to the terrain data every frame they are drawn.
#include <cstdint>

#include "Runtime/Objects/PPtr.h"

class Material;
class Shader;
class TerrainData;

class SplatMaterials
{
public:
    static constexpr int32_t kMaxPasses = 32;

    explicit SplatMaterials(PPtr<TerrainData> terrainData);
    ~SplatMaterials() { Cleanup(); }
    SplatMaterials(const SplatMaterials&) = delete;
    SplatMaterials& operator=(const SplatMaterials&) = delete;

    // The shaders are forgotten and every material is destroyed.
    void Cleanup();
    void SetupShaders(Material* templateMaterial);
    // The pass materials; the first passCount entries are drawn (none when no shader can be found).
    Material** GetSplatMaterials(Material* templateMaterial, int32_t& passCount);
    Material* GetBasemapMaterial(Material* templateMaterial);
    void SetSplatTextures(Material& material, int32_t channel, int32_t splatIndex, bool withNormalMaps);

    Shader* GetBasemapShader() const;
    Shader* GetFirstPassShader() const;
    Shader* GetAddPassShader() const;

private:
    Material* NewPassMaterial(int32_t pass);

    // Held by instance ID: what an unload destroys under them is made again, not drawn.
    PPtr<TerrainData> m_TerrainData;
    PPtr<Shader> m_BasemapShader;
    PPtr<Shader> m_FirstPassShader;
    PPtr<Shader> m_AddPassShader;
    PPtr<Material> m_PassMaterials[kMaxPasses];
    Material* m_ResolvedPasses[kMaxPasses] = {};
    PPtr<Material> m_BasemapMaterial;
    PPtr<Material> m_TemplateMaterial;
    bool m_ShadersChosen = false;
};
