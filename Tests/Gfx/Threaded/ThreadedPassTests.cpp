// Shader passes applied through ApplyPass on the OpenGL device directly, through the client without
// a worker thread and through the threaded client: fixed-function passes (colour, a combiner with a
// constant from the material's sheet, property blend factors re-keyed by global floats, fog) and
// program passes (GLSL with a uniform from the material's sheet or the global one, ARB with a local
// parameter) read back the same pixels in every arrangement, and the ones the formulas predict; so
// do fixed-function passes under a draw's property block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GL/GLContext.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Gfx/ThreadedDisplayList.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Shaders/ShaderTestSupport.h"
#include "Support/LogCapture.h"

using namespace ShaderLang;

namespace
{
constexpr int kSize = 64;
const float kClear[4] = {0.25f, 0.5f, 0.75f, 1.0f};

const char kGlslPass[] = R"(Cull Off
Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _PassTint;
void main() { gl_FragColor = _PassTint; }
#endif
" }
})";

const char kArbPass[] = R"(Cull Off
Program "vp" {
SubProgram "opengl " { "!!ARBvp1.0
MOV result.position, vertex.position;
MOV result.color, vertex.color;
END
" }
}
Program "fp" {
SubProgram "opengl " { "!!ARBfp1.0
PARAM tint = program.local[3];
MOV result.color, tint;
END
" Vector 3 [_PassArbTint] }
})";

Pass* Convert(const std::string& body)
{
    const std::string text = "Shader \"T\" { SubShader { Pass { " + body + " } } }";
    ShaderErrors errors;
    ParsedShader* parsed = ParseShaderText(text.data(), text.size(), kGfxRendererOpenGL, errors);
    EXPECT_NE(parsed, nullptr) << text;
    if (parsed == nullptr)
        return nullptr;
    Pass* pass = ConvertPass(static_cast<const ParsedPass&>(*parsed->subShaders[0]->passes[0]), errors, nullptr);
    DestroyParsedShader(parsed);
    EXPECT_TRUE(pass->IsSupported(nullptr)) << body;
    pass->ComputeChannels(nullptr);
    return pass;
}

// Cell c of a 4 x 2 grid (16 x 32 pixels each, bottom row first) at depth z.
void DrawCell(GfxDevice& device, int cell, float z)
{
    const float x0 = -1.0f + 0.5f * (float)(cell % 4), y0 = -1.0f + (float)(cell / 4);
    // No vertex colour: the pass's Color is the primary colour.
    device.ImmediateBegin(kPrimitiveQuads);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const float* c : corners)
    {
        device.ImmediateTexCoord(0, c[0], c[1]);
        device.ImmediateVertex(x0 + 0.5f * c[0], y0 + c[1], z);
    }
    device.ImmediateEnd();
}

std::vector<uint8_t> DrawPasses(uint32_t flags)
{
    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
    EXPECT_NE(device, nullptr) << flags;
    if (device == nullptr)
        return {};
    SetGfxDevice(device);
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    {
        // A white texture: a unit without one skips its combiner.
        TestTexEnvTexture white(device->CreateTextureID(), 2, 1, 1);
        const uint8_t texel[4] = {255, 255, 255, 255};
        device->UploadTexture2D(white.GetTextureID(), 2, texel, 4, 1, 1, kTexFormatRGBA32, 1, 1, 0, 0, 0);
        device->SetTextureParams(white.GetTextureID(), 2, 0, 1, 1, false, 0);
        PropertySheet* material = PropertySheet::Create();
        material->SetTexture(PropertyID("_PassWhite"), &white);
        material->SetVectorProp(PropertyID("_PassConst"), 0.2f, 0.4f, 0.6f, 0.8f);
        material->SetVectorProp(PropertyID("_PassTint"), 0.2f, 0.6f, 1.0f, 1.0f);
        PropertySheet& global = GetGlobalPropertySheet();
        global.SetVectorProp(PropertyID("_PassTint"), 1.0f, 1.0f, 0.0f, 1.0f);
        global.SetVectorProp(PropertyID("_PassArbTint"), 1.0f, 0.0f, 1.0f, 1.0f);
        global.SetFloatProp(PropertyID("_PassSrc"), 5);  // source alpha
        global.SetFloatProp(PropertyID("_PassDst"), 10); // one minus source alpha

        Pass* passes[] = {
            Convert("Cull Off Color (1, 0.5, 0, 1)"),
            Convert("Cull Off Color (0.5, 0.25, 1, 0.5) SetTexture [_PassWhite] { constantColor [_PassConst] "
                    "combine constant * primary, constant }"),
            Convert("Cull Off Color (0.5, 0.25, 1, 0.5) Blend [_PassSrc] [_PassDst]"),
            Convert("Cull Off Color (0, 1, 0, 1) Fog { Mode Linear Color (1, 0, 0, 1) Range 0, 2 }"),
            Convert(kGlslPass),
            Convert(kArbPass),
        };
        PropertySheet* defaults = PropertySheet::Create();
        dynamic_array<int32_t> ids;
        Pass::DetectPropertyDependentState(passes[2]->GetState(), *defaults, ids);
        defaults->Release();

        device->BeginFrame();
        device->SetViewport(0, 0, kSize, kSize);
        device->Clear(kGfxClearAll, kClear, 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        const struct
        {
            int pass;
            const PropertySheet* sheet;
            float z;
        } draws[] = {{0, nullptr, 0}, {1, material, 0}, {2, nullptr, 0}, {2, nullptr, 0},
                     {3, nullptr, -0.5f}, {4, material, 0}, {4, nullptr, 0}, {5, nullptr, 0}};
        for (int cell = 0; cell < 8; ++cell)
        {
            if (cell == 3)
            {
                // New blend factors re-key the pass: one, one.
                global.SetFloatProp(PropertyID("_PassSrc"), 1);
                global.SetFloatProp(PropertyID("_PassDst"), 1);
            }
            passes[draws[cell].pass]->ApplyPass(0, draws[cell].sheet);
            DrawCell(*device, cell, draws[cell].z);
        }
        EXPECT_EQ(passes[2]->GetState().stateObjects.size(), 3u) << flags;
        // Back to the fixed-function pipeline before the read-back.
        passes[0]->ApplyPass(0, nullptr);
        device->EndFrame();
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data())) << flags;
        for (Pass* pass : passes)
            pass->Release();
        material->Release();
        device->DeleteTexture(white.GetTextureID());
    }
    SetGfxDevice(nullptr);
    KAVRA_DELETE(device, kMemGfxDevice);
    SetGfxDeviceMode(0);
    CleanupShaderLang();
    return pixels;
}

int Byte(float v)
{
    return (int)std::lround((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0f);
}
} // namespace

TEST(ThreadedPasses, EveryArrangementDrawsThePassesAlike)
{
    InstallDeviceValueLookups();
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<uint8_t> direct = DrawPasses(kGfxCreateDirect);
    ASSERT_EQ(direct.size(), (size_t)kSize * kSize * 4);
    const float fog = (2.0f - 0.5f) / 2.0f;
    const float expected[8][3] = {
        {1, 0.5f, 0},                                                  // colour
        {0.1f, 0.1f, 0.6f},                                            // constant x primary
        {0.5f * 0.5f + 0.25f * 0.5f, 0.25f * 0.5f + 0.5f * 0.5f, 0.5f + 0.75f * 0.5f}, // alpha blend
        {0.75f, 0.75f, 1.0f},                                          // re-keyed: one, one
        {1 - fog, fog, 0},                                             // linear fog at eye depth 0.5
        {0.2f, 0.6f, 1.0f},                                            // GLSL, the material's tint
        {1, 1, 0},                                                     // GLSL, the global tint
        {1, 0, 1},                                                     // ARB local parameter
    };
    for (int cell = 0; cell < 8; ++cell)
    {
        const int x = (cell % 4) * 16 + 8, y = (cell / 4) * 32 + 16;
        const uint8_t* p = &direct[(y * kSize + x) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], Byte(expected[cell][c]), 3) << "cell " << cell << " channel " << c;
    }
    EXPECT_EQ(DrawPasses(0), direct);
    EXPECT_EQ(DrawPasses(kGfxCreateThreaded), direct);
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}

// A pass recorded into a display list by the client: its colour property, which nothing held when
// it was recorded, is read again at every call through the shader layer's resolver, so the list
// shows the global value of the moment.
TEST(ThreadedPasses, RecordedPassReadsGlobalValuesAtEachCall)
{
    InstallDeviceValueLookups();
    LogCapture log(LogCapture::kQuietConsole);
    for (uint32_t flags : {0u, (uint32_t)kGfxCreateThreaded})
    {
        GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
        ASSERT_NE(device, nullptr) << flags;
        SetGfxDevice(device);
        {
        Pass* pass = Convert("Cull Off Color [_PassLate]");
            ASSERT_NE(pass, nullptr);
            device->BeginFrame();
            device->SetViewport(0, 0, kSize, kSize);
            Matrix4x4f identity;
            identity.SetIdentity();
            device->SetProjectionMatrix(identity);
            device->SetViewMatrix(identity);
            device->SetWorldMatrix(identity);
            void* list = nullptr;
            ASSERT_TRUE(device->BeginRecording()) << flags;
            pass->ApplyPass(0, nullptr);
            DrawCell(*device, 0, 0);
            ASSERT_TRUE(device->EndRecording(&list)) << flags;
            ASSERT_NE(list, nullptr);
            const float colors[2][4] = {{0, 1, 0, 1}, {1, 0, 1, 1}};
            for (const float* c : colors)
            {
                GetGlobalPropertySheet().SetVectorProp(PropertyID("_PassLate"), c[0], c[1], c[2], c[3]);
                device->Clear(kGfxClearAll, kClear, 1.0f, 0);
                static_cast<ThreadedDisplayList*>(list)->Call();
                uint8_t pixel[4] = {};
                EXPECT_TRUE(device->CaptureScreenshot(8, 16, 1, 1, pixel)) << flags;
                EXPECT_EQ(pixel[0], (uint8_t)(c[0] * 255)) << flags;
                EXPECT_EQ(pixel[1], (uint8_t)(c[1] * 255)) << flags;
                EXPECT_EQ(pixel[2], (uint8_t)(c[2] * 255)) << flags;
            }
            static_cast<ThreadedDisplayList*>(list)->Release();
            device->EndFrame();
            pass->Release();
        }
        SetGfxDevice(nullptr);
        KAVRA_DELETE(device, kMemGfxDevice);
        SetGfxDeviceMode(0);
        CleanupShaderLang();
    }
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}

namespace
{
// A Diffuse-like fixed-function pass (material colour from the material's sheet, lighting on, the
// sheet's texture times the lit colour) under one directional light set as the forward loop sets
// it, applied as Material::SetPass applies it: recorded where the device records, then called
// again from the list for a second quad. The left half of the screen is the first draw, the right
// half the second; each half shows both texels of a white / half-grey texture.
std::vector<uint8_t> DrawLitPass(uint32_t flags)
{
    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
    EXPECT_NE(device, nullptr) << flags;
    if (device == nullptr)
        return {};
    SetGfxDevice(device);
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    {
        TestTexEnvTexture texture(device->CreateTextureID(), 2, 2, 1);
        const uint8_t texels[8] = {255, 255, 255, 255, 128, 128, 128, 255};
        device->UploadTexture2D(texture.GetTextureID(), 2, texels, sizeof(texels), 2, 1, kTexFormatRGBA32, 1, 1, 0,
                                0, 0);
        device->SetTextureParams(texture.GetTextureID(), 2, 0, 1, 1, false, 0);
        PropertySheet* material = PropertySheet::Create();
        material->SetVectorProp(PropertyID("_LitColor"), 0.8f, 0.6f, 0.4f, 1.0f);
        material->SetTexture(PropertyID("_LitTex"), &texture);
        Pass* pass = Convert("Cull Off Material { Diffuse [_LitColor] Ambient [_LitColor] } Lighting On "
                             "SetTexture [_LitTex] { combine texture * primary DOUBLE, texture * primary }");

        device->BeginFrame();
        device->SetViewport(0, 0, kSize, kSize);
        device->Clear(kGfxClearAll, kClear, 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        // Half the scene ambient of 0.2, and a light of 0.5 shining straight at the quads' normal.
        const float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
        device->SetAmbient(ambient);
        VertexLightDesc sun;
        sun.position[0] = sun.position[1] = 0.0f;
        sun.position[2] = -1.0f;
        sun.position[3] = 0.0f;
        sun.color[0] = sun.color[1] = sun.color[2] = 0.5f;
        sun.color[3] = 1.0f;
        sun.type = 1;
        device->SetLight(0, sun);
        device->DisableLights(1);

        void* list = nullptr;
        for (int draw = 0; draw < 2; ++draw)
        {
            if (list != nullptr)
                static_cast<ThreadedDisplayList*>(list)->Call();
            else
            {
                const bool recording = device->BeginRecording();
                pass->ApplyPass(0, material);
                if (recording)
                {
                    EXPECT_TRUE(device->EndRecording(&list)) << flags;
                }
            }
            const float x0 = draw == 0 ? -1.0f : 0.0f;
            device->ImmediateBegin(kPrimitiveQuads);
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const float* c : corners)
            {
                device->ImmediateNormal(0, 0, 1);
                device->ImmediateTexCoord(0, c[0], c[1]);
                device->ImmediateVertex(x0 + c[0], c[1] * 2 - 1, 0);
            }
            device->ImmediateEnd();
        }
        if (flags != kGfxCreateDirect)
        {
            EXPECT_NE(list, nullptr) << flags;
        }
        if (list != nullptr)
            static_cast<ThreadedDisplayList*>(list)->Release();
        device->DisableLights(0);
        device->SetFFLighting(false, false, 0);
        device->EndFrame();
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data())) << flags;
        pass->Release();
        material->Release();
        device->DeleteTexture(texture.GetTextureID());
    }
    SetGfxDevice(nullptr);
    KAVRA_DELETE(device, kMemGfxDevice);
    SetGfxDeviceMode(0);
    CleanupShaderLang();
    return pixels;
}
} // namespace

// The material's own colour reaches the lit pass in every arrangement: a recorded pass keeps the
// sheet's values it was recorded with, where a call once replaced them with zero (black).
TEST(ThreadedPasses, EveryArrangementLightsTheMaterialsColourAlike)
{
    InstallDeviceValueLookups();
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<uint8_t> direct = DrawLitPass(kGfxCreateDirect);
    ASSERT_EQ(direct.size(), (size_t)kSize * kSize * 4);
    // Lit: ambient 0.1 x colour + light 0.5 x colour x N.L of 1, times the texel, doubled.
    const float color[3] = {0.8f, 0.6f, 0.4f};
    for (int x : {8, 24, 40, 56})
    {
        const float texel = (x % 32) < 16 ? 1.0f : 128.0f / 255.0f;
        const uint8_t* p = &direct[(32 * kSize + x) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], Byte(2.0f * texel * 0.6f * color[c]), 3) << "x " << x << " channel " << c;
    }
    EXPECT_EQ(DrawLitPass(0), direct);
    EXPECT_EQ(DrawLitPass(kGfxCreateThreaded), direct);
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}

namespace
{
// Fixed-function passes with and without a draw's property block, in cells 0 to 4: a colour
// property, then a stage's texture and constant colour.
std::vector<uint8_t> DrawBlockPasses(uint32_t flags)
{
    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGL, flags, 0, nullptr);
    EXPECT_NE(device, nullptr) << flags;
    if (device == nullptr)
        return {};
    SetGfxDevice(device);
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    {
        TestTexEnvTexture white(device->CreateTextureID(), 2, 1, 1);
        TestTexEnvTexture green(device->CreateTextureID(), 2, 1, 1);
        const uint8_t whiteTexel[4] = {255, 255, 255, 255}, greenTexel[4] = {0, 255, 0, 255};
        device->UploadTexture2D(white.GetTextureID(), 2, whiteTexel, 4, 1, 1, kTexFormatRGBA32, 1, 1, 0, 0, 0);
        device->SetTextureParams(white.GetTextureID(), 2, 0, 1, 1, false, 0);
        device->UploadTexture2D(green.GetTextureID(), 2, greenTexel, 4, 1, 1, kTexFormatRGBA32, 1, 1, 0, 0, 0);
        device->SetTextureParams(green.GetTextureID(), 2, 0, 1, 1, false, 0);
        PropertySheet* material = PropertySheet::Create();
        material->SetVectorProp(PropertyID("_BlockColor"), 1, 0, 0, 1);
        material->SetTexture(PropertyID("_BlockTex"), &white);
        material->SetVectorProp(PropertyID("_BlockConst"), 1, 0, 1, 1);
        MaterialPropertyBlock colorBlock;
        FastPropertyName colorName;
        colorName.index = PropertyID("_BlockColor");
        colorBlock.AddPropertyVector(colorName, Vector4f(0, 1, 0, 1));
        MaterialPropertyBlock stageBlock;
        FastPropertyName texName, constName;
        texName.index = PropertyID("_BlockTex");
        constName.index = PropertyID("_BlockConst");
        stageBlock.AddPropertyTexture(texName, 2, green.GetTextureID());
        stageBlock.AddPropertyVector(constName, Vector4f(0.5f, 0.5f, 0.5f, 1));

        Pass* passes[] = {
            Convert("Cull Off Color [_BlockColor]"),
            Convert("Cull Off SetTexture [_BlockTex] { constantColor [_BlockConst] combine texture * constant }"),
        };
        device->BeginFrame();
        device->SetViewport(0, 0, kSize, kSize);
        device->Clear(kGfxClearAll, kClear, 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetProjectionMatrix(identity);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);
        const struct
        {
            int pass;
            const MaterialPropertyBlock* block;
        } draws[] = {{0, nullptr}, {0, &colorBlock}, {1, nullptr}, {1, &stageBlock}, {0, nullptr}};
        for (int cell = 0; cell < 5; ++cell)
        {
            passes[draws[cell].pass]->ApplyPass(0, material);
            if (draws[cell].block != nullptr)
                draws[cell].block->ApplyToDevice(*device);
            DrawCell(*device, cell, 0);
        }
        device->EndFrame();
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, kSize, kSize, pixels.data())) << flags;
        for (Pass* pass : passes)
            pass->Release();
        material->Release();
        device->DeleteTexture(white.GetTextureID());
        device->DeleteTexture(green.GetTextureID());
    }
    SetGfxDevice(nullptr);
    KAVRA_DELETE(device, kMemGfxDevice);
    SetGfxDeviceMode(0);
    CleanupShaderLang();
    return pixels;
}
} // namespace

// A draw's property block reaches the fixed-function state of the pass applied before it, on the
// device, through the client and through the threaded client; the next pass without a block shows
// the material's values again.
TEST(ThreadedPasses, APropertyBlockReachesFixedFunctionStateInEveryArrangement)
{
    InstallDeviceValueLookups();
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<uint8_t> direct = DrawBlockPasses(kGfxCreateDirect);
    ASSERT_EQ(direct.size(), (size_t)kSize * kSize * 4);
    const float expected[5][3] = {{1, 0, 0}, {0, 1, 0}, {1, 0, 1}, {0, 0.5f, 0}, {1, 0, 0}};
    for (int cell = 0; cell < 5; ++cell)
    {
        const int x = (cell % 4) * 16 + 8, y = (cell / 4) * 32 + 16;
        const uint8_t* p = &direct[(y * kSize + x) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], Byte(expected[cell][c]), 3) << "cell " << cell << " channel " << c;
    }
    EXPECT_EQ(DrawBlockPasses(0), direct);
    EXPECT_EQ(DrawBlockPasses(kGfxCreateThreaded), direct);
    EXPECT_EQ(log.Count(LogType::Error), 0) << log.Text();
    ResetToMasterGraphicsContext();
    DestroyMasterGraphicsContext();
}
