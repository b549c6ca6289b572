// A level as the data writer stores it, loaded as the player loads a level (single mode, read on the
// loading thread by the asset-file manager): its render settings become the level's (fog to the
// device, the skybox the camera clears with), its lights join the light manager in the order they
// woke, a light that draws a halo in a level without a halo manager gets one of the manager made for
// the level, and the level's
// camera draws its skybox on screen (llvmpipe) through the player's frame steps. A level with a halo
// manager draws its halo components' and lights' halos in the frame, and so does one that stores
// none, through the manager the player makes for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Lighting/LightingTestSupport.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Halo.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr int kWidth = 64, kHeight = 32;
// Path IDs: the render settings, then three game objects of three objects each, then the skybox
// material and its shader.
constexpr int32_t kSettingsPathID = 1, kSunPathID = 10, kLampPathID = 13, kViewerPathID = 16;
constexpr int32_t kSkyboxMaterialPathID = 60, kSkyboxShaderPathID = 61;

const char kSkyboxText[] =
    "Shader \"Tests/LevelSky\" { SubShader { "
    "Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } Color (1,0,0,1) } "
    "Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } Color (0,1,0,1) } "
    "Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } Color (0,0,1,1) } "
    "Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } Color (1,1,0,1) } "
    "Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } Color (1,0,1,1) } "
    "Pass { ZWrite Off Cull Off Lighting Off Fog { Mode Off } Color (0,1,1,1) } } }";

// A game object with a transform and one component, mapped to three consecutive path IDs.
struct Written
{
    GameObject* gameObject;
    Component* component;
    int32_t pathID;
};

// The level's halo manager and render settings, a halo component straight before the viewer and a
// lamp that draws a halo, to the left of it.
constexpr int32_t kHaloManagerPathID = 2, kGlowPathID = 20, kHaloLampPathID = 23, kHaloViewerPathID = 26;

// The vertex colour, unblended, under the name the halo manager looks for.
const char kVertexColorHaloText[] =
    "Shader \"Hidden/Internal-Halo\" { SubShader { Pass { Cull Off ZWrite Off ZTest Always Lighting Off "
    "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } "
    "Program \"vp\" { SubProgram \"opengl \" { \"!!GLSL\n#ifdef VERTEX\nvoid main() { gl_Position = "
    "gl_ModelViewProjectionMatrix * gl_Vertex; gl_FrontColor = gl_Color; }\n#endif\n#ifdef FRAGMENT\nvoid main() "
    "{ gl_FragColor = gl_Color; }\n#endif\n\" } } } } }";

class LevelLighting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        // The player makes the asset-file manager at start-up; the level loads through it.
        if (GetAssetFileManagerPtr() == nullptr)
            CreateAssetFileManager();
    }

    Written Add(std::vector<Written>& made, const char* name, Component* component, int32_t pathID)
    {
        GameObject* gameObject = NewGameObject(name);
        gameObject->AttachComponent(*component);
        made.push_back(Written{gameObject, component, pathID});
        return made.back();
    }

    void WriteLevel()
    {
        SerializedFileWriter writer;
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        ASSERT_TRUE(shader->SetScript(kSkyboxText));
        Material* skybox = NewObject<Material>();
        skybox->Reset();
        skybox->SetShaderReference(PPtr<Shader>(shader));
        writer.MapReference(shader->GetInstanceID(), 0, kSkyboxShaderPathID);
        writer.MapReference(skybox->GetInstanceID(), 0, kSkyboxMaterialPathID);

        RenderSettings* settings = NewObject<RenderSettings>();
        settings->Reset();
        settings->SetUseFog(true);
        settings->SetFogMode(kFogLinear);
        settings->SetLinearFogStart(10.0f);
        settings->SetLinearFogEnd(50.0f);
        settings->SetFogDensity(0.25f);
        settings->SetAmbientLight(ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f));
        settings->SetHaloStrength(0.75f);
        settings->SetSkyboxMaterial(skybox);

        std::vector<Written> made;
        Light* sun = NewObject<Light>();
        sun->Reset();
        sun->SetType(kLightDirectional);
        sun->SetColor(ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f));
        Add(made, "Sun", sun, kSunPathID);
        Light* lamp = NewObject<Light>();
        lamp->Reset();
        lamp->SetRange(4.0f);
        lamp->SetDrawHalo(true);
        Add(made, "Lamp", lamp, kLampPathID);
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSkybox);
        camera->SetFar(500.0f);
        Add(made, "Viewer", camera, kViewerPathID);
        for (const Written& w : made)
        {
            writer.MapReference(w.gameObject->GetInstanceID(), 0, w.pathID);
            writer.MapReference(GetTransform(*w.gameObject)->GetInstanceID(), 0, w.pathID + 1);
            writer.MapReference(w.component->GetInstanceID(), 0, w.pathID + 2);
        }
        bool added = writer.AddObject(kSettingsPathID, ClassID_RenderSettings, *settings) &&
                     writer.AddObject(kSkyboxShaderPathID, ClassID_Shader, *shader) &&
                     writer.AddObject(kSkyboxMaterialPathID, ClassID_Material, *skybox);
        for (const Written& w : made)
        {
            added = added && writer.AddObject(w.pathID, ClassID_GameObject, *w.gameObject);
            added = added && writer.AddObject(w.pathID + 1, ClassID_Transform, *GetTransform(*w.gameObject));
        }
        added = added && writer.AddObject(kSunPathID + 2, ClassID_Light, *sun) &&
                writer.AddObject(kLampPathID + 2, ClassID_Light, *lamp) &&
                writer.AddObject(kViewerPathID + 2, ClassID_Camera, *camera);
        m_Path = m_Folder.Path("lit-level");
        const bool written = added && writer.WriteToFile(m_Path);
        for (const Written& w : made)
            DeleteGameObjectTree(w.gameObject);
        DeleteObjectInternal(settings);
        DeleteObjectInternal(skybox);
        DeleteObjectInternal(shader);
        ASSERT_TRUE(added);
        ASSERT_TRUE(written);
    }

    // A level of render settings with red fog (linear from 0 to 2, density 1) on or off in the given
    // mode and a camera at the origin looking along +z that clears to black.
    void WriteFogLevel(bool fog, int32_t mode, const char* name)
    {
        SerializedFileWriter writer;
        RenderSettings* settings = NewObject<RenderSettings>();
        settings->Reset();
        settings->SetUseFog(fog);
        settings->SetFogMode(mode);
        settings->SetFogColor(ColorRGBAf(1, 0, 0, 1));
        settings->SetLinearFogStart(0.0f);
        settings->SetLinearFogEnd(2.0f);
        settings->SetFogDensity(1.0f);
        std::vector<Written> made;
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        Add(made, "Viewer", camera, kViewerPathID);
        for (const Written& w : made)
        {
            writer.MapReference(w.gameObject->GetInstanceID(), 0, w.pathID);
            writer.MapReference(GetTransform(*w.gameObject)->GetInstanceID(), 0, w.pathID + 1);
            writer.MapReference(w.component->GetInstanceID(), 0, w.pathID + 2);
        }
        bool added = writer.AddObject(kSettingsPathID, ClassID_RenderSettings, *settings);
        for (const Written& w : made)
        {
            added = added && writer.AddObject(w.pathID, ClassID_GameObject, *w.gameObject) &&
                    writer.AddObject(w.pathID + 1, ClassID_Transform, *GetTransform(*w.gameObject)) &&
                    writer.AddObject(w.pathID + 2, w.component->GetClassID(), *w.component);
        }
        m_Path = m_Folder.Path(name);
        const bool written = added && writer.WriteToFile(m_Path);
        for (const Written& w : made)
            DeleteGameObjectTree(w.gameObject);
        DeleteObjectInternal(settings);
        ASSERT_TRUE(added);
        ASSERT_TRUE(written);
    }
    // A white square of half-size 1 facing the camera at (x, 0, 5), drawn by the material of the text.
    void AddWhiteSquare(float x, const char* shaderText)
    {
        Material* white = Material::CreateMaterialFromShaderText(shaderText, 0);
        ASSERT_NE(nullptr, white);
        m_Objects.push_back(white->GetShader());
        m_Objects.push_back(white);
        Mesh* square = NewObject<Mesh>();
        const Vector3f corners[] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
        ASSERT_TRUE(square->SetVertices(corners, 4));
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(square->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
        square->RecalculateBounds();
        m_Objects.push_back(square);
        GameObject* gameObject = NewGameObject("square");
        GetTransform(*gameObject)->SetPosition(Vector3f(x, 0, 5));
        MeshFilter* filter = NewObject<MeshFilter>();
        MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
        gameObject->AttachComponent(*filter);
        gameObject->AttachComponent(*renderer);
        filter->SetSharedMesh(PPtr<Mesh>(square));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(white), 0);
        m_GameObjects.push_back(gameObject);
    }

    // A level with a halo component straight before the viewer and a lamp that draws a halo, to the
    // left of it; with or without a halo manager of its own.
    void WriteHaloLevel(bool withManager)
    {
        SerializedFileWriter writer;
        HaloManager* manager = NewObject<HaloManager>();
        std::vector<Written> made;
        Halo* halo = NewObject<Halo>();
        halo->Reset();
        halo->SetColor(ColorRGBA32(0, 200, 0, 255));
        halo->SetSize(1.0f);
        Add(made, "Glow", halo, kGlowPathID);
        GetTransform(*made.back().gameObject)->SetPosition(Vector3f(0, 0, 8));
        Light* lamp = NewObject<Light>();
        lamp->Reset();
        lamp->SetRange(4.0f);
        lamp->SetDrawHalo(true);
        Add(made, "Lamp", lamp, kHaloLampPathID);
        GetTransform(*made.back().gameObject)->SetPosition(Vector3f(-8, 0, 10));
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        Add(made, "Viewer", camera, kHaloViewerPathID);
        RenderSettings* settings = NewObject<RenderSettings>();
        settings->Reset();
        bool added = (!withManager || writer.AddObject(kHaloManagerPathID, ClassID_HaloManager, *manager)) &&
                     writer.AddObject(kSettingsPathID, ClassID_RenderSettings, *settings);
        for (const Written& w : made)
        {
            writer.MapReference(w.gameObject->GetInstanceID(), 0, w.pathID);
            writer.MapReference(GetTransform(*w.gameObject)->GetInstanceID(), 0, w.pathID + 1);
            writer.MapReference(w.component->GetInstanceID(), 0, w.pathID + 2);
        }
        for (const Written& w : made)
        {
            added = added && writer.AddObject(w.pathID, ClassID_GameObject, *w.gameObject) &&
                    writer.AddObject(w.pathID + 1, ClassID_Transform, *GetTransform(*w.gameObject)) &&
                    writer.AddObject(w.pathID + 2, w.component->GetClassID(), *w.component);
        }
        m_Path = m_Folder.Path(withManager ? "halo-level" : "halo-level-without-manager");
        const bool written = added && writer.WriteToFile(m_Path);
        for (const Written& w : made)
            DeleteGameObjectTree(w.gameObject);
        DeleteObjectInternal(manager);
        DeleteObjectInternal(settings);
        ASSERT_TRUE(added);
        ASSERT_TRUE(written);
    }
    // The halo shader is found by name, as the player's name map lists the built-in shaders.
    void InstallHaloShader()
    {
        Material* holder = Material::CreateMaterialFromShaderText(kVertexColorHaloText, 0);
        ASSERT_NE(nullptr, holder);
        m_HaloShader = holder->GetShader();
        DeleteObjectInternal(holder);
        ScriptMapper* mapper = GetScriptMapperPtr();
        if (mapper == nullptr)
        {
            mapper = m_MadeMapper = NewObject<ScriptMapper>();
            SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        }
        mapper->AddShaderByOwnName(*m_HaloShader);
        if (Material* stale = GetHaloMaterial())
            DeleteObjectInternal(stale);
    }
    void LoadHaloLevel(int32_t index)
    {
        LogCapture log(LogCapture::kQuietConsole);
        LevelLoadOperation* operation = LoadLevelAsync(m_Path, std::string(), index, kLoadLevelSingle, true);
        ASSERT_NE(nullptr, operation);
        GetPreloadManager().RunFrameStep();
        const bool done = operation->IsDone() && operation->Succeeded();
        operation->Release();
        ASSERT_TRUE(done);
        EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
    }
    // The level's halo component and lamp, each with an entry of the manager's list.
    void ExpectHalosListed(HaloManager& manager)
    {
        dynamic_array<Object*> found;
        Object::FindObjectsOfType(ClassID_Halo, &found, false);
        ASSERT_EQ(1u, found.size());
        Halo* halo = static_cast<Halo*>(found[0]);
        EXPECT_EQ(ColorRGBA32(0, 200, 0, 255), halo->GetColor());
        EXPECT_EQ(1.0f, halo->GetSize());
        found.clear();
        Object::FindObjectsOfType(ClassID_Light, &found, false);
        ASSERT_EQ(1u, found.size());
        Light* lamp = static_cast<Light*>(found[0]);
        EXPECT_TRUE(lamp->GetDrawHalo());
        EXPECT_TRUE(lamp->GetEnabled());
        ASSERT_NE(nullptr, lamp->GetGameObjectPtr());
        EXPECT_TRUE(lamp->GetGameObject().IsActive());
        int lights = 0;
        for (Light& light : GetLightManager())
            lights += &light == lamp ? 1 : 0;
        EXPECT_EQ(1, lights);
        // Both took an entry of the level's list.
        EXPECT_NE(0, halo->GetHaloHandle());
        EXPECT_NE(0, lamp->GetHaloHandle());
        EXPECT_NE(halo->GetHaloHandle(), lamp->GetHaloHandle());
        ASSERT_EQ(2u, manager.GetHalos().size());
    }
    // The player's frame: the halo component's glow at the centre (eight radii away: full colour),
    // the lamp's to the left of it (radius: half its range; colour: half strength), nothing between.
    void ExpectHalosDrawnInTheFrame()
    {
        PlayerFrameSteps& steps = GetPlayerFrameSteps();
        steps.beginFrameVisibility();
        steps.renderManagerEndFrameUpdate();
        steps.renderOffscreenCameras();
        steps.renderCameras();
        EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), 0, 200, 0, 255));
        EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2 - 10, kHeight / 2), 0, 0, 0, 255));
        EXPECT_TRUE(PixelNear(ReadPixel(10, kHeight / 2), 128, 128, 128, 128));
        ASSERT_NE(nullptr, GetHaloMaterial());
        EXPECT_EQ(m_HaloShader, GetHaloMaterial()->GetShader());
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        if (GetHaloMaterial() != nullptr)
            DeleteObjectInternal(GetHaloMaterial());
        if (m_HaloShader != nullptr)
            DeleteObjectInternal(m_HaloShader);
        if (m_MadeMapper != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
            DeleteObjectInternal(m_MadeMapper);
        }
        ShutdownPreloadManager();
    }

    TempFolder m_Folder;
    std::string m_Path;
    Shader* m_HaloShader = nullptr;
    ScriptMapper* m_MadeMapper = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(LevelLighting, ALoadedLevelBringsItsRenderSettingsLightsAndSkybox)
{
    ASSERT_NO_FATAL_FAILURE(WriteLevel());
    // The load's console lines ("UnloadTime") stay out of the test output.
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(m_Path, std::string(), 3, kLoadLevelSingle, true);
    ASSERT_NE(nullptr, operation);
    GetPreloadManager().RunFrameStep();
    const bool done = operation->IsDone() && operation->Succeeded();
    operation->Release();
    ASSERT_TRUE(done);
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();

    // The level's render settings, read from its file.
    RenderSettings* settings = GetRenderSettingsPtr();
    ASSERT_NE(nullptr, settings);
    EXPECT_TRUE(settings->IsPersistent());
    EXPECT_EQ(10.0f, settings->GetLinearFogStart());
    EXPECT_EQ(ColorRGBAf(0.3f, 0.2f, 0.1f, 1.0f), settings->GetAmbientLight());
    EXPECT_EQ(kFogLinear, GetActiveFogMode());
    EXPECT_EQ(Vector4f(10, 10, 10, 10), BuiltinVector("kavra_FogStart"));
    EXPECT_EQ(Vector4f(50, 50, 50, 50), BuiltinVector("kavra_FogEnd"));
    EXPECT_EQ(Vector4f(0.25f, 0.25f, 0.25f, 0.25f), BuiltinVector("kavra_FogDensity"));
    Material* skybox = settings->GetSkyboxMaterial();
    ASSERT_NE(nullptr, skybox);
    EXPECT_EQ(6, skybox->GetPassCount());

    // Both lights woke into the manager; the lamp's halo went to the halo manager the player made
    // for the level, which stores none.
    std::vector<std::string> names;
    Light* lamp = nullptr;
    for (Light& light : GetLightManager())
    {
        names.push_back(light.GetGameObject().GetName());
        if (names.back() == "Lamp")
            lamp = &light;
    }
    ASSERT_EQ(2u, names.size());
    ASSERT_NE(nullptr, lamp);
    EXPECT_TRUE(lamp->GetDrawHalo());
    EXPECT_EQ(1, lamp->GetHaloHandle());
    ASSERT_NE(nullptr, GetHaloManager());
    EXPECT_FALSE(GetHaloManager()->IsPersistent());
    EXPECT_EQ(4.0f, lamp->GetRange());
    EXPECT_EQ(kKeywordPoint, lamp->GetLightKeyword());

    // The player's frame: the level's camera clears to the level's skybox (+z face: pass 0, red).
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    steps.beginFrameVisibility();
    steps.renderManagerEndFrameUpdate();
    steps.renderOffscreenCameras();
    steps.renderCameras();
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), 255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight - 3), 255, 0, 0, 255));
}

TEST_F(LevelLighting, ALevelsHaloManagerDrawsItsHalosAndLightHalosInTheFrame)
{
    ASSERT_NO_FATAL_FAILURE(WriteHaloLevel(true));
    ASSERT_NO_FATAL_FAILURE(InstallHaloShader());
    ASSERT_NO_FATAL_FAILURE(LoadHaloLevel(4));
    HaloManager* manager = GetHaloManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(manager->IsPersistent());
    ASSERT_NO_FATAL_FAILURE(ExpectHalosListed(*manager));
    ExpectHalosDrawnInTheFrame();
}

// A level that stores no halo manager draws the same halos through the one the player makes for it.
TEST_F(LevelLighting, ALevelWithoutAHaloManagerDrawsItsHalosThroughTheOneThePlayerMakes)
{
    ASSERT_NO_FATAL_FAILURE(WriteHaloLevel(false));
    ASSERT_NO_FATAL_FAILURE(InstallHaloShader());
    ASSERT_NO_FATAL_FAILURE(LoadHaloLevel(5));
    HaloManager* manager = GetHaloManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_FALSE(manager->IsPersistent());
    ASSERT_NO_FATAL_FAILURE(ExpectHalosListed(*manager));
    ExpectHalosDrawnInTheFrame();
}

// A level stored with fog on in a mode no device knows (7) draws its fixed-function and GLSL squares
// as the same level without fog does, also right after a fogged frame; linear fog, the control, turns
// them red. The render settings keep the stored mode (the script property reads it unchanged).
TEST_F(LevelLighting, AStoredUnknownFogModeDrawsWithoutFog)
{
    const char kFixedFunctionWhite[] =
        "Shader \"Tests/FFWhite\" { SubShader { Pass { Cull Off Lighting Off Color (1,1,1,1) } } }";
    const char kGlslWhite[] = "Shader \"Tests/GlslWhite\" { SubShader { Pass { Cull Off\n"
                              "Program \"vp\" { SubProgram \"opengl \" { \"!!GLSL\n"
                              "#ifdef VERTEX\n"
                              "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "void main() { gl_FragColor = vec4(1.0); }\n"
                              "#endif\n"
                              "\" } } } } }";
    struct Case
    {
        bool fog;
        int32_t mode;
        const char* name;
    } const cases[] = {
        {false, kFogExp2, "fog-off-level"}, {true, kFogLinear, "linear-fog-level"}, {true, 7, "fog-mode-7-level"}};
    // The squares' centres: 5 ahead, 1.5 to each side, seen through 60 degrees on a 64 x 32 screen.
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
    const int left = (int)((1.0f - 1.5f / (5.0f * tanHalf * 2.0f)) * 0.5f * kWidth);
    const int right = kWidth - 1 - left;
    Pixel reference[2] = {};
    int index = 6;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(WriteFogLevel(c.fog, c.mode, c.name));
        ASSERT_NO_FATAL_FAILURE(LoadHaloLevel(index++));
        RenderSettings* settings = GetRenderSettingsPtr();
        ASSERT_NE(nullptr, settings);
        EXPECT_EQ(c.mode, settings->GetFogMode());
        ASSERT_NO_FATAL_FAILURE(AddWhiteSquare(-1.5f, kFixedFunctionWhite));
        ASSERT_NO_FATAL_FAILURE(AddWhiteSquare(1.5f, kGlslWhite));
        PlayerFrameSteps& steps = GetPlayerFrameSteps();
        steps.beginFrameVisibility();
        steps.renderManagerEndFrameUpdate();
        steps.renderOffscreenCameras();
        steps.renderCameras();
        const Pixel seen[2] = {ReadPixel(left, kHeight / 2), ReadPixel(right, kHeight / 2)};
        for (int k = 0; k < 2; ++k)
        {
            SCOPED_TRACE(k == 0 ? "fixed function" : "glsl");
            if (!c.fog)
            {
                reference[k] = seen[k];
                EXPECT_TRUE(PixelNear(seen[k], 255, 255, 255, 255));
            }
            else if (c.mode == kFogLinear)
                EXPECT_TRUE(PixelNear(seen[k], 255, 0, 0, 255));
            else
                EXPECT_TRUE(PixelNear(seen[k], reference[k].r, reference[k].g, reference[k].b, reference[k].a));
        }
        // Gone before the next level loads (it unloads what is not in use).
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        m_GameObjects.clear();
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        m_Objects.clear();
    }
}
