// A mesh filter and a mesh renderer in a level written by the data writer: loaded as a level through
// the preload manager (read on the loading thread, woken on the main thread), the filter hands its
// mesh to the renderer, and the unused-asset sweep a level change runs keeps the filter's mesh and
// the renderer's material while an unreferenced mesh of the same file goes.
#include <gtest/gtest.h>

#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Path IDs: game object, transform, filter, renderer, then the used mesh, its material and a
// mesh nothing references.
enum : int32_t
{
    // Unlisted enumerators count up from the one before, so the scene objects get 1 to 4 and the
    // two meshes and the material get 20 to 22.
    kGameObjectPathID = 1,
    kTransformPathID,
    kFilterPathID,
    kRendererPathID,
    kMeshPathID = 20,
    kMaterialPathID,
    kStrayMeshPathID,
};

// The caller owns the mesh and has to delete it. A failed setter is recorded by EXPECT_TRUE but
// does not stop the function. The corners span a box centred on (0.5, 0.5, 0), away from the
// origin, so zero bounds could not pass for it.
Mesh* MakeTriangle(const char* name)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetName(name);
    const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    EXPECT_TRUE(mesh->SetVertices(corners, 3));
    const uint32_t indices[3] = {0, 1, 2};
    EXPECT_TRUE(mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles));
    return mesh;
}

// Builds the objects live, writes them and destroys them again, so that what the test finds later
// can only come from the file. Returns false if adding an object or writing the file failed.
bool WriteMeshFilterLevel(const std::string& path)
{
    Mesh* mesh = MakeTriangle("Used");
    Mesh* stray = MakeTriangle("Stray");
    Material* material = NewObject<Material>();
    GameObject* gameObject = NewGameObject("Shown");
    MeshFilter* filter = NewObject<MeshFilter>();
    MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
    gameObject->AttachComponent(*filter);
    gameObject->AttachComponent(*renderer);
    filter->SetSharedMesh(mesh);
    renderer->SetMaterial(PPtr<Material>(material), 0);

    SerializedFileWriter writer;
    // All seven objects are mapped before the first is added, because they refer to objects added
    // after them: the game object comes before its components, and the filter before its mesh.
    writer.MapReference(gameObject->GetInstanceID(), 0, kGameObjectPathID);
    writer.MapReference(GetTransform(*gameObject)->GetInstanceID(), 0, kTransformPathID);
    writer.MapReference(filter->GetInstanceID(), 0, kFilterPathID);
    writer.MapReference(renderer->GetInstanceID(), 0, kRendererPathID);
    writer.MapReference(mesh->GetInstanceID(), 0, kMeshPathID);
    writer.MapReference(material->GetInstanceID(), 0, kMaterialPathID);
    writer.MapReference(stray->GetInstanceID(), 0, kStrayMeshPathID);
    // The chain stops at the first object that cannot be added: the later ones and the file write
    // are then skipped, but the clean-up below still runs.
    bool added = writer.AddObject(kGameObjectPathID, ClassID_GameObject, *gameObject);
    added = added && writer.AddObject(kTransformPathID, ClassID_Transform, *GetTransform(*gameObject));
    added = added && writer.AddObject(kFilterPathID, ClassID_MeshFilter, *filter);
    added = added && writer.AddObject(kRendererPathID, ClassID_MeshRenderer, *renderer);
    added = added && writer.AddObject(kMeshPathID, ClassID_Mesh, *mesh);
    added = added && writer.AddObject(kMaterialPathID, ClassID_Material, *material);
    added = added && writer.AddObject(kStrayMeshPathID, ClassID_Mesh, *stray);
    const bool written = added && writer.WriteToFile(path);
    // The tree takes the transform, filter and renderer with it; the meshes and the material
    // belong to no game object and need their own deletes. A survivor named "Shown" or "Stray"
    // could be mistaken for a loaded object.
    DeleteGameObjectTree(gameObject);
    DeleteObjectInternal(mesh);
    DeleteObjectInternal(stray);
    DeleteObjectInternal(material);
    Renderer::ProcessPendingSceneUpdates();
    return written;
}
} // namespace

TEST(MeshFilterLevel, TheLoadedFilterHandsItsMeshOverAndTheSweepKeepsWhatTheLevelUses)
{
    ScopedDataFiles data;
    const std::string path = data.Path("filter-level");
    ASSERT_TRUE(WriteMeshFilterLevel(path));
    // Capture starts after the level is written, so the final count covers loading, sweep and
    // teardown only.
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 1, kLoadLevelAdditive, true);
    ASSERT_NE(nullptr, operation);
    // A single frame step has to finish the whole load. The result is read before Release, after
    // which the operation is not touched, and asserted after it, so a failure does not keep the
    // reference.
    GetPreloadManager().RunFrameStep();
    const bool done = operation->IsDone();
    operation->Release();
    ASSERT_TRUE(done);

    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_MeshFilter, &found, false);
    MeshFilter* filter = nullptr;
    for (Object* object : found)
    {
        // The search is by type alone, so the name picks out the level's filter. The pointer is
        // checked first because a filter may have no game object.
        MeshFilter* candidate = static_cast<MeshFilter*>(object);
        if (candidate->GetGameObjectPtr() != nullptr && std::string(candidate->GetGameObject().GetName()) == "Shown")
            filter = candidate;
    }
    ASSERT_NE(nullptr, filter);
    GameObject& gameObject = filter->GetGameObject();
    MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject.QueryComponentExactType(ClassID_MeshRenderer));
    ASSERT_NE(nullptr, renderer);
    Mesh* mesh = filter->GetSharedMesh().Get();
    ASSERT_NE(nullptr, mesh);
    EXPECT_STREQ("Used", mesh->GetName());
    // The hand-over is checked twice: the stored reference has to match the filter's, and the
    // cached pointer has to be the loaded mesh itself.
    EXPECT_EQ(filter->GetSharedMesh(), renderer->GetSharedMesh());
    EXPECT_EQ(mesh, renderer->GetCachedMesh());
    AABB bounds;
    renderer->GetLocalAABB(bounds);
    EXPECT_EQ(mesh->GetBounds().GetCenter(), bounds.GetCenter());
    Material* material = renderer->GetMaterial(0).Get();
    ASSERT_NE(nullptr, material);
    // IDs are kept because the sweep may destroy objects, and a pointer to a destroyed one cannot
    // be used to ask whether it is still there.
    const int32_t meshID = mesh->GetInstanceID(), materialID = material->GetInstanceID();

    // The stray mesh, loaded too, is referenced by nothing.
    int32_t strayID = 0;
    found.clear();
    Object::FindObjectsOfType(ClassID_Mesh, &found, false);
    for (Object* object : found)
        if (std::string(static_cast<Mesh*>(object)->GetName()) == "Stray")
            strayID = object->GetInstanceID();
    // Without proof that the stray mesh was loaded, its absence after the sweep would mean
    // nothing.
    ASSERT_NE(0, strayID);

    const UnloadUnusedAssetsReport report = UnloadUnusedAssets(false);
    EXPECT_FALSE(report.loadedDuringRun);
    // The lookup must not load: one that did could bring a swept object back from the file and
    // hide that it was gone.
    EXPECT_EQ(mesh, Object::IDToPointerNoLoad(meshID));
    EXPECT_EQ(material, Object::IDToPointerNoLoad(materialID));
    EXPECT_EQ(mesh, renderer->GetCachedMesh());
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(strayID));

    DeleteGameObjectTree(&gameObject);
    Renderer::ProcessPendingSceneUpdates();
    DeleteObjectInternal(mesh);
    DeleteObjectInternal(material);
    ShutdownPreloadManager();
    // Counted last, so errors logged by the deletes and the shutdown fail the test as well.
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}
