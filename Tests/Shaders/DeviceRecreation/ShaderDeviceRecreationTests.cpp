// Shader programs across a re-created OpenGL device (llvmpipe) and the lost-device reload: an ARB
// pass, a GLSL pass and fixed-function passes are drawn, the device is destroyed and made again
// (or the shader programs reloaded on the same device), and the same pixels are drawn again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/ObjectModelShutdown.h"
#include "Support/TestGameObjects.h"

namespace
{
// Draws one shader of each kind on a directly driven OpenGL device, re-creates the device or
// reloads its shader programs, and checks that the same Shader objects still give the same pixel.
// The environment sets up the object model and the device that both tests share. Each test draws
// before, after the re-creation and after the reload, and compares the results through ExpectNear.
// The log is captured from just before the re-creation on and must stay empty.
class ShaderDeviceRecreationEnvironment : public ::testing::Environment
{
public:
    // The modules come before the object model and the threading mode before the device. The
    // asserted device check leaves SetUp on failure, so the callbacks below run only with a device
    // in place.
    void SetUp() override
    {
        RegisterModule_Shaders();
        RegisterModule_Textures();
        LogCapture startup(LogCapture::kQuietConsole);
        InitializeObjectModel();
        FinishObjectModelInitialization();
        // Direct mode is fixed here, because DrawShader also calls OpenGL itself from the test's
        // thread.
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        ASSERT_TRUE(InitializeGfxDevice(true)) << "no OpenGL device";
        // The default textures that empty texture slots show.
        GetGlobalCallbacks().afterEngineInit.Invoke();
    }
    // Objects are torn down while the device they hold resources on still exists.
    void TearDown() override
    {
        ShutDownObjectModel();
        DestroyGfxDevice();
    }
};
::testing::Environment* const s_ShaderDeviceRecreationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShaderDeviceRecreationEnvironment);

// Writes the constant 0.2, 0.6, 1, read back as 51, 153, 255; the vertex colour is passed on but
// not used.
const char kArbRecreationShader[] = R"(Shader "recreate/arb" { SubShader { Pass {
Program "vp" {
SubProgram "opengl " { "!!ARBvp1.0
MOV result.position, vertex.position;
MOV result.color, vertex.color;
END
" }
}
Program "fp" {
SubProgram "opengl " { "!!ARBfp1.0
PARAM c = {0.2, 0.6, 1, 1};
MOV result.color, c;
END
" }
}
} } })";

// Both stages share one text, selected by the VERTEX and FRAGMENT defines; 1.0, 0.4, 0.2 is read
// back as 255, 102, 51.
const char kGlslRecreationShader[] = R"(Shader "recreate/glsl" { SubShader { Pass {
Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0, 0.4, 0.2, 1.0); }
#endif
" }
}
} } })";

const char kFixedRecreationShader[] =
    R"(Shader "recreate/fixed" { SubShader { Pass { Color (0.4,0.8,0.2,1) } } })";
// Combines the constant alone, so the slot's texture has no say in the result.
const char kCombinerRecreationShader[] = R"(Shader "recreate/combiner" { SubShader { Pass {
SetTexture [_NoTexture] { constantColor (0.6,0.2,0.8,1) combine constant } } } })";

// Draws a full-viewport quad with each valid pass of the active subshader and returns the pixel at
// (8, 8). An empty result means there was no runtime shader, and it fails the size check in
// ExpectNear.
std::vector<int> DrawShader(const Shader& shader)
{
    GfxDevice& device = GetGfxDevice();
    device.DisableScissor();
    device.SetViewport(0, 0, 16, 16);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    device.SetFFLighting(false, false, 0);
    device.DisableLights(0);
    device.DisableFog();
    // These go straight to OpenGL, so they need its context current on this thread. They clear any
    // depth test and culling left on before the passes apply their own state.
    gGL.glDisable(GL_DEPTH_TEST);
    gGL.glDisable(GL_CULL_FACE);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    ShaderLang::RuntimeShader* runtime = shader.GetRuntimeShader();
    EXPECT_NE(runtime, nullptr);
    if (runtime == nullptr)
        return {};
    ShaderLang::PropertySheet* sheet = shader.CreatePropertySheet();
    // The state objects for these property values must be prepared before ApplyPass is called with
    // the same key and sheet.
    const uint32_t key = ShaderLang::ComputePropertyValuesHash(runtime->GetStatePropertyIDs(), sheet);
    runtime->PrepareStateObjects(key, sheet);
    const int32_t active = shader.GetActiveSubShaderIndex();
    for (int32_t i = 0; i < runtime->GetSubShader(active).GetValidPassCount(); ++i)
    {
        shader.ApplyPass(active, i, key, sheet);
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateVertex(-1, -1, 0);
        device.ImmediateVertex(-1, 1, 0);
        device.ImmediateVertex(1, 1, 0);
        device.ImmediateVertex(1, -1, 0);
        device.ImmediateEnd();
    }
    // Each ApplyPass reads the sheet, so it is released only after the loop; it may be null.
    if (sheet != nullptr)
        sheet->Release();
    uint8_t rgba[4] = {};
    EXPECT_TRUE(device.CaptureScreenshot(8, 8, 1, 1, rgba));
    // Turns off fog a pass may have switched on, so that the next shader starts without it.
    device.DisableFog();
    device.InvalidateState();
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

struct RecreationCase
{
    const char* text;
    std::vector<int> expected;
};

// The order is fixed, so index i matches the i-th shader a test made. The colours are the shader
// constants times 255, such as 0.6 * 255 = 153.
std::vector<RecreationCase> RecreationCases()
{
    return {{kArbRecreationShader, {51, 153, 255, 255}},
            {kGlslRecreationShader, {255, 102, 51, 255}},
            {kFixedRecreationShader, {102, 204, 51, 255}},
            {kCombinerRecreationShader, {153, 51, 204, 255}}};
}

// A size mismatch ends only this helper, before anything is indexed. Each channel may be off by 2
// for rounding.
void ExpectNear(const std::vector<int>& got, const std::vector<int>& want, const char* what, const char* text)
{
    ASSERT_EQ(got.size(), want.size()) << what << "\n" << text;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 2) << what << " channel " << i << "\n" << text;
}
} // namespace

// Passes with linear fog that ends behind the eye take the fog colour everywhere: the fog variants
// patched into the programs are built again on the new device.
TEST(ShaderDeviceRecreation, FogVariantsDrawTheSameAfterARecreatedDevice)
{
    std::vector<Shader*> shaders;
    // The fog colour 0.8, 0.2, 0.4 times 255, expected whatever the pass itself draws.
    const std::vector<int> fogged = {204, 51, 102, 255};
    for (const RecreationCase& c : RecreationCases())
    {
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        std::string text = c.text;
        // Puts a Fog block at the start of the pass. The quad is at distance 0, past the fog's end
        // at -9, so the share of the pass colour is clamped to 0 and only fog shows.
        text.replace(text.find("Pass {"), 6, "Pass { Fog { Mode Linear Color (0.8,0.2,0.4,1) Range -10, -9 }");
        ASSERT_TRUE(shader->SetScript(text));
        ExpectNear(DrawShader(*shader), fogged, "before", c.text);
        shaders.push_back(shader);
    }
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(RecreateGfxDevice(true));
    for (size_t i = 0; i < shaders.size(); ++i)
        ExpectNear(DrawShader(*shaders[i]), fogged, "after re-creation", RecreationCases()[i].text);
    // Makes the programs again on the device that is already there, the second way they can be
    // replaced.
    ReloadDeviceResources(kReloadDeviceShaderPrograms);
    for (size_t i = 0; i < shaders.size(); ++i)
        ExpectNear(DrawShader(*shaders[i]), fogged, "after reload", RecreationCases()[i].text);
    EXPECT_EQ(log.Count(), 0) << (log.Count() ? log.Entries()[0].text : "");
    for (Shader* shader : shaders)
        DeleteObjectInternal(shader);
}

TEST(ShaderDeviceRecreation, EveryKindOfPassDrawsTheSameAfterARecreatedDevice)
{
    std::vector<Shader*> shaders;
    for (const RecreationCase& c : RecreationCases())
    {
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        ASSERT_TRUE(shader->SetScript(c.text));
        // Separates a shader the device cannot run from one that draws a wrong colour.
        ASSERT_TRUE(shader->IsSupported()) << c.text;
        ExpectNear(DrawShader(*shader), c.expected, "before", c.text);
        shaders.push_back(shader);
    }
    // Starts after the first draws, so messages from building the shaders do not count.
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(RecreateGfxDevice(true));
    for (size_t i = 0; i < shaders.size(); ++i)
        ExpectNear(DrawShader(*shaders[i]), RecreationCases()[i].expected, "after re-creation", RecreationCases()[i].text);
    // Textures and render textures are reloaded along with the programs, and the passes must come
    // through that as well.
    ReloadDeviceResources(kReloadDeviceTextures | kReloadDeviceShaderPrograms | kReloadDeviceRenderTextures);
    for (size_t i = 0; i < shaders.size(); ++i)
        ExpectNear(DrawShader(*shaders[i]), RecreationCases()[i].expected, "after reload", RecreationCases()[i].text);
    EXPECT_EQ(log.Count(), 0) << (log.Count() ? log.Entries()[0].text : "");
    for (Shader* shader : shaders)
        DeleteObjectInternal(shader);
}
