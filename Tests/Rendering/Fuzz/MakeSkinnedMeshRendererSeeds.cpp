// Writes the SkinnedMeshRenderer fuzz target's seed corpus into the folder given: renderers with
// bones, a root bone, blend-shape weights and stored bounds, with and without type trees and in
// both byte orders.
#include <cstdio>
#include <string>

#include "Rendering/Fuzz/SkinnedMeshRendererFuzzBody.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// One row of the corpus. The bone count also picks the quality, and the weights number decides the
// offscreen flag.
struct Seed
{
    const char* name;
    int bones;
    int weights;
    bool bigEndian, typeTrees;
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(Object::AllocateAndAssignInstanceID(
        SkinnedMeshRenderer::Factory(kMemBaseObject, kCreateObjectDefault)));
    renderer->Reset();
    renderer->SetMaterialCount(1);
    dynamic_array<PPtr<Transform>> bones;
    // Made-up instance IDs, with no transform created behind them; zero bones leave the list
    // empty.
    for (int i = 0; i < seed.bones; ++i)
        bones.push_back(PPtr<Transform>(2000 + i));
    renderer->SetBones(bones);
    // Only three-bones-big passes the test and stores 4; the other rows store 2.
    renderer->SetQuality(seed.bones > 2 ? 4 : 2);
    // On for the rows with 1 and 2 weights, off for the two rows with 0.
    renderer->SetUpdateWhenOffscreen(seed.weights > 0);
    renderer->SetLocalBounds(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.25f, 2)));
    const SerializedFileWriterOptions options = SeedWriterOptions(seed.bigEndian, seed.typeTrees);
    SerializedFileWriter writer(options);
    // Uses the same range as the bone list, so each reference has a path ID when the object is
    // added: the third bone, 2002, becomes 22.
    for (int i = 0; i < seed.bones; ++i)
        writer.MapReference(2000 + i, 0, 20 + i);
    const bool written =
        writer.AddObject(1, ClassID_SkinnedMeshRenderer, *renderer) && writer.WriteToFile(folder + "/" + seed.name);
    // Reached whether or not the write succeeded, because the result was saved first.
    DeleteObjectInternal(renderer);
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    // Has to come before the first WriteSeed call, which needs the class registered to create its
    // renderer.
    SkinnedMeshRendererFuzz::Initialize();
    const Seed seeds[] = {
        {"two-bones-trees", 2, 0, false, true},
        {"three-bones-big", 3, 1, true, false},
        {"none-trees-big", 0, 2, true, true},
        {"one-bone-plain", 1, 0, false, false},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
