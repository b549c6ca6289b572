// A level as the data writer stores it, holding a line, a sprite (with its sprite asset, texture and
// the built-in sprite shader) and a trail renderer, loaded as the player loads a level and drawn by
// the level's camera through the player's frame steps on the OpenGL device (llvmpipe): each renderer
// shows where its projection puts it, and the sprite shows its texture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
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
#include "Runtime/Textures/Texture2D.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Support/UnlitColorShader.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Support/ObjectModelShutdown.h"

namespace
{
// ProjectToPixel works from this size, so the window rectangle has to match it.
constexpr int kWidth = 640, kHeight = 480;
// Path IDs: four game objects of three objects each, then the material, its shader and the sprite.
constexpr int32_t kViewerPathID = 10, kLinePathID = 13, kSpritePathID = 16, kTrailPathID = 19;
// Assets are numbered from 60, clear of the 10 to 21 that the four game objects and their parts
// take up.
constexpr int32_t kMaterialPathID = 60, kShaderPathID = 61, kSpriteAssetPathID = 62;
constexpr int32_t kSpriteMaterialPathID = 63, kSpriteShaderPathID = 64, kSpriteTexturePathID = 65;

// Texels of the sprite's 2 x 2 texture, bottom row first.
const ColorRGBA32 kTexels[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                ColorRGBA32(255, 255, 255, 255)};

// A file that cannot be opened gives an empty string, not an error of its own.
std::string ReadText(const char* path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
        // Lives only until SetUp returns, so start-up messages stay out of the capture the test
        // checks for errors.
        LogCapture startup(LogCapture::kQuietConsole);
        InitializeObjectModel();
        FinishObjectModelInitialization();
    }
    void TearDown() override { ShutDownObjectModel(); }
};

// Added during static initialisation, ahead of the test run. GoogleTest owns the environment and
// deletes it.
testing::Environment* const s_RendererLevelEnvironment = testing::AddGlobalTestEnvironment(new RendererLevelEnvironment);

// One game object of the level with its single tested component. The path ID is the game object's
// own; its transform takes the next one and the component the one after, so the line's are 13, 14
// and 15.
struct Written
{
    GameObject* gameObject;
    Component* component;
    int32_t pathID;
};

// The pixel a world point (camera at the origin looking along +z, 60 degrees) lands on.
void ProjectToPixel(const Vector3f& p, int& x, int& y)
{
    // Pixels per world unit at the point's depth: half the height over the half height of the view
    // there. At z = 5 that is 240 / 2.887, about 83.1, and at z = 8 about 52. The point must lie
    // in front of the camera, as z = 0 would divide by zero.
    const float ppu = kHeight * 0.5f / (p.z * std::tan(30.0f * 3.14159265f / 180.0f));
    // Flooring picks the pixel that contains the point. Both axes start from the window's centre,
    // and y grows upwards with the world's y.
    x = (int)std::floor(kWidth * 0.5f + p.x * ppu);
    y = (int)std::floor(kHeight * 0.5f + p.y * ppu);
}

// Red alone is enough for the line and trail checks: their material reads 255 there and the
// cleared background 0.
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
    // Returns the first listed object still in memory, or null. The cast relies on the query
    // listing only T and its derived classes.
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
        // The target may be larger than the window but not smaller, or the projected pixels could
        // fall outside it.
        ASSERT_GE(TestGLDevice().GetCurrentTargetWidth(), kWidth);
        ASSERT_GE(TestGLDevice().GetCurrentTargetHeight(), kHeight);
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        // TearDown leaves this manager in place, so it is created only when there is none yet.
        if (GetAssetFileManagerPtr() == nullptr)
            CreateAssetFileManager();
    }
    void TearDown() override { ShutdownPreloadManager(); }

    // Builds assets and game objects live, maps them all to path IDs, writes them and deletes
    // them. A failed ASSERT only leaves this function, so the caller has to check for fatal
    // failures itself.
    void WriteLevel()
    {
        SerializedFileWriter writer;
        // The line and the trail share this shader through one material; the sprite has a pair of
        // its own.
        Shader* shader = NewUnlitColorShader();
        ASSERT_NE(nullptr, shader);
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShaderReference(PPtr<Shader>(shader));
        // The sprite draws with the built-in sprite shader, its 2 x 2 texture handed over per draw.
        Shader* spriteShader = NewObject<Shader>();
        spriteShader->Reset();
        ASSERT_TRUE(spriteShader->SetScript(ReadText(KAVRA_SPRITES_DEFAULT_SHADER).c_str()));
        Material* spriteMaterial = NewObject<Material>();
        spriteMaterial->Reset();
        spriteMaterial->SetShaderReference(PPtr<Shader>(spriteShader));
        Texture2D* texture = NewObject<Texture2D>();
        texture->Reset();
        ASSERT_TRUE(texture->CreateImage(2, 2, kTexFormatRGBA32, 0));
        // The copy fills the image exactly only while kTexels has one entry per texel of the 2 x 2
        // texture.
        std::memcpy(texture->GetRawImageData(), kTexels, sizeof(kTexels));
        // Point sampling: each quarter of the sprite is one texel's colour.
        texture->GetSettings().m_FilterMode = 0;
        // 2 texels at 3.125 per unit make the quad 0.64 wide, and the pivot (0.5, 0.5) centres it
        // on its object. Placed at (-2, 1, 5), it covers x from -2.32 to -1.68 and y from 0.68 to
        // 1.32.
        Sprite* sprite = NewObject<Sprite>();
        sprite->Reset();
        sprite->SetName("Square");
        // 2 texels across 0.64 units.
        sprite->InitializeQuad(PPtr<Texture2D>(texture), 2, 2, Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 2.0f / 0.64f);
        // Together with the loop over the game objects below, this maps every object before the
        // first AddObject, so references such as sprite to texture or renderer to material have
        // path IDs by then.
        writer.MapReference(spriteShader->GetInstanceID(), 0, kSpriteShaderPathID);
        writer.MapReference(spriteMaterial->GetInstanceID(), 0, kSpriteMaterialPathID);
        writer.MapReference(texture->GetInstanceID(), 0, kSpriteTexturePathID);
        writer.MapReference(shader->GetInstanceID(), 0, kShaderPathID);
        writer.MapReference(material->GetInstanceID(), 0, kMaterialPathID);
        writer.MapReference(sprite->GetInstanceID(), 0, kSpriteAssetPathID);

        std::vector<Written> made;
        // Creates a game object at the position, attaches the component and records both, so the
        // later loops can map, write and delete them alike.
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
        // Neither the point count nor the width is set: the test relies on Reset giving two points
        // and a half width between 0.4 and 0.6. With the object at the origin, local and world
        // positions agree.
        line->SetPosition(0, Vector3f(-1, 0, 5));
        line->SetPosition(1, Vector3f(1, 0, 5));
        line->SetMaterial(PPtr<Material>(material), 0);
        add("Line", line, kLinePathID, Vector3f(0, 0, 0));
        SpriteRenderer* spriteRenderer = NewObject<SpriteRenderer>(kMemRenderer);
        spriteRenderer->Reset();
        spriteRenderer->SetMaterialCount(1);
        spriteRenderer->SetMaterial(PPtr<Material>(spriteMaterial), 0);
        spriteRenderer->SetSprite(PPtr<Sprite>(sprite));
        add("Sprite", spriteRenderer, kSpritePathID, Vector3f(-2, 1, 5));
        TrailRenderer* trail = NewObject<TrailRenderer>(kMemRenderer);
        trail->Reset();
        // Equal widths at both ends give a band of constant height: 0.25 to either side of y = -1,
        // so from -1.25 to -0.75.
        trail->SetStartWidth(0.5f);
        trail->SetEndWidth(0.5f);
        trail->SetMaterial(PPtr<Material>(material), 0);
        add("Trail", trail, kTrailPathID, Vector3f(1, -1, 8));
        // A separate pass from the writing below, because objects refer to each other: a game
        // object to its components and they back to it.
        for (const Written& w : made)
        {
            writer.MapReference(w.gameObject->GetInstanceID(), 0, w.pathID);
            writer.MapReference(GetTransform(*w.gameObject)->GetInstanceID(), 0, w.pathID + 1);
            writer.MapReference(w.component->GetInstanceID(), 0, w.pathID + 2);
        }
        bool added = writer.AddObject(kShaderPathID, ClassID_Shader, *shader) &&
                     writer.AddObject(kMaterialPathID, ClassID_Material, *material) &&
                     writer.AddObject(kSpriteAssetPathID, ClassID_Sprite, *sprite) &&
                     writer.AddObject(kSpriteShaderPathID, ClassID_Shader, *spriteShader) &&
                     writer.AddObject(kSpriteMaterialPathID, ClassID_Material, *spriteMaterial) &&
                     writer.AddObject(kSpriteTexturePathID, ClassID_Texture2D, *texture);
        // Once an AddObject fails, the && skips the remaining ones and the file is not written.
        for (const Written& w : made)
        {
            added = added && writer.AddObject(w.pathID, ClassID_GameObject, *w.gameObject);
            added = added && writer.AddObject(w.pathID + 1, ClassID_Transform, *GetTransform(*w.gameObject));
            added = added && writer.AddObject(w.pathID + 2, w.component->GetClassID(), *w.component);
        }
        m_Path = m_Folder.Path("renderer-level");
        const bool written = added && writer.WriteToFile(m_Path);
        // Everything is deleted before the asserts, so a failed write leaves nothing behind and a
        // good one leaves only the loaded copies to find. Users go before what they use: game
        // objects, sprite, texture, then materials ahead of their shaders.
        for (const Written& w : made)
            DeleteGameObjectTree(w.gameObject);
        DeleteObjectInternal(sprite);
        DeleteObjectInternal(texture);
        DeleteObjectInternal(spriteMaterial);
        DeleteObjectInternal(spriteShader);
        DeleteObjectInternal(material);
        DeleteObjectInternal(shader);
        ASSERT_TRUE(added);
        ASSERT_TRUE(written);
    }

    // Runs just the visibility and rendering steps of a frame, with the cameras drawing last. The
    // trail test also counts on one call adding one point.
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
    // A single step has to finish the whole load, since the result is read right after it without
    // waiting.
    GetPreloadManager().RunFrameStep();
    // Copied out before Release, after which the operation must not be touched; asserting later
    // releases it on failure too.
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
    // The second point as WriteLevel set it, so the positions survived the file.
    EXPECT_EQ(Vector3f(1, 0, 5), line->GetPositions()[1]);
    ASSERT_FALSE(sprite->GetSprite().IsNull());
    // Two triangles of three indices make the sprite's quad.
    EXPECT_EQ(6u, sprite->GetSprite()->GetIndexCount());
    // WriteLevel never sets the time, so this is the value from Reset carried through the file,
    // unlike the start width, which was set to 0.5.
    EXPECT_EQ(5.0f, trail->GetTime());
    EXPECT_EQ(0.5f, trail->GetStartWidth());

    // The trail gathers points as its object moves, one frame at a time.
    Transform* trailTransform = trailObject->QueryComponent<Transform>();
    // The object stands at x = 1, 2 and 3, with a frame after each move. Moving it three times
    // before one frame would not give the three points expected below. The finished trail runs
    // from x = 1 to 3 at y = -1.
    for (int i = 0; i < 3; ++i)
    {
        trailTransform->SetPosition(Vector3f(1.0f + (float)i, -1.0f, 8.0f));
        RunFrame();
    }
    EXPECT_EQ(3, trail->GetPointCount());

    // The first point is the line's middle, at pixel (320, 240). The second lies near its right
    // end and 0.4 above its axis, still inside the band; 0.6 above is outside.
    EXPECT_EQ(255, RedAt(Vector3f(0, 0, 5)));
    EXPECT_EQ(255, RedAt(Vector3f(0.9f, 0.4f, 5)));
    EXPECT_EQ(0, RedAt(Vector3f(0, 0.6f, 5)));
    // The sprite's quarters show its four texels.
    for (int i = 0; i < 4; ++i)
    {
        // Bit 0 of i picks the column and bit 1 the row, matching the bottom-up order of kTexels.
        // An offset of 0.16 is the middle of a 0.32 wide quarter. For i = 2 the point is (-2.16,
        // 1.16), the upper left, which lands on pixel (140, 336) and must be blue.
        int x = 0, y = 0;
        ProjectToPixel(Vector3f(-2.0f + ((i & 1) ? 0.16f : -0.16f), 1.0f + ((i & 2) ? 0.16f : -0.16f), 5), x, y);
        EXPECT_TRUE(PixelNear(ReadPixel(x, y), kTexels[i].r, kTexels[i].g, kTexels[i].b, 255)) << i;
    }
    // Just above the sprite's top edge at y = 1.32.
    EXPECT_EQ(0, RedAt(Vector3f(-2, 1.4f, 5)));
    // Halfway along the trail, on its axis; the next point, at y = -0.6, is above its upper edge
    // of -0.75.
    EXPECT_EQ(255, RedAt(Vector3f(2, -1, 8)));
    EXPECT_EQ(0, RedAt(Vector3f(2, -0.6f, 8)));
    // The same capture has been open since before the load, so this covers errors logged while
    // drawing too.
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
}
