#include "Gfx/GL/GLTestSupport.h"

#include <cstring>
#include <vector>

#include "Runtime/Gfx/GfxDeviceStates.h"
#include "Runtime/Gfx/GL/RenderStatesGL.h"

namespace
{
GLint GetInt(GLenum name)
{
    GLint value = -12345;
    gGL.glGetIntegerv(name, &value);
    return value;
}

float GetFloat(GLenum name)
{
    GLfloat value = -12345.0f;
    gGL.glGetFloatv(name, &value);
    return value;
}

bool IsOn(GLenum capability)
{
    return gGL.glIsEnabled(capability) == GL_TRUE;
}

void ClearScreen(float r, float g, float b, float a)
{
    GfxDeviceGL& device = TestGLDevice();
    device.DisableScissor();
    device.SetViewport(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight());
    const float color[4] = {r, g, b, a};
    device.Clear(kGfxClearAll, color, 1.0f, 0);
}

// A quad over the whole screen at depth z (identity matrices: clip space).
void DrawScreenQuad(float r, float g, float b, float a, float z = 0.0f)
{
    GfxDeviceGL& device = TestGLDevice();
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(ColorRGBAf(r, g, b, a));
    device.ImmediateVertex(-1, -1, z);
    device.ImmediateVertex(1, -1, z);
    device.ImmediateVertex(1, 1, z);
    device.ImmediateVertex(-1, 1, z);
    device.ImmediateEnd();
}

class RenderStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GfxDeviceGL& device = TestGLDevice();
        device.InvalidateState();
        device.SetBlendState(device.CreateBlendState(BlendStateDesc()), 0.0f);
        device.SetDepthState(device.CreateDepthState(DepthStateDesc()));
        device.SetStencilState(device.CreateStencilState(StencilStateDesc()), 0);
        device.SetRasterState(device.CreateRasterState(RasterStateDesc()));
    }
};

// Equal descriptions give one object; any different byte gives another; objects outlive further
// creations.
TEST_F(RenderStateTest, EqualDescriptionsShareOneObject)
{
    GfxDevice& device = TestGLDevice();
    BlendStateDesc a, b;
    EXPECT_EQ(device.CreateBlendState(a), device.CreateBlendState(b));
    b.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* other = device.CreateBlendState(b);
    EXPECT_NE(device.CreateBlendState(a), other);
    EXPECT_EQ(other->sourceState.dstBlend, kBlendOneMinusSrcAlpha);
    // A padding byte counts as part of the description.
    BlendStateDesc padded;
    padded.padding[1] = 1;
    EXPECT_NE(device.CreateBlendState(padded), device.CreateBlendState(a));

    DepthStateDesc d1, d2;
    d2.depthFunc = kFuncAlways;
    EXPECT_EQ(device.CreateDepthState(d1), device.CreateDepthState(DepthStateDesc()));
    EXPECT_NE(device.CreateDepthState(d1), device.CreateDepthState(d2));

    StencilStateDesc s1, s2;
    s2.back.passOp = kStencilOpReplace;
    EXPECT_EQ(device.CreateStencilState(s1), device.CreateStencilState(StencilStateDesc()));
    EXPECT_NE(device.CreateStencilState(s1), device.CreateStencilState(s2));

    RasterStateDesc r1, r2;
    r2.depthBias = 1.0f;
    const DeviceRasterState* first = device.CreateRasterState(r1);
    for (int i = 0; i < 100; ++i)
    {
        RasterStateDesc many;
        many.slopeScaledDepthBias = (float)i + 0.5f;
        device.CreateRasterState(many);
    }
    EXPECT_EQ(device.CreateRasterState(r1), first);
    EXPECT_NE(device.CreateRasterState(r2), first);
}

// The defaults every pass starts from.
TEST(RenderStateDescriptions, Defaults)
{
    const BlendStateDesc blend;
    EXPECT_TRUE(blend.IsBlendingOff());
    EXPECT_EQ(blend.renderTargetWriteMask, 15u);
    EXPECT_EQ(blend.alphaTest, kFuncDisabled);
    const DepthStateDesc depth;
    EXPECT_EQ(depth.depthWrite, 1);
    EXPECT_EQ(depth.depthFunc, kFuncLess);
    const StencilStateDesc stencil;
    EXPECT_EQ(stencil.stencilEnable, 0);
    EXPECT_EQ(stencil.readMask, 255);
    EXPECT_EQ(stencil.writeMask, 255);
    EXPECT_EQ(stencil.front.func, kFuncAlways);
    EXPECT_EQ(stencil.back.zFailOp, kStencilOpKeep);
    const RasterStateDesc raster;
    EXPECT_EQ(raster.cullMode, kCullBack);
    EXPECT_EQ(raster.depthBias, 0.0f);
}

// Every blend field reaches GL.
TEST_F(RenderStateTest, BlendFieldsReachGL)
{
    struct Case
    {
        int32_t src, dst, srcAlpha, dstAlpha, op, opAlpha;
        uint32_t mask;
        int32_t alphaTest;
        float alphaRef;
        bool blending;
        GLenum glSrc, glDst, glSrcAlpha, glDstAlpha, glOp, glOpAlpha, glAlphaFunc;
    };
    const Case cases[] = {
        {kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendOneMinusSrcAlpha, kBlendOpAdd, kBlendOpAdd, 15, 0, 0.0f,
         true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_FUNC_ADD, 0},
        {kBlendDstColor, kBlendZero, kBlendDstAlpha, kBlendOneMinusDstAlpha, kBlendOpSub, kBlendOpRevSub, 8 | 2,
         kFuncGreater, 0.5f, true, GL_DST_COLOR, GL_ZERO, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_FUNC_SUBTRACT,
         GL_FUNC_REVERSE_SUBTRACT, GL_GREATER},
        {kBlendOneMinusDstColor, kBlendSrcColor, kBlendSrcAlphaSaturate, kBlendOneMinusSrcColor, kBlendOpMin,
         kBlendOpMax, 4 | 1, kFuncLEqual, 0.25f, true, GL_ONE_MINUS_DST_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA_SATURATE,
         GL_ONE_MINUS_SRC_COLOR, GL_MIN, GL_MAX, GL_LEQUAL},
        {kBlendOne, kBlendZero, kBlendOne, kBlendZero, kBlendOpMax, kBlendOpMax, 0, kFuncAlways, 1.0f, false, 0, 0, 0, 0,
         0, 0, GL_ALWAYS},
    };
    GfxDeviceGL& device = TestGLDevice();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "source " << c.src << " destination " << c.dst);
        BlendStateDesc desc;
        desc.srcBlend = c.src;
        desc.dstBlend = c.dst;
        desc.srcBlendAlpha = c.srcAlpha;
        desc.dstBlendAlpha = c.dstAlpha;
        desc.blendOp = c.op;
        desc.blendOpAlpha = c.opAlpha;
        desc.renderTargetWriteMask = c.mask;
        desc.alphaTest = c.alphaTest;
        device.SetBlendState(device.CreateBlendState(desc), c.alphaRef);
        EXPECT_EQ(IsOn(GL_BLEND), c.blending);
        if (c.blending)
        {
            EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), (GLint)c.glSrc);
            EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), (GLint)c.glDst);
            EXPECT_EQ(GetInt(GL_BLEND_SRC_ALPHA), (GLint)c.glSrcAlpha);
            EXPECT_EQ(GetInt(GL_BLEND_DST_ALPHA), (GLint)c.glDstAlpha);
            EXPECT_EQ(GetInt(GL_BLEND_EQUATION_RGB), (GLint)c.glOp);
            EXPECT_EQ(GetInt(GL_BLEND_EQUATION_ALPHA), (GLint)c.glOpAlpha);
        }
        GLboolean mask[4] = {9, 9, 9, 9};
        gGL.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_EQ(mask[0] != 0, (c.mask & 8) != 0);
        EXPECT_EQ(mask[1] != 0, (c.mask & 4) != 0);
        EXPECT_EQ(mask[2] != 0, (c.mask & 2) != 0);
        EXPECT_EQ(mask[3] != 0, (c.mask & 1) != 0);
        EXPECT_EQ(IsOn(GL_ALPHA_TEST), c.alphaTest != 0);
        if (c.alphaTest != 0)
        {
            EXPECT_EQ(GetInt(GL_ALPHA_TEST_FUNC), (GLint)c.glAlphaFunc);
            EXPECT_FLOAT_EQ(GetFloat(GL_ALPHA_TEST_REF), c.alphaRef);
        }
    }
}

// Setting the same object again issues nothing; a new alpha reference re-applies only the alpha
// test; a null object is only remembered.
TEST_F(RenderStateTest, UnchangedStatesIssueNoCalls)
{
    GfxDeviceGL& device = TestGLDevice();
    RenderStatesGL& states = device.GetRenderStatesGL();
    BlendStateDesc desc;
    desc.srcBlend = kBlendSrcAlpha;
    desc.dstBlend = kBlendOneMinusSrcAlpha;
    desc.alphaTest = kFuncGreater;
    const DeviceBlendState* blend = device.CreateBlendState(desc);
    device.SetBlendState(blend, 0.5f);
    states.ResetCallCounts();
    device.SetBlendState(blend, 0.5f);
    EXPECT_EQ(states.GetCallCounts().blend + states.GetCallCounts().alphaTest + states.GetCallCounts().colorMask, 0u);
    device.SetBlendState(blend, 0.75f);
    EXPECT_EQ(states.GetCallCounts().blend, 0u);
    EXPECT_EQ(states.GetCallCounts().colorMask, 0u);
    EXPECT_EQ(states.GetCallCounts().alphaTest, 1u);
    EXPECT_FLOAT_EQ(GetFloat(GL_ALPHA_TEST_REF), 0.75f);

    const DeviceDepthState* depth = device.CreateDepthState(DepthStateDesc());
    const DeviceStencilState* stencil = device.CreateStencilState(StencilStateDesc());
    const DeviceRasterState* raster = device.CreateRasterState(RasterStateDesc());
    device.SetDepthState(depth);
    device.SetStencilState(stencil, 3);
    device.SetRasterState(raster);
    states.ResetCallCounts();
    device.SetDepthState(depth);
    device.SetStencilState(stencil, 3);
    device.SetRasterState(raster);
    EXPECT_EQ(states.GetCallCounts().depth + states.GetCallCounts().stencil + states.GetCallCounts().raster, 0u);
    device.SetStencilState(stencil, 4);
    EXPECT_EQ(states.GetCallCounts().stencil, 1u);
    EXPECT_EQ(GetInt(GL_STENCIL_REF), 4);

    device.SetDepthState(nullptr);
    EXPECT_EQ(states.GetCurrentDepthState(), nullptr);
    EXPECT_EQ(states.GetCallCounts().depth, 0u);
    // A changed object whose values GL already has sends nothing either.
    DepthStateDesc same;
    same.padding[0] = 7;
    device.SetDepthState(device.CreateDepthState(same));
    EXPECT_EQ(states.GetCallCounts().depth, 0u);
}

// Depth function and write flag; function 0 turns the test off and still honours the write flag.
TEST_F(RenderStateTest, DepthFieldsReachGL)
{
    struct Case
    {
        uint8_t write;
        int32_t func;
        bool test;
        GLenum glFunc;
    };
    const Case cases[] = {{1, kFuncLess, true, GL_LESS},       {0, kFuncGEqual, true, GL_GEQUAL},
                          {1, kFuncDisabled, false, 0},         {0, kFuncDisabled, false, 0},
                          {1, kFuncNotEqual, true, GL_NOTEQUAL}, {0, kFuncNever, true, GL_NEVER},
                          {1, kFuncAlways, true, GL_ALWAYS},     {0, kFuncEqual, true, GL_EQUAL}};
    GfxDeviceGL& device = TestGLDevice();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "write " << (int)c.write << " function " << c.func);
        DepthStateDesc desc;
        desc.depthWrite = c.write;
        desc.depthFunc = c.func;
        device.SetDepthState(device.CreateDepthState(desc));
        EXPECT_EQ(IsOn(GL_DEPTH_TEST), c.test);
        if (c.test)
        {
            EXPECT_EQ(GetInt(GL_DEPTH_FUNC), (GLint)c.glFunc);
        }
        EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), c.write ? GL_TRUE : GL_FALSE);
    }
}

TEST_F(RenderStateTest, StencilFieldsReachGL)
{
    GfxDeviceGL& device = TestGLDevice();
    StencilStateDesc desc;
    desc.stencilEnable = 1;
    desc.readMask = 0x3C;
    desc.writeMask = 0xF0;
    desc.front = StencilFaceDesc{kFuncLEqual, kStencilOpReplace, kStencilOpIncrSat, kStencilOpDecrWrap};
    desc.back = StencilFaceDesc{kFuncNotEqual, kStencilOpInvert, kStencilOpIncrWrap, kStencilOpZero};
    device.SetStencilState(device.CreateStencilState(desc), 9);
    EXPECT_TRUE(IsOn(GL_STENCIL_TEST));
    EXPECT_EQ(GetInt(GL_STENCIL_FUNC), GL_LEQUAL);
    EXPECT_EQ(GetInt(GL_STENCIL_REF), 9);
    EXPECT_EQ(GetInt(GL_STENCIL_VALUE_MASK), 0x3C);
    EXPECT_EQ(GetInt(GL_STENCIL_WRITEMASK), 0xF0);
    EXPECT_EQ(GetInt(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
    EXPECT_EQ(GetInt(GL_STENCIL_FAIL), GL_INCR);
    EXPECT_EQ(GetInt(GL_STENCIL_PASS_DEPTH_FAIL), GL_DECR_WRAP);
    EXPECT_EQ(GetInt(GL_STENCIL_BACK_FUNC), GL_NOTEQUAL);
    EXPECT_EQ(GetInt(GL_STENCIL_BACK_REF), 9);
    EXPECT_EQ(GetInt(GL_STENCIL_BACK_VALUE_MASK), 0x3C);
    EXPECT_EQ(GetInt(GL_STENCIL_BACK_PASS_DEPTH_PASS), GL_INVERT);
    EXPECT_EQ(GetInt(GL_STENCIL_BACK_FAIL), GL_INCR_WRAP);
    EXPECT_EQ(GetInt(GL_STENCIL_BACK_PASS_DEPTH_FAIL), GL_ZERO);

    device.SetStencilState(device.CreateStencilState(StencilStateDesc()), 0);
    EXPECT_FALSE(IsOn(GL_STENCIL_TEST));
    EXPECT_EQ(GetInt(GL_STENCIL_FUNC), GL_ALWAYS);
    EXPECT_EQ(GetInt(GL_STENCIL_WRITEMASK), 0xFF);
}

// Cull mode and depth bias; both biases 0 switch polygon offset off.
TEST_F(RenderStateTest, RasterFieldsReachGL)
{
    struct Case
    {
        int32_t cull;
        float bias, slope;
        bool culling;
        GLenum face;
        bool offset;
    };
    const Case cases[] = {{kCullFront, 0, 0, true, GL_FRONT, false},
                          {kCullOff, 2.0f, 0, false, 0, true},
                          {kCullBack, 0, -1.5f, true, GL_BACK, true},
                          {kCullOff, 0, 0, false, 0, false}};
    GfxDeviceGL& device = TestGLDevice();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "cull " << c.cull << " bias " << c.bias << " slope " << c.slope);
        RasterStateDesc desc;
        desc.cullMode = c.cull;
        desc.depthBias = c.bias;
        desc.slopeScaledDepthBias = c.slope;
        device.SetRasterState(device.CreateRasterState(desc));
        EXPECT_EQ(IsOn(GL_CULL_FACE), c.culling);
        if (c.culling)
        {
            EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), (GLint)c.face);
        }
        EXPECT_EQ(IsOn(GL_POLYGON_OFFSET_FILL), c.offset);
        EXPECT_FLOAT_EQ(GetFloat(GL_POLYGON_OFFSET_UNITS), c.bias);
        EXPECT_FLOAT_EQ(GetFloat(GL_POLYGON_OFFSET_FACTOR), c.slope);
    }
}

// The states change what a draw leaves on the screen.
TEST_F(RenderStateTest, StatesShapeWhatIsDrawn)
{
    GfxDeviceGL& device = TestGLDevice();
    // Additive blending adds the quad to the clear colour.
    ClearScreen(0.25f, 0.0f, 0.0f, 1.0f);
    BlendStateDesc add;
    add.srcBlend = kBlendOne;
    add.dstBlend = kBlendOne;
    device.SetBlendState(device.CreateBlendState(add), 0.0f);
    device.SetDepthState(device.CreateDepthState(DepthStateDesc()));
    RasterStateDesc noCull;
    noCull.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(noCull));
    DrawScreenQuad(0.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 64, 128, 0, 255));

    // The alpha test drops fragments below its reference; the write mask keeps green out.
    ClearScreen(0, 0, 0, 1);
    BlendStateDesc tested;
    tested.alphaTest = kFuncGreater;
    tested.renderTargetWriteMask = kColorWriteR | kColorWriteB | kColorWriteA;
    device.SetBlendState(device.CreateBlendState(tested), 0.5f);
    DrawScreenQuad(1, 1, 1, 0.25f);
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 0, 0, 0, 255));
    DrawScreenQuad(1, 1, 1, 0.75f);
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 255, 0, 255, 191));

    // The depth test keeps the nearer quad; write off leaves the depth for the next draw.
    device.SetBlendState(device.CreateBlendState(BlendStateDesc()), 0.0f);
    ClearScreen(0, 0, 0, 1);
    DrawScreenQuad(1, 0, 0, 1, 0.0f);
    DrawScreenQuad(0, 1, 0, 1, 0.5f); // farther: dropped by less
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 255, 0, 0, 255));
    DepthStateDesc always;
    always.depthFunc = kFuncAlways;
    always.depthWrite = 0;
    device.SetDepthState(device.CreateDepthState(always));
    DrawScreenQuad(0, 0, 1, 1, 0.9f);
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 0, 0, 255, 255));
    device.SetDepthState(device.CreateDepthState(DepthStateDesc()));
    DrawScreenQuad(0, 1, 0, 1, 0.5f); // the depth is still that of the red quad
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 0, 0, 255, 255));

    // Culling front faces drops a clockwise quad (front faces are clockwise here).
    ClearScreen(0, 0, 0, 1);
    RasterStateDesc cullFront;
    cullFront.cullMode = kCullFront;
    device.SetRasterState(device.CreateRasterState(cullFront));
    device.SetDepthState(device.CreateDepthState(always));
    GLint frontFace = GetInt(GL_FRONT_FACE);
    DrawScreenQuad(1, 1, 1, 1);
    // The quad runs counter-clockwise on screen: it is a front face exactly when GL says CCW is.
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), frontFace == GL_CCW ? 0 : 255, frontFace == GL_CCW ? 0 : 255,
                          frontFace == GL_CCW ? 0 : 255, 255));

    // A colour clear forces the write mask open; the next set of the same object closes it again.
    const DeviceBlendState* masked = device.CreateBlendState(tested);
    device.SetBlendState(masked, 0.5f);
    ClearScreen(0, 0, 0, 1);
    device.SetBlendState(masked, 0.5f);
    GLboolean mask[4] = {1, 1, 1, 1};
    gGL.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[1], GL_FALSE);
}

// GL's own write masks: the colour one as R, G, B, A bits from bit 3 down.
uint32_t GLColorMask()
{
    GLboolean m[4] = {9, 9, 9, 9};
    gGL.glGetBooleanv(GL_COLOR_WRITEMASK, m);
    return (m[0] ? 8u : 0u) | (m[1] ? 4u : 0u) | (m[2] ? 2u : 0u) | (m[3] ? 1u : 0u);
}

bool GLDepthWrites()
{
    GLboolean on = 9;
    gGL.glGetBooleanv(GL_DEPTH_WRITEMASK, &on);
    return on == GL_TRUE;
}

uint32_t StateCalls(const RenderStatesGL& states)
{
    const RenderStateCallCounts& c = states.GetCallCounts();
    return c.blend + c.alphaTest + c.colorMask + c.depth + c.stencil + c.raster;
}

// A screen-covering quad wound clockwise on the screen (DrawScreenQuad winds counter-clockwise).
void DrawClockwiseScreenQuad(float r, float g, float b)
{
    GfxDeviceGL& device = TestGLDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(ColorRGBAf(r, g, b, 1));
    device.ImmediateVertex(-1, -1, 0);
    device.ImmediateVertex(-1, 1, 0);
    device.ImmediateVertex(1, 1, 0);
    device.ImmediateVertex(1, -1, 0);
    device.ImmediateEnd();
}

// A clear writes every channel and the whole depth whatever the current objects mask, and puts
// their masks back: the draws after it write what those objects say without setting them again,
// and other objects set after it reach GL.
TEST_F(RenderStateTest, ClearsPutTheCurrentWriteMasksBack)
{
    GfxDeviceGL& device = TestGLDevice();
    RenderStatesGL& states = device.GetRenderStatesGL();
    BlendStateDesc noGreen;
    noGreen.renderTargetWriteMask = kColorWriteR | kColorWriteB | kColorWriteA;
    DepthStateDesc lessNoWrite;
    lessNoWrite.depthWrite = 0;
    RasterStateDesc noCull;
    noCull.cullMode = kCullOff;
    const DeviceBlendState* masked = device.CreateBlendState(noGreen);
    const DeviceDepthState* noWrite = device.CreateDepthState(lessNoWrite);
    device.SetBlendState(masked, 0.0f);
    device.SetDepthState(noWrite);
    device.SetRasterState(device.CreateRasterState(noCull));

    ClearScreen(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 64, 128, 191, 255)); // green too
    EXPECT_EQ(GLColorMask(), noGreen.renderTargetWriteMask);
    EXPECT_FALSE(GLDepthWrites());
    // The near quad writes no green and no depth, so the far one still passes the test against
    // the cleared depth of 1.
    DrawScreenQuad(1, 1, 1, 1, -0.5f);
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 255, 128, 255, 255));
    DrawScreenQuad(0, 0, 0, 1, 0.5f);
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 0, 128, 0, 255));

    // The same objects after the clear send nothing (GL holds them); others are not skipped.
    states.ResetCallCounts();
    device.SetBlendState(masked, 0.0f);
    device.SetDepthState(noWrite);
    EXPECT_EQ(StateCalls(states), 0u);
    device.SetDepthState(device.CreateDepthState(DepthStateDesc()));
    device.SetBlendState(device.CreateBlendState(BlendStateDesc()), 0.0f);
    EXPECT_TRUE(GLDepthWrites());
    EXPECT_EQ(GLColorMask(), 15u);
    EXPECT_EQ(states.GetCallCounts().depth, 1u); // the write flag; the function is unchanged
    EXPECT_EQ(states.GetCallCounts().colorMask, 1u);

    // With everything already writable a clear sends no mask at all.
    states.ResetCallCounts();
    ClearScreen(0, 0, 0, 1);
    EXPECT_EQ(StateCalls(states), 0u);

    // After an invalidation GL's masks are unknown: the clear opens them and they stay known.
    device.InvalidateState();
    gGL.glDepthMask(GL_FALSE);
    gGL.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    ClearScreen(0, 0, 1, 1);
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 0, 0, 255, 255));
    EXPECT_TRUE(GLDepthWrites());
    EXPECT_EQ(GLColorMask(), 15u);
    states.ResetCallCounts();
    device.SetDepthState(noWrite);
    EXPECT_FALSE(GLDepthWrites());
}

// A stencil clear reaches the buffer under a stencil object that writes no stencil; the object's
// write mask is back afterwards.
TEST_F(RenderStateTest, StencilClearsIgnoreTheCurrentWriteMask)
{
    GfxDeviceGL& device = TestGLDevice();
    RasterStateDesc noCull;
    noCull.cullMode = kCullOff;
    DepthStateDesc always;
    always.depthFunc = kFuncAlways;
    device.SetRasterState(device.CreateRasterState(noCull));
    device.SetDepthState(device.CreateDepthState(always));
    StencilStateDesc equalNoWrite;
    equalNoWrite.stencilEnable = 1;
    equalNoWrite.writeMask = 0;
    equalNoWrite.front.func = equalNoWrite.back.func = kFuncEqual;
    device.SetStencilState(device.CreateStencilState(equalNoWrite), 5);
    const float black[4] = {0, 0, 0, 1};
    struct Case
    {
        int32_t cleared;
        bool drawn;
    };
    const Case cases[] = {{5, true}, {4, false}, {5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "stencil cleared to " << c.cleared);
        device.Clear(kGfxClearColor | kGfxClearStencil, black, 1.0f, c.cleared);
        EXPECT_EQ(GetInt(GL_STENCIL_WRITEMASK), 0);
        DrawScreenQuad(0, 1, 0, 1);
        EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 0, c.drawn ? 255 : 0, 0, 255));
    }
    device.SetStencilState(device.CreateStencilState(StencilStateDesc()), 0);
}

class RenderStateTargetTest : public RenderStateTest
{
protected:
    void TearDown() override
    {
        GfxDeviceGL& device = TestGLDevice();
        SurfaceHandle back = device.GetBackBufferColorSurface();
        device.SetRenderTargets(1, &back, device.GetBackBufferDepthSurface(), 0, -1);
        for (SurfaceHandle& s : m_Surfaces)
            device.DestroyRenderSurface(s);
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }
    SurfaceHandle Keep(SurfaceHandle s)
    {
        m_Surfaces.push_back(s);
        return s;
    }
    std::vector<SurfaceHandle> m_Surfaces;
};

// Render states are context state: after a switch to a render texture and back GL still holds
// them, the same objects set again send nothing, and the draws on either target show them.
TEST_F(RenderStateTargetTest, StatesHoldAcrossRenderTargetSwitches)
{
    GfxDeviceGL& device = TestGLDevice();
    ASSERT_TRUE(GetGraphicsCaps().supportsRenderTextures);
    RenderStatesGL& states = device.GetRenderStatesGL();
    const SurfaceHandle texture =
        Keep(device.CreateRenderColorSurface(device.CreateTextureID(), 32, 32, 1, 0, kTexDimension2D, 0, 0));
    const SurfaceHandle depth = Keep(device.CreateRenderDepthSurface(0, 32, 32, 1, kTexDimension2D, 2, 0));
    ASSERT_TRUE(texture.IsValid());
    BlendStateDesc addNoBlue;
    addNoBlue.srcBlend = kBlendOne;
    addNoBlue.dstBlend = kBlendOne;
    addNoBlue.renderTargetWriteMask = kColorWriteR | kColorWriteG | kColorWriteA;
    DepthStateDesc always;
    always.depthFunc = kFuncAlways;
    always.depthWrite = 0;
    RasterStateDesc cullFront;
    cullFront.cullMode = kCullFront;
    const DeviceBlendState* blend = device.CreateBlendState(addNoBlue);
    const DeviceDepthState* depthState = device.CreateDepthState(always);
    const DeviceRasterState* raster = device.CreateRasterState(cullFront);
    device.SetBlendState(blend, 0.0f);
    device.SetDepthState(depthState);
    device.SetRasterState(raster);
    // Front faces are clockwise on the screen with the default winding.
    ASSERT_EQ(GetInt(GL_FRONT_FACE), GL_CW);

    struct Target
    {
        const char* name;
        SurfaceHandle color, depth;
    };
    const Target targets[] = {{"render texture", texture, depth},
                              {"back buffer", device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()},
                              {"render texture again", texture, depth}};
    for (const Target& t : targets)
    {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(device.SetRenderTargets(1, &t.color, t.depth, 0, -1));
        states.ResetCallCounts();
        device.SetBlendState(blend, 0.0f);
        device.SetDepthState(depthState);
        device.SetRasterState(raster);
        EXPECT_EQ(StateCalls(states), 0u);
        EXPECT_TRUE(IsOn(GL_BLEND));
        EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ONE);
        EXPECT_EQ(GLColorMask(), addNoBlue.renderTargetWriteMask);
        EXPECT_TRUE(IsOn(GL_CULL_FACE));
        EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_FRONT);
        EXPECT_FALSE(GLDepthWrites());

        device.SetViewport(0, 0, 32, 32);
        const float clear[4] = {0.25f, 0.0f, 0.5f, 1.0f};
        device.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        DrawScreenQuad(0.5f, 0.5f, 0.5f, 1.0f);   // a back face: added, without blue
        DrawClockwiseScreenQuad(1.0f, 1.0f, 1.0f); // a front face: culled
        EXPECT_TRUE(PixelNear(ReadPixel(16, 16), 191, 128, 128, 255));
    }
}

// A depth-format colour target takes no colour: its colour mask is 0 at once whatever the blend
// object says, a colour clear leaves the mask shut, and the current object's mask is back as soon
// as the target takes colour again.
TEST_F(RenderStateTargetTest, DepthFormatTargetsShutTheColourMask)
{
    GfxDeviceGL& device = TestGLDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supportsRenderTextures || !caps.renderTextureFormatSupported[1])
        GTEST_SKIP() << "no depth render textures";
    RenderStatesGL& states = device.GetRenderStatesGL();
    // As a depth render texture makes them: the colour surface has no storage, the depth one is sampled.
    const SurfaceHandle color = Keep(device.CreateRenderColorSurface(0, 32, 32, 1, 0, kTexDimension2D, 1, 0));
    const SurfaceHandle depth =
        Keep(device.CreateRenderDepthSurface(device.CreateTextureID(), 32, 32, 1, kTexDimension2D, 1, 0));
    ASSERT_TRUE(color.IsValid());
    ASSERT_TRUE(depth.IsValid());
    BlendStateDesc noGreen;
    noGreen.renderTargetWriteMask = kColorWriteR | kColorWriteB | kColorWriteA;
    const DeviceBlendState* masked = device.CreateBlendState(noGreen);
    const DeviceBlendState* open = device.CreateBlendState(BlendStateDesc());
    device.SetBlendState(masked, 0.0f);

    ASSERT_TRUE(device.SetRenderTargets(1, &color, depth, 0, -1));
    EXPECT_EQ(gGL.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), (GLenum)GL_FRAMEBUFFER_COMPLETE_EXT);
    EXPECT_FALSE(states.AreColorWritesAllowed());
    EXPECT_EQ(GLColorMask(), 0u);
    device.SetBlendState(open, 0.0f);
    EXPECT_EQ(GLColorMask(), 0u);
    states.ResetCallCounts();
    const float white[4] = {1, 1, 1, 1};
    device.Clear(kGfxClearColor | kGfxClearDepth, white, 1.0f, 0);
    EXPECT_EQ(states.GetCallCounts().colorMask, 0u);
    EXPECT_EQ(GLColorMask(), 0u);

    // Back on the screen the current object's mask holds before any state is set again.
    SurfaceHandle back = device.GetBackBufferColorSurface();
    ASSERT_TRUE(device.SetRenderTargets(1, &back, device.GetBackBufferDepthSurface(), 0, -1));
    EXPECT_TRUE(states.AreColorWritesAllowed());
    EXPECT_EQ(GLColorMask(), 15u);
    device.SetBlendState(masked, 0.0f);
    ASSERT_TRUE(device.SetRenderTargets(1, &color, depth, 0, -1));
    EXPECT_EQ(GLColorMask(), 0u);
    ASSERT_TRUE(device.SetRenderTargets(1, &back, device.GetBackBufferDepthSurface(), 0, -1));
    EXPECT_EQ(GLColorMask(), noGreen.renderTargetWriteMask);
    ClearScreen(0, 0, 0, 1);
    RasterStateDesc noCull;
    noCull.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(noCull));
    device.SetDepthState(device.CreateDepthState(DepthStateDesc()));
    DrawScreenQuad(1, 1, 1, 1);
    EXPECT_TRUE(PixelNear(ReadPixel(3, 3), 255, 0, 255, 255));
}
} // namespace

#include "Runtime/Gfx/GfxDeviceNull.h"

namespace
{
// The null device hands out state objects by the same rule and keeps buffers' layouts in its list.
TEST(NullDeviceStates, ObjectsAndBuffersWithoutADriver)
{
    GfxNullDevice device;
    BlendStateDesc blend;
    EXPECT_EQ(device.CreateBlendState(blend), device.CreateBlendState(BlendStateDesc()));
    blend.alphaTest = kFuncLess;
    EXPECT_NE(device.CreateBlendState(blend), device.CreateBlendState(BlendStateDesc()));
    EXPECT_EQ(device.CreateStencilState(StencilStateDesc()), device.CreateStencilState(StencilStateDesc()));
    EXPECT_EQ(device.CreateRasterState(RasterStateDesc()), device.CreateRasterState(RasterStateDesc()));
    EXPECT_EQ(device.CreateDepthState(DepthStateDesc())->sourceState.depthFunc, kFuncLess);

    VBO* vbo = device.CreateVBO();
    EXPECT_TRUE(device.GetVBOList().Contains(vbo));
    VertexUploadData data;
    uint8_t bytes[24] = {};
    data.channels[kVertexChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    data.streams[0].channelMask = 1;
    data.streams[0].stride = 12;
    data.buffer = bytes;
    data.bufferSize = sizeof(bytes);
    data.vertexCount = 2;
    vbo->UpdateVertexData(data);
    EXPECT_EQ(vbo->GetChannel(kVertexChannelVertex).dimension, 3);
    VertexStreamMapping mapping;
    EXPECT_FALSE(vbo->MapVertexStream(mapping, 0));
    device.DeleteVBO(vbo);
    EXPECT_EQ(device.GetVBOList().Count(), 0);
}
} // namespace
