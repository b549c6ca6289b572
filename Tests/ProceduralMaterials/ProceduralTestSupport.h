/*
 * Turns short descriptions of materials into a real asset file and hands back the objects loaded
 * from it, so tests work on data that went through serialization. A test adds packages and
 * MaterialSetup values to ProceduralFiles, then calls Load, which has Write build the bytes, saves
 * them to disk and reads the materials back. Path IDs computed from list positions are the link
 * between the two halves, so Write and Load must agree on the numbering. The ScopedDataFiles
 * object is held by reference and has to outlive ProceduralFiles, whose destructor still uses it.
 * Generate then runs a loaded material to completion.
 */
#pragma once
// Procedural scenes as game files hold them: packages of the stand-in kit's format, output
// textures and materials made in memory, written through the data writer and read back through
// the asset file manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "ProceduralMaterials/ProceduralGraphs.h"
#include "ProceduralKit/ProceduralKitPackage.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace proceduraltest
{
struct TextureSetup
{
    // Lets a list of textures be written as {name, uid} pairs, as CheckerMaterial does; the
    // remaining fields keep the defaults below.
    TextureSetup(const std::string& n = std::string(), uint32_t uid = 0) : name(n), packageUID(uid) {}

    std::string name;
    uint32_t packageUID = 0;
    int32_t format = 1; // raw
    int32_t type = 1;
    int32_t alphaSource = 0;
    int32_t lightmapFormat = 0;
    std::vector<uint8_t> bakedData;
    TextureParameters bakedParameters;
};

struct MaterialSetup
{
    std::string name = "material";
    std::string prototype = "checker";
    int32_t package = 1; // path ID of the package, 0 for none
    uint32_t flags = 0;
    int32_t loadingBehavior = kProceduralLoadGenerate;
    std::vector<SubstanceInput> inputs;
    std::vector<TextureSetup> textures;
    uint8_t hash[16] = {};
};

// One file: packages at path IDs 1.., materials at 100 + m, their textures at 1000 + 10 m + i.
class ProceduralFiles
{
public:
    explicit ProceduralFiles(ScopedDataFiles& data) : m_Data(data) {}
    ~ProceduralFiles() { Unload(); }

    void AddPackage(const std::vector<uint8_t>& bytes, const std::string& name = "package")
    {
        // The order of the calls sets the path IDs: the first package gets 1, the second 2.
        // MaterialSetup::package uses the same numbers.
        m_Packages.push_back({name, bytes});
    }
    void AddMaterial(const MaterialSetup& setup) { m_Materials.push_back(setup); }

    // Writes the file and reads every material back (nullptr entries for those that fail).
    std::vector<ProceduralMaterial*> Load(const SerializedFileWriterOptions& options = SerializedFileWriterOptions())
    {
        Write(options, m_Bytes);
        // The counter is shared by all instances, so each Load in the process writes to a path of
        // its own. Unload acts on the latest path, so call it before loading again.
        m_Path = m_Data.Path("procedural" + std::to_string(s_Files++) + ".assets");
        FILE* file = std::fopen(m_Path.c_str(), "wb");
        std::fwrite(m_Bytes.data(), 1, m_Bytes.size(), file);
        std::fclose(file);
        std::vector<ProceduralMaterial*> loaded;
        // Entry m of the result belongs to setup m even when an earlier material failed, because
        // failures are kept as nullptr.
        for (size_t m = 0; m < m_Materials.size(); ++m)
            loaded.push_back(ReadBack<ProceduralMaterial>(m_Data, m_Path, 100 + (int32_t)m));
        return loaded;
    }
    const dynamic_array<uint8_t>& GetBytes() const { return m_Bytes; }
    const std::string& GetPath() const { return m_Path; }
    void Unload()
    {
        // An empty path means nothing is loaded. Clearing it afterwards makes the destructor's
        // call harmless after an explicit Unload.
        if (!m_Path.empty())
            DeleteLoadedObjects(m_Data, m_Path);
        m_Path.clear();
    }

    // The file's bytes made from in-memory objects as the setups describe them.
    void Write(const SerializedFileWriterOptions& options, dynamic_array<uint8_t>& out)
    {
        SerializedFileWriter writer(options);
        std::vector<Object*> made;
        std::vector<SubstanceArchive*> packages;
        for (size_t p = 0; p < m_Packages.size(); ++p)
        {
            SubstanceArchive* archive = Make<SubstanceArchive>();
            archive->SetName(m_Packages[p].first.c_str());
            archive->GetPackageBytes().assign(m_Packages[p].second.data(), m_Packages[p].second.data() + m_Packages[p].second.size());
            writer.MapReference(archive->GetInstanceID(), 0, 1 + (int32_t)p);
            packages.push_back(archive);
            made.push_back(archive);
        }
        for (size_t m = 0; m < m_Materials.size(); ++m)
        {
            const MaterialSetup& setup = m_Materials[m];
            ProceduralMaterial* material = Make<ProceduralMaterial>();
            material->SetName(setup.name.c_str());
            // Mapped before the textures are added, since each texture carries this material's
            // instance ID and the writer needs a path ID for it.
            writer.MapReference(material->GetInstanceID(), 0, 100 + (int32_t)m);
            for (size_t i = 0; i < setup.textures.size(); ++i)
            {
                const TextureSetup& t = setup.textures[i];
                ProceduralTexture* texture = Make<ProceduralTexture>();
                texture->SetName(t.name.c_str());
                // The cast comes before the shift: shifting a 32-bit value by 32 would be
                // undefined.
                texture->SetSubstanceTextureUID((uint64_t)t.packageUID << 32 | t.packageUID);
                texture->SetFormat(t.format);
                texture->SetType(t.type);
                texture->SetAlphaSource(t.alphaSource);
                texture->SetMaterialInstanceID(material->GetInstanceID());
                texture->SetLightmapFormat(t.lightmapFormat);
                texture->GetBakedData().assign(t.bakedData.data(), t.bakedData.data() + t.bakedData.size());
                texture->GetBakedParameters() = t.bakedParameters;
                // Ten IDs are set aside per material, so a setup may have at most ten textures. An
                // eleventh in material 0 would get 1010, the ID of material 1's first.
                writer.MapReference(texture->GetInstanceID(), 0, 1000 + 10 * (int32_t)m + (int32_t)i);
                material->GetTextureReferences().push_back(PPtr<ProceduralTexture>(texture->GetInstanceID()));
                EXPECT_TRUE(writer.AddObject(1000 + 10 * (int32_t)m + (int32_t)i, ClassID_ProceduralTexture, *texture));
                made.push_back(texture);
            }
            // Package numbers start at 1, so 1 picks packages[0]. Zero or a number past the end
            // leaves the reference unset, which lets a test describe a material without its
            // package.
            if (setup.package > 0 && (size_t)setup.package <= packages.size())
                material->SetPackagePPtr(PPtr<SubstanceArchive>(packages[setup.package - 1]->GetInstanceID()));
            material->SetPrototypeName(setup.prototype);
            material->GetInputs() = setup.inputs;
            material->SetFlags(setup.flags);
            material->SetLoadingBehavior(setup.loadingBehavior);
            std::memcpy(material->GetHash().bytes, setup.hash, 16);
            EXPECT_TRUE(writer.AddObject(100 + (int32_t)m, ClassID_ProceduralMaterial, *material));
            made.push_back(material);
        }
        for (size_t p = 0; p < packages.size(); ++p)
            EXPECT_TRUE(writer.AddObject(1 + (int32_t)p, ClassID_SubstanceArchive, *packages[p]));
        EXPECT_TRUE(writer.Write(out));
        // The objects live until the writer is done with them. Going backwards deletes each
        // material before its textures, and the packages last.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DeleteObjectInternal(*it);
    }

private:
    ScopedDataFiles& m_Data;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_Packages;
    std::vector<MaterialSetup> m_Materials;
    dynamic_array<uint8_t> m_Bytes = dynamic_array<uint8_t>(kMemTempAlloc);
    std::string m_Path;
    static inline int s_Files = 0;
};

// A material of the checker graph with its checker and gradient outputs (raw).
inline MaterialSetup CheckerMaterial(uint32_t base = 100, const std::string& name = "checker")
{
    MaterialSetup setup;
    setup.name = name;
    setup.prototype = "checker";
    setup.inputs = CheckerInputs(base);
    // The uids must match a package built with the same base: base 200 gives outputs 210 and 211.
    setup.textures = {{name + "_checker", base + 10}, {name + "_gradient", base + 11}};
    return setup;
}

// Runs the service until the material is done (the main thread's wait).
inline void Generate(ProceduralMaterial& material)
{
    // A failed ASSERT returns from this helper but not from the calling test, which carries on.
    ASSERT_NE(nullptr, GetSubstanceSystem());
    GetSubstanceSystem()->WaitForMaterial(&material);
}
} // namespace proceduraltest
