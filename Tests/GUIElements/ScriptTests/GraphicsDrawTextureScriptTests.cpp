// Graphics.DrawTexture's forms from real C# on the OpenGL device (llvmpipe), through the built-in GUI
// texture shader the data writer ships: a texture whose texels encode their own column and row shows
// which texel each read-back pixel samples, for the whole texture, a source rectangle, a tint,
// unstretched borders and a material of the script's; a null texture is reported and draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Gfx/GL/GLTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/GUIElements/GUIElementsModule.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/GUIElementTestSupport.h"
#include "Support/LogCapture.h"

namespace
{
void RegisterDrawTextureTestModules()
{
    RegisterModule_Shaders();
    RegisterModule_Textures();
    RegisterModule_Rendering();
    RegisterModule_GUIElements();
}
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterDrawTextureTestModules);

constexpr int kSize = 64, kTexels = 32;

// The built-in shader over black: texel x tint x 2, clamped, times the doubled tint alpha.
Pixel Expected(int column, int row, const int tint[4])
{
    const int texel[3] = {8 * column + 4, 8 * row + 4, 100};
    const float alpha = std::min(1.0f, 2.0f * tint[3] / 255.0f);
    int out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = (int)std::lround(std::min(1.0f, 2.0f * texel[c] / 255.0f * tint[c] / 255.0f) * alpha * 255.0f);
    return Pixel{out[0], out[1], out[2], 255};
}

class GraphicsDrawTexture : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        ASSERT_TRUE(s_ModulesAdded);
        if (GetTemporaryRenderTexturePool() == nullptr)
            CreateTemporaryRenderTexturePool();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        m_Shader = NewObject<Shader>();
        m_Shader->Reset();
        ASSERT_TRUE(m_Shader->SetScript(ReadWholeFile(KAVRA_GUI_TEXTURE_SHADER).c_str()));
        GetBuiltinResourceManager().RegisterResource("Internal-GUITexture.shader", ClassID_Shader, 1,
                                                     m_Shader->GetInstanceID());
        m_Texture = CreateGeneratedTexture2D(kTexels, kTexels, kTexFormatRGBA32, &FillTexelCoordinates, false);
        ASSERT_NE(nullptr, m_Texture);
        m_Texture->SetFilterMode(0);
        m_Texture->ApplySamplerSettings();
        m_Target = NewObject<RenderTexture>();
        m_Target->SetWidth(kSize);
        m_Target->SetHeight(kSize);
        ASSERT_TRUE(m_Target->Create());
        SetInput("target", m_Target);
        SetInput("texture", m_Texture);
    }
    void TearDown() override
    {
        for (const char* field : {"target", "texture", "material"})
            SetStaticObject("DrawTextureInputs", field, nullptr);
        RenderTexture::SetActive(nullptr);
        ReleaseGUITextureMaterial();
        GetBuiltinResourceManager().ClearResources();
        DeleteObjectInternal(m_Target);
        DeleteObjectInternal(m_Texture);
        DeleteObjectInternal(m_Shader);
        BehaviourTest::TearDown();
    }
    static void SetInput(const char* field, Object* object)
    {
        SetStaticObject("DrawTextureInputs", field, GetOrCreateScriptingWrapper(object));
    }
    // Pixels of the target; y counts from the bottom.
    Pixel At(int x, int y)
    {
        RenderTexture::SetActive(m_Target);
        return ReadPixel(x, y);
    }

    Shader* m_Shader = nullptr;
    Texture2D* m_Texture = nullptr;
    RenderTexture* m_Target = nullptr;
};

// Which texel a pixel of the drawn 32 x 32 rectangle (GUI (8, 8), so GL rows 24 to 55) shows.
struct TexelCase
{
    const char* method;
    int tint[4];
    int (*column)(int i);
    int (*row)(int k);
};
} // namespace

TEST_F(GraphicsDrawTexture, EachFormShowsTheTexelsItsRectanglesGive)
{
    const TexelCase cases[] = {
        // One pixel a texel, upright: the lowest pixel row shows texel row 0.
        {"Whole", {128, 128, 128, 128}, [](int i) { return i; }, [](int k) { return k; }},
        // The upper right quarter, two pixels a texel.
        {"SourceRect", {128, 128, 128, 128}, [](int i) { return 16 + i / 2; }, [](int k) { return 16 + k / 2; }},
        {"Tinted", {64, 128, 0, 128}, [](int i) { return i; }, [](int k) { return k; }},
    };
    for (const TexelCase& c : cases)
    {
        SCOPED_TRACE(c.method);
        LogCapture log(LogCapture::kQuietConsole);
        CallStatic("DrawTextures", c.method);
        EXPECT_EQ(0, log.Count()) << log.Text();
        int wrong = 0;
        for (int k = 0; k < 32; ++k)
        {
            for (int i = 0; i < 32; ++i)
            {
                const Pixel want = Expected(c.column(i), c.row(k), c.tint);
                const Pixel p = At(8 + i, 24 + k);
                if (!PixelNear(p, want.r, want.g, want.b, p.a, 3) && ++wrong < 6)
                    ADD_FAILURE() << "pixel " << i << "," << k << " shows " << p.r << " " << p.g << " " << p.b
                                  << ", not " << want.r << " " << want.g << " " << want.b;
            }
        }
        EXPECT_EQ(0, wrong);
        // Black around the rectangle.
        for (const Pixel& p : {At(7, 40), At(40, 40), At(20, 23), At(20, 56)})
            EXPECT_TRUE(PixelNear(p, 0, 0, 0, p.a)) << p.r << " " << p.g << " " << p.b;
    }
}

TEST_F(GraphicsDrawTexture, BordersKeepTheirTexelsUnstretched)
{
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("DrawTextures", "Bordered");
    EXPECT_EQ(0, log.Count()) << log.Text();
    const int neutral[4] = {128, 128, 128, 128};
    int wrong = 0;
    // 64 pixels wide over 32 texels: the 4-texel columns at each side stay one pixel a texel; the
    // height is the texture's, so every row is.
    for (int k = 0; k < 32; ++k)
    {
        for (int c = 0; c < 4; ++c)
        {
            const Pixel left = At(c, 24 + k), right = At(60 + c, 24 + k);
            const Pixel wantLeft = Expected(c, k, neutral), wantRight = Expected(28 + c, k, neutral);
            if (!PixelNear(left, wantLeft.r, wantLeft.g, wantLeft.b, left.a, 3) && ++wrong < 6)
                ADD_FAILURE() << "left column " << c << " row " << k << " shows " << left.r << " " << left.g;
            if (!PixelNear(right, wantRight.r, wantRight.g, wantRight.b, right.a, 3) && ++wrong < 6)
                ADD_FAILURE() << "right column " << c << " row " << k << " shows " << right.r << " " << right.g;
        }
    }
    EXPECT_EQ(0, wrong);
    // The middle is stretched: its first pixel still shows texel 4, the one before the right border
    // texel 27.
    const Pixel middle = At(4, 30), lastMiddle = At(59, 30);
    EXPECT_TRUE(PixelNear(middle, 8 * 4 + 4, 8 * 6 + 4, 100, middle.a, 3)) << middle.r;
    EXPECT_TRUE(PixelNear(lastMiddle, 8 * 27 + 4, 8 * 6 + 4, 100, lastMiddle.a, 3)) << lastMiddle.r;
}

TEST_F(GraphicsDrawTexture, AScriptMaterialReplacesTheBuiltinOne)
{
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(R"(Shader "Tests/Constant" { SubShader { Pass { ZTest Always Cull Off ZWrite Off
Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(0.75, 0.25, 0.5, 1.0); }
#endif
" } } } } Fallback Off })"));
    Material* material = NewObject<Material>();
    material->Reset();
    material->SetShader(shader);
    SetInput("material", material);
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("DrawTextures", "WithMaterial");
    EXPECT_EQ(0, log.Count()) << log.Text();
    const Pixel inside = At(20, 40), outside = At(50, 40);
    EXPECT_TRUE(PixelNear(inside, 191, 64, 128, inside.a, 3)) << inside.r << " " << inside.g << " " << inside.b;
    EXPECT_TRUE(PixelNear(outside, 0, 0, 0, outside.a)) << outside.r;
    SetStaticObject("DrawTextureInputs", "material", nullptr);
    DeleteObjectInternal(material);
    DeleteObjectInternal(shader);
}

TEST_F(GraphicsDrawTexture, ANullTextureIsReportedAndDrawsNothing)
{
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("DrawTextures", "WithoutTexture");
    // The report, and no exception.
    EXPECT_EQ(1, log.Count("DrawGUITexture: texture is null")) << log.Text();
    EXPECT_EQ(1, log.Count()) << log.Text();
    for (const Pixel& p : {At(20, 40), At(8, 24), At(39, 55)})
        EXPECT_TRUE(PixelNear(p, 0, 0, 0, p.a)) << p.r;
}
