// Physics objects through the data writer and the engine's loaders: the physics manager read from
// "mainData" into the kit (every byte order, with and without type trees), and old and damaged
// stored forms: the old bounce-threshold name, a layer matrix shorter than 32 words, values the kit
// refuses, a rigidbody's old "m_FreezeRotation", a box's old "m_Extents"; rays that pass triggers
// when the stored manager says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{

// A stored physics manager as older or damaged files hold it.
struct StoredPhysicsManager
{
    // The values are chosen away from the manager's defaults (gravity is -3 rather than -9.81), so
    // a field that was not read shows up in the checks.
    Vector3f gravity{0.0f, -3.0f, 0.0f};
    PPtr<PhysicMaterial> defaultMaterial;
    // Held as a variable so that a test can store the same value under the older spelling.
    const char* bounceName = "m_BounceThreshold";
    float bounce = 4.0f;
    float sleepVelocity = 0.25f;
    float sleepAngularVelocity = 0.5f;
    float maxAngularVelocity = 11.0f;
    float minPenetration = 0.02f;
    // Above the accepted maximum on purpose: loading must bring it down to 100.
    int32_t solverIterations = 500;
    bool raycastsHitTriggers = false;
    // Empty until a test sizes it; the tests store 32 words, four, or none.
    dynamic_array<uint32_t> matrix;
    bool truncated = false;

    // Used by both the writer and the tree builder, so data and type tree agree on order and on
    // where the object ends.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(gravity, "m_Gravity", 0x800);
        // Stops after gravity in both passes, which makes a short object with an equally short
        // tree rather than a tree promising fields that the data lacks.
        if (truncated)
            return;
        transfer.Transfer(defaultMaterial, "m_DefaultMaterial", 0x800);
        transfer.Transfer(bounce, bounceName);
        transfer.Transfer(sleepVelocity, "m_SleepVelocity");
        transfer.Transfer(sleepAngularVelocity, "m_SleepAngularVelocity");
        transfer.Transfer(maxAngularVelocity, "m_MaxAngularVelocity");
        transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
        transfer.Transfer(solverIterations, "m_SolverIterationCount");
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        // The single bool leaves the position unaligned, so it is padded before the array.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "PhysicsManager", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// The manager slots emptied for one load, as the player finds them, and put back afterwards.
class ScopedManagerSlots
{
public:
    // Saves both slot arrays, then leaves the physics slot as the one with a class ID, matching
    // files that hold nothing but a physics manager. The pointer is nulled without deleting the
    // running manager, which stays reachable through the saved copy.
    ScopedManagerSlots()
    {
        ManagerContext& context = GetManagerContext();
        memcpy(m_IDs, context.m_ManagerClassIDs, sizeof(m_IDs));
        memcpy(m_Managers, context.m_Managers, sizeof(m_Managers));
        for (int32_t& id : context.m_ManagerClassIDs)
            id = -1;
        context.m_ManagerClassIDs[ManagerContext::kPhysicsManager] = ClassID_PhysicsManager;
        context.m_Managers[ManagerContext::kPhysicsManager] = nullptr;
    }
    // The loaded manager must be deleted before the copies go back, since restoring the array
    // overwrites the pointer to it. The null check covers a test that stopped before anything was
    // loaded.
    ~ScopedManagerSlots()
    {
        if (Object* loaded = GetManagerPtrFromContext(ManagerContext::kPhysicsManager))
            DeleteObjectInternal(loaded);
        ManagerContext& context = GetManagerContext();
        memcpy(context.m_ManagerClassIDs, m_IDs, sizeof(m_IDs));
        memcpy(context.m_Managers, m_Managers, sizeof(m_Managers));
        // Restoring the slots does not undo the layer flags that the loaded matrix pushed into the
        // shared scene, so each pair is set to collide again. Starting j at i visits a pair once,
        // layer with itself included: 528 calls.
        for (uint16_t i = 0; i < 32; ++i)
            for (uint16_t j = i; j < 32; ++j)
                GetDynamicsScene()->setGroupCollisionFlag(i, j, true);
    }

private:
    int32_t m_IDs[ManagerContext::kManagerCount];
    // Borrowed pointers, kept to be put back and not deleted through this array.
    Object* m_Managers[ManagerContext::kManagerCount];
};

} // namespace

// Each of the four combinations of type trees and byte order gets its own file, manager and slots,
// so nothing read in one round can satisfy the next.
TEST(PhysicsFile, TheStoredManagerReachesTheKitInEveryForm)
{
    for (bool typeTrees : {true, false})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(typeTrees ? "type trees" : "no type trees") + (bigEndian ? ", big" : ", little"));
            ScopedDataFiles data;
            const std::string mainData = data.Path("mainData");
            StoredPhysicsManager stored;
            // The new words hold no defined value until the loop below fills them.
            stored.matrix.resize_uninitialized(32);
            for (uint32_t i = 0; i < 32; ++i)
                stored.matrix[i] = 0xFFFFFFFFu;
            // Only word 3 loses bit 5: the upper triangle alone is pushed, so the pair stops colliding.
            stored.matrix[3] &= ~(1u << 5);
            SerializedFileWriterOptions options;
            options.typeTrees = typeTrees;
            options.bigEndian = bigEndian;
            SerializedFileWriter writer(options);
            ASSERT_TRUE(writer.AddObject(2, ClassID_PhysicsManager, stored));
            ASSERT_TRUE(writer.WriteToFile(mainData));

            // Declared after the data files and so destroyed before them: the loaded manager is
            // removed while its file set still exists.
            ScopedManagerSlots slots;
            LogCapture log(LogCapture::kQuietConsole);
            ASSERT_EQ("", PlayerLoadGlobalManagers(mainData));
            // Fetched after the load, because the manager in the slot is a new object.
            PhysicsManager* loaded = GetPhysicsManagerPtr();
            ASSERT_NE(nullptr, loaded);
            EXPECT_EQ(Vector3f(0.0f, -3.0f, 0.0f), loaded->GetGravity());
            EXPECT_EQ(-3.0f, GetDynamicsScene()->getGravity().y);
            EXPECT_EQ(4.0f, loaded->GetBounceThreshold());
            // The kit keeps the threshold negated, so a stored 4 is read there as -4.
            EXPECT_EQ(-4.0f, GetPhysicsSDK()->getParameter(NX_BOUNCE_THRESHOLD));
            // The kit keeps the square of the sleep velocity: 0.25 * 0.25 = 0.0625.
            EXPECT_FLOAT_EQ(0.0625f, GetPhysicsSDK()->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED));
            EXPECT_FLOAT_EQ(0.5f, loaded->GetSleepAngularVelocity());
            EXPECT_EQ(11.0f, loaded->GetMaxAngularVelocity());
            EXPECT_FLOAT_EQ(0.02f, loaded->GetMinPenetrationForPenalty());
            EXPECT_EQ(100, loaded->GetSolverIterationCount());
            EXPECT_FALSE(loaded->GetRaycastsHitTriggers());
            // Ignoring is the inverse of the matrix bit. Word 5 still has bit 3 set in the file,
            // yet asking for (5, 3) must give the same answer as (3, 5).
            EXPECT_TRUE(loaded->GetIgnoreLayerCollision(3, 5));
            EXPECT_TRUE(loaded->GetIgnoreLayerCollision(5, 3));
            EXPECT_FALSE(loaded->GetIgnoreLayerCollision(5, 6));
            EXPECT_EQ(0, log.Count(LogType::Error));
        }
}

// A trigger sphere of radius 2 sits at the origin with a box behind it at z = 10. The same sphere
// is then made solid, which shows that the trigger state, not its position or layer, let the rays
// through.
TEST(PhysicsFile, RaysPassTriggersWhenTheStoredManagerSaysSo)
{
    ScopedDataFiles data;
    const std::string mainData = data.Path("mainData");
    StoredPhysicsManager stored;
    stored.raycastsHitTriggers = false;
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(2, ClassID_PhysicsManager, stored));
    ASSERT_TRUE(writer.WriteToFile(mainData));
    ScopedManagerSlots slots;
    ASSERT_EQ("", PlayerLoadGlobalManagers(mainData));
    PhysicsManager* loaded = GetPhysicsManagerPtr();
    ASSERT_NE(nullptr, loaded);

    GameObject* zone = NewGameObject("zone");
    SphereCollider* trigger = AddComponent<SphereCollider>(*zone);
    ASSERT_NE(nullptr, trigger);
    trigger->SetRadius(2.0f);
    trigger->SetIsTrigger(true);
    GameObject* wall = NewGameObject("wall");
    GetTransform(*wall)->SetPosition(Vector3f(0, 0, 10));
    BoxCollider* box = AddComponent<BoxCollider>(*wall);
    ASSERT_NE(nullptr, box);
    // From inside the trigger and from outside it, rays meet only the wall.
    for (float start : {0.0f, -5.0f})
    {
        // The ray from z = 0 begins inside the sphere; the one from z = -5 would enter it at z =
        // -2.
        const Ray ray(Vector3f(0, 0, start), Vector3f(0, 0, 1));
        RaycastHit hit;
        // An infinite length must be accepted, and the mask ~0u lets all layers through.
        ASSERT_TRUE(loaded->Raycast(ray, std::numeric_limits<float>::infinity(), hit, ~0u)) << start;
        EXPECT_EQ(box, hit.collider) << start;
        // The box's near face is at 10 - 0.5 = 9.5, so the distances are 9.5 from z = 0 and 14.5
        // from z = -5.
        EXPECT_NEAR(9.5f - start, hit.distance, 2e-3f) << start;
        const std::vector<RaycastHit>& all = loaded->RaycastAll(ray, 100.0f, ~0u);
        // Exactly one hit shows that the trigger is left out of the full list too, not just passed
        // over as the nearest hit.
        ASSERT_EQ(1u, all.size()) << start;
        EXPECT_EQ(box, all[0].collider) << start;
    }
    // Made solid, the collider is hit again.
    trigger->SetIsTrigger(false);
    RaycastHit hit;
    ASSERT_TRUE(loaded->Raycast(Ray(Vector3f(0, 0, -5), Vector3f(0, 0, 1)), 100.0f, hit, ~0u));
    EXPECT_EQ(trigger, hit.collider);
    // From z = -5 to the sphere's front at z = -2 is 3.
    EXPECT_NEAR(3.0f, hit.distance, 2e-3f);
    // The objects go while the loaded manager is still in its slot; the slots are restored at the
    // end of the scope.
    DeleteGameObjectTree(wall);
    DeleteGameObjectTree(zone);
}

// Stores several bad or outdated values at once and checks that each is handled without spoiling
// its neighbours, both when fields are matched by name and when no type tree is there.
TEST(PhysicsFile, OldNamesShortMatricesAndRefusedValues)
{
    // Read from the kit before any load, as the refused NaN must leave this value in force. The
    // root undoes the kit's squaring.
    const float before = std::sqrt(GetPhysicsSDK()->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED));
    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees ? "type trees" : "no type trees");
        ScopedDataFiles data;
        const std::string mainData = data.Path("mainData");
        StoredPhysicsManager stored;
        // The old spelling is only known by name: files with type trees.
        if (typeTrees)
            stored.bounceName = "m_BounceTreshold";
        stored.bounce = 1.5f;
        stored.sleepVelocity = kNaN;
        stored.solverIterations = 0;
        // Four words: a reader that trusted the 32 layers would read past the array.
        stored.matrix.resize_uninitialized(4);
        // The value clears bits 0 to 3, so layers 0 to 3 ignore one another and still collide with
        // layers 4 to 31.
        for (uint32_t i = 0; i < 4; ++i)
            stored.matrix[i] = 0xFFFFFFF0u;
        SerializedFileWriterOptions options;
        options.typeTrees = typeTrees;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(2, ClassID_PhysicsManager, stored));
        ASSERT_TRUE(writer.WriteToFile(mainData));

        ScopedManagerSlots slots;
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_EQ("", PlayerLoadGlobalManagers(mainData));
        PhysicsManager* loaded = GetPhysicsManagerPtr();
        ASSERT_NE(nullptr, loaded);
        EXPECT_EQ(1.5f, loaded->GetBounceThreshold());
        EXPECT_FLOAT_EQ(before, loaded->GetSleepVelocity());
        // The single error belongs to the NaN; the iteration count of 0 is raised to 1 without a
        // message.
        EXPECT_EQ(1, log.Count(LogType::Error));
        EXPECT_EQ(1, loaded->GetSolverIterationCount());
        const dynamic_array<uint32_t>& matrix = loaded->GetLayerCollisionMatrix();
        // The loaded matrix is brought up to 32 words: the stored four are kept and the others are
        // filled with ones, meaning they collide with everything.
        ASSERT_EQ(32u, matrix.size());
        EXPECT_EQ(0xFFFFFFF0u, matrix[3]);
        for (size_t i = 4; i < 32; ++i)
            EXPECT_EQ(0xFFFFFFFFu, matrix[i]) << i;
        EXPECT_TRUE(loaded->GetIgnoreLayerCollision(0, 0));
        // Bit 2 of word 3 is clear and bit 4 is set, so the pair (3, 2) is ignored and (3, 4) is
        // not. The pair (20, 31) rests on the filled words.
        EXPECT_TRUE(loaded->GetIgnoreLayerCollision(3, 2));
        EXPECT_FALSE(loaded->GetIgnoreLayerCollision(3, 4));
        EXPECT_FALSE(loaded->GetIgnoreLayerCollision(20, 31));
    }
}

// An object that ends early still loads: gravity comes from the file and the remaining settings
// keep their defaults.
TEST(PhysicsFile, ATruncatedManagerKeepsTheDefaults)
{
    ScopedDataFiles data;
    const std::string mainData = data.Path("mainData");
    StoredPhysicsManager stored;
    stored.truncated = true;
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(2, ClassID_PhysicsManager, stored));
    ASSERT_TRUE(writer.WriteToFile(mainData));
    ScopedManagerSlots slots;
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_EQ("", PlayerLoadGlobalManagers(mainData));
    PhysicsManager* loaded = GetPhysicsManagerPtr();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(-3.0f, loaded->GetGravity().y);
    // The stored struct holds false here, but that field was not written, so the default true must
    // survive.
    EXPECT_TRUE(loaded->GetRaycastsHitTriggers());
    ASSERT_EQ(32u, loaded->GetLayerCollisionMatrix().size());
    EXPECT_FALSE(loaded->GetIgnoreLayerCollision(3, 5));
}

namespace
{
// A rigidbody of the first stored version: one "m_FreezeRotation" instead of the constraints.
struct StoredRigidbodyVersion1
{
    // Left null, so the body loads without a game object; the test relies on this when it expects
    // the actor to be outside the dynamics scene.
    PPtr<GameObject> gameObject;
    float mass = 3.0f, drag = 0.5f, angularDrag = 0.25f;
    bool useGravity = false, isKinematic = false;
    uint8_t interpolate = 0;
    bool freezeRotation = true;
    int32_t collisionDetection = 0;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(mass, "m_Mass", 0x800);
        transfer.Transfer(drag, "m_Drag", 0x800);
        transfer.Transfer(angularDrag, "m_AngularDrag", 0x800);
        transfer.Transfer(useGravity, "m_UseGravity", 0x800);
        transfer.Transfer(isKinematic, "m_IsKinematic");
        transfer.Transfer(interpolate, "m_Interpolate");
        // The last of four one-byte fields in a row, followed by the padding before the 32-bit
        // mode.
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        transfer.Align();
        transfer.Transfer(collisionDetection, "m_CollisionDetection");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Rigidbody", this, 0);
        // The version is recorded in the type tree alone, since the DirectWriter pass writes just
        // the fields. It must be set on the root after that is opened.
        transfer.SetVersion(1);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// A box collider of the first stored version: half extents instead of the size.
struct StoredBoxVersion1
{
    // Null as well, so the loaded box has no object to give it a shape.
    PPtr<GameObject> gameObject;
    PPtr<PhysicMaterial> material;
    bool isTrigger = true, enabled = true;
    // Half extents: 0.5 on each axis stands for a box of size 1.
    Vector3f extents{0.5f, 0.5f, 0.5f};
    Vector3f center{0.0f, 1.0f, 0.0f};

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(material, "m_Material", 0x800);
        transfer.Transfer(isTrigger, "m_IsTrigger", 0x800);
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        // The two bools take two bytes, so padding is needed before the vectors.
        transfer.Align();
        transfer.Transfer(extents, "m_Extents");
        transfer.Transfer(center, "m_Center");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "BoxCollider", this, 0);
        transfer.SetVersion(1);
        Fields(transfer);
        transfer.EndTransfer();
    }
};
} // namespace

// One stored bool must become the rotation constraints: 112 is 16 + 32 + 64, one bit for each
// axis, and false gives 0.
TEST(PhysicsFile, OldRigidbodiesFreezeAllRotationAxes)
{
    for (bool freeze : {true, false})
    {
        ScopedDataFiles data;
        const std::string path = data.Path("level");
        StoredRigidbodyVersion1 stored;
        stored.freezeRotation = freeze;
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, ClassID_Rigidbody, stored));
        ASSERT_TRUE(writer.WriteToFile(path));
        Rigidbody* body = ReadBack<Rigidbody>(data, path);
        ASSERT_NE(nullptr, body);
        // The actor exists even though the body has no game object; it is merely kept out of the
        // dynamics scene, as checked below.
        ASSERT_NE(nullptr, body->GetActor());
        EXPECT_EQ(freeze ? 112 : 0, body->GetConstraints());
        EXPECT_EQ(3.0f, body->GetMass());
        EXPECT_FALSE(body->GetUseGravity());
        EXPECT_FALSE(body->IsActorInDynamicsScene());
        DeleteLoadedObjects(data, path);
    }
}

// Loading turns half extents of 0.5 into a size of 1. A NaN is doubled like any other number and
// stays NaN in the size, so it must not stop the rest of the box from loading.
TEST(PhysicsFile, OldBoxesDoubleTheirExtents)
{
    for (float extent : {0.5f, kNaN})
    {
        ScopedDataFiles data;
        const std::string path = data.Path("level");
        StoredBoxVersion1 stored;
        stored.extents = Vector3f(extent, 0.5f, 0.5f);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, ClassID_BoxCollider, stored));
        ASSERT_TRUE(writer.WriteToFile(path));
        BoxCollider* box = ReadBack<BoxCollider>(data, path);
        ASSERT_NE(nullptr, box);
        // NaN is unequal even to itself, so this case needs isnan instead of a comparison.
        if (std::isnan(extent))
            EXPECT_TRUE(std::isnan(box->GetSize().x));
        else
            EXPECT_EQ(Vector3f::one, box->GetSize());
        EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), box->GetCenter());
        EXPECT_TRUE(box->GetIsTrigger());
        // Holds for the good extents as well as the NaN, since neither box has a game object.
        EXPECT_EQ(nullptr, box->GetKitShape());
        DeleteLoadedObjects(data, path);
    }
}
