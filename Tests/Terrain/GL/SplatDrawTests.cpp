// Terrains drawn by their splat materials on the OpenGL device (llvmpipe), through the terrain
// manager's culling with the built-in terrain shaders found by name: solid-colour splat textures
// weighed by the alpha textures give the weighted sums of their colours, also for a terrain stored
// by the data writer and loaded through the asset file manager; a sixth splat is added by
// the second pass; the pass materials carry the tiling, render queues and control textures; patch
// renderers left by a terrain renderer that goes (or rebuilds) before the camera draws draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Terrain/GL/TerrainGLTest.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"
#include "Support/UnlitColorShader.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

// Named, as the test programs compile their sources together.
namespace splatdraw
{
namespace
{
constexpr int kWidth = 640, kHeight = 480;

struct Rgb
{
    int r, g, b;
};

class SplatDrawTest : public TerrainShaderGLTest
{
protected:
    void SetUp() override
    {
        TerrainShaderGLTest::SetUp();
        AddBuiltinShaders({"Normal-Diffuse.shader", "TerrainEngine-Splatmap-AddPass.shader",
                           "TerrainEngine-Splatmap-FirstPass.shader"});

        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_CameraObject = NewGameObject("camera");
        m_CameraObject->AttachComponent(*m_Camera);
        Transform* transform = GetTransform(*m_CameraObject);
        transform->SetPosition(Vector3f(0.0f, 20.0f, 0.0f));
        transform->SetRotation(EulerToQuaternion(Vector3f(3.14159265f / 2.0f, 0, 0)));
        m_Camera->PostLoad(kPostLoadDefault);
        // 24 pixels a unit: the 10 x 10 terrain at (-5, -5) covers pixels 200..439 and 120..359.
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(10.0f);
    }
    void TearDown() override
    {
        m_Camera->SetEnabled(false);
        DeleteGameObjectTree(m_CameraObject);
        TerrainShaderGLTest::TearDown();
    }

    Texture2D* SolidTexture(int size, Rgb color)
    {
        Texture2D* texture = static_cast<Texture2D*>(
            Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
        texture->Reset();
        texture->PostLoad(kPostLoadDefault);
        EXPECT_TRUE(texture->CreateImage(size, size, kTexFormatRGBA32, 1));
        FillTextureWithColor(*texture, ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f));
        m_Objects.push_back(texture);
        return texture;
    }
    // A flat 10 x 10 terrain with one splat per colour (tile size as given).
    TerrainData* NewSplattedTerrain(const std::vector<Rgb>& colors, Vector2f tileSize = Vector2f(15.0f, 15.0f))
    {
        TerrainData* data = static_cast<TerrainData*>(
            Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(10.0f, 1.0f, 10.0f));
        SetHeightsFrom(data->GetHeightmap(), [](int, int) { return 0.2f; });
        SplatDatabase& splats = data->GetSplatDatabase();
        splats.SetAlphamapResolution(16);
        dynamic_array<SplatPrototype> prototypes;
        for (const Rgb& color : colors)
        {
            SplatPrototype splat;
            splat.texture = PPtr<Texture2D>(SolidTexture(8, color)->GetInstanceID());
            splat.tileSize = tileSize;
            prototypes.push_back(splat);
        }
        splats.SetSplatPrototypes(prototypes);
        return data;
    }
    // Every alphamap texel weighs the layers as given.
    static void SetWeights(TerrainData& data, const std::vector<float>& layers)
    {
        std::vector<float> weights;
        for (int texel = 0; texel < 16 * 16; ++texel)
            weights.insert(weights.end(), layers.begin(), layers.end());
        data.GetSplatDatabase().SetAlphamaps(0, 0, 16, 16, weights.data());
    }
    // The terrain in a game object at (-5, 0, -5), enabled with the terrain manager, drawn once.
    void DrawTerrain(TerrainData& data)
    {
        GameObject* holder = NewGameObject("Terrain");
        GetTransform(*holder)->SetPosition(Vector3f(-5.0f, 0.0f, -5.0f));
        {
            NativeTerrain terrain(holder);
            terrain.m_TerrainData = PPtr<TerrainData>(data.GetInstanceID());
            TerrainManagerInterface* terrains = GetTerrainManagerInterface();
            terrains->AddTerrainAndSetActive(&terrain);
            GetPlayerFrameSteps().renderCameras();
            m_PassCount = 0;
            if (!terrain.GetRenderers().empty())
                terrain.GetRenderers()[0].terrain->GetSplatMaterials().GetSplatMaterials(nullptr, m_PassCount);
            terrains->RemoveTerrain(&terrain);
            terrain.Flush();
        }
        DestroyObjectHighLevel(holder, true);
    }
    // Channel bytes of the weights' and colours' sum, as the shaders compute it from the stored bytes.
    static Rgb Blend(const std::vector<float>& weights, const std::vector<Rgb>& colors)
    {
        float r = 0, g = 0, b = 0;
        for (size_t i = 0; i < weights.size(); ++i)
        {
            const float w = (float)ChannelByte(weights[i]) / 255.0f;
            r += w * (float)colors[i].r;
            g += w * (float)colors[i].g;
            b += w * (float)colors[i].b;
        }
        return Rgb{(int)std::lround(r), (int)std::lround(g), (int)std::lround(b)};
    }
    ::testing::AssertionResult Shows(int x, int y, Rgb expected)
    {
        const Pixel p = ReadPixel(x, y);
        if (std::abs(p.r - expected.r) <= 2 && std::abs(p.g - expected.g) <= 2 && std::abs(p.b - expected.b) <= 2)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << p.r << ", " << p.g << ", "
                                             << p.b << " where " << expected.r << ", " << expected.g << ", "
                                             << expected.b << " was expected";
    }

    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    int32_t m_PassCount = 0;
};
} // namespace

// Two layers weighed a quarter and three quarters everywhere, then all on the second: every pixel
// of the terrain's rectangle is the weighted sum, nothing outside it is drawn.
TEST_F(SplatDrawTest, TwoSplatsShowTheirWeightedColours)
{
    const std::vector<Rgb> colors = {{200, 40, 10}, {20, 60, 220}};
    TerrainData* data = NewSplattedTerrain(colors);
    for (const std::vector<float>& weights : {std::vector<float>{0.25f, 0.75f}, std::vector<float>{0.0f, 1.0f}})
    {
        SCOPED_TRACE(weights[0]);
        SetWeights(*data, weights);
        DrawTerrain(*data);
        EXPECT_EQ(1, m_PassCount);
        const Rgb expected = Blend(weights, colors);
        for (int x : {200, 201, 320, 438, 439})
            for (int y : {120, 121, 240, 358, 359})
                EXPECT_TRUE(Shows(x, y, expected));
        for (int x : {199, 440})
            EXPECT_TRUE(Shows(x, 240, Rgb{0, 0, 0}));
        for (int y : {119, 360})
            EXPECT_TRUE(Shows(320, y, Rgb{0, 0, 0}));
    }
    DestroyObjectHighLevel(data, true);
}

// The left half of the alphamap on the first layer, the right half on the second: each half of
// the picture shows its layer's colour away from the seam.
TEST_F(SplatDrawTest, TheControlTextureMapsOntoTheTerrain)
{
    const std::vector<Rgb> colors = {{250, 250, 250}, {30, 160, 40}};
    TerrainData* data = NewSplattedTerrain(colors);
    std::vector<float> weights;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
        {
            weights.push_back(column < 8 ? 1.0f : 0.0f);
            weights.push_back(column < 8 ? 0.0f : 1.0f);
        }
    data->GetSplatDatabase().SetAlphamaps(0, 0, 16, 16, weights.data());
    DrawTerrain(*data);
    for (int y : {130, 240, 350})
    {
        EXPECT_TRUE(Shows(210, y, colors[0]));
        EXPECT_TRUE(Shows(300, y, colors[0]));
        EXPECT_TRUE(Shows(340, y, colors[1]));
        EXPECT_TRUE(Shows(430, y, colors[1]));
    }
    DestroyObjectHighLevel(data, true);
}

// A terrain stored by the data writer with its splat textures and its alpha texture in the same
// file (a 129 x 129 hill, the west half on the first layer, the east half on the second), loaded
// through the asset file manager and drawn from above: each half shows its layer's colour.
TEST_F(SplatDrawTest, AStoredTerrainDrawsItsSplatsAfterLoading)
{
    const std::vector<Rgb> colors = {{230, 200, 60}, {40, 120, 200}};
    constexpr int32_t kTerrainPath = 1, kFirstTexture = 2;
    ScopedDataFiles files;
    const std::string path = files.Path("terrain");
    {
        StoredTerrain stored = MakeStoredTerrain(129, Vector3f(10.0f, 3.0f, 10.0f), [](int x, int z) {
            const float dx = (float)(x - 64) / 64.0f, dz = (float)(z - 64) / 64.0f;
            return std::max(0.0f, 1.0f - (dx * dx + dz * dz)) * 0.8f;
        });
        std::vector<Texture2D*> textures = {SolidTexture(8, colors[0]), SolidTexture(8, colors[1])};
        Texture2D* alpha = SolidTexture(16, Rgb{0, 0, 0});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                alpha->SetPixel(0, x, y, x < 8 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 1, 0, 0));
        textures.push_back(alpha);
        for (int i = 0; i < 2; ++i)
        {
            SplatPrototype splat;
            splat.texture = PPtr<Texture2D>(textures[i]->GetInstanceID());
            stored.splats.m_Splats.push_back(splat);
        }
        stored.splats.m_AlphaTextures.push_back(PPtr<Texture2D>(alpha->GetInstanceID()));
        stored.splats.m_AlphamapResolution = 16;
        stored.splats.m_BaseMapResolution = 32;
        SerializedFileWriter writer;
        for (size_t i = 0; i < textures.size(); ++i)
        {
            writer.MapReference(textures[i]->GetInstanceID(), 0, kFirstTexture + (int32_t)i);
            ASSERT_TRUE(writer.AddObject(kFirstTexture + (int32_t)i, ClassID_Texture2D, *textures[i]));
        }
        ASSERT_TRUE(writer.AddObject(kTerrainPath, ClassID_TerrainData, stored));
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    TerrainData* loaded = ReadBack<TerrainData>(files, path, kTerrainPath);
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(2u, loaded->GetSplatDatabase().m_Splats.size());
    ASSERT_NE(nullptr, loaded->GetSplatDatabase().GetAlphaTexture(0));
    // The base map the load computed: the halves' colours times 255 / 256.
    ASSERT_NE(nullptr, loaded->GetSplatDatabase().GetBasemap());
    EXPECT_NEAR((float)(colors[0].r * 255 / 256), loaded->GetSplatDatabase().GetBasemap()->GetPixel(0, 4, 16).r * 255.0f, 0.6f);
    DrawTerrain(*loaded);
    for (int y : {130, 240, 350})
    {
        EXPECT_TRUE(Shows(210, y, colors[0]));
        EXPECT_TRUE(Shows(300, y, colors[0]));
        EXPECT_TRUE(Shows(340, y, colors[1]));
        EXPECT_TRUE(Shows(430, y, colors[1]));
    }
    EXPECT_TRUE(Shows(199, 240, Rgb{0, 0, 0}));
    DeleteLoadedObjects(files, path);
}

// Six layers take two passes; the second adds layers 4 and 5 onto the first pass's picture.
TEST_F(SplatDrawTest, ASecondPassAddsTheFurtherSplats)
{
    const std::vector<Rgb> colors = {{120, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 100, 0}, {0, 0, 180}};
    TerrainData* data = NewSplattedTerrain(colors);
    const std::vector<float> weights = {0.4f, 0.0f, 0.0f, 0.0f, 0.3f, 0.3f};
    SetWeights(*data, weights);
    DrawTerrain(*data);
    EXPECT_EQ(2, m_PassCount);
    EXPECT_TRUE(Shows(320, 240, Blend(weights, colors)));
    EXPECT_TRUE(Shows(201, 358, Blend(weights, colors)));
    EXPECT_TRUE(Shows(199, 240, Rgb{0, 0, 0}));
    DestroyObjectHighLevel(data, true);
}

// What the pass materials are given: textures, tiling, control textures, consecutive queues.
TEST_F(SplatDrawTest, PassMaterialsBindTheSplatsOfTheirPass)
{
    const std::vector<Rgb> colors(6, Rgb{255, 255, 255});
    TerrainData* data = NewSplattedTerrain(colors, Vector2f(2.0f, 4.0f));
    dynamic_array<SplatPrototype> prototypes = data->GetSplatDatabase().m_Splats;
    prototypes[0].tileSize = Vector2f(10.0f, 20.0f);
    prototypes[0].tileOffset = Vector2f(5.0f, 5.0f);
    data->GetSplatDatabase().SetSplatPrototypes(prototypes);
    data->GetHeightmap().SetSize(Vector3f(500.0f, 600.0f, 500.0f));
    {
        SplatMaterials materials{PPtr<TerrainData>(data->GetInstanceID())};
        int32_t passes = 0;
        Material** pass = materials.GetSplatMaterials(nullptr, passes);
        ASSERT_EQ(2, passes);
        ASSERT_NE(nullptr, pass[0]);
        ASSERT_NE(nullptr, pass[1]);
        EXPECT_EQ(m_Mapper->FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"), pass[0]->GetShader());
        EXPECT_EQ(m_Mapper->FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"), pass[1]->GetShader());
        EXPECT_EQ(m_Mapper->FindShader("Diffuse"), materials.GetBasemapShader());
        EXPECT_EQ(pass[1]->GetShader()->GetRuntimeShader()->GetRenderQueue() + 1, pass[1]->GetActualRenderQueue());
        EXPECT_EQ(pass[0]->GetShader()->GetRuntimeShader()->GetRenderQueue(), pass[0]->GetActualRenderQueue());
        const FastPropertyName splat0("_Splat0"), splat1("_Splat1"), splat2("_Splat2"), control("_Control");
        EXPECT_EQ(data->GetSplatDatabase().GetAlphaTexture(0), pass[0]->GetTexture(control));
        EXPECT_EQ(data->GetSplatDatabase().GetAlphaTexture(1), pass[1]->GetTexture(control));
        EXPECT_EQ(prototypes[0].texture.Get(), pass[0]->GetTexture(splat0));
        EXPECT_EQ(prototypes[5].texture.Get(), pass[1]->GetTexture(splat1));
        // Channels of the last pass beyond the last splat keep what they had.
        EXPECT_EQ(nullptr, pass[1]->GetTexture(splat2));
        EXPECT_EQ(Vector2f(50.0f, 25.0f), pass[0]->GetTextureScale(splat0));
        EXPECT_EQ(Vector2f(0.5f, 0.25f), pass[0]->GetTextureOffset(splat0));
        EXPECT_EQ(Vector2f(250.0f, 125.0f), pass[0]->GetTextureScale(splat1));
        // The same materials on the next frame.
        int32_t again = 0;
        EXPECT_EQ(pass[0], materials.GetSplatMaterials(nullptr, again)[0]);
        // The base map material shows the base map.
        Material* basemap = materials.GetBasemapMaterial(nullptr);
        ASSERT_NE(nullptr, basemap);
        EXPECT_EQ(data->GetSplatDatabase().GetBasemap(), basemap->GetTexture(FastPropertyName("_MainTex")));
    }
    // Without splats: one pass, no control texture, channel 0 cleared.
    {
        TerrainData* bare = NewSplattedTerrain({});
        SplatMaterials materials{PPtr<TerrainData>(bare->GetInstanceID())};
        int32_t passes = 0;
        Material** pass = materials.GetSplatMaterials(nullptr, passes);
        ASSERT_EQ(1, passes);
        EXPECT_EQ(nullptr, pass[0]->GetTexture(FastPropertyName("_Control")));
        EXPECT_EQ(nullptr, pass[0]->GetTexture(FastPropertyName("_Splat0")));
        DestroyObjectHighLevel(bare, true);
    }
    DestroyObjectHighLevel(data, true);
}

// A template whose shader does not blend four splats a pass draws once, with its own values; one
// that names no add-pass shader gets the built-in one; without any terrain shader "Diffuse" stands
// in, with an error.
TEST_F(SplatDrawTest, TemplateMaterialsChooseTheShaders)
{
    TerrainData* data = NewSplattedTerrain(std::vector<Rgb>(5, Rgb{255, 255, 255}));
    Shader* unlit = NewUnlitColorShader();
    ASSERT_NE(nullptr, unlit);
    m_Objects.push_back(unlit);
    Material* plain = NewObject<Material>();
    plain->Reset();
    plain->SetShader(unlit);
    plain->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    m_Objects.push_back(plain);
    SplatMaterials materials{PPtr<TerrainData>(data->GetInstanceID())};
    int32_t passes = 0;
    Material** pass = materials.GetSplatMaterials(plain, passes);
    ASSERT_EQ(1, passes);
    EXPECT_EQ(unlit, pass[0]->GetShader());
    EXPECT_EQ(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), pass[0]->GetColor(FastPropertyName("_Color")));

    // The first-pass shader as a template: it names no add-pass shader, the built-in one is taken.
    Material* splatTemplate = Material::CreateMaterial(*m_Mapper->FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"), 0);
    m_Objects.push_back(splatTemplate);
    pass = materials.GetSplatMaterials(splatTemplate, passes);
    ASSERT_EQ(2, passes);
    EXPECT_EQ(m_Mapper->FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"), pass[1]->GetShader());

    // Nothing found by name but "Diffuse".
    SplatMaterials lost{PPtr<TerrainData>(data->GetInstanceID())};
    ScriptMapper* onlyDiffuse = NewObject<ScriptMapper>();
    onlyDiffuse->Reset();
    onlyDiffuse->AddShaderByOwnName(*m_Mapper->FindShader("Diffuse"));
    SetManagerPtrInContext(ManagerContext::kScriptMapper, onlyDiffuse);
    {
        LogCapture log(LogCapture::kQuietConsole);
        lost.SetupShaders(nullptr);
        EXPECT_EQ(1, log.Count("Unable to find shaders used for the terrain engine. Please include "
                               "Nature/Terrain/Diffuse shader in Graphics settings."))
            << log.Text();
        EXPECT_EQ(onlyDiffuse->FindShader("Diffuse"), lost.GetFirstPassShader());
        EXPECT_EQ(onlyDiffuse->FindShader("Diffuse"), lost.GetAddPassShader());
    }
    // Nothing found at all: one error, not one a frame.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    {
        SplatMaterials none{PPtr<TerrainData>(data->GetInstanceID())};
        LogCapture log(LogCapture::kQuietConsole);
        int32_t count = -1;
        for (int frame = 0; frame < 3; ++frame)
            none.GetSplatMaterials(nullptr, count);
        EXPECT_EQ(0, count);
        EXPECT_EQ(nullptr, none.GetBasemapMaterial(nullptr));
        EXPECT_EQ(1, log.Count("Unable to find shaders used for the terrain engine.")) << log.Text();
    }
    SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    DeleteObjectInternal(onlyDiffuse);
    materials.Cleanup();
    lost.Cleanup();
    DestroyObjectHighLevel(data, true);
}

// Patch renderers are in the camera's list from the terrain pass until the camera has drawn. A
// terrain renderer destroyed in between (a full flush), or rebuilding its patches (new heights),
// cuts them loose: they draw nothing and the frame goes on.
TEST_F(SplatDrawTest, PatchRenderersOutlivingTheirTerrainRendererDrawNothing)
{
    TerrainData* data = NewSplattedTerrain({{255, 255, 255}});
    for (int rebuild = 0; rebuild < 2; ++rebuild)
    {
        SCOPED_TRACE(rebuild);
        TerrainRenderer* renderer =
            new TerrainRenderer(PPtr<TerrainData>(data->GetInstanceID()), Vector3f(-5.0f, 0.0f, -5.0f), -1);
        renderer->SetupForCamera(*m_Camera, 0, 5.0f, 1.0e6f);
        renderer->Render(m_Camera, 0, false, nullptr);
        EXPECT_GT(renderer->GetPatchRendererCount(), 0u);
        if (rebuild == 1)
            renderer->ReloadAll();
        else
        {
            delete renderer;
            renderer = nullptr;
        }
        GetPlayerFrameSteps().renderCameras();
        EXPECT_TRUE(Shows(320, 240, Rgb{0, 0, 0}));
        if (renderer != nullptr)
        {
            EXPECT_EQ(0u, renderer->GetPatchRendererCount());
            // Drawn again after the rebuild; the camera's list is cleared after each frame.
            renderer->SetupForCamera(*m_Camera, 0, 5.0f, 1.0e6f);
            renderer->Render(m_Camera, 0, false, nullptr);
            GetPlayerFrameSteps().renderCameras();
            EXPECT_TRUE(Shows(320, 240, Rgb{255, 255, 255}));
            EXPECT_EQ(0u, renderer->GetPatchRendererCount());
            delete renderer;
        }
    }
    DestroyObjectHighLevel(data, true);
}
} // namespace splatdraw
