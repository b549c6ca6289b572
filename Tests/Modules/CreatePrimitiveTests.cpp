/*
 * Creates each primitive shape and checks its name, component order, mesh, collider and material,
 * then the refusal of unknown shape values. The shapes get their meshes from the global built-in
 * resource manager, so a helper object fills it with small stand-alone meshes first and empties it
 * afterwards. The default diffuse material is shared by all shapes and outlives each of them, so
 * tests that cause it to be made also delete it. The last two tests cover the parts the shapes
 * rest on: remaking that material after its destruction, and the mesh filter passing its mesh to
 * the renderer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/CreatePrimitive.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Two opposite corners are enough to give the mesh its bounds. Center (0, 1, 0) with extent (1, 2,
// 3) gives the vertices (-1, -1, -3) and (1, 3, 3).
Mesh* NewMesh(const char* name, const Vector3f& center, const Vector3f& extent)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName(name);
    const Vector3f corners[2] = {center - extent, center + extent};
    mesh->SetVertices(corners, 2);
    return mesh;
}

// The built-in meshes as the resource file would give them; the capsule's row has no object.
class BuiltinMeshes
{
public:
    // The rows go into the global manager, so an instance must be alive while CreatePrimitive runs
    // if the shapes are to find their meshes.
    BuiltinMeshes()
    {
        cube = Add("Cube.fbx", Vector3f(0, 1, 0), Vector3f(1, 2, 3));
        sphere = Add("New-Sphere.fbx", Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        cylinder = Add("New-Cylinder.fbx", Vector3f(0, 0, 0), Vector3f(0.5f, 1, 0.5f));
        plane = Add("New-Plane.fbx", Vector3f(0, 0, 0), Vector3f(5, 0, 5));
        quad = Add("Quad.fbx", Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0));
        GetBuiltinResourceManager().RegisterResource("New-Capsule.fbx", ClassID_Mesh, 10208, 0);
    }
    // The rows go first, so that none is left naming a deleted mesh.
    ~BuiltinMeshes()
    {
        GetBuiltinResourceManager().ClearResources();
        for (Mesh* mesh : {cube, sphere, cylinder, plane, quad})
            DeleteObjectInternal(mesh);
    }
    Mesh* cube;
    Mesh* sphere;
    Mesh* cylinder;
    Mesh* plane;
    Mesh* quad;

private:
    // The third argument is 0 for each of these rows; lookups ask by class and name, so the rows
    // stay distinct.
    Mesh* Add(const char* name, const Vector3f& center, const Vector3f& extent)
    {
        Mesh* mesh = NewMesh(name, center, extent);
        GetBuiltinResourceManager().RegisterResource(name, ClassID_Mesh, 0, mesh->GetInstanceID());
        return mesh;
    }
};

// The returned count is what matters here; the list of objects is dropped.
int32_t CountGameObjects()
{
    dynamic_array<Object*> all;
    return Object::FindObjectsOfType(ClassID_GameObject, &all, false);
}
}

TEST(CreatePrimitive, EachShapeGetsItsMeshColliderAndDefaultMaterial)
{
    BuiltinMeshes meshes;
    struct Case
    {
        int32_t type;
        const char* name;
        int32_t colliderClass;
        Mesh* mesh;
    };
    const Case cases[] = {
        {kPrimitiveSphere, "Sphere", ClassID_SphereCollider, meshes.sphere},
        {kPrimitiveCapsule, "Capsule", ClassID_CapsuleCollider, nullptr},
        {kPrimitiveCylinder, "Cylinder", ClassID_CapsuleCollider, meshes.cylinder},
        {kPrimitiveCube, "Cube", ClassID_BoxCollider, meshes.cube},
        {kPrimitivePlane, "Plane", ClassID_MeshCollider, meshes.plane},
        {kPrimitiveQuad, "Quad", ClassID_MeshCollider, meshes.quad},
    };
    // Holds the material of the previous shape, so that each later shape can be checked to share
    // it. It stays null until the first shape is done.
    Material* material = nullptr;
    for (const Case& c : cases)
    {
        // Has to exist before CreatePrimitive, since a missing mesh is reported during that call.
        LogCapture capture(LogCapture::kQuietConsole);
        GameObject* primitive = CreatePrimitive(c.type);
        ASSERT_NE(nullptr, primitive) << c.name;
        EXPECT_STREQ(c.name, primitive->GetName());
        EXPECT_TRUE(primitive->IsActive()) << c.name;
        EXPECT_EQ(0, primitive->GetHideFlags()) << c.name;

        // Transform first, as the mesh filter's requirement.
        ASSERT_EQ(4, primitive->GetComponentCount()) << c.name;
        // The casts below rely on this order: filter at 1, collider at 2, renderer at 3. The count
        // of four is asserted first so that no index is out of range.
        const int32_t order[] = {ClassID_Transform, ClassID_MeshFilter, c.colliderClass, ClassID_MeshRenderer};
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(order[i], primitive->GetComponentPtrAtIndex(i)->GetClassID()) << c.name << " " << i;

        MeshFilter* filter = static_cast<MeshFilter*>(primitive->GetComponentPtrAtIndex(1));
        MeshRenderer* renderer = static_cast<MeshRenderer*>(primitive->GetComponentPtrAtIndex(3));
        // Comparing as PPtr also covers the capsule, whose expected mesh is null and whose filter
        // must hold an empty reference.
        EXPECT_EQ(PPtr<Mesh>(c.mesh), filter->GetSharedMesh()) << c.name;
        EXPECT_EQ(filter->GetSharedMesh(), renderer->GetSharedMesh()) << c.name;
        // A missing built-in mesh leaves the filter empty and says so.
        EXPECT_EQ(c.mesh == nullptr ? 1 : 0,
                  capture.Count("The resource New-Capsule.fbx could not be loaded from the resource file!"))
            << c.name;

        ASSERT_EQ(1, renderer->GetMaterialCount()) << c.name;
        Material* shared = renderer->GetMaterial(0).Get();
        ASSERT_NE(nullptr, shared) << c.name;
        EXPECT_EQ(shared, Material::GetDefaultDiffuseMaterial());
        EXPECT_EQ(13, shared->GetHideFlags());
        if (material != nullptr)
        {
            EXPECT_EQ(material, shared) << c.name;
        }
        material = shared;

        Component* collider = primitive->GetComponentPtrAtIndex(2);
        switch (c.type)
        {
            case kPrimitiveSphere:
                // Its defaults already match the mesh.
                EXPECT_EQ(Vector3f::zero, static_cast<SphereCollider*>(collider)->GetCenter());
                EXPECT_EQ(0.5f, static_cast<SphereCollider*>(collider)->GetRadius());
                break;
            case kPrimitiveCapsule:
            case kPrimitiveCylinder:
                // A cylinder gets a capsule too, two units high.
                EXPECT_EQ(2.0f, static_cast<CapsuleCollider*>(collider)->GetHeight()) << c.name;
                EXPECT_EQ(0.5f, static_cast<CapsuleCollider*>(collider)->GetRadius()) << c.name;
                break;
            case kPrimitiveCube:
                // Measured from the mesh assigned after the collider was added.
                EXPECT_EQ(Vector3f(0, 1, 0), static_cast<BoxCollider*>(collider)->GetCenter());
                // The size is twice the extent of the cube mesh: (1, 2, 3) becomes (2, 4, 6).
                // Neither this nor the center fits a unit cube at the origin, so values not taken
                // from the mesh would show.
                EXPECT_EQ(Vector3f(2, 4, 6), static_cast<BoxCollider*>(collider)->GetSize());
                break;
            // The plane and the quad, whose mesh colliders refer to the same mesh as the filter.
            default:
                EXPECT_EQ(PPtr<Mesh>(c.mesh), static_cast<MeshCollider*>(collider)->GetSharedMesh()) << c.name;
                break;
        }
        // The shared material survives this; the next round compares its own material with it.
        DeleteGameObjectTree(primitive);
    }
    // The shared material lives as long as the engine; this test program ends before that.
    DeleteObjectInternal(material);
}

TEST(CreatePrimitive, ValuesOutsideTheTableCreateNothing)
{
    // A null result alone would not show that a half-built object was left behind, so the game
    // objects are counted before and after.
    const int32_t before = CountGameObjects();
    for (int32_t type : {-1, 6, 1000})
        EXPECT_EQ(nullptr, CreatePrimitive(type)) << type;
    EXPECT_EQ(before, CountGameObjects());
}

TEST(CreatePrimitive, DestroyedDefaultMaterialIsMadeAgain)
{
    Material* first = Material::GetDefaultDiffuseMaterial();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, Material::GetDefaultDiffuseMaterial());
    // Read while the object is alive. IDs are compared rather than pointers because the new
    // material may be allocated at the old address.
    const int32_t firstID = first->GetInstanceID();
    DeleteObjectInternal(first);
    Material* second = Material::GetDefaultDiffuseMaterial();
    ASSERT_NE(nullptr, second);
    EXPECT_NE(firstID, second->GetInstanceID());
    EXPECT_EQ(13, second->GetHideFlags());
    DeleteObjectInternal(second);
}

TEST(CreatePrimitive, MeshFilterHandsItsMeshToTheRenderer)
{
    GameObject* gameObject = NewGameObject("Filtered");
    MeshFilter* filter = NewObject<MeshFilter>();
    gameObject->AttachComponent(*filter);
    Mesh* mesh = NewMesh("m", Vector3f::zero, Vector3f::one);
    // No renderer yet: only stored.
    filter->SetSharedMesh(mesh);
    EXPECT_EQ(PPtr<Mesh>(mesh), filter->GetSharedMesh());
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    gameObject->AttachComponent(*renderer);
    // The renderer was attached after the first call, so the mesh is set again, and the same mesh
    // must still be handed on.
    filter->SetSharedMesh(mesh);
    EXPECT_EQ(PPtr<Mesh>(mesh), renderer->GetSharedMesh());
    // An empty reference is handed on too, which clears the renderer's mesh.
    filter->SetSharedMesh(PPtr<Mesh>());
    EXPECT_TRUE(renderer->GetSharedMesh().IsNull());
    // The game object only refers to the mesh, so the mesh is deleted separately and after it.
    DeleteGameObjectTree(gameObject);
    DeleteObjectInternal(mesh);
}
