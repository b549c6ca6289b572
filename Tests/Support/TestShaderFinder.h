#pragma once
// A shader finder for tests: runtime shaders registered by name (owned by the finder), and the
// names found since the last conversion started, each once, as a shader asset records them.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderConversion.h"
#include "Runtime/Shaders/ShaderLang/ShaderFinder.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"

class TestShaderFinder : public ShaderLang::ShaderFinder
{
public:
    TestShaderFinder() = default;
    TestShaderFinder(const TestShaderFinder&) = delete;
    TestShaderFinder& operator=(const TestShaderFinder&) = delete;
    ~TestShaderFinder() override
    {
        for (auto& [name, shader] : m_Shaders)
            KAVRA_DELETE(shader, kMemShader);
    }

    // Takes ownership; a second shader of a name replaces the first.
    void Register(const std::string& name, ShaderLang::RuntimeShader* shader)
    {
        ShaderLang::RuntimeShader*& slot = m_Shaders[name];
        if (slot != nullptr)
            KAVRA_DELETE(slot, kMemShader);
        slot = shader;
    }

    void BeginConversion() override { m_Found.clear(); }
    ShaderLang::RuntimeShader* FindShader(const std::string& name) override
    {
        auto i = m_Shaders.find(name);
        if (i == m_Shaders.end())
            return nullptr;
        if (std::find(m_Found.begin(), m_Found.end(), name) == m_Found.end())
            m_Found.push_back(name);
        return i->second;
    }

    const std::vector<std::string>& GetFound() const { return m_Found; }

private:
    std::map<std::string, ShaderLang::RuntimeShader*> m_Shaders;
    std::vector<std::string> m_Found;
};

// Parses and converts for the interface kind through the finder; the tree is destroyed. Null
// when the parse or the conversion gave nothing.
inline ShaderLang::RuntimeShader* ParseRuntimeShader(const std::string& text, ShaderLang::ShaderFinder* finder,
                                                     ShaderLang::ShaderErrors& errors, int32_t interfaceKind = 0)
{
    ShaderLang::ParsedShader* tree = nullptr;
    ShaderLang::RuntimeShader* shader =
        ShaderLang::ParseShader(text.data(), text.size(), finder, tree, errors, interfaceKind);
    ShaderLang::DestroyParsedShader(tree);
    if (shader != nullptr)
        shader->PostLoadFinalize();
    return shader;
}

inline void DestroyRuntimeShader(ShaderLang::RuntimeShader* shader)
{
    if (shader != nullptr)
        KAVRA_DELETE(shader, kMemShader);
}
