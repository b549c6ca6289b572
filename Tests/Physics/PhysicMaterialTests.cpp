// Physic materials: defaults, refused values, the script's combine codes, and the old stored name
// of the bounciness.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

using PhysicMaterialTest = PhysicsWorldTest;

TEST_F(PhysicMaterialTest, ANewMaterialOwnsAKitMaterialWithItsValues)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    EXPECT_EQ(-1, material->GetMaterialIndex());
    material->PostLoad(kPostLoadDefault);
    ASSERT_NE(nullptr, material->GetKitMaterial());
    EXPECT_EQ(material->GetKitMaterial(), GetDynamicsScene()->getMaterialFromIndex((uint16_t)material->GetMaterialIndex()));
    const NxMaterialDesc& desc = material->GetKitMaterial()->getDesc();
    EXPECT_FLOAT_EQ(0.4f, desc.dynamicFriction);
    EXPECT_FLOAT_EQ(0.4f, desc.staticFriction);
    EXPECT_EQ(0.0f, desc.restitution);
    EXPECT_EQ((int)NX_CM_AVERAGE, desc.frictionCombineMode);
    const int32_t index = material->GetMaterialIndex();
    DeleteObjectInternal(material);
    EXPECT_EQ(nullptr, GetDynamicsScene()->getMaterialFromIndex((uint16_t)index));
}

TEST_F(PhysicMaterialTest, OutOfRangeValuesAreReportedAndReplaced)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    material->SetName("Rubber");
    material->PostLoad(kPostLoadDefault);
    LogCapture log(LogCapture::kQuietConsole);
    material->SetBounciness(1.5f);
    EXPECT_EQ(1.0f, material->GetBounciness());
    EXPECT_EQ(1.0f, material->GetKitMaterial()->getDesc().restitution);
    material->SetBounciness(-0.5f);
    EXPECT_EQ(0.0f, material->GetBounciness());
    material->SetDynamicFriction(-2.0f);
    EXPECT_EQ(0.0f, material->GetDynamicFriction());
    EXPECT_EQ(1, log.Count("Physics material Rubber cannot have bounciness = 1.500000"));
    EXPECT_EQ(1, log.Count("Physics material Rubber cannot have dynamicFriction = -2.000000"));
    EXPECT_EQ(3, log.Count(LogType::Error));
    DeleteObjectInternal(material);
}

TEST_F(PhysicMaterialTest, ScriptCombineCodesSwapMultiplyAndMinimum)
{
    struct Case
    {
        int32_t script, kit;
    };
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    material->PostLoad(kPostLoadDefault);
    for (const Case& c : {Case{0, NX_CM_AVERAGE}, Case{1, NX_CM_MULTIPLY}, Case{2, NX_CM_MIN}, Case{3, NX_CM_MAX},
                          Case{9, NX_CM_AVERAGE}, Case{-1, NX_CM_AVERAGE}})
    {
        material->SetFrictionCombine(c.script);
        material->SetBounceCombine(c.script);
        EXPECT_EQ(c.kit, material->GetKitMaterial()->getDesc().frictionCombineMode) << c.script;
        EXPECT_EQ(c.kit, material->GetKitMaterial()->getDesc().restitutionCombineMode) << c.script;
        EXPECT_EQ(c.kit == NX_CM_AVERAGE ? 0 : c.script, material->GetFrictionCombine()) << c.script;
    }
    DeleteObjectInternal(material);
}

namespace
{
// A material as files before the rename stored it.
struct StoredOldMaterial
{
    std::string name = "Old";
    float dynamicFriction = 0.1f, staticFriction = 0.2f, bouncyness = 0.3f;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(dynamicFriction, "dynamicFriction", 0x800);
        transfer.Transfer(staticFriction, "staticFriction", 0x800);
        transfer.Transfer(bouncyness, "bouncyness", 0x800);
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "PhysicMaterial", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};
} // namespace

TEST_F(PhysicMaterialTest, FilesWithTheOldBouncinessNameLoad)
{
    ScopedDataFiles data;
    const std::string path = data.Path("materials");
    StoredOldMaterial stored;
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, ClassID_PhysicMaterial, stored));
    ASSERT_TRUE(writer.WriteToFile(path));
    PhysicMaterial* material =
        dynamic_cast<PhysicMaterial*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("Old", material->GetName());
    EXPECT_FLOAT_EQ(0.3f, material->GetBounciness());
    EXPECT_FLOAT_EQ(0.1f, material->GetDynamicFriction());
    ASSERT_NE(nullptr, material->GetKitMaterial());
    EXPECT_FLOAT_EQ(0.3f, material->GetKitMaterial()->getDesc().restitution);
    std::set<int32_t> loaded;
    data.manager->GetLoadedInstanceIDsAtPath(path, loaded);
    for (int32_t id : loaded)
        DeleteObjectInternal(Object::IDToPointerNoLoad(id));
}
