/*
 * Checks which shadow keywords stay on after the keywords are set for a light, and when the device
 * and the quality level allow shadows and soft shadows. The inputs are global state: the graphics
 * caps, the global keyword set and the quality settings in the manager context. The fixture saves
 * all three before a test and puts them back afterwards, so the tests write to them directly. The
 * table tests set up the state for a row, call the function and compare the answer. The functions
 * are also reached through the render loop hooks, which must agree with the direct calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Lighting/ShadowKeywords.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/RenderLoopLighting.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"

namespace
{
// The order matters: EnabledShadowKeywords reports names in this order and the tests compare whole
// vectors, so an expected list must follow it, with SHADOWS_SOFT before SHADOWS_NATIVE for
// example.
const char* const kShadowKeywordNames[] = {"SHADOWS_OFF",  "SHADOWS_DEPTH",         "SHADOWS_SCREEN", "SHADOWS_CUBE",
                                           "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"};

// Asks the global set about the listed names only; a keyword outside the table can be on without
// showing up here.
std::vector<std::string> EnabledShadowKeywords()
{
    std::vector<std::string> names;
    for (const char* name : kShadowKeywordNames)
        if (GlobalShaderKeywords.IsEnabled(GetShaderKeywordIndex(name)))
            names.push_back(name);
    return names;
}

// Device facts and a quality level of the test's own, both put back afterwards.
class ShadowKeywords : public testing::Test
{
protected:
    void SetUp() override
    {
        // The caps and keywords are saved as whole copies, so a test may change any field without
        // restoring it itself.
        savedCaps = GetGraphicsCaps();
        savedKeywords = GlobalShaderKeywords;
        savedQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        quality = NewObject<QualitySettings>();
        quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    }
    void TearDown() override
    {
        // The saved manager goes back before the test's own object is deleted, so the context
        // never points at a deleted object. The delete uses the fixture's pointer and works even
        // when a test has put null in the context.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, savedQuality);
        DeleteObjectInternal(quality);
        GlobalShaderKeywords = savedKeywords;
        GetGraphicsCaps() = savedCaps;
    }
    QualitySetting& Level() { return quality->GetCurrentMutable(); }

    GraphicsCaps savedCaps;
    ShaderKeywordSet savedKeywords;
    Object* savedQuality = nullptr;
    QualitySettings* quality = nullptr;
};
} // namespace

TEST_F(ShadowKeywords, NamesTakeTheBuiltinIndices)
{
    EXPECT_EQ(kKeywordShadowsOff, GetShaderKeywordIndex("SHADOWS_OFF"));
    EXPECT_EQ(kKeywordShadowsDepth, GetShaderKeywordIndex("SHADOWS_DEPTH"));
    EXPECT_EQ(kKeywordShadowsScreen, GetShaderKeywordIndex("SHADOWS_SCREEN"));
    EXPECT_EQ(kKeywordShadowsCube, GetShaderKeywordIndex("SHADOWS_CUBE"));
    EXPECT_EQ(kKeywordShadowsSoft, GetShaderKeywordIndex("SHADOWS_SOFT"));
    EXPECT_EQ(kKeywordShadowsSplitSpheres, GetShaderKeywordIndex("SHADOWS_SPLIT_SPHERES"));
    EXPECT_EQ(kKeywordShadowsNative, GetShaderKeywordIndex("SHADOWS_NATIVE"));
}

TEST_F(ShadowKeywords, EachLightGetsItsVariantAndTheRenderLoopsResetThem)
{
    struct Case
    {
        const char* name;
        int32_t lightType, shadowType;
        bool screenSpace, softAllowed;
        bool native, collects, noNativeSpot;
        int32_t projection;
        // Compared with its order, which is that of kShadowKeywordNames.
        std::vector<std::string> expected;
    };
    // Both screen space rows have native compare, but only the one that does not collect expects
    // SHADOWS_NATIVE. Split spheres take a directional light with shadows and projection 1: the
    // close fit row fails on projection 0, the row without shadows on its shadow type.
    const Case cases[] = {
        {"soft spot, soft off in quality", kLightSpot, kShadowSoft, false, false, true, true, false, 1,
         {"SHADOWS_DEPTH", "SHADOWS_NATIVE"}},
        {"soft spot allowed", kLightSpot, kShadowSoft, false, true, false, true, false, 1,
         {"SHADOWS_DEPTH", "SHADOWS_SOFT"}},
        {"spot on a device without native spot shadows", kLightSpot, kShadowHard, false, false, true, false, true, 1,
         {"SHADOWS_DEPTH"}},
        {"directional collected in screen space", kLightDirectional, kShadowHard, true, false, true, true, false, 1,
         {"SHADOWS_SCREEN", "SHADOWS_SPLIT_SPHERES"}},
        {"directional screen space, not collecting", kLightDirectional, kShadowSoft, true, true, true, false, false, 0,
         {"SHADOWS_SCREEN", "SHADOWS_SOFT", "SHADOWS_NATIVE"}},
        {"directional map, close fit", kLightDirectional, kShadowHard, false, false, true, true, false, 0,
         {"SHADOWS_DEPTH", "SHADOWS_NATIVE"}},
        {"directional without shadows keeps no split spheres", kLightDirectional, kShadowNone, false, false, false,
         true, false, 1, {"SHADOWS_DEPTH"}},
        {"point", kLightPoint, kShadowSoft, false, true, true, false, false, 1, {"SHADOWS_CUBE", "SHADOWS_SOFT"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportsShadowCompare = c.native;
        caps.collectsShadowsInScreenSpace = c.collects;
        caps.noNativeSpotShadows = c.noNativeSpot;
        Level().shadowProjection = c.projection;
        // Every keyword on first: the call must switch off what it does not want.
        for (const char* name : kShadowKeywordNames)
            GlobalShaderKeywords.Enable(GetShaderKeywordIndex(name));
        // In the first row all seven keywords are on, soft is not allowed and native compare is
        // supported, so SHADOWS_DEPTH and SHADOWS_NATIVE stay and the other five must go off.
        SetShadowsKeywords(c.lightType, c.shadowType, c.screenSpace, c.softAllowed);
        EXPECT_EQ(c.expected, EnabledShadowKeywords());
    }
    // The render loops reach the same functions through their hooks.
    const RenderLoopLightingHooks& hooks = GetRenderLoopLightingHooks();
    // The last row left SHADOWS_CUBE and SHADOWS_SOFT on. A hard point light must drop the soft
    // one, and the next call must then replace the cube keyword with SHADOWS_OFF.
    hooks.setShadowKeywords(kLightPoint, kShadowHard, false, false);
    EXPECT_EQ((std::vector<std::string>{"SHADOWS_CUBE"}), EnabledShadowKeywords());
    hooks.setNoShadowsKeywords();
    EXPECT_EQ((std::vector<std::string>{"SHADOWS_OFF"}), EnabledShadowKeywords());
}

TEST_F(ShadowKeywords, PlatformSupportNeedsEveryCapability)
{
    const auto capable = [](GraphicsCaps& caps) {
        caps.supportsRenderTextures = true;
        caps.graphicsShaderLevel = 20;
        caps.renderTextureFormatSupported[1] = true;
        caps.supportsRenderToCubemap = true;
        caps.npotRenderTextureSupport = 1;
    };
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(GraphicsCaps&);
        bool expected;
    };
    const Case cases[] = {
        {"all", [](GraphicsCaps&) {}, true},
        {"no render textures", [](GraphicsCaps& c) { c.supportsRenderTextures = false; }, false},
        {"shader level 10", [](GraphicsCaps& c) { c.graphicsShaderLevel = 10; }, false},
        {"no depth render textures", [](GraphicsCaps& c) { c.renderTextureFormatSupported[1] = false; }, false},
        {"no cube map targets", [](GraphicsCaps& c) { c.supportsRenderToCubemap = false; }, false},
        {"no NPOT render textures", [](GraphicsCaps& c) { c.npotRenderTextureSupport = 0; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicsCaps& caps = GetGraphicsCaps();
        // Restores all five capabilities before the row takes one away; otherwise the change of an
        // earlier row would carry over and hide which capability caused the refusal.
        capable(caps);
        c.change(caps);
        EXPECT_EQ(c.expected, CheckPlatformSupportsShadows());
        EXPECT_EQ(c.expected, GetRenderLoopLightingHooks().checkPlatformSupportsShadows());
    }
}

TEST_F(ShadowKeywords, SoftShadowsNeedTheQualityADistanceAndAWillingDevice)
{
    struct Case
    {
        const char* name;
        // 2 allows soft shadows, 1 only hard ones.
        int32_t shadows;
        float distance;
        bool deviceRefuses;
        bool expected;
    };
    // The first row meets all three conditions; the others break exactly one each, so a wrong
    // answer points at a single condition.
    const Case cases[] = {
        {"soft allowed", 2, 15.0f, false, true},
        {"hard only", 1, 15.0f, false, false},
        {"shadow distance 0", 2, 0.0f, false, false},
        {"driver without soft shadows", 2, 15.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Level().shadows = c.shadows;
        Level().shadowDistance = c.distance;
        GetGraphicsCaps().disableSoftShadows = c.deviceRefuses;
        EXPECT_EQ(c.expected, GetSoftShadowsEnabled());
        EXPECT_EQ(c.expected, GetRenderLoopLightingHooks().areSoftShadowsEnabled());
    }
    // Without quality settings there are no soft shadows.
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
    // The last row left the device refusing soft shadows. Clearing that makes the absent quality
    // settings the only reason for the answer to be false.
    GetGraphicsCaps().disableSoftShadows = false;
    EXPECT_FALSE(GetSoftShadowsEnabled());
}
