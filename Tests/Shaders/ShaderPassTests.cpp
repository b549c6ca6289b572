// The runtime pass without a driver: conversion of the parse tree's state, the clamp table of the
// state objects (also for values a plain float-to-int cast would make undefined), stencil face
// choice, property usage, light modes and property-dependent re-keying.
#include <cmath>
#include <limits>

#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"
#include "Shaders/ShaderTestSupport.h"
#include "Support/LogCapture.h"

using namespace ShaderLang;

namespace
{
// Parses one-pass shader texts, converts them to Pass objects and checks what the runtime makes of
// their state, without a driver. Convert does the parsing and conversion, and its caller owns the
// returned Pass and must release it. The clamp test skips the parser and hands a filled PassState
// straight to EvaluateStateDescs. Property values come from the global sheet, or from a sheet
// given to ApplyPass. The later tests swap in a device that notes its calls, which shows whether a
// pass sent evaluated values or unevaluated references.
class ShaderPassTest : public ShaderLangTest
{
protected:
    void SetUp() override { InstallDeviceValueLookups(); }

    // The first pass of the first sub-shader of a one-pass text.
    Pass* Convert(const std::string& passBody, dynamic_array<int32_t>* subShaderIDs = nullptr)
    {
        const std::string text = "Shader \"T\" { SubShader { Pass { " + passBody + " } } }";
        ShaderErrors errors;
        ParsedShader* parsed = ParseShaderText(text.data(), text.size(), 0, errors);
        // An ASSERT macro returns without a value, so it cannot stand in a function that returns
        // Pass*. The expectation records the failure together with the text, and the plain test
        // after it prevents the null dereference.
        EXPECT_NE(parsed, nullptr) << text;
        if (parsed == nullptr)
            return nullptr;
        // The cast relies on the wrapper text always writing an ordinary Pass block, since the
        // pass list holds base objects.
        const ParsedPass& pp = static_cast<const ParsedPass&>(*parsed->subShaders[0]->passes[0]);
        Pass* pass = ConvertPass(pp, errors, subShaderIDs);
        // pp refers into this tree and dangles from here on, so conversion has to come first.
        // Callers see only what the Pass itself keeps.
        DestroyParsedShader(parsed);
        return pass;
    }
};

// The label goes into SCOPED_TRACE, so a failure inside the loop names its value.
struct ClampCase
{
    float value;
    const char* label;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
// Covers non-finite values, finite ones beyond the int32 range, a fraction, a value above each
// upper limit and a negative. None is zero and none truncates to 1; expectations below depend on
// both, so check them before adding a value.
const ClampCase kClampCases[] = {{kNaN, "NaN"},    {kInf, "+inf"},   {-kInf, "-inf"}, {1e20f, "1e20"},
                                 {-1e20f, "-1e20"}, {12.7f, "12.7"}, {300.0f, "300"}, {-3.0f, "-3"}};

// Truncation toward zero then clamping; non-finite values give the lower bound.
int32_t ExpectedClamp(float v, int32_t low, int32_t high)
{
    // Positive infinity gives the lower bound too, while the finite 1e20 passes this test and
    // clamps to the upper one.
    if (!std::isfinite(v))
        return low;
    // A double holds every float exactly, so the range is checked before any integer cast is made.
    // With bounds 0 and 10, 12.7 becomes 12 and then 10; with 0 and 15 it stays 12.
    const double t = std::trunc((double)v);
    return t < low ? low : t > high ? high : (int32_t)t;
}
int32_t ExpectedInt(float v)
{
    // The same rule without setting-specific bounds: the lower bound is now the smallest int32, so
    // NaN and both infinities give -2147483648.
    if (!std::isfinite(v))
        return std::numeric_limits<int32_t>::min();
    const double t = std::trunc((double)v);
    // Both int32 limits are exact in double, so 1e20 saturates here and the cast at the end sees
    // only values that fit.
    if (t >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (t <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return (int32_t)t;
}
} // namespace

TEST_F(ShaderPassTest, EveryIntegerStateIsTruncatedAndClampedWithoutUndefinedCasts)
{
    // Every integer setting reads the one global float "_V".
    const int32_t v = PropertyID("_V");
    PassState state;
    ValueRef ref = ValueRef::Property(v);
    state.srcBlend = state.dstBlend = state.srcBlendAlpha = state.dstBlendAlpha = ref;
    state.blendOp = state.blendOpAlpha = state.colorMask = state.alphaTestFunc = state.alphaToMask = ref;
    state.zWrite = state.zTest = state.cull = state.offsetUnits = state.offsetFactor = ref;
    state.stencilReadMask = state.stencilWriteMask = ref;
    // Only the any-face set is filled. The front and back sets keep their defaults, so whatever
    // reaches a face below comes from this one.
    state.stencil[0].comp = state.stencil[0].pass = state.stencil[0].fail = state.stencil[0].zFail = ref;
    for (const ClampCase& c : kClampCases)
    {
        SCOPED_TRACE(c.label);
        // The state keeps its references and only the value behind them changes, so each turn
        // evaluates the same PassState anew. The null sheet passed below leaves the global one as
        // the source.
        GetGlobalPropertySheet().SetFloatProp(v, c.value);
        // Fresh descriptions on each turn, so a field that evaluation failed to write could not
        // pass with the previous case's value.
        BlendStateDesc blend;
        DepthStateDesc depth;
        RasterStateDesc raster;
        StencilStateDesc stencil;
        EvaluateStateDescs(state, nullptr, blend, depth, raster, stencil);
        const bool nonZero = c.value != 0.0f; // NaN counts as not 0
        EXPECT_EQ(blend.srcBlend, ExpectedClamp(c.value, 0, 10));
        EXPECT_EQ(blend.dstBlend, ExpectedClamp(c.value, 0, 10));
        EXPECT_EQ(blend.srcBlendAlpha, ExpectedClamp(c.value, 0, 10));
        EXPECT_EQ(blend.dstBlendAlpha, ExpectedClamp(c.value, 0, 10));
        EXPECT_EQ(blend.blendOp, ExpectedClamp(c.value, 0, 20));
        EXPECT_EQ(blend.blendOpAlpha, ExpectedClamp(c.value, 0, 20));
        // The upper limit is four channel bits: 12.7 gives 12, 300 gives 15 and -3 gives 0.
        EXPECT_EQ((int32_t)blend.renderTargetWriteMask, ExpectedClamp(c.value, 0, 15));
        EXPECT_EQ(blend.alphaTest, ExpectedClamp(c.value, 0, 8));
        EXPECT_EQ(blend.alphaToMask != 0, nonZero);
        EXPECT_EQ(depth.depthWrite != 0, nonZero);
        EXPECT_EQ(depth.depthFunc, ExpectedClamp(c.value, 0, 8));
        // 12.7, 300 and 1e20 give 2; the non-finite and negative cases give 0.
        EXPECT_EQ(raster.cullMode, ExpectedClamp(c.value, 0, 2));
        // The bias is truncated to an integer and then stored as float, so 12.7 arrives as 12.
        EXPECT_EQ(raster.depthBias, (float)ExpectedInt(c.value));
        // The slope factor is passed on unchanged, fraction included: 12.7 stays 12.7. NaN never
        // equals itself, so that case needs its own check.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(raster.slopeScaledDepthBias));
        else
            EXPECT_EQ(raster.slopeScaledDepthBias, c.value);
        // Masks keep the low eight bits instead of clamping: 300 gives 44, -3 gives 253, 1e20
        // gives 255 and NaN gives 0. Going through uint32_t makes the negative case well defined.
        EXPECT_EQ(stencil.readMask, (uint8_t)((uint32_t)ExpectedInt(c.value) & 0xFF));
        EXPECT_EQ(stencil.writeMask, (uint8_t)((uint32_t)ExpectedInt(c.value) & 0xFF));
        // The any-face set is in use (it reads a property); cull is never 1 here, so it goes front.
        EXPECT_EQ(stencil.stencilEnable, 1);
        EXPECT_EQ(stencil.front.func, ExpectedClamp(c.value, 0, 8));
        EXPECT_EQ(stencil.front.passOp, ExpectedClamp(c.value, 0, 7));
        EXPECT_EQ(stencil.front.failOp, ExpectedClamp(c.value, 0, 7));
        EXPECT_EQ(stencil.front.zFailOp, ExpectedClamp(c.value, 0, 7));
        // The back face stays at always (8) and keep (0), because the any-face set was handed to
        // the front alone.
        EXPECT_EQ(stencil.back.func, 8);
        EXPECT_EQ(stencil.back.passOp, 0);
    }
    // The table's named points.
    EXPECT_EQ(TruncateAndClamp(12.7f, 0, 10), 10);
    EXPECT_EQ(TruncateAndClamp(16.0f, 0, 15), 15);
    EXPECT_EQ(TruncateAndClamp(-3.0f, 0, 15), 0);
}

// Each text is converted once and its stencil description read back without applying the pass, so
// the face choice is already visible after conversion.
TEST_F(ShaderPassTest, StencilFacesFollowCullAndUse)
{
    struct Case
    {
        const char* body;
        bool enabled;
        // Expected operation and comparison codes. In the second case Invert is 5 and Equal is 3;
        // had the explicit PassBack Zero won, backPass would be 1.
        int frontPass, backPass, backFunc;
    } cases[] = {
        // Any-face operations with culling off go to the front; the back keeps always/keep.
        {"Cull Off Stencil { Ref 1 Comp Always Pass Replace }", true, 2, 0, 8},
        // Culling front: the any-face operations win for the back face over explicit back ones.
        {"Cull Front Stencil { Ref 1 Comp Equal Pass Invert PassBack Zero }", true, 0, 5, 3},
        // Only a reference: nothing in use.
        {"Stencil { Ref 3 }", false, 0, 0, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        Pass* pass = Convert(c.body);
        ASSERT_NE(pass, nullptr);
        // Conversion alone leaves one state object. The index below needs it, hence the ASSERT.
        ASSERT_EQ(pass->GetState().stateObjects.size(), 1u);
        // This reference points into the pass, so the checks must come before Release.
        const StencilStateDesc& s = pass->GetState().stateObjects[0].stencil->sourceState;
        EXPECT_EQ(s.stencilEnable != 0, c.enabled);
        EXPECT_EQ(s.front.passOp, c.frontPass);
        EXPECT_EQ(s.back.passOp, c.backPass);
        EXPECT_EQ(s.back.func, c.backFunc);
        pass->Release();
    }
}

TEST_F(ShaderPassTest, ConversionKeepsLiteralsAndRecordsPropertiesOnce)
{
    dynamic_array<int32_t> subShaderIDs;
    Pass* pass = Convert("Blend [_SrcF] Zero Color [_Tint] AlphaTest Greater [_Cut] "
                         "SetTexture [_MainTex] { Matrix [_TexM] combine texture * previous } "
                         "SetTexture [_MainTex] { constantColor [_Tint] combine constant }",
                         &subShaderIDs);
    ASSERT_NE(pass, nullptr);
    const PassState& s = pass->GetState();
    EXPECT_EQ(s.srcBlend, ValueRef::Property(PropertyID("_SrcF")));
    EXPECT_EQ(s.dstBlend, ValueRef::Literal(0));
    // A colour given as one property is held in the property field, and its components stay
    // literal 0.
    EXPECT_EQ(s.color.property, PropertyID("_Tint"));
    EXPECT_EQ(s.color.x, ValueRef::Literal(0));
    // _Tint 16 (once, though two states read it), _Cut 4, _MainTex 80 (once), _TexM 64.
    EXPECT_EQ(pass->GetPropertyUsage().byteCount, 16 + 4 + 80 + 64);
    EXPECT_EQ(pass->GetPropertyUsage().names.size(), 4u);
    EXPECT_TRUE(std::is_sorted(pass->GetPropertyUsage().names.begin(), pass->GetPropertyUsage().names.end()));
    // The list handed in through Convert also ends at four entries, although _Tint and _MainTex
    // are each named twice in the text.
    EXPECT_EQ(subShaderIDs.size(), 4u);
    // Naming the same texture twice still makes two stages; only the usage record merges them.
    ASSERT_EQ(pass->GetTextureStageCount(), 2);
    EXPECT_FALSE(pass->GetTextureStages()[0].hasConstantColor);
    EXPECT_EQ(pass->GetTextureStages()[0].matrixProperty, PropertyID("_TexM"));
    EXPECT_TRUE(pass->GetTextureStages()[1].hasConstantColor);
    // The blend factor property is not recorded in the usage (state objects collect it).
    EXPECT_EQ(std::count(pass->GetPropertyUsage().names.begin(), pass->GetPropertyUsage().names.end(),
                         PropertyID("_SrcF")),
              0);
    pass->Release();
}

TEST_F(ShaderPassTest, LightModesAndOptions)
{
    struct Case
    {
        const char* body;
        int code;
        // Option bits that share the word with the mode: the mode sits above bit 16 and the
        // options below it. forwardbase gives 4 << 16, or 0x40000, and softvegetation alone gives
        // 1.
        int options;
        bool error;
    } cases[] = {
        {"Tags { \"LightMode\" = \"forwardbase\" }", 4, 0, false},
        {"Tags { \"LightMode\" = \"Foo\" }", 0, 0, true},
        {"Lighting On", 1, 0, false},
        {"Lighting Off", 0, 0, false},
        {"Tags { \"RequireOptions\" = \"softvegetation\" }", 0, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        // A new capture for each case, made before conversion, so the message logged for Foo
        // cannot satisfy or spoil the check of another case.
        LogCapture log(LogCapture::kQuietConsole);
        Pass* pass = Convert(c.body);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->ComputeLightMode(), c.code);
        EXPECT_EQ(pass->GetLightModeWord(), (c.code << 16) | c.options);
        // Comparing with the flag also proves that the valid cases log no such message.
        EXPECT_EQ(log.Contains("Invalid lightMode: Foo"), c.error);
        pass->Release();
    }
}

TEST_F(ShaderPassTest, DefaultChannelBindings)
{
    Pass* pass = Convert("Lighting On SetTexture [_A] { combine texture } SetTexture [_B] { combine texture }");
    ASSERT_NE(pass, nullptr);
    // The text binds no channels, so the bindings read below are the ones chosen for lighting and
    // two texture stages.
    const uint32_t channels = pass->ComputeChannels(nullptr);
    const VertexChannelBindings& b = pass->GetChannels();
    EXPECT_EQ(b.sourceForTarget[1], 0);
    EXPECT_EQ(b.sourceForTarget[3], 1);
    EXPECT_EQ(b.sourceForTarget[5], 3);
    EXPECT_EQ(b.sourceForTarget[6], 3);
    // Source 3 feeds targets 5 and 6 but sets a single bit, so the mask is 1 + 2 + 8 = 11.
    EXPECT_EQ(channels, (1u << 0) | (1u << 1) | (1u << 3));
    pass->Release();
}

TEST_F(ShaderPassTest, PropertyDependentPassReKeysOncePerValueSet)
{
    Pass* pass = Convert("Blend [_Src] [_Dst]");
    ASSERT_NE(pass, nullptr);
    // The sheet is still empty, so neither blend property is declared as a float and both make the
    // state property dependent.
    PropertySheet* defaults = PropertySheet::Create();
    dynamic_array<int32_t> shaderIDs;
    Pass::DetectPropertyDependentState(pass->GetState(), *defaults, shaderIDs);
    EXPECT_TRUE(pass->GetState().propertyDependent);
    EXPECT_EQ(shaderIDs.size(), 2u);

    PropertySheet& global = GetGlobalPropertySheet();
    global.SetFloatProp(PropertyID("_Src"), 5); // source alpha
    global.SetFloatProp(PropertyID("_Dst"), 10); // one minus source alpha
    pass->ApplyPass(0, nullptr);
    // Repeating the call with unchanged values must find the object the first call added. The
    // count is then 2: the one from conversion and one for the values 5 and 10.
    pass->ApplyPass(0, nullptr);
    ASSERT_EQ(pass->GetState().stateObjects.size(), 2u);
    EXPECT_EQ(pass->GetState().stateObjects[1].blend->sourceState.srcBlend, 5);
    EXPECT_EQ(pass->GetState().stateObjects[1].blend->sourceState.dstBlend, 10);
    // Changing one of the two values is enough for a new object. The earlier ones stay in the
    // list, so the new one is found at index 2.
    global.SetFloatProp(PropertyID("_Dst"), 1);
    pass->ApplyPass(0, nullptr);
    pass->ApplyPass(0, nullptr);
    ASSERT_EQ(pass->GetState().stateObjects.size(), 3u);
    EXPECT_EQ(pass->GetState().stateObjects[2].blend->sourceState.dstBlend, 1);

    // Declared as floats in the shader's defaults: the material keys the pass, no re-keying.
    defaults->SetFloatProp(PropertyID("_Src"), 1);
    defaults->SetFloatProp(PropertyID("_Dst"), 0);
    // Cleared by hand, so the check below sees the result of the second detection and not the flag
    // left by the first.
    pass->GetState().propertyDependent = 0;
    Pass::DetectPropertyDependentState(pass->GetState(), *defaults, shaderIDs);
    EXPECT_FALSE(pass->GetState().propertyDependent);
    // The same list went in twice and still holds two entries.
    EXPECT_EQ(shaderIDs.size(), 2u);
    defaults->Release();
    pass->Release();
}

namespace
{
// A null device that can claim to record and notes what reached it.
class NotingDevice : public GfxNullDevice
{
public:
    // Sets the inherited flag that makes the state helpers call the Record forms instead of the
    // plain ones.
    void SetRecording(bool on) { m_IsRecording = on; }
    void SetColor(const float color[4]) override
    {
        plainColor = true;
        std::copy(color, color + 4, colorValue);
    }
    // Forwards to the null device before noting the reference value, so its own handling still
    // takes place.
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override
    {
        GfxNullDevice::SetBlendState(state, alphaRef);
        plainAlphaRef = alphaRef;
    }
    // The recording forms receive references, not numbers, and keep them as they come. The sheet
    // is noted as a bare pointer and not owned.
    void RecordSetColor(const VectorRef& color, const PropertySheet* sheet) override
    {
        recordedColor = color;
        recordedSheet = sheet;
    }
    void RecordSetBlendState(const DeviceBlendState* state, const ValueRef& alphaRef, const PropertySheet* sheet) override
    {
        recordedAlphaRef = alphaRef;
        recordedSheet = sheet;
    }
    void RecordSetFog(int32_t mode, const ValueRef& start, const ValueRef& end, const ValueRef& density,
                      const VectorRef& color, const PropertySheet* sheet) override
    {
        recordedFogMode = mode;
        recordedFogDensity = density;
    }
    void RecordSetMaterial(const VectorRef& ambient, const VectorRef& diffuse, const VectorRef& specular,
                           const VectorRef& emissive, const ValueRef& shininess, const PropertySheet* sheet) override
    {
        recordedDiffuse = diffuse;
    }

    bool plainColor = false;
    float colorValue[4] = {};
    // The starting values here and below differ from what the tests expect, so a call that never
    // arrives fails its check. The fog mode starts at -2 because -1 is a mode in use.
    float plainAlphaRef = -1;
    VectorRef recordedColor;
    VectorRef recordedDiffuse;
    ValueRef recordedAlphaRef = ValueRef::Literal(-1);
    ValueRef recordedFogDensity = ValueRef::Literal(-1);
    int32_t recordedFogMode = -2;
    const PropertySheet* recordedSheet = nullptr;
};

// Installs a device for the length of a scope. Declare it after the device it installs: locals are
// destroyed in reverse order, so the pointer is cleared while the device still exists. The
// destructor sets null and does not bring back an earlier device.
class DeviceSwap
{
public:
    explicit DeviceSwap(GfxDevice& device) { SetGfxDevice(&device); }
    ~DeviceSwap() { SetGfxDevice(nullptr); }
};

// The getter is a plain function pointer without a context argument, so the test passes its value
// through this variable.
int32_t s_TestSceneFog = 0;
int32_t TestSceneFog()
{
    return s_TestSceneFog;
}
} // namespace

TEST_F(ShaderPassTest, StateHelpersEvaluateOrHandReferencesToTheRecordingForms)
{
    NotingDevice device;
    DeviceSwap swap(device);
    PropertySheet* sheet = PropertySheet::Create();
    const int32_t tint = PropertyID("_Tint");
    const int32_t cut = PropertyID("_Cut");
    sheet->SetVectorProp(tint, 0.1f, 0.2f, 0.3f, 0.4f);
    sheet->SetFloatProp(cut, 0.25f);
    Pass* pass = Convert("Color [_Tint] AlphaTest Greater [_Cut] Lighting On Material { Diffuse [_Tint] } "
                         "Fog { Mode Exp Density [_Cut] }");
    ASSERT_NE(pass, nullptr);

    // With recording off the device gets numbers looked up in the sheet: 0.3 as the third colour
    // component and 0.25 for both the alpha reference and the fog density.
    pass->ApplyPass(0, sheet);
    EXPECT_TRUE(device.plainColor);
    EXPECT_EQ(device.colorValue[2], 0.3f);
    EXPECT_EQ(device.plainAlphaRef, 0.25f);
    EXPECT_EQ(device.GetFogParams().mode, kFogExp);
    EXPECT_EQ(device.GetFogParams().density, 0.25f);

    // Reset, because the first run set it; otherwise the check that no plain colour call came
    // would fail.
    device.plainColor = false;
    device.SetRecording(true);
    pass->ApplyPass(0, sheet);
    device.SetRecording(false);
    EXPECT_FALSE(device.plainColor);
    EXPECT_EQ(device.recordedColor.property, tint);
    EXPECT_EQ(device.recordedDiffuse.property, tint);
    EXPECT_EQ(device.recordedAlphaRef, ValueRef::Property(cut));
    EXPECT_EQ(device.recordedFogMode, kFogExp);
    EXPECT_EQ(device.recordedFogDensity, ValueRef::Property(cut));
    // The recording call received the caller's own sheet, not a copy.
    EXPECT_EQ(device.recordedSheet, sheet);
    pass->Release();
    sheet->Release();
}

TEST_F(ShaderPassTest, FogModeMinusOneFollowsTheScene)
{
    NotingDevice device;
    DeviceSwap swap(device);
    Pass* pass = Convert("Color (1,1,1,1)");
    ASSERT_NE(pass, nullptr);
    // Set directly on the converted state, since the text has no Fog block.
    pass->GetState().fogMode = -1;
    SetSceneFogModeGetter(&TestSceneFog);
    s_TestSceneFog = kFogExp2;
    pass->ApplyPass(0, nullptr);
    EXPECT_EQ(device.GetFogParams().mode, kFogExp2);
    // The scene's mode changes while the pass stays the same, so the second apply shows that the
    // getter is asked again each time.
    s_TestSceneFog = kFogDisabled;
    pass->ApplyPass(0, nullptr);
    EXPECT_EQ(device.GetFogParams().mode, kFogDisabled);
    // The getter is global and outlives this test, so it is removed here.
    SetSceneFogModeGetter(nullptr);
    pass->Release();
}
