#pragma once
// KavraEngine.TreeInstance as scripts lay it out. Copied field by field, so the engine's record can
// carry run-time values after these without scripts seeing them.
#include <cstdint>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Player/TerrainManagerInterface.h"

struct ScriptTreeInstance
{
    Vector3f position;
    float widthScale;
    float heightScale;
    ColorRGBA32 color;
    ColorRGBA32 lightmapColor;
    int32_t index;
};
static_assert(sizeof(ScriptTreeInstance) == 32, "the script's TreeInstance is 32 bytes");

inline TreeInstance TreeInstanceFromScript(const ScriptTreeInstance& script)
{
    TreeInstance tree;
    tree.position = script.position;
    tree.widthScale = script.widthScale;
    tree.heightScale = script.heightScale;
    tree.color = script.color;
    tree.lightmapColor = script.lightmapColor;
    tree.index = script.index;
    return tree;
}

inline ScriptTreeInstance TreeInstanceToScript(const TreeInstance& tree)
{
    return {tree.position, tree.widthScale, tree.heightScale, tree.color, tree.lightmapColor, tree.index};
}
