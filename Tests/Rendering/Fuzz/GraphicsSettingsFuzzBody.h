#pragma once
// Opens arbitrary bytes as a serialized file held in memory and reads every GraphicsSettings it
// lists through whichever reader the file asks for (direct, swapped, converting), with references
// resolved to made-up instance IDs, then asks the list about each entry. Nothing may crash, hang
// or read outside a block.
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Serialization/InstanceIDResolver.h"
#include "Support/FuzzSerializedObjects.h"

namespace GraphicsSettingsFuzz
{
struct Outcome
{
    int settings = 0;    // GraphicsSettings objects read
    size_t entries = 0;  // shader references kept
    uint32_t idSum = 0;  // of every entry's instance ID, wrapping
};

// Every reference becomes a distinct, non-zero ID; path ID 0 stays null as in the engine.
class MadeUpIDs : public InstanceIDResolver
{
public:
    int32_t LocalToInstanceID(int32_t fileID, int32_t pathID) override
    {
        if (pathID == 0)
            return 0;
        return (int32_t)(((uint32_t)fileID * 7919u + (uint32_t)pathID) | 1u);
    }
    void InstanceIDToLocal(int32_t, int32_t& fileID, int32_t& pathID) override { fileID = pathID = 0; }
};

inline void Check(bool condition, int line = __builtin_LINE())
{
    if (!condition)
    {
        fprintf(stderr, "GraphicsSettingsFuzzBody.h:%d: a promise of the list is broken\n", line);
        abort();
    }
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    MadeUpIDs ids;
    InstanceIDResolver* previous = SetInstanceIDResolver(&ids);
    FuzzSerializedFile file(data, size);
    file.ReadEach<GraphicsSettings>(ClassID_GraphicsSettings, "GraphicsSettings", [&](GraphicsSettings& settings) {
        ++outcome.settings;
        for (const ShaderReference& shader : settings.GetAlwaysIncludedShaders())
        {
            Check(settings.IsAlwaysIncludedShader(shader.GetInstanceID()));
            outcome.idSum += (uint32_t)shader.GetInstanceID();
            ++outcome.entries;
        }
    });
    SetInstanceIDResolver(previous);
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace GraphicsSettingsFuzz
