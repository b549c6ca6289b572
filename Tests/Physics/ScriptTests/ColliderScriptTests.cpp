// The collider, character-controller and physic-material script calls driven by real C#:
// NullReferenceException with an empty message for destroyed objects, a collider's own material
// instance, stored references of another class reading as null, a collider's own raycast naming
// the managed object called, and the values as the engine stores them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <mono/metadata/object.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "PhysicsKit/PhysicsKit.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

namespace
{
std::string Text(MonoObject* result)
{
    return result != nullptr ? ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result)) : "(null)";
}

MonoObject* WrapperOf(Object* object)
{
    return GetOrCreateScriptingWrapper(object);
}

class ColliderScripts : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        TakeEvents();
    }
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
    void* args[] = {
        WrapperOf(&MakeBox("Collider", Vector3f(0, 0, 0))),
        WrapperOf(&MakeBox("Box", Vector3f(3, 0, 0))),
        WrapperOf(&Add<SphereCollider>(MakeObject("Sphere", Vector3f(6, 0, 0)))),
        WrapperOf(&Add<MeshCollider>(MakeObject("Mesh", Vector3f(9, 0, 0)))),
        WrapperOf(&Add<CapsuleCollider>(MakeObject("Capsule", Vector3f(12, 0, 0)))),
        WrapperOf(&Add<RaycastCollider>(MakeObject("Ray", Vector3f(15, 0, 0)))),
        WrapperOf(&Add<CharacterController>(MakeObject("Hero", Vector3f(18, 0, 0)))),
    };
    EXPECT_EQ("enabled setEnabled attachedRigidbody isTrigger material setMaterial ClosestPointOnBounds sharedMaterial "
              "bounds Raycast boxCenter boxSize sphereRadius sharedMesh convex capsuleHeight capsuleDirection rayLength "
              "Move SimpleMove collisionFlags slopeLimit friction frictionDirection2 bounceCombine",
              Text(CallStatic("ColliderBindingProbe", "NullTable", args)));
}

TEST_F(ColliderScripts, ReadingTheMaterialGivesTheColliderAnInstanceOfItsOwn)
{
    BoxCollider& plain = MakeBox("Plain", Vector3f(0, 0, 0));
    BoxCollider& iced = MakeBox("Iced", Vector3f(3, 0, 0));
    void* args[] = {WrapperOf(&plain), WrapperOf(&iced)};
    EXPECT_EQ("Default (Instance) same=True shared=True | Ice (Instance) ice=Ice new=True shared=True again=True "
              "values=0.05,0.40,0.25,Minimum | set=True cleared=null",
              Text(CallStatic("ColliderBindingProbe", "MaterialInstances", args)));
    // The instance belongs to the collider, its kit material is on the collider's shape.
    PhysicMaterial* own = iced.GetSharedMaterial().Get();
    ASSERT_NE(nullptr, own);
    EXPECT_STREQ("Ice (Instance)", own->GetName());
    EXPECT_EQ(iced.GetInstanceID(), own->GetOwner());
    ASSERT_NE(nullptr, own->GetKitMaterial());
    ASSERT_NE(nullptr, iced.GetKitShape());
    EXPECT_EQ(own->GetMaterialIndex(), (int32_t)iced.GetKitShape()->getMaterial());
    EXPECT_EQ(0.25f, own->GetKitMaterial()->getDesc().restitution);
    // Asking for the instance with its owner gives it back; anyone else gets a copy.
    EXPECT_EQ(own, PhysicMaterial::GetInstantiatedMaterial(own, &iced));
    PhysicMaterial* copy = PhysicMaterial::GetInstantiatedMaterial(own, &plain);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(own, copy);
    EXPECT_STREQ("Ice (Instance) (Instance)", copy->GetName());
    EXPECT_EQ(plain.GetInstanceID(), copy->GetOwner());
    DestroyObjectHighLevel(copy);
}

TEST_F(ColliderScripts, StoredReferencesOfAnotherClassReadAsNull)
{
    BoxCollider& box = MakeBox("Box", Vector3f(0, 0, 0));
    BoxCollider& stranger = MakeBox("Stranger", Vector3f(3, 0, 0));
    MeshCollider& mesh = Add<MeshCollider>(MakeObject("Mesh", Vector3f(6, 0, 0)));
    box.SetSharedMaterial(PPtr<PhysicMaterial>(stranger.GetInstanceID()));
    mesh.SetSharedMesh(PPtr<Mesh>(stranger.GetInstanceID()));
    void* args[] = {WrapperOf(&box), WrapperOf(&mesh)};
    // A reference that names no material counts as none when the collider asks for its own.
    EXPECT_EQ("material=null mesh=null own=Default (Instance)",
              Text(CallStatic("ColliderBindingProbe", "SharedReferences", args)));
}

TEST_F(ColliderScripts, MeshColliderCallsReachTheShape)
{
    MeshCollider& collider = Add<MeshCollider>(MakeObject("Ground", Vector3f(0, 0, 0)));
    Mesh* ramp = NewObject<Mesh>();
    ramp->SetName("Ramp");
    const Vector3f corners[] = {Vector3f(-5, 0, -5), Vector3f(-5, 0, 5), Vector3f(5, 0, 5), Vector3f(5, 0, -5)};
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(ramp->SetVertices(corners, 4));
    ASSERT_TRUE(ramp->SetIndices(indices, 6, 0, kMeshTopologyTriangles));
    void* args[] = {WrapperOf(&collider), WrapperOf(ramp)};
    EXPECT_EQ("mesh=Ramp same=True hit=True@3.00 convex=True smooth=True cleared=null convex=False",
              Text(CallStatic("ColliderBindingProbe", "MeshCalls", args)));
    EXPECT_EQ(0, collider.GetSharedMesh().GetInstanceID());
    EXPECT_TRUE(collider.GetSmoothSphereCollisions());
    DestroyObjectHighLevel(ramp);
}

TEST_F(ColliderScripts, AColliderRaycastNamesTheManagedObjectItWasCalledOn)
{
    BoxCollider& box = MakeBox("Box", Vector3f(0, 0, 0));
    BoxCollider& other = MakeBox("Other", Vector3f(0, -2, 0));
    void* args[] = {WrapperOf(&box), WrapperOf(&other)};
    EXPECT_EQ("True self=True p=(0.00,0.50,0.00) n=(0.00,1.00,0.00) d=4.50 | other=True:Other | miss=False:null kept=42.00 "
              "short=False",
              Text(CallStatic("ColliderBindingProbe", "ColliderRaycast", args)));
}

TEST_F(ColliderScripts, PrimitiveValuesReachTheEngine)
{
    GameObject& crate = MakeObject("Crate", Vector3f(0, 10, 0));
    Add<Rigidbody>(crate);
    SphereCollider& collider = Add<SphereCollider>(crate);
    BoxCollider& box = MakeBox("Box", Vector3f(0, 0, 0));
    SphereCollider& sphere = Add<SphereCollider>(MakeObject("Sphere", Vector3f(5, 0, 0)));
    CapsuleCollider& capsule = Add<CapsuleCollider>(MakeObject("Capsule", Vector3f(10, 0, 0)));
    RaycastCollider& ray = Add<RaycastCollider>(MakeObject("Ray", Vector3f(15, 0, 0)));
    void* args[] = {WrapperOf(&collider), WrapperOf(&box), WrapperOf(&sphere), WrapperOf(&capsule), WrapperOf(&ray)};
    EXPECT_EQ("box=(0.00,1.00,0.00)(2.00,4.00,6.00) bounds=(0.00,1.00,0.00)(1.00,2.00,3.00) closest=(1.00,1.00,0.00) "
              "sphere=(0.50,0.00,0.00)1.50 bounds=(1.50,1.50,1.50) capsule=(0.00,0.00,1.00)0.25,3.00,2 "
              "ray=(0.00,-1.00,0.00)2.50 trigger=True enabled=False,True body=Crate boxBody=null",
              Text(CallStatic("ColliderBindingProbe", "Primitives", args)));
    EXPECT_EQ(Vector3f(2, 4, 6), box.GetSize());
    EXPECT_EQ(1.5f, sphere.GetRadius());
    EXPECT_EQ(2, capsule.GetDirection());
    EXPECT_EQ(3.0f, capsule.GetHeight());
    EXPECT_EQ(2.5f, ray.GetLength());
    EXPECT_TRUE(collider.GetIsTrigger());
    EXPECT_TRUE(collider.GetEnabled());
    ASSERT_NE(nullptr, collider.GetKitShape());
}

TEST_F(ColliderScripts, MaterialsMadeAndChangedByScripts)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("name='' 0.40,0.40,0.00,Average,Average | Rubber 0.80,0.90,1.00 dir=(0.00,3.00,0.00) 0.20,0.00 "
              "Multiply,Maximum id=True",
              Text(CallStatic("ColliderBindingProbe", "Materials")));
    EXPECT_NE(std::string::npos, log.Text().find("Physics material Rubber cannot have bounciness = 1.500000")) << log.Text();
    EXPECT_NE(std::string::npos, log.Text().find("Physics material Rubber cannot have staticFriction2 = -1.000000"))
        << log.Text();

    // The constructor links the managed object it was called from to a material of no file.
    void* args[] = {CreateScriptingString("Slate")};
    MonoObject* managed = CallStatic("ColliderBindingProbe", "MakeMaterial", args);
    ASSERT_NE(nullptr, managed);
    PhysicMaterial* material = dynamic_cast<PhysicMaterial*>(GetCachedPtrFromManagedWrapper(managed));
    ASSERT_NE(nullptr, material);
    EXPECT_STREQ("Slate", material->GetName());
    EXPECT_EQ(managed, WrapperOf(material));
    EXPECT_FALSE(material->IsPersistent());
    EXPECT_EQ(0, material->GetOwner());
    // Reset and post-loaded: the kit material exists with the defaults.
    ASSERT_NE(nullptr, material->GetKitMaterial());
    EXPECT_EQ(0.4f, material->GetKitMaterial()->getDesc().dynamicFriction);
    DestroyObjectHighLevel(material);
}

TEST_F(ColliderScripts, AControllerMovedByScript)
{
    MakeBox("Floor", Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
    GameObject& hero = MakeObject("Hero", Vector3f(0, 2, 0));
    CharacterController& controller = Add<CharacterController>(hero);
    void* args[] = {WrapperOf(&controller)};
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("0.40,1.80,(0.00,0.90,0.00),50.00,0.25 detect=True | move=Below stored=Below grounded=True y=0.08 | "
              "side=None grounded=False x=1.00 detect=False trigger=False",
              Text(CallStatic("ColliderBindingProbe", "Controller", args)));
    EXPECT_NE(std::string::npos, log.Text().find("A Character Controller cannot be a trigger.")) << log.Text();
    EXPECT_EQ(50.0f, controller.GetSlopeLimit());
    EXPECT_EQ(Vector3f(0, 0.9f, 0), controller.GetCenter());
    EXPECT_FALSE(controller.GetDetectCollisions());
    // The velocity of the last move as the engine keeps it, then a walk on the floor.
    const Vector3f velocity = controller.GetVelocity();
    EXPECT_GT(velocity.x, 1.0f);
    char expected[96];
    snprintf(expected, sizeof(expected), "v=(%.2f,%.2f,%.2f) simple=True grounded=True walked=True", velocity.x, velocity.y, velocity.z);
    EXPECT_EQ(expected, Text(CallStatic("ColliderBindingProbe", "ControllerVelocity", args)));
    EXPECT_TRUE(controller.GetIsGrounded());
}
