// 2D physics objects through the data writer and the engine's loaders: the settings read from
// "mainData" in every form (type trees or not, either byte order) into the world, a stored layer
// matrix shorter than the 32 layers, stored values Box2D would abort on; and a level of a floor and
// a falling box with its rigidbody, read by the level load, that lands on the floor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{

// The 2D settings as a file holds them, with a matrix of any length.
struct StoredPhysics2DSettings
{
    // -3 is neither the -9.81 that ScopedSettingsSlot restores nor the fallback for bad gravity,
    // so finding it after a load shows that it came from the file.
    Vector2f gravity{0.0f, -3.0f};
    PPtr<PhysicsMaterial2D> defaultMaterial;
    int32_t velocityIterations = 5;
    int32_t positionIterations = 2;
    bool raycastsHitTriggers = false;
    // The length is left to the test, so a file can hold fewer or more rows than the 32 layers.
    dynamic_array<uint32_t> matrix;

    // One field list serves both the data writer and the type tree builder, so the tree describes
    // the same fields in the same order as the data. A file without type trees carries no such
    // description, so there the order and widths must match what the engine's loader reads.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(gravity, "m_Gravity", 0x200000);
        transfer.Transfer(defaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(velocityIterations, "m_VelocityIterations");
        transfer.Transfer(positionIterations, "m_PositionIterations");
        transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        // The bool takes one byte; the padding puts the array that follows back on an aligned
        // offset.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        // Only the tree needs a root node naming the class. The writer's overload emits the bare
        // fields.
        transfer.BeginTransfer("Base", "Physics2DSettings", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// The manager slots emptied for one load, as the player finds them, and put back afterwards.
class ScopedSettingsSlot
{
public:
    ScopedSettingsSlot()
    {
        ManagerContext& context = GetManagerContext();
        // The copies are sized by this class's own arrays, so those must keep the element types
        // and the kManagerCount length of the context's arrays.
        memcpy(m_IDs, context.m_ManagerClassIDs, sizeof(m_IDs));
        memcpy(m_Managers, context.m_Managers, sizeof(m_Managers));
        for (int32_t& id : context.m_ManagerClassIDs)
            id = -1;
        // With the other IDs at -1, the 2D settings slot is the one left for the load to fill. Its
        // pointer is cleared without destroying the old object, which stays alive and is reachable
        // through m_Managers until the destructor.
        context.m_ManagerClassIDs[ManagerContext::kPhysics2DSettings] = ClassID_Physics2DSettings;
        context.m_Managers[ManagerContext::kPhysics2DSettings] = nullptr;
    }
    ~ScopedSettingsSlot()
    {
        // The loaded settings must go before the slots are restored: afterwards the slot points at
        // the earlier object again, and this lookup would delete that one. After a failed load the
        // slot may still be null, hence the test.
        if (Object* loaded = GetManagerPtrFromContext(ManagerContext::kPhysics2DSettings))
            DeleteObjectInternal(loaded);
        ManagerContext& context = GetManagerContext();
        memcpy(context.m_ManagerClassIDs, m_IDs, sizeof(m_IDs));
        memcpy(context.m_Managers, m_Managers, sizeof(m_Managers));
        // The load also pushed its gravity into the world, which putting the pointers back does
        // not undo. The value is set outright, not saved beforehand.
        GetPhysics2DWorld()->SetGravity(b2Vec2(0.0f, -9.81f));
    }

private:
    int32_t m_IDs[ManagerContext::kManagerCount];
    Object* m_Managers[ManagerContext::kManagerCount];
};

// The settings are taken by non-const reference because their TransferEntry methods are not const.
// The result is false if adding or writing fails, and a failed add skips the write.
bool WriteSettings(const std::string& path, StoredPhysics2DSettings& stored, bool typeTrees, bool bigEndian)
{
    SerializedFileWriterOptions options;
    options.typeTrees = typeTrees;
    options.bigEndian = bigEndian;
    SerializedFileWriter writer(options);
    return writer.AddObject(2, ClassID_Physics2DSettings, stored) && writer.WriteToFile(path);
}
} // namespace

TEST(Physics2DFile, TheStoredSettingsReachTheWorldInEveryForm)
{
    for (bool typeTrees : {true, false})
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::string(typeTrees ? "type trees" : "no type trees") + (bigEndian ? ", big" : ", little"));
            ScopedDataFiles data;
            const std::string mainData = data.Path("mainData");
            StoredPhysics2DSettings stored;
            stored.matrix.resize_initialized(32, 0xFFFFFFFFu);
            // The matrix is symmetric, so one ignored pair takes two bits: row 3 loses bit 5 and
            // becomes 0xFFFFFFDF, row 5 loses bit 3 and becomes 0xFFFFFFF7.
            stored.matrix[3] &= ~(1u << 5);
            stored.matrix[5] &= ~(1u << 3);
            ASSERT_TRUE(WriteSettings(mainData, stored, typeTrees, bigEndian));

            // A slot for each pass: its destructor removes the settings this pass loaded, so the
            // next combination cannot pass on leftovers.
            ScopedSettingsSlot slot;
            LogCapture log(LogCapture::kQuietConsole);
            ASSERT_EQ("", PlayerLoadGlobalManagers(mainData));
            Physics2DSettings* loaded = GetPhysics2DSettingsPtr();
            ASSERT_NE(nullptr, loaded);
            EXPECT_EQ(Vector2f(0.0f, -3.0f), loaded->GetGravity());
            EXPECT_EQ(-3.0f, GetPhysics2DWorld()->GetGravity().y);
            EXPECT_EQ(5, loaded->GetVelocityIterations());
            EXPECT_EQ(2, loaded->GetPositionIterations());
            EXPECT_FALSE(loaded->GetRaycastsHitTriggers());
            EXPECT_TRUE(loaded->GetIgnoreLayerCollision(3, 5));
            EXPECT_TRUE(loaded->GetIgnoreLayerCollision(5, 3));
            // The control: a pair left set in the file must still collide, or the two checks above
            // would also pass with a matrix of zeros.
            EXPECT_FALSE(loaded->GetIgnoreLayerCollision(5, 6));
            EXPECT_EQ(0, log.Count(LogType::Error));
        }
}

TEST(Physics2DFile, AShortLayerMatrixIsCompletedAndBadValuesAreMended)
{
    // No rows, fewer than 32, and more than 32.
    for (size_t rows : {size_t(0), size_t(4), size_t(40)})
    {
        SCOPED_TRACE(rows);
        ScopedDataFiles data;
        const std::string mainData = data.Path("mainData");
        StoredPhysics2DSettings stored;
        // Only x is bad, yet the whole vector is replaced: the test expects (0, -9.81), not (0,
        // 1).
        stored.gravity = Vector2f(kNaN, 1.0f);
        stored.velocityIterations = 0;
        stored.positionIterations = -7;
        // Stored rows have their low four bits clear, which tells them from completed rows of
        // 0xFFFFFFFF. With 4 rows, rows 0 to 3 keep 0xFFFFFFF0 and rows 4 to 31 are filled in;
        // with 40, the first 32 are kept and the last 8 dropped.
        stored.matrix.resize_initialized(rows, 0xFFFFFFF0u);
        ASSERT_TRUE(WriteSettings(mainData, stored, true, false));

        ScopedSettingsSlot slot;
        LogCapture log(LogCapture::kQuietConsole);
        ASSERT_EQ("", PlayerLoadGlobalManagers(mainData));
        Physics2DSettings* loaded = GetPhysics2DSettingsPtr();
        ASSERT_NE(nullptr, loaded);
        // Rows the file did not hold collide with every layer; the filter may read all 32.
        const dynamic_array<uint32_t>& matrix = loaded->GetLayerCollisionMatrix();
        ASSERT_EQ(32u, matrix.size());
        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ(i < rows ? 0xFFFFFFF0u : 0xFFFFFFFFu, matrix[i]) << i;
        EXPECT_TRUE(loaded->LayersCollide(31, 31));
        // Both the zero and the -7 are raised to 1, the smallest count the load keeps.
        EXPECT_EQ(1, loaded->GetVelocityIterations());
        EXPECT_EQ(1, loaded->GetPositionIterations());
        // A NaN gravity never reaches the world.
        EXPECT_EQ(1, log.Count(LogType::Error));
        // The settings object and the world hold gravity separately, so both are checked.
        EXPECT_TRUE(std::isfinite(GetPhysics2DWorld()->GetGravity().x));
        EXPECT_EQ(Vector2f(0.0f, -9.81f), loaded->GetGravity());
    }
}

namespace
{
class Physics2DLevel : public Physics2DWorldTest
{
protected:
    // The level load creates these objects itself, so they are found by a scan of the live ones.
    // They go while the preload manager still exists, and the base class cleans up last.
    void TearDown() override
    {
        for (GameObject* go : FindLoadedGameObjects())
            DestroyObjectHighLevel(go, true);
        ShutdownPreloadManager();
        Physics2DWorldTest::TearDown();
    }

    // Returns only game objects that have a transform without a parent. Destroying a root takes
    // its children with it, so listing children as well would leave TearDown holding pointers to
    // objects already gone.
    static std::vector<GameObject*> FindLoadedGameObjects()
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllDerivedObjects(ClassID_GameObject, &ids, false);
        std::vector<GameObject*> out;
        for (int32_t id : ids)
            if (GameObject* go = dynamic_cast<GameObject*>(Object::IDToPointerNoLoad(id)))
                if (go->QueryComponent<Transform>() != nullptr && go->QueryComponent<Transform>()->GetParent() == nullptr)
                    out.push_back(go);
        return out;
    }

    // The game objects' components at path IDs after their game object's; every object goes.
    static bool WriteLevel(const std::string& path, const std::vector<GameObject*>& objects)
    {
        // Two passes, because game objects and components refer to each other: each needs a path
        // ID before the first object is written. Both passes must walk in the same order, as the
        // second counts again from 1. For the level below, Floor takes 1 to 3 (itself, transform,
        // collider), Box 4 to 7 and Bad 8 to 11.
        SerializedFileWriter writer;
        int32_t pathID = 1;
        for (GameObject* go : objects)
        {
            writer.MapReference(go->GetInstanceID(), 0, pathID++);
            for (int i = 0; i < go->GetComponentCount(); ++i)
                writer.MapReference(go->GetComponentAtIndex(i).GetInstanceID(), 0, pathID++);
        }
        pathID = 1;
        bool added = true;
        for (GameObject* go : objects)
        {
            // After a failure the short circuit also stops pathID from advancing. That does no
            // harm, since nothing more is added and the file is not written.
            added = added && writer.AddObject(pathID++, ClassID_GameObject, *go);
            for (int i = 0; i < go->GetComponentCount(); ++i)
            {
                Component& component = go->GetComponentAtIndex(i);
                added = added && writer.AddObject(pathID++, component.GetClassID(), component);
            }
        }
        const bool written = added && writer.WriteToFile(path);
        // The sources are deleted whether or not the write worked, so the caller's pointers are
        // dead on return. It also means that Find later meets the loaded objects and not these.
        for (GameObject* go : objects)
            DeleteGameObjectTree(go);
        return written;
    }

    static GameObject* Find(const char* name)
    {
        // Looks among the roots only; the first exact match wins, and a child of that name is not
        // found.
        for (GameObject* go : FindLoadedGameObjects())
            if (strcmp(go->GetName(), name) == 0)
                return go;
        return nullptr;
    }

    // Made the way the writer's scenes make them: reset components on an active game object,
    // without the world (the bodies come from the load).
    template<class T>
    static T* Attach(GameObject& go)
    {
        T* component = NewObject<T>();
        component->Reset();
        go.AttachComponent(*component);
        return component;
    }
};
} // namespace

TEST_F(Physics2DLevel, AStoredBoxFallsOntoAStoredFloor)
{
    ScopedDataFiles data;
    const std::string path = data.Path("level");
    {
        // The block ends the life of these names together with the objects, which WriteLevel
        // deletes; the loaded ones reuse the names below.
        GameObject* floor = NewGameObject("Floor");
        Attach<BoxCollider2D>(*floor)->SetSize(Vector2f(10, 1));
        GameObject* box = NewGameObject("Box");
        // The floor's top lies at y = 0.5 and the box's underside at 2.5 - 0.5 = 2.0, so it falls
        // 1.5. The z of 1 is there to show that 2D steps leave depth alone.
        GetTransform(*box)->SetLocalPosition(Vector3f(0, 2.5f, 1));
        Attach<BoxCollider2D>(*box);
        Rigidbody2D* body = Attach<Rigidbody2D>(*box);
        body->SetMass(3.0f);
        body->SetInterpolation(Rigidbody2D::kInterpolate);
        // A ball of its own, far to the side.
        GameObject* bad = NewGameObject("Bad");
        // The floor ends at x = 5, so this one falls past it and never meets the box.
        GetTransform(*bad)->SetLocalPosition(Vector3f(20, 0, 0));
        Rigidbody2D* badBody = Attach<Rigidbody2D>(*bad);
        badBody->SetDrag(2.0f);
        CircleCollider2D* circle = Attach<CircleCollider2D>(*bad);
        circle->SetRadius(0.5f);
        ASSERT_TRUE(WriteLevel(path, {floor, box, bad}));
    }
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 1, kLoadLevelSingle, true);
    ASSERT_NE(nullptr, operation);
    GetPreloadManager().RunFrameStep();
    // The outcome is read before Release, after which the operation must not be touched. Asserting
    // only afterwards means a failed load still gives up its reference.
    const bool done = operation->IsDone() && operation->Succeeded();
    operation->Release();
    ASSERT_TRUE(done);

    GameObject* floor = Find("Floor");
    GameObject* box = Find("Box");
    ASSERT_NE(nullptr, floor);
    ASSERT_NE(nullptr, box);
    BoxCollider2D* floorBox = floor->QueryComponent<BoxCollider2D>();
    BoxCollider2D* boxShape = box->QueryComponent<BoxCollider2D>();
    Rigidbody2D* body = box->QueryComponent<Rigidbody2D>();
    ASSERT_NE(nullptr, floorBox);
    ASSERT_NE(nullptr, boxShape);
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(Vector2f(10, 1), floorBox->GetSize());
    ASSERT_EQ(1, floorBox->GetShapeCount());
    // The floor has no rigidbody, so its shape belongs to the world's ground body, while the box's
    // collider must find the rigidbody loaded beside it.
    EXPECT_TRUE(floorBox->IsOnGroundBody());
    ASSERT_NE(nullptr, body->GetBody());
    EXPECT_EQ(body, boxShape->GetAttachedRigidbody());
    EXPECT_FLOAT_EQ(3.0f, body->GetBody()->GetMass());
    EXPECT_FLOAT_EQ(2.5f, body->GetBody()->GetPosition().y);
    // The record exists because interpolation was switched on before writing; this shows that the
    // stored mode took effect.
    EXPECT_NE(nullptr, body->GetInterpolationRecord());
    // Enough steps for the fall, about 0.55 s for 1.5 units at a gravity of 9.81, and for the box
    // to settle.
    Step(150);
    // At rest the centre is the floor's top plus half the box, 0.5 + 0.5 = 1.0. The tolerance
    // allows for the small gap or overlap Box2D leaves between resting shapes.
    EXPECT_NEAR(1.0f, TransformOf(*box).GetPosition().y, 0.03f);
    EXPECT_EQ(1.0f, TransformOf(*box).GetPosition().z);
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

namespace
{
// A box collider and a rigidbody as a damaged file holds them.
struct StoredBox2D
{
    PPtr<GameObject> gameObject;
    uint8_t enabled = 1;
    PPtr<PhysicsMaterial2D> material;
    bool isTrigger = false;
    // In each vector one component is bad and the other is usable, which shows whether the load
    // mends single components or the whole vector.
    Vector2f size{kInf, 2.0f};
    Vector2f center{kNaN, 1.0f};

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        // The one-byte fields on either side of the material reference are each padded, so the
        // wider fields after them start aligned.
        transfer.Align();
        transfer.Transfer(material, "m_Material");
        transfer.Transfer(isTrigger, "m_IsTrigger");
        transfer.Align();
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(center, "m_Center");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "BoxCollider2D", this, 0);
        transfer.SetVersion(1);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

struct StoredRigidbody2D
{
    PPtr<GameObject> gameObject;
    float mass = kNaN, linearDrag = -kInf, angularDrag = kNaN, gravityScale = kNaN;
    bool fixedAngle = false, isKinematic = false;
    uint8_t interpolate = 9, sleepingMode = 7, collisionDetection = 3;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(mass, "m_Mass");
        transfer.Transfer(linearDrag, "m_LinearDrag");
        transfer.Transfer(angularDrag, "m_AngularDrag");
        transfer.Transfer(gravityScale, "m_GravityScale");
        transfer.Transfer(fixedAngle, "m_FixedAngle");
        transfer.Transfer(isKinematic, "m_IsKinematic");
        transfer.Transfer(interpolate, "m_Interpolate");
        transfer.Transfer(sleepingMode, "m_SleepingMode");
        transfer.Transfer(collisionDetection, "m_CollisionDetection");
        // The five one-byte fields above are packed together and padded once, at the end.
        transfer.Align();
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Rigidbody2D", this, 0);
        transfer.SetVersion(1);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

} // namespace

TEST(Physics2DFile, StoredNumbersBox2DWouldAbortOnAreMendedOnLoad)
{
    // Loading with a type tree and without one can take different reading paths, and the mending
    // has to hold on both.
    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees);
        ScopedDataFiles data;
        SerializedFileWriterOptions options;
        options.typeTrees = typeTrees;
        {
            const std::string path = data.Path("box");
            StoredBox2D stored;
            SerializedFileWriter writer(options);
            ASSERT_TRUE(writer.AddObject(1, ClassID_BoxCollider2D, stored));
            ASSERT_TRUE(writer.WriteToFile(path));
            BoxCollider2D* box = ReadBack<BoxCollider2D>(data, path);
            ASSERT_NE(nullptr, box);
            // The vectors are replaced whole: size (inf, 2) becomes (1, 1), not (1, 2), and center
            // (NaN, 1) becomes (0, 0), not (0, 1).
            EXPECT_EQ(Vector2f(1, 1), box->GetSize());
            EXPECT_EQ(Vector2f(0, 0), box->GetCenter());
            // The object read back belongs to no game object, so the test has to delete it itself.
            DeleteObjectInternal(box);
        }
        {
            const std::string path = data.Path("body");
            StoredRigidbody2D stored;
            SerializedFileWriter writer(options);
            ASSERT_TRUE(writer.AddObject(1, ClassID_Rigidbody2D, stored));
            ASSERT_TRUE(writer.WriteToFile(path));
            Rigidbody2D* body = ReadBack<Rigidbody2D>(data, path);
            ASSERT_NE(nullptr, body);
            // NaN mass ends at a small positive minimum, since a dynamic body needs mass; the
            // negative infinite drag and the NaN angular drag end at zero.
            EXPECT_EQ(0.0001f, body->GetMass());
            EXPECT_EQ(0.0f, body->GetDrag());
            EXPECT_EQ(0.0f, body->GetAngularDrag());
            EXPECT_EQ(1.0f, body->GetGravityScale()); // NaN: the default, not the lower end
            // Modes out of range fall back to a fixed value instead of the nearest one: 9, 7 and 3
            // come back as 0, 1 and 0.
            EXPECT_EQ(0, body->GetInterpolation());
            EXPECT_EQ(1, body->GetSleepMode());
            EXPECT_EQ(0, body->GetCollisionDetectionMode());
            // The stored game object reference is null, so the rigidbody is only data here and has
            // no Box2D body.
            EXPECT_EQ(nullptr, body->GetBody());
            DeleteObjectInternal(body);
        }
    }
}
