// Stored character controllers through the data writer and the asset file manager: the version-1
// slope limit clamp, the fields kept, and stored negative skin width and step offset arriving as
// stored, with no kit controller.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The path IDs tie the stored objects together. MapReference turns a live instance ID into one of
// these numbers, AddObject stores the object under the same number, and Controller() looks it up
// by that number, so the three uses must agree.
constexpr int32_t kControllerPath = 1;
constexpr int32_t kGameObjectPath = 2;
constexpr int32_t kTransformPath = 3;

// The height, radius, slope limit, step offset and skin width here differ from those of a new
// controller (2, 0.5, 45, 0.3 and 0.08), so a field that was not read shows up as a wrong value.
struct StoredCharacterController
{
    int version = 2;
    PPtr<GameObject> gameObject;
    float height = 3.0f, radius = 0.4f, slopeLimit = 60.0f, stepOffset = 0.2f, skinWidth = 0.05f;
    float minMoveDistance = 0.01f;
    Vector3f center{0.0f, 1.5f, 0.0f};

    // One field list serves the data writer and the type tree builder, which keeps the described
    // layout and the written bytes in the same order.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(height, "m_Height", 0x800);
        transfer.Transfer(radius, "m_Radius", 0x800);
        transfer.Transfer(slopeLimit, "m_SlopeLimit", 0x800);
        transfer.Transfer(stepOffset, "m_StepOffset", 0x800);
        transfer.Transfer(skinWidth, "m_SkinWidth", 0x800);
        transfer.Transfer(minMoveDistance, "m_MinMoveDistance");
        transfer.Transfer(center, "m_Center");
    }
    // The bytes carry no version. It is set on the type tree builder alone.
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "CharacterController", this, 0);
        transfer.SetVersion(version);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// A game object with a Transform and the stored controller, written and loaded back.
class StoredScene
{
public:
    // `stored` is taken by value because its game object reference is filled in here. References
    // are mapped before AddObject writes the objects that hold them.
    StoredScene(StoredCharacterController stored, bool withGameObject)
    {
        m_Path = m_Data.Path("level");
        SerializedFileWriter writer;
        GameObject* live = nullptr;
        if (withGameObject)
        {
            live = NewGameObject("Walker");
            Component* controller = AddComponent(*live, ClassID_CharacterController);
            writer.MapReference(live->GetInstanceID(), 0, kGameObjectPath);
            writer.MapReference(live->QueryComponent<Transform>()->GetInstanceID(), 0, kTransformPath);
            writer.MapReference(controller->GetInstanceID(), 0, kControllerPath);
            EXPECT_TRUE(writer.AddObject(kGameObjectPath, ClassID_GameObject, *live));
            EXPECT_TRUE(writer.AddObject(kTransformPath, ClassID_Transform, *live->QueryComponent<Transform>()));
            stored.gameObject = PPtr<GameObject>(live->GetInstanceID());
        }
        EXPECT_TRUE(writer.AddObject(kControllerPath, ClassID_CharacterController, stored));
        // The live objects go once they are in the writer, so what the tests examine can come only
        // from the file.
        if (live != nullptr)
            DestroyObjectHighLevel(live, true);
        EXPECT_TRUE(writer.WriteToFile(m_Path));
        if (withGameObject)
            m_Data.manager->GetInstanceIDFromPathAndFileID(m_Path, kGameObjectPath);
    }
    // IDToPointerNoLoad keeps the cleanup from loading objects, and its null result covers IDs
    // whose object has already gone, such as components destroyed with their game object. A
    // controller stored without a game object is left for the test to delete.
    ~StoredScene()
    {
        std::set<int32_t> loaded;
        m_Data.manager->GetLoadedInstanceIDsAtPath(m_Path, loaded);
        for (int32_t id : loaded)
            if (Object* object = Object::IDToPointerNoLoad(id))
                if (object->GetClassID() == ClassID_GameObject)
                    DestroyObjectHighLevel(object, true);
    }
    // Looking the object up by instance ID loads it on demand. The result is null if loading fails
    // or yields another class, so callers assert on it first.
    CharacterController* Controller()
    {
        return dynamic_cast<CharacterController*>(
            Object::IDToPointer(m_Data.manager->GetInstanceIDFromPathAndFileID(m_Path, kControllerPath)));
    }

private:
    // The destructor body runs before members are destroyed, so the manager is still there for the
    // cleanup.
    ScopedDataFiles m_Data;
    std::string m_Path;
};
} // namespace

// Both passes store 60 degrees: version 1 loads as 45, version 2 keeps 60.
TEST(CharacterControllerFile, OldFilesClampTheSlopeLimit)
{
    for (int version : {1, 2})
    {
        SCOPED_TRACE(version);
        StoredCharacterController stored;
        stored.version = version;
        StoredScene scene(stored, false);
        CharacterController* controller = scene.Controller();
        ASSERT_NE(nullptr, controller);
        EXPECT_FLOAT_EQ(version == 1 ? 45.0f : 60.0f, controller->GetSlopeLimit());
        EXPECT_FLOAT_EQ(3.0f, controller->GetHeight());
        EXPECT_FLOAT_EQ(0.4f, controller->GetRadius());
        EXPECT_FLOAT_EQ(0.2f, controller->GetStepOffset());
        EXPECT_FLOAT_EQ(0.05f, controller->GetSkinWidth());
        EXPECT_FLOAT_EQ(0.01f, controller->GetMinMoveDistance());
        EXPECT_EQ(Vector3f(0, 1.5f, 0), controller->GetCenter());
        EXPECT_TRUE(controller->GetEnabled());
        EXPECT_FALSE(controller->GetIsTrigger());
        EXPECT_EQ(nullptr, controller->GetController());
        // With no game object, the scene's destructor would not remove this controller.
        DeleteObjectInternal(controller);
    }
}

TEST(CharacterControllerFile, ANegativeStoredSkinWidthLoadsAsStoredWithoutAController)
{
    // Loaded objects are persistent, so never active: the kit's refusal of the value at creation is
    // covered on live objects; here the value arrives unchanged and nothing is created.
    StoredCharacterController stored;
    stored.skinWidth = -0.1f;
    stored.stepOffset = -1.0f;
    // Here the controller belongs to a stored game object, whose destruction by the scene removes
    // it too, so the test deletes nothing.
    StoredScene scene(stored, true);
    CharacterController* controller = scene.Controller();
    ASSERT_NE(nullptr, controller);
    EXPECT_FLOAT_EQ(-0.1f, controller->GetSkinWidth());
    EXPECT_FLOAT_EQ(-1.0f, controller->GetStepOffset());
    EXPECT_EQ(nullptr, controller->GetController());
    EXPECT_EQ(nullptr, controller->GetKitShape());
    EXPECT_EQ(0, controller->Move(Vector3f(0, -1, 0)));
}
