// The renderer component over the real scene registry: its stored form through the data writer,
// a file and the asset-file manager; registration through the pending pass; the transform it draws
// with (static batches, non-uniform scale); material slots, sorting layers, property blocks and
// the material slot animation binding.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Objects/AnimationBindingTable.h"
#include "Runtime/Objects/BoundCurve.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Rendering/MaterialPropertyBinding.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Serialization/SerializationTestSupport.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Tests add renderers through Add and leave their removal to TearDown. Objects made in another way
// have to be deleted by the test itself.
class RendererComponent : public testing::Test
{
protected:
    void TearDown() override
    {
        DestroySceneObjects(objects);
        GetScene().NotifyInvisible();
        GetScene().NotifyInvisible();
    }
    SceneObject& Add(const char* name, const Vector3f& position)
    {
        objects.push_back(MakeSceneObject(name, position));
        return objects.back();
    }
    // A deque, because tests keep the references that Add returns while more objects are added.
    std::deque<SceneObject> objects;
};

// Compares each axis within an absolute 1e-4, enough for the rounding of scaled matrices at the
// small coordinates used here. A NaN on an axis makes the comparison fail.
bool NearVector(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// A mesh renderer on a game object with two material slots and every stored field off its default.
struct StoredRenderer
{
    GameObject* gameObject;
    GameObject* anchorObject;
    MeshRenderer* renderer;

    StoredRenderer()
    {
        gameObject = NewGameObject("Stored");
        anchorObject = NewGameObject("Anchor");
        renderer = NewObject<MeshRenderer>(kMemRenderer);
        gameObject->AttachComponent(*renderer);
        // The materials are given by instance ID only; no such objects exist. That is enough for
        // storing and remapping references, and it makes the IDs easy to spot in the bytes.
        renderer->SetMaterial(PPtr<Material>(9001), 0);
        renderer->SetMaterial(PPtr<Material>(9002), 1);
        renderer->SetCastShadows(false);
        renderer->SetLightmapIndexInt(3);
        renderer->SetLightmapTilingOffset(Vector4f(0.5f, 0.25f, 0.125f, 2.0f));
        renderer->SetSubsetIndex(0, 4);
        renderer->SetSubsetIndex(1, 7);
        // The same transform serves as batch root here and as probe anchor below. Tests that need
        // to tell the two apart have to use their order or their flags.
        renderer->SetStaticBatchRoot(PPtr<Transform>(GetTransform(*anchorObject)));
        renderer->SetUseLightProbes(true);
        renderer->SetLightProbeAnchor(PPtr<Transform>(GetTransform(*anchorObject)));
        renderer->SetSortingOrder(-3);
    }
    ~StoredRenderer()
    {
        DeleteGameObjectTree(gameObject);
        DeleteGameObjectTree(anchorObject);
        // Runs the pending pass after the deletion, so nothing queued by this renderer is left for
        // the next test.
        Renderer::ProcessPendingSceneUpdates();
    }
};

// The engine's asset file manager over a temporary folder (the lighting environment has no other).
struct DataFiles
{
    DataFiles() : manager(CreateAssetFileManager()) {}
    // The destructor body runs before the members are destroyed, so the manager is cleaned up
    // while the temporary folder still exists.
    ~DataFiles() { CleanupAssetFileManager(); }
    std::string Path(const std::string& name) const { return folder.Path(name); }
    AssetFileManager* manager;
    TempFolder folder;
};

// Deletes what the manager loaded from one file. Only game objects are deleted directly, since
// their components go with them; for a component's ID met later the lookup without loading gives
// null, where a loading lookup could read the object from the file again. The IDs are collected
// first, so deleting does not disturb the loop.
void DeleteLoadedObjects(DataFiles& data, const std::string& path)
{
    std::set<int32_t> loaded;
    data.manager->GetLoadedInstanceIDsAtPath(path, loaded);
    for (int32_t id : loaded)
        if (Object* object = Object::IDToPointerNoLoad(id))
            if (object->GetClassID() == ClassID_GameObject)
                DeleteGameObjectTree(static_cast<GameObject*>(object));
}
} // namespace

TEST_F(RendererComponent, TheStoredFieldsComeInOrderWithBothAlignments)
{
    StoredRenderer stored;
    // The offsets used below follow from the sizes: flags at 8, tiling at 12, slot count at 28,
    // subset count at 48, batch root at 60, probe flag at 68, anchor at 72 and the two sorting
    // values at 80. A field inserted or resized shifts all that come after it.
    const dynamic_array<uint8_t> bytes = SerializationTest::WriteObject<DirectWriter>(*stored.renderer, 0);
    // Game object 8, four bytes of flags, tiling 16, two slots 4 + 16, two subsets 4 + 8, root 8,
    // the probe flag padded to 4, the anchor 8, layer and order 2 each.
    ASSERT_EQ(bytes.size(), 84u);
    // In order: enabled, cast shadows off, receive shadows, lightmap index 3. They are single
    // bytes without padding between them.
    const uint8_t flags[4] = {1, 0, 1, 3};
    EXPECT_EQ(memcmp(bytes.data() + 8, flags, 4), 0);
    float tiling[4];
    memcpy(tiling, bytes.data() + 12, 16);
    EXPECT_EQ(tiling[3], 2.0f);
    // Five words cover the slot count and two references of two words each. The ID is the first
    // word of a reference, hence 9001 at index 1 and 9002 at index 3.
    int32_t words[5];
    memcpy(words, bytes.data() + 28, 20);
    EXPECT_EQ(words[0], 2);
    EXPECT_EQ(words[1], 9001);
    EXPECT_EQ(words[3], 9002);
    // The count 2, then the two subset indices 4 and 7 as set in the helper.
    uint32_t subsets[3];
    memcpy(subsets, bytes.data() + 48, 12);
    EXPECT_EQ(subsets[0], 2u);
    EXPECT_EQ(subsets[1], 4u);
    EXPECT_EQ(subsets[2], 7u);
    // The bool takes one byte; the three zero bytes after it bring the anchor to a multiple of
    // four.
    const uint8_t probes[4] = {1, 0, 0, 0};
    EXPECT_EQ(memcmp(bytes.data() + 68, probes, 4), 0);
    // Both sorting values are stored as 16-bit integers, and the order keeps its sign. The layer
    // was never set and is 0.
    int16_t sorting[2];
    memcpy(sorting, bytes.data() + 80, 4);
    EXPECT_EQ(sorting[0], 0);
    EXPECT_EQ(sorting[1], -3);
}

TEST_F(RendererComponent, TheReferencePassVisitsSlotsThenRootThenAnchor)
{
    struct Collect : ReferenceRemapFunctor
    {
        std::vector<int32_t> ids;
        std::vector<uint32_t> flags;
        // Records the reference and returns it unchanged, so the walk leaves the renderer as it
        // was.
        int32_t Remap(int32_t id, uint32_t f) override
        {
            ids.push_back(id);
            flags.push_back(f);
            return id;
        }
    };
    StoredRenderer stored;
    Collect collect;
    ReferenceRemapTransfer walk(0, false, &collect);
    stored.renderer->TransferEntry(walk);
    const int32_t anchor = GetTransform(*stored.anchorObject)->GetInstanceID();
    // The game object comes first, from the component base. The anchor's ID appears twice because
    // root and probe anchor share a transform, so the flags below are what tells the two apart:
    // bit 0 is set for the root and clear for the probe anchor.
    EXPECT_EQ(collect.ids, (std::vector<int32_t>{stored.gameObject->GetInstanceID(), 9001, 9002, anchor, anchor}));
    // The flags are indexed up to 4 next, so a shorter list has to stop the test here.
    ASSERT_EQ(collect.flags.size(), 5u);
    EXPECT_EQ(collect.flags[1] & 1u, 0u);
    EXPECT_EQ(collect.flags[3] & 1u, 1u); // the static batch root
    EXPECT_EQ(collect.flags[4] & 1u, 0u);
}

TEST_F(RendererComponent, AMeshRendererReadsBackThroughTheAssetFileManagerInEveryForm)
{
    StoredRenderer stored;
    // Counts the written forms, so the four files are named renderer0 to renderer3.
    int file = 0;
    // Byte order and type trees are combined freely. Without trees the reader has no description
    // of the fields in the file and depends on the built-in layout matching exactly.
    for (const bool bigEndian : {false, true})
        for (const bool typeTrees : {true, false})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (typeTrees ? " trees" : " no trees"));
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            options.typeTrees = typeTrees;
            SerializedFileWriter writer(options);
            // Gives each instance ID its path ID within this same file. The mapping has to be
            // complete before the objects are added, because their references are written through
            // it.
            writer.MapReference(stored.gameObject->GetInstanceID(), 0, 1);
            writer.MapReference(GetTransform(*stored.gameObject)->GetInstanceID(), 0, 2);
            writer.MapReference(stored.renderer->GetInstanceID(), 0, 3);
            // Path IDs 4, 10 and 11 are mapped but no object is written for them. The references
            // to them are compared by ID below and never followed.
            writer.MapReference(GetTransform(*stored.anchorObject)->GetInstanceID(), 0, 4);
            writer.MapReference(9001, 0, 10);
            writer.MapReference(9002, 0, 11);
            ASSERT_TRUE(writer.AddObject(1, ClassID_GameObject, *stored.gameObject));
            ASSERT_TRUE(writer.AddObject(2, ClassID_Transform, *GetTransform(*stored.gameObject)));
            ASSERT_TRUE(writer.AddObject(3, ClassID_MeshRenderer, *stored.renderer));
            DataFiles data;
            const std::string path = data.Path("renderer" + std::to_string(file++));
            ASSERT_TRUE(writer.WriteToFile(path));

            auto idOf = [&](int32_t pathID) { return data.manager->GetInstanceIDFromPathAndFileID(path, pathID); };
            // The renderer is read from the file by this lookup. The dynamic cast also checks that
            // the right class was produced for it.
            MeshRenderer* loaded = dynamic_cast<MeshRenderer*>(Object::IDToPointer(idOf(3)));
            ASSERT_NE(loaded, nullptr);
            ASSERT_EQ(loaded->GetMaterialCount(), 2);
            // Instance IDs are given out by the manager on loading, so the expected value is path
            // ID 10 translated through the same manager, not 9001.
            EXPECT_EQ(loaded->GetMaterial(0).GetInstanceID(), idOf(10));
            EXPECT_EQ(loaded->GetMaterial(1).GetInstanceID(), idOf(11));
            EXPECT_TRUE(loaded->GetEnabled());
            EXPECT_FALSE(loaded->GetCastShadows());
            EXPECT_TRUE(loaded->GetReceiveShadows());
            EXPECT_EQ(loaded->GetLightmapIndex(), 3);
            EXPECT_EQ(loaded->GetLightmapTilingOffset(), Vector4f(0.5f, 0.25f, 0.125f, 2.0f));
            EXPECT_EQ(loaded->GetSubsetIndex(0), 4);
            EXPECT_EQ(loaded->GetSubsetIndex(1), 7);
            EXPECT_EQ(loaded->GetStaticBatchRoot().GetInstanceID(), idOf(4));
            EXPECT_TRUE(loaded->GetUseLightProbes());
            EXPECT_EQ(loaded->GetLightProbeAnchor().GetInstanceID(), idOf(4));
            // The stored sorting order and the copy used for drawing are separate values; a load
            // that filled only the first would draw in the wrong order.
            EXPECT_EQ(loaded->GetSortingOrderValue(), -3);
            EXPECT_EQ(loaded->GetSortingOrder(), -3); // the render loops' copy follows the load
            // Game objects of an asset file are never active: the renderer stays out of the scene.
            GameObject* loadedObject = loaded->GetGameObjectPtr();
            ASSERT_NE(loadedObject, nullptr);
            EXPECT_EQ(loadedObject->GetInstanceID(), idOf(1));
            EXPECT_FALSE(loadedObject->IsActive());
            EXPECT_FALSE(loaded->IsPendingSceneUpdate());
            // Running the pass shows that the renderer was not queued in some way the flag above
            // does not tell.
            Renderer::ProcessPendingSceneUpdates();
            EXPECT_FALSE(loaded->IsInScene());
            // The loaded objects go while the manager that knows their IDs still exists; data is
            // destroyed at the end of this round.
            DeleteLoadedObjects(data, path);
            Renderer::ProcessPendingSceneUpdates();
        }
}

// The mesh filter hears of a renderer added beside it and hands over its mesh (a renderer read from
// a file gets it from the filter's post-load step, which the culling pixel tests load a level for).
TEST_F(RendererComponent, AMeshRendererAddedAfterItsMeshFilterTakesTheFilterMesh)
{
    GameObject* gameObject = NewGameObject("Filtered");
    Mesh* mesh = NewObject<Mesh>();
    Mesh* other = NewObject<Mesh>();
    MeshFilter* filter = NewObject<MeshFilter>();
    gameObject->AttachComponent(*filter);
    // The mesh is set while no renderer exists, so the renderer can only get it at the moment it
    // is attached.
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
    gameObject->AttachComponent(*renderer);
    EXPECT_EQ(renderer->GetSharedMesh(), PPtr<Mesh>(mesh));
    // From then on a change of the filter's mesh is passed on at once, without a new attach.
    filter->SetSharedMesh(PPtr<Mesh>(other));
    EXPECT_EQ(renderer->GetSharedMesh(), PPtr<Mesh>(other));
    DeleteGameObjectTree(gameObject);
    Renderer::ProcessPendingSceneUpdates();
    // The meshes are deleted last, when neither the filter nor the renderer refers to them any
    // more.
    DeleteObjectInternal(mesh);
    DeleteObjectInternal(other);
}

TEST_F(RendererComponent, RegistrationGoesThroughThePendingPassAndFollowsActivity)
{
    // Add already returns a renderer that is in the scene, so the test can begin with its removal.
    SceneObject& a = Add("A", Vector3f(0, 0, -5));
    ASSERT_TRUE(a.renderer->IsInScene());
    // Deactivation leaves at once; activation waits for the pass.
    a.gameObject->SetActive(false);
    EXPECT_FALSE(a.renderer->IsInScene());
    EXPECT_FALSE(a.renderer->IsPendingSceneUpdate());
    a.gameObject->SetActive(true);
    EXPECT_FALSE(a.renderer->IsInScene());
    EXPECT_TRUE(a.renderer->IsPendingSceneUpdate());
    // Until this pass runs, a cull would not find the renderer again although its game object is
    // active. Code that activates and draws in one step has to run the pass in between.
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(a.renderer->IsInScene());

    // The subclass's wish: off removes at once, on needs the pass.
    a.renderer->SetVisible(false);
    // Visibility and activity are separate conditions: the game object stays active here, and the
    // renderer leaves the scene all the same.
    EXPECT_FALSE(a.renderer->IsInScene());
    a.renderer->SetVisible(true);
    EXPECT_FALSE(a.renderer->IsInScene());
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(a.renderer->IsInScene());
}

TEST_F(RendererComponent, DisablingAVisibleRendererSendsTheMessageAndTwoEvents)
{
    struct Listener
    {
        // The callback is a plain function with a user pointer, so the list to fill is passed
        // through that pointer as an untyped address.
        static void OnEvent(void* userData, Object*, int32_t type) { static_cast<std::vector<int32_t>*>(userData)->push_back(type); }
    };
    SceneObject& a = Add("A", Vector3f(0, 0, -5));
    std::vector<int32_t> events;
    a.renderer->AddEvent(&Listener::OnEvent, &events);
    // Called directly in place of a cull that finds the renderer, which gives the single event 0
    // and the message visible:A.
    a.renderer->RendererBecameVisible();
    EXPECT_TRUE(a.renderer->IsVisibleInScene());
    a.renderer->SetEnabled(false);
    EXPECT_FALSE(a.renderer->IsVisibleInScene());
    // Event 1 arrives twice when the visible renderer is disabled, while the receiver's log holds
    // the invisible message only once. Listeners have to accept the repeated event.
    EXPECT_EQ(events, (std::vector<int32_t>{0, 1, 1}));
    EXPECT_EQ(VisibilityReceiver::Log(), (std::vector<std::string>{"visible:A", "invisible:A"}));
    // Removal needs the same function and pointer as the registration. It must happen here,
    // because events ends with the test body while the renderer lives until TearDown, which could
    // still send an event.
    a.renderer->RemoveEvent(&Listener::OnEvent, &events);
    // The log is shared between tests and this fixture does not clear it.
    VisibilityReceiver::Log().clear();
}

TEST_F(RendererComponent, AStaticBatchWithoutARootDrawsWithTheIdentityTransform)
{
    SceneObject& a = Add("A", Vector3f(3, 4, 5));
    // Looked up before any subset is set, so that the renderer's choice can be compared with it by
    // address.
    Transform* identity = Renderer::GetIdentityTransform();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->GetGameObject().GetHideFlags(), 13);
    EXPECT_EQ(a.renderer->GetRenderTransform(), GetTransform(*a.gameObject));

    // A subset index is what marks the renderer as part of a static batch. Its vertices are then
    // taken as already placed, so its own transform no longer counts.
    a.renderer->SetSubsetIndex(0, 2);
    EXPECT_EQ(a.renderer->GetRenderTransform(), identity);
    AABB world;
    a.renderer->GetWorldAABB(world);
    // The object still stands at (3, 4, 5), yet the bounds are centred on the origin, as the
    // identity transform places them.
    EXPECT_EQ(world.GetCenter(), Vector3f::zero);
    EXPECT_EQ(GetScene().GetBounds()[a.renderer->GetSceneHandle()].GetCenter(), Vector3f(3, 4, 5)); // until refreshed

    GameObject* root = NewGameObject("Root");
    GetTransform(*root)->SetPosition(Vector3f(0, 1, 0));
    a.renderer->SetStaticBatchRoot(PPtr<Transform>(GetTransform(*root)));
    EXPECT_EQ(a.renderer->GetRenderTransform(), GetTransform(*root));
    a.renderer->GetWorldAABB(world);
    // The root's position replaces the object's own; the two are not added together.
    EXPECT_EQ(world.GetCenter(), Vector3f(0, 1, 0));
    // With no subsets the root is ignored.
    a.renderer->ClearSubsetIndices();
    a.renderer->GetWorldAABB(world);
    EXPECT_EQ(world.GetCenter(), Vector3f(3, 4, 5));
    DeleteGameObjectTree(root);
}

// Follows a renderer through three changes: non-uniform scale, new local bounds under the same
// scale, and uniform scale. The world bounds must be right in each case, whether the scale sits in
// the bounds or in the matrix.
TEST_F(RendererComponent, NonUniformScaleMovesIntoTheLocalBounds)
{
    SceneObject& a = Add("A", Vector3f(1, 2, -10));
    a.renderer->SetLocalBounds(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)));
    GetTransform(*a.gameObject)->SetLocalScale(Vector3f(2, 3, 4));
    AABB world, local;
    a.renderer->GetWorldAABB(world);
    a.renderer->GetLocalAABB(local);
    // Tested as a bit because the type may carry others; for uniform scale below the whole value
    // is compared.
    EXPECT_EQ(a.renderer->GetTransformType() & kNonUniformScale, kNonUniformScale);
    // The local centre (0, 1, 0) scaled by (2, 3, 4) is (0, 3, 0); added to the position (1, 2,
    // -10) it gives (1, 5, -10). The unit extents become (2, 3, 4).
    EXPECT_TRUE(NearVector(world.GetCenter(), Vector3f(1, 5, -10)));
    EXPECT_TRUE(NearVector(world.GetExtent(), Vector3f(2, 3, 4)));
    // The matrix drawn with holds no scale; the local bounds carry it.
    EXPECT_TRUE(NearVector(a.renderer->GetWorldMatrix().GetAxisX(), Vector3f(1, 0, 0)));
    EXPECT_TRUE(NearVector(a.renderer->GetWorldMatrix().GetAxisY(), Vector3f(0, 1, 0)));
    // These bounds are already scaled, (0, 1, 0) to (0, 3, 0), so combining them with an unscaled
    // matrix gives the world bounds. Scaling them once more would count the scale twice.
    EXPECT_TRUE(NearVector(local.GetCenter(), Vector3f(0, 3, 0)));
    EXPECT_TRUE(NearVector(local.GetExtent(), Vector3f(2, 3, 4)));
    EXPECT_EQ(a.renderer->GetInverseScale(), 1.0f);

    // A bounds-only change keeps the scale in the world bounds.
    a.renderer->SetLocalBounds(AABB(Vector3f(0, 0, 1), Vector3f(1, 1, 1)));
    a.renderer->GetWorldAABB(world);
    // The new centre (0, 0, 1) is scaled to (0, 0, 4), which moves z from -10 to -6.
    EXPECT_TRUE(NearVector(world.GetCenter(), Vector3f(1, 2, -6)));
    EXPECT_TRUE(NearVector(world.GetExtent(), Vector3f(2, 3, 4)));

    // Uniform scale stays in the matrix, with its inverse kept.
    GetTransform(*a.gameObject)->SetLocalScale(Vector3f(2, 2, 2));
    a.renderer->GetWorldAABB(world);
    EXPECT_EQ(a.renderer->GetTransformType(), kUniformScale);
    // The inverse is 1 / 2. In the non-uniform case it was 1, since that matrix holds no scale to
    // undo.
    EXPECT_FLOAT_EQ(a.renderer->GetInverseScale(), 0.5f);
    EXPECT_TRUE(NearVector(world.GetExtent(), Vector3f(2, 2, 2)));
}

TEST_F(RendererComponent, MaterialSlotsSubsetsAndInstances)
{
    SceneObject& a = Add("A", Vector3f(0, 0, -5));
    Material* shared = NewObject<Material>();
    shared->SetName("Shared");
    a.renderer->SetMaterialCount(2);
    a.renderer->SetMaterial(PPtr<Material>(shared), 0);
    EXPECT_EQ(a.renderer->GetMaterialCount(), 2);
    // The capacity is exactly the count, so the slots are held without room to spare.
    EXPECT_EQ(a.renderer->GetMaterialArray().capacity(), 2u);
    // Reading past the list gives a null reference and does not add a slot.
    EXPECT_EQ(a.renderer->GetMaterial(5), PPtr<Material>());

    // The subsets follow the slot count once there are any.
    a.renderer->SetSubsetIndex(1, 6);
    // Setting index 1 created entries for both slots.
    EXPECT_EQ(a.renderer->GetSubsetIndices().size(), 2u);
    a.renderer->SetMaterialCount(3);
    // The slot added by growing gets its own index, 2, as its subset, while the 6 set earlier
    // stays.
    EXPECT_EQ(a.renderer->GetSubsetIndex(2), 2);
    EXPECT_EQ(a.renderer->GetSubsetIndex(1), 6);
    a.renderer->SetMaterialCount(1);
    // Shrinking cuts the subsets with the slots; otherwise the stale 6 would return when the list
    // grows again.
    EXPECT_EQ(a.renderer->GetSubsetIndices().size(), 1u);
    a.renderer->ClearSubsetIndices();
    // With no subsets stored, a slot draws the mesh part of its own number, and that holds even
    // past the slot count.
    EXPECT_EQ(a.renderer->GetSubsetIndex(4), 4);

    // The renderer's own copy replaces the shared one in its slot and stays the same afterwards.
    Material* own = a.renderer->GetMaterialInstance(0, true);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_EQ(std::string(own->GetName()), std::string(shared->GetName()) + " (Instance)");
    // The slot itself now refers to the copy, so changes made through it no longer touch the
    // shared material.
    EXPECT_EQ(a.renderer->GetMaterial(0), PPtr<Material>(own));
    // A second call must not copy the copy.
    EXPECT_EQ(a.renderer->GetMaterialInstance(0, true), own);
    // An index past the list would take a copy of the default material; without one nothing
    // changes.
    Material* third = a.renderer->GetMaterialInstance(2, true);
    // Whether a default material exists depends on the resources the test environment has loaded,
    // so both outcomes are described.
    if (Material::GetDefaultDiffuseMaterial() == nullptr)
    {
        EXPECT_EQ(third, nullptr);
        EXPECT_EQ(a.renderer->GetMaterialCount(), 1);
    }
    else
    {
        // The list grew from 1 to 3 to make room for index 2.
        EXPECT_EQ(a.renderer->GetMaterialCount(), 3);
        EXPECT_EQ(a.renderer->GetMaterial(2), PPtr<Material>(third));
    }
    EXPECT_EQ(a.renderer->GetMaterialInstance(-1, true), nullptr);

    a.renderer->SmartReset();
    // The reset leaves one empty slot, not an empty list.
    EXPECT_EQ(a.renderer->GetMaterialCount(), 1);
    EXPECT_EQ(a.renderer->GetMaterial(0), PPtr<Material>());
    // Resetting the renderer only dropped its reference. The copy is an object of its own and has
    // to be destroyed like the others.
    DestroyObjectHighLevel(own);
    DestroyObjectHighLevel(third);
    DestroyObjectHighLevel(shared);
}

TEST_F(RendererComponent, SortingLayersCountFromTheDefaultLayer)
{
    TagManager* tags = NewObject<TagManager>();
    // The middle number is the user ID the cases below look for. The list runs from back to front,
    // with the default layer in the middle so that values on both sides of it occur.
    tags->GetSortingLayers() = {{"Back", 7, 70}, {"Default", 0, 0}, {"Front", 9, 90}};
    // Finds the default layer at index 1. Sorting values are counted from there: Front is 2 - 1 =
    // 1 and Back is 0 - 1 = -1.
    tags->UpdateDefaultSortingLayerIndex();
    SetManagerPtrInContext(ManagerContext::kTagManager, tags);
    SceneObject& a = Add("A", Vector3f(0, 0, -5));
    Renderer& r = *a.renderer;

    struct Case
    {
        const char* name;
        int16_t value;
        uint32_t userID;
    } cases[] = {{"Front", 1, 9}, {"Back", -1, 7}, {"Default", 0, 0}, {"Missing", 0, 0}, {"Fron", 0, 0}};
    // An unknown name falls back to the default layer. Fron checks that names are compared in
    // full, since it is only the beginning of Front.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        r.SetSortingLayerName(c.name);
        EXPECT_EQ(r.GetSortingLayerValue(), c.value);
        // The stored value and the one used for drawing have to move together.
        EXPECT_EQ(r.GetSortingLayer(), c.value);
        EXPECT_EQ(r.GetSortingLayerUserID(), c.userID);
        // The default layer reports an empty name, not Default.
        EXPECT_EQ(r.GetSortingLayerName(), c.value == 0 ? std::string() : std::string(c.name));
        // Goes back to the default layer first, so the next line has to reach the value through
        // the user ID and cannot pass on what the name set before.
        r.SetSortingLayerUserID(0);
        r.SetSortingLayerUserID(c.userID);
        EXPECT_EQ(r.GetSortingLayerValue(), c.value);
    }
    r.SetSortingOrder(12);
    EXPECT_EQ(r.GetSortingOrder(), 12);
    EXPECT_EQ(r.GetSortingOrderValue(), 12);

    // The slot is cleared before the tag manager is destroyed, because the renderer lives on until
    // TearDown.
    SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
    DestroyObjectHighLevel(tags);
}

TEST_F(RendererComponent, PropertyBlocksAreCopiedAndHashed)
{
    SceneObject& a = Add("A", Vector3f(0, 0, -5));
    MaterialPropertyBlock block;
    block.ReplaceFloat(FastPropertyName("_Cutoff"), 0.5f);
    a.renderer->SetPropertyBlock(block);
    ASSERT_NE(a.renderer->GetCustomProperties(), nullptr);
    // The renderer holds its own copy, so the caller may change or drop its block afterwards.
    EXPECT_NE(a.renderer->GetCustomProperties(), &block);
    const uint32_t hash = a.renderer->GetCustomPropertiesHash();
    // A hash of 0 goes with having no properties, as the check after the clearing shows, so a
    // filled block must not give 0.
    EXPECT_NE(hash, 0u);
    MaterialPropertyBlock out;
    a.renderer->GetPropertyBlock(out);
    ASSERT_NE(out.FindFloat(FastPropertyName("_Cutoff")), nullptr);
    EXPECT_EQ(*out.FindFloat(FastPropertyName("_Cutoff")), 0.5f);

    a.renderer->ClearPropertyBlock();
    EXPECT_EQ(a.renderer->GetCustomProperties(), nullptr);
    EXPECT_EQ(a.renderer->GetCustomPropertiesHash(), 0u);
    // out still holds _Cutoff from the first read. Finding it empty shows that reading from a
    // renderer without a block clears the target.
    a.renderer->GetPropertyBlock(out);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(RendererComponent, TheSlotBindingSitsBesideThePropertyBinding)
{
    IAnimationBinding* slots = AnimationBindingTable::GetCustomBinding(MaterialSlotBinding::kCustomType);
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(AnimationBindingTable::GetCustomBindingClassID(21), ClassID_Renderer);
    EXPECT_NE(AnimationBindingTable::GetCustomBinding(MaterialPropertyBinding::kCustomType), nullptr);

    // slot is compared only when binds is true. The refused cases cover a path asked for as a
    // number instead of a reference, a negative index, no digits, an unclosed bracket, an index
    // too large for 32 bits, a path of another binding and an empty path.
    struct Case
    {
        const char* path;
        bool pptr;
        bool binds;
        uint32_t slot;
    } cases[] = {
        {"m_Materials.Array.data[1]", true, true, 1},
        {"m_Materials.Array.data[12]", true, true, 12},
        {"m_Materials.Array.data[1]", false, false, 0},
        {"m_Materials.Array.data[-1]", true, false, 0},
        {"m_Materials.Array.data[x]", true, false, 0},
        {"m_Materials.Array.data[", true, false, 0},
        {"m_Materials.Array.data[99999999999]", true, false, 0},
        {"material._Color.r", true, false, 0},
        {"", true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        GenericBinding binding;
        EXPECT_EQ(slots->GenerateBinding(c.path, c.pptr, binding), c.binds);
        if (c.binds)
        {
            EXPECT_EQ(binding.attribute, c.slot);
        }
    }

    SceneObject& a = Add("A", Vector3f(0, 0, -5));
    a.renderer->SetMaterialCount(2);
    // An ID without a material behind it is enough, because the binding reads and writes
    // references without following them.
    a.renderer->SetMaterial(PPtr<Material>(4242), 1);
    GenericBinding binding;
    ASSERT_TRUE(slots->GenerateBinding("m_Materials.Array.data[1]", true, binding));
    // Puts together by hand what the binding calls need: the target, the binding itself, and the
    // attribute that BindValue writes.
    BoundCurve bound;
    bound.targetObject = a.renderer;
    bound.customBinding = slots;
    // The return value names the class of the animated reference, and the slot index goes into
    // bound.attribute for the reads and writes that follow.
    EXPECT_EQ(slots->BindValue(*a.renderer, binding, bound.attribute), ClassID_Material);
    EXPECT_EQ(slots->GetPPtrValue(bound), 4242);
    slots->SetPPtrValue(bound, 4343);
    EXPECT_EQ(a.renderer->GetMaterial(1).GetInstanceID(), 4343);
    // A slot holds a reference and no number, so a float read gives 0 and not some part of the ID.
    EXPECT_EQ(slots->GetFloatValue(bound), 0.0f);
    // A slot past the list reads null and ignores writes.
    bound.attribute = 2;
    EXPECT_EQ(slots->GetPPtrValue(bound), 0);
    slots->SetPPtrValue(bound, 77);
    // The write to slot 2 must not grow the list; an animation made for more slots would otherwise
    // add materials to the renderer.
    EXPECT_EQ(a.renderer->GetMaterialCount(), 2);
}

TEST(PipelineComponent, IsABareComponent)
{
    // Made by class ID through the object factory, which shows that the class is registered and
    // can be created without its own test fixture.
    Object* produced = Object::Produce(ClassID_Pipeline, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(produced, nullptr);
    EXPECT_EQ(produced->GetClassID(), ClassID_Pipeline);
    TypeTree tree;
    // The builder runs the same transfer function that loading and saving use and records the
    // fields it meets.
    TypeTreeBuilder builder(tree, 0);
    produced->TransferEntry(builder);
    EXPECT_EQ(tree.m_Type, "Pipeline");
    // The single child is the game object reference, so the class stores no fields of its own. A
    // field added to it would change the stored form and fail here.
    ASSERT_EQ(tree.m_Children.size(), 1u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_GameObject");
    // The component was never attached to a game object, so nothing else would delete it.
    DeleteObjectInternal(produced);
}
