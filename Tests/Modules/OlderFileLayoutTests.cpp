// Files written by older builds, read through the asset file manager into the engine's classes: the
// field renames and type-name equivalences their class initialisations register.
#include <gtest/gtest.h>

#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// One int field under a name and a class's type name: stored under one name, read under another.
struct NamedFieldRecord
{
    const char* typeName;
    const char* fieldName;
    int32_t value = 0;

    template<class TransferFunction>
    void TransferEntry(TransferFunction& transfer)
    {
        transfer.Transfer(value, fieldName);
    }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", typeName, this, 0);
        transfer.Transfer(value, fieldName);
        transfer.EndTransfer();
    }
    void TransferEntry(ConvertingReader& transfer)
    {
        if (transfer.BeginTransfer("Base", typeName, this, 0) == kNotFound)
            return;
        transfer.Transfer(value, fieldName);
        transfer.EndTransfer();
    }
    bool IsTypeTreePerInstance() const { return true; }
    void Reset() {}
};

} // namespace

TEST(OlderFileLayout, FieldRenamesOfTheClassInitialisationsApplyToFiles)
{
    struct Case
    {
        const char* typeName;
        int32_t classID;
        const char* storedName;
        const char* readName;
        int32_t expected;
    };
    const Case cases[] = {
        {"MeshFilter", ClassID_MeshFilter, "m_LodMesh", "m_Mesh", 7},
        {"Camera", ClassID_Camera, "is ortho graphic", "orthographic", 7},
        // A rename belongs to the class that registered it.
        {"Camera", ClassID_Camera, "m_LodMesh", "m_Mesh", 0},
        {"MeshFilter", ClassID_MeshFilter, "is ortho graphic", "orthographic", 0},
    };
    ScopedDataFiles data;
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string path = data.Path(("renamed" + std::to_string(index++)).c_str());
        SerializedFileWriter writer;
        NamedFieldRecord stored{c.typeName, c.storedName, 7};
        ASSERT_TRUE(writer.AddObject(1, c.classID, stored));
        ASSERT_TRUE(writer.WriteToFile(path));

        data.manager->Lock();
        SerializedFile* file = data.manager->GetSerializedFile(path);
        ASSERT_NE(file, nullptr);
        const ObjectInfo* info = file->FindObjectInfo(1);
        ASSERT_NE(info, nullptr);
        NamedFieldRecord read{c.typeName, c.readName, 0};
        EXPECT_TRUE(file->ReadObjectData(*info, read, c.classID, c.typeName, (int32_t)sizeof(read), false).read);
        data.manager->Unlock();
        EXPECT_EQ(read.value, c.expected) << c.typeName << " " << c.storedName;
    }
}

TEST(OlderFileLayout, MeshFilterOfAnOlderBuildKeepsItsMesh)
{
    ScopedDataFiles data;
    const std::string path = data.Path("level");
    {
        // The same bytes as today; the tree names the mesh "m_LodMesh" of type "PPtr<LodMesh>".
        MeshFilter* filter = NewObject<MeshFilter>();
        const int32_t meshID = 2000000; // stands for the mesh at path ID 2 of the same file
        filter->SetSharedMesh(PPtr<Mesh>(meshID));
        SerializedFileWriter writer;
        writer.MapReference(meshID, 0, 2);
        ASSERT_TRUE(writer.AddObject(1, ClassID_MeshFilter, *filter));
        TypeTree tree;
        {
            TypeTreeBuilder builder(tree, 0);
            filter->TransferEntry(builder);
        }
        DeleteObjectInternal(filter);
        bool renamed = false;
        for (TypeTree& field : tree.m_Children)
        {
            if (field.m_Name == "m_Mesh")
            {
                field.m_Name = "m_LodMesh";
                field.m_Type = "PPtr<LodMesh>";
                renamed = true;
            }
        }
        ASSERT_TRUE(renamed);
        writer.SetTypeTree(ClassID_MeshFilter, tree);
        ASSERT_TRUE(writer.WriteToFile(path));
    }

    const int32_t filterID = data.manager->GetInstanceIDFromPathAndFileID(path, 1);
    MeshFilter* filter = dynamic_cast<MeshFilter*>(Object::IDToPointer(filterID));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetSharedMesh().GetInstanceID(), data.manager->GetInstanceIDFromPathAndFileID(path, 2));
    DeleteObjectInternal(filter);
}
