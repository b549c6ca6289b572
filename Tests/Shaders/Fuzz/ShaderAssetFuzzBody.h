#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every Shader and ScriptMapper it
// lists through whichever reader the file asks for, runs their post-load (the shader parses its
// text on the null device) and asks them what the player asks: sub-shaders, passes, shadow passes,
// dependencies, names found through the rebuilt name index. Nothing may crash, hang or read
// outside a block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Support/FuzzSerializedObjects.h"

namespace ShaderAssetFuzz
{
struct Outcome
{
    int shaders = 0;        // Shader objects read
    int supported = 0;      // ... whose text runs here
    int mappers = 0;        // ScriptMapper objects read
    int names = 0;          // names of read maps looked up again
    uint32_t checksum = 0;  // keeps the queries' answers alive
};

inline void QueryShader(Shader& shader, Outcome& outcome)
{
    shader.PostLoad(kPostLoadReadOnMainThread);
    ++outcome.shaders;
    if (shader.IsSupported())
        ++outcome.supported;
    outcome.checksum += (uint32_t)shader.GetDeclaredName().size();
    for (int32_t i = -1; i <= shader.GetSubShaderCount(); ++i)
    {
        outcome.checksum += shader.GetShadowCasterPassToUse(i) != nullptr ? 1u : 0u;
        outcome.checksum += shader.GetShadowCollectorPassToUse(i) != nullptr ? 1u : 0u;
        outcome.checksum += shader.IsPassRecordable(i, 0) ? 1u : 0u;
    }
    outcome.checksum += (uint32_t)shader.GetPassCount();
    outcome.checksum += shader.DependsOn(&shader) ? 1u : 0u;
    if (ShaderLang::RuntimeShader* runtime = shader.GetRuntimeShader())
        outcome.checksum += (uint32_t)runtime->GetRenderQueue();
    // A threaded load followed by a parse on demand.
    shader.PostLoadThreaded();
    shader.ParseIfNeeded();
    shader.SetMaximumLOD(150);
}

inline void QueryMapper(ScriptMapper& mapper, Outcome& outcome)
{
    mapper.PostLoad(kPostLoadReadOnMainThread);
    ++outcome.mappers;
    std::vector<std::string> names;
    for (const auto& entry : mapper.GetShaders().GetObjectToName())
        names.push_back(entry.second);
    if (names.size() != mapper.GetShaders().GetNameIndex().size())
        __builtin_trap(); // the index is rebuilt from the map after every read
    for (const std::string& name : names)
    {
        // References are not resolved to loaded shaders here; whatever the IDs name is looked at.
        ++outcome.names;
        if (Shader* shader = mapper.FindShader(name))
            outcome.checksum += (uint32_t)shader->GetHideFlags();
        outcome.checksum += FindBuiltinShaderRename(name) != nullptr ? 1u : 0u;
    }
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ForEachObject([&](const ObjectInfo& info) {
        if (info.classID == ClassID_Shader)
        {
            Shader shader(kMemBaseObject, kCreateObjectDefault);
            file.Read(info, shader, "Shader");
            QueryShader(shader, outcome);
        }
        else if (info.classID == ClassID_ScriptMapper)
        {
            ScriptMapper mapper(kMemBaseObject, kCreateObjectDefault);
            file.Read(info, mapper, "ScriptMapper");
            QueryMapper(mapper, outcome);
        }
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace ShaderAssetFuzz
