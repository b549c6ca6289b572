// Stored wheel colliders through the data writer and the asset file manager: every field arrives,
// a stored trigger flag or material never reaches the wheel, and a live wheel written out reads
// back the same.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Writes one wheel collider into a temporary serialized file, loads it back through the asset file
// manager and compares the result with the values that went in. StoredWheelCollider supplies
// hand-made data in the stored layout, and StoredWheel writes either that or a live WheelCollider,
// then loads it on request. The file is complete once StoredWheel is constructed, so its source
// may be changed or destroyed before Wheel() is called. The last test also attaches spoiled wheels
// to a body, which is when their values reach the physics kit.
constexpr int32_t kWheelPath = 1;

// The numeric defaults differ from a wheel's reset values (radius 0.35 against 1, mass 20 against
// 1), so a field that is not read back fails the comparison instead of matching by luck.
struct StoredWheelCollider
{
    PPtr<GameObject> gameObject;
    // What a collider of another class stores; a wheel reads neither.
    bool withColliderFields = false;
    PPtr<Object> material;
    // True on purpose: ExpectStored wants false after loading, so a flag that leaked through would
    // show.
    bool isTrigger = true;
    Vector3f center{0.0f, 0.25f, 0.5f};
    float radius = 0.35f;
    float suspensionDistance = 0.15f;
    JointSpring spring{12000.0f, 800.0f, 0.5f};
    float mass = 20.0f;
    WheelFrictionCurve forward{0.8f, 18000.0f, 1.6f, 9000.0f, 1.5f};
    WheelFrictionCurve sideways{1.2f, 21000.0f, 2.4f, 11000.0f, 0.5f};
    bool enabled = false;

    // Both TransferEntry overloads run this one list, which keeps the type tree and the written
    // bytes in the same order. Reordering or adding a field here changes both together.
    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject", 0x10041);
        // When set, the two extra fields enter the type tree as well as the data, and every field
        // after them moves to a later offset.
        if (withColliderFields)
        {
            transfer.Transfer(material, "m_Material", 0x800);
            transfer.Transfer(isTrigger, "m_IsTrigger", 0x800);
            // Pads after the one-byte flag so that m_Center starts on an aligned offset.
            transfer.Align();
        }
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(radius, "m_Radius", 0x800);
        transfer.Transfer(suspensionDistance, "m_SuspensionDistance", 0x800);
        transfer.Transfer(spring, "m_SuspensionSpring", 0x800);
        transfer.Transfer(mass, "m_Mass", 0x800);
        transfer.Transfer(forward, "m_ForwardFriction");
        transfer.Transfer(sideways, "m_SidewaysFriction");
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        transfer.Align();
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    // The type tree needs a root node around the fields. The root holds no data itself, so the
    // DirectWriter overload writes the fields alone.
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "WheelCollider", this, 0);
        transfer.SetVersion(1);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// One stored object, written and loaded back through the asset file manager.
class StoredWheel
{
public:
    // Takes a StoredWheelCollider or a live WheelCollider. The checks are EXPECT because ASSERT
    // returns from the function, which a constructor does not allow; tests catch a failed load by
    // checking Wheel() for null.
    template<class Stored>
    explicit StoredWheel(Stored& stored)
    {
        m_Path = m_Data.Path("level");
        SerializedFileWriter writer;
        EXPECT_TRUE(writer.AddObject(kWheelPath, ClassID_WheelCollider, stored));
        EXPECT_TRUE(writer.WriteToFile(m_Path));
    }
    // Runs before m_Data is destroyed, so the manager can still list what was loaded from the
    // path. The no-load lookup skips objects a test has already destroyed instead of loading them
    // again.
    ~StoredWheel()
    {
        std::set<int32_t> loaded;
        m_Data.manager->GetLoadedInstanceIDsAtPath(m_Path, loaded);
        for (int32_t id : loaded)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DeleteObjectInternal(object);
    }
    // Looks the object up by path and file ID, loading it if needed. The result is null if nothing
    // loads or the object is not a wheel, and it must not be used after this StoredWheel is gone.
    WheelCollider* Wheel()
    {
        return dynamic_cast<WheelCollider*>(
            Object::IDToPointer(m_Data.manager->GetInstanceIDFromPathAndFileID(m_Path, kWheelPath)));
    }

private:
    ScopedDataFiles m_Data;
    std::string m_Path;
};

// Compares exactly, without a tolerance: the values are only stored and read, never computed with.
void ExpectCurve(const WheelFrictionCurve& expected, const WheelFrictionCurve& actual)
{
    EXPECT_EQ(expected.extremumSlip, actual.extremumSlip);
    EXPECT_EQ(expected.extremumValue, actual.extremumValue);
    EXPECT_EQ(expected.asymptoteSlip, actual.asymptoteSlip);
    EXPECT_EQ(expected.asymptoteValue, actual.asymptoteValue);
    EXPECT_EQ(expected.stiffnessFactor, actual.stiffnessFactor);
}

void ExpectStored(const StoredWheelCollider& stored, WheelCollider& wheel)
{
    EXPECT_EQ(stored.center, wheel.GetCenter());
    EXPECT_EQ(stored.radius, wheel.GetRadius());
    EXPECT_EQ(stored.suspensionDistance, wheel.GetSuspensionDistance());
    EXPECT_EQ(stored.spring.spring, wheel.GetSuspensionSpring().spring);
    EXPECT_EQ(stored.spring.damper, wheel.GetSuspensionSpring().damper);
    EXPECT_EQ(stored.spring.targetPosition, wheel.GetSuspensionSpring().targetPosition);
    EXPECT_EQ(stored.mass, wheel.GetMass());
    ExpectCurve(stored.forward, wheel.GetForwardFriction());
    ExpectCurve(stored.sideways, wheel.GetSidewaysFriction());
    EXPECT_EQ(stored.enabled, wheel.GetEnabled());
    EXPECT_FALSE(wheel.GetIsTrigger());
    EXPECT_TRUE(wheel.GetSharedMaterial().IsNull());
}
} // namespace

TEST(WheelColliderFile, EveryStoredFieldArrives)
{
    for (bool colliderFields : {false, true})
    {
        SCOPED_TRACE(colliderFields);
        StoredWheelCollider stored;
        stored.withColliderFields = colliderFields;
        // A non-null reference, so the null material expected after loading shows that the stored
        // one was dropped. It is written only in the second pass.
        stored.material = PPtr<Object>(12345);
        StoredWheel file(stored);
        WheelCollider* wheel = file.Wheel();
        ASSERT_NE(nullptr, wheel);
        ExpectStored(stored, *wheel);
        // A stored object is not active: no shape, the kit values read 0.
        EXPECT_EQ(nullptr, wheel->GetKitShape());
        EXPECT_EQ(0.0f, wheel->GetRpm());
    }
}

TEST(WheelColliderFile, ALiveWheelReadsBackTheSame)
{
    GameObject* live = NewGameObject("Wheel");
    AddComponent(*live, ClassID_Rigidbody);
    WheelCollider* wheel = static_cast<WheelCollider*>(AddComponent(*live, ClassID_WheelCollider));
    ASSERT_NE(nullptr, wheel);
    StoredWheelCollider expected;
    // The struct's default is false, but the live wheel is enabled.
    expected.enabled = true;
    wheel->SetCenter(expected.center);
    wheel->SetRadius(expected.radius);
    wheel->SetSuspensionDistance(expected.suspensionDistance);
    wheel->SetSuspensionSpring(expected.spring);
    wheel->SetMass(expected.mass);
    wheel->SetForwardFriction(expected.forward);
    wheel->SetSidewaysFriction(expected.sideways);
    // ExpectStored still wants false from the loaded wheel.
    wheel->SetIsTrigger(true);
    {
        StoredWheel file(*wheel);
        // The live wheel goes before the first load, so the values compared below can come only
        // from the file.
        DestroyObjectHighLevel(live, true);
        WheelCollider* loaded = file.Wheel();
        ASSERT_NE(nullptr, loaded);
        ExpectStored(expected, *loaded);
    }
}

TEST(WheelColliderFile, DamagedStoredValuesAreRefusedOrMadeSafeOnABody)
{
    struct Case
    {
        const char* name;
        // Changes one value of an otherwise legal wheel, so the outcome belongs to that value. The
        // backwards curve, for example, puts the asymptote slip at 0.1, below the extremum slip of
        // 1.2.
        std::function<void(StoredWheelCollider&)> spoil;
        const char* message; // null: the wheel is created with safe sizes
    };
    const char* illegal = "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
    const Case cases[] = {
        {"NaN radius", [](StoredWheelCollider& w) { w.radius = NAN; }, nullptr},
        {"NaN mass", [](StoredWheelCollider& w) { w.mass = NAN; }, nullptr},
        {"infinite travel", [](StoredWheelCollider& w) { w.suspensionDistance = INFINITY; }, illegal},
        {"negative spring", [](StoredWheelCollider& w) { w.spring.spring = -1.0f; }, illegal},
        {"NaN damper", [](StoredWheelCollider& w) { w.spring.damper = NAN; }, illegal},
        {"backwards curve", [](StoredWheelCollider& w) { w.sideways.asymptoteSlip = 0.1f; }, illegal},
        {"NaN centre", [](StoredWheelCollider& w) { w.center.y = NAN; },
         "Invalid parameter because it was infinity or nan."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredWheelCollider stored;
        // A disabled wheel has no shape, which would let the refused cases pass for the wrong
        // reason.
        stored.enabled = true;
        c.spoil(stored);
        StoredWheel file(stored);
        WheelCollider* wheel = file.Wheel();
        ASSERT_NE(nullptr, wheel);
        LogCapture log(LogCapture::kQuietConsole);
        GameObject* car = NewGameObject("Car");
        // The body must exist before the wheel is attached, since a wheel without a rigidbody gets
        // no shape and logs a different error.
        AddComponent(*car, ClassID_Rigidbody);
        wheel->SetGameObjectInternal(nullptr);
        car->AttachComponent(*wheel);
        NxShape* shape = wheel->GetKitShape();
        if (c.message == nullptr)
        {
            ASSERT_NE(nullptr, shape);
            // This also rejects NaN, because any ordered comparison with NaN is false.
            EXPECT_LE(shape->getRadius(), 1.0f);
            EXPECT_GT(shape->isWheel()->getInverseWheelMass(), 0.0f);
            // Rules out infinity, which the check above would accept.
            EXPECT_TRUE(std::isfinite(shape->isWheel()->getInverseWheelMass()));
        }
        else
        {
            EXPECT_EQ(nullptr, shape);
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        }
        // Steps the scene so that a bad value held by a shape could spread into the actor poses.
        // fetchResults(true) waits for the simulation to finish before they are read.
        NxScene* scene = GetDynamicsScene();
        for (int step = 0; step < 3; ++step)
            scene->simulate(0.02f);
        scene->fetchResults(true);
        for (uint32_t i = 0; i < scene->getNbActors(); ++i)
            EXPECT_TRUE(scene->getActors()[i]->getGlobalPose().IsFinite());
        // Removes the car within the loop, so its actor is not left in the scene for the next
        // case.
        car->Deactivate(0);
        DestroyObjectHighLevel(car, true);
    }
}
