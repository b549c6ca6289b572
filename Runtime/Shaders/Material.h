#pragma once
// A material: a shader, the saved values of its properties (what the asset file holds) and its
// keywords. The device reads a runtime property sheet built from the shader's declared defaults
// with the saved values applied; it is built lazily and dropped whenever it may be stale. Render
// loops apply passes through SetPass, which caches recorded device commands where the device can
// record them. Main thread only.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/KavraPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"

class ThreadedDisplayList;
struct VertexChannelBindings;
namespace ShaderLang
{
class Pass;
class PropertySheet;
} // namespace ShaderLang

// One cached application of a pass: the recorded commands and what they were recorded under.
struct MaterialPassCacheEntry
{
    ThreadedDisplayList* list = nullptr; // one reference
    const VertexChannelBindings* channels = nullptr;
    uint32_t keywords[2] = {0, 0};
    int32_t fogMode = 0;
};

struct MaterialSubShaderPassCache
{
    dynamic_array<MaterialPassCacheEntry> passes{kMemDynamicArray};
    MaterialPassCacheEntry shadowCaster;
    MaterialPassCacheEntry shadowCollector;
};

class Material : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Material, NamedObject)
    KAVRA_DECLARE_SERIALIZE(Material)

public:
    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;

    void Reset() override;
    void PostLoad(int32_t mode) override;
    int32_t GetRuntimeMemorySize() const override;

    // ---- shader
    // The shader, else the default shader; never null.
    Shader* GetShader() const;
    // The shader without the default-shader fallback; null when unset or unresolvable.
    Shader* GetShaderNoDefault() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    // Null changes only the reference.
    void SetShader(Shader* shader);
    // Only the reference, nothing rebuilt: tools writing data name shaders not loaded here.
    void SetShaderReference(PPtr<Shader> shader) { m_Shader = shader; }
    int32_t GetPassCount() const;
    // The custom queue when it is 0 or more, else the shader's.
    int32_t GetActualRenderQueue() const;
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    std::string GetTag(const std::string& tag, bool searchFallbacks, const std::string& defaultValue) const;

    // ---- properties (the runtime sheet is built first; setters change saved entries that exist)
    bool HasProperty(FastPropertyName name);
    float GetFloat(FastPropertyName name);
    // A loop setting one property that feeds no state hash reaches both of its values without a map
    // search; anything else searches.
    void SetFloat(FastPropertyName name, float value)
    {
        const LastFloatSlot& last = m_LastFloat;
        if (last.id == name.index && last.sheet == m_Properties && last.sheet != nullptr &&
            last.nodeChanges == ShaderLang::GetFloatMapNodeChanges() && last.quiet &&
            last.savedCount == m_SavedProperties.m_Floats.size() && last.sheetCount == last.sheet->GetFloats().size() &&
            last.quietShaderID == m_Shader.GetInstanceID() &&
            last.quietGeneration == ShaderLang::GetRuntimeShaderGeneration())
        {
            if (last.saved != nullptr)
                *last.saved = value;
            *last.runtime = value;
            m_PassCacheDirty = true;
            return;
        }
        SetFloatSearching(name, value);
    }
    // Colours are given and answered in sRGB; the runtime sheet holds them linear in linear space.
    ColorRGBAf GetColor(FastPropertyName name);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    void SetColorComponent(FastPropertyName name, int32_t channel, float value);
    // The texture object of the saved entry; null when none.
    Object* GetTexture(FastPropertyName name);
    // texture: a Texture object or null.
    void SetTexture(FastPropertyName name, Object* texture);
    Vector2f GetTextureScale(FastPropertyName name);
    Vector2f GetTextureOffset(FastPropertyName name);
    void SetTextureScale(FastPropertyName name, const Vector2f& scale);
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);
    // component: 0 scale x, 1 scale y, 2 offset x, 3 offset y.
    void SetTextureScaleOffsetComponent(FastPropertyName name, int32_t component, float value);
    // Identity unless a 16-float value is held.
    Matrix4x4f GetMatrix(FastPropertyName name);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    void SetBuffer(FastPropertyName name, int32_t handle);

    // ---- keywords
    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    void SetShaderKeywords(const std::vector<std::string>& names);
    const std::vector<std::string>& GetShaderKeywords() const { return m_ShaderKeywords; }
    const ShaderKeywordSet& GetShaderKeywordSet() const { return m_KeywordSet; }
    void BuildShaderKeywordSet();

    // ---- runtime sheet and hashes
    void BuildProperties();
    // Drops the runtime sheet without rebuilding (the player's unload of all objects).
    void InvalidatePropertySheet();
    bool HasRuntimeSheet() const { return m_Properties != nullptr; }
    // Null until built.
    const ShaderLang::PropertySheet* GetRuntimeSheet() const { return m_Properties; }
    void UpdateStateHashes();
    void UpdateStateHashesForProperty(FastPropertyName name);
    uint32_t GetShadowCasterHash() const { return m_ShadowCasterHash; }
    uint32_t GetShadowCollectorHash() const { return m_ShadowCollectorHash; }
    uint32_t GetPropertyStateHash() const { return m_PropertyStateHash; }
    // Saved maps and runtime sheet of source; shader, keywords and queue stay.
    void CopyPropertiesFromMaterial(Material& source);
    // The runtime sheet's floats and colours blended from start's to end's at t (each sheet built
    // when missing); the saved values and state hashes stay.
    void LerpRuntimeSheet(Material& start, Material& end, float t);

    KavraPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const KavraPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    int32_t GetInstanceOwner() const { return m_InstanceOwner; }

    // ---- pass application (with the cache of recorded device commands)
    const VertexChannelBindings* SetPass(uint32_t pass, uint32_t subShader, bool useCache = true);
    const VertexChannelBindings* SetPassWithShader(uint32_t pass, Shader* shader, uint32_t subShader);
    const VertexChannelBindings* SetShadowCasterPass(uint32_t subShader);
    const VertexChannelBindings* SetShadowCollectorPass(uint32_t subShader);
    const VertexChannelBindings* SetShadowCasterPassWithShader(Shader* shader, uint32_t subShader);
    const VertexChannelBindings* SetShadowCollectorPassWithShader(Shader* shader, uint32_t subShader);
    void ClearPassCache();
    bool IsPassCacheDirty() const { return m_PassCacheDirty; }
    const std::vector<MaterialSubShaderPassCache>& GetPassCache() const { return m_PassCache; }

    // ---- creation
    static Material* CreateMaterial(Shader& shader, int32_t hideFlags);
    static Material* CreateMaterialFromMaterial(Material& source, int32_t hideFlags);
    static Material* CreateMaterialFromShaderText(const char* text, int32_t hideFlags);
    // The renderer's own copy of material (the default diffuse material when null).
    static Material* GetInstanceForRenderer(Material* material, Object* renderer, bool quiet);
    // Shared, made on first use with hide flags 13.
    static Material* GetFallbackMaterial();
    static Material* GetDefaultDiffuseMaterial();

private:
    void SetFloatSearching(FastPropertyName name, float value);
    void ReleaseRuntimeSheet();
    void TakeRuntimeSheet(ShaderLang::PropertySheet* sheet);
    bool EnsureRuntimeSheet();
    // Marks recorded passes stale and, when a runtime sheet exists, hands it to apply.
    template <typename Apply>
    void ApplyToRuntimeSheet(FastPropertyName name, Apply apply);
    void KeywordsChanged();
    void RecomputeShadowHash(ShaderLang::Pass* pass, uint32_t& hash);
    void RecomputePropertyStateHash(Shader& shader);
    void RememberHashProperties(Shader& shader);
    // False only when the remembered list is current and lacks the name.
    bool MayFeedStateHashes(FastPropertyName name) const
    {
        if (!m_HashPropertiesValid || m_HashPropertiesShaderID != m_Shader.GetInstanceID() ||
            m_HashPropertiesGeneration != ShaderLang::GetRuntimeShaderGeneration())
            return true;
        return std::binary_search(m_HashProperties.begin(), m_HashProperties.end(), name.index);
    }
    const VertexChannelBindings* ApplyCachedShadowPass(uint32_t subShader, bool caster);
    const VertexChannelBindings* ApplyShadowPassWithShader(Shader* shader, uint32_t subShader, bool caster);
    MaterialSubShaderPassCache& GetSubShaderCache(uint32_t subShader);
    static Material* NewRuntimeMaterial(int32_t hideFlags);

    PPtr<Shader> m_Shader;
    ShaderLang::PropertySheet* m_Properties = nullptr;
    bool m_PassCacheDirty = false;
    std::vector<MaterialSubShaderPassCache> m_PassCache;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_InstanceOwner = 0;
    KavraPropertySheet m_SavedProperties;
    std::vector<std::string> m_ShaderKeywords;
    ShaderKeywordSet m_KeywordSet;
    uint32_t m_ShadowCollectorHash = 0;
    uint32_t m_ShadowCasterHash = 0;
    uint32_t m_PropertyStateHash = 0;
    // The properties that feed the state hashes, sorted, as last read from the shader of that
    // instance ID in that runtime-shader generation: a setter of any other property skips the
    // shader lookup.
    std::vector<int32_t> m_HashProperties;
    int32_t m_HashPropertiesShaderID = 0;
    uint32_t m_HashPropertiesGeneration = 0;
    bool m_HashPropertiesValid = false;
    // The last float set: where its saved value (null: not saved) and its runtime-sheet value live,
    // good while the runtime sheet is the same, no float map anywhere has made or unmade a node and
    // both maps have their sizes still (a map moved in or out, which makes no node, changes them);
    // and whether it feeds no state hash of the shader of that instance ID in that runtime-shader
    // generation (the hash properties follow from those two alone).
    struct LastFloatSlot
    {
        int32_t id = -1;
        bool quiet = false;
        int32_t quietShaderID = 0;
        uint32_t quietGeneration = 0;
        uint64_t nodeChanges = 0;
        size_t savedCount = 0;
        size_t sheetCount = 0;
        const ShaderLang::PropertySheet* sheet = nullptr;
        float* saved = nullptr;
        float* runtime = nullptr;
    };
    LastFloatSlot m_LastFloat;
};

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
