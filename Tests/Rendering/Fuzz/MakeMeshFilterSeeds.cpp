// Writes the MeshFilter fuzz target's seed corpus into the folder given: filters with and without a
// mesh, with and without type trees, in both byte orders, and one of an older build whose tree
// names the mesh "m_LodMesh" of type "PPtr<LodMesh>".
#include <cstdio>
#include <string>

#include "Rendering/Fuzz/MeshFilterFuzzBody.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/FuzzSeedProgram.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
struct Seed
{
    const char* name;
    bool mesh, bigEndian, typeTrees, olderName;
};

bool WriteSeed(const std::string& folder, const Seed& seed)
{
    MeshFilter* filter = static_cast<MeshFilter*>(
        Object::AllocateAndAssignInstanceID(MeshFilter::Factory(kMemBaseObject, kCreateObjectDefault)));
    filter->Reset();
    const int32_t meshID = 2000000; // stands for the mesh at path ID 2 of the same file
    if (seed.mesh)
        filter->SetSharedMesh(PPtr<Mesh>(meshID));
    const SerializedFileWriterOptions options = SeedWriterOptions(seed.bigEndian, seed.typeTrees || seed.olderName);
    SerializedFileWriter writer(options);
    writer.MapReference(meshID, 0, 2);
    bool written = writer.AddObject(1, ClassID_MeshFilter, *filter);
    if (seed.olderName)
    {
        TypeTree tree;
        {
            TypeTreeBuilder builder(tree, 0);
            filter->TransferEntry(builder);
        }
        for (TypeTree& field : tree.m_Children)
        {
            if (field.m_Name == "m_Mesh")
            {
                field.m_Name = "m_LodMesh";
                field.m_Type = "PPtr<LodMesh>";
            }
        }
        writer.SetTypeTree(ClassID_MeshFilter, tree);
    }
    written = written && writer.WriteToFile(folder + "/" + seed.name);
    DeleteObjectInternal(filter);
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (!StartFuzzSeedProgram(argc, argv))
        return 1;
    MeshFilterFuzz::Initialize();
    const Seed seeds[] = {
        {"mesh-trees", true, false, true, false},
        {"mesh-big", true, true, false, false},
        {"none-big-trees", false, true, true, false},
        {"older-name", true, false, true, true},
    };
    if (!WriteEverySeed(seeds, [&](const Seed& seed) { return WriteSeed(argv[1], seed); }))
        return 1;
    return 0;
}
