/*
 * Keeps a material's saved values beside a runtime sheet built from them for its shader, and
 * applies shader passes with that sheet. Float, colour and texture setters write to both, mark
 * recorded passes stale and refresh the hashes that depend on the property. Applying a pass merges
 * the material's keywords into the global set, builds a missing sheet, drops stale recordings,
 * then replays a recorded command list or applies the pass and tries to record it. The sheet is
 * made on demand and can be absent, so m_Properties may be null wherever it is used.
 */
#include "Runtime/Shaders/Material.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/ThreadedDisplayList.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ProgramVariants.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Shaders/ShaderLang/TexEnvTexture.h"

KAVRA_IMPLEMENT_SERIALIZE(Material)

namespace
{
// Where this is true the runtime sheet holds the linear value while the saved map keeps the gamma
// one, so getters and setters have to convert between them.
bool IsLinearColorProperty(const ShaderLang::PropertySheet& sheet, int32_t id)
{
    return sheet.IsColorProperty(id) && GetActiveColorSpace() == kLinearColorSpace;
}

// Alpha is passed through unchanged.
ColorRGBAf ToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// Gives null for a null object and for one whose class is no TexEnvTexture.
ShaderLang::TexEnvTexture* AsTexEnvTexture(Object* texture)
{
    return dynamic_cast<ShaderLang::TexEnvTexture*>(texture);
}

// A null list alone marks an entry as empty. The keywords, fog mode and channels left behind are
// not read again until a new recording has overwritten them.
void ReleaseEntry(MaterialPassCacheEntry& entry)
{
    if (entry.list != nullptr)
    {
        entry.list->Release();
        entry.list = nullptr;
    }
}

// The material's keywords are ORed into the global set for one application, then restored.
class ScopedMaterialKeywords
{
public:
    explicit ScopedMaterialKeywords(const ShaderKeywordSet& keywords) : m_Saved(GlobalShaderKeywords)
    {
        GlobalShaderKeywords |= keywords;
    }
    // Restores the whole saved set, so a global keyword changed by other code within the scope is
    // put back as well.
    ~ScopedMaterialKeywords() { GlobalShaderKeywords = m_Saved; }

private:
    ShaderKeywordSet m_Saved;
};

// Null means there is no shadow pass to draw, and both callers return null for it. The runtime
// shader is checked before the sub-shader count is asked for.
ShaderLang::Pass* ShadowPassOf(Shader& shader, uint32_t subShader, bool caster)
{
    if (shader.GetRuntimeShader() == nullptr || (int32_t)subShader >= shader.GetSubShaderCount())
        return nullptr;
    return caster ? shader.GetShadowCasterPassToUse((int32_t)subShader)
                  : shader.GetShadowCollectorPassToUse((int32_t)subShader);
}

// Grab passes and passes whose state depends on properties are never recorded, so
// ApplyCachedShadowPass applies them afresh on each call.
bool IsShadowPassRecordable(const ShaderLang::Pass& pass)
{
    return pass.GetKind() != ShaderLang::kPassGrab && pass.GetState().propertyDependent == 0;
}

// The shared defaults, kept by instance ID so that destroyed ones are made again.
PPtr<Material> s_DefaultDiffuse;
PPtr<Material> s_Fallback;
} // namespace

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

// The sheet is reference-counted and may outlive the material, so ReleaseRuntimeSheet must first
// detach the pointer it holds to m_PassCacheDirty. ClearPassCache then releases the recorded lists
// this material owns.
Material::~Material()
{
    ReleaseRuntimeSheet();
    ClearPassCache();
}

// ---------------------------------------------------------------- lifecycle

void Material::Reset()
{
    Super::Reset();
    // A negative value leaves the queue to the shader; see GetActualRenderQueue.
    m_CustomRenderQueue = -1;
    ReleaseRuntimeSheet();
    m_PassCacheDirty = true;
    m_SavedProperties.m_TexEnvs.clear();
    m_SavedProperties.m_Floats.clear();
    m_SavedProperties.m_Colors.clear();
    // The result is not stored: m_Shader stays empty and GetShader falls back to the default
    // shader on each call.
    if (GetShaderNoDefault() == nullptr)
        GetDefaultShader();
    // The keyword set comes first because BuildProperties hashes the shadow passes with it.
    BuildShaderKeywordSet();
    BuildProperties();
}

// Rebuilds what is derived from the stored fields: keyword set, runtime sheet and hashes. Recorded
// passes are only marked stale here; the next pass application releases them.
void Material::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    BuildShaderKeywordSet();
    ReleaseRuntimeSheet();
    m_PassCacheDirty = true;
    BuildProperties();
}

int32_t Material::GetRuntimeMemorySize() const
{
    int32_t size = Super::GetRuntimeMemorySize();
    if (m_Properties != nullptr)
        size += m_Properties->GetMemorySize();
    return size;
}

// The next use builds a new sheet from the saved maps. Values that live only in the sheet, such as
// those given to SetMatrix and SetBuffer, do not come back with it.
void Material::InvalidatePropertySheet()
{
    ReleaseRuntimeSheet();
    m_PassCacheDirty = true;
}

void Material::ReleaseRuntimeSheet()
{
    if (m_Properties == nullptr)
        return;
    // The flag is detached only while it still points into this material, so a sheet that has
    // since been tied to another owner keeps that owner's flag.
    if (m_Properties->GetOwnerChangedFlag() == &m_PassCacheDirty)
        m_Properties->SetOwnerChangedFlag(nullptr);
    m_Properties->Release();
    m_Properties = nullptr;
}

// Takes over the caller's reference without adding one. The old sheet is released first, so the
// sheet passed in must not be the one already held. Null leaves the material without a sheet.
void Material::TakeRuntimeSheet(ShaderLang::PropertySheet* sheet)
{
    ReleaseRuntimeSheet();
    m_Properties = sheet;
    if (sheet != nullptr)
        sheet->SetOwnerChangedFlag(&m_PassCacheDirty);
}

// False when there is no shader with a runtime form or the sheet could not be made. Nothing
// remembers the failure, so each call tries again.
bool Material::EnsureRuntimeSheet()
{
    if (m_Properties == nullptr)
        BuildProperties();
    return m_Properties != nullptr;
}

// ---------------------------------------------------------------- shader

Shader* Material::GetShaderNoDefault() const
{
    return m_Shader.Get();
}

// The default shader is returned but not stored, so GetShaderNoDefault still reports the material
// as having none. The result can be null when there is no default shader either.
Shader* Material::GetShader() const
{
    Shader* shader = m_Shader.Get();
    return shader != nullptr ? shader : GetDefaultShader();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = shader;
    if (shader == nullptr)
        return;
    // The build adds the new shader's missing names to the saved maps and leaves names it does not
    // declare, so going back to the earlier shader finds its values again.
    BuildProperties();
    // The recordings belong to the old shader's passes, and entries carry no shader of their own
    // to compare.
    ClearPassCache();
}

int32_t Material::GetPassCount() const
{
    Shader* shader = GetShader();
    ShaderLang::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // The active sub-shader is asked for only when at least one exists.
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return 0;
    return runtime->GetActiveSubShader().GetValidPassCount();
}

// A custom queue of 0 or more wins over the shader's. Without a runtime shader the answer is 2000.
int32_t Material::GetActualRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    ShaderLang::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->GetRenderQueue() : 2000;
}

std::string Material::GetTag(const std::string& tag, bool searchFallbacks, const std::string& defaultValue) const
{
    // The default shader is not consulted, so a material without a shader of its own answers with
    // defaultValue.
    Shader* shader = GetShaderNoDefault();
    ShaderLang::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return defaultValue;
    // The second argument has the opposite sense of searchFallbacks. The result is itself a tag
    // ID, turned back into text below, and a negative one means the tag was not found.
    const int32_t value = runtime->GetTag(GetShaderTagID(tag), !searchFallbacks);
    if (value < 0)
        return defaultValue;
    return GetShaderTagName(value);
}

// ---------------------------------------------------------------- runtime sheet and hashes

void Material::BuildProperties()
{
    // The old sheet goes first, so each early return below leaves the material without a sheet
    // rather than with one for another shader.
    ReleaseRuntimeSheet();
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    ShaderLang::PropertySheet* sheet = shader->CreatePropertySheet();
    if (sheet == nullptr)
        return;
    TakeRuntimeSheet(sheet);
    // The shader's defaults are saved before the saved values are applied. In linear space a
    // colour default of 0.5 is thus saved as 0.5 and then written to the sheet as about 0.21; in
    // the reverse order it would stay 0.5 in the sheet.
    m_SavedProperties.AddDeclaredProperties(*m_Properties);
    m_SavedProperties.ApplyTo(*m_Properties);
    UpdateStateHashes();
}

// Leaves hash untouched when the pass or the sheet is missing. The keyword set is part of the
// hash, so a keyword change needs a new one just as a property change does.
void Material::RecomputeShadowHash(ShaderLang::Pass* pass, uint32_t& hash)
{
    if (pass == nullptr || m_Properties == nullptr)
        return;
    hash = ShaderLang::ComputeProgramParamsHash((uint32_t)(uintptr_t)pass, pass->GetState().programs, m_KeywordSet,
                                                m_Properties);
}

// Hashes the values that the shader's render state reads, then has the state objects prepared
// under that hash. SetPass later hands the same hash to ApplyPass, so the two steps must stay
// together.
void Material::RecomputePropertyStateHash(Shader& shader)
{
    ShaderLang::RuntimeShader* runtime = shader.GetRuntimeShader();
    if (runtime == nullptr)
        return;
    m_PropertyStateHash = ShaderLang::ComputePropertyValuesHash(runtime->GetStatePropertyIDs(), m_Properties);
    runtime->PrepareStateObjects(m_PropertyStateHash, m_Properties);
}

void Material::UpdateStateHashes()
{
    // Zeroed first so that a missing shader, sheet or shadow pass leaves 0 instead of the hash of
    // an earlier state.
    m_ShadowCasterHash = m_ShadowCollectorHash = m_PropertyStateHash = 0;
    Shader* shader = GetShaderNoDefault();
    if (shader == nullptr || m_Properties == nullptr)
        return;
    RecomputeShadowHash(shader->GetShadowCasterPass(), m_ShadowCasterHash);
    RecomputeShadowHash(shader->GetShadowCollectorPass(), m_ShadowCollectorHash);
    RecomputePropertyStateHash(*shader);
}

// Collects the IDs of the properties that feed a hash: those used by the two shadow passes and
// those read by the render state. With 3 and 7 in the caster, 3 in the collector and 5 in the
// state, the list becomes 3, 5, 7.
void Material::RememberHashProperties(Shader& shader)
{
    ShaderLang::RuntimeShader* runtime = shader.GetRuntimeShader();
    const uint32_t generation = ShaderLang::GetRuntimeShaderGeneration();
    // The list is reused only for the same shader in the same generation; the instance ID alone
    // does not show that runtime shaders have changed.
    if (m_HashPropertiesValid && m_HashPropertiesShaderID == shader.GetInstanceID() &&
        m_HashPropertiesGeneration == generation)
        return;
    m_HashProperties.clear();
    for (ShaderLang::Pass* pass : {shader.GetShadowCasterPass(), shader.GetShadowCollectorPass()})
        if (pass != nullptr)
            m_HashProperties.insert(m_HashProperties.end(), pass->GetPropertyUsage().names.begin(),
                                    pass->GetPropertyUsage().names.end());
    if (runtime != nullptr)
        m_HashProperties.insert(m_HashProperties.end(), runtime->GetStatePropertyIDs().begin(),
                                runtime->GetStatePropertyIDs().end());
    // Sorting comes first because std::unique removes only neighbouring duplicates.
    std::sort(m_HashProperties.begin(), m_HashProperties.end());
    m_HashProperties.erase(std::unique(m_HashProperties.begin(), m_HashProperties.end()), m_HashProperties.end());
    m_HashPropertiesShaderID = shader.GetInstanceID();
    m_HashPropertiesGeneration = generation;
    m_HashPropertiesValid = true;
}

// Recomputes only the hashes that read this property. MayFeedStateHashes is the cheap filter, and
// the exact membership tests follow below.
void Material::UpdateStateHashesForProperty(FastPropertyName name)
{
    if (m_Properties == nullptr || !MayFeedStateHashes(name))
        return;
    Shader* shader = GetShaderNoDefault();
    if (shader == nullptr)
        return;
    // Refreshes the remembered list, so that later calls for unrelated properties can stop at the
    // filter above.
    RememberHashProperties(*shader);
    auto usedBy = [&](ShaderLang::Pass* pass) {
        if (pass == nullptr)
            return false;
        const std::vector<int32_t>& used = pass->GetPropertyUsage().names;
        // The binary search relies on each pass keeping its used names sorted. The state property
        // IDs below are searched linearly and need no order.
        return std::binary_search(used.begin(), used.end(), name.index);
    };
    if (usedBy(shader->GetShadowCasterPass()))
        RecomputeShadowHash(shader->GetShadowCasterPass(), m_ShadowCasterHash);
    if (usedBy(shader->GetShadowCollectorPass()))
        RecomputeShadowHash(shader->GetShadowCollectorPass(), m_ShadowCollectorHash);
    ShaderLang::RuntimeShader* runtime = shader->GetRuntimeShader();
    if (runtime == nullptr)
        return;
    const dynamic_array<int32_t>& ids = runtime->GetStatePropertyIDs();
    if (std::find(ids.begin(), ids.end(), name.index) != ids.end())
        RecomputePropertyStateHash(*shader);
}

// Copies saved values and the runtime sheet, but not the shader, keywords or custom queue.
void Material::CopyPropertiesFromMaterial(Material& source)
{
    m_SavedProperties.m_TexEnvs = source.m_SavedProperties.m_TexEnvs;
    m_SavedProperties.m_Floats = source.m_SavedProperties.m_Floats;
    m_SavedProperties.m_Colors = source.m_SavedProperties.m_Colors;
    ReleaseRuntimeSheet();
    // The source may not have been drawn yet. Its sheet is built here, which is why source is not
    // const.
    if (source.m_Properties == nullptr)
        source.BuildProperties();
    if (source.m_Properties != nullptr)
        TakeRuntimeSheet(ShaderLang::PropertySheet::CreateCopy(*source.m_Properties));
    m_PassCacheDirty = true;
    if (GetShaderNoDefault() == nullptr)
        GetDefaultShader();
    // The hashes are computed anew because they depend on this material's own shader and keywords,
    // not the source's.
    UpdateStateHashes();
}

// Blends into the runtime sheet only. The saved maps keep their values, so the next rebuild of the
// sheet discards the blend. Nothing changes unless all three materials have a sheet.
void Material::LerpRuntimeSheet(Material& start, Material& end, float t)
{
    start.EnsureRuntimeSheet();
    end.EnsureRuntimeSheet();
    if (!EnsureRuntimeSheet() || start.m_Properties == nullptr || end.m_Properties == nullptr)
        return;
    m_Properties->Lerp(*start.m_Properties, *end.m_Properties, t);
    m_PassCacheDirty = true;
}

// ---------------------------------------------------------------- properties

// Every setter ends alike: recorded passes go stale, and a runtime sheet, when there is one, takes
// the value and the state hashes follow it.
template <typename Apply>
void Material::ApplyToRuntimeSheet(FastPropertyName name, Apply apply)
{
    m_PassCacheDirty = true;
    // Float, colour and texture setters have already updated a saved entry if there is one, and a
    // later build takes the value from there.
    if (m_Properties == nullptr)
        return;
    apply(*m_Properties);
    if (MayFeedStateHashes(name))
        UpdateStateHashesForProperty(name);
}

bool Material::HasProperty(FastPropertyName name)
{
    return EnsureRuntimeSheet() && m_Properties->HasProperty(name.index);
}

// Reads the runtime sheet, not the saved map. A missing property and a missing sheet both give 0.
float Material::GetFloat(FastPropertyName name)
{
    if (!EnsureRuntimeSheet())
        return 0.0f;
    const float* value = m_Properties->FindFloat(name.index);
    return value != nullptr ? *value : 0.0f;
}

// The searching way to set a float. It remembers in m_LastFloat where the value sits in the saved
// map and the sheet, so that setting the same property again need not search.
void Material::SetFloatSearching(FastPropertyName name, float value)
{
    LastFloatSlot& last = m_LastFloat;
    // The sheet is built before the saved map is searched, because the build adds the shader's
    // declared names to that map. Searched first, a newly declared name would be missed. The
    // setters below keep the same order.
    EnsureRuntimeSheet();
    KavraPropertySheet::FloatMap::iterator saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    // The slot is made invalid first. Without a sheet the lambda does not run, so the ID stays -1
    // and old pointers are not taken for current ones.
    last.id = -1;
    last.quiet = false;
    ApplyToRuntimeSheet(name, [&](ShaderLang::PropertySheet& sheet) {
        last.runtime = &sheet.SetFloatProp(name.index, value);
        // Counted after this call's own insertion: any later node change (the hash update's
        // included) makes the next call search again.
        last.nodeChanges = ShaderLang::GetFloatMapNodeChanges();
        last.sheet = &sheet;
        last.savedCount = m_SavedProperties.m_Floats.size();
        last.sheetCount = sheet.GetFloats().size();
        last.saved = saved != m_SavedProperties.m_Floats.end() ? &saved->second : nullptr;
        last.id = name.index;
    });
    // False only when the remembered hash properties are those of this shader and generation.
    if (last.id == name.index && !MayFeedStateHashes(name))
    {
        // Quiet means that the property feeds no hash. Another shader, or a new generation of this
        // one, may read the property, so both are stored with the flag.
        last.quiet = true;
        last.quietShaderID = m_Shader.GetInstanceID();
        last.quietGeneration = ShaderLang::GetRuntimeShaderGeneration();
    }
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    if (!EnsureRuntimeSheet())
        return ColorRGBAf(0, 0, 0, 0);
    const Vector4f* value = m_Properties->FindVector(name.index);
    if (value == nullptr)
        return ColorRGBAf(0, 0, 0, 0);
    ColorRGBAf color(value->x, value->y, value->z, value->w);
    // Undoes the conversion made on setting, so a colour set as 0.5 and held as about 0.21 is
    // returned as about 0.5. Alpha was not converted and is left alone.
    if (IsLinearColorProperty(*m_Properties, name.index))
        color = ColorRGBAf(LinearToGammaSpace(color.r), LinearToGammaSpace(color.g), LinearToGammaSpace(color.b),
                           color.a);
    return color;
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    EnsureRuntimeSheet();
    KavraPropertySheet::ColorMap::iterator saved = m_SavedProperties.m_Colors.find(name);
    // The saved map takes the colour as given and only the runtime sheet gets the linear form.
    // Saving the converted value would have ApplyTo convert it a second time.
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    ApplyToRuntimeSheet(name, [&](ShaderLang::PropertySheet& sheet) {
        sheet.SetColorProp(name.index, IsLinearColorProperty(sheet, name.index) ? ToLinear(color) : color);
    });
}

void Material::SetColorComponent(FastPropertyName name, int32_t channel, float value)
{
    // Channels 0 to 3 are r, g, b and a; other values are ignored before they can index past the
    // colour.
    if (channel < 0 || channel > 3)
        return;
    EnsureRuntimeSheet();
    KavraPropertySheet::ColorMap::iterator saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second.GetPtr()[channel] = value;
    ApplyToRuntimeSheet(name, [&](ShaderLang::PropertySheet& sheet) {
        // Animation sets channels one at a time; each is converted, alpha too.
        const float stored = IsLinearColorProperty(sheet, name.index) ? GammaToLinearSpace(value) : value;
        sheet.SetVectorComponent(name.index, channel, stored);
    });
}

Object* Material::GetTexture(FastPropertyName name)
{
    // The answer comes from the saved instance ID. The sheet is still built first, since that adds
    // the declared texture names to the saved map.
    EnsureRuntimeSheet();
    KavraPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved == m_SavedProperties.m_TexEnvs.end() || saved->second.m_Texture == 0)
        return nullptr;
    return Object::IDToPointer(saved->second.m_Texture);
}

void Material::SetTexture(FastPropertyName name, Object* texture)
{
    EnsureRuntimeSheet();
    KavraPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    // Saved as an instance ID, with 0 for none, so the saved map holds no pointer that could
    // dangle.
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = texture != nullptr ? texture->GetInstanceID() : 0;
    ApplyToRuntimeSheet(name, [&](ShaderLang::PropertySheet& sheet) {
        sheet.SetTexture(name.index, AsTexEnvTexture(texture));
    });
}

// The slot's own matrix comes first, with the scale in elements 0 and 5. The saved scale is used
// only without a sheet or slot, and (1, 1) when nothing is saved either.
Vector2f Material::GetTextureScale(FastPropertyName name)
{
    if (EnsureRuntimeSheet())
        if (const ShaderLang::TexEnv* slot = m_Properties->FindTexEnv(name.index))
            return Vector2f(slot->GetOwnMatrix()[0], slot->GetOwnMatrix()[5]);
    KavraPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Scale : Vector2f(1.0f, 1.0f);
}

Vector2f Material::GetTextureOffset(FastPropertyName name)
{
    // The offset sits in elements 12 and 13 of the same matrix that GetTextureScale reads.
    if (EnsureRuntimeSheet())
        if (const ShaderLang::TexEnv* slot = m_Properties->FindTexEnv(name.index))
            return Vector2f(slot->GetOwnMatrix()[12], slot->GetOwnMatrix()[13]);
    KavraPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Offset : Vector2f(0.0f, 0.0f);
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    EnsureRuntimeSheet();
    KavraPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = scale;
    ApplyToRuntimeSheet(name, [&](ShaderLang::PropertySheet& sheet) {
        sheet.SetTextureScale(name.index, scale.x, scale.y);
    });
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    EnsureRuntimeSheet();
    KavraPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = offset;
    ApplyToRuntimeSheet(name, [&](ShaderLang::PropertySheet& sheet) {
        sheet.SetTextureOffset(name.index, offset.x, offset.y);
    });
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int32_t component, float value)
{
    if (component < 0 || component > 3)
        return;
    EnsureRuntimeSheet();
    KavraPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's. Component 2 is not
        // below 2, so it picks the offset, and being even it picks x.
        Vector2f& target = component < 2 ? saved->second.m_Scale : saved->second.m_Offset;
        (component % 2 == 0 ? target.x : target.y) = value;
    }
    ApplyToRuntimeSheet(name, [&](ShaderLang::PropertySheet& sheet) {
        sheet.SetTextureScaleOffsetComponent(name.index, component, value);
    });
}

Matrix4x4f Material::GetMatrix(FastPropertyName name)
{
    Matrix4x4f result;
    result.SetIdentity();
    if (!EnsureRuntimeSheet())
        return result;
    int32_t count = 0;
    const float* values = m_Properties->FindFloatArray(name.index, count);
    // Only an array of exactly 16 floats counts as a matrix; otherwise the identity set above is
    // returned.
    if (values != nullptr && count == 16)
        result = Matrix4x4f(values);
    return result;
}

// The saved maps have no place for a matrix, so the value lasts only as long as the current sheet.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    EnsureRuntimeSheet();
    ApplyToRuntimeSheet(name, [&](ShaderLang::PropertySheet& sheet) {
        sheet.SetFloatArray(name.index, 16, value.GetPtr());
    });
}

// Does not go through ApplyToRuntimeSheet, so recorded passes turn stale but no hash is
// recomputed. The handle is dropped when there is no sheet.
void Material::SetBuffer(FastPropertyName name, int32_t handle)
{
    EnsureRuntimeSheet();
    m_PassCacheDirty = true;
    if (m_Properties != nullptr)
        m_Properties->SetComputeBuffer(name.index, handle);
}

// ---------------------------------------------------------------- keywords

void Material::BuildShaderKeywordSet()
{
    // Starts from an empty set, so names removed from the list lose their bit.
    m_KeywordSet.Reset();
    for (const std::string& name : m_ShaderKeywords)
        m_KeywordSet.Enable(GetShaderKeywordIndex(name.c_str()));
}

// The shadow hashes include the keyword set and must follow it. Recorded passes need no stale mark
// here, because each entry is compared with the merged keywords before it is replayed.
void Material::KeywordsChanged()
{
    BuildShaderKeywordSet();
    UpdateStateHashes();
}

void Material::EnableKeyword(const std::string& name)
{
    // A name already listed is not added twice and causes no rehash.
    if (std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), name) != m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.push_back(name);
    KeywordsChanged();
}

void Material::DisableKeyword(const std::string& name)
{
    std::vector<std::string>::iterator found = std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), name);
    if (found == m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.erase(found);
    KeywordsChanged();
}

void Material::SetShaderKeywords(const std::vector<std::string>& names)
{
    m_ShaderKeywords = names;
    KeywordsChanged();
}

// ---------------------------------------------------------------- pass application

void Material::ClearPassCache()
{
    // Only the lists are released. The records stay in place and are filled again by later passes.
    for (MaterialSubShaderPassCache& record : m_PassCache)
    {
        for (MaterialPassCacheEntry& entry : record.passes)
            ReleaseEntry(entry);
        ReleaseEntry(record.shadowCaster);
        ReleaseEntry(record.shadowCollector);
    }
    // With no recording left nothing can be stale, so clearing is not repeated until the next
    // change.
    m_PassCacheDirty = false;
}

MaterialSubShaderPassCache& Material::GetSubShaderCache(uint32_t subShader)
{
    // Grows up to the index asked for: sub-shader 2 on an empty cache makes three records.
    while (m_PassCache.size() <= subShader)
        m_PassCache.emplace_back();
    return m_PassCache[subShader];
}

// Applies one pass and returns its vertex channels, or null when there is no runtime shader or no
// such pass. With useCache it replays a matching recording, and otherwise applies the pass and
// tries to record it for the next call.
const VertexChannelBindings* Material::SetPass(uint32_t pass, uint32_t subShader, bool useCache)
{
    // Must stay in scope until the return: both the pass application and the cache comparison
    // below read the merged global set.
    ScopedMaterialKeywords keywords(m_KeywordSet);
    Shader* shader = GetShader();
    if (m_Properties == nullptr)
        BuildProperties();
    // Stale lists have to go before the lookup, or a recording made with old property values would
    // be replayed.
    if (m_PassCacheDirty)
        ClearPassCache();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return nullptr;
    ShaderLang::RuntimeShader& runtime = *shader->GetRuntimeShader();
    // Callers check the indices; data-driven ones may not, so refuse rather than read past.
    if ((int32_t)subShader >= runtime.GetSubShaderCount() ||
        (int32_t)pass >= runtime.GetSubShader((int32_t)subShader).GetPassCount())
    {
        ErrorStringObjectFormat(GetInstanceID(), "Material pass %u of sub-shader %u does not exist", pass, subShader);
        return nullptr;
    }
    // A recorded pass replays its stencil state: while passes leave the stencil alone, draw uncached.
    if (!useCache || !ShaderLang::ArePassStencilStatesEnabled())
        return shader->ApplyPass((int32_t)subShader, (int32_t)pass, m_PropertyStateHash, m_Properties);

    MaterialSubShaderPassCache& record = GetSubShaderCache(subShader);
    if (record.passes.size() <= pass)
        record.passes.resize_initialized(pass + 1, MaterialPassCacheEntry());
    MaterialPassCacheEntry& entry = record.passes[pass];
    // Taken after the merge, so an entry is keyed by the global and the material's keywords
    // together.
    const ShaderKeywordSet current = GlobalShaderKeywords;
    const int32_t fogMode = ShaderLang::GetSceneFogMode();
    if (entry.list != nullptr)
    {
        // Both keyword words and the fog mode must match, since the recording holds the result for
        // that one combination.
        if (entry.keywords[0] == current.GetWord(0) && entry.keywords[1] == current.GetWord(1) &&
            entry.fogMode == fogMode)
        {
            entry.list->Call();
            // A replay does not pass through ApplyPass, so the pass, hash and sheet now in effect
            // are reported separately.
            ShaderLang::NoteAppliedPass(runtime.GetSubShader((int32_t)subShader).GetPass((int32_t)pass),
                                        m_PropertyStateHash, m_Properties);
            return entry.channels;
        }
        // Each pass keeps one recording. Drawing in turn with two keyword sets therefore records
        // anew on every switch.
        ReleaseEntry(entry);
    }
    GfxDevice& device = GetGfxDevice();
    // BeginRecording is called only for a recordable pass and may refuse. The pass is then applied
    // without being recorded.
    const bool recording = shader->IsPassRecordable((int32_t)subShader, (int32_t)pass) && device.BeginRecording();
    const VertexChannelBindings* channels =
        shader->ApplyPass((int32_t)subShader, (int32_t)pass, m_PropertyStateHash, m_Properties);
    void* list = nullptr;
    // EndRecording runs only when a recording was begun. If it yields no list the entry stays
    // empty and the next call tries again.
    if (recording && device.EndRecording(&list) && list != nullptr)
    {
        entry.list = static_cast<ThreadedDisplayList*>(list);
        // The channels are kept with the list because a replay has no ApplyPass result to return.
        entry.channels = channels;
        entry.keywords[0] = current.GetWord(0);
        entry.keywords[1] = current.GetWord(1);
        entry.fogMode = fogMode;
    }
    return channels;
}

// Follows the same steps as SetPass for the caster or collector pass, each with its own entry in
// the sub-shader's record. A missing pass returns null before a record is made for it.
const VertexChannelBindings* Material::ApplyCachedShadowPass(uint32_t subShader, bool caster)
{
    ScopedMaterialKeywords keywords(m_KeywordSet);
    Shader* shader = GetShader();
    if (m_Properties == nullptr)
        BuildProperties();
    if (m_PassCacheDirty)
        ClearPassCache();
    ShaderLang::Pass* pass = shader != nullptr ? ShadowPassOf(*shader, subShader, caster) : nullptr;
    if (pass == nullptr)
        return nullptr;
    MaterialSubShaderPassCache& record = GetSubShaderCache(subShader);
    MaterialPassCacheEntry& entry = caster ? record.shadowCaster : record.shadowCollector;
    const ShaderKeywordSet current = GlobalShaderKeywords;
    if (entry.list != nullptr)
    {
        // Shadow passes ignore the fog.
        if (entry.keywords[0] == current.GetWord(0) && entry.keywords[1] == current.GetWord(1))
        {
            entry.list->Call();
            ShaderLang::NoteAppliedPass(pass, m_PropertyStateHash, m_Properties);
            return entry.channels;
        }
        ReleaseEntry(entry);
    }
    GfxDevice& device = GetGfxDevice();
    // Decided before the pass is applied, because the commands have to fall between BeginRecording
    // and EndRecording to be captured.
    const bool recording = IsShadowPassRecordable(*pass) && device.BeginRecording();
    const VertexChannelBindings* channels = pass->ApplyPass(m_PropertyStateHash, m_Properties);
    void* list = nullptr;
    if (recording && device.EndRecording(&list) && list != nullptr)
    {
        entry.list = static_cast<ThreadedDisplayList*>(list);
        entry.channels = channels;
        entry.keywords[0] = current.GetWord(0);
        entry.keywords[1] = current.GetWord(1);
    }
    return channels;
}

const VertexChannelBindings* Material::SetShadowCasterPass(uint32_t subShader)
{
    return ApplyCachedShadowPass(subShader, true);
}

const VertexChannelBindings* Material::SetShadowCollectorPass(uint32_t subShader)
{
    return ApplyCachedShadowPass(subShader, false);
}

const VertexChannelBindings* Material::SetPassWithShader(uint32_t pass, Shader* shader, uint32_t subShader)
{
    if (shader == nullptr)
        return nullptr;
    // Only the material's own shader may use the cache. Entries are found by sub-shader and pass
    // index, so a recording of another shader's pass could be replayed for this one.
    if (shader == GetShaderNoDefault())
        return SetPass(pass, subShader, true);
    ScopedMaterialKeywords keywords(m_KeywordSet);
    EnsureRuntimeSheet();
    ShaderLang::RuntimeShader* runtime = shader->GetRuntimeShader();
    if (runtime == nullptr || (int32_t)subShader >= runtime->GetSubShaderCount() ||
        (int32_t)pass >= runtime->GetSubShader((int32_t)subShader).GetPassCount())
        return nullptr;
    // The other shader is applied with the sheet and state hash of this material.
    return shader->ApplyPass((int32_t)subShader, (int32_t)pass, m_PropertyStateHash, m_Properties);
}

const VertexChannelBindings* Material::ApplyShadowPassWithShader(Shader* shader, uint32_t subShader, bool caster)
{
    if (shader == nullptr)
        return nullptr;
    // The cache is kept to the material's own shader here for the same reason as in
    // SetPassWithShader.
    if (shader == GetShaderNoDefault())
        return ApplyCachedShadowPass(subShader, caster);
    ScopedMaterialKeywords keywords(m_KeywordSet);
    EnsureRuntimeSheet();
    ShaderLang::Pass* pass = ShadowPassOf(*shader, subShader, caster);
    return pass != nullptr ? pass->ApplyPass(m_PropertyStateHash, m_Properties) : nullptr;
}

const VertexChannelBindings* Material::SetShadowCasterPassWithShader(Shader* shader, uint32_t subShader)
{
    return ApplyShadowPassWithShader(shader, subShader, true);
}

const VertexChannelBindings* Material::SetShadowCollectorPassWithShader(Shader* shader, uint32_t subShader)
{
    return ApplyShadowPassWithShader(shader, subShader, false);
}

// ---------------------------------------------------------------- creation

Material* Material::NewRuntimeMaterial(int32_t hideFlags)
{
    Material* material =
        static_cast<Material*>(Object::Produce(ClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    // Reset and PostLoad run while m_Shader is still empty, so the sheet made here is the default
    // shader's, if it has one. Callers that assign a shader must build the properties again.
    material->Reset();
    material->PostLoad(kPostLoadCreated);
    material->SetHideFlags(hideFlags);
    return material;
}

Material* Material::CreateMaterial(Shader& shader, int32_t hideFlags)
{
    Material* material = NewRuntimeMaterial(hideFlags);
    if (material == nullptr)
        return nullptr;
    material->SetName(shader.GetName());
    material->m_Shader = &shader;
    // The shader was assigned directly, without SetShader, so the sheet still has to be replaced
    // by one for this shader.
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialFromMaterial(Material& source, int32_t hideFlags)
{
    Material* material = NewRuntimeMaterial(hideFlags);
    if (material == nullptr)
        return nullptr;
    material->SetName(source.GetName());
    // The shader is set before the build, so the sheet gets the properties that the source's
    // shader declares.
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterialFromShaderText(const char* text, int32_t hideFlags)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault));
    if (shader == nullptr)
        return nullptr;
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    // The text is set before PostLoad so that PostLoad can work from it. A null text counts as an
    // empty one.
    shader->SetScript(text != nullptr ? text : "");
    shader->PostLoad(kPostLoadCreated);
    return CreateMaterial(*shader, hideFlags);
}

// Gives a renderer its own copy of a material. A copy records its renderer as owner, so asking
// again with that copy returns it: renderer 120 keeps the copy owned by 120, while renderer 130
// given the same copy gets a further one.
Material* Material::GetInstanceForRenderer(Material* material, Object* renderer, bool quiet)
{
    if (material == nullptr)
        material = GetDefaultDiffuseMaterial();
    if (material == nullptr)
        return nullptr;
    // Without a renderer the owner is 0, so a material whose recorded owner is 0 is returned as it
    // is.
    const int32_t owner = renderer != nullptr ? renderer->GetInstanceID() : 0;
    if (material->m_InstanceOwner == owner)
        return material;
    if (!quiet && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          owner);
    // No procedural material class exists in this player: every copy is a plain material.
    Material* copy =
        static_cast<Material*>(Object::Produce(ClassID_Material, 0, kMemBaseObject, kCreateObjectDefault));
    if (copy == nullptr)
        return nullptr;
    copy->Reset();
    copy->PostLoad(kPostLoadCreated);
    // A material named Red gives Red (Instance), and a copy of that copy carries the suffix twice.
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_InstanceOwner = owner;
    if (material->m_Properties != nullptr)
        copy->TakeRuntimeSheet(ShaderLang::PropertySheet::CreateCopy(*material->m_Properties));
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    // Whole maps are assigned, which replaces the values that Reset and PostLoad saved from the
    // default shader.
    copy->m_SavedProperties.m_TexEnvs = material->m_SavedProperties.m_TexEnvs;
    copy->m_SavedProperties.m_Floats = material->m_SavedProperties.m_Floats;
    copy->m_SavedProperties.m_Colors = material->m_SavedProperties.m_Colors;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    copy->m_KeywordSet = material->m_KeywordSet;
    // The hashes are taken over rather than computed, which holds because shader, keywords and
    // property values are taken from the same material.
    copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
    copy->m_ShadowCollectorHash = material->m_ShadowCollectorHash;
    copy->m_PropertyStateHash = material->m_PropertyStateHash;
    // Recorded lists are not shared between materials; the copy records its own.
    copy->m_PassCacheDirty = true;
    return copy;
}

// This material is given no shader, so GetShader supplies the default one when it draws. If
// creation fails null is stored and the next call tries again.
Material* Material::GetFallbackMaterial()
{
    if (Material* material = s_Fallback.Get())
        return material;
    Material* material = NewRuntimeMaterial(kHideAndDontSave);
    s_Fallback = material;
    return material;
}

// Keeps its own material, separate from the one behind the free function of the same name. An
// unqualified call inside Material, as in GetInstanceForRenderer, reaches this one.
Material* Material::GetDefaultDiffuseMaterial()
{
    if (Material* material = s_DefaultDiffuse.Get())
        return material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Diffuse") : nullptr;
    if (shader == nullptr)
        shader = GetDefaultShader();
    // Nothing is remembered when no shader is found, so a later call can still succeed.
    if (shader == nullptr)
        return nullptr;
    Material* material = CreateMaterial(*shader, kHideAndDontSave);
    s_DefaultDiffuse = material;
    return material;
}
