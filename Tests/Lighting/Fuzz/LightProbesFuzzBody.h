#pragma once
// Opens arbitrary bytes as a serialized file held in memory, reads every LightProbes set it lists
// through whichever reader the file asks for, and interpolates at the probes, at the cells'
// corners' centres and beyond them, with a renderer's cell hint carried from one position to the
// next. Nothing may crash, hang or read outside an array; a set whose cells name anything that
// does not exist keeps no cells.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Support/FuzzSerializedObjects.h"

namespace LightProbesFuzz
{
struct Outcome
{
    int sets = 0;
    int cells = 0;
    int found = 0;
    double sum = 0;
};

// Once per process, after the engine's initialisers ran.
inline void Initialize()
{
    if (!Object::IsClassRegistered(ClassID_LightProbes))
        LightProbes::RegisterClass();
    if (!Object::IsClassRegistered(ClassID_MeshRenderer))
        MeshRenderer::RegisterClass();
    Object::BuildClassBitSets();
}

inline void Interpolate(const LightProbes& probes, const Vector3f& position, Renderer& renderer, Outcome& outcome)
{
    float sh[ProbeCoefficientSet::kFloatCount];
    const int32_t cell = probes.GetInterpolatedLightProbe(position, &renderer, sh);
    if (cell >= 0)
        ++outcome.found;
    for (float value : sh)
        if (std::isfinite(value))
            outcome.sum += value;
}

inline void Exercise(LightProbes& probes, Outcome& outcome)
{
    const LightProbeData& data = probes.GetData();
    outcome.cells += probes.GetTetrahedraCount();
    MeshRenderer renderer(kMemBaseObject, kCreateObjectDefault);
    const size_t cells = data.tetrahedra.size() < 64 ? data.tetrahedra.size() : 64;
    for (size_t i = 0; i < cells; ++i)
    {
        // The centre of the cell's probes, and points pushed out from it in both directions.
        const Tetrahedron& cell = data.tetrahedra[i];
        const int corners = cell.IsOuterCell() ? 3 : 4;
        Vector3f centre(0, 0, 0);
        for (int c = 0; c < corners; ++c)
            centre += data.bakedPositions[(size_t)cell.indices[c]];
        centre *= 1.0f / (float)corners;
        Interpolate(probes, centre, renderer, outcome);
        const Vector3f corner = data.bakedPositions[(size_t)cell.indices[0]];
        Interpolate(probes, corner + (corner - centre) * 3.0f, renderer, outcome);
        Interpolate(probes, centre - (corner - centre) * 0.5f, renderer, outcome);
        // A hint that names no cell any more.
        renderer.SetLastLightProbeCell(probes.GetTetrahedraCount() + (int32_t)i);
    }
    const size_t positions = probes.GetProbeCount() < 16 ? (size_t)probes.GetProbeCount() : 16;
    for (size_t i = 0; i < positions; ++i)
        Interpolate(probes, probes.GetPositions()[i], renderer, outcome);
    Interpolate(probes, Vector3f(1e30f, -1e30f, 0.0f), renderer, outcome);
    Interpolate(probes, Vector3f(NAN, 0.0f, 0.0f), renderer, outcome);
    // Coefficients replaced with a wrong and then the right count.
    std::vector<float> sets((size_t)probes.GetProbeCount() * ProbeCoefficientSet::kFloatCount + 1, 0.5f);
    probes.SetCoefficients(sets.data(), (int32_t)sets.size());
    probes.SetCoefficients(sets.data(), (int32_t)sets.size() - 1);
    if (cells > 0)
        Interpolate(probes, data.bakedPositions.empty() ? Vector3f(0, 0, 0) : data.bakedPositions[0], renderer, outcome);
}

inline int RunInput(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<LightProbes>(ClassID_LightProbes, "LightProbes", [&](LightProbes& probes) {
        ++outcome.sets;
        Exercise(probes, outcome);
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace LightProbesFuzz
