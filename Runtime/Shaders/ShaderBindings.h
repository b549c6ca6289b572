#pragma once
// KavraEngine.Shader and KavraEngine.Material: the script calls of shaders and materials, and the
// pass a script set last for its immediate draws.
#include <cstdint>

class Material;
struct VertexChannelBindings;

// What KavraEngine.Material.SetPass applied last: the material's shader (its instance ID as stored,
// 0 for none) and the channel bindings the pass returned. Scripts' immediate draws read it.
struct ScriptCurrentPass
{
    int32_t shaderInstanceID = 0;
    const VertexChannelBindings* channels = nullptr;
};
ScriptCurrentPass& GetScriptCurrentPass();
// The recorded channel bindings for an immediate draw; null, with "Render requires
// material.SetPass before!" logged, when no script set a pass yet.
const VertexChannelBindings* GetScriptCurrentPassChannelsForDraw();

// Whether a pass of the material may render at the current quality level. The quality rules live in
// the render layer, which installs the test; without one every pass may render.
typedef bool ScriptPassFilterFunction(int32_t pass, Material& material);
void SetScriptPassFilterFunction(ScriptPassFilterFunction* function);

// Adds the 49 calls of KavraEngine.Shader and KavraEngine.Material to the script runtime.
void RegisterShaderBindings();
