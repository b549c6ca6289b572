// The 2D physics script calls driven by real C#: NullReferenceException for objects that are gone,
// every query form (single, all, non-alloc) with null arrays, capacity 1 and elements left alone,
// hit records laid out as the runtime has them and colliders that stay the same managed objects
// across collections, the settings, bodies, colliders, edge and polygon paths with their logged
// errors and exceptions, and materials made from script.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Physics2D/Physics2DTestSupport.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagedObjectHost.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Support/LogCapture.h"

namespace
{
// The 2D physics module's own classes, not the component tests' stand-ins.
const bool s_NoPhysics2DBindingStandIns =
    SkipComponentStandIn(ClassID_EdgeCollider2D) && SkipComponentStandIn(ClassID_PolygonCollider2D) &&
    SkipComponentStandIn(ClassID_Joint2D) && SkipComponentStandIn(ClassID_SpringJoint2D) &&
    SkipComponentStandIn(ClassID_DistanceJoint2D) && SkipComponentStandIn(ClassID_HingeJoint2D) &&
    SkipComponentStandIn(ClassID_SliderJoint2D);

// A managed object of the engine class that names another object by its instance ID, as a
// reflected or damaged reference would.
MonoObject* ForeignWrapper(int32_t classID, int32_t instanceID)
{
    // The wrapper is created from the class ID alone and no native object is made for it. The
    // instance ID set next is its one link to the native side, so its managed type and the object
    // it names can disagree.
    MonoObject* wrapper = CreateScriptingObjectOfClass(static_cast<MonoClass*>(GetScriptingClassForClassID(classID)));
    SetInstanceIDOnManagedWrapper(wrapper, instanceID);
    return wrapper;
}

// Tests build the scene natively, hand managed wrappers to a static C# probe and compare the one
// string it returns. A single expected literal therefore covers many script calls, and a changed
// word, order or number format on the C# side fails the comparison. Several tests then read the
// native objects directly, so a value that was merely echoed on the managed side would not pass.
class Physics2DBindingScripts : public Physics2DWorldTest
{
protected:
    void SetUp() override
    {
        Physics2DWorldTest::SetUp();
        TakeEvents();
    }
    // The box is one unit wide and high, so its faces lie half a unit from the position; the
    // distances expected by the cast test depend on this. The z coordinate serves as the depth by
    // which overlap results are ordered.
    BoxCollider2D& MakeBox(const char* name, const Vector3f& position)
    {
        BoxCollider2D& box = Add<BoxCollider2D>(MakeObject(name, position));
        box.SetSize(Vector2f(1, 1));
        return box;
    }
    // The arguments follow Mono's invoke convention: a managed object is passed as its own
    // pointer, a value type such as an int as the address of the value. Their order must match the
    // parameters of the C# method, since nothing here checks them.
    std::string Probe(const char* method, void** args = nullptr)
    {
        return ManagedText(CallStatic("Physics2DBindingProbe", method, args));
    }
};
} // namespace

TEST_F(Physics2DBindingScripts, TheManagedHitRecordHasTheRuntimesLayoutAndSize)
{
    MonoClass* klass = GetCommonScriptingClassesPtr()->raycastHit2D;
    // This stops the test at once, because the Mono calls below would be given a null class.
    ASSERT_NE(nullptr, klass);
    // Two vectors, a float and a reference: the reference is pointer-aligned.
    EXPECT_EQ((int)sizeof(RaycastHit2D), mono_class_array_element_size(klass));
    // Two vectors take 16 bytes and the float ends at 20. With 8-byte pointers the reference moves
    // up to offset 24 and the record ends at 32; with 4-byte pointers it sits at 20 and ends at
    // 24.
    EXPECT_EQ(sizeof(void*) == 8 ? 32u : 24u, sizeof(RaycastHit2D));
    // The field is looked up by its managed name, so renaming it in C# fails here even if the
    // layout stays the same.
    MonoClassField* collider = mono_class_get_field_from_name(klass, "m_Collider");
    ASSERT_NE(nullptr, collider);
    // Mono counts field offsets from the start of a boxed object, even for a struct. Taking off
    // the object header gives the offset within the bare record, which is what offsetof reports
    // for the native one.
    EXPECT_EQ(offsetof(RaycastHit2D, collider), mono_field_get_offset(collider) - sizeof(MonoObject));
}

TEST_F(Physics2DBindingScripts, CallsOnObjectsThatAreGoneRaiseNullReferenceExceptionWithAnEmptyMessage)
{
    // Each component sits on its own object, so the collider calls do not depend on the body.
    GameObject& a = MakeObject("Body");
    Rigidbody2D& body = Add<Rigidbody2D>(a);
    CircleCollider2D& circle = Add<CircleCollider2D>(MakeObject("Circle"));
    BoxCollider2D& box = Add<BoxCollider2D>(MakeObject("Box"));
    EdgeCollider2D& edge = Add<EdgeCollider2D>(MakeObject("Edge"));
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(MakeObject("Polygon"));
    // The wrappers are made while the native objects still exist, which gives the script managed
    // references that can outlive them.
    void* args[] = {GetOrCreateScriptingWrapper(&body), GetOrCreateScriptingWrapper(&circle), GetOrCreateScriptingWrapper(&box), GetOrCreateScriptingWrapper(&edge), GetOrCreateScriptingWrapper(&polygon)};
    LogCapture log(LogCapture::kQuietConsole);
    // The names are the calls reported by the probe, in the order it makes them. A call that
    // stopped raising would drop out of the list and break the match.
    EXPECT_EQ("velocity mass IsAwake AddForce AddForceAtPosition isTrigger sharedMaterial OverlapPoint radius size "
              "points setPoints GetPath SetPath pathCount CreatePrimitive CreatePrimitive2! friction bounciness "
              "nullBody",
              Probe("DeadSelves", args));
    // The bad primitive logged its error and raised nothing.
    EXPECT_TRUE(log.Contains("Cannot create a 2D polygon primitive collider with less than two sides.")) << log.Text();
}

TEST_F(Physics2DBindingScripts, CastsInEveryFormSortedByFractionWithinTheCallersCapacity)
{
    // The left faces lie at x = -0.5, 2.5 and 5.5. Over a ray of length 20 the entry distances
    // give 4.5/20 = 0.225, 7.5/20 = 0.375 and 10.5/20 = 0.525, printed as 0.23, 0.38 and 0.53. The
    // line results 0.30, 0.50 and 0.70 are the same distances over a length of 15. In the array of
    // five, three hits are written and the last two elements keep their earlier 42.00.
    MakeBox("A", Vector3f(0, 0, 0));
    MakeBox("B", Vector3f(3, 0, 0));
    MakeBox("C", Vector3f(6, 0, 0));
    // The ray of length 20 enters A at 4.5, B at 7.5 and C at 10.5.
    EXPECT_EQ("single=A@4.50(-0.50,0.00) all=3 A@0.23 B@0.38 C@0.53 line=3 A@0.30 B@0.50 C@0.70 lineMiss=0 "
              "nullArray=0 two=2:2 A@0.23 B@0.38 one=1:1 A@0.30 "
              "five=3:5 A@0.23 B@0.38 C@0.53 null@42.00 null@42.00 ray=B rayAll=1 rayNon=1:B",
              WithoutNegativeZeros(Probe("Casts")));
    // The records come back with the values 7.00 and (1.00,2.00), so a query without a hit must
    // not clear or overwrite the caller's elements.
    EXPECT_EQ("7.00(1.00,2.00)null 7.00(1.00,2.00)null", Probe("MissKeepsRecord"));
    EXPECT_EQ("True:A", Probe("SameObjects"));
}

TEST_F(Physics2DBindingScripts, NonAllocFormsReuseOneNativeBufferThatOnlyGrows)
{
    MakeBox("A", Vector3f(0, 0, 0));
    // Behind A: overlaps list A first.
    MakeBox("B", Vector3f(3, 0, 1));
    Physics2DManager& manager = *GetPhysics2DManager();
    // The length is taken by value, which gives the call an int of its own to point at; it stays
    // alive until the probe has returned.
    auto into = [&](int32_t length) {
        void* args[] = {&length};
        return Probe("NonAllocInto", args);
    };
    EXPECT_EQ("2:A 2:A", into(1000));
    // The raw storage pointers are kept for comparison with later calls: a reallocation would show
    // as a different address, which a check of the size alone could miss.
    const RaycastHit2D* hits = manager.GetHitScratch().data();
    Collider2D* const* colliders = manager.GetColliderScratch().data();
    ASSERT_NE(nullptr, hits);
    ASSERT_NE(nullptr, colliders);
    EXPECT_GE(manager.GetHitScratch().size(), 1000u);
    EXPECT_GE(manager.GetColliderScratch().size(), 1000u);
    // The same or a smaller array: the same storage, not a new one.
    for (int32_t length : {1000, 1000, 20, 1})
    {
        // With room for one element the count is cut to 1 and A must be the one kept, so the
        // ordering has to be applied before the results are cut to the capacity.
        EXPECT_EQ(length == 1 ? "1:A 1:A" : "2:A 2:A", into(length)) << length;
        EXPECT_EQ(hits, manager.GetHitScratch().data()) << length;
        EXPECT_EQ(colliders, manager.GetColliderScratch().data()) << length;
    }
    // A larger one grows it once.
    EXPECT_EQ("2:A 2:A", into(5000));
    EXPECT_GE(manager.GetHitScratch().size(), 5000u);
    // The pointer is taken afresh because growing may move the storage. The second call with 5000
    // must then leave it where it is.
    const RaycastHit2D* grown = manager.GetHitScratch().data();
    EXPECT_EQ("2:A 2:A", into(5000));
    EXPECT_EQ(grown, manager.GetHitScratch().data());
}

TEST_F(Physics2DBindingScripts, OverlapsInEveryFormSortedByDepthAndEmptyArraysForNothing)
{
    // Far is created before Near at the same x and y, so listing Near first can only come from the
    // depths, 1 before 5, and not from the order of creation. A miss in the all form yields an
    // array of length 0, not null.
    Add<CircleCollider2D>(MakeObject("Far", Vector3f(0, 10, 5)));
    Add<CircleCollider2D>(MakeObject("Near", Vector3f(0, 10, 1)));
    MakeBox("Origin", Vector3f(0, 0, 0));
    EXPECT_EQ("point=Near pointMiss=null pointAll=Collider2D[]:2 Near Far pointAllMiss=Collider2D[]:0 depth=1 Far "
              "circleOne=1 Near areaThree=2 Near Far|Origin area=Near areaAll=2 circle=Near nullArray=0",
              Probe("Overlaps"));
}

TEST_F(Physics2DBindingScripts, SettingsReachTheWorldAndTheTriggerFlagTheNextQuery)
{
    // The box stands at (20, 20) and is an ordinary collider at this point; nothing on the native
    // side marks it as a trigger, so the probe has to do that.
    BoxCollider2D& trigger = MakeBox("Trigger", Vector3f(20, 20, 0));
    void* args[] = {GetOrCreateScriptingWrapper(&trigger)};
    // With the trigger flag off the query returns null, and with it on the same query finds the
    // box.
    EXPECT_EQ("(1.00,-3.00) 12,5 off=False:null on=True:Trigger ignore=True,True,False restored=False",
              Probe("Settings", args));
    // Reading the native settings shows that the script's values arrived there, and were not just
    // returned from managed state.
    EXPECT_EQ(Vector2f(1, -3), m_Settings->GetGravity());
    EXPECT_EQ(12, m_Settings->GetVelocityIterations());
    EXPECT_EQ(5, m_Settings->GetPositionIterations());
}

TEST_F(Physics2DBindingScripts, BodyValuesSleepAndForcesFromScript)
{
    // Without gravity, the velocity checked at the end comes from the script's forces alone.
    m_Settings->SetGravity(Vector2f(0, 0));
    GameObject& crate = MakeObject("Crate", Vector3f(0, 0, 0));
    Add<BoxCollider2D>(crate).SetSize(Vector2f(1, 1));
    Rigidbody2D& body = Add<Rigidbody2D>(crate);
    void* args[] = {GetOrCreateScriptingWrapper(&body)};
    EXPECT_EQ("(1.00,2.00) 90.00 0.50 0.25 2.00 4.00 True Extrapolate NeverSleep Continuous slept=True,False "
              "woken=False,True kinematic=True",
              Probe("Body", args));
    // The script leaves a drag on the body, which would damp the velocity during the step and
    // spoil the plain force over mass result.
    body.SetDrag(0);
    // Forces of (8, 0) and (0, 4) on a mass of 4 for one step.
    Step();
    // Velocity is force / mass * step time: 8 / 4 * 0.02 = 0.04 along x and 4 / 4 * 0.02 = 0.02
    // along y.
    EXPECT_NEAR(2.0f * 0.02f, body.GetVelocity().x, 1e-4f);
    EXPECT_NEAR(1.0f * 0.02f, body.GetVelocity().y, 1e-4f);
}

TEST_F(Physics2DBindingScripts, ANaNGravityScaleIsRefusedAndTheBodyKeepsFalling)
{
    m_Settings->SetGravity(Vector2f(0, -10));
    GameObject& crate = MakeObject("Crate", Vector3f(0, 0, 0));
    Rigidbody2D& body = Add<Rigidbody2D>(crate);
    void* args[] = {GetOrCreateScriptingWrapper(&body)};
    LogCapture log(LogCapture::kQuietConsole);
    // The second number is read after the NaN assignment: the last accepted value, -0.5, stays in
    // place.
    EXPECT_EQ("2.00,-0.50", Probe("GravityScaleNaN", args));
    // The count is checked before the native setter is called below, since that call is given a
    // NaN as well and could add an error of its own.
    ASSERT_EQ(1u, log.Texts(LogType::Error).size()) << log.Text();
    EXPECT_TRUE(log.Contains("gravityScale cannot be NaN")) << log.Text();
    // The native setter is called directly, so the refusal must not live only in the script
    // binding.
    body.SetGravityScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(-0.5f, body.GetGravityScale());
    ASSERT_NE(nullptr, body.GetBody());
    // The component and its Box2D body each hold a scale. Both are checked, because a NaN that
    // reached just the body would still upset the simulation.
    EXPECT_EQ(-0.5f, body.GetBody()->GetGravityScale());
    // Half of gravity, upwards, for one step: never the million times that a clamped NaN gave.
    Step();
    // Gravity -10 times the scale -0.5 is an acceleration of +5, which over 0.02 seconds gives 0.1
    // upwards.
    EXPECT_NEAR(5.0f * 0.02f, body.GetVelocity().y, 1e-4f);
}

TEST_F(Physics2DBindingScripts, ColliderValuesMaterialsAndTheirReferences)
{
    BoxCollider2D& box = MakeBox("Box", Vector3f(10, 0, 0));
    CircleCollider2D& circle = Add<CircleCollider2D>(MakeObject("Circle", Vector3f(-10, 0, 0)));
    // The crate has both a collider and a body while the other two colliders have none, which is
    // why the probe reports attached=null for one collider and True for another.
    GameObject& crate = MakeObject("Crate", Vector3f(0, 10, 0));
    BoxCollider2D& onBody = Add<BoxCollider2D>(crate);
    Rigidbody2D& body = Add<Rigidbody2D>(crate);
    void* args[] = {GetOrCreateScriptingWrapper(&box), GetOrCreateScriptingWrapper(&circle), GetOrCreateScriptingWrapper(&onBody), GetOrCreateScriptingWrapper(&body)};
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("(2.00,3.00)(0.50,0.00) 0.75(0.00,0.25) attached=null,True shapes=1,1 inside=True,False trigger=True "
              "material=Ice:0.05,1.00 shared=True cleared=null unnamed=''",
              Probe("Colliders", args));
    EXPECT_GE(log.Count(), 1) << "the NaN centre is refused with an error";
    EXPECT_EQ(Vector2f(2, 3), box.GetSize());
    // The centre is still the last finite one, so the refused NaN changed neither component of it.
    EXPECT_EQ(Vector2f(0, 0.25f), circle.GetCenter());

    // A stored reference to an object of another class reads as null, not as that object.
    PhysicsMaterial2D* ice = circle.GetSharedMaterial();
    ASSERT_NE(nullptr, ice);
    EXPECT_EQ(std::string("Ice"), ice->GetName());
    EXPECT_EQ(0.05f, ice->GetFriction());
    void* circleArgs[] = {GetOrCreateScriptingWrapper(&circle)};
    EXPECT_EQ("Ice", Probe("Material", circleArgs));
    // A PPtr is built from an instance ID alone, so its template type does not stop it from naming
    // a GameObject. The class has to be checked when the reference is resolved.
    circle.SetSharedMaterial(PPtr<PhysicsMaterial2D>(crate.GetInstanceID()));
    EXPECT_EQ("null", Probe("Material", circleArgs));
}

TEST_F(Physics2DBindingScripts, EdgePointsWithTheirLoggedRefusal)
{
    EdgeCollider2D& edge = Add<EdgeCollider2D>(MakeObject("Edge"));
    void* args[] = {GetOrCreateScriptingWrapper(&edge)};
    LogCapture log(LogCapture::kQuietConsole);
    // Each pair is points, then edges: three points make two edges. A single point and a null
    // array are refused, and the count stays at 3 after both. The reset at the end brings back the
    // two default points.
    EXPECT_EQ("reset=2,1 three=3,2:3(2.00,1.00) one=3,2 null=3 shapes=1 again=2(-0.50,0.00)(0.50,0.00)",
              WithoutNegativeZeros(Probe("Edge", args)));
    // There is one error for the single point and one for the null array; the valid assignments
    // log nothing.
    EXPECT_EQ(2u, log.Texts(LogType::Error).size()) << log.Text();
    EXPECT_TRUE(log.Contains("Invalid points assigned to 2D edge collider.")) << log.Text();
}

TEST_F(Physics2DBindingScripts, PolygonPathsPrimitivesAndTheirErrors)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(MakeObject("Polygon"));
    void* args[] = {GetOrCreateScriptingWrapper(&polygon)};
    LogCapture log(LogCapture::kQuietConsole);
    // A new polygon has one path with five points, so -1 and 1 are both outside the valid indices.
    // The refused primitives leave the count at 5. After the square, a second path of three points
    // brings the total to 4 + 3 = 7.
    EXPECT_EQ("default=1,5,1 [Path -1 does not exist.] [Path 1 does not exist.] two=5 flat=5 nan=5 "
              "square=4(1.00,2.00) shapes=1 paths=2,7,3 shapes=2 refused=2 emptied=0 zero=0,0,0 set=1,3,1",
              WithoutNegativeZeros(Probe("Polygon", args)));
    EXPECT_TRUE(log.Contains("Cannot create a 2D polygon primitive collider with less than two sides.")) << log.Text();
    EXPECT_TRUE(log.Contains("Cannot create a 2D polygon primitive collider with an axis scale less than or equal to "
                             "zero."))
        << log.Text();
    EXPECT_TRUE(log.Contains("Failed setting path. Index is out of bounds.")) << log.Text();
    // The flat and the NaN scale: a NaN passes no comparison, so it is refused with the flat one.
    size_t axisErrors = 0;
    // Each match adds 1, as the comparison converts to 0 or 1. Counting is needed because Contains
    // cannot tell one such error from two.
    for (const std::string& text : log.Texts(LogType::Error))
        axisErrors += text.find("axis scale less than or equal to zero") != std::string::npos;
    EXPECT_EQ(2u, axisErrors) << log.Text();
    // A negative count from a script is refused, not taken as a huge size.
    EXPECT_TRUE(log.Contains("Failed setting path count. -1 is negative.")) << log.Text();
}

TEST_F(Physics2DBindingScripts, HugePathAndSideCountsAreRefusedWithTheOldPathsKept)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(MakeObject("Polygon"));
    void* args[] = {GetOrCreateScriptingWrapper(&polygon)};
    LogCapture log(LogCapture::kQuietConsole);
    // After each refusal the polygon still has its one path of five points. The last count, 3, is
    // accepted, and the total stays at 5 because the added paths are empty.
    EXPECT_EQ("paths=1,5 over=1 sides=1,5 shapes=1 three=3,5", Probe("HugeCounts", args));
    EXPECT_TRUE(log.Contains("Failed setting path count. 2147483647 is more than the 1048576 paths a polygon may "
                             "have."))
        << log.Text();
    // 1048577 is one more than the limit, which pins the exact boundary; the largest int alone
    // would also pass with a much higher limit.
    EXPECT_TRUE(log.Contains("Failed setting path count. 1048577 is more than")) << log.Text();
    EXPECT_TRUE(log.Contains("Cannot create a 2D polygon primitive collider with more than 1048576 sides."))
        << log.Text();
    // Two refused path counts and one refused side count make three errors, so the accepted count
    // of 3 logged nothing.
    EXPECT_EQ(3u, log.Texts(LogType::Error).size()) << log.Text();
    EXPECT_EQ(3, polygon.GetPathCount());
}

TEST_F(Physics2DBindingScripts, SharedMaterialOfAnotherClassIsNull)
{
    BoxCollider2D& box = MakeBox("Box", Vector3f(0, 0, 0));
    GameObject& other = MakeObject("NotAMaterial");
    // Here the mismatch comes in from the managed side: the wrapper has the material's class, but
    // its ID belongs to a GameObject. The setter must look at the object behind the ID and not
    // trust the wrapper's type.
    void* args[] = {GetOrCreateScriptingWrapper(&box), ForeignWrapper(ClassID_PhysicsMaterial2D, other.GetInstanceID())};
    EXPECT_EQ("null", Probe("ForeignMaterial", args));
}

TEST_F(Physics2DBindingScripts, JointValuesFromScriptWithTheirClamps)
{
    Joint2D* joints[4];
    GameObject* owners[4];
    // Each joint gets its own object with a box and a body, spaced 4 units apart, so the unit
    // boxes do not touch and one joint's values cannot affect another's.
    for (int i = 0; i < 4; ++i)
    {
        owners[i] = &MakeObject("Jointed", Vector3f((float)i * 4, 0, 0));
        Add<BoxCollider2D>(*owners[i]).SetSize(Vector2f(1, 1));
        Add<Rigidbody2D>(*owners[i]);
    }
    joints[0] = &Add<SpringJoint2D>(*owners[0]);
    joints[1] = &Add<DistanceJoint2D>(*owners[1]);
    joints[2] = &Add<HingeJoint2D>(*owners[2]);
    joints[3] = &Add<SliderJoint2D>(*owners[3]);
    GameObject& otherObject = MakeObject("Other", Vector3f(0, 5, 0));
    Rigidbody2D& other = Add<Rigidbody2D>(otherObject);
    void* args[] = {GetOrCreateScriptingWrapper(joints[0]), GetOrCreateScriptingWrapper(joints[1]), GetOrCreateScriptingWrapper(joints[2]), GetOrCreateScriptingWrapper(joints[3]),
                    GetOrCreateScriptingWrapper(&other)};
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("spring=(0.50,0.00)(0.00,-0.50) 2.00,1.00,4.00 distance=0.005(0.00,0.00) connected=True,True ground=null "
              "hinge=True,True 90.00,50.00 45.00,-30.00 off=False,False(0.00,1.00) "
              "slider=90.00 True,True -1.00,2.00 -3.00(1.00,1.00) sliderOff=False,False",
              WithoutNegativeZeros(Probe("Joints", args)));
    EXPECT_TRUE(log.Count() >= 1) << "the infinite anchor is refused with an error";
    // The anchor is the finite one set before, so the infinite value was dropped whole.
    EXPECT_EQ(Vector2f(0.5f, 0), joints[0]->GetAnchor());
    EXPECT_EQ(4.0f, static_cast<SpringJoint2D*>(joints[0])->GetFrequency());
    // The lower angle stays 45 although the upper one is -30: the limits are stored as given and
    // not swapped into order.
    EXPECT_EQ(45.0f, static_cast<HingeJoint2D*>(joints[2])->GetLimits().m_LowerAngle);
    EXPECT_EQ(90.0f, static_cast<SliderJoint2D*>(joints[3])->GetAngle());
    EXPECT_EQ(nullptr, joints[1]->GetConnectedBody());
    // The joints keep running in the world.
    Step(5);

    // A reference of another class connects nothing: the ground body, and null back.
    joints[2]->SetConnectedBody(&other);
    // The ID is that of the GameObject which carries the body, not of the body itself. It must not
    // be resolved to the component on that object.
    void* foreign[] = {GetOrCreateScriptingWrapper(joints[2]), ForeignWrapper(ClassID_Rigidbody2D, otherObject.GetInstanceID())};
    EXPECT_EQ("null", Probe("ForeignBody", foreign));
    EXPECT_EQ(nullptr, joints[2]->GetConnectedBody());
}

TEST_F(Physics2DBindingScripts, JointCallsOnJointsThatAreGoneRaiseNullReferenceException)
{
    Joint2D* joints[5];
    for (int i = 0; i < 5; ++i)
    {
        GameObject& owner = MakeObject("Jointed", Vector3f((float)i * 4, 0, 0));
        Add<Rigidbody2D>(owner);
        // The joint classes are siblings, and the conditional operator finds no common type for
        // their pointers, so each branch is cast to the base. Index 0 and 3 are both hinges; the
        // order has to match the parameters of the probe.
        joints[i] = i == 0 ? static_cast<Joint2D*>(&Add<HingeJoint2D>(owner))
                    : i == 1 ? static_cast<Joint2D*>(&Add<SpringJoint2D>(owner))
                    : i == 2 ? static_cast<Joint2D*>(&Add<DistanceJoint2D>(owner))
                    : i == 3 ? static_cast<Joint2D*>(&Add<HingeJoint2D>(owner))
                             : static_cast<Joint2D*>(&Add<SliderJoint2D>(owner));
    }
    void* args[5];
    for (int i = 0; i < 5; ++i)
        args[i] = GetOrCreateScriptingWrapper(joints[i]);
    // The list starts with members shared by the joints and goes on to those of single joint
    // types, so both the base and the derived calls are seen to raise.
    EXPECT_EQ("connectedBody collideConnected springAnchor frequency distance motor limits angle sliderLimits",
              Probe("DeadJoints", args));
}
