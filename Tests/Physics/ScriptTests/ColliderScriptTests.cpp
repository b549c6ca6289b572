// The collider, wheel, character-controller, cloth and physic-material script calls driven by real
// C#: NullReferenceException with an empty message for destroyed objects, a collider's own material
// instance, stored references of another class reading as null, a collider's own raycast naming
// the managed object called, the wheel hit as Mono lays it out, cloth snapshots, skinned-cloth
// coefficients, texture coordinates of hits, and the values as the engine stores them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/BehaviourUpdateList.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Foundation/PlayerLoopHooks.h"
#include "Support/LogCapture.h"
#include "Support/SkinnedArmScene.h"
#include "Support/TestGameObjects.h"

namespace
{
// The terrain collider takes its height field from the terrain module.
const bool s_TerrainModuleAdded = AddBehaviourTestModule(&RegisterModule_Terrain);

// Base fixture: a physics world per test, with wrapped components handed to static C# probe
// methods. Most probes answer with one line of text that is compared whole, and a test then reads
// the native objects again, so both the script's view and the engine's state are checked.
class ColliderScripts : public PhysicsWorldTest
{
protected:
    // TakeEvents hands over the collected event text and empties it, so whatever the base set-up
    // logged does not show up in a test that reads events later.
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        TakeEvents();
    }
    // The box has no Rigidbody, so it is a static collider. The position is the box's middle: a
    // box at y = -0.5 with height 1 has its top at y = 0, which is how the floors below are
    // placed.
    BoxCollider& MakeBox(const char* name, const Vector3f& position, const Vector3f& size = Vector3f(1, 1, 1))
    {
        BoxCollider& box = Add<BoxCollider>(MakeObject(name, position));
        box.SetSize(size);
        return box;
    }
};
} // namespace

TEST_F(ColliderScripts, DestroyedObjectsRaiseNullReferenceExceptionWithAnEmptyMessage)
{
    // The probe receives these by position, so their order has to match the parameters of the C#
    // method. The objects stand 3 apart so that none of them touch.
    void* args[] = {
        GetOrCreateScriptingWrapper(&MakeBox("Collider", Vector3f(0, 0, 0))),
        GetOrCreateScriptingWrapper(&MakeBox("Box", Vector3f(3, 0, 0))),
        GetOrCreateScriptingWrapper(&Add<SphereCollider>(MakeObject("Sphere", Vector3f(6, 0, 0)))),
        GetOrCreateScriptingWrapper(&Add<MeshCollider>(MakeObject("Mesh", Vector3f(9, 0, 0)))),
        GetOrCreateScriptingWrapper(&Add<CapsuleCollider>(MakeObject("Capsule", Vector3f(12, 0, 0)))),
        GetOrCreateScriptingWrapper(&Add<RaycastCollider>(MakeObject("Ray", Vector3f(15, 0, 0)))),
        GetOrCreateScriptingWrapper(&Add<CharacterController>(MakeObject("Hero", Vector3f(18, 0, 0)))),
    };
    // The names come in the order the probe makes its calls. The text is compared whole, so a name
    // that drops out, is added or moves fails the test.
    EXPECT_EQ("enabled setEnabled attachedRigidbody isTrigger material setMaterial ClosestPointOnBounds sharedMaterial "
              "bounds Raycast boxCenter boxSize sphereRadius sharedMesh convex capsuleHeight capsuleDirection rayLength "
              "Move SimpleMove collisionFlags slopeLimit friction frictionDirection2 bounceCombine",
              ManagedText(CallStatic("ColliderBindingProbe", "NullTable", args)));
}

TEST_F(ColliderScripts, ReadingTheMaterialGivesTheColliderAnInstanceOfItsOwn)
{
    // One collider starts from no material and the other is given one by the script, which covers
    // both sources of an instance: the default material ("Default (Instance)") and a named one
    // ("Ice (Instance)").
    BoxCollider& plain = MakeBox("Plain", Vector3f(0, 0, 0));
    BoxCollider& iced = MakeBox("Iced", Vector3f(3, 0, 0));
    void* args[] = {GetOrCreateScriptingWrapper(&plain), GetOrCreateScriptingWrapper(&iced)};
    EXPECT_EQ("Default (Instance) same=True shared=True | Ice (Instance) ice=Ice new=True shared=True again=True "
              "values=0.05,0.40,0.25,Minimum | set=True cleared=null",
              ManagedText(CallStatic("ColliderBindingProbe", "MaterialInstances", args)));
    // The instance belongs to the collider, its kit material is on the collider's shape.
    PhysicMaterial* own = iced.GetSharedMaterial().Get();
    // The pointer is resolved through the stored reference, so a non-null result also shows that
    // the collider really holds the instance and did not merely return it to the script.
    ASSERT_NE(nullptr, own);
    EXPECT_STREQ("Ice (Instance)", own->GetName());
    // The owner is kept as the collider's instance ID, not as a pointer, and that ID decides below
    // whether a request gets the same material or a copy.
    EXPECT_EQ(iced.GetInstanceID(), own->GetOwner());
    ASSERT_NE(nullptr, own->GetKitMaterial());
    ASSERT_NE(nullptr, iced.GetKitShape());
    // The shape refers to its material by index. Equal indices show that the instance, not the
    // material it was copied from, is what the simulation uses.
    EXPECT_EQ(own->GetMaterialIndex(), (int32_t)iced.GetKitShape()->getMaterial());
    // The third number in the script's "values=0.05,0.40,0.25" arrives as the kit's restitution.
    // 0.25 has an exact binary form, so a plain comparison will do.
    EXPECT_EQ(0.25f, own->GetKitMaterial()->getDesc().restitution);
    // Asking for the instance with its owner gives it back; anyone else gets a copy.
    EXPECT_EQ(own, PhysicMaterial::GetInstantiatedMaterial(own, &iced));
    // The source is itself an instance, owned by the other collider, so the name gains a second
    // suffix and the copy takes the ID of the collider that asked.
    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(own, &plain);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(own, copy);
    EXPECT_STREQ("Ice (Instance) (Instance)", copy->GetName());
    EXPECT_EQ(plain.GetInstanceID(), copy->GetOwner());
    // The copy was requested by the test directly, so the test also destroys it.
    DestroyObjectHighLevel(copy);
}

TEST_F(ColliderScripts, StoredReferencesOfAnotherClassReadAsNull)
{
    BoxCollider& box = MakeBox("Box", Vector3f(0, 0, 0));
    BoxCollider& stranger = MakeBox("Stranger", Vector3f(3, 0, 0));
    MeshCollider& mesh = Add<MeshCollider>(MakeObject("Mesh", Vector3f(6, 0, 0)));
    // A PPtr is built here from a bare instance ID, so nothing stops it from naming an object of
    // another class. The mismatch can only be noticed when the reference is resolved, and that is
    // the path this test takes for a material and for a mesh.
    box.SetSharedMaterial(PPtr<PhysicMaterial>(stranger.GetInstanceID()));
    mesh.SetSharedMesh(PPtr<Mesh>(stranger.GetInstanceID()));
    void* args[] = {GetOrCreateScriptingWrapper(&box), GetOrCreateScriptingWrapper(&mesh)};
    // A reference that names no material counts as none when the collider asks for its own.
    EXPECT_EQ("material=null mesh=null own=Default (Instance)",
              ManagedText(CallStatic("ColliderBindingProbe", "SharedReferences", args)));
}

TEST_F(ColliderScripts, MeshColliderCallsReachTheShape)
{
    // The collider begins without a mesh; the script assigns one, so the shape has to be built in
    // answer to that call.
    MeshCollider& collider = Add<MeshCollider>(MakeObject("Ground", Vector3f(0, 0, 0)));
    Mesh* ramp = NewObject<Mesh>();
    ramp->SetName("Ramp");
    // A flat 10 x 10 square at y = 0. The two triangles share the diagonal from corner 0 to corner
    // 2, and their order makes both face up: for 0, 1, 2 the edges (0,0,10) and (10,0,10) have the
    // cross product (0,100,0).
    const Vector3f corners[] = {Vector3f(-5, 0, -5), Vector3f(-5, 0, 5), Vector3f(5, 0, 5), Vector3f(5, 0, -5)};
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(ramp->SetVertices(corners, 4));
    ASSERT_TRUE(ramp->SetIndices(indices, 6, 0, kMeshTopologyTriangles));
    void* args[] = {GetOrCreateScriptingWrapper(&collider), GetOrCreateScriptingWrapper(ramp)};
    EXPECT_EQ("mesh=Ramp same=True hit=True@3.00 convex=True smooth=True cleared=null convex=False",
              ManagedText(CallStatic("ColliderBindingProbe", "MeshCalls", args)));
    // An ID of 0 means that the stored reference itself is empty. A reference that merely fails to
    // resolve would also read as null in the script but would keep its ID.
    EXPECT_EQ(0, collider.GetSharedMesh().GetInstanceID());
    EXPECT_TRUE(collider.GetSmoothSphereCollisions());
    // No game object owns the mesh, so the test destroys it, and does so after the script has
    // cleared the collider's reference to it.
    DestroyObjectHighLevel(ramp);
}

TEST_F(ColliderScripts, AColliderRaycastNamesTheManagedObjectItWasCalledOn)
{
    // Other lies straight below Box, with its top at y = -1.5, so a ray coming down on it passes
    // through Box first. Getting Other as the answer requires that the call tests just the
    // collider it was made on and not the whole scene.
    BoxCollider& box = MakeBox("Box", Vector3f(0, 0, 0));
    BoxCollider& other = MakeBox("Other", Vector3f(0, -2, 0));
    void* args[] = {GetOrCreateScriptingWrapper(&box), GetOrCreateScriptingWrapper(&other)};
    // Box's top is at y = 0.5, and a distance of 4.50 straight down puts the start of the ray at y
    // = 5. "kept=42.00" is a value already in the hit record, which a miss must leave alone.
    EXPECT_EQ("True self=True p=(0.00,0.50,0.00) n=(0.00,1.00,0.00) d=4.50 | other=True:Other | miss=False:null kept=42.00 "
              "short=False",
              ManagedText(CallStatic("ColliderBindingProbe", "ColliderRaycast", args)));
}

TEST_F(ColliderScripts, PrimitiveValuesReachTheEngine)
{
    // The crate has both a body and a collider, while Box has a collider alone. This gives
    // attachedRigidbody one case with an answer ("body=Crate") and one without ("boxBody=null").
    GameObject& crate = MakeObject("Crate", Vector3f(0, 10, 0));
    Add<Rigidbody>(crate);
    SphereCollider& collider = Add<SphereCollider>(crate);
    BoxCollider& box = MakeBox("Box", Vector3f(0, 0, 0));
    SphereCollider& sphere = Add<SphereCollider>(MakeObject("Sphere", Vector3f(5, 0, 0)));
    CapsuleCollider& capsule = Add<CapsuleCollider>(MakeObject("Capsule", Vector3f(10, 0, 0)));
    RaycastCollider& ray = Add<RaycastCollider>(MakeObject("Ray", Vector3f(15, 0, 0)));
    void* args[] = {GetOrCreateScriptingWrapper(&collider), GetOrCreateScriptingWrapper(&box), GetOrCreateScriptingWrapper(&sphere), GetOrCreateScriptingWrapper(&capsule), GetOrCreateScriptingWrapper(&ray)};
    // Bounds are printed as center and half size: a box of size (2,4,6) centered at (0,1,0) gives
    // (1,2,3), and a sphere of radius 1.5 gives 1.5 on each axis. The closest point (1,1,0) lies
    // on the box's +x face, one half width from its center.
    EXPECT_EQ("box=(0.00,1.00,0.00)(2.00,4.00,6.00) bounds=(0.00,1.00,0.00)(1.00,2.00,3.00) closest=(1.00,1.00,0.00) "
              "sphere=(0.50,0.00,0.00)1.50 bounds=(1.50,1.50,1.50) capsule=(0.00,0.00,1.00)0.25,3.00,2 "
              "ray=(0.00,-1.00,0.00)2.50 trigger=True enabled=False,True body=Crate boxBody=null",
              ManagedText(CallStatic("ColliderBindingProbe", "Primitives", args)));
    EXPECT_EQ(Vector3f(2, 4, 6), box.GetSize());
    EXPECT_EQ(1.5f, sphere.GetRadius());
    // Direction is an axis index: 0 is x, 1 is y and 2 is z.
    EXPECT_EQ(2, capsule.GetDirection());
    EXPECT_EQ(3.0f, capsule.GetHeight());
    EXPECT_EQ(2.5f, ray.GetLength());
    EXPECT_TRUE(collider.GetIsTrigger());
    EXPECT_TRUE(collider.GetEnabled());
    // The script turned the collider off and on again, so a shape must exist at the end even if
    // disabling removed it.
    ASSERT_NE(nullptr, collider.GetKitShape());
}

TEST_F(ColliderScripts, MaterialsMadeAndChangedByScripts)
{
    // Declared before the probe runs, because the messages checked below are logged while the
    // script sets its values.
    LogCapture log(LogCapture::kQuietConsole);
    // Values out of range are brought to the nearest limit and logged: a bounciness of 1.5 reads
    // back as 1.00, and a staticFriction2 of -1 as 0.00. The values in range arrive unchanged.
    EXPECT_EQ("name='' 0.40,0.40,0.00,Average,Average | Rubber 0.80,0.90,1.00 dir=(0.00,3.00,0.00) 0.20,0.00 "
              "Multiply,Maximum id=True",
              ManagedText(CallStatic("ColliderBindingProbe", "Materials")));
    // The log names the value the script passed, not the one stored, so 1.500000 is expected here
    // although the material now holds 1.
    EXPECT_NE(std::string::npos, log.Text().find("Physics material Rubber cannot have bounciness = 1.500000")) << log.Text();
    EXPECT_NE(std::string::npos, log.Text().find("Physics material Rubber cannot have staticFriction2 = -1.000000"))
        << log.Text();

    // The constructor links the managed object it was called from to a material of no file.
    void* args[] = {CreateScriptingString("Slate")};
    MonoObject* managed = CallStatic("ColliderBindingProbe", "MakeMaterial", args);
    ASSERT_NE(nullptr, managed);
    // The native object is taken from the pointer cached in the managed one. The dynamic_cast
    // turns an object of another class into null, which the next check catches.
    PhysicMaterial* material = dynamic_cast<PhysicMaterial*>(GetCachedPtrFromManagedWrapper(managed));
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("Slate", material->GetName());
    // The link has to work both ways: asking the native material for its wrapper must return the
    // very object the script constructed, not a second one.
    EXPECT_EQ(managed, GetOrCreateScriptingWrapper(material));
    EXPECT_FALSE(material->IsPersistent());
    // Owner 0 marks a material that is no collider's private instance.
    EXPECT_EQ(0, material->GetOwner());
    // Reset and post-loaded: the kit material exists with the defaults.
    ASSERT_NE(nullptr, material->GetKitMaterial());
    EXPECT_EQ(0.4f, material->GetKitMaterial()->getDesc().dynamicFriction);
    DestroyObjectHighLevel(material);
}

TEST_F(ColliderScripts, AControllerMovedByScript)
{
    // The floor's top is at y = 0, and the hero starts 2 above it, so the first move has to travel
    // down before it can report "Below".
    MakeBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    GameObject& hero = MakeObject("Hero", Vector3f(0, 2, 0));
    CharacterController& controller = Add<CharacterController>(hero);
    void* args[] = {GetOrCreateScriptingWrapper(&controller)};
    LogCapture log(LogCapture::kQuietConsole);
    // The center's height of 0.9 is half of 1.80, which puts the capsule's bottom at the object's
    // own y. The resting y of 0.08 is therefore the gap left between capsule and floor.
    EXPECT_EQ("0.40,1.80,(0.00,0.90,0.00),50.00,0.25 detect=True | move=Below stored=Below grounded=True y=0.08 | "
              "side=None grounded=False x=1.00 detect=False trigger=False",
              ManagedText(CallStatic("ColliderBindingProbe", "Controller", args)));
    EXPECT_NE(std::string::npos, log.Text().find("A Character Controller cannot be a trigger.")) << log.Text();
    EXPECT_EQ(50.0f, controller.GetSlopeLimit());
    EXPECT_EQ(Vector3f(0, 0.9f, 0), controller.GetCenter());
    EXPECT_FALSE(controller.GetDetectCollisions());
    // The velocity of the last move as the engine keeps it, then a walk on the floor.
    const Vector3f velocity = controller.GetVelocity();
    // Only a lower limit is checked, to show that the last move really had sideways speed; the
    // exact figure depends on the time step.
    EXPECT_GT(velocity.x, 1.0f);
    char expected[96];
    // The expected text is built from the velocity read natively before the call, because the
    // probe goes on to move the controller and the engine's value then changes. The script must
    // report the same three numbers to two decimals.
    snprintf(expected, sizeof(expected), "v=(%.2f,%.2f,%.2f) simple=True grounded=True walked=True", velocity.x, velocity.y, velocity.z);
    EXPECT_EQ(expected, ManagedText(CallStatic("ColliderBindingProbe", "ControllerVelocity", args)));
    EXPECT_TRUE(controller.GetIsGrounded());
}

namespace
{
// An n x n grid one unit apart in the XZ plane from the origin, normals up, texture coordinates over
// the square.
Mesh* MakeGrid(int n)
{
    // n must be at least 2, since the texture coordinates divide by n - 1. The caller owns the
    // mesh that comes back.
    std::vector<Vector3f> vertices, up;
    std::vector<Vector2f> uv;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            // x runs fastest, so the vertex at (x, z) has index z * n + x. The index loop below
            // relies on this order, as does the triangle worked out in the texture coordinate
            // test.
            vertices.emplace_back((float)x, 0.0f, (float)z);
            up.emplace_back(0.0f, 1.0f, 0.0f);
            uv.emplace_back((float)x / (n - 1), (float)z / (n - 1));
        }
    std::vector<uint32_t> indices;
    // There is one cell fewer than vertices along each side: n = 4 gives 16 vertices, 9 cells, 18
    // triangles and 54 indices.
    for (int z = 0; z + 1 < n; ++z)
        for (int x = 0; x + 1 < n; ++x)
        {
            // The corners of one cell: for n = 4 at x = 1, z = 2 they are a = 9, b = 10, c = 13, d
            // = 14. The triangles (a, c, b) and (b, c, d) both face up, in agreement with the
            // normals.
            const uint32_t a = z * n + x, b = a + 1, c = a + n, d = c + 1;
            for (uint32_t i : {a, c, b, b, c, d})
                indices.push_back(i);
        }
    Mesh* mesh = NewObject<Mesh>();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns a mesh.
    EXPECT_TRUE(mesh->SetVertices(vertices.data(), (uint32_t)vertices.size()));
    EXPECT_TRUE(mesh->SetNormals(up.data(), (uint32_t)up.size()));
    EXPECT_TRUE(mesh->SetUv(0, uv.data(), (uint32_t)uv.size()));
    EXPECT_TRUE(mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles));
    return mesh;
}

// Adds wheels on bodies and cloths on grids to the base fixture, and owns the meshes they use.
class WheelClothScripts : public ColliderScripts
{
protected:
    // The base goes first and the meshes after it, so no mesh is destroyed while the base is still
    // tearing down a world whose cloths and colliders refer to it.
    void TearDown() override
    {
        ColliderScripts::TearDown();
        for (Mesh* mesh : m_Meshes)
            DestroyObjectHighLevel(mesh);
        m_Meshes.clear();
    }
    // Hands the mesh to the fixture and returns it, so it can wrap the call that makes it. A test
    // must not destroy a kept mesh itself, or it would be destroyed twice.
    Mesh* Keep(Mesh* mesh)
    {
        m_Meshes.push_back(mesh);
        return mesh;
    }
    // The wheel sits on the same object as its body. Gravity is off so that the body stays where
    // it was put while the world steps.
    WheelCollider& MakeWheelOnBody(const char* name, const Vector3f& position)
    {
        GameObject& go = MakeObject(name, position);
        Add<Rigidbody>(go).SetUseGravity(false);
        return Add<WheelCollider>(go);
    }
    // The cloth is a flat 3 x 3 sheet of 16 vertices with one corner, not its middle, at the given
    // position.
    InteractiveCloth& MakeCloth(const Vector3f& position = Vector3f::zero)
    {
        InteractiveCloth& cloth = Add<InteractiveCloth>(MakeObject("Cloth", position));
        cloth.SetMesh(PPtr<Mesh>(Keep(MakeGrid(4))));
        return cloth;
    }
    std::vector<Mesh*> m_Meshes;
};

// Reads the number right after the first occurrence of key and stops at the first character that
// is not part of it. A missing key gives NAN, which fails both EXPECT_GT and EXPECT_NEAR, so a
// changed report cannot pass unnoticed.
float NumberAfter(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    return at == std::string::npos ? NAN : std::strtof(text.c_str() + at + key.size(), nullptr);
}
} // namespace

TEST_F(WheelClothScripts, DestroyedObjectsRaiseNullReferenceExceptionWithAnEmptyMessage)
{
    // The order again follows the probe's parameters: wheel, cloth, renderer, terrain collider.
    // The renderer and the terrain collider are left without cloth or terrain data, as only the
    // destroyed state matters here.
    void* args[] = {GetOrCreateScriptingWrapper(&MakeWheelOnBody("Wheel", Vector3f(0, 5, 0))), GetOrCreateScriptingWrapper(&MakeCloth(Vector3f(5, 0, 0))),
                    GetOrCreateScriptingWrapper(&Add<ClothRenderer>(MakeObject("Renderer", Vector3f(10, 0, 0)))),
                    GetOrCreateScriptingWrapper(&Add<TerrainCollider>(MakeObject("Terrain", Vector3f(15, 0, 0))))};
    EXPECT_EQ("radius spring friction GetGroundHit rpm damping enabled vertices mesh AttachToCollider AddForceAtPosition "
              "pauseWhenNotVisible terrainData",
              ManagedText(CallStatic("WheelClothProbe", "NullTable", args)));
}

TEST_F(WheelClothScripts, WheelValuesReachTheEngine)
{
    WheelCollider& wheel = MakeWheelOnBody("Wheel", Vector3f(0, 5, 0));
    void* args[] = {GetOrCreateScriptingWrapper(&wheel)};
    EXPECT_EQ("(0.00,0.25,0.00) 0.50 0.30 20000.00,1500.00,0.50 mass=0.00 forward=6000.00,2.00 sideways=7000.00,1.00 "
              "motor=30.00 brake=10.00 steer=90.00",
              ManagedText(CallStatic("WheelClothProbe", "WheelValues", args)));
    EXPECT_EQ(0.3f, wheel.GetSuspensionDistance());
    EXPECT_EQ(20000.0f, wheel.GetSuspensionSpring().spring);
    EXPECT_EQ(6000.0f, wheel.GetForwardFriction().extremumValue);
    EXPECT_EQ(7000.0f, wheel.GetSidewaysFriction().extremumValue);
    // The steering angle is compared with a small tolerance, unlike the values above it, which
    // must come back exactly.
    EXPECT_NEAR(90.0f, wheel.GetSteerAngle(), 1e-4f);
    // A wheel of mass 0 is as light as the kit allows.
    ASSERT_NE(nullptr, wheel.GetKitShape());
    // The kit stores the inverse of the mass, where a true 0 would be infinite. 100000 corresponds
    // to a mass of 0.00001.
    EXPECT_EQ(100000.0f, wheel.GetKitShape()->isWheel()->getInverseWheelMass());
}

TEST_F(WheelClothScripts, TheWheelHitIsLaidOutAsMonoLaysOutTheScriptRecord)
{
    // Asks the runtime for the real layout of the script struct instead of assuming it, because
    // the native record has to match it byte for byte.
    MonoClass* klass = mono_class_from_name(GetEngineAssemblyImage(), "KavraEngine", "WheelHit");
    ASSERT_NE(nullptr, klass);
    MonoClassField* collider = mono_class_get_field_from_name(klass, "m_Collider");
    ASSERT_NE(nullptr, collider);
    // Fifteen floats, then the reference on its 8-byte boundary.
    EXPECT_EQ(72, mono_class_value_size(klass, nullptr));
    // Mono counts field offsets of a value type as if it were boxed, so the object header is
    // subtracted. Fifteen floats take 60 bytes, 4 bytes of padding bring the reference to 64, and
    // its 8 bytes make 72.
    EXPECT_EQ(64u, mono_field_get_offset(collider) - sizeof(MonoObject));
    EXPECT_EQ(72u, sizeof(WheelHitRecord));
    EXPECT_EQ(64u, offsetof(WheelHitRecord, collider));

    // In the air the script's record stays as it was.
    WheelCollider& wheel = MakeWheelOnBody("Wheel", Vector3f(0, 5, 0));
    // The marker is a collider the wheel cannot touch. The script's record holds it beforehand,
    // along with a force of 42, so any write made without contact would show.
    BoxCollider& marker = MakeBox("Marker", Vector3f(20, 0, 0));
    void* air[] = {GetOrCreateScriptingWrapper(&wheel), GetOrCreateScriptingWrapper(&marker)};
    Step();
    EXPECT_EQ("False grounded=False force=42.00 collider=Marker rpm=0.00", ManagedText(CallStatic("WheelClothProbe", "WheelInTheAir", air)));

    // On the ground every field arrives, the collider as the ground's own managed object.
    BoxCollider& ground = MakeBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(50, 1, 50));
    TransformOf(wheel.GetGameObject()).SetPosition(Vector3f(0, 1.05f, 0));
    Step(2);
    WheelHitRecord native;
    // Read natively first, with no step before the script's own call, so both look at the same
    // contact and their forces can be compared.
    ASSERT_TRUE(wheel.GetGroundHit(native));
    void* onGround[] = {GetOrCreateScriptingWrapper(&wheel), GetOrCreateScriptingWrapper(&ground)};
    const std::string report = ManagedText(CallStatic("WheelClothProbe", "WheelOnTheGround", onGround));
    // A find that returns 0 means that the report starts with this text. The force follows it and
    // is left out because its value comes from the simulation.
    EXPECT_EQ(0u, report.find("True grounded=True same=True p=(0.00,0.00,0.00) n=(0.00,1.00,0.00) forward=(0.00,0.00,1.00) "
                              "sideways=(1.00,0.00,0.00) force="))
        << report;
    EXPECT_GT(NumberAfter(report, "force="), 0.0f) << report;
    // The fixed 0.01 allows for the two decimals of the printed number, and the 1 % for the size
    // of the force.
    EXPECT_NEAR(native.force, NumberAfter(report, "force="), 0.01f + 0.01f * native.force) << report;
}

TEST_F(WheelClothScripts, ClothValuesReachTheEngine)
{
    InteractiveCloth& cloth = MakeCloth();
    void* args[] = {GetOrCreateScriptingWrapper(&cloth)};
    EXPECT_EQ("0.50,0.75,0.25,0.10 (1.00,0.00,0.00)(0.00,0.00,2.00) gravity=False self=True | "
              "0.30,2.00,0.50,0.10,0.00,1.50,0.40 torn=False enabled=False,True",
              ManagedText(CallStatic("WheelClothProbe", "ClothValues", args)));
    EXPECT_EQ(0.75f, cloth.GetStretchingStiffness());
    EXPECT_EQ(Vector3f(0, 0, 2), cloth.GetRandomAcceleration());
    EXPECT_TRUE(cloth.GetSelfCollision());
    EXPECT_EQ(2.0f, cloth.GetDensity());
    EXPECT_EQ(0.4f, cloth.GetAttachmentResponse());
    EXPECT_TRUE(cloth.GetEnabled());
    // The probe ends by disabling and enabling the cloth, so the kit cloth must exist afterwards.
    ASSERT_NE(nullptr, cloth.GetKitCloth());
}

TEST_F(WheelClothScripts, ClothVerticesAreASnapshotOfTheSimulationBuffer)
{
    InteractiveCloth& cloth = MakeCloth(Vector3f(0, 5, 0));
    void* args[] = {GetOrCreateScriptingWrapper(&cloth)};
    MonoArray* vertices = reinterpret_cast<MonoArray*>(CallStatic("WheelClothProbe", "Vertices", args));
    MonoArray* normals = reinterpret_cast<MonoArray*>(CallStatic("WheelClothProbe", "Normals", args));
    ASSERT_NE(nullptr, vertices);
    ASSERT_NE(nullptr, normals);
    // A copy of the native buffer, made while nothing has moved yet, to compare with the managed
    // array element by element.
    const dynamic_array<Vector3f> before = cloth.GetVertices();
    // At least 16 and not exactly 16, because the buffer can be longer than the vertices in use;
    // the array a script gets has the length of the whole buffer.
    ASSERT_GE(before.size(), 16u);
    ASSERT_EQ((int32_t)before.size(), GetScriptingArrayLength(vertices));
    EXPECT_EQ((int32_t)cloth.GetNormals().size(), GetScriptingArrayLength(normals));
    // Points straight into the managed array's storage, so the reads after the steps below show
    // the array itself and not another copy.
    const Vector3f* copied = static_cast<Vector3f*>(GetScriptingArrayElementAddress(vertices, 0, sizeof(Vector3f)));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i], copied[i]) << i;
    // The mesh is flat at y = 0 and the object stands at 5, so a height of 5 shows that the
    // vertices are in world space.
    EXPECT_NEAR(5.0f, copied[0].y, 1e-4f);
    // The cloth falls; the array keeps the old positions.
    GetFixedBehaviourManager()->Tick();
    Step(10);
    // With a step of 0.02, ten steps of free fall come to about 0.22, so 4.99 asks for clear
    // movement without fixing how far the cloth falls.
    EXPECT_LT(cloth.GetVertices()[0].y, 4.99f);
    EXPECT_NEAR(5.0f, copied[0].y, 1e-4f);
}

TEST_F(WheelClothScripts, ATearableClothsHeadroomReadsAsZeros)
{
    // A larger cloth first, so the buffers the smaller one reuses held values before.
    InteractiveCloth& cloth = Add<InteractiveCloth>(MakeObject("Cloth", Vector3f(1, 2, 3)));
    // 6 x 6 = 36 vertices now, against 4 x 4 = 16 in the mesh the script swaps in. The buffers
    // therefore held real values beyond the sixteenth entry.
    cloth.SetMesh(PPtr<Mesh>(Keep(MakeGrid(6))));
    ASSERT_EQ(36u, cloth.GetSyncedVertexCount());
    Mesh* smaller = Keep(MakeGrid(4));
    void* args[] = {GetOrCreateScriptingWrapper(&cloth), GetOrCreateScriptingWrapper(smaller), nullptr};
    int32_t welded = 16;
    // Mono takes a value type as a pointer to the value, while a reference is passed as the object
    // itself. That is why this entry is the address of a local, which has to live until the call
    // returns.
    args[2] = &welded;
    // Both arrays are 32 long, twice the 16 vertices in use. Entries 16 to 31 are the headroom,
    // and none of them may show what the larger cloth left there.
    EXPECT_EQ("length=32,32 nonzero=0,0", ManagedText(CallStatic("WheelClothProbe", "Headroom", args)));
    EXPECT_EQ(16u, cloth.GetSyncedVertexCount());
    ASSERT_NE(nullptr, cloth.GetKitCloth());
}

TEST_F(WheelClothScripts, StoredReferencesOfAnotherClassReadAsNull)
{
    InteractiveCloth& cloth = MakeCloth();
    BoxCollider& stranger = MakeBox("Stranger", Vector3f(10, 0, 0));
    // The cloth had a valid mesh until now, so this also covers a good reference being replaced by
    // one of the wrong class.
    cloth.SetMesh(PPtr<Mesh>(stranger.GetInstanceID()));
    Mesh* other = Keep(MakeGrid(3));
    other->SetName("Other");
    void* args[] = {GetOrCreateScriptingWrapper(&cloth), GetOrCreateScriptingWrapper(other)};
    EXPECT_EQ("mesh=null set=True", ManagedText(CallStatic("WheelClothProbe", "ClothMesh", args)));
    EXPECT_EQ(other, cloth.GetMesh().Get());

    TerrainCollider& terrain = Add<TerrainCollider>(MakeObject("Terrain", Vector3f(20, 0, 0)));
    // The same collider ID is stored as terrain data; both the script's view and the native getter
    // have to treat it as none.
    terrain.SetTerrainData(TerrainDataReference(stranger.GetInstanceID()));
    void* terrainArgs[] = {GetOrCreateScriptingWrapper(&terrain)};
    EXPECT_EQ("data=null", ManagedText(CallStatic("WheelClothProbe", "Terrain", terrainArgs)));
    EXPECT_EQ(nullptr, terrain.GetTerrainData());
}

TEST_F(WheelClothScripts, AttachingToNullOrDestroyedCollidersDoesNothing)
{
    InteractiveCloth& cloth = MakeCloth();
    // The pole covers x and z from -0.1 to 0.1, so of the grid's vertices, one unit apart, just
    // the corner at the origin is inside it. Gone would cover the corner at (3, 0, 0) if it were
    // still there.
    BoxCollider& pole = MakeBox("Pole", Vector3f(0, 0, 0), Vector3f(0.2f, 3, 0.2f));
    BoxCollider& gone = MakeBox("Gone", Vector3f(3, 0, 0));
    void* args[] = {GetOrCreateScriptingWrapper(&cloth), GetOrCreateScriptingWrapper(&pole), GetOrCreateScriptingWrapper(&gone)};
    const dynamic_array<Vector3f> start = cloth.GetVertices();
    ASSERT_GE(cloth.GetSyncedVertexCount(), 16u);
    size_t held = 0, free = 0;
    // Finds the two particles by position rather than by index, so the test does not depend on the
    // order in which the cloth keeps them: held is the one nearest the origin and free the
    // farthest, at (3, 0, 3). The loop stops at the synced count, because headroom entries read as
    // zeros and would pass for the origin.
    for (size_t i = 0; i < cloth.GetSyncedVertexCount(); ++i)
    {
        held = Magnitude(start[i]) < Magnitude(start[held]) ? i : held;
        free = Magnitude(start[i]) > Magnitude(start[free]) ? i : free;
    }
    EXPECT_EQ("null! gone! detachNull! pole!", ManagedText(CallStatic("WheelClothProbe", "Attach", args)));
    // The particle inside the pole hangs on while the far corner falls.
    for (int i = 0; i < 25; ++i)
    {
        GetFixedBehaviourManager()->Tick();
        Step();
    }
    // Twenty-five steps of 0.02 would drop a free particle by about 1.3, so -0.05 and -0.2
    // separate a held one from a falling one with plenty of room.
    EXPECT_GT(cloth.GetVertices()[held].y, -0.05f);
    EXPECT_LT(cloth.GetVertices()[free].y, -0.2f);
    void* detach[] = {GetOrCreateScriptingWrapper(&cloth), GetOrCreateScriptingWrapper(&pole)};
    CallStatic("WheelClothProbe", "Detach", detach);
    for (int i = 0; i < 25; ++i)
    {
        GetFixedBehaviourManager()->Tick();
        Step();
    }
    // The same particle now falls as well, which shows that the attachment was holding it and not
    // contact with the pole.
    EXPECT_LT(cloth.GetVertices()[held].y, -0.2f);
}

TEST_F(WheelClothScripts, PausingWhenNotVisibleIsOnlyTheStoredFlag)
{
    ClothRenderer& renderer = Add<ClothRenderer>(MakeObject("Renderer"));
    void* args[] = {GetOrCreateScriptingWrapper(&renderer)};
    EXPECT_EQ("pause=True,False", ManagedText(CallStatic("WheelClothProbe", "Renderer", args)));
    EXPECT_FALSE(renderer.GetPauseWhenNotVisible());
}

TEST_F(WheelClothScripts, TextureCoordinatesOfMeshHitsAndOfWhatScriptsPass)
{
    MeshCollider& ground = Add<MeshCollider>(MakeObject("Ground"));
    // Five vertices a side make 4 cells a row with 2 triangles each, 32 in all. Triangle 26 is the
    // first one of cell 13, at x = 1, z = 3, because 2 * (3 * 4 + 1) = 26.
    ground.SetSharedMesh(PPtr<Mesh>(Keep(MakeGrid(5))));
    BoxCollider& box = MakeBox("Box", Vector3f(20, 0, 0));
    void* args[] = {GetOrCreateScriptingWrapper(&ground), GetOrCreateScriptingWrapper(&box)};
    // Triangle 26 is (16, 21, 17), texture coordinates (0.25, 0.75), (0.25, 1), (0.5, 0.75): weights
    // 0.4, 0.2, 0.4 give (0.35, 0.8) in either set (the grid has one). A bad index, a null collider or
    // another class gives (0, 0).
    EXPECT_EQ("0.35,0.80 0.35,0.80 0.00,0.00 0.00,0.00 0.00,0.00 0.00,0.00",
              ManagedText(CallStatic("WheelClothProbe", "TexCoords", args)));
}

namespace
{
// Adds skinned arms with cloth to the base fixture. The fixture keeps each arm, because an arm
// brings objects of its own that have to be destroyed with it.
class SkinnedClothScripts : public ColliderScripts
{
protected:
    // The order matters: the arms and their cloths go first, the end-of-frame hook can then
    // release the scenes they leave empty, and the base comes last.
    void TearDown() override
    {
        for (SkinnedArm& arm : m_Arms)
            arm.Destroy();
        m_Arms.clear();
        // Extra scenes left without cloth go at the next end of the frame.
        GetPlayerLoopHooks().physicsEndFrame();
        ColliderScripts::TearDown();
    }
    SkinnedCloth& MakeSkinnedCloth()
    {
        // The reference returned is to the component, not to an element of m_Arms, so it stays
        // valid when a second call makes the vector grow.
        m_Arms.push_back(MakeSkinnedArm(MakeSkinnedArmMesh(false)));
        return Add<SkinnedCloth>(*m_Arms.back().root);
    }
    std::vector<SkinnedArm> m_Arms;
};
} // namespace

TEST_F(SkinnedClothScripts, CoefficientsAreCopiedAndReplacedOnlyWhole)
{
    SkinnedCloth& cloth = MakeSkinnedCloth();
    // The arm's mesh has 6 vertices, and there is one coefficient record for each.
    ASSERT_EQ(6u, cloth.GetCoefficients().size());
    void* args[] = {GetOrCreateScriptingWrapper(&cloth)};
    LogCapture log(LogCapture::kQuietConsole);
    // Each record prints maximum distance, its bias, sphere radius and a fourth value. The new
    // distances rise by 0.1 per vertex, so "kept=0.10" is vertex 1 still holding its value after
    // the refused assignments. "copy=0.05" shows that writing into the returned array does not
    // reach the cloth.
    EXPECT_EQ("6: 0.05/0.00/0.50/0.00 0.05/0.00/0.50/0.00 0.05/0.00/0.50/0.00 0.05/0.00/0.50/0.00 0.05/0.00/0.50/0.00 "
              "0.05/0.00/0.50/0.00 | copy=0.05 | 6: 0.00/-0.50/0.25/1.00 0.10/-0.50/0.25/1.00 0.20/-0.50/0.25/1.00 "
              "0.30/-0.50/0.25/1.00 0.40/-0.50/0.25/1.00 0.50/-0.50/0.25/1.00 | kept=0.10",
              ManagedText(CallStatic("SkinnedClothProbe", "Coefficients", args)));
    const std::vector<ClothConstrainCoefficients> stored = cloth.GetCoefficients();
    ASSERT_EQ(6u, stored.size());
    // 0.5 is reached by scaling 0.1 by the vertex index, so it gets a tolerance; 0.25 and -0.5 are
    // exact in binary.
    EXPECT_NEAR(0.5f, stored[5].maxDistance, 1e-6f);
    EXPECT_EQ(0.25f, stored[3].collisionSphereRadius);
    EXPECT_EQ(-0.5f, stored[0].maxDistanceBias);
    // Both refusals are logged, once each.
    size_t at = 0;
    int refusals = 0;
    const std::string text = log.Text();
    while ((at = text.find("Number of coefficients must match number of vertices!", at)) != std::string::npos)
    {
        ++refusals;
        // Moves past the start of the match just counted; otherwise the next search would find the
        // same one forever.
        ++at;
    }
    EXPECT_EQ(2, refusals) << text;
}

TEST_F(SkinnedClothScripts, ScalesAndFadingReachTheEngine)
{
    SkinnedCloth& cloth = MakeSkinnedCloth();
    void* args[] = {GetOrCreateScriptingWrapper(&cloth)};
    EXPECT_EQ("0.50,1.00 0.75,0.25 enabled=True", ManagedText(CallStatic("SkinnedClothProbe", "Scales", args)));
    EXPECT_EQ(0.75f, cloth.GetWorldVelocityScale());
    EXPECT_EQ(0.25f, cloth.GetWorldAccelerationScale());
    // Fading out: still enabled until the fade has run down.
    EXPECT_EQ(0.0f, cloth.GetTargetFade());
    EXPECT_TRUE(cloth.GetEnabled());

    // A second cloth on an arm of its own serves for the destroyed case, since the first is still
    // fading out.
    SkinnedCloth& other = MakeSkinnedCloth();
    void* otherArgs[] = {GetOrCreateScriptingWrapper(&other)};
    EXPECT_EQ("coefficients setCoefficients worldVelocityScale setWorldVelocityScale worldAccelerationScale "
              "setWorldAccelerationScale SetEnabledFading",
              ManagedText(CallStatic("SkinnedClothProbe", "NullTable", otherArgs)));
}

TEST_F(ColliderScripts, TerrainDataFromScriptsAndTheTextureCoordinatesOfTerrainHits)
{
    // The data is made without a game object, so it is given its instance ID here; wrappers and
    // stored references depend on one. It is also why the test destroys it at the end.
    TerrainData* data = static_cast<TerrainData*>(
        Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
    ASSERT_NE(nullptr, data);
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(1000, 600, 1000));
    // Heights are fractions of the terrain's height: 0.5 of 600 gives the expected y of 300. With
    // a width of 1000 from the origin, the coordinates (0.25, 0.75) belong to a hit at x = 250, z
    // = 750.
    const std::vector<float> heights(33 * 33, 0.5f);
    data->GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), false);
    TerrainCollider& terrain = Add<TerrainCollider>(MakeObject("Terrain"));
    void* args[] = {GetOrCreateScriptingWrapper(&terrain), GetOrCreateScriptingWrapper(data)};
    EXPECT_EQ("same=True hit=True:Terrain self=True uv=0.25,0.75 y=300.00 cleared=null",
              ManagedText(CallStatic("TerrainProbe", "Terrain", args)));
    EXPECT_EQ(nullptr, terrain.GetTerrainData());
    DestroyObjectHighLevel(data);
}

// A car a script built and braked with locked wheels slides to a stop at about 1 g on the reset
// curves, a light car as a heavy one: the tires grip with the load the suspension carries.
TEST_F(WheelClothScripts, LockedWheelsBrakeAScriptsCarAtAboutOneG)
{
    // 400 units a side leave the car room to roll and slide without reaching an edge.
    MakeBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(400, 1, 400));
    const float dt = m_Time->GetFixedDeltaTime();
    for (float mass : {100.0f, 400.0f})
    {
        SCOPED_TRACE(mass);
        // A float is a value type, so the address of the loop variable is passed.
        void* arguments[] = {&mass};
        EXPECT_EQ("stiffness=1.00 asymptote=10000.00", ManagedText(CallStatic("CarProbe", "Make", arguments)));
        // Gives the car time to settle on its suspension, so the load on the tires is steady when
        // the brakes go on.
        Step(100);
        CallStatic("CarProbe", "Brake");
        // The first steps of braking are left out of the measurement, which should cover sliding
        // with the wheels already locked.
        Step(5);
        const float before = NumberAfter(ManagedText(CallStatic("CarProbe", "Speed")), "vz=");
        Step(25);
        const std::string after = ManagedText(CallStatic("CarProbe", "Speed"));
        // The car must still be moving at the end. Had it stopped earlier, the average below would
        // include time at rest and come out too low.
        EXPECT_GT(NumberAfter(after, "vz="), 2.5f) << after;
        // Speed lost over time taken: with a step of 0.02 the 25 steps last 0.5 s, so 1 g takes
        // off about 4.9.
        EXPECT_NEAR(9.81f, (before - NumberAfter(after, "vz=")) / (25 * dt), 1.0f) << after;
        EXPECT_NEAR(0.0f, NumberAfter(after, "rpm="), 0.5f) << after;
        // Removes this car before the next mass is tried, so that the two runs do not meet.
        CallStatic("CarProbe", "Clear");
    }
}
