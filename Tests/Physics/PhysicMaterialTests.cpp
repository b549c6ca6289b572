// Physic materials: defaults, refused values, the script's combine codes, the second friction
// direction and its anisotropy, and the old stored name of the bounciness.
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

// PostLoad is the step that makes the kit material: the index is still -1 after Reset, and
// deleting the object takes the material out of the scene again.
TEST_F(PhysicMaterialTest, ANewMaterialOwnsAKitMaterialWithItsValues)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    EXPECT_EQ(-1, material->GetMaterialIndex());
    material->PostLoad(kPostLoadDefault);
    ASSERT_NE(nullptr, material->GetKitMaterial());
    // The index is the key into the scene's material table, so looking it up must give back the
    // very pointer the material holds.
    EXPECT_EQ(material->GetKitMaterial(), GetDynamicsScene()->getMaterialFromIndex((uint16_t)material->GetMaterialIndex()));
    const NxMaterialDesc& desc = material->GetKitMaterial()->getDesc();
    EXPECT_FLOAT_EQ(0.4f, desc.dynamicFriction);
    EXPECT_FLOAT_EQ(0.4f, desc.staticFriction);
    EXPECT_EQ(0.0f, desc.restitution);
    EXPECT_EQ((int)NX_CM_AVERAGE, desc.frictionCombineMode);
    // Copied out first, because the object is gone by the time the freed slot is looked up.
    const int32_t index = material->GetMaterialIndex();
    DeleteObjectInternal(material);
    EXPECT_EQ(nullptr, GetDynamicsScene()->getMaterialFromIndex((uint16_t)index));
}

// The setters replace a bad value instead of dropping the call: bounciness 1.5 becomes 1, while
// -0.5 and a friction of -2 become 0. The replacement also goes to the kit, and an error names the
// material, the property and the refused number.
TEST_F(PhysicMaterialTest, OutOfRangeValuesAreReportedAndReplaced)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    // The name is part of the messages counted below.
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
    // Three refused calls give three errors; the one for -0.5 is checked through this total alone.
    EXPECT_EQ(3, log.Count(LogType::Error));
    DeleteObjectInternal(material);
}

// The material keeps the direction as it was given, while the kit gets a unit vector and the
// anisotropy flag. A vector that is too short turns both off.
TEST_F(PhysicMaterialTest, TheSecondFrictionDirectionSwitchesAnisotropy)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    material->SetName("Grain");
    material->PostLoad(kPostLoadDefault);
    ASSERT_NE(nullptr, material->GetKitMaterial());
    // The rows run in order on one material, so the zero vector in the third must clear the flag
    // and direction left by the second. (3, 0, 4) has length 5 and reaches the kit as (0.6, 0,
    // 0.8); a length of 0.05 already counts as no direction.
    const struct
    {
        Vector3f direction;
        bool anisotropic;
        Vector3f kitDirection;
    } cases[] = {{Vector3f(0, 0.05f, 0), false, Vector3f(0, 0, 0)},
                 {Vector3f(0, 3, 0), true, Vector3f(0, 1, 0)},
                 {Vector3f(0, 0, 0), false, Vector3f(0, 0, 0)},
                 {Vector3f(3, 0, 4), true, Vector3f(0.6f, 0, 0.8f)}};
    for (const auto& c : cases)
    {
        material->SetFrictionDirection2(c.direction.x, c.direction.y, c.direction.z);
        // The getter returns the vector without normalising it, so (0, 3, 0) stays (0, 3, 0).
        EXPECT_EQ(c.direction, material->GetFrictionDirection2());
        const NxMaterialDesc& desc = material->GetKitMaterial()->getDesc();
        EXPECT_EQ(c.anisotropic, (desc.flags & NX_MF_ANISOTROPIC) != 0) << c.direction.y;
        // Normalising rounds, so the kit's components are compared with a tolerance.
        EXPECT_NEAR(c.kitDirection.x, desc.dirOfAnisotropy.x, 1e-6f);
        EXPECT_NEAR(c.kitDirection.y, desc.dirOfAnisotropy.y, 1e-6f);
        EXPECT_NEAR(c.kitDirection.z, desc.dirOfAnisotropy.z, 1e-6f);
    }
    // The second-direction frictions reach the kit; negative ones are refused with 0.
    LogCapture log(LogCapture::kQuietConsole);
    material->SetDynamicFriction2(0.3f);
    material->SetStaticFriction2(-1.0f);
    EXPECT_EQ(0.3f, material->GetDynamicFriction2());
    EXPECT_EQ(0.0f, material->GetStaticFriction2());
    EXPECT_EQ(0.3f, material->GetKitMaterial()->getDesc().dynamicFrictionV);
    EXPECT_EQ(0.0f, material->GetKitMaterial()->getDesc().staticFrictionV);
    EXPECT_EQ(1, log.Count("Physics material Grain cannot have staticFriction2 = -1.000000"));
    DeleteObjectInternal(material);
}

// The copy is bound to its owner by instance ID. Passing that copy back with the same owner
// returns it unchanged, so repeated calls do not pile up instances.
TEST_F(PhysicMaterialTest, AnInstanceForAnOwnerCopiesTheMaterialOnce)
{
    PhysicMaterial* shared = NewObject<PhysicMaterial>();
    shared->Reset();
    shared->SetName("Ice");
    shared->PostLoad(kPostLoadDefault);
    // These values differ from a fresh material's, so an instance that merely held defaults would
    // fail the checks below.
    shared->SetDynamicFriction(0.05f);
    shared->SetBounceCombine(3);
    shared->SetFrictionDirection2(0, 2, 0);
    GameObject& owner = MakeObject("Owner");
    PhysicMaterial* instance = PhysicMaterial::GetInstantiatedMaterial(shared, &owner);
    ASSERT_NE(nullptr, instance);
    ASSERT_NE(shared, instance);
    EXPECT_STREQ("Ice (Instance)", instance->GetName());
    EXPECT_EQ(owner.GetInstanceID(), instance->GetOwner());
    // An owner of 0 marks a material that belongs to no object; copying must leave the shared one
    // that way.
    EXPECT_EQ(0, shared->GetOwner());
    EXPECT_EQ(0.05f, instance->GetDynamicFriction());
    EXPECT_EQ(3, instance->GetBounceCombine());
    EXPECT_EQ(Vector3f(0, 2, 0), instance->GetFrictionDirection2());
    // Post-loaded: a kit material of its own with the copied values and the anisotropy.
    ASSERT_NE(nullptr, instance->GetKitMaterial());
    EXPECT_NE(shared->GetMaterialIndex(), instance->GetMaterialIndex());
    EXPECT_EQ(0.05f, instance->GetKitMaterial()->getDesc().dynamicFriction);
    EXPECT_NE(0u, instance->GetKitMaterial()->getDesc().flags & NX_MF_ANISOTROPIC);
    EXPECT_EQ(instance, PhysicMaterial::GetInstantiatedMaterial(instance, &owner));
    // No material: the defaults under the default name.
    PhysicMaterial* fresh = PhysicMaterial::GetInstantiatedMaterial(nullptr, nullptr);
    ASSERT_NE(nullptr, fresh);
    EXPECT_STREQ("Default (Instance)", fresh->GetName());
    EXPECT_EQ(0.4f, fresh->GetDynamicFriction());
    EXPECT_EQ(0, fresh->GetOwner());
    // The test deletes all three itself, each being a separate object.
    DeleteObjectInternal(fresh);
    DeleteObjectInternal(instance);
    DeleteObjectInternal(shared);
}

// The kit numbers minimum as 1 and multiply as 2, the reverse of the script, so codes 1 and 2 must
// be translated in both directions. Codes outside 0 to 3 fall back to average.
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
        // The getter speaks script codes: 1 goes in, is held by the kit as multiply and reads back
        // as 1, whereas 9 and -1 read back as 0.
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

    // One field list serves both passes, so the bytes from DirectWriter and the names recorded by
    // TypeTreeBuilder stay in the same order. A field added to one pass alone would make the tree
    // describe the wrong bytes.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        // The name has a variable length, so padding is needed before the floats.
        transfer.Align();
        transfer.Transfer(dynamicFriction, "dynamicFriction", 0x800);
        transfer.Transfer(staticFriction, "staticFriction", 0x800);
        transfer.Transfer(bouncyness, "bouncyness", 0x800);
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        // The root node is opened before the fields and closed after them, which makes them its
        // children.
        transfer.BeginTransfer("Base", "PhysicMaterial", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};
} // namespace

// The stored 0.3 must arrive as the bounciness although the field has its old spelling; a field
// that was not matched would leave the default 0.
TEST_F(PhysicMaterialTest, FilesWithTheOldBouncinessNameLoad)
{
    ScopedDataFiles data;
    const std::string path = data.Path("materials");
    StoredOldMaterial stored;
    SerializedFileWriter writer;
    // The file ID 1 given here is the one the lookup below asks for.
    ASSERT_TRUE(writer.AddObject(1, ClassID_PhysicMaterial, stored));
    ASSERT_TRUE(writer.WriteToFile(path));
    PhysicMaterial* material =
        dynamic_cast<PhysicMaterial*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("Old", material->GetName());
    EXPECT_FLOAT_EQ(0.3f, material->GetBounciness());
    EXPECT_FLOAT_EQ(0.1f, material->GetDynamicFriction());
    // The test makes no PostLoad call of its own, so the kit material must come from loading.
    ASSERT_NE(nullptr, material->GetKitMaterial());
    EXPECT_FLOAT_EQ(0.3f, material->GetKitMaterial()->getDesc().restitution);
    // The IDs are gathered before anything is deleted, and looked up without loading so that
    // clean-up does not bring objects in.
    std::set<int32_t> loaded;
    data.manager->GetLoadedInstanceIDsAtPath(path, loaded);
    for (int32_t id : loaded)
        DeleteObjectInternal(Object::IDToPointerNoLoad(id));
}
