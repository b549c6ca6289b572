#pragma once
// The shaders that can be found by name (Shader.Find, fallbacks, UsePass, the default diffuse
// material): global manager slot 4, stored as a map from shader to name; reading rebuilds the
// index from name to shaders. Old names of built-in shaders are found under their current names.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/GlobalGameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Shader.h"

class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, std::string> ObjectToName;
    typedef std::multimap<std::string, int32_t> NameIndex;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Forgets the shader's old name first; equal names keep the order they were added in.
    void Add(const std::string& name, int32_t shaderID);
    // Whether the name index lost entries.
    bool RemoveObject(int32_t shaderID);
    // The last loadable shader of the name whose hide flags are not all of 1, 4 and 8 (the
    // first loadable one when no later qualifies); null when none loads.
    Shader* Find(const std::string& name) const;
    void RebuildNameIndex();

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameIndex& GetNameIndex() const { return m_NameIndex; }

private:
    ObjectToName m_ObjectToName;
    NameIndex m_NameIndex;
};

class ScriptMapper : public GlobalGameManager
{
    KAVRA_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    KAVRA_DECLARE_SERIALIZE(ScriptMapper)

public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // The shader of the name, else of the current name of a renamed built-in shader; null.
    Shader* FindShader(const std::string& name) const;
    void AddShader(const std::string& name, int32_t shaderID) { m_Shaders.Add(name, shaderID); }
    void AddShaderByOwnName(Shader& shader) { m_Shaders.Add(shader.GetDeclaredName(), shader.GetInstanceID()); }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

private:
    NameToObjectMap m_Shaders;
};

// Null while the global managers are not loaded.
ScriptMapper* GetScriptMapperPtr();

// The current name of a renamed built-in shader; null for a name that is not an old one.
const char* FindBuiltinShaderRename(const std::string& oldName);

// A shader by name among the listed ones (restrict), or through the name map (the found shader is
// appended to the list once). A found shader that waits for its parse is parsed first; one being
// parsed, or without runtime shader, is not found. The parser's current shader name is kept.
Shader* FindShaderInDependencies(const std::string& name, std::vector<PPtr<Shader>>& list, bool restrict);
