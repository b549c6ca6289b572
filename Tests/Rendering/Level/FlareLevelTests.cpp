// A level as the data writer stores it, holding a camera with a flare layer and a lens flare with
// its Flare asset and texture, loaded as the player loads a level and drawn through the player's
// frame steps on the OpenGL device (llvmpipe) with the built-in flare shader: the flare fades in
// over the frames at its fade speed and its element's quad appears around the light, tinted by the
// element colour; switched off, the flare layer stops the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Support/ObjectModelShutdown.h"

namespace
{
constexpr int kWidth = 64, kHeight = 64;
// The viewer's and the light's parts take consecutive path IDs from their base: 10 to 13 for the
// viewer, 20 to 22 for the light. Keep the ranges apart when adding components.
constexpr int32_t kViewerPathID = 10, kLightPathID = 20, kFlarePathID = 60, kTexturePathID = 61;

// A file that cannot be opened gives an empty string, not an error of its own.
std::string ReadText(const char* path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs once around all the tests of the program. The modules are registered before
// InitializeObjectModel, so their classes are known when the object model starts.
class FlareLevelEnvironment : public testing::Environment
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
    void TearDown() override { ShutDownObjectModel(); }
};

// Added during static initialisation, ahead of the test run. GoogleTest owns the environment and
// deletes it, so nothing here may.
testing::Environment* const s_FlareLevelEnvironment = testing::AddGlobalTestEnvironment(new FlareLevelEnvironment);

// Returns the first listed object that is still in memory, or null. The cast relies on the query
// listing only T and classes derived from it. It is unambiguous here because the level holds one
// of each class asked for and WriteLevel has deleted its originals.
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

class FlareLevel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        TestGLDevice().InvalidateState();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        // The window has the size the pixel checks assume, so the optical axis falls at (32, 32).
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        // TearDown leaves this manager in place, so a later test finds it and must not create a
        // second.
        if (GetAssetFileManagerPtr() == nullptr)
            CreateAssetFileManager();
        // The player's name map lists the built-in flare shader.
        m_Shader = NewObject<Shader>();
        m_Shader->Reset();
        ASSERT_TRUE(m_Shader->SetScript(ReadText(KAVRA_FLARE_SHADER).c_str()));
        // Kept so that TearDown can put the previous mapper back; the context is shared by the
        // whole process.
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = NewObject<ScriptMapper>();
        m_Mapper->AddShaderByOwnName(*m_Shader);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    }
    // The context goes back to the saved mapper before the test's own is deleted, so it never
    // points at a dead object. The shader goes last because the mapper lists it.
    void TearDown() override
    {
        ShutdownPreloadManager();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        DeleteObjectInternal(m_Mapper);
        DeleteObjectInternal(m_Shader);
    }

    // Builds the objects live, gives each a path ID, writes them and deletes them again. A failed
    // ASSERT only leaves this function, so callers need ASSERT_NO_FATAL_FAILURE to stop as well.
    void WriteLevel()
    {
        SerializedFileWriter writer;
        Texture2D* texture = NewObject<Texture2D>();
        texture->Reset();
        ASSERT_TRUE(texture->CreateImage(2, 2, kTexFormatRGBA32, 0));
        // 2 x 2 texels of 4 bytes are 16 bytes. All white, so the texture leaves the element's
        // tint unchanged.
        std::memset(texture->GetRawImageData(), 255, 16);
        Flare* flare = NewObject<Flare>();
        flare->Reset();
        flare->SetTexture(texture);
        flare->SetTextureLayout(2);
        flare->SetUseFog(false);
        FlareElement element;
        element.m_Size = 10.0f;
        // Three different channel values, so a swapped or untinted channel shows: at full fade
        // they read 255, 128 and 64.
        element.m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
        element.m_UseLightColor = false;
        element.m_Zoom = false;
        flare->SetElements({element});
        // All references are mapped before the first AddObject, so the links from lens to flare
        // and from flare to texture already have path IDs when the objects are handed over.
        writer.MapReference(texture->GetInstanceID(), 0, kTexturePathID);
        writer.MapReference(flare->GetInstanceID(), 0, kFlarePathID);

        GameObject* viewer = NewGameObject("Viewer");
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        viewer->AttachComponent(*camera);
        FlareLayer* layer = NewObject<FlareLayer>();
        layer->Reset();
        viewer->AttachComponent(*layer);
        GameObject* light = NewGameObject("Light");
        // Straight ahead of the viewer, so the flare is centred in the window; the distance of 5
        // also enters the expected quad size.
        GetTransform(*light)->SetPosition(Vector3f(0, 0, 5));
        LensFlare* lens = NewObject<LensFlare>();
        lens->Reset();
        lens->SetFlare(flare);
        // At speed 5 a full fade takes 0.2 seconds, so the first frame stays partial only while
        // its delta time is shorter than that.
        lens->SetFadeSpeed(5.0f);
        light->AttachComponent(*lens);
        // The array order fixes the path IDs: the camera, at index 2, becomes 12 and the flare
        // layer 13.
        Object* viewerParts[] = {viewer, GetTransform(*viewer), camera, layer};
        Object* lightParts[] = {light, GetTransform(*light), lens};
        for (int i = 0; i < 4; ++i)
            writer.MapReference(viewerParts[i]->GetInstanceID(), 0, kViewerPathID + i);
        for (int i = 0; i < 3; ++i)
            writer.MapReference(lightParts[i]->GetInstanceID(), 0, kLightPathID + i);
        bool added = writer.AddObject(kTexturePathID, ClassID_Texture2D, *texture) &&
                     writer.AddObject(kFlarePathID, ClassID_Flare, *flare);
        for (int i = 0; i < 4; ++i)
            added = added && writer.AddObject(kViewerPathID + i, viewerParts[i]->GetClassID(), *viewerParts[i]);
        for (int i = 0; i < 3; ++i)
            added = added && writer.AddObject(kLightPathID + i, lightParts[i]->GetClassID(), *lightParts[i]);
        m_Path = m_Folder.Path("flare-level");
        const bool written = added && writer.WriteToFile(m_Path);
        // Deleted before the asserts, so a failed write leaves no objects behind, and after a good
        // one FindLoaded can only meet the loaded copies.
        DeleteGameObjectTree(viewer);
        DeleteGameObjectTree(light);
        DeleteObjectInternal(flare);
        DeleteObjectInternal(texture);
        ASSERT_TRUE(added);
        ASSERT_TRUE(written);
    }

    // Runs just the visibility and rendering steps of a frame, in the order the pixel checks
    // depend on; the cameras draw last.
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
    Shader* m_Shader = nullptr;
    Object* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
};
} // namespace

TEST_F(FlareLevel, ALoadedLensFlareFadesInAndDrawsForTheCameraWithAFlareLayer)
{
    ASSERT_NO_FATAL_FAILURE(WriteLevel());
    LogCapture log(LogCapture::kQuietConsole);
    LevelLoadOperation* operation = LoadLevelAsync(m_Path, std::string(), 3, kLoadLevelSingle, true);
    ASSERT_NE(nullptr, operation);
    // A single step has to finish the whole load, since the result is read right after it without
    // waiting.
    GetPreloadManager().RunFrameStep();
    // The result is copied out before Release, after which the operation must not be touched.
    // Asserting only afterwards releases it on failure too.
    const bool done = operation->IsDone() && operation->Succeeded();
    operation->Release();
    ASSERT_TRUE(done);
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();

    LensFlare* lens = FindLoaded<LensFlare>();
    Camera* camera = FindLoaded<Camera>();
    ASSERT_NE(nullptr, lens);
    ASSERT_NE(nullptr, camera);
    ASSERT_NE(nullptr, lens->GetFlare());
    EXPECT_EQ(5.0f, lens->GetFadeSpeed());
    // -1 means the flare holds no slot. Checked before the slot is cast to size_t and used as an
    // index into the camera's fades.
    ASSERT_NE(-1, lens->GetSlot());
    FlareManager& manager = GetFlareManager();
    ASSERT_NE(nullptr, manager.GetMaterial());
    ASSERT_NE(nullptr, manager.GetFades(camera));

    // The first frame fades in by fade speed x delta time and draws at that brightness.
    const size_t slot = (size_t)lens->GetSlot();
    RunFrame();
    const float first = (*manager.GetFades(camera))[slot];
    ASSERT_GT(first, 0.0f);
    ASSERT_LT(first, 1.0f);
    // The expected colour is the tint times the fade, rounded: a fade of 0.1 gives 26, 13 and 6.
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), (int)(255 * first + 0.5f), (int)(127.5f * first + 0.5f),
                          (int)(63.75f * first + 0.5f), 255));
    // The limit of 100 frames turns a fade that never completes into a failure instead of an
    // endless loop.
    for (int frame = 0; frame < 100 && (*manager.GetFades(camera))[slot] < 1.0f; ++frame)
        RunFrame();
    // Exact equality also checks the clamp: a fade that overshot to 1.02 would end the loop but
    // fail here.
    EXPECT_EQ(1.0f, (*manager.GetFades(camera))[slot]);
    // A half size of 10 x 5 x 0.01 = 0.5 units at distance 5 under 60 degrees: 5.5 pixels.
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), 255, 128, 64, 255));
    // Four pixels out on both axes is inside the 5.5 pixel half size, while eight pixels out is
    // background.
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2 - 4, kHeight / 2 + 4), 255, 128, 64, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2 + 8, kHeight / 2), 0, 0, 0, 255));

    GameObject* viewer = camera->GetGameObjectPtr();
    ASSERT_NE(nullptr, viewer);
    static_cast<Behaviour*>(viewer->QueryComponentExactType(ClassID_FlareLayer))->SetEnabled(false);
    // Disabling the layer drops the camera's fades at once, before another frame runs.
    EXPECT_EQ(nullptr, manager.GetFades(camera));
    // The old flare stays in the target until the camera clears it, so a frame must run before the
    // pixel is read.
    RunFrame();
    EXPECT_TRUE(PixelNear(ReadPixel(kWidth / 2, kHeight / 2), 0, 0, 0, 255));
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
}
