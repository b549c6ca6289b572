// A skinned arm in a level written by the data writer and loaded through the preload manager: the
// renderer's stored fields (quality, off-screen updates, bones, root bone, blend-shape weights,
// bounds and their dirty flag) come back, its bones and mesh resolve to the loaded objects, and the
// loaded renderer deforms as the written one did.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/SkinnedMeshRenderer.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Support/LogCapture.h"
#include "Support/SkinnedArmScene.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The material is the last of the level's objects; nothing of the loaded scene refers to it.
constexpr int32_t kSkinnedLevelMaterialPathID = 9;

// rootIsMaterial: the stored root bone names a material instead of a transform.
bool WriteSkinnedLevel(const std::string& path, bool rootIsMaterial = false)
{
    SkinnedArm arm = MakeSkinnedArm(MakeSkinnedArmMesh(true));
    arm.root->SetName("Skinned");
    arm.renderer->SetQuality(2);
    arm.renderer->SetUpdateWhenOffscreen(true);
    arm.renderer->SetRootBone(PPtr<Transform>(&arm.Bone(0)));
    arm.renderer->SetBlendShapeWeight(0, 42.0f);
    arm.renderer->SetLocalBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));
    Material* material = NewObject<Material>();
    material->Reset();
    if (rootIsMaterial)
        arm.renderer->SetRootBone(PPtr<Transform>(material->GetInstanceID()));
    SerializedFileWriter writer;
    Object* objects[] = {arm.root,     GetTransform(*arm.root), arm.bones[0], &arm.Bone(0),
                         arm.bones[1], &arm.Bone(1),            arm.renderer, arm.mesh,
                         material};
    int32_t pathID = 1;
    for (Object* object : objects)
        writer.MapReference(object->GetInstanceID(), 0, pathID++);
    bool added = true;
    pathID = 1;
    for (Object* object : objects)
    {
        const int32_t id = pathID++;
        const int32_t classID = object->GetClassID();
        if (classID == ClassID_GameObject)
            added = added && writer.AddObject(id, classID, *static_cast<GameObject*>(object));
        else if (classID == ClassID_Transform)
            added = added && writer.AddObject(id, classID, *static_cast<Transform*>(object));
        else if (classID == ClassID_Mesh)
            added = added && writer.AddObject(id, classID, *static_cast<Mesh*>(object));
        else if (classID == ClassID_Material)
            added = added && writer.AddObject(id, classID, *static_cast<Material*>(object));
        else
            added = added && writer.AddObject(id, classID, *static_cast<SkinnedMeshRenderer*>(object));
    }
    const bool written = added && writer.WriteToFile(path);
    arm.Destroy();
    DeleteObjectInternal(material);
    Renderer::ProcessPendingSceneUpdates();
    return written;
}
} // namespace

TEST(SkinnedMeshRendererLevel, StoredFieldsBonesAndMeshComeBack)
{
    ScopedDataFiles data;
    const std::string path = data.Path("skinned-level");
    ASSERT_TRUE(WriteSkinnedLevel(path));
    // The loaded scene's objects leave the file's list when the load is done: the ID is taken now.
    const int32_t materialID = data.manager->GetInstanceIDFromPathAndFileID(path, kSkinnedLevelMaterialPathID);
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 1, kLoadLevelAdditive, true);
    ASSERT_NE(nullptr, operation);
    GetPreloadManager().RunFrameStep();
    const bool done = operation->IsDone();
    operation->Release();
    ASSERT_TRUE(done);

    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_SkinnedMeshRenderer, &found, false);
    SkinnedMeshRenderer* renderer = nullptr;
    for (Object* object : found)
    {
        SkinnedMeshRenderer* candidate = static_cast<SkinnedMeshRenderer*>(object);
        if (candidate->GetGameObjectPtr() != nullptr && std::string(candidate->GetGameObject().GetName()) == "Skinned")
            renderer = candidate;
    }
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(renderer->GetQuality(), 2);
    EXPECT_TRUE(renderer->GetUpdateWhenOffscreen());
    EXPECT_FALSE(renderer->IsStoredBoundsDirty());
    EXPECT_EQ(renderer->GetStoredBounds().GetCenter(), Vector3f(1, 2, 3));
    EXPECT_EQ(renderer->GetStoredBounds().GetExtent(), Vector3f(4, 5, 6));
    ASSERT_EQ(renderer->GetBlendShapeWeights().size(), 1u);
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 42.0f);
    Mesh* mesh = renderer->GetCachedMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(mesh->GetBindposes().size(), 2u);
    EXPECT_EQ(mesh->GetBoneWeights().size(), 8u);
    ASSERT_EQ(renderer->GetBones().size(), 2u);
    Transform* upper = renderer->GetBones()[0].Get();
    Transform* lower = renderer->GetBones()[1].Get();
    ASSERT_NE(nullptr, upper);
    ASSERT_NE(nullptr, lower);
    EXPECT_EQ(lower->GetParent(), upper);
    EXPECT_EQ(renderer->GetRootBone().Get(), upper);
    EXPECT_EQ(renderer->GetActualRootBone(), upper);

    // The loaded arm bends: the far corner of the lifted lower quad turns up (baked relative to the
    // renderer's own transform at the origin).
    renderer->SetBlendShapeWeight(0, 100.0f);
    const float half = 3.14159265358979f / 4.0f;
    lower->SetLocalRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    Mesh* baked = NewObject<Mesh>();
    renderer->BakeMesh(*baked);
    dynamic_array<Vector3f> vertices;
    ASSERT_TRUE(baked->ExtractVertices(vertices));
    ASSERT_EQ(vertices.size(), 8u);
    EXPECT_NEAR(vertices[5].x, 1.1f, 1e-5f);
    EXPECT_NEAR(vertices[5].y, 1.0f, 1e-5f);
    EXPECT_NEAR(vertices[5].z, 5.0f, 1e-5f);
    DeleteObjectInternal(baked);

    GameObject& root = renderer->GetGameObject();
    DeleteGameObjectTree(&root);
    Renderer::ProcessPendingSceneUpdates();
    DeleteObjectInternal(mesh);
    // The loaded material goes too: the next file manager hands out the same instance IDs, and a
    // later test would meet it under one of its own.
    if (Object* material = Object::IDToPointerNoLoad(materialID))
        DeleteObjectInternal(material);
    ShutdownPreloadManager();
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

// A file can name any object in a Transform-typed field: a material as the root bone resolves to
// nothing, and the renderer's own transform stands in.
TEST(SkinnedMeshRendererLevel, RootBoneNamingAMaterialResolvesToNull)
{
    ScopedDataFiles data;
    const std::string path = data.Path("skinned-wrong-root");
    ASSERT_TRUE(WriteSkinnedLevel(path, true));
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(path, std::string(), 1, kLoadLevelAdditive, true);
    ASSERT_NE(nullptr, operation);
    GetPreloadManager().RunFrameStep();
    const bool done = operation->IsDone();
    operation->Release();
    ASSERT_TRUE(done);

    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_SkinnedMeshRenderer, &found, false);
    ASSERT_EQ(1u, found.size());
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(found[0]);
    const int32_t rootID = renderer->GetRootBone().GetInstanceID();
    ASSERT_NE(0, rootID);
    Object* named = Object::IDToPointer(rootID);
    ASSERT_NE(nullptr, named);
    EXPECT_EQ(ClassID_Material, named->GetClassID());
    EXPECT_EQ(nullptr, renderer->GetRootBone().Get());
    EXPECT_EQ(nullptr, PPtr<Transform>::Deref(rootID));
    EXPECT_EQ(nullptr, CastInstanceIDToObject<Transform>(rootID));
    EXPECT_EQ(renderer->GetActualRootBone(), GetTransform(renderer->GetGameObject()));

    Mesh* mesh = renderer->GetCachedMesh();
    GameObject& root = renderer->GetGameObject();
    DeleteGameObjectTree(&root);
    Renderer::ProcessPendingSceneUpdates();
    DeleteObjectInternal(mesh);
    DeleteObjectInternal(named);
    ShutdownPreloadManager();
}
