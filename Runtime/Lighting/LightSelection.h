#pragma once
// Per-object light choice for the render loops and the pass set-up that hands the chosen lights to
// the device: one main directional light, per-pixel lights by importance up to the quality level's
// count, four per-vertex lights, the rest folded into spherical harmonics with the ambient colour
// and the light probes (forward); up to eight fixed-function lights (vertex-lit).
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoopLighting.h"

// The block SelectForwardLights appends: header, then pixel light pointers, then vertex ones.
typedef ForwardLightData ForwardLightsBlock;

struct LightSortRecord
{
    int32_t index;
    float importance;
};

// Importance of each record at position, sorted largest first. A NaN importance (damaged colour or
// intensity) sorts last and is stored as the lowest finite value.
void SortLightsByImportance(const int32_t* indices, int32_t count, const ActiveLights& lights,
                            const Vector3f& position, LightSortRecord* out);

void SelectForwardLights(dynamic_array<uint8_t>& buffer, const int32_t* indices, int32_t count,
                         const ActiveLights& lights, const VisibleNode& node, bool lightmapped, bool dualLightmaps,
                         bool vertexLitPass, int32_t pixelLightCount, bool noAdditivePass, const ColorRGBAf& ambient);

// int32 count, then count pointers, most important first.
void SelectVertexLitLights(dynamic_array<uint8_t>& buffer, const int32_t* indices, int32_t count,
                           const ActiveLights& lights, const VisibleNode& node);

void AddLightToSH(const Light& light, const VisibleNode& node, float weight, float sh[27]);
void SetSHConstants(const float sh[27]);

void SetupForwardBaseLights(const ForwardLightsBlock& block);
void SetupForwardAddLight(const ActiveLight& light, float fade);
void SetupVertexLitLights(int32_t count, const ActiveLight* const* lights);

// The render loops' light hooks (the ambient ones are the render settings').
void InstallLightSelectionHooks(RenderLoopLightingHooks& hooks);
