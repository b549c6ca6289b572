// A level as the data writer stores it, holding a line, a sprite (with its sprite asset) and a trail
// renderer, loaded as the player loads a level and drawn by the level's camera through the player's
// frame steps on the OpenGL device (llvmpipe): each renderer shows where its projection puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Rendering/SpriteRenderer.h"
#include "Runtime/Rendering/TrailRenderer.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Runtime/Textures/Sprite.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Support/UnlitColorShader.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr int kWidth = 640, kHeight = 480;
// Path IDs: four game objects of three objects each, then the material, its shader and the sprite.
constexpr int32_t kViewerPathID = 10, kLinePathID = 13, kSpritePathID = 16, kTrailPathID = 19;
constexpr int32_t kMaterialPathID = 60, kShaderPathID = 61, kSpriteAssetPathID = 62;

// The module registration the player does, then the object model's start-up (the scene registry
// that culls the level's renderers comes with the lighting module).
class RendererLevelEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterModule_Shaders();
        RegisterModule_Textures();
        RegisterModule_Rendering();
        RegisterModule_Lighting();
        LogCapture startup(LogCapture::kQuietConsole);
        InitializeObjectModel();
        FinishObjectModelInitialization();
    }
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new RendererLevelEnvironment);

struct Written
{
    GameObject* gameObject;
    Component* component;
    int32_t pathID;
};

// The pixel a world point (camera at the origin looking along +z, 60 degrees) lands on.
void ProjectToPixel(const Vector3f& p, int& x, int& y)
{
    const float ppu = kHeight * 0.5f / (p.z * std::tan(30.0f * 3.14159265f / 180.0f));
    x = (int)std::floor(kWidth * 0.5f + p.x * ppu);
    y = (int)std::floor(kHeight * 0.5f + p.y * ppu);
}

int RedAt(const Vector3f& p)
{
    int x = 0, y = 0;
    ProjectToPixel(p, x, y);
    return ReadPixel(x, y).r;
}

// The one loaded renderer of the class.
template<class T>
T* FindLoaded()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(T::GetClassIDStatic(), &ids, false);
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointerNoLoad(id))
            return static_cast<T*>(object);
    return nullptr;
}

class RendererLevel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        ASSERT_GE(TestGLDevice().GetCurrentTargetWidth(), kWidth);
        ASSERT_GE(TestGLDevice().GetCurrentTargetHeight(), kHeight);
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        if (GetAssetFileManagerPtr() == nullptr)
            CreateAssetFileManager();
    }
    void TearDown() override { ShutdownPreloadManager(); }

    void WriteLevel()
    {
        SerializedFileWriter writer;
        Shader* shader = NewUnlitColorShader();
        ASSERT_NE(nullptr, shader);
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShaderReference(PPtr<Shader>(shader));
        Sprite* sprite = NewObject<Sprite>();
        sprite->Reset();
        sprite->SetName("Square");
        sprite->InitializeQuad(PPtr<Texture2D>(), 64, 64, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100.0f);
        writer.MapReference(shader->GetInstanceID(), 0, kShaderPathID);
        writer.MapReference(material->GetInstanceID(), 0, kMaterialPathID);
        writer.MapReference(sprite->GetInstanceID(), 0, kSpriteAssetPathID);

        std::vector<Written> made;
        auto add = [&](const char* name, Component* component, int32_t pathID, const Vector3f& position) {
            GameObject* gameObject = NewGameObject(name);
            GetTransform(*gameObject)->SetPosition(position);
            gameObject->AttachComponent(*component);
            made.push_back(Written{gameObject, component, pathID});
        };
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        add("Viewer", camera, kViewerPathID, Vector3f(0, 0, 0));
        LineRenderer* line = NewObject<LineRenderer>(kMemRenderer);
        line->Reset();
        line->SetPosition(0, Vector3f(-1, 0, 5));
        line->SetPosition(1, Vector3f(1, 0, 5));
        line->SetMaterial(PPtr<Material>(material), 0);
        add("Line", line, kLinePathID, Vector3f(0, 0, 0));
        SpriteRenderer* spriteRenderer = NewObject<SpriteRenderer>(kMemRenderer);
        spriteRenderer->Reset();
        spriteRenderer->SetMaterialCount(1);
        spriteRenderer->SetMaterial(PPtr<Material>(material), 0);
        spriteRenderer->SetSprite(PPtr<Sprite>(sprite));
        add("Sprite", spriteRenderer, kSpritePathID, Vector3f(-2, 1, 5));
        TrailRenderer* trail = NewObject<TrailRenderer>(kMemRenderer);
        trail->Reset();
        trail->SetStartWidth(0.5f);
        trail->SetEndWidth(0.5f);
        trail->SetMaterial(PPtr<Material>(material), 0);
        add("Trail", trail, kTrailPathID, Vector3f(1, -1, 8));
        for (const Written& w : made)
        {
            writer.MapReference(w.gameObject->GetInstanceID(), 0, w.pathID);
            writer.MapReference(GetTransform(*w.gameObject)->GetInstanceID(), 0, w.pathID + 1);
            writer.MapReference(w.component->GetInstanceID(), 0, w.pathID + 2);
        }
        bool added = writer.AddObject(kShaderPathID, ClassID_Shader, *shader) &&
                     writer.AddObject(kMaterialPathID, ClassID_Material, *material) &&
                     writer.AddObject(kSpriteAssetPathID, ClassID_Sprite, *sprite);
        for (const Written& w : made)
        {
            added = added && writer.AddObject(w.pathID, ClassID_GameObject, *w.gameObject);
            added = added && writer.AddObject(w.pathID + 1, ClassID_Transform, *GetTransform(*w.gameObject));
            added = added && writer.AddObject(w.pathID + 2, w.component->GetClassID(), *w.component);
        }
        m_Path = m_Folder.Path("renderer-level");
        const bool written = added && writer.WriteToFile(m_Path);
        for (const Written& w : made)
            DeleteGameObjectTree(w.gameObject);
        DeleteObjectInternal(sprite);
        DeleteObjectInternal(material);
        DeleteObjectInternal(shader);
        ASSERT_TRUE(added);
        ASSERT_TRUE(written);
    }

    static void RunFrame()
    {
        PlayerFrameSteps& steps = GetPlayerFrameSteps();
        steps.beginFrameVisibility();
        steps.renderManagerEndFrameUpdate();
        steps.renderOffscreenCameras();
        steps.renderCameras();
    }

    TempFolder m_Folder;
    std::string m_Path;
};
} // namespace

TEST_F(RendererLevel, LoadedLineSpriteAndTrailRenderersDraw)
{
    ASSERT_NO_FATAL_FAILURE(WriteLevel());
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(m_Path, std::string(), 3, kLoadLevelSingle, true);
    ASSERT_NE(nullptr, operation);
    GetPreloadManager().RunFrameStep();
    const bool done = operation->IsDone() && operation->Succeeded();
    operation->Release();
    ASSERT_TRUE(done);
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();

    LineRenderer* line = FindLoaded<LineRenderer>();
    SpriteRenderer* sprite = FindLoaded<SpriteRenderer>();
    TrailRenderer* trail = FindLoaded<TrailRenderer>();
    ASSERT_NE(nullptr, line);
    ASSERT_NE(nullptr, sprite);
    ASSERT_NE(nullptr, trail);
    GameObject* trailObject = trail->GetGameObjectPtr();
    ASSERT_NE(nullptr, trailObject);
    EXPECT_EQ(2, line->GetVertexCount());
    EXPECT_EQ(Vector3f(1, 0, 5), line->GetPositions()[1]);
    ASSERT_FALSE(sprite->GetSprite().IsNull());
    EXPECT_EQ(6u, sprite->GetSprite()->GetIndexCount());
    EXPECT_EQ(5.0f, trail->GetTime());
    EXPECT_EQ(0.5f, trail->GetStartWidth());

    // The trail gathers points as its object moves, one frame at a time.
    Transform* trailTransform = trailObject->QueryComponent<Transform>();
    for (int i = 0; i < 3; ++i)
    {
        trailTransform->SetPosition(Vector3f(1.0f + (float)i, -1.0f, 8.0f));
        RunFrame();
    }
    EXPECT_EQ(3, trail->GetPointCount());

    EXPECT_EQ(255, RedAt(Vector3f(0, 0, 5)));
    EXPECT_EQ(255, RedAt(Vector3f(0.9f, 0.4f, 5)));
    EXPECT_EQ(0, RedAt(Vector3f(0, 0.6f, 5)));
    EXPECT_EQ(255, RedAt(Vector3f(-2, 1, 5)));
    EXPECT_EQ(0, RedAt(Vector3f(-2, 1.4f, 5)));
    EXPECT_EQ(255, RedAt(Vector3f(2, -1, 8)));
    EXPECT_EQ(0, RedAt(Vector3f(2, -0.6f, 8)));
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
}
