/*
 * Resolves shader names to shader objects. NameToObjectMap holds one name per shader ID and
 * derives a name-ordered index from it, which must be kept in step with every change. ScriptMapper
 * looks a name up there first and then tries the current name of a renamed built-in shader.
 * FindShaderInDependencies searches either a given list or the mapper, parses shaders on demand,
 * and adds what the mapper supplied to the list.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"

namespace
{
struct ShaderRename
{
    const char* oldName;
    const char* currentName;
};

// Old names of built-in shaders, searched in order. The leading blanks belong to the old names.
const ShaderRename kBuiltinShaderRenames[] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
};
// Adding or removing a table entry means changing this count too, or the build stops.
static_assert(sizeof(kBuiltinShaderRenames) / sizeof(kBuiltinShaderRenames[0]) == 37, "37 renamed built-in shaders");

// All three flags must be set together; a shader with only one or two of them does not count as
// hidden.
bool HasAllHideBits(int32_t flags)
{
    const int32_t kBits = kHideInHierarchy | kDontSave | kNotEditable;
    return (flags & kBits) == kBits;
}

// A shader a lookup may hand out: parsed (on demand), not in its own parse, with a runtime shader.
Shader* UsableShader(Shader* shader)
{
    // The parsing test has to come before ParseIfNeeded, so that a shader which refers back to
    // itself during its own parse is not entered again.
    if (shader == nullptr || shader->IsParsing())
        return nullptr;
    shader->ParseIfNeeded();
    // This is checked after the parse, because a parse on demand can be what creates the runtime
    // shader.
    return shader->GetRuntimeShader() != nullptr ? shader : nullptr;
}

// Restores the parser's current shader name however the lookup ends.
struct CurrentShaderNameKeeper
{
    std::string saved = ShaderLang::CurrentShaderName;
    ~CurrentShaderNameKeeper() { ShaderLang::CurrentShaderName = saved; }
};
} // namespace

// Names must match exactly, including leading blanks, and a result is not looked up again.
// "Lightmapped/Glossy" therefore maps straight to its "Legacy Shaders" name. Returns null for a
// name that is not in the table.
const char* FindBuiltinShaderRename(const std::string& oldName)
{
    for (const ShaderRename& rename : kBuiltinShaderRenames)
        if (oldName == rename.oldName)
            return rename.currentName;
    return nullptr;
}

// --- NameToObjectMap ---

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    // Only the ID-to-name map is transferred. The index is derived data, so it is rebuilt after
    // reading and needs nothing when writing.
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    if (transfer.IsReading())
        RebuildNameIndex();
}

void NameToObjectMap::Add(const std::string& name, int32_t shaderID)
{
    // Dropping the old entry first keeps one name per shader: adding an ID again under a new name
    // moves it and leaves no stale index entry.
    RemoveObject(shaderID);
    m_ObjectToName[PPtr<Shader>(shaderID)] = name;
    // An equal key goes after the entries already there.
    m_NameIndex.insert(m_NameIndex.upper_bound(name), NameIndex::value_type(name, shaderID));
}

bool NameToObjectMap::RemoveObject(int32_t shaderID)
{
    bool removed = false;
    // The index is ordered by name, not ID, so the whole of it is scanned. Taking the iterator
    // that erase returns keeps the loop valid after a removal.
    for (auto i = m_NameIndex.begin(); i != m_NameIndex.end();)
    {
        if (i->second == shaderID)
        {
            i = m_NameIndex.erase(i);
            removed = true;
        }
        else
            ++i;
    }
    m_ObjectToName.erase(PPtr<Shader>(shaderID));
    return removed;
}

// Several shaders may share a name. The last one without all the hide bits wins, and if all are
// hidden, the first that resolves is returned. For hidden A, visible B and hidden C the result is
// B.
Shader* NameToObjectMap::Find(const std::string& name) const
{
    Shader* result = nullptr;
    auto range = m_NameIndex.equal_range(name);
    for (auto i = range.first; i != range.second; ++i)
    {
        Shader* shader = PPtr<Shader>::Deref(i->second);
        // An ID may no longer resolve to an object; such entries are passed over and stay in the
        // index.
        if (shader == nullptr)
            continue;
        if (result == nullptr || !HasAllHideBits(shader->GetHideFlags()))
            result = shader;
    }
    return result;
}

void NameToObjectMap::RebuildNameIndex()
{
    m_NameIndex.clear();
    // Inserting at the end keeps equal names in the order of the object map, which decides which
    // of them Find prefers.
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameIndex.insert(m_NameIndex.end(), NameIndex::value_type(name, shader.GetInstanceID()));
}

// --- ScriptMapper ---

KAVRA_IMPLEMENT_SERIALIZE(ScriptMapper)

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
    {
        // Keys are rewritten in place: rebuild the map in order and the index from it.
        std::vector<std::pair<PPtr<Shader>, std::string>> entries(m_Shaders.GetObjectToName().begin(),
                                                                  m_Shaders.GetObjectToName().end());
        // The references are changed in a separate vector, since altering a key inside an ordered
        // map would break its ordering.
        for (auto& entry : entries)
            transfer.Transfer(entry.first, "first");
        NameToObjectMap remapped;
        // If two old IDs are remapped to the same new one, Add removes the earlier entry and the
        // later name stays.
        for (auto& entry : entries)
            remapped.Add(entry.second, entry.first.GetInstanceID());
        // Add placed equal names in the order of the old IDs; rebuilding orders them by the new
        // keys, just as reading the map would.
        remapped.RebuildNameIndex();
        m_Shaders = remapped;
        return;
    }
    transfer.Transfer(m_Shaders, "m_Shaders");
}

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    // The exact name comes first, so a shader that really carries an old built-in name is found
    // before the rename table is consulted.
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    if (const char* current = FindBuiltinShaderRename(name))
        return m_Shaders.Find(current);
    return nullptr;
}

ScriptMapper* GetScriptMapperPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
    // The class is checked before the cast because the context hands back a plain Object. Callers
    // must be ready for null.
    if (manager == nullptr || !Object::IsDerivedFromClassID(manager->GetClassID(), ClassID_ScriptMapper))
        return nullptr;
    return static_cast<ScriptMapper*>(manager);
}

// With restrict set, only the listed shaders are considered and the list stays unchanged.
// Otherwise the mapper is asked, and a usable result is added to the list once.
Shader* FindShaderInDependencies(const std::string& name, std::vector<PPtr<Shader>>& list, bool restrict)
{
    // Parsing on demand below can change the parser's global shader name, and this lookup may
    // itself be running inside another parse. The destructor puts the name back on every return
    // path.
    CurrentShaderNameKeeper keeper;
    if (restrict)
    {
        const char* current = FindBuiltinShaderRename(name);
        // By index: a parse on demand may append to the list of the shader it parses, not this one.
        for (size_t i = 0; i < list.size(); ++i)
        {
            Shader* shader = list[i].Get();
            if (shader == nullptr || shader->IsParsing())
                continue;
            // The parse comes before the declared name is read, so the comparison uses the name
            // from the shader's parsed source.
            shader->ParseIfNeeded();
            const std::string& declared = shader->GetDeclaredName();
            // Both the requested and the renamed form are accepted in one pass, so list order
            // decides between them: asking for " Glossy" also accepts a shader declared as
            // "Specular".
            if (declared == name || (current != nullptr && declared == current))
            {
                // A match without a runtime shader does not end the search; a later entry with the
                // same name can still be returned.
                if (Shader* usable = UsableShader(shader))
                    return usable;
            }
        }
        return nullptr;
    }
    ScriptMapper* mapper = GetScriptMapperPtr();
    // A missing mapper is treated like an unknown name, and in both cases the list is left alone.
    Shader* found = UsableShader(mapper != nullptr ? mapper->FindShader(name) : nullptr);
    if (found == nullptr)
        return nullptr;
    const PPtr<Shader> reference(found);
    if (std::find(list.begin(), list.end(), reference) == list.end())
        list.push_back(reference);
    return found;
}
