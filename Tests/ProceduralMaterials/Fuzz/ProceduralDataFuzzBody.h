#pragma once
// Arbitrary bytes as procedural data from game files and disk. The first byte picks the form:
// 0 a serialized file whose SubstanceArchive, ProceduralMaterial and ProceduralTexture objects are
// read through whichever reader the file asks for (then the material's property operations and
// preset run, and the texture's stored pixels go to the device); 1 an output cache file read for
// a texture and uploaded; 2 preset text given to a material. Nothing may crash, hang or read
// outside a block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Support/FuzzSerializedObjects.h"

namespace ProceduralDataFuzz
{
inline void ExerciseMaterial(ProceduralMaterial& material)
{
    (void)material.GetPreset();
    for (const std::string& name : material.GetSubstanceInputNames())
    {
        float v[4];
        material.GetProceduralVector(name, v);
        (void)material.GetProceduralEnum(name);
        (void)material.GetProceduralBoolean(name);
    }
    for (SubstanceInput& input : material.GetInputs())
    {
        SubstanceValue value = input.value;
        ProceduralMaterial::ClampValue(input, value);
    }
}

// A material with every kind of input (unlinked: values are taken at once).
inline void MakePresetMaterial(ProceduralMaterial& material)
{
    const char* names[] = {"f", "f2", "f3", "f4", "i", "image", "i2", "i3", "i4", "$outputsize", "$normalformat"};
    const int32_t types[] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 8, 4};
    for (int i = 0; i < 11; ++i)
    {
        SubstanceInput input;
        input.name = names[i];
        input.internalType = types[i];
        input.flags |= i % 2 == 0 ? (uint32_t)kSubstanceInputClamp : 0u;
        input.minimum = -5;
        input.maximum = 5;
        material.GetInputs().push_back(input);
    }
}

inline int RunInput(const uint8_t* data, size_t size, const std::string& scratchFolder)
{
    if (size == 0)
        return 0;
    const uint8_t form = data[0] % 3;
    ++data;
    --size;
    if (form == 0)
    {
        FuzzSerializedFile file(data, size);
        file.ReadEach<SubstanceArchive>(ClassID_SubstanceArchive, "SubstanceArchive", [](SubstanceArchive& archive) {
            (void)archive.GetPackageSize();
        }, kMemBaseObject);
        file.ReadEach<ProceduralMaterial>(ClassID_ProceduralMaterial, "ProceduralMaterial", [](ProceduralMaterial& material) {
            ExerciseMaterial(material);
        }, kMemBaseObject);
        file.ReadEach<ProceduralTexture>(ClassID_ProceduralTexture, "ProceduralTexture", [](ProceduralTexture& texture) {
            texture.PostLoad(2);
            texture.ReuploadDeviceTexture();
            ColorRGBA32 colours[16];
            (void)texture.GetPixels32(0, 0, 4, 4, colours, 16);
        }, kMemBaseObject);
        return 0;
    }
    if (form == 1)
    {
        // The second byte picks the texture's format; the rest is the file.
        ProceduralTexture texture(kMemBaseObject, kCreateObjectDefault);
        ProceduralMaterial material(kMemBaseObject, kCreateObjectDefault);
        texture.SetFormat(size > 0 ? data[0] & 1 : 0);
        texture.SetSubstanceTextureUID((uint64_t)7 << 32);
        const std::string path = scratchFolder + "/7.cache";
        if (FILE* out = std::fopen(path.c_str(), "wb"))
        {
            if (size > 1)
                std::fwrite(data + 1, 1, size - 1, out);
            std::fclose(out);
        }
        std::map<ProceduralTexture*, SubstanceTexture> outputs;
        std::string read;
        if (material.ReadCacheFile(read, outputs, scratchFolder, texture))
        {
            texture.UploadGeneratedOutput(outputs[&texture]);
            SubstanceSystem::OnFree(outputs[&texture].buffer);
        }
        std::remove(path.c_str());
        return 0;
    }
    ProceduralMaterial material(kMemBaseObject, kCreateObjectDefault);
    MakePresetMaterial(material);
    material.SetPreset(std::string((const char*)data, size));
    ExerciseMaterial(material);
    (void)material.GetPreset();
    return 0;
}
} // namespace ProceduralDataFuzz
