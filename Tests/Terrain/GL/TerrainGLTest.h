#pragma once
// What the terrain's pixel tests share: the texture and rendering modules, the render manager and
// a 640 x 480 window on the test GL device (llvmpipe) with a fresh device state for each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Textures/TexturesModule.h"

class TerrainGLTest : public ::testing::Test
{
protected:
    static constexpr int kScreenWidth = 640, kScreenHeight = 480;

    static void SetUpTestSuite()
    {
        RegisterModule_Textures();
        RegisterModule_Rendering();
        InitializeRenderManager();
    }
    void SetUp() override
    {
        GfxDeviceGL& device = TestGLDevice();
        ResetTestDeviceState();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kScreenWidth, kScreenHeight));
        device.SetViewport(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight());
    }

    // A camera on a new game object at position looking along +z, orthographic with the size given
    // (half the screen height in units), clearing to black.
    static Camera* NewSideCamera(GameObject*& holder, const Vector3f& position, float orthographicSize)
    {
        holder = NewGameObject("camera");
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        holder->AttachComponent(*camera);
        GetTransform(*holder)->SetPosition(position);
        camera->PostLoad(kPostLoadDefault);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(orthographicSize);
        return camera;
    }

    // The terrain's engine side on a game object at position, with the render flags given, enabled
    // in the terrain manager while body (NativeTerrain&) runs; its camera sets go afterwards.
    template<class Body>
    static void WithEnabledTerrain(TerrainData& data, const Vector3f& position, int32_t renderFlags, Body body)
    {
        GameObject* holder = NewGameObject("Terrain");
        GetTransform(*holder)->SetPosition(position);
        {
            NativeTerrain terrain(holder);
            terrain.m_TerrainData = PPtr<TerrainData>(data.GetInstanceID());
            terrain.m_EditorRenderFlags = renderFlags;
            TerrainManagerInterface* terrains = GetTerrainManagerInterface();
            terrains->AddTerrainAndSetActive(&terrain);
            body(terrain);
            terrains->RemoveTerrain(&terrain);
            terrain.Flush();
        }
        DestroyObjectHighLevel(holder, true);
    }

    // The whole screen, bottom row first.
    static std::vector<Pixel> ReadScreen()
    {
        std::vector<uint8_t> bytes((size_t)kScreenWidth * kScreenHeight * 4);
        gGL.glReadPixels(0, 0, kScreenWidth, kScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        std::vector<Pixel> pixels;
        pixels.reserve((size_t)kScreenWidth * kScreenHeight);
        for (size_t i = 0; i < bytes.size(); i += 4)
            pixels.push_back(Pixel{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
        return pixels;
    }
    // A flat quad of one colour (corners in order around it) drawn with plain GL calls under the
    // world-to-clip matrix on a cleared black screen, read back; the engine's framebuffer and
    // device state are restored afterwards.
    static std::vector<Pixel> DrawRawQuad(const Matrix4x4f& worldToClip, const Vector3f (&corners)[4],
                                          const ColorRGBAf& color)
    {
        GLint framebuffer = 0;
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
        gGL.glViewport(0, 0, kScreenWidth, kScreenHeight);
        gGL.glClearColor(0, 0, 0, 1);
        gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gGL.glUseProgramObjectARB(0);
        gGL.glDisable(GL_LIGHTING);
        gGL.glDisable(GL_TEXTURE_2D);
        gGL.glDisable(GL_BLEND);
        gGL.glDisable(GL_ALPHA_TEST);
        gGL.glDisable(GL_CULL_FACE);
        gGL.glDisable(GL_DEPTH_TEST);
        gGL.glMatrixMode(GL_PROJECTION);
        gGL.glLoadMatrixf(worldToClip.GetPtr());
        gGL.glMatrixMode(GL_MODELVIEW);
        gGL.glLoadIdentity();
        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gGL.glColor4f(color.r, color.g, color.b, 1.0f);
        gGL.glBegin(GL_QUADS);
        for (const Vector3f& corner : corners)
            gGL.glVertex3f(corner.x, corner.y, corner.z);
        gGL.glEnd();
        std::vector<Pixel> pixels = ReadScreen();
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)framebuffer);
        GetGfxDevice().InvalidateState();
        return pixels;
    }
};

// With a shader name map of the test's own (installed for each test, the previous one restored
// afterwards) and the objects a test makes, destroyed after it in reverse order.
class TerrainShaderGLTest : public TerrainGLTest
{
protected:
    void SetUp() override
    {
        TerrainGLTest::SetUp();
        ShaderLang::InstallDeviceValueLookups();
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = NewObject<ScriptMapper>();
        m_Mapper->Reset();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DeleteObjectInternal(*it);
        m_Objects.clear();
        DeleteObjectInternal(m_Mapper);
    }
    // Parsed and listed under its own name; a dependency must be listed before its dependant.
    void AddShader(const std::string& text)
    {
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        ASSERT_TRUE(shader->SetScript(text));
        m_Mapper->AddShaderByOwnName(*shader);
        m_Objects.push_back(shader);
    }
    void AddBuiltinShaders(std::initializer_list<const char*> files)
    {
        for (const char* file : files)
        {
            std::string text;
            ASSERT_TRUE(ReadBuiltinShaderText(file, text));
            AddShader(text);
        }
    }

    Object* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Object*> m_Objects;
};
