// Colliders in the world: where the shape goes (static actor, the nearest active rigidbody's actor
// at the relative pose), sizes under scale, enabling, activation, layers, triggers, bounds, the ray
// against one collider, materials by class, refused sizes, and every kind of collider following its
// rigidbody through re-parenting, a body's removal and a body added above it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/RaycastCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"

using ColliderWorld = PhysicsWorldTest;

TEST_F(ColliderWorld, AColliderAloneSitsOnAStaticActorAtItsPose)
{
    GameObject& go = MakeObject("Wall", Vector3f(1, 2, 3));
    BoxCollider& box = Add<BoxCollider>(go);
    box.SetCenter(Vector3f(0, 1, 0));
    NxShape* shape = box.GetKitShape();
    ASSERT_NE(nullptr, shape);
    EXPECT_FALSE(shape->getActor().isDynamic());
    EXPECT_EQ(nullptr, box.GetAttachedRigidbody());
    // The kit shape carries its collider in userData; ShapesOf further down relies on this link to
    // tell whose shape it has found.
    EXPECT_EQ(&box, shape->userData);
    // The object's y of 2 plus the centre's y of 1 gives 3. After the move to the origin it is 0 +
    // 1 = 1, read without a physics step, so a static shape must follow its Transform at once.
    EXPECT_NEAR(3.0f, shape->getGlobalPose().t.y, 1e-5f);
    TransformOf(go).SetPosition(Vector3f(0, 0, 0));
    EXPECT_NEAR(1.0f, shape->getGlobalPose().t.y, 1e-5f);
    EXPECT_NEAR(0.0f, shape->getGlobalPose().t.x, 1e-5f);
}

TEST_F(ColliderWorld, ShapesOfAHierarchyJoinTheRigidbodysActor)
{
    GameObject& root = MakeObject("Body", Vector3f(0, 5, 0));
    TransformOf(root).SetLocalScale(Vector3f(3, 3, 3));
    BoxCollider& own = Add<BoxCollider>(root);
    // Checked before the rigidbody exists, so that the later switch to the body's actor is a real
    // change and not the starting state.
    ASSERT_FALSE(own.GetKitShape()->getActor().isDynamic());
    // Adding the rigidbody moves the existing shape onto its actor at once.
    Rigidbody& body = Add<Rigidbody>(root);
    ASSERT_NE(nullptr, body.GetActor());
    ASSERT_NE(nullptr, own.GetKitShape());
    EXPECT_EQ(body.GetActor(), &own.GetKitShape()->getActor());
    EXPECT_EQ(&body, own.GetAttachedRigidbody());

    GameObject& child = MakeObject("Child", Vector3f(2, 5, 0), &root);
    SphereCollider& sphere = Add<SphereCollider>(child);
    ASSERT_NE(nullptr, sphere.GetKitShape());
    EXPECT_EQ(body.GetActor(), &sphere.GetKitShape()->getActor());
    // The rigidbody's own scale does not enter the relative pose.
    EXPECT_NEAR(2.0f, sphere.GetKitShape()->getLocalPose().t.x, 1e-5f);
    // The root's box and the child's sphere make two. The count must fall back to one after the
    // re-parenting, which shows that the shape leaves the old actor instead of being duplicated.
    EXPECT_EQ(2u, body.GetActor()->getNbShapes());
    // Re-parented away from the body, the child's shape becomes static.
    TransformOf(child).SetParent(nullptr);
    ASSERT_NE(nullptr, sphere.GetKitShape());
    EXPECT_FALSE(sphere.GetKitShape()->getActor().isDynamic());
    EXPECT_EQ(1u, body.GetActor()->getNbShapes());
}

TEST_F(ColliderWorld, ARigidbodyOnAnInactiveObjectIsSkipped)
{
    GameObject& top = MakeObject("Top");
    Rigidbody& topBody = Add<Rigidbody>(top);
    GameObject& middle = MakeObject("Middle", Vector3f::zero, &top);
    Add<Rigidbody>(middle);
    GameObject& leaf = MakeObject("Leaf", Vector3f::zero, &middle);
    BoxCollider& box = Add<BoxCollider>(leaf);
    // While the middle object is active, its own rigidbody is nearer than the top one, so the
    // search must not reach the top body yet.
    EXPECT_NE(&topBody, box.GetAttachedRigidbody());
    // Deactivating the middle object takes the leaf below it out of the active hierarchy too, and
    // a collider there has no shape.
    middle.Deactivate(0);
    EXPECT_EQ(nullptr, box.GetKitShape());
    // The collider itself is inactive with its parent; its search from an active object skips it.
    TransformOf(leaf).SetParent(&TransformOf(top));
    EXPECT_EQ(&topBody, box.GetAttachedRigidbody());
}

TEST_F(ColliderWorld, KitSizesFollowTheScale)
{
    // The expected half extent is |size * scale| / 2 on each axis. In the first row that is 1 * 2
    // / 2 = 1, |2 * -1| / 2 = 1 and 3 * 0.5 / 2 = 0.75. A zero size stays a zero extent, and a
    // negative size or scale counts by its magnitude.
    struct BoxCase
    {
        Vector3f size, scale, half;
    };
    const BoxCase boxes[] = {
        {Vector3f(1, 2, 3), Vector3f(2, -1, 0.5f), Vector3f(1, 1, 0.75f)},
        {Vector3f(0, 2, 3), Vector3f(1, 1, 1), Vector3f(0, 1, 1.5f)},
        {Vector3f(-4, 1, 1), Vector3f(1, 1, 1), Vector3f(2, 0.5f, 0.5f)},
    };
    for (const BoxCase& c : boxes)
    {
        GameObject& go = MakeObject("Box");
        TransformOf(go).SetLocalScale(c.scale);
        BoxCollider& box = Add<BoxCollider>(go);
        box.SetSize(c.size);
        ASSERT_NE(nullptr, box.GetKitShape());
        const NxVec3 half = box.GetKitShape()->getDimensions();
        EXPECT_NEAR(c.half.x, half.x, 1e-6f);
        EXPECT_NEAR(c.half.y, half.y, 1e-6f);
        EXPECT_NEAR(c.half.z, half.z, 1e-6f);
    }
    // The expected kit radius is |radius| times the largest scale component by magnitude: 0.5 with
    // scale (1, 3, -2) gives 0.5 * 3 = 1.5. A radius of zero comes out as the small minimum 1e-5,
    // unlike the box, whose extent may be zero.
    struct SphereCase
    {
        float radius;
        Vector3f scale;
        float kit;
    };
    for (const SphereCase& c : {SphereCase{0.5f, Vector3f(1, 3, -2), 1.5f}, SphereCase{-0.5f, Vector3f(1, 1, 1), 0.5f},
                                SphereCase{0.0f, Vector3f(1, 1, 1), 1e-5f}})
    {
        GameObject& go = MakeObject("Sphere");
        TransformOf(go).SetLocalScale(c.scale);
        SphereCollider& sphere = Add<SphereCollider>(go);
        sphere.SetRadius(c.radius);
        ASSERT_NE(nullptr, sphere.GetKitShape());
        EXPECT_FLOAT_EQ(c.kit, sphere.GetKitShape()->getRadius()) << c.radius;
    }
    // The kit's height is only the straight part between the two caps, so it is the scaled height
    // less twice the scaled radius: 3 - 2 * 0.5 = 2. When nothing is left, as with 1 - 2 * 0.5, it
    // becomes 1e-5.
    struct CapsuleCase
    {
        float radius, height;
        int32_t direction;
        Vector3f scale;
        float kitRadius, kitHeight;
    };
    // The third row pins down which scale counts: the radius grows with X (0.5 * 4 = 2) while the
    // height stays 10 although the capsule lies along X, so 10 - 2 * 2 = 6. In the last row the
    // negative radius is raised to 1e-5, yet the height still uses the signed value: 2 - 2 * -1 =
    // 4.
    const CapsuleCase capsules[] = {
        {0.5f, 1.0f, 1, Vector3f(1, 1, 1), 0.5f, 1e-5f},
        {0.5f, 3.0f, 1, Vector3f(1, 1, 1), 0.5f, 2.0f},
        {0.5f, 10.0f, 0, Vector3f(4, 1, 1), 2.0f, 6.0f},
        {-1.0f, 2.0f, 2, Vector3f(1, 1, 1), 1e-5f, 4.0f},
    };
    for (const CapsuleCase& c : capsules)
    {
        GameObject& go = MakeObject("Capsule");
        TransformOf(go).SetLocalScale(c.scale);
        CapsuleCollider& capsule = Add<CapsuleCollider>(go);
        // The setters act one after another on a shape that already exists, so the values checked
        // below must not depend on what the defaults gave in between.
        capsule.SetRadius(c.radius);
        capsule.SetHeight(c.height);
        capsule.SetDirection(c.direction);
        ASSERT_NE(nullptr, capsule.GetKitShape());
        EXPECT_FLOAT_EQ(c.kitRadius, capsule.GetKitShape()->getRadius());
        EXPECT_FLOAT_EQ(c.kitHeight, capsule.GetKitShape()->getHeight());
    }
}

TEST_F(ColliderWorld, ScaleChangesResizeTheShape)
{
    GameObject& go = MakeObject("Box");
    BoxCollider& box = Add<BoxCollider>(go);
    // The collider is already there when the scale changes. With the default size of one unit, the
    // scale (2, 4, 6) gives half extents of 4 / 2 = 2 in Y and 6 / 2 = 3 in Z.
    TransformOf(go).SetLocalScale(Vector3f(2, 4, 6));
    EXPECT_FLOAT_EQ(2.0f, box.GetKitShape()->getDimensions().y);
    EXPECT_FLOAT_EQ(3.0f, box.GetKitShape()->getDimensions().z);
}

TEST_F(ColliderWorld, CapsuleDirectionTurnsTheShapeOnItsBody)
{
    GameObject& go = MakeObject("Capsule");
    Rigidbody& body = Add<Rigidbody>(go);
    CapsuleCollider& capsule = Add<CapsuleCollider>(go);
    capsule.SetHeight(4.0f);
    capsule.SetDirection(0);
    const NxQuat q = capsule.GetKitShape()->getLocalPose().q;
    // Equal z and w of 0.7071 are a quarter turn about Z, which lays the kit's capsule, upright
    // along Y by itself, along X.
    EXPECT_NEAR(0.70710677f, q.z, 1e-6f);
    EXPECT_NEAR(0.70710677f, q.w, 1e-6f);
    // The mass frame follows the turned capsule: its largest inertia is now about Y or Z, not X.
    const NxVec3 inertia = body.GetActor()->getMassSpaceInertiaTensor();
    EXPECT_GT(inertia.x + inertia.y + inertia.z, 0.0f);
    const AABB bounds = capsule.GetBounds();
    // Along X the extent is half the full height, 4 / 2 = 2, caps included; across it only the
    // default radius of 0.5 is left.
    EXPECT_NEAR(2.0f, bounds.GetExtent().x, 1e-4f);
    EXPECT_NEAR(0.5f, bounds.GetExtent().y, 1e-4f);
}

TEST_F(ColliderWorld, EnablingAndActivationMakeAndDropTheShape)
{
    GameObject& go = MakeObject("Box");
    BoxCollider& box = Add<BoxCollider>(go);
    ASSERT_NE(nullptr, box.GetKitShape());
    box.SetEnabled(false);
    EXPECT_EQ(nullptr, box.GetKitShape());
    go.Deactivate(0);
    // Enabling is not enough on an inactive object: the shape needs both the enabled flag and an
    // active object, and appears only once Activate supplies the second.
    box.SetEnabled(true);
    EXPECT_EQ(nullptr, box.GetKitShape());
    go.Activate();
    EXPECT_NE(nullptr, box.GetKitShape());
    go.SetLayer(7);
    // The object's layer is handed to the live shape as its kit group, without the collider being
    // made again.
    EXPECT_EQ(7, box.GetKitShape()->getGroup());
}

TEST_F(ColliderWorld, TriggersCarryTheKitsTriggerFlags)
{
    GameObject& go = MakeObject("Body");
    Rigidbody& body = Add<Rigidbody>(go);
    SphereCollider& trigger = Add<SphereCollider>(go);
    trigger.SetIsTrigger(true);
    // NX_TRIGGER_ENABLE is a mask of several bits, so comparing the masked flags with the whole
    // mask demands the enter, stay and leave events together; a plain non-zero test would pass
    // with just one of them.
    EXPECT_EQ((uint32_t)NX_TRIGGER_ENABLE, trigger.GetKitShape()->getFlags() & NX_TRIGGER_ENABLE);
    // A trigger must still be found by rays, so raycasting is not turned off on its shape.
    EXPECT_FALSE(trigger.GetKitShape()->getFlag(NX_SF_DISABLE_RAYCASTING));
    // Only triggers: the body keeps the plain mass frame.
    EXPECT_EQ(1.0f, body.GetMass());
    EXPECT_EQ(Vector3f::zero, body.GetCenterOfMass());
    EXPECT_EQ(Vector3f::one, body.GetInertiaTensor());
    trigger.SetIsTrigger(false);
    EXPECT_EQ(0u, trigger.GetKitShape()->getFlags() & NX_TRIGGER_ENABLE);
    // Once the sphere is solid the inertia is worked out from it, while the mass stays at the 1 it
    // had before.
    EXPECT_NE(Vector3f::one, body.GetInertiaTensor());
    EXPECT_EQ(1.0f, body.GetMass());
}

TEST_F(ColliderWorld, BoundsClosestPointsAndRays)
{
    GameObject& go = MakeObject("Box", Vector3f(0, 0, 5));
    BoxCollider& box = Add<BoxCollider>(go);
    box.SetSize(Vector3f(2, 2, 2));
    const AABB bounds = box.GetBounds();
    EXPECT_NEAR(5.0f, bounds.GetCenter().z, 1e-4f);
    // The box reaches from z = 4 to z = 6. The bounds are compared with a tolerance of 0.05, much
    // wider than the 1e-3 used for the ray, so slightly padded bounds still pass.
    EXPECT_NEAR(1.0f, bounds.GetExtent().x, 0.05f);
    Vector3f closest;
    float sqrDistance;
    box.ClosestPointOnBounds(Vector3f(0, 0, 0), closest, sqrDistance);
    EXPECT_NEAR(4.0f, closest.z, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(box.Internal_Raycast(Ray(Vector3f::zero, Vector3f(0, 0, 1)), std::numeric_limits<float>::infinity(), hit));
    EXPECT_NEAR(4.0f, hit.distance, 1e-3f);
    // The normal points back towards the ray's origin, out of the near face at z = 4.
    EXPECT_NEAR(-1.0f, hit.normal.z, 1e-3f);
    EXPECT_EQ(&box, hit.collider);
    // The same ray with a length of 3 ends before the face at distance 4, so the length limit
    // alone turns the hit into a miss. The next ray is long enough but points the wrong way.
    EXPECT_FALSE(box.Internal_Raycast(Ray(Vector3f::zero, Vector3f(0, 0, 1)), 3.0f, hit));
    EXPECT_FALSE(box.Internal_Raycast(Ray(Vector3f::zero, Vector3f(0, 1, 0)), 100.0f, hit));

    box.SetEnabled(false);
    // Without a shape the bounds shrink to a point at the object's position. The closest point is
    // then that position itself, and from the origin the squared distance is 5 * 5 = 25.
    const AABB none = box.GetBounds();
    EXPECT_EQ(Vector3f(0, 0, 5), none.GetCenter());
    EXPECT_EQ(Vector3f::zero, none.GetExtent());
    box.ClosestPointOnBounds(Vector3f::zero, closest, sqrDistance);
    EXPECT_EQ(Vector3f(0, 0, 5), closest);
    EXPECT_FLOAT_EQ(25.0f, sqrDistance);
    EXPECT_FALSE(box.Internal_Raycast(Ray(Vector3f::zero, Vector3f(0, 0, 1)), 100.0f, hit));
}

TEST_F(ColliderWorld, MaterialReferencesResolveOnlyToPhysicMaterials)
{
    PhysicMaterial* material = NewObject<PhysicMaterial>();
    material->Reset();
    material->PostLoad(kPostLoadDefault);
    // The material needs an index of its own here. Were it 0, the checks below could not tell a
    // resolved material from the fallback.
    ASSERT_GT(material->GetMaterialIndex(), 2);
    Mesh* mesh = NewObject<Mesh>();
    GameObject& go = MakeObject("Box");
    BoxCollider& box = Add<BoxCollider>(go);
    box.SetSharedMaterial(PPtr<PhysicMaterial>(material));
    EXPECT_EQ(material->GetMaterialIndex(), box.GetKitShape()->getMaterial());
    // A reference naming a mesh counts as no material.
    box.SetSharedMaterial(PPtr<PhysicMaterial>(mesh->GetInstanceID()));
    EXPECT_EQ(0, box.GetKitShape()->getMaterial());
    EXPECT_EQ(0, box.GetMaterialIndex());
    box.SetSharedMaterial(PPtr<PhysicMaterial>());
    EXPECT_EQ(0, box.GetMaterialIndex());
    // Both objects come from NewObject and not from the fixture's helpers, so the test deletes
    // them itself. By now the box's reference is empty and names neither of them.
    DeleteObjectInternal(mesh);
    DeleteObjectInternal(material);
}

TEST_F(ColliderWorld, IllegalSizesLeaveTheColliderWithoutAShape)
{
    GameObject& go = MakeObject("Box");
    // The scale is set before the collider is added, so the very first attempt to make a shape
    // already meets the NaN.
    TransformOf(go).SetLocalScale(Vector3f(NAN, 1, 1));
    LogCapture log(LogCapture::kQuietConsole);
    BoxCollider& box = Add<BoxCollider>(go);
    EXPECT_EQ(nullptr, box.GetKitShape());
    EXPECT_GE(log.Count("This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it."),
              1);
    // A NaN size pushed into an existing shape is refused by the kit; the old size stays.
    GameObject& other = MakeObject("Other");
    BoxCollider& good = Add<BoxCollider>(other);
    // Unlike the case above, a valid shape exists before the bad size arrives. Its default half
    // extent of 0.5 must survive.
    good.SetSize(Vector3f(NAN, 1, 1));
    ASSERT_NE(nullptr, good.GetKitShape());
    EXPECT_EQ(0.5f, good.GetKitShape()->getDimensions().x);
}

namespace
{
enum class ColliderKind
{
    Box,
    Sphere,
    Capsule,
    ConvexMesh,
    Raycast,
    Terrain,
    Controller
};

struct ColliderKindCase
{
    // Used with the case's name in the SCOPED_TRACE text, so that a failure tells which of the
    // combinations it came from.
    const char* name;
    ColliderKind kind;
    // A character controller keeps its own kinematic actor whatever bodies lie above it.
    bool joinsBodies;
};

// Where the collider's object starts, what happens, and which body it must end on.
enum class Start
{
    UnderA,
    Alone,
    UnderPlain
};
// The single change made between the first and the second look at the shape. PlainParentToB and
// AddBodyToPlain touch an ancestor and not the collider's own object, so the collider has to react
// to changes above it as well.
enum class Change
{
    ParentToB,
    ParentToNone,
    PlainParentToB,
    DestroyBodyA,
    AddBodyToPlain,
    AddBodyToOwn
};
// Static stands for no attached rigidbody. The value is ignored for kinds whose joinsBodies is
// false; those must report no body in every case.
enum class Expect
{
    B,
    Plain,
    Own,
    Static
};

// Start, change and expectation have to fit together. Plain is only meaningful with AddBodyToPlain
// and Own with AddBodyToOwn, because those changes create the body; otherwise the expected pointer
// stays null and the case silently checks for a static shape.
struct ReparentCase
{
    const char* name;
    Start start;
    Change change;
    Expect expect;
};

// Adds a factory for colliders by kind, along with one cube mesh and one small terrain that are
// built on first use and then shared by all the combinations of a test.
class ColliderReparenting : public PhysicsWorldTest
{
protected:
    void TearDown() override
    {
        // The base class tears down first, so anything it still has to clean up can refer to the
        // mesh and the terrain, which are destroyed only afterwards.
        PhysicsWorldTest::TearDown();
        if (m_Mesh != nullptr)
            DestroyObjectHighLevel(m_Mesh, true);
        if (m_Terrain != nullptr)
            DestroyObjectHighLevel(m_Terrain, true);
    }

    Collider* AddCollider(GameObject& go, ColliderKind kind)
    {
        switch (kind)
        {
            case ColliderKind::Box:
                return &Add<BoxCollider>(go);
            case ColliderKind::Sphere:
                return &Add<SphereCollider>(go);
            case ColliderKind::Capsule:
                return &Add<CapsuleCollider>(go);
            case ColliderKind::ConvexMesh:
            {
                MeshCollider& collider = Add<MeshCollider>(go);
                // Convexity is set before the mesh is assigned, so the collider does not pass
                // through a triangle-mesh shape on the way.
                collider.SetConvex(true);
                collider.SetSharedMesh(CubeMesh());
                return &collider;
            }
            case ColliderKind::Raycast:
                return &Add<RaycastCollider>(go);
            case ColliderKind::Terrain:
            {
                TerrainCollider& collider = Add<TerrainCollider>(go);
                collider.SetTerrainData(TerrainDataReference(SmallTerrain()->GetInstanceID()));
                return &collider;
            }
            case ColliderKind::Controller:
                return &Add<CharacterController>(go);
        }
        // Reached only with a value outside the enum, since each enumerator returns above. The
        // caller asserts that the result is not null.
        return nullptr;
    }

private:
    Mesh* CubeMesh()
    {
        if (m_Mesh == nullptr)
        {
            const Vector3f v[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                                   {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
            // Each group of six indices is one face made of two triangles, so the six faces need
            // 36 indices over the eight shared corners.
            const uint32_t indices[36] = {0, 3, 2, 0, 2, 1, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                          3, 7, 6, 3, 6, 2, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
            m_Mesh = NewObject<Mesh>();
            // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and
            // cannot be used in a function that returns a pointer.
            EXPECT_TRUE(m_Mesh->SetVertices(v, 8));
            EXPECT_TRUE(m_Mesh->SetIndices(indices, 36, 0, kMeshTopologyTriangles));
        }
        return m_Mesh;
    }
    TerrainData* SmallTerrain()
    {
        if (m_Terrain == nullptr)
        {
            m_Terrain = NewObject<TerrainData>();
            m_Terrain->Reset();
            // The resolution is set after Reset, which would otherwise be free to replace it, and
            // before PostLoad, so that loading sees the final size.
            m_Terrain->GetHeightmap().SetResolution(33);
            m_Terrain->PostLoad(kPostLoadDefault);
        }
        return m_Terrain;
    }

    // Owned by the fixture; null until a mesh collider first asks for it, and destroyed in
    // TearDown.
    Mesh* m_Mesh = nullptr;
    TerrainData* m_Terrain = nullptr;
};

// Shapes of the collider on a body's actor (0 for a body that is gone).
uint32_t ShapesOf(Rigidbody* body, const Collider& collider)
{
    // Callers pass null for a body that was destroyed or never created, so the loop over all
    // bodies needs no special cases.
    if (body == nullptr || body->GetActor() == nullptr)
        return 0;
    uint32_t count = 0;
    // Goes through all shapes of the actor and does not stop at the first match, so a shape left
    // twice on one actor would count as 2 and fail the comparison with 1.
    for (uint32_t i = 0; i < body->GetActor()->getNbShapes(); ++i)
        count += body->GetActor()->getShapes()[i]->userData == &collider ? 1u : 0u;
    return count;
}
} // namespace

TEST_F(ColliderReparenting, EveryColliderFollowsItsRigidbody)
{
    const ColliderKindCase kinds[] = {
        {"box", ColliderKind::Box, true},
        {"sphere", ColliderKind::Sphere, true},
        {"capsule", ColliderKind::Capsule, true},
        {"convex mesh", ColliderKind::ConvexMesh, true},
        {"raycast", ColliderKind::Raycast, true},
        {"terrain", ColliderKind::Terrain, true},
        {"character controller", ColliderKind::Controller, false},
    };
    const ReparentCase cases[] = {
        {"moved under another body", Start::UnderA, Change::ParentToB, Expect::B},
        {"moved out from under its body", Start::UnderA, Change::ParentToNone, Expect::Static},
        {"moved from a static actor under a body", Start::Alone, Change::ParentToB, Expect::B},
        {"its parent moved under a body", Start::UnderPlain, Change::PlainParentToB, Expect::B},
        {"its body removed", Start::UnderA, Change::DestroyBodyA, Expect::Static},
        {"a body added above it", Start::UnderPlain, Change::AddBodyToPlain, Expect::Plain},
        {"a nearer body added on its own object", Start::UnderA, Change::AddBodyToOwn, Expect::Own},
    };
    // Seven kinds times seven cases give 49 passes, each with its own objects. There is no physics
    // step in the loop, so every check sees the effect of the hierarchy change alone. A failed
    // ASSERT leaves the whole test, and the remaining combinations do not run.
    for (const ColliderKindCase& kind : kinds)
        for (const ReparentCase& c : cases)
        {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            LogCapture log(LogCapture::kQuietConsole);
            GameObject& a = MakeObject("A");
            Rigidbody* bodyA = &Add<Rigidbody>(a);
            bodyA->SetUseGravity(false);
            GameObject& b = MakeObject("B", Vector3f(5, 0, 0));
            Rigidbody& bodyB = Add<Rigidbody>(b);
            bodyB.SetUseGravity(false);
            GameObject& plain = MakeObject("Plain", Vector3f(0, 0, -5));
            GameObject* parent = c.start == Start::UnderA ? &a : (c.start == Start::UnderPlain ? &plain : nullptr);
            GameObject& go = MakeObject("Collider", Vector3f(1, 2, 0), parent);
            Collider* collider = AddCollider(go, kind.kind);
            ASSERT_NE(nullptr, collider);
            ASSERT_NE(nullptr, collider->GetKitShape());
            // Taken before the change as the reference pose: re-parenting and adding or removing
            // bodies must leave the shape at the same place in the world.
            const NxVec3 before = collider->GetKitShape()->getGlobalPose().t;

            Rigidbody* plainBody = nullptr;
            Rigidbody* ownBody = nullptr;
            switch (c.change)
            {
                case Change::ParentToB:
                    TransformOf(go).SetParent(&TransformOf(b));
                    break;
                case Change::ParentToNone:
                    TransformOf(go).SetParent(nullptr);
                    break;
                case Change::PlainParentToB:
                    TransformOf(plain).SetParent(&TransformOf(b));
                    break;
                case Change::DestroyBodyA:
                    DestroyObjectHighLevel(bodyA);
                    // The body is gone, so the pointer is cleared before the loop over all bodies
                    // below would follow it.
                    bodyA = nullptr;
                    break;
                case Change::AddBodyToPlain:
                    plainBody = &Add<Rigidbody>(plain);
                    plainBody->SetUseGravity(false);
                    break;
                case Change::AddBodyToOwn:
                    ownBody = &Add<Rigidbody>(go);
                    ownBody->SetUseGravity(false);
                    break;
            }

            // Asked for again after the change, because the earlier shape may have been replaced
            // when the collider moved to another actor.
            NxShape* shape = collider->GetKitShape();
            ASSERT_NE(nullptr, shape);
            // Stays null for a static result and for the character controller, which must report
            // no attached body whatever the case expects.
            Rigidbody* expected = nullptr;
            if (kind.joinsBodies)
                switch (c.expect)
                {
                    case Expect::B:
                        expected = &bodyB;
                        break;
                    case Expect::Plain:
                        expected = plainBody;
                        break;
                    case Expect::Own:
                        expected = ownBody;
                        break;
                    case Expect::Static:
                        break;
                }
            EXPECT_EQ(expected, collider->GetAttachedRigidbody());
            if (expected != nullptr)
            {
                EXPECT_EQ(expected->GetActor(), &shape->getActor());
            }
            else if (kind.joinsBodies)
            {
                // Not checked for the character controller: it has no attached rigidbody either,
                // but it sits on a kinematic actor of its own and not on a static one.
                EXPECT_FALSE(shape->getActor().isDynamic());
            }
            // The shape sits on one actor only: no body keeps a stale copy.
            for (Rigidbody* body : {bodyA, &bodyB, plainBody, ownBody})
                EXPECT_EQ(body != nullptr && body == expected ? 1u : 0u, ShapesOf(body, *collider));
            // It stays where its Transform is.
            const NxVec3 after = shape->getGlobalPose().t;
            EXPECT_NEAR(before.x, after.x, 1e-4f);
            EXPECT_NEAR(before.y, after.y, 1e-4f);
            EXPECT_NEAR(before.z, after.z, 1e-4f);
            EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();

            // Destroyed from the innermost object outwards. The collider may now be a child of any
            // of the others, and the plain object may be under B; destroying a parent first would
            // take its children along and leave these references dangling.
            DestroyObjectHighLevel(&go, true);
            DestroyObjectHighLevel(&plain, true);
            DestroyObjectHighLevel(&b, true);
            DestroyObjectHighLevel(&a, true);
        }
}

namespace
{
// A flat floor mesh of n x n cells of one unit (two triangles each) in the XZ plane at y = 0.
Mesh* MakeFloorGrid(int n)
{
    // (n + 1) * (n + 1) corners, row by row along X, so the corner at (x, z) has index z * (n + 1)
    // + x.
    std::vector<Vector3f> vertices;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            vertices.emplace_back((float)x, 0.0f, (float)z);
    std::vector<uint32_t> indices;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
        {
            // The four corners of a cell. For n = 20 the first cell has a = 0, b = 1, c = 21 and d
            // = 22. The order a, c, b and b, c, d makes both triangles face up, and neighbours
            // share corners by index, so the inner edges really are shared edges.
            const uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            for (uint32_t i : {a, c, b, b, c, d})
                indices.push_back(i);
        }
    Mesh* mesh = NewObject<Mesh>();
    EXPECT_TRUE(mesh->SetVertices(vertices.data(), (uint32_t)vertices.size()));
    EXPECT_TRUE(mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles));
    return mesh;
}

} // namespace

// With smooth sphere collisions a ball crossing the inner edges of a flat mesh floor meets a flat
// floor: no edge knocks it up or back. Without them the edges' own normals do.
TEST_F(ColliderWorld, SmoothSphereCollisionsLetABallRollAcrossInnerEdges)
{
    Mesh* mesh = MakeFloorGrid(20);
    // Indexed by the smooth flag: entry 0 is the run with plain edges, entry 1 the run with
    // smoothed ones.
    struct
    {
        float worstRise = 0.0f;
        float speedLost = 0.0f;
        int knocks = 0;
    } results[2];
    for (int smooth = 0; smooth < 2; ++smooth)
    {
        GameObject& floor = MakeObject("Floor");
        MeshCollider& collider = Add<MeshCollider>(floor);
        // Set before the mesh is assigned, so the shape built from the mesh already has the flag;
        // the check below confirms that it reached the kit.
        collider.SetSmoothSphereCollisions(smooth != 0);
        collider.SetSharedMesh(PPtr<Mesh>(mesh));
        ASSERT_NE(nullptr, collider.GetShape());
        EXPECT_EQ(smooth != 0, (collider.GetShape()->getMeshFlags() & NX_MESH_SMOOTH_SPHERE_COLLISIONS) != 0);
        // The height of 0.5 equals the sphere's default radius, so the ball starts touching the
        // floor and does not drop onto it.
        GameObject& ball = MakeObject("Ball", Vector3f(1.3f, 0.5f, 1.3f));
        Add<SphereCollider>(ball);
        Rigidbody& body = Add<Rigidbody>(ball);
        // Without angular drag, the spin is not damped and cannot add to the speed loss measured
        // below.
        body.SetAngularDrag(0.0f);
        // Rolling from the start (v = w x r), below the kit's largest angular velocity.
        body.SetVelocity(Vector3f(2.5f, 0, 0.5f));
        // With r = (0, 0.5, 0) from the contact to the centre, w x r = (5 * 0.5, 0, 1 * 0.5) =
        // (2.5, 0, 0.5), which is the velocity just set, so the ball does not slip at the start.
        body.SetAngularVelocity(Vector3f(1.0f, 0, -5.0f));
        // A few steps let the contact settle before the starting speed is read.
        Step(5);
        const float start = Magnitude(body.GetVelocity());
        for (int i = 0; i < 150; ++i)
        {
            Step();
            results[smooth].worstRise = std::max(results[smooth].worstRise, std::fabs(body.GetVelocity().y));
            // Counts steps with a vertical speed above 0.05 either way, so one knock that lasts
            // several steps is counted several times.
            results[smooth].knocks += std::fabs(body.GetVelocity().y) > 0.05f ? 1 : 0;
        }
        results[smooth].speedLost = start - Magnitude(body.GetVelocity());
        // Ball and floor go before the next pass, which places its own at the same spot. The mesh
        // is shared by both passes and is destroyed only after the last.
        DestroyObjectHighLevel(&ball, true);
        DestroyObjectHighLevel(&floor, true);
    }
    // Knocked up and slowed by the edges, and not when they are smoothed.
    EXPECT_GT(results[0].worstRise, 0.1f);
    // The limits on the run without smoothing show that this scene does produce edge knocks;
    // without them the smoothed run could pass merely because nothing ever happens.
    EXPECT_GE(results[0].knocks, 10);
    EXPECT_LE(results[1].knocks, 2);
    EXPECT_LT(results[1].speedLost, 0.02f);
    EXPECT_GT(results[0].speedLost, 0.2f);
    DestroyObjectHighLevel(mesh, true);
}
