// Writes the MeshRenderer fuzz target's seed corpus into the folder given: renderers with material
// slots, subsets and stored fields, with and without type trees and in both byte orders.
#include <cstdio>
#include <string>

#include "Rendering/Fuzz/RendererFuzzBody.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// One row of the corpus. The slot count also drives the subsets, lightmap index and sorting order,
// so changing it alters several stored fields.
struct Seed
{
    const char* name;
    int slots;
    bool batched, bigEndian, typeTrees;
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    MeshRenderer* renderer = static_cast<MeshRenderer*>(
        Object::AllocateAndAssignInstanceID(MeshRenderer::Factory(kMemBaseObject, kCreateObjectDefault)));
    renderer->Reset();
    for (int i = 0; i < seed.slots; ++i)
        renderer->SetMaterial(PPtr<Material>(1000 + i), i);
    // Subsets run opposite to the slots, so a mix-up of the two shows: three slots store 3, 2, 1.
    if (seed.batched)
        for (int i = 0; i < seed.slots; ++i)
            renderer->SetSubsetIndex(i, seed.slots - i);
    renderer->SetLightmapIndexInt(seed.slots);
    renderer->SetLightmapTilingOffset(Vector4f(1, 2, 3, 4));
    renderer->SetUseLightProbes(seed.batched);
    // Goes negative for small counts: 0 slots store -2, 3 slots store 1.
    renderer->SetSortingOrder((int16_t)(seed.slots - 2));
    const SerializedFileWriterOptions options = SeedWriterOptions(seed.bigEndian, seed.typeTrees);
    SerializedFileWriter writer(options);
    // Must cover the same IDs as the material loop above. In batched-big, material 1002 in slot 2
    // is stored as path ID 12 of file 0.
    for (int i = 0; i < seed.slots; ++i)
        writer.MapReference(1000 + i, 0, 10 + i);
    // WriteToFile is skipped when AddObject fails, and the renderer is deleted in either case.
    const bool written =
        writer.AddObject(1, ClassID_MeshRenderer, *renderer) && writer.WriteToFile(folder + "/" + seed.name);
    DeleteObjectInternal(renderer);
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    // Registers the renderer class before WriteSeed creates objects through its Factory.
    RendererFuzz::Initialize();
    const Seed seeds[] = {
        {"two-trees", 2, false, false, true},
        {"batched-big", 3, true, true, false},
        {"batched-trees", 1, true, false, true},
        {"none-big-trees", 0, false, true, true},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
