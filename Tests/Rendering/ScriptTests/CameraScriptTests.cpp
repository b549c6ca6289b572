// Camera.RenderToCubemap on the real script runtime: both forms reach the camera with the script's
// targets and face mask; refused targets answer false with the camera's errors. This program has no
// graphics device, so the accepted targets answer false without a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Gfx/GfxTextureTypes.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
const bool s_TexturesModuleAdded = AddBehaviourTestModule(&RegisterModule_Textures);
const bool s_RenderingModuleAdded = AddBehaviourTestModule(&RegisterModule_Rendering);

std::string Text(MonoObject* result)
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
}

class CameraScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        m_GameObject = NewGameObject("viewer");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_GameObject->AttachComponent(*m_Camera);
        m_Camera->SetEnabled(false);
        m_Flat = NewObject<RenderTexture>();
        m_Flat->SetWidth(16);
        m_Flat->SetHeight(16);
        m_Cube = NewObject<RenderTexture>();
        m_Cube->SetWidth(16);
        m_Cube->SetHeight(16);
        m_Cube->SetDimension(kTexDimensionCube);
        m_Cubemap = NewObject<Cubemap>();
        m_Cubemap->Reset();
        ASSERT_TRUE(m_Cubemap->CreateCubeImage(16, 16, kTexFormatARGB32));
    }
    void TearDown() override
    {
        DestroyGameObject(m_GameObject);
        for (Object* object : std::vector<Object*>{m_Flat, m_Cube, m_Cubemap})
            DeleteObjectInternal(object);
        BehaviourTest::TearDown();
    }

    GameObject* m_GameObject = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Flat = nullptr;
    RenderTexture* m_Cube = nullptr;
    Cubemap* m_Cubemap = nullptr;
};
} // namespace

TEST_F(CameraScripts, RefusedTargetsAnswerFalseWithTheCamerasErrors)
{
    LogCapture log(LogCapture::kQuietConsole);
    void* arguments[] = {GetOrCreateScriptingWrapper(m_Camera), GetOrCreateScriptingWrapper(m_Flat)};
    EXPECT_EQ("False False False", Text(CallStatic("CubemapProbe", "Refusals", arguments)));
    EXPECT_EQ((std::vector<std::string>{"Cubemap is null", "Render texture must be a cubemap",
                                        "Render texture must be a cubemap"}),
              log.Texts(LogType::Error));
}

TEST_F(CameraScripts, AcceptedTargetsReachTheCamera)
{
    LogCapture log(LogCapture::kQuietConsole);
    void* arguments[] = {GetOrCreateScriptingWrapper(m_Camera), GetOrCreateScriptingWrapper(m_Cubemap),
                         GetOrCreateScriptingWrapper(m_Cube)};
    // No render textures without a device: false, silently, and the camera as it was.
    EXPECT_EQ("False False", Text(CallStatic("CubemapProbe", "Render", arguments)));
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << log.Text();
    EXPECT_EQ(60.0f, m_Camera->GetFov());
}
