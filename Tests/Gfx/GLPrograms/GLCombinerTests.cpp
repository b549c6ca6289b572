// Fixed-function texture units and combiners: combiner words turned into texture-environment
// state, drawn over two known textures and read back.
#include "Gfx/GLPrograms/GLProgramsTestSupport.h"

#include <algorithm>
#include <cmath>

#include "Platform/Linux/PlatformEGL.h"

namespace
{
// Field values of a combiner word. Sources and operands are numbered from 0 separately, so
// kSrcPrevious and kOpColor are both 0, and each value fits the two bits that Word gives it.
enum
{
    kSrcPrevious = 0,
    kSrcTexture = 1,
    kSrcConstant = 2,
    kSrcPrimary = 3,
    kOpColor = 0,
    kOpAlpha = 1,
    kOpOneMinusColor = 2,
    kOpOneMinusAlpha = 3,
};

// Packs one stage's combiner word: source B in bits 0-1, its operand in bits 2-3, the operation in
// bits 8-15, source A in bits 16-17, its operand in bits 18-19 and the scale from bit 24. Nothing
// is masked, so an oversized argument would spill into the next field. Texture times previous at
// scale 2 is Word(1, 1, 0, 0, 0, 2) = 0x02010100.
uint32_t Word(uint32_t op, uint32_t srcA, uint32_t opA, uint32_t srcB = 0, uint32_t opB = 0, uint32_t scale = 1)
{
    return srcB | (opB << 2) | (op << 8) | (srcA << 16) | (opA << 18) | (scale << 24);
}

// A three-argument operation: C from srcC with (one minus) its alpha, sub-mode 0 lerp, 1 multiply-add,
// 2 multiply-signed-add, 3 multiply-subtract.
uint32_t ThreeArgOp(uint32_t srcC, bool oneMinusC, uint32_t subMode)
{
    // Bit 0x80 marks the three-argument form and the sub-mode sits in bits 5-6. Constant alpha
    // with multiply-add gives 0x80 | 0x02 | 0x20 = 0xA2; one minus constant alpha with lerp gives
    // 0x8A. The result goes into Word as its op, so it has to stay within eight bits.
    return 0x80 | srcC | (oneMinusC ? 0x08 : 0) | (subMode << 5);
}

// The caller names the pointer type and the cast takes it unchecked, so F has to match the GL
// function's real signature.
template <typename F>
F Lookup(const char* name)
{
    return reinterpret_cast<F>(PlatformEGL::GetProcAddress(name));
}

// Reads the texture unit that is active, so callers select the unit first. A GL error leaves the
// output untouched, so a refused query returns the initial -1.
GLint GetTexEnvInt(GLenum name)
{
    // The static is looked up on the first call and kept for later ones.
    static auto get = Lookup<void (*)(GLenum, GLenum, GLint*)>("glGetTexEnviv");
    GLint value = -1;
    get(GL_TEXTURE_ENV, name, &value);
    return value;
}

// GL writes four floats when asked for the environment colour, so the buffer holds four although
// just the first is returned.
float GetTexEnvFloat(GLenum name)
{
    static auto get = Lookup<void (*)(GLenum, GLenum, GLfloat*)>("glGetTexEnvfv");
    GLfloat value[4] = {-1, -1, -1, -1};
    get(GL_TEXTURE_ENV, name, value);
    return value[0];
}

// Reads the texture bound to target on the active unit, so the caller has to make sure that the
// unit and the binding are the ones it means to check.
GLint GetTexParameter(GLenum target, GLenum name)
{
    static auto get = Lookup<void (*)(GLenum, GLenum, GLint*)>("glGetTexParameteriv");
    GLint value = -1;
    get(target, name, &value);
    return value;
}

// Clamps first because the expected values are computed without the saturation GL applies: 128/255
// + 204/255 is about 1.30 and becomes 255, while 128/255 - 204/255 is negative and becomes 0.
int ToByte(float v)
{
    return (int)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

// Holds the property sheet from which the stages take their textures. The two textures are static
// and shared by the tests, so a test that changes their filter has to leave them with one that
// still samples.
class GLCombinerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetTestDeviceState();
        ProgramBinder::Unbind();
        ClearToBlack();
        // The textures need a device, so the first SetUp makes them; later tests find the IDs set
        // and reuse them.
        if (s_First == 0)
        {
            s_First = MakeSolidTexture(204, 102, 51, 255);
            s_Second = MakeSolidTexture(128, 64, 191, 128);
        }
        // The last argument is the texture's dimension. Stages refer to these entries by property
        // name, so the names here and in the stages have to agree.
        SetSheetTexture(m_Sheet, RegisterShaderPropertyName("_CombineFirst"), s_First, 2);
        SetSheetTexture(m_Sheet, RegisterShaderPropertyName("_CombineSecond"), s_Second, 2);
    }
    void TearDown() override
    {
        GfxDeviceGL& device = TestGLDevice();
        // A set with no stages is the way to switch the fixed-function units off: units past the
        // stage count are disabled when it is bound.
        TextureCombiners* none = device.CreateTextureCombiners(0, nullptr, nullptr);
        device.SetTextureCombiners(none, &m_Sheet);
        device.DeleteTextureCombiners(none);
        device.ResetContextState();
        // Tests also write GL state directly, so what the device remembers may no longer match GL.
        // Forgetting it makes the next test's calls reach GL again.
        device.InvalidateState();
    }

    // Stage 0 takes the first texture; stage 1 combines the second texture (A) with it (B).
    Pixel DrawTwoStages(uint32_t rgb, uint32_t alpha, const float constant[4])
    {
        GfxDeviceGL& device = TestGLDevice();
        ShaderLang::TextureStage stages[2];
        stages[0].textureProperty = RegisterShaderPropertyName("_CombineFirst");
        // Operation 0 copies source A, so the quad's white has no effect and stage 1 sees exactly
        // the first texture, (204, 102, 51, 255), as kSrcPrevious.
        stages[0].colorCombiner = Word(0, kSrcTexture, kOpColor);
        stages[0].alphaCombiner = Word(0, kSrcTexture, kOpAlpha);
        stages[1].textureProperty = RegisterShaderPropertyName("_CombineSecond");
        stages[1].colorCombiner = rgb;
        stages[1].alphaCombiner = alpha;
        // The constant belongs to stage 1 alone. Its rgb feeds the kSrcConstant colour operand,
        // and its alpha is the C argument of words built with ThreeArgOp(kSrcConstant, ...).
        stages[1].constantColor = ShaderLang::VectorRef::Literal(constant[0], constant[1], constant[2], constant[3]);
        TextureCombiners* combiners = device.CreateTextureCombiners(2, stages, &m_Sheet);
        EXPECT_NE(combiners, nullptr);
        // EXPECT_NE records the failure but does not leave the function, so this return keeps a
        // null set from being bound. No real pixel has channels of -1.
        if (combiners == nullptr)
            return Pixel{-1, -1, -1, -1};
        device.SetTextureCombiners(combiners, &m_Sheet);
        DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
        // The draw is already issued, so the set can go before the read-back. Deleting also nulls
        // the caller's pointer, which the next line checks.
        device.DeleteTextureCombiners(combiners);
        EXPECT_EQ(combiners, nullptr);
        return ReadPixel(ScreenWidth() / 2, ScreenHeight() / 2);
    }

    static TextureID s_First;
    static TextureID s_Second;
    ShaderLang::PropertySheet m_Sheet;
};
TextureID GLCombinerTest::s_First = 0;
TextureID GLCombinerTest::s_Second = 0;

// Computes each expected colour in floating point from the same inputs as the combiner and
// compares it with the drawn pixel. Tolerance 3 absorbs the rounding of textures, constant and
// framebuffer to bytes.
TEST_F(GLCombinerTest, EachOperationOnTwoTextures)
{
    const float b[4] = {204 / 255.0f, 102 / 255.0f, 51 / 255.0f, 1.0f};  // previous: the first texture
    const float a[4] = {128 / 255.0f, 64 / 255.0f, 191 / 255.0f, 128 / 255.0f}; // the second texture
    const float constant[4] = {0.2f, 0.4f, 0.6f, 0.25f};
    // ThreeArgOp takes C from the source's alpha, so the rows use the constant's fourth component,
    // 0.25, for all three colour channels.
    const float c = constant[3];
    // Passes the first texture's alpha of 255 through, which is why the rows that use it expect an
    // alpha of 1.
    const uint32_t keepAlpha = Word(0, kSrcPrevious, kOpAlpha);
    struct Case
    {
        const char* name;
        uint32_t rgb;
        uint32_t alpha;
        float expected[4];
    };
    // GL's DOT3 formula: both inputs are re-centred around 0.5 and the sum is multiplied by 4.
    // With these textures it comes to about -0.197, which ToByte and GL both clamp to 0.
    float dot = 4.0f * ((a[0] - 0.5f) * (b[0] - 0.5f) + (a[1] - 0.5f) * (b[1] - 0.5f) + (a[2] - 0.5f) * (b[2] - 0.5f));
    // Worked rows for red: modulate gives 128 x 204 / 255 = 102, lerp 128 x 0.25 + 204 x 0.75 =
    // 185, lerp one minus 128 x 0.75 + 204 x 0.25 = 147, and multiply-add 32 + 204 = 236. The
    // alpha rows pass kOpColor in the alpha word and still expect alpha values, so there a colour
    // operand has to be read as alpha.
    const Case cases[] = {
        {"replace", Word(0, kSrcTexture, kOpColor), keepAlpha, {a[0], a[1], a[2], 1}},
        {"modulate", Word(1, kSrcTexture, kOpColor, kSrcPrevious, kOpColor), keepAlpha,
         {a[0] * b[0], a[1] * b[1], a[2] * b[2], 1}},
        {"add", Word(2, kSrcTexture, kOpColor, kSrcPrevious, kOpColor), keepAlpha,
         {a[0] + b[0], a[1] + b[1], a[2] + b[2], 1}},
        {"add signed", Word(3, kSrcTexture, kOpColor, kSrcPrevious, kOpColor), keepAlpha,
         {a[0] + b[0] - 0.5f, a[1] + b[1] - 0.5f, a[2] + b[2] - 0.5f, 1}},
        {"subtract", Word(4, kSrcTexture, kOpColor, kSrcPrevious, kOpColor), keepAlpha,
         {a[0] - b[0], a[1] - b[1], a[2] - b[2], 1}},
        {"dot3", Word(6, kSrcTexture, kOpColor, kSrcPrevious, kOpColor), keepAlpha, {dot, dot, dot, 1}},
        {"one minus operand", Word(0, kSrcTexture, kOpOneMinusColor), keepAlpha, {1 - a[0], 1 - a[1], 1 - a[2], 1}},
        {"constant", Word(0, kSrcConstant, kOpColor), keepAlpha, {constant[0], constant[1], constant[2], 1}},
        {"modulate x2", Word(1, kSrcTexture, kOpColor, kSrcPrevious, kOpColor, 2), keepAlpha,
         {2 * a[0] * b[0], 2 * a[1] * b[1], 2 * a[2] * b[2], 1}},
        {"alpha modulate", Word(0, kSrcPrevious, kOpColor), Word(1, kSrcTexture, kOpColor, kSrcPrevious, kOpColor),
         {b[0], b[1], b[2], a[3] * b[3]}},
        {"alpha dot3 is replace", Word(0, kSrcPrevious, kOpColor), Word(6, kSrcTexture, kOpColor, kSrcPrevious, kOpColor),
         {b[0], b[1], b[2], a[3]}},
        {"lerp", Word(ThreeArgOp(kSrcConstant, false, 0), kSrcTexture, kOpColor, kSrcPrevious, kOpColor), keepAlpha,
         {a[0] * c + b[0] * (1 - c), a[1] * c + b[1] * (1 - c), a[2] * c + b[2] * (1 - c), 1}},
        {"lerp one minus", Word(ThreeArgOp(kSrcConstant, true, 0), kSrcTexture, kOpColor, kSrcPrevious, kOpColor),
         keepAlpha, {a[0] * (1 - c) + b[0] * c, a[1] * (1 - c) + b[1] * c, a[2] * (1 - c) + b[2] * c, 1}},
        {"multiply-add", Word(ThreeArgOp(kSrcConstant, false, 1), kSrcTexture, kOpColor, kSrcPrevious, kOpColor),
         keepAlpha, {a[0] * c + b[0], a[1] * c + b[1], a[2] * c + b[2], 1}},
        {"multiply-signed-add", Word(ThreeArgOp(kSrcConstant, false, 2), kSrcTexture, kOpColor, kSrcPrevious, kOpColor),
         keepAlpha, {a[0] * c + b[0] - 0.5f, a[1] * c + b[1] - 0.5f, a[2] * c + b[2] - 0.5f, 1}},
        {"multiply-subtract", Word(ThreeArgOp(kSrcConstant, false, 3), kSrcTexture, kOpColor, kSrcPrevious, kOpColor),
         keepAlpha, {a[0] * c - b[0], a[1] * c - b[1], a[2] * c - b[2], 1}},
    };
    // The multiply-subtract row needs this capability: the four-argument combiner alone does not
    // stand in for it.
    ASSERT_TRUE(GetGraphicsCaps().supportsCombine3ATI);
    for (const Case& k : cases)
    {
        const Pixel p = DrawTwoStages(k.rgb, k.alpha, constant);
        EXPECT_TRUE(PixelNear(p, ToByte(k.expected[0]), ToByte(k.expected[1]), ToByte(k.expected[2]),
                              ToByte(k.expected[3]), 3))
            << k.name;
    }
    // GL keeps an error flag until it is read, so one check after the loop covers every row.
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
}

// Turns capability flags off to push the device onto its fallback paths. Support is judged from
// the flags at the time of the call, so the answers change as the flags do.
TEST_F(GLCombinerTest, FourArgumentCombinerWithoutTheThreeArgumentOne)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool ati = caps.supportsCombine3ATI, nv = caps.supportsCombine4NV;
    // This is the one ASSERT in the test and stands before the flags change: a failed ASSERT
    // returns at once and would skip the restore at the end.
    ASSERT_TRUE(nv);
    caps.supportsCombine3ATI = false;
    GfxDeviceGL& device = TestGLDevice();
    const uint32_t multiplyAdd = Word(ThreeArgOp(kSrcConstant, false, 1), kSrcTexture, kOpColor, kSrcPrevious, kOpColor);
    const uint32_t multiplySubtract = Word(ThreeArgOp(kSrcConstant, false, 3), kSrcTexture, kOpColor, kSrcPrevious, kOpColor);
    // Lerp has an equivalent in plain GL combiners, so it stays supported with both extension
    // flags off, as the last check shows.
    const uint32_t lerp = Word(ThreeArgOp(kSrcConstant, false, 0), kSrcTexture, kOpColor);
    EXPECT_TRUE(device.IsCombineModeSupported(multiplyAdd));
    EXPECT_FALSE(device.IsCombineModeSupported(multiplySubtract));
    EXPECT_TRUE(device.IsCombineModeSupported(lerp));
    ShaderLang::TextureStage stage;
    stage.colorCombiner = multiplySubtract;
    // An unsupported word makes creation fail as a whole and return null, instead of giving a set
    // that draws something else.
    EXPECT_EQ(device.CreateTextureCombiners(1, &stage, nullptr), nullptr);

    // Multiply-add becomes A x C + B x 1 on the four-argument combiner.
    const float constant[4] = {0, 0, 0, 0.5f};
    const Pixel p = DrawTwoStages(multiplyAdd, Word(0, kSrcPrevious, kOpAlpha), constant);
    // Stage 1 lives on unit 1, and the environment query reads the active unit. Unit 0 is selected
    // again afterwards because that is the unit the device left active and still believes is
    // selected.
    gGL.glActiveTextureARB(GL_TEXTURE1);
    EXPECT_EQ(GetTexEnvInt(GL_TEXTURE_ENV_MODE), GL_COMBINE4_NV);
    gGL.glActiveTextureARB(GL_TEXTURE0);
    // Green is 64 x 0.5 + 102 = 134; red would be 268 and saturates at 255.
    EXPECT_TRUE(PixelNear(p, ToByte(128 / 255.0f * 0.5f + 204 / 255.0f), ToByte(64 / 255.0f * 0.5f + 102 / 255.0f),
                          ToByte(191 / 255.0f * 0.5f + 51 / 255.0f), 255, 3));
    caps.supportsCombine4NV = false;
    EXPECT_FALSE(device.IsCombineModeSupported(multiplyAdd));
    EXPECT_TRUE(device.IsCombineModeSupported(lerp));
    caps.supportsCombine3ATI = ati;
    caps.supportsCombine4NV = nv;
}

TEST_F(GLCombinerTest, CreationLimitsAndConstantColourProperty)
{
    GfxDeviceGL& device = TestGLDevice();
    // One stage more than there are units, so creation has to refuse the count.
    std::vector<ShaderLang::TextureStage> many(GetGraphicsCaps().maxTextureUnits + 1);
    EXPECT_EQ(device.CreateTextureCombiners((int32_t)many.size(), many.data(), nullptr), nullptr);

    // A 3D texture in a stage is refused without 3D texture support.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.supports3DTextures;
    caps.supports3DTextures = false;
    ShaderLang::PropertySheet sheet;
    // The sheet entry's dimension of 3 is what triggers the refusal; the texture behind it is the
    // ordinary 2D one.
    SetSheetTexture(sheet, RegisterShaderPropertyName("_Volume"), s_First, 3);
    ShaderLang::TextureStage stage;
    stage.textureProperty = RegisterShaderPropertyName("_Volume");
    EXPECT_EQ(device.CreateTextureCombiners(1, &stage, &sheet), nullptr);
    caps.supports3DTextures = saved;

    // The constant colour read from a vector property.
    ShaderLang::TextureStage constant;
    constant.textureProperty = RegisterShaderPropertyName("_CombineFirst");
    constant.colorCombiner = Word(1, kSrcTexture, kOpColor, kSrcConstant, kOpColor);
    constant.alphaCombiner = Word(0, kSrcConstant, kOpAlpha);
    const int32_t tintName = RegisterShaderPropertyName("_CombineTint");
    constant.constantColor = ShaderLang::VectorRef::Property(tintName);
    const float tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // The stage holds just the property name, so the colour has to be in the sheet that is passed
    // when the set is created and bound.
    SetSheetVector(m_Sheet, tintName, tint);
    TextureCombiners* combiners = device.CreateTextureCombiners(1, &constant, &m_Sheet);
    ASSERT_NE(combiners, nullptr);
    device.SetTextureCombiners(combiners, &m_Sheet);
    DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
    // Texture times tint: 204 x 1.0, 102 x 0.5 = 51 and 51 x 0 = 0. Alpha is the tint's own 1.0.
    EXPECT_TRUE(PixelNear(ReadPixel(ScreenWidth() / 2, ScreenHeight() / 2), 204, 51, 0, 255, 3));
    EXPECT_EQ(device.GetTextureUnitMirror(0).color[1], 0.5f);
    // Unit 1 was switched off past the stage count.
    EXPECT_EQ(device.GetTextureUnitMirror(1).target, 0);
    device.DeleteTextureCombiners(combiners);
}

TEST_F(GLCombinerTest, ScaleWordAndMirrorFiltering)
{
    GfxDeviceGL& device = TestGLDevice();
    ShaderLang::TextureStage stage;
    stage.textureProperty = RegisterShaderPropertyName("_CombineFirst");
    stage.colorCombiner = Word(1, kSrcTexture, kOpColor, kSrcPrevious, kOpColor, 2);
    // The scale is kept per word, so colour and alpha can differ: 2 and 4 here.
    stage.alphaCombiner = Word(0, kSrcTexture, kOpAlpha, 0, 0, 4);
    TextureCombiners* combiners = device.CreateTextureCombiners(1, &stage, &m_Sheet);
    ASSERT_NE(combiners, nullptr);
    device.SetTextureCombiners(combiners, &m_Sheet);
    gGL.glActiveTextureARB(GL_TEXTURE0);
    EXPECT_EQ(GetTexEnvFloat(GL_RGB_SCALE), 2.0f);
    EXPECT_EQ(GetTexEnvFloat(GL_ALPHA_SCALE), 4.0f);
    EXPECT_EQ(GetTexEnvInt(GL_COMBINE_RGB), GL_MODULATE);
    // Changed behind the mirror: the same words again send nothing.
    gGL.glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
    // The mirror compares words and not GL's actual state, so the directly written 1.0 survives.
    // Code that changes this state outside the device has to call InvalidateState before relying
    // on it.
    device.SetTextureCombiners(combiners, &m_Sheet);
    EXPECT_EQ(GetTexEnvFloat(GL_RGB_SCALE), 1.0f);
    device.DeleteTextureCombiners(combiners);
}

TEST_F(GLCombinerTest, TextureUnitTargetsBindsAndBias)
{
    GfxDeviceGL& device = TestGLDevice();
    device.InvalidateState();
    // Copied after the invalidation, so it records the unknown state that the next call has to
    // leave alone.
    const GfxDeviceGL::TextureUnitMirror before = device.GetTextureUnitMirror(0);
    // An ID without a GL name changes nothing.
    device.SetTextureByID(kShaderFragment, 0, device.CreateTextureID(), 2, 0.0f);
    EXPECT_EQ(device.GetTextureUnitMirror(0).texture, before.texture);
    EXPECT_EQ(device.GetTextureUnitMirror(0).target, -1);

    // From an unknown target every other target is switched off before 2D goes on.
    gGL.glActiveTextureARB(GL_TEXTURE0);
    gGL.glEnable(GL_TEXTURE_1D);
    gGL.glEnable(GL_TEXTURE_CUBE_MAP);
    device.SetTextureByID(kShaderFragment, 0, s_First, 2, 0.5f);
    EXPECT_FALSE(gGL.glIsEnabled(GL_TEXTURE_1D));
    EXPECT_FALSE(gGL.glIsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_TRUE(gGL.glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(device.GetTextureUnitMirror(0).target, 2);
    if (GetGraphicsCaps().supportsLodBias)
    {
        EXPECT_EQ(device.GetTextureUnitMirror(0).bias, 0.5f);
        // +infinity keeps the bias.
        device.SetTextureByID(kShaderFragment, 0, s_Second, 2, INFINITY);
        EXPECT_EQ(device.GetTextureUnitMirror(0).bias, 0.5f);
    }
    GLint bound = 0;
    gGL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((TextureID)bound, (TextureID)device.TextureIDToGLName(s_Second));

    // A trilinear request on a texture without mip maps samples linearly.
    device.SetTextureParams(s_Second, 2, 2, 0, 1, false, 0);
    EXPECT_EQ(GetTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(GetTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(GetTexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_REPEAT);
    // Filter 0 with mip maps picks the nearest mipmap filter, and wrap mode 1 clamps to the edge.
    device.SetTextureParams(s_Second, 2, 0, 1, 1, true, 0);
    EXPECT_EQ(GetTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(GetTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(GetTexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    // Puts a filter without mip maps back. The texture is shared, and a mipmap filter on a texture
    // lacking mip levels makes it incomplete, so later draws could not sample it.
    device.SetTextureParams(s_Second, 2, 0, 1, 1, false, 0);
}

// A texture already bound on the unit asked for costs no call, not even the unit's selection
// (which would make the driver look at every binding again); the parameters of a texture still
// reach that texture whichever unit was active.
TEST_F(GLCombinerTest, BoundTexturesSelectNoUnitAndParametersReachTheirTexture)
{
    GfxDeviceGL& device = TestGLDevice();
    if (GetGraphicsCaps().maxTextureImageUnits < 2)
        GTEST_SKIP() << "one texture unit";
    device.InvalidateState();
    // Gives the second texture a linear filter up front, so the check at the end can tell whether
    // the change to the first texture hit the wrong one.
    device.SetTextureParams(s_Second, 2, 1, 0, 1, false, 0);
    device.SetTextureByID(kShaderFragment, 0, s_First, 2, INFINITY);
    device.SetTextureByID(kShaderFragment, 1, s_Second, 2, INFINITY);
    GLint active = 0;
    gGL.glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, (GLint)GL_TEXTURE1_ARB);
    device.SetTextureByID(kShaderFragment, 0, s_First, 2, INFINITY);
    gGL.glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, (GLint)GL_TEXTURE1_ARB) << "unit 0 already held the texture";

    // GL sets parameters on the texture bound to the active unit, so the device has to go back to
    // unit 0, where the first texture is bound.
    device.SetTextureParams(s_First, 2, 0, 0, 1, false, 0);
    gGL.glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, (GLint)GL_TEXTURE0_ARB);
    GLint bound = 0;
    gGL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, device.TextureIDToGLName(s_First));
    EXPECT_EQ(GetTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    gGL.glActiveTextureARB(GL_TEXTURE1_ARB);
    gGL.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, device.TextureIDToGLName(s_Second));
    EXPECT_EQ(GetTexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "the other texture kept its filter";
    // Matches the unit the device last selected; otherwise the next parameter call could land on
    // unit 1's texture.
    gGL.glActiveTextureARB(GL_TEXTURE0_ARB);
    device.SetTextureParams(s_First, 2, 1, 0, 1, false, 0);
    device.InvalidateState();
}

TEST_F(GLCombinerTest, TextureCoordinateGeneration)
{
    GfxDeviceGL& device = TestGLDevice();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float scaled[16];
    std::copy(identity, identity + 16, scaled);
    scaled[0] = 2.0f;
    // The enable and matrix queries below read the active unit.
    gGL.glActiveTextureARB(GL_TEXTURE0);
    device.SetTextureTransform(0, 2, 1, false, scaled);
    EXPECT_TRUE(gGL.glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(gGL.glIsEnabled(GL_TEXTURE_GEN_T));
    EXPECT_FALSE(gGL.glIsEnabled(GL_TEXTURE_GEN_R));
    float matrix[16];
    gGL.glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_EQ(matrix[0], 2.0f);
    GLint mode = 0;
    gGL.glGetIntegerv(GL_MATRIX_MODE, &mode);
    // Loading a texture matrix changes the matrix mode. It has to be modelview again, or the next
    // matrix load would go to the texture stack.
    EXPECT_EQ(mode, GL_MODELVIEW);
    device.SetTextureTransform(0, 4, 4, true, identity);
    EXPECT_TRUE(gGL.glIsEnabled(GL_TEXTURE_GEN_R));
    EXPECT_EQ(device.GetTextureUnitMirror(0).texGen, 4);
    device.SetTextureTransform(0, 2, 0, true, identity);
    EXPECT_FALSE(gGL.glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(gGL.glIsEnabled(GL_TEXTURE_GEN_R));

    // With a vertex program bound, coordinates are never generated.
    GpuProgramCreationResult r;
    std::unique_ptr<GpuProgram> vp(device.CreateGpuProgram(
        "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n", r));
    GpuProgramParamTable empty;
    ProgramBinder binder;
    binder.Bind(vp.get(), &empty, nullptr, nullptr, &m_Sheet);
    device.SetTextureTransform(0, 2, 1, true, identity);
    EXPECT_FALSE(gGL.glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_EQ(device.GetTextureUnitMirror(0).texGen, 0);
    // Unbinds while vp is still alive; TearDown runs after the locals of the test are gone.
    ProgramBinder::Unbind();
}
TEST_F(GLCombinerTest, AllUnitsTexCoordSkipsGeneratingUnits)
{
    GfxDeviceGL& device = TestGLDevice();
    if (GetGraphicsCaps().maxTexCoordSets < 2)
        GTEST_SKIP() << "one texture coordinate set";
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Known zeros on both units, so an untouched coordinate can be told from a written one.
    gGL.glMultiTexCoord3fARB(GL_TEXTURE0, 0, 0, 0);
    gGL.glMultiTexCoord3fARB(GL_TEXTURE1, 0, 0, 0);
    gGL.glActiveTextureARB(GL_TEXTURE1);
    device.SetTextureTransform(1, 2, 1, true, identity);
    device.ImmediateBegin(kPrimitiveTriangles);
    device.ImmediateTexCoordAll(0.25f, 0.5f, 0.75f);
    // Three equal vertices cover no pixels but still send the coordinates to GL, where they stay
    // current after the end of the primitive and can be queried.
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateVertex(0, 0, 0);
    device.ImmediateEnd();
    float coords[4];
    gGL.glActiveTextureARB(GL_TEXTURE0);
    gGL.glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    EXPECT_EQ(coords[0], 0.25f);
    EXPECT_EQ(coords[2], 0.75f);
    gGL.glActiveTextureARB(GL_TEXTURE1);
    gGL.glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
    EXPECT_EQ(coords[0], 0.0f);
    device.SetTextureTransform(1, 2, 0, true, identity);
    gGL.glActiveTextureARB(GL_TEXTURE0);
}
} // namespace

namespace
{
int s_UnitSelections = 0;
decltype(GLEntryPoints::glActiveTextureARB) s_RealActiveTexture = nullptr;
// Stands in for the device's entry point: counts, then forwards, so GL's real state still changes.
// s_RealActiveTexture has to be set before this is installed.
void CountingActiveTexture(GLenum unit)
{
    ++s_UnitSelections;
    s_RealActiveTexture(unit);
}
} // namespace

// The device selects a texture unit only when GL has another one active; a repeated pass selects
// none, and what it leaves active is what GL reports.
TEST_F(GLCombinerTest, TextureUnitIsSelectedOnlyWhenItChanges)
{
    GfxDeviceGL& device = TestGLDevice();
    if (GetGraphicsCaps().maxTextureImageUnits < 2)
        GTEST_SKIP() << "one texture unit";
    const float constant[4] = {0, 0, 0, 1};
    // Leaves two units switched on, so the first empty set below has something to turn off.
    DrawTwoStages(Word(0, kSrcTexture, kOpColor, kSrcPrevious, kOpColor), Word(0, kSrcPrevious, kOpAlpha), constant);
    s_RealActiveTexture = gGL.glActiveTextureARB;
    gGL.glActiveTextureARB = CountingActiveTexture;
    TextureCombiners* none = device.CreateTextureCombiners(0, nullptr, nullptr);
    s_UnitSelections = 0;
    device.SetTextureCombiners(none, &m_Sheet);
    const int afterFirst = s_UnitSelections;
    device.SetTextureCombiners(none, &m_Sheet);
    device.SetTextureCombiners(none, &m_Sheet);
    const int repeated = s_UnitSelections - afterFirst;
    // After an invalidation the unknown units are turned off once (selecting them), then nothing.
    device.InvalidateState();
    device.SetTextureCombiners(none, &m_Sheet);
    s_UnitSelections = 0;
    device.SetTextureCombiners(none, &m_Sheet);
    const int afterInvalidate = s_UnitSelections;
    // The real entry point goes back before the checks, so the shared table is whole for whatever
    // follows.
    gGL.glActiveTextureARB = s_RealActiveTexture;
    device.DeleteTextureCombiners(none);
    EXPECT_EQ(repeated, 0);
    EXPECT_EQ(afterInvalidate, 0);
    GLint active = 0;
    gGL.glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    // Two stages select unit 1 and come back to unit 0.
    s_UnitSelections = 0;
    gGL.glActiveTextureARB = CountingActiveTexture;
    const Pixel p = DrawTwoStages(Word(0, kSrcTexture, kOpColor, kSrcPrevious, kOpColor), Word(0, kSrcPrevious, kOpAlpha), constant);
    gGL.glActiveTextureARB = s_RealActiveTexture;
    EXPECT_GE(s_UnitSelections, 2);
    gGL.glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    // Rejects the -1 pixel that DrawTwoStages returns when creation fails.
    EXPECT_GE(p.r, 0);
}
