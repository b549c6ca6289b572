// 2D joints through the data writer and the engine's loaders: stored values Box2D would abort on
// (NaN, infinities, reversed limits) mended on load, and a level whose pendulum hangs from a
// kinematic anchor through a stored hinge with its connected body, limits and motor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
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

// The Joint2D part of a stored joint, as a damaged file holds it.
struct StoredJoint2D
{
    PPtr<GameObject> gameObject;
    uint8_t enabled = 1;
    bool collideConnected = true;
    PPtr<Rigidbody2D> connected;
    // One bad component is enough: the stored anchors are (NaN, 1) and (2, infinity), and the load
    // is expected to drop each vector whole to (0, 0), not just the bad half.
    Vector2f anchor{kNaN, 1.0f};
    Vector2f connectedAnchor{2.0f, kInf};

    // One field list serves both the writer and the type tree builder, so the two cannot disagree
    // on names or order. The order is the stored layout, and each one-byte field is followed by
    // Align, so a field moved or left unaligned shifts all that follow it.
    template<class TransferFunction>
    void Base(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        transfer.Align();
        transfer.Transfer(collideConnected, "m_CollideConnected");
        transfer.Align();
        transfer.Transfer(connected, "m_ConnectedRigidBody");
        transfer.Transfer(anchor, "m_Anchor");
        transfer.Transfer(connectedAnchor, "m_ConnectedAnchor");
    }
};

struct StoredSpring : StoredJoint2D
{
    // Each value breaks its range differently: NaN should load as the lower end 0.005, 5 as the
    // upper end 1, and minus infinity as the lower end 0.
    float distance = kNaN, dampingRatio = 5.0f, frequency = -kInf;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        Base(transfer);
        transfer.Transfer(distance, "m_Distance");
        transfer.Transfer(dampingRatio, "m_DampingRatio");
        transfer.Transfer(frequency, "m_Frequency");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    // The type tree needs a root node that carries the real component's class name, so that the
    // description reads as a SpringJoint2D and not as this struct. The DirectWriter overload
    // writes the fields alone.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "SpringJoint2D", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// The motor and limits are the engine's own types and start from their defaults; the test
// overwrites the members it wants damaged.
struct StoredHinge : StoredJoint2D
{
    bool useMotor = true;
    JointMotor2D motor;
    bool useLimits = true;
    JointAngleLimit2D limits;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        Base(transfer);
        transfer.Transfer(useMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(motor, "m_Motor");
        transfer.Transfer(useLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(limits, "m_AngleLimits");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "HingeJoint2D", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

struct StoredSlider : StoredJoint2D
{
    // NaN here should load as 0, the lower end of the angle's range.
    float angle = kNaN;
    bool useMotor = false;
    JointMotor2D motor;
    bool useLimits = true;
    JointTranslationLimits2D limits;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        Base(transfer);
        transfer.Transfer(angle, "m_Angle");
        transfer.Transfer(useMotor, "m_UseMotor");
        transfer.Align();
        transfer.Transfer(motor, "m_Motor");
        transfer.Transfer(useLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(limits, "m_TranslationLimits");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "SliderJoint2D", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// Writes one object under path ID 1, then loads it through the asset manager. The result is null
// if adding, writing or loading fails, or if the loaded object is not a T. The caller deletes the
// object.
template<class T, class Stored>
T* WriteAndReadBack(ScopedDataFiles& data, const std::string& name, int32_t classID, Stored& stored, bool typeTrees)
{
    SerializedFileWriterOptions options;
    options.typeTrees = typeTrees;
    SerializedFileWriter writer(options);
    const std::string path = data.Path(name);
    if (!writer.AddObject(1, classID, stored) || !writer.WriteToFile(path))
        return nullptr;
    return dynamic_cast<T*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, 1)));
}
} // namespace

TEST(Joint2DFile, StoredNumbersBox2DWouldAbortOnAreMendedOnLoad)
{
    // Files with and without type trees must give the same mended values.
    for (bool typeTrees : {true, false})
    {
        SCOPED_TRACE(typeTrees);
        ScopedDataFiles data;
        {
            StoredSpring stored;
            SpringJoint2D* spring =
                WriteAndReadBack<SpringJoint2D>(data, "spring", ClassID_SpringJoint2D, stored, typeTrees);
            ASSERT_NE(nullptr, spring);
            EXPECT_EQ(0.005f, spring->GetDistance());
            EXPECT_EQ(1.0f, spring->GetDampingRatio());
            EXPECT_EQ(0.0f, spring->GetFrequency());
            // The finite 1 and 2 of the stored anchors are gone as well, since a vector with one
            // bad component is replaced as a whole.
            EXPECT_EQ(Vector2f(0, 0), spring->GetAnchor());
            EXPECT_EQ(Vector2f(0, 0), spring->GetConnectedAnchor());
            EXPECT_TRUE(spring->GetCollideConnected());
            DeleteObjectInternal(spring);
        }
        {
            StoredHinge stored;
            // A finite anchor, to show that mending leaves good values alone.
            stored.anchor = Vector2f(0.5f, -0.5f);
            stored.motor.m_MotorSpeed = kNaN;
            stored.motor.m_MaximumMotorForce = kInf;
            // Both ends are out of range, and clamping leaves them reversed: 400 becomes 359.9999
            // and NaN becomes -359.9999. The load does not sort them; ordering is left to the
            // building of the Box2D joint.
            stored.limits.m_LowerAngle = 400.0f;
            stored.limits.m_UpperAngle = kNaN;
            HingeJoint2D* hinge =
                WriteAndReadBack<HingeJoint2D>(data, "hinge", ClassID_HingeJoint2D, stored, typeTrees);
            ASSERT_NE(nullptr, hinge);
            EXPECT_EQ(Vector2f(0.5f, -0.5f), hinge->GetAnchor());
            EXPECT_TRUE(hinge->GetUseMotor());
            // NaN takes the lower end, which for a speed is -1000000 and not 0; the infinite force
            // takes the upper end.
            EXPECT_EQ(-1000000.0f, hinge->GetMotor().m_MotorSpeed);
            EXPECT_EQ(1000000.0f, hinge->GetMotor().m_MaximumMotorForce);
            EXPECT_TRUE(hinge->GetUseLimits());
            EXPECT_EQ(359.9999f, hinge->GetLimits().m_LowerAngle);
            EXPECT_EQ(-359.9999f, hinge->GetLimits().m_UpperAngle);
            DeleteObjectInternal(hinge);
        }
        {
            StoredSlider stored;
            stored.limits.m_LowerTranslation = 3.0f;
            stored.limits.m_UpperTranslation = -kInf;
            SliderJoint2D* slider =
                WriteAndReadBack<SliderJoint2D>(data, "slider", ClassID_SliderJoint2D, stored, typeTrees);
            ASSERT_NE(nullptr, slider);
            EXPECT_EQ(0.0f, slider->GetAngle());
            EXPECT_FALSE(slider->GetUseMotor());
            // 3 is within range and stays, minus infinity is clamped, and again the reversed pair
            // is kept as stored.
            EXPECT_EQ(3.0f, slider->GetLimits().m_LowerTranslation);
            EXPECT_EQ(-1000000.0f, slider->GetLimits().m_UpperTranslation);
            DeleteObjectInternal(slider);
        }
    }
}

namespace
{
class Joint2DLevel : public Physics2DWorldTest
{
protected:
    // The loaded objects go first, while the preload manager and the physics world still exist.
    // The loop runs over a snapshot of roots only, so destroying one root together with its
    // children leaves no dangling pointer later in the list.
    void TearDown() override
    {
        for (GameObject* go : LoadedRoots())
            DestroyObjectHighLevel(go, true);
        ShutdownPreloadManager();
        Physics2DWorldTest::TearDown();
    }

    // The IDs are gathered first and resolved without loading, so the search itself brings no
    // object into memory. Game objects with a parent or without a Transform are left out.
    static std::vector<GameObject*> LoadedRoots()
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllDerivedObjects(ClassID_GameObject, &ids, false);
        std::vector<GameObject*> out;
        for (int32_t id : ids)
            if (GameObject* go = dynamic_cast<GameObject*>(Object::IDToPointerNoLoad(id)))
            {
                Transform* transform = go->QueryComponent<Transform>();
                if (transform != nullptr && transform->GetParent() == nullptr)
                    out.push_back(go);
            }
        return out;
    }

    // Looks among root objects only and returns the first match, or null.
    static GameObject* Find(const char* name)
    {
        for (GameObject* go : LoadedRoots())
            if (strcmp(go->GetName(), name) == 0)
                return go;
        return nullptr;
    }

    // Every object of the game objects, references among them mapped to their path IDs.
    static bool WriteLevel(const std::string& path, const std::vector<GameObject*>& objects)
    {
        // Two passes are needed: every object gets its path ID and mapping before the first is
        // written, because an object may refer to one that comes later. If the first game object
        // has two components, they take IDs 2 and 3 and the next game object takes 4.
        SerializedFileWriter writer;
        std::vector<std::pair<int32_t, Object*>> entries;
        int32_t pathID = 1;
        for (GameObject* go : objects)
        {
            entries.push_back({pathID, go});
            writer.MapReference(go->GetInstanceID(), 0, pathID++);
            for (int i = 0; i < go->GetComponentCount(); ++i)
            {
                entries.push_back({pathID, &go->GetComponentAtIndex(i)});
                writer.MapReference(go->GetComponentAtIndex(i).GetInstanceID(), 0, pathID++);
            }
        }
        // After the first failure the short circuit skips the remaining objects, and no file is
        // written.
        bool added = true;
        for (auto& entry : entries)
        {
            Object* object = entry.second;
            if (object->GetClassID() == ClassID_GameObject)
                added = added && writer.AddObject(entry.first, ClassID_GameObject, *static_cast<GameObject*>(object));
            else
                added = added && writer.AddObject(entry.first, object->GetClassID(), *static_cast<Component*>(object));
        }
        const bool written = added && writer.WriteToFile(path);
        // The originals are deleted even when writing failed, so the caller's pointers are dead
        // after this call. It also means that a later Find can only return loaded copies.
        for (GameObject* go : objects)
            DeleteGameObjectTree(go);
        return written;
    }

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

TEST_F(Joint2DLevel, AStoredHingeHangsAPendulumFromItsConnectedBody)
{
    ScopedDataFiles data;
    const std::string path = data.Path("level");
    {
        // The inner scope ends these pointers' names together with the objects, which WriteLevel
        // deletes.
        GameObject* anchor = NewGameObject("Anchor");
        GetTransform(*anchor)->SetLocalPosition(Vector3f(0, 4, 0));
        Rigidbody2D* anchorBody = Attach<Rigidbody2D>(*anchor);
        anchorBody->SetIsKinematic(true);
        GameObject* pendulum = NewGameObject("Pendulum");
        GetTransform(*pendulum)->SetLocalPosition(Vector3f(2, 4, 0));
        Attach<Rigidbody2D>(*pendulum);
        HingeJoint2D* hinge = Attach<HingeJoint2D>(*pendulum);
        hinge->SetConnectedBody(anchorBody);
        // The pendulum sits at (2, 4), so the local anchor (-2, 0) puts the pivot at (0, 4), right
        // on the anchor body.
        hinge->SetAnchor(Vector2f(-2, 0));
        JointAngleLimit2D limits;
        // Reversed on purpose: the file must keep this order while Box2D receives the sorted pair.
        limits.m_LowerAngle = 80.0f;
        limits.m_UpperAngle = -10.0f;
        hinge->SetLimits(limits);
        ASSERT_TRUE(WriteLevel(path, {anchor, pendulum}));
    }
    // No joint is left from building the level, so the one counted later comes from the load.
    ASSERT_EQ(0, GetPhysics2DWorld()->GetJointCount());
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 1, kLoadLevelSingle, true);
    ASSERT_NE(nullptr, operation);
    GetPreloadManager().RunFrameStep();
    // The outcome is read before Release gives up the operation, and asserted only afterwards, so
    // a failed load still releases it.
    const bool done = operation->IsDone() && operation->Succeeded();
    operation->Release();
    ASSERT_TRUE(done);

    GameObject* anchor = Find("Anchor");
    GameObject* pendulum = Find("Pendulum");
    ASSERT_NE(nullptr, anchor);
    ASSERT_NE(nullptr, pendulum);
    HingeJoint2D* hinge = pendulum->QueryComponent<HingeJoint2D>();
    ASSERT_NE(nullptr, hinge);
    Rigidbody2D* anchorBody = anchor->QueryComponent<Rigidbody2D>();
    EXPECT_EQ(anchorBody, hinge->GetConnectedBody());
    EXPECT_EQ(Vector2f(-2, 0), hinge->GetAnchor());
    EXPECT_EQ(80.0f, hinge->GetLimits().m_LowerAngle);
    EXPECT_EQ(-10.0f, hinge->GetLimits().m_UpperAngle);
    ASSERT_EQ(1, GetPhysics2DWorld()->GetJointCount());
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(hinge->GetJoint());
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(anchorBody->GetBody(), joint->GetBodyB());
    EXPECT_TRUE(joint->IsLimitEnabled());
    // The stored pair is swapped and converted to radians: -10 degrees is about -0.1745 and 80
    // degrees about 1.3963.
    EXPECT_FLOAT_EQ(-10.0f * 0.017453292f, joint->GetLowerLimit());
    EXPECT_FLOAT_EQ(80.0f * 0.017453292f, joint->GetUpperLimit());
    // It swings down about the anchor, 2 away, until the limit holds it at 80 degrees.
    Step(200);
    const b2Vec2 p = pendulum->QueryComponent<Rigidbody2D>()->GetBody()->GetPosition();
    EXPECT_NEAR(2.0f, (p - b2Vec2(0, 4)).Length(), 0.01f);
    // The pendulum is body A, so its clockwise fall gives a growing positive joint angle. Hanging
    // straight down would be 90 degrees, so gravity keeps it pressed against the limit at 80.
    EXPECT_LE(joint->GetJointAngle(), 80.0f * 0.017453292f + 0.01f);
    EXPECT_GE(joint->GetJointAngle(), 80.0f * 0.017453292f - 0.02f);
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}
