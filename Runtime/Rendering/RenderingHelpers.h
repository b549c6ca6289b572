#pragma once
// Small operations the render loops, the shadow code and script calls share: handing an object's
// matrix to the device, the quality test of a pass, the per-object lightmap set-up and the shader
// warm-up.
#include <cstdint>

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"

class LightmapSettings;
class Material;

// The world matrix and its transform type (scale class in the low two bits, 4 for mirrored) to
// the device: non-uniformly scaled objects get their normals renormalised, mirrored ones flip the
// front face.
void ApplyObjectMatrix(const Matrix4x4f& matrix, int32_t transformType);

// The current quality level's soft-vegetation switch; false without quality settings.
bool IsSoftVegetationEnabled();
// Whether vertex-lit lightmapped objects take their RGBM passes: more than two fixed-function
// texture units and combiners that decode RGBM.
bool AreRGBMCombinersUsable();

// Whether the pass of the material's active sub-shader may render at this quality level: a pass
// that requires soft vegetation renders only with it on. False for an index outside the passes.
bool CheckShouldRenderPass(int32_t passIndex, Material& material);

// Looks up the four lightmap keywords (done at start-up; again after the keywords were reset).
void InitializeLightmapKeywords();

// Binds the lightmap of an index: keywords, the three lightmap textures (default texture where a
// map is missing), the tiling-offset and, when asked, the lightmap matrix. An index without a
// lightmap (255, past the table, a first texture of 0) switches lightmapping off and returns false.
bool SetupObjectLightmaps(const LightmapSettings& settings, uint32_t lightmapIndex, const Vector4f& tilingOffset,
                          bool setMatrix);

struct ShaderWarmupStats
{
    int32_t shaders = 0;
    int32_t combinations = 0;
};
// Draws a degenerate triangle with every normal pass of every loaded shader, once per keyword
// combination the pass's programs were compiled for, so drivers build their programs now.
ShaderWarmupStats WarmupAllShaders();
// Makes WarmupAllShaders the shader script call's function, and CheckShouldRenderPass the test of
// a script's Material.SetPass.
void InstallShaderWarmup();
