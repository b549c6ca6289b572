// Device resources across a re-created OpenGL device (llvmpipe) and the lost-device reload: ARB,
// GLSL and fixed-function passes (with their fog variants) and unreadable textures (made so by a
// script's Apply, or loaded so from a file) are drawn, the device is destroyed and made again (or
// the resources reloaded on the same device), and the same pixels are drawn again. The CTest test
// DeviceRecreationThreaded runs it all through the threaded device client.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GpuProgram.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"
#include "Support/ObjectModelShutdown.h"
#include "Support/TempFiles.h"
#include "Support/TestGameObjects.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Draws passes, textures and materials of known colour on a real OpenGL device, then destroys and
// re-creates that device, or reloads its resources, and checks that the pixel at (8, 8) has not
// changed. The environment brings up the object model and one device that the tests share through
// GetGfxDevice. A test first draws its objects on the old device, so that they hold device
// resources that can be lost, and keeps the same objects through RecreateGfxDevice and
// ReloadDeviceResources. The log is captured only after those first draws and must stay empty. The
// draw helpers set up the view themselves and end with InvalidateState, so that one draw does not
// lean on the one before.
class ShaderDeviceRecreationEnvironment : public ::testing::Environment
{
public:
    // Order matters here: the modules are registered before the object model is initialized, and
    // the threading mode is chosen before the device that has to follow it is made.
    void SetUp() override
    {
        RegisterModule_Shaders();
        RegisterModule_Textures();
        // Ends with SetUp, so what start-up logs is not counted by the captures the tests open
        // later.
        LogCapture startup(LogCapture::kQuietConsole);
        InitializeObjectModel();
        FinishObjectModelInitialization();
        // Only the exact value "1" asks for the threaded device; an unset variable, "0" or "true"
        // gives the direct one. The null test has to come first, because a std::string must not be
        // built from a null pointer.
        const char* threaded = getenv("KAVRA_TEST_GFX_THREADED");
        SetGfxThreadingMode(threaded != nullptr && std::string(threaded) == "1" ? kGfxThreadingModeThreaded
                                                                                  : kGfxThreadingModeDirect);
        // A fatal failure leaves SetUp at once, and googletest then runs none of the tests.
        ASSERT_TRUE(InitializeGfxDevice(true)) << "no OpenGL device";
        // Without this check a threaded run that got a direct device would still pass, having
        // tested nothing of the threaded client.
        ASSERT_EQ(GetGfxDeviceMode(), threaded != nullptr && std::string(threaded) == "1" ? 1 : 0);
        // The default textures that empty texture slots show.
        GetGlobalCallbacks().afterEngineInit.Invoke();
    }
    // The object model goes first, so objects that still hold device resources are torn down while
    // a device exists.
    void TearDown() override
    {
        ShutDownObjectModel();
        DestroyGfxDevice();
    }
};
::testing::Environment* const s_ShaderDeviceRecreationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShaderDeviceRecreationEnvironment);

// The vertex program passes positions through unchanged, so corners at -1 and 1 are clip space
// already. The fragment program ignores the vertex colour and writes its constant: 0.2, 0.6, 1 is
// read back as 51, 153, 255.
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

// One source serves both stages, told apart by the VERTEX and FRAGMENT defines, which is why there
// is no "fp" block.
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

// No program at all: the colour comes from fixed-function state, and 0.4, 0.8, 0.2 is read back as
// 102, 204, 51.
const char kFixedRecreationShader[] =
    R"(Shader "recreate/fixed" { SubShader { Pass { Color (0.4,0.8,0.2,1) } } })";
// The stage outputs only its constant, so whatever texture the slot shows cannot change the
// result: 0.6, 0.2, 0.8 gives 153, 51, 204.
const char kCombinerRecreationShader[] = R"(Shader "recreate/combiner" { SubShader { Pass {
SetTexture [_NoTexture] { constantColor (0.6,0.2,0.8,1) combine constant } } } })";

// Applies each valid pass of the active subshader and draws a quad over the whole viewport with
// it, then reads one pixel from the middle, away from the edges. Without a runtime shader it
// returns an empty vector, which ExpectNear reports as a size mismatch.
std::vector<int> DrawShader(const Shader& shader)
{
    GfxDevice& device = GetGfxDevice();
    device.DisableScissor();
    device.SetViewport(0, 0, 16, 16);
    // With identity matrices the quad from -1 to 1 fills the viewport, for fixed-function passes
    // as well as for programs that ignore the matrices.
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    device.SetFFLighting(false, false, 0);
    device.DisableLights(0);
    device.DisableFog();
    // None of the expected colours is black, so a pass that draws nothing shows up as a failure.
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    ShaderLang::RuntimeShader* runtime = shader.GetRuntimeShader();
    EXPECT_NE(runtime, nullptr);
    if (runtime == nullptr)
        return {};
    ShaderLang::PropertySheet* sheet = shader.CreatePropertySheet();
    // The key is a hash of the property values the render state depends on. The state objects are
    // prepared under it before the first ApplyPass, and the passes get the same key and sheet.
    const uint32_t key = ShaderLang::ComputePropertyValuesHash(runtime->GetStatePropertyIDs(), sheet);
    runtime->PrepareStateObjects(key, sheet);
    const int32_t active = shader.GetActiveSubShaderIndex();
    for (int32_t i = 0; i < runtime->GetSubShader(active).GetValidPassCount(); ++i)
    {
        shader.ApplyPass(active, i, key, sheet);
        // The corners run clockwise with y pointing up. The test passes name no cull mode and none
        // is set here, so the winding has to stay as it is.
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateVertex(-1, -1, 0);
        device.ImmediateVertex(-1, 1, 0);
        device.ImmediateVertex(1, 1, 0);
        device.ImmediateVertex(1, -1, 0);
        device.ImmediateEnd();
    }
    // Released only after the last ApplyPass, since each pass reads it; the sheet may be null.
    if (sheet != nullptr)
        sheet->Release();
    // Starts as zeros, so a capture that writes nothing gives alpha 0, which matches no expected
    // colour.
    uint8_t rgba[4] = {};
    EXPECT_TRUE(device.CaptureScreenshot(8, 8, 1, 1, rgba));
    // A pass with a Fog block leaves fog on, and it must not reach the next draw.
    device.DisableFog();
    device.InvalidateState();
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

struct RecreationCase
{
    // Not owned: it points at one of the constant arrays above, so it stays valid after the vector
    // holding the case is gone.
    const char* text;
    // Red, green, blue and alpha as 0 to 255, in the order DrawShader returns them.
    std::vector<int> expected;
};

// Builds a new vector on each call, always in the same order, so index i in a test's own list
// belongs to case i here. An element used as a call argument lives until that call is over.
std::vector<RecreationCase> RecreationCases()
{
    return {{kArbRecreationShader, {51, 153, 255, 255}},
            {kGlslRecreationShader, {255, 102, 51, 255}},
            {kFixedRecreationShader, {102, 204, 51, 255}},
            {kCombinerRecreationShader, {153, 51, 204, 255}}};
}

// The size check guards the indexing below, and a failure there leaves only this helper, not the
// calling test. The tolerance of 2 allows for rounding in the device: for 153, anything from 151
// to 155 passes.
void ExpectNear(const std::vector<int>& got, const std::vector<int>& want, const char* what, const char* text)
{
    ASSERT_EQ(got.size(), want.size()) << what << "\n" << text;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 2) << what << " channel " << i << "\n" << text;
}
} // namespace

// Passes with linear fog that ends behind the eye take the fog colour everywhere: the fog variants
// patched into the programs are built again on the new device.
TEST(DeviceRecreation, FogVariantsDrawTheSameAfterARecreatedDevice)
{
    std::vector<Shader*> shaders;
    // The fog colour 0.8, 0.2, 0.4 in bytes. It is the same for all cases, because full fog hides
    // the pass's own colour.
    const std::vector<int> fogged = {204, 51, 102, 255};
    for (const RecreationCase& c : RecreationCases())
    {
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        std::string text = c.text;
        // The 6 is the length of "Pass {", which each text holds once. Linear fog keeps (end -
        // distance) / (end - start) of the pass colour: at distance 0 that is (-9 - 0) / (-9 + 10)
        // = -9, clamped to 0, so only fog is left.
        text.replace(text.find("Pass {"), 6, "Pass { Fog { Mode Linear Color (0.8,0.2,0.4,1) Range -10, -9 }");
        ASSERT_TRUE(shader->SetScript(text));
        ExpectNear(DrawShader(*shader), fogged, "before", c.text);
        shaders.push_back(shader);
    }
    // Opened after the first draws, so only messages from the re-creation, the reload and the
    // draws that follow count.
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(RecreateGfxDevice(true));
    for (size_t i = 0; i < shaders.size(); ++i)
        ExpectNear(DrawShader(*shaders[i]), fogged, "after re-creation", RecreationCases()[i].text);
    // The device stays the same this time and only its shader programs are made again.
    ReloadDeviceResources(kReloadDeviceShaderPrograms);
    for (size_t i = 0; i < shaders.size(); ++i)
        ExpectNear(DrawShader(*shaders[i]), fogged, "after reload", RecreationCases()[i].text);
    EXPECT_EQ(log.Count(), 0) << (log.Count() ? log.Entries()[0].text : "");
    for (Shader* shader : shaders)
        DeleteObjectInternal(shader);
}

TEST(DeviceRecreation, EveryKindOfPassDrawsTheSameAfterARecreatedDevice)
{
    std::vector<Shader*> shaders;
    for (const RecreationCase& c : RecreationCases())
    {
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        ASSERT_TRUE(shader->SetScript(c.text));
        // Tells a shader this device cannot run from one that runs but draws the wrong colour.
        ASSERT_TRUE(shader->IsSupported()) << c.text;
        ExpectNear(DrawShader(*shader), c.expected, "before", c.text);
        shaders.push_back(shader);
    }
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(RecreateGfxDevice(true));
    for (size_t i = 0; i < shaders.size(); ++i)
        ExpectNear(DrawShader(*shaders[i]), RecreationCases()[i].expected, "after re-creation", RecreationCases()[i].text);
    // Reloads all three kinds of resource together, so the shaders must also survive the textures
    // in their slots being reloaded.
    ReloadDeviceResources(kReloadDeviceTextures | kReloadDeviceShaderPrograms | kReloadDeviceRenderTextures);
    for (size_t i = 0; i < shaders.size(); ++i)
        ExpectNear(DrawShader(*shaders[i]), RecreationCases()[i].expected, "after reload", RecreationCases()[i].text);
    // Right pixels are not enough: a re-creation or reload that logs anything fails too, and the
    // first message is shown.
    EXPECT_EQ(log.Count(), 0) << (log.Count() ? log.Entries()[0].text : "");
    for (Shader* shader : shaders)
        DeleteObjectInternal(shader);
}

namespace
{
// The pixel a 16 x 16 quad shows through one fixed-function stage that takes colour and alpha from
// the texture (every texel of the test textures is the same).
std::vector<int> DrawRecreationTexture(TextureID texture)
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
    // No shader pass sets the state for this draw, so blending, depth and culling are set by hand:
    // default blending, a depth test that passes whatever is in the buffer, and no culling.
    device.SetBlendState(device.CreateBlendState(BlendStateDesc()), 0);
    DepthStateDesc depth;
    depth.depthFunc = kFuncAlways;
    device.SetDepthState(device.CreateDepthState(depth));
    RasterStateDesc raster;
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    TexEnvBinding binding;
    binding.textureID = texture;
    binding.flags = kTexDimension2D | 0x100;
    ShaderLang::TextureStage stage;
    stage.colorCombiner = 1u << 16;
    stage.alphaCombiner = (1u << 16) | (1u << 18);
    TextureCombiners* combiners = device.CreateTextureCombiners(1, &stage, nullptr);
    EXPECT_NE(combiners, nullptr);
    if (combiners == nullptr)
        return {};
    const float colors[4] = {0, 0, 0, 0};
    device.SetTextureCombinersThreadable(combiners, &binding, colors);
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(ColorRGBAf(1, 1, 1, 1));
    // These corners run counter-clockwise, unlike those in DrawShader; with culling off the
    // winding has no effect.
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners)
    {
        // Maps -1 to 0.25 and 1 to 0.75, which keeps the coordinates inside the texture, so its
        // wrap mode cannot matter.
        device.ImmediateTexCoord(0, 0.5f + 0.25f * c[0], 0.5f + 0.25f * c[1]);
        device.ImmediateVertex(c[0], c[1], 0);
    }
    device.ImmediateEnd();
    device.DeleteTextureCombiners(combiners);
    // A combiner set with no stages takes over, so the texture stage does not carry on into later
    // draws.
    TextureCombiners* none = device.CreateTextureCombiners(0, nullptr, nullptr);
    device.SetTextureCombiners(none, nullptr);
    device.DeleteTextureCombiners(none);
    uint8_t rgba[4] = {};
    EXPECT_TRUE(device.CaptureScreenshot(8, 8, 1, 1, rgba));
    device.InvalidateState();
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// A 4 x 4 RGBA32 texture of one colour with its mip chain, ready to be uploaded.
Texture2D* NewFlatTexture(const uint8_t color[4])
{
    // The caller owns the texture and has to delete it. Nothing is uploaded here, so it can be
    // applied to the device or written to a file.
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID_Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    EXPECT_TRUE(texture->CreateImage(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    uint8_t* texels = texture->GetRawImageData();
    // Fills the smaller mip levels too, so the colour is the same whichever level is sampled. The
    // 4 x 4 chain has 16 + 4 + 1 = 21 texels, 84 bytes in all.
    for (size_t i = 0; i < texture->GetRawImageDataSize() / 4; ++i)
        std::memcpy(texels + i * 4, color, 4);
    return texture;
}
} // namespace

// A script's Apply(makeNoLongerReadable: true) leaves the pixels only on the device: a re-created
// device shows them again (read back before the old one went) and memory holds no copy afterwards;
// the lost-device reload of every texture on the same device leaves them too.
TEST(DeviceRecreation, TexturesMadeUnreadableDrawTheSameAfterARecreatedDevice)
{
    const uint8_t color[4] = {40, 160, 220, 255};
    Texture2D* texture = NewFlatTexture(color);
    // The mip levels need no rebuilding, as NewFlatTexture has filled them all.
    texture->Apply(false, true);
    // Proves that the draws below cannot be fed from a copy in memory.
    ASSERT_EQ(texture->GetRawImageData(), nullptr);
    const std::vector<int> expected = {40, 160, 220, 255};
    ExpectNear(DrawRecreationTexture(texture->GetTextureID()), expected, "before", "unreadable");
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(RecreateGfxDevice(true));
    ExpectNear(DrawRecreationTexture(texture->GetTextureID()), expected, "after re-creation", "unreadable");
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    ReloadDeviceResources(kReloadDeviceTextures);
    ExpectNear(DrawRecreationTexture(texture->GetTextureID()), expected, "after reload", "unreadable");
    // The second round starts from a texture that was itself restored, so restored pixels must be
    // as recoverable as the first upload.
    ASSERT_TRUE(RecreateGfxDevice(true));
    ExpectNear(DrawRecreationTexture(texture->GetTextureID()), expected, "after a second re-creation", "unreadable");
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_EQ(log.Count(), 0) << (log.Count() ? log.Entries()[0].text : "");
    DeleteObjectInternal(texture);
}

// A texture stored unreadable keeps no pixels once uploaded: a re-created device and the reload of
// every texture read it again from its file.
TEST(DeviceRecreation, UnreadableTexturesFromAFileDrawTheSameAfterARecreatedDevice)
{
    // Declared first, so the folder outlives everything below: the file is read again long after
    // the first load.
    TempFolder folder;
    const std::string path = folder.Path("unreadable");
    {
        const uint8_t color[4] = {200, 90, 30, 255};
        Texture2D* original = NewFlatTexture(color);
        // Marks the texture before it is written, so the flag goes into the file while the pixels
        // are still in memory to be stored.
        original->SetIsReadable(false);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(1, ClassID_Texture2D, *original));
        DeleteObjectInternal(original);
        ASSERT_TRUE(writer.WriteToFile(path));
    }
    AssetFileManager* manager = CreateAssetFileManager();
    ASSERT_NE(manager, nullptr);
    // The 1 is the file ID given to AddObject above. The cast gives null for a missing object as
    // well as for one of another type.
    Texture2D* texture =
        dynamic_cast<Texture2D*>(Object::IDToPointer(manager->GetInstanceIDFromPathAndFileID(path, 1)));
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    const std::vector<int> expected = {200, 90, 30, 255};
    ExpectNear(DrawRecreationTexture(texture->GetTextureID()), expected, "before", "from a file");
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(RecreateGfxDevice(true));
    ExpectNear(DrawRecreationTexture(texture->GetTextureID()), expected, "after re-creation", "from a file");
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    ReloadDeviceResources(kReloadDeviceTextures);
    ExpectNear(DrawRecreationTexture(texture->GetTextureID()), expected, "after reload", "from a file");
    EXPECT_EQ(log.Count(), 0) << (log.Count() ? log.Entries()[0].text : "");
    // The texture goes before the file manager it was loaded through.
    DeleteObjectInternal(texture);
    CleanupAssetFileManager();
}

namespace
{
// Like DrawShader, but goes through Material::SetPass, the path that can cache a pass. It draws
// pass 0 only, which is enough as each case has a single pass.
std::vector<int> DrawMaterial(Material& material)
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
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device.Clear(kGfxClearAll, clear, 1.0f, 0);
    Shader* shader = material.GetShader();
    EXPECT_NE(shader, nullptr);
    if (shader == nullptr)
        return {};
    material.SetPass(0, (uint32_t)shader->GetActiveSubShaderIndex());
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateEnd();
    uint8_t rgba[4] = {};
    EXPECT_TRUE(device.CaptureScreenshot(8, 8, 1, 1, rgba));
    device.InvalidateState();
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}
} // namespace

// Materials a script makes from shader text at run time (their passes cached as recorded device
// commands where the device records) draw the same after a re-created device and the reload.
TEST(DeviceRecreation, MaterialsMadeFromShaderTextDrawTheSameAfterARecreatedDevice)
{
    std::vector<Material*> materials;
    for (const RecreationCase& c : RecreationCases())
    {
        Material* material = Material::CreateMaterialFromShaderText(c.text, 0);
        ASSERT_NE(material, nullptr);
        ExpectNear(DrawMaterial(*material), c.expected, "before", c.text);
        // The second draw can use what the first one cached, so both the fresh and the cached path
        // are checked before the device goes.
        ExpectNear(DrawMaterial(*material), c.expected, "before, cached", c.text);
        materials.push_back(material);
    }
    LogCapture log(LogCapture::kQuietConsole);
    ASSERT_TRUE(RecreateGfxDevice(true));
    // Anything cached for the old device is of no use on the new one, so a stale cache would show
    // here as a wrong pixel or a logged message.
    for (size_t i = 0; i < materials.size(); ++i)
        ExpectNear(DrawMaterial(*materials[i]), RecreationCases()[i].expected, "after re-creation",
                   RecreationCases()[i].text);
    ReloadDeviceResources(kReloadDeviceShaderPrograms);
    for (size_t i = 0; i < materials.size(); ++i)
        ExpectNear(DrawMaterial(*materials[i]), RecreationCases()[i].expected, "after reload",
                   RecreationCases()[i].text);
    EXPECT_EQ(log.Count(), 0) << (log.Count() ? log.Entries()[0].text : "");
    for (Material* material : materials)
    {
        // Taken before the material is deleted, since it can only be reached through it. The
        // shader was made along with the material, so the test deletes both, the user first.
        Shader* shader = material->GetShader();
        DeleteObjectInternal(material);
        if (shader != nullptr)
            DeleteObjectInternal(shader);
    }
}
