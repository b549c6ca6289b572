#pragma once
// The checker graph of the stand-in kit's format, the material inputs that match it and the
// checker's texels by formula.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ProceduralKit/ProceduralKitPackage.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

namespace proceduraltest
{
// An engine object made in memory as the class factory makes it, reset.
template<class T>
T* Make()
{
    T* object = static_cast<T*>(Object::AllocateAndAssignInstanceID(T::Factory(kMemBaseObject, kCreateObjectDefault)));
    object->Reset();
    return object;
}

// UIDs of the checker graph made with base b: colour b + 1, "$outputsize" b + 2, "$randomseed"
// b + 3, checker output b + 10, gradient output b + 11.
inline proceduralkit::Graph CheckerGraph(const std::string& name, uint32_t base, uint32_t log2Size = 3, uint32_t cells = 2)
{
    proceduralkit::Graph g;
    g.name = name;
    g.log2Width = log2Size;
    g.log2Height = log2Size;
    g.inputs.push_back({base + 1, kSubstanceInputFloat4, "colour", {1, 0, 0, 1}});
    g.inputs.push_back({base + 2, kSubstanceInputInteger2, "$outputsize", {(float)log2Size, (float)log2Size, 0, 0}});
    g.inputs.push_back({base + 3, kSubstanceInputInteger, "$randomseed", {0, 0, 0, 0}});
    proceduralkit::Output checker;
    checker.uid = base + 10;
    checker.generator = proceduralkit::kGeneratorChecker;
    checker.inputA = base + 1;
    checker.b[0] = 0; checker.b[1] = 0; checker.b[2] = 1; checker.b[3] = 1;
    checker.param = cells;
    proceduralkit::Output gradient;
    gradient.uid = base + 11;
    gradient.generator = proceduralkit::kGeneratorGradient;
    gradient.a[0] = 0; gradient.a[1] = 0; gradient.a[2] = 0; gradient.a[3] = 1;
    gradient.b[0] = 1; gradient.b[1] = 1; gradient.b[2] = 1; gradient.b[3] = 1;
    g.outputs = {checker, gradient};
    return g;
}

// The material inputs matching CheckerGraph (index i is the kit input index when linked alone).
inline std::vector<SubstanceInput> CheckerInputs(uint32_t base, uint32_t log2Size = 3)
{
    std::vector<SubstanceInput> inputs(3);
    inputs[0].name = "colour";
    inputs[0].type = 6;
    inputs[0].internalType = 3;
    inputs[0].internalIdentifier = base + 1;
    inputs[0].internalIndex = 0;
    inputs[0].value.scalar[0] = 1;
    inputs[0].value.scalar[3] = 1;
    inputs[0].alteredTexturesUID = {base + 10};
    inputs[1].name = "$outputsize";
    inputs[1].type = 2;
    inputs[1].internalType = 8;
    inputs[1].internalIdentifier = base + 2;
    inputs[1].internalIndex = 1;
    inputs[1].value.scalar[0] = (float)log2Size;
    inputs[1].value.scalar[1] = (float)log2Size;
    inputs[1].alteredTexturesUID = {base + 10, base + 11};
    inputs[2].name = "$randomseed";
    inputs[2].type = 1;
    inputs[2].internalType = 4;
    inputs[2].internalIdentifier = base + 3;
    inputs[2].internalIndex = 2;
    return inputs;
}

// The checker's RGBA at (x, y) of an n-cell, size x size output of colour A and blue B.
inline void CheckerTexel(int x, int y, int size, int cells, const float a[4], uint8_t out[4])
{
    const bool even = ((x * cells / size) + (y * cells / size)) % 2 == 0;
    const float blue[4] = {0, 0, 1, 1};
    const float* c = even ? a : blue;
    for (int i = 0; i < 4; ++i)
        out[i] = (uint8_t)std::lround(std::fmin(std::fmax(c[i], 0.0f), 1.0f) * 255.0f);
}

} // namespace proceduraltest
