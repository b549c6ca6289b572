// The bounding box of a game object's geometry in world and in its own space: the renderer's when
// it may draw (active object, visible request; enabled does not matter), else the mesh filter's
// mesh, else nothing.
#include <gtest/gtest.h>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/GameObjectBounds.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Support/MathNear.h"
#include "Support/TestGameObjects.h"

namespace
{
Mesh* NewBoxMesh(const Vector3f& center, const Vector3f& extent)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f corners[2] = {center - extent, center + extent};
    EXPECT_TRUE(mesh->SetVertices(corners, 2));
    return mesh;
}

::testing::AssertionResult BoxIs(const AABB& box, const Vector3f& center, const Vector3f& extent)
{
    const Vector3f c = box.GetCenter(), e = box.GetExtent();
    const float tolerance = 1e-4f;
    if (std::fabs(c.x - center.x) > tolerance || std::fabs(c.y - center.y) > tolerance ||
        std::fabs(c.z - center.z) > tolerance || std::fabs(e.x - extent.x) > tolerance ||
        std::fabs(e.y - extent.y) > tolerance || std::fabs(e.z - extent.z) > tolerance)
        return ::testing::AssertionFailure() << "centre (" << c.x << ", " << c.y << ", " << c.z << ") extent ("
                                             << e.x << ", " << e.y << ", " << e.z << ")";
    return ::testing::AssertionSuccess();
}

// A game object at (10, 0, 0) scaled by 2 with a mesh filter holding the filter mesh (centre
// (0, 1, 0), extent 1) and, when asked, a mesh renderer drawing its own mesh (centre 0, extent 3).
struct BoundsScene
{
    GameObject* object = nullptr;
    MeshFilter* filter = nullptr;
    MeshRenderer* renderer = nullptr;
    Mesh* filterMesh = NewBoxMesh(Vector3f(0, 1, 0), Vector3f(1, 1, 1));
    Mesh* rendererMesh = NewBoxMesh(Vector3f(0, 0, 0), Vector3f(3, 3, 3));

    BoundsScene(bool withFilter, bool withRenderer, bool active = true)
    {
        object = NewGameObject("Bounded", active);
        GetTransform(*object)->SetLocalPosition(Vector3f(10, 0, 0));
        GetTransform(*object)->SetLocalScale(Vector3f(2, 2, 2));
        if (withFilter)
        {
            filter = NewObject<MeshFilter>();
            object->AttachComponent(*filter);
            filter->SetSharedMesh(filterMesh);
        }
        if (withRenderer)
        {
            renderer = NewObject<MeshRenderer>();
            object->AttachComponent(*renderer);
            renderer->SetSharedMesh(rendererMesh);
        }
    }
    ~BoundsScene()
    {
        DeleteGameObjectTree(object);
        DeleteObjectInternal(filterMesh);
        DeleteObjectInternal(rendererMesh);
    }
};

const AABB kGarbage(Vector3f(7, 7, 7), Vector3f(7, 7, 7));
} // namespace

TEST(GameObjectBounds, ARendererThatMayDrawGivesItsBoundsWhetherEnabledOrNot)
{
    for (bool enabled : {true, false})
    {
        BoundsScene scene(true, true);
        scene.renderer->SetEnabled(enabled);
        AABB world = kGarbage, local = kGarbage;
        EXPECT_TRUE(CalculateWorldAABB(*scene.object, world));
        EXPECT_TRUE(BoxIs(world, Vector3f(10, 0, 0), Vector3f(6, 6, 6))) << enabled;
        EXPECT_TRUE(CalculateLocalAABB(*scene.object, local));
        EXPECT_TRUE(BoxIs(local, Vector3f(0, 0, 0), Vector3f(3, 3, 3))) << enabled;
    }
}

// The transform moved after the bounds were last read (its change message marks the renderer, as
// here by hand: this program does not route transform messages): both answers follow it.
TEST(GameObjectBounds, RendererBoundsFollowTheTransform)
{
    BoundsScene scene(false, true);
    AABB world;
    ASSERT_TRUE(CalculateWorldAABB(*scene.object, world));
    GetTransform(*scene.object)->SetLocalPosition(Vector3f(0, -4, 0));
    scene.renderer->SetTransformDirty();
    ASSERT_TRUE(CalculateWorldAABB(*scene.object, world));
    EXPECT_TRUE(BoxIs(world, Vector3f(0, -4, 0), Vector3f(6, 6, 6)));
    AABB local;
    ASSERT_TRUE(CalculateLocalAABB(*scene.object, local));
    EXPECT_TRUE(BoxIs(local, Vector3f(0, 0, 0), Vector3f(3, 3, 3)));
}

// A renderer that does not want to be drawn, or sits on an inactive object, is passed over for the
// mesh filter's mesh: transformed into world space, unchanged in local space.
TEST(GameObjectBounds, WithoutADrawingRendererTheMeshFilterMeshIsUsed)
{
    struct Case
    {
        const char* name;
        bool active;
        bool visible;
    };
    for (const Case& c : {Case{"invisible renderer", true, false}, Case{"inactive object", false, true}})
    {
        BoundsScene scene(true, true, c.active);
        scene.renderer->SetVisible(c.visible);
        AABB world = kGarbage, local = kGarbage;
        EXPECT_TRUE(CalculateWorldAABB(*scene.object, world)) << c.name;
        EXPECT_TRUE(BoxIs(world, Vector3f(10, 2, 0), Vector3f(2, 2, 2))) << c.name;
        EXPECT_TRUE(CalculateLocalAABB(*scene.object, local)) << c.name;
        EXPECT_TRUE(BoxIs(local, Vector3f(0, 1, 0), Vector3f(1, 1, 1))) << c.name;
    }
}

TEST(GameObjectBounds, NothingToMeasureGivesFalseAndAZeroBox)
{
    struct Case
    {
        const char* name;
        bool filter;
        bool renderer;
        bool visible;
    };
    const Case cases[] = {{"bare object", false, false, true},
                          {"invisible renderer without filter", false, true, false},
                          {"filter without mesh", true, false, true}};
    for (const Case& c : cases)
    {
        BoundsScene scene(c.filter, c.renderer);
        if (scene.renderer != nullptr)
            scene.renderer->SetVisible(c.visible);
        if (scene.filter != nullptr)
            scene.filter->SetSharedMesh(PPtr<Mesh>());
        AABB world = kGarbage, local = kGarbage;
        EXPECT_FALSE(CalculateWorldAABB(*scene.object, world)) << c.name;
        EXPECT_TRUE(BoxIs(world, Vector3f::zero, Vector3f::zero)) << c.name;
        EXPECT_FALSE(CalculateLocalAABB(*scene.object, local)) << c.name;
        EXPECT_TRUE(BoxIs(local, Vector3f::zero, Vector3f::zero)) << c.name;
    }
}

// Only the object's own components count: a parent without geometry has no bounds even when its
// child draws, and the child's world bounds include the parent's transform.
TEST(GameObjectBounds, ChildrenAreMeasuredOnTheirOwnUnderTheirParentsTransform)
{
    BoundsScene child(true, true);
    GameObject* parent = NewGameObject("Parent");
    GetTransform(*parent)->SetLocalPosition(Vector3f(0, 0, 5));
    GetTransform(*parent)->SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));
    ASSERT_TRUE(GetTransform(*child.object)->SetParent(GetTransform(*parent), kNoNotification));
    child.renderer->SetTransformDirty();

    AABB box = kGarbage;
    EXPECT_FALSE(CalculateWorldAABB(*parent, box));
    EXPECT_TRUE(BoxIs(box, Vector3f::zero, Vector3f::zero));
    ASSERT_TRUE(CalculateWorldAABB(*child.object, box));
    // Child at local (10, 0, 0) scale 2 under scale 0.5 at (0, 0, 5): centre (5, 0, 5), extent 3.
    EXPECT_TRUE(BoxIs(box, Vector3f(5, 0, 5), Vector3f(3, 3, 3)));
    ASSERT_TRUE(CalculateLocalAABB(*child.object, box));
    EXPECT_TRUE(BoxIs(box, Vector3f(0, 0, 0), Vector3f(3, 3, 3)));

    // The child's filter mesh once its renderer stops drawing: world through both transforms.
    child.renderer->SetVisible(false);
    ASSERT_TRUE(CalculateWorldAABB(*child.object, box));
    EXPECT_TRUE(BoxIs(box, Vector3f(5, 1, 5), Vector3f(1, 1, 1)));

    GetTransform(*child.object)->SetParent(nullptr, kNoNotification);
    DeleteGameObjectTree(parent);
}
