// Two levels written by the data writer, each with its LightmapSettings, lightmap textures and lit
// renderers: the first read and made current, the second loaded additively through the preload
// manager. The second level's renderers move past the first's lightmaps, its lightmaps join the
// current table and its own settings go.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Serialization/PostLoadAwakeQueue.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Support/LogCapture.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The settings at path 1, one lightmap per texture (path 100 + i), and per renderer a game object
// (path 10 + 3i), its transform and the renderer with the given lightmap index.
struct StoredLevel
{
    const char* name; // of the renderers' game objects, with their index
    int lightmaps;
    std::vector<int> rendererIndices;
};

constexpr int32_t kTexturePath = 100;
constexpr int32_t kObjectPath = 10;

int32_t RendererPath(size_t i)
{
    return kObjectPath + 3 * (int32_t)i + 2;
}

bool WriteLevel(const std::string& path, const StoredLevel& level)
{
    SerializedFileWriter writer;
    std::vector<LightmapData> lightmaps((size_t)level.lightmaps);
    for (int i = 0; i < level.lightmaps; ++i)
    {
        // Any IDs do: the writer maps them to the file's textures.
        lightmaps[(size_t)i].m_Lightmap.SetInstanceID(500000 + 2 * i);
        writer.MapReference(500000 + 2 * i, 0, kTexturePath + i);
    }
    LightmapSettings settings(kMemBaseObject, kCreateObjectDefault);
    settings.SetLightmaps(lightmaps);
    bool written = writer.AddObject(1, ClassID_LightmapSettings, settings);
    for (int i = 0; i < level.lightmaps; ++i)
    {
        Texture2D texture;
        written = written && texture.CreateImage(2, 2, kTexFormatRGBA32) &&
                  writer.AddObject(kTexturePath + i, ClassID_Texture2D, texture);
    }
    for (size_t i = 0; i < level.rendererIndices.size(); ++i)
    {
        GameObject* gameObject = NewGameObject((level.name + std::to_string(i)).c_str());
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        gameObject->AttachComponent(*renderer);
        renderer->SetLightmapIndex((uint8_t)level.rendererIndices[i]);
        const int32_t base = kObjectPath + 3 * (int32_t)i;
        writer.MapReference(gameObject->GetInstanceID(), 0, base);
        writer.MapReference(GetTransform(*gameObject)->GetInstanceID(), 0, base + 1);
        writer.MapReference(renderer->GetInstanceID(), 0, base + 2);
        written = written && writer.AddObject(base, ClassID_GameObject, *gameObject) &&
                  writer.AddObject(base + 1, ClassID_Transform, *GetTransform(*gameObject)) &&
                  writer.AddObject(base + 2, ClassID_MeshRenderer, *renderer);
        DeleteGameObjectTree(gameObject);
    }
    Renderer::ProcessPendingSceneUpdates();
    return written && writer.WriteToFile(path);
}

// The live renderer on the game object of that name.
MeshRenderer* FindRenderer(const std::string& name)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_MeshRenderer, &found, false);
    for (Object* object : found)
    {
        MeshRenderer* renderer = static_cast<MeshRenderer*>(object);
        if (renderer->GetGameObjectPtr() != nullptr && name == renderer->GetGameObject().GetName())
            return renderer;
    }
    return nullptr;
}

void DeleteLoaded(AssetFileManager& files, const std::string& path)
{
    std::set<int32_t> loaded;
    files.GetLoadedInstanceIDsAtPath(path, loaded);
    for (int32_t instanceID : loaded)
    {
        Object* object = Object::IDToPointerNoLoad(instanceID);
        if (object == nullptr)
            continue;
        if (GameObject* gameObject = dynamic_cast<GameObject*>(object))
            DeleteGameObjectTree(gameObject);
    }
    files.GetLoadedInstanceIDsAtPath(path, loaded);
    for (int32_t instanceID : loaded)
        if (Object* object = Object::IDToPointerNoLoad(instanceID))
            DeleteObjectInternal(object);
    Renderer::ProcessPendingSceneUpdates();
}
} // namespace

TEST(LightmapLevel, AnAdditiveLevelShiftsItsRenderersAndJoinsTheCurrentTable)
{
    const StoredLevel first{"First", 3, {0, 2}};
    const StoredLevel second{"Second", 2, {1, 255, 0}};
    ScopedDataFiles data;
    const std::string firstPath = data.Path("lit-level1"), secondPath = data.Path("lit-level2");
    ASSERT_TRUE(WriteLevel(firstPath, first));
    ASSERT_TRUE(WriteLevel(secondPath, second));
    auto id = [&](const std::string& path, int32_t pathID) {
        return data.manager->GetInstanceIDFromPathAndFileID(path, pathID);
    };

    LogCapture log(LogCapture::kQuietConsole);
    // The first level: its settings, loaded from the file, become the current ones.
    LightmapSettings* current = dynamic_cast<LightmapSettings*>(Object::IDToPointer(id(firstPath, 1)));
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->GetLightmapTextureCount(), 3);
    for (size_t i = 0; i < first.rendererIndices.size(); ++i)
        ASSERT_NE(Object::IDToPointer(id(firstPath, RendererPath(i))), nullptr);
    std::vector<int32_t> firstTextures;
    for (int i = 0; i < first.lightmaps; ++i)
        firstTextures.push_back(id(firstPath, kTexturePath + i));
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, current);

    const int32_t loadedSettingsID = id(secondPath, 1);
    LevelLoadOperation* operation = LoadLevelAsync(secondPath, std::string(), 2, kLoadLevelAdditive, true);
    ASSERT_NE(operation, nullptr);
    GetPreloadManager().RunFrameStep();
    const bool done = operation->IsDone();
    operation->Release();
    ASSERT_TRUE(done);
    EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{});
    EXPECT_EQ(Object::IDToPointerNoLoad(loadedSettingsID), nullptr);
    EXPECT_EQ(GetLightmapSettingsPtr(), current);

    const std::vector<int> expectedFirst = {0, 2};
    const std::vector<int> expectedSecond = {4, 255, 3};
    for (size_t i = 0; i < expectedFirst.size(); ++i)
    {
        MeshRenderer* lit = FindRenderer("First" + std::to_string(i));
        ASSERT_NE(lit, nullptr);
        EXPECT_EQ((int)lit->GetLightmapIndex(), expectedFirst[i]) << i;
    }
    for (size_t i = 0; i < expectedSecond.size(); ++i)
    {
        MeshRenderer* lit = FindRenderer("Second" + std::to_string(i));
        ASSERT_NE(lit, nullptr);
        EXPECT_EQ((int)lit->GetLightmapIndex(), expectedSecond[i]) << i;
    }

    // Entry i of the merged table is the texture of lightmap i: the first level's, then the second
    // level's (live, loaded with it).
    ASSERT_EQ(current->GetLightmapTextureCount(), 5);
    std::set<int32_t> distinct;
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const int32_t textureID = current->GetLightmaps()[(size_t)i].m_Lightmap.GetInstanceID();
        if (i < 3)
        {
            EXPECT_EQ(textureID, firstTextures[(size_t)i]);
        }
        distinct.insert(textureID);
        const Texture2D* texture = dynamic_cast<Texture2D*>(Object::IDToPointerNoLoad(textureID));
        ASSERT_NE(texture, nullptr);
        EXPECT_NE(texture->GetTextureID(), 0);
        EXPECT_EQ(current->GetLightmapTextures()[i].lightmap, texture->GetTextureID());
    }
    EXPECT_EQ(distinct.size(), 5u);

    SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
    // The second level's objects became scene objects (no longer mapped to its file).
    for (size_t i = 0; i < expectedSecond.size(); ++i)
        if (MeshRenderer* lit = FindRenderer("Second" + std::to_string(i)))
            DeleteGameObjectTree(&lit->GetGameObject());
    for (int i = 3; i < 5; ++i)
        if (Object* texture = Object::IDToPointerNoLoad(current->GetLightmaps()[(size_t)i].m_Lightmap.GetInstanceID()))
            DeleteObjectInternal(texture);
    DeleteLoaded(*data.manager, firstPath);
}
