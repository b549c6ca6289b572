// The camera's script calls that reach the OpenGL device (llvmpipe): rendering on demand into the
// camera's target, target buffers taken from a render texture, and the current camera for
// immediate drawing. Colours are read back from the target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
// These constants are there for their initialisers, which run before main and in this order, so
// both modules are added before any test starts the script runtime. The values are not read.
const bool s_TexturesModuleAdded = AddBehaviourTestModule(&RegisterModule_Textures);
const bool s_RenderingModuleAdded = AddBehaviourTestModule(&RegisterModule_Rendering);

constexpr int kSize = 32;

// The result must be a managed string, as the cast does not check it; the script methods called in
// these tests all answer with text.
std::string Text(MonoObject* result)
{
    return ScriptingStringToUTF8(reinterpret_cast<MonoString*>(result));
}

// Gives a disabled camera and two created 32 x 32 render textures to the script methods of
// CameraTable. The device is set up before the textures, which need it to be created.
class CameraDeviceScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        TestGLDevice();
        ResetTestDeviceState();
        m_SavedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));
        m_GameObject = NewGameObject("viewer");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_GameObject->AttachComponent(*m_Camera);
        // A disabled camera is not drawn by the frame loop, so what appears in a texture comes
        // from the script's own render calls.
        m_Camera->SetEnabled(false);
        m_A = NewTexture();
        m_B = NewTexture();
    }
    // The active texture and the current camera are let go first, because the tests may leave them
    // pointing at the objects deleted next.
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        GetRenderManager().SetCurrentCamera(nullptr);
        DestroyGameObject(m_GameObject);
        DeleteObjectInternal(m_A);
        DeleteObjectInternal(m_B);
        GetRenderManager().SetWindowRect(m_SavedWindow);
        BehaviourTest::TearDown();
    }
    RenderTexture* NewTexture()
    {
        RenderTexture* texture = NewObject<RenderTexture>();
        texture->SetWidth(kSize);
        texture->SetHeight(kSize);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    // Passes the camera first and up to two more objects; methods that take fewer leave the
    // trailing nulls unused.
    std::string Call(const char* method, MonoObject* second = nullptr, MonoObject* third = nullptr)
    {
        void* arguments[] = {GetOrCreateScriptingWrapper(m_Camera), second, third};
        return Text(CallStatic("CameraTable", method, arguments));
    }
    // Reads the centre pixel with the texture made active for the moment. It leaves no texture
    // active, so a test that checks the active texture has to do so before calling this.
    static ::testing::AssertionResult CentreIs(RenderTexture* texture, int r, int g, int b)
    {
        RenderTexture::SetActive(texture);
        const Pixel p = ReadPixel(kSize / 2, kSize / 2);
        RenderTexture::SetActive(nullptr);
        return PixelNear(p, r, g, b, 255);
    }

    Rectf m_SavedWindow;
    GameObject* m_GameObject = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_A = nullptr;
    RenderTexture* m_B = nullptr;
};
} // namespace

TEST_F(CameraDeviceScripts, RenderCallsClearTheTargetTexture)
{
    LogCapture log(LogCapture::kQuietConsole);
    m_Camera->SetTargetTexture(m_A);
    struct Case
    {
        const char* method;
        ColorRGBAf color;
        int r, g, b;
    };
    // Each call clears to a colour of its own. One that drew nothing would leave the colour of the
    // call before it, or an untouched texture for the first, and fail.
    const Case cases[] = {
        {"RenderPlain", ColorRGBAf(1, 0, 0, 1), 255, 0, 0},
        {"RenderReplaced", ColorRGBAf(0, 1, 0, 1), 0, 255, 0},
        {"RenderNoRestore", ColorRGBAf(0, 0, 1, 1), 0, 0, 255},
    };
    for (const Case& c : cases)
    {
        m_Camera->SetBackgroundColor(c.color);
        EXPECT_EQ("rendered", Call(c.method)) << c.method;
        EXPECT_TRUE(CentreIs(m_A, c.r, c.g, c.b)) << c.method;
    }
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
}

TEST_F(CameraDeviceScripts, BuffersOfARenderTextureAreTakenAndRenderedInto)
{
    LogCapture log(LogCapture::kQuietConsole);
    EXPECT_EQ("done", Call("TextureBuffers", GetOrCreateScriptingWrapper(m_A)));
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    ASSERT_EQ(1, m_Camera->GetTargetColorBufferCount());
    // The surfaces must be the texture's own, not merely valid ones: the draw below lands in m_A
    // through them, with no target texture set by the test.
    EXPECT_TRUE(m_Camera->GetTargetColorBuffer(0) == m_A->GetColorSurface());
    EXPECT_TRUE(m_Camera->GetTargetDepthBuffer() == m_A->GetDepthSurface());
    m_Camera->SetBackgroundColor(ColorRGBAf(1, 1, 0, 1));
    EXPECT_EQ("rendered", Call("RenderPlain"));
    EXPECT_TRUE(CentreIs(m_A, 255, 255, 0));

    EXPECT_EQ("done", Call("MrtTwo", GetOrCreateScriptingWrapper(m_A), GetOrCreateScriptingWrapper(m_B)));
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    ASSERT_EQ(2, m_Camera->GetTargetColorBufferCount());
    // Index 1 is the second texture's surface, which shows that the order of the script's array is
    // kept.
    EXPECT_TRUE(m_Camera->GetTargetColorBuffer(1) == m_B->GetColorSurface());

    // The depth surface is no colour buffer, and another texture's surface is not this one's.
    EXPECT_EQ("done", Call("ForgedTextureBuffer", GetOrCreateScriptingWrapper(m_A)));
    // The log has been captured since the start of the test and was empty just before, so this one
    // error comes from the forged call.
    EXPECT_EQ(1, log.Count(LogType::Error));
    // A refused call changes nothing: the two buffers set before are still there.
    EXPECT_EQ(2, m_Camera->GetTargetColorBufferCount());
}

TEST_F(CameraDeviceScripts, SetupCurrentMakesTheCameraCurrentAndNullTheScreen)
{
    m_Camera->SetTargetTexture(m_A);
    // The script answers with the current camera's name. The engine must agree, and the camera's
    // target has become the active texture as well.
    EXPECT_EQ("viewer", Call("CurrentAfterSetup"));
    EXPECT_EQ(m_Camera, GetRenderManager().GetCurrentCamera());
    EXPECT_EQ(m_A, RenderTexture::GetActive());

    // Passing null undoes both: no current camera, and the screen instead of the texture.
    EXPECT_EQ("null", Text(CallStatic("CameraTable", "CurrentAfterSetupNull")));
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCamera());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}
