// Writes the shader-asset fuzz target's seed corpus into the folder given: shaders whose texts run,
// fall back, borrow passes, cast shadows or cannot be parsed, with dependency lists, and name maps
// with renamed and repeated names; with and without type trees, in both byte orders.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
const char* const kTexts[] = {
    "Shader \"lib/base\" { SubShader { Pass { Name \"Fill\" Color (1,0,0,1) } "
    "Pass { Name \"Caster\" Tags { \"LightMode\" = \"ShadowCaster\" } } } }",
    "Shader \"user\" { Properties { _Color (\"c\", Color) = (1,1,1,1) _MainTex (\"t\", 2D) = \"white\" {} } "
    "SubShader { LOD 300 Pass { Material { Diffuse [_Color] } Lighting On SetTexture [_MainTex] { combine texture * primary } } } "
    "SubShader { LOD 100 UsePass \"lib/base/FILL\" } Fallback \"lib/base\" }",
    "Shader \"broken\" { SubShader { Pass { NoSuchCommand } } }",
    "Shader \"grab\" { SubShader { Tags { \"Queue\" = \"Transparent+1\" } GrabPass { } Pass { Blend [_Src] [_Dst] } } }",
};

bool WriteSeed(const std::string& folder, const std::string& name, bool bigEndian, bool typeTrees)
{
    const SerializedFileWriterOptions options = SeedWriterOptions(bigEndian, typeTrees);
    SerializedFileWriter writer(options);
    ScriptMapper mapper(kMemBaseObject, kCreateObjectDefault);
    std::vector<Shader*> shaders;
    int32_t pathID = 1;
    const int32_t kFirstID = 1000; // stand-in instance IDs for the references
    for (const char* text : kTexts)
    {
        Shader* shader = KAVRA_NEW(Shader, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
        shader->SetScriptData(text, strlen(text), false);
        shader->SetName(text + 8);
        const int32_t id = kFirstID + pathID;
        writer.MapReference(id, 0, pathID);
        // Every shader names the first (the base) and the one before it.
        shader->GetDependencies() = {PPtr<Shader>(kFirstID + 1), PPtr<Shader>(id - 1)};
        mapper.AddShader(pathID == 2 ? " Glossy" : pathID == 3 ? "Specular" : "Hidden/Twin", id);
        if (!writer.AddObject(pathID, ClassID_Shader, *shader))
            return false;
        shaders.push_back(shader);
        ++pathID;
    }
    const bool added = writer.AddObject(pathID, ClassID_ScriptMapper, mapper);
    for (Shader* shader : shaders)
        KAVRA_DELETE(shader, kMemBaseObject);
    return added && writer.WriteToFile(folder + "/" + name);
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    const struct
    {
        const char* name;
        bool bigEndian, typeTrees;
    } seeds[] = {{"little", false, false}, {"little-trees", false, true}, {"big", true, false}, {"big-trees", true, true}};
    const auto write = [&](const auto& seed) { return WriteSeed(argv[1], seed.name, seed.bigEndian, seed.typeTrees); };
    if (!WriteEverySeed(seeds, write))
        return 1;
    return 0;
}
