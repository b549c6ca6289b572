// Writes the Material fuzz target's seed corpus into the folder given: materials over the fuzz
// shaders with keywords, queues and saved values of every kind, with and without type trees and in
// both byte orders.
#include <cstdio>
#include <string>

#include "Materials/Fuzz/MaterialFuzzBody.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
struct Seed
{
    const char* name;
    int shader; // index into the fuzz shaders, -1 none
    bool bigEndian, typeTrees;
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    Material* material = static_cast<Material*>(
        Object::AllocateAndAssignInstanceID(Material::Factory(kMemBaseObject, kCreateObjectDefault)));
    material->Reset();
    if (seed.shader >= 0)
        material->SetShader(MaterialFuzz::Shaders()[seed.shader]);
    material->SetName(seed.name);
    material->SetShaderKeywords({"KW_A", "KW_B", "KW_A"});
    material->SetCustomRenderQueue(seed.shader * 1000 + 2000);
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    material->SetTextureScale(FastPropertyName("_MainTex"), Vector2f(2, 3));
    material->GetSavedProperties().m_Floats[FastPropertyName("_Extra")] = 7;
    const SerializedFileWriterOptions options = SeedWriterOptions(seed.bigEndian, seed.typeTrees);
    SerializedFileWriter writer(options);
    if (seed.shader >= 0)
        writer.MapReference(MaterialFuzz::Shaders()[seed.shader]->GetInstanceID(), 0, 2);
    const bool written =
        writer.AddObject(1, ClassID_Material, *material) && writer.WriteToFile(folder + "/" + seed.name);
    DeleteObjectInternal(material);
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    MaterialFuzz::Initialize();
    const Seed seeds[] = {
        {"props-trees", 0, false, true},
        {"props-big", 0, true, false},
        {"lit-big-trees", 1, true, true},
        {"lit-notrees", 1, false, false},
        {"noshader-trees", -1, false, true},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
