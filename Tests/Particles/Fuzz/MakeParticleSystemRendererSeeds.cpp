// Writes the ParticleSystemRenderer fuzz target's seed corpus into the folder given: renderers of
// every render mode with materials and mesh references, with and without type trees and in both
// byte orders.
#include <string>

#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
struct Seed
{
    const char* name;
    int32_t renderMode;
    int32_t materials;
    bool bigEndian, typeTrees;
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    ParticleSystemRenderer renderer(kMemBaseObject, kCreateObjectDefault);
    renderer.Reset();
    renderer.SetRenderMode(seed.renderMode);
    renderer.SetSortMode(seed.renderMode % 4);
    renderer.SetMaxParticleSize(0.75f);
    renderer.SetLengthScale(3.0f + (float)seed.renderMode);
    renderer.SetNormalDirection(0.5f);
    // References as the writer maps them: the file's own objects, which are not written.
    for (int32_t i = 0; i < seed.materials; ++i)
        renderer.SetMaterial(PPtr<Material>(100 + i), i);
    for (int k = 0; k < ParticleSystemRenderer::kMaxMeshes; k += 2)
        renderer.SetMesh(k, PPtr<Mesh>(200 + k));
    SerializedFileWriter writer(SeedWriterOptions(seed.bigEndian, seed.typeTrees));
    for (int32_t i = 0; i < seed.materials; ++i)
        writer.MapReference(100 + i, 0, 10 + i);
    for (int k = 0; k < ParticleSystemRenderer::kMaxMeshes; ++k)
        writer.MapReference(200 + k, 0, 20 + k);
    return writer.AddObject(1, ClassID_ParticleSystemRenderer, renderer) && writer.WriteToFile(folder + "/" + seed.name);
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const Seed seeds[] = {
        {"billboard", 0, 1, false, true},
        {"stretched-big", 1, 2, true, false},
        {"vertical-big-trees", 3, 0, true, true},
        {"mesh-notrees", 4, 3, false, false},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
