// Shader texts through ParseShader into runtime shaders on the null device: sub-shader and pass
// counts, render-path entries, queues and the active sub-shader under LOD limits; the support
// test's pass removals; fallbacks, UsePass and grab passes; the default property sheet; tags.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Shaders/ShaderTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/TestShaderFinder.h"

using namespace ShaderLang;

namespace
{
// Two texture stages: more than the null device's one texture unit, so the pass cannot run.
#define UNSUPPORTED_BODY "SetTexture [_A] { combine texture } SetTexture [_B] { combine texture }"

// Parses small shader texts into runtime shaders and compares the resulting sub-shaders, passes,
// queues, tags and properties with expected values. The fixture limits the null device to one
// texture unit, so a two-stage pass is unsupported, and the tests switch other capabilities or the
// global LOD limit before parsing, because conversion reads them. Parse keeps shaders for teardown
// and their messages in m_Errors, while Register makes a shader available to fallbacks and UsePass
// through m_Finder. Capabilities and the LOD limit are global state, so teardown puts them back
// for the next test.
class RuntimeShaderTest : public ShaderLangTest
{
protected:
    void SetUp() override
    {
        InstallDeviceValueLookups();
        // Saved before the first change, because the capabilities are shared by the whole process
        // and tests alter several of them.
        m_Caps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureUnits = 1;
        InitializeShaderLang();
    }
    void TearDown() override
    {
        // Shaders go first, while the shader globals and the test's device settings are still in
        // place.
        for (RuntimeShader* shader : m_Shaders)
            DestroyRuntimeShader(shader);
        GetGraphicsCaps() = m_Caps;
        // INT_MAX means no limit; a smaller value left behind would change which sub-shader the
        // next test finds active.
        SetGlobalMaximumShaderLOD(INT_MAX);
        ShaderLangTest::TearDown();
    }

    // Clears the messages of the previous call, so Messages describes the latest text alone. The
    // result may be null. Earlier shaders stay alive until teardown and keep their references to
    // shared passes, which matters to reference-count checks.
    RuntimeShader* Parse(const std::string& text)
    {
        m_Errors.Clear();
        RuntimeShader* shader = ParseRuntimeShader(text, &m_Finder, m_Errors);
        if (shader != nullptr)
            m_Shaders.push_back(shader);
        return shader;
    }
    // Parses and registers under the shader's own name.
    RuntimeShader* Register(const std::string& name, const std::string& body)
    {
        // A local list keeps m_Errors untouched, so registering a helper shader does not disturb
        // the messages of the shader under test.
        ShaderErrors errors;
        RuntimeShader* shader = ParseRuntimeShader("Shader \"" + name + "\" { " + body + " }", &m_Finder, errors);
        EXPECT_NE(shader, nullptr) << name;
        // The shader goes to the finder and not into m_Shaders, so the loop in TearDown does not
        // destroy it.
        if (shader != nullptr)
            m_Finder.Register(name, shader);
        return shader;
    }

    // Gives one line per message in the form "line severity: text". Messages without a source line
    // show -1, as in "-1 warning: No subshaders can run on this graphics card".
    std::string Messages() const
    {
        std::string out;
        for (const ShaderError& e : m_Errors.GetErrors())
            out += std::to_string(e.line) + (e.warning ? " warning: " : " error: ") + e.message + "\n";
        return out;
    }

    GraphicsCaps m_Caps;
    TestShaderFinder m_Finder;
    ShaderErrors m_Errors;
    // Shaders made by Parse, destroyed in TearDown; tests must not destroy them themselves.
    std::vector<RuntimeShader*> m_Shaders;
};

// One shader body with the state expected after conversion. Sub-shader indices refer to the list
// that is left once unsupported sub-shaders are dropped, not to the order in the text.
struct ConversionRow
{
    const char* body; // inside Shader "T" { }
    int32_t maximumLOD; // the global limit; INT_MAX: none
    // Its size is also the expected number of sub-shaders.
    std::vector<int32_t> passes;      // per sub-shader: pass count
    // Lower than the pass count when an unsupported shadow pass is kept in the list without being
    // counted.
    std::vector<int32_t> validPasses; // per sub-shader: counted passes
    // Index of the sub-shader serving each path, or -1 for none, in the order vertex-lit,
    // lightmapped vertex-lit, forward, deferred.
    int32_t paths[kRenderPathCount];
    // Queue of the active sub-shader: a named base plus an offset, so "Transparent+1" is 3000 + 1
    // = 3001. Without a usable name it is 2000.
    int32_t queue;
    int32_t active;
};

// The LOD rows share one text and vary the limit: with 600, 300 and 100, a limit of 300 picks
// index 1 because an equal LOD still qualifies, and 200 picks index 2. In the rows with
// unsupported bodies a missing entry is deliberate: two sub-shaders in the text with {1} expected
// means that the first was dropped and the second became index 0.
const ConversionRow kConversionRows[] = {
    // One plain pass: "ALWAYS" serves vertex-lit and forward.
    {"SubShader { Pass { } }", INT_MAX, {1}, {1}, {0, -1, 0, -1}, 2000, 0},
    {"SubShader { Tags { \"Queue\"=\"Transparent+1\" } Pass { } Pass { } }", INT_MAX, {2}, {2}, {0, -1, 0, -1}, 3001,
     0},
    {"SubShader { Tags { \"Queue\"=\"background-10\" } Pass { } }", INT_MAX, {1}, {1}, {0, -1, 0, -1}, 990, 0},
    // LOD 600, 300, 100: the first within the limit is active.
    {"SubShader { LOD 600 Pass { } } SubShader { LOD 300 Pass { } } SubShader { LOD 100 Pass { } }", 200,
     {1, 1, 1}, {1, 1, 1}, {2, -1, 2, -1}, 2000, 2},
    {"SubShader { LOD 600 Pass { } } SubShader { LOD 300 Pass { } } SubShader { LOD 100 Pass { } }", 300,
     {1, 1, 1}, {1, 1, 1}, {1, -1, 1, -1}, 2000, 1},
    // None within the limit: the first is active and no path is served.
    {"SubShader { LOD 600 Pass { } } SubShader { LOD 300 Pass { } } SubShader { LOD 100 Pass { } }", 50,
     {1, 1, 1}, {1, 1, 1}, {-1, -1, -1, -1}, 2000, 0},
    // The active sub-shader's queue counts, not the first one's.
    {"SubShader { LOD 500 Tags { \"Queue\"=\"Overlay\" } Pass { } } SubShader { Tags { \"Queue\"=\"AlphaTest\" } Pass { } }",
     100, {1, 1}, {1, 1}, {1, -1, 1, -1}, 2450, 1},
    // Vertex-lit in the first, forward only in the second: forward is not served.
    {"SubShader { Pass { Tags { \"LightMode\"=\"Vertex\" } } } SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } } }",
     INT_MAX, {1, 1}, {1, 1}, {0, -1, -1, -1}, 2000, 0},
    // Vertex-lit and forward in the first; deferred only in the second is not used.
    {"SubShader { Pass { Tags { \"LightMode\"=\"Vertex\" } } Pass { Tags { \"LIGHTMODE\"=\"forwardbase\" } } } "
     "SubShader { Pass { Tags { \"LightMode\"=\"PrePassBase\" } } }",
     INT_MAX, {2, 1}, {2, 1}, {0, -1, 0, -1}, 2000, 0},
    // Forward and deferred (bits 12), lightmapped vertex-lit from the second.
    {"SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } } Pass { Tags { \"LightMode\"=\"PrePassBase\" } } } "
     "SubShader { Pass { Tags { \"LightMode\"=\"VertexLM\" } } }",
     INT_MAX, {2, 1}, {2, 1}, {-1, 1, 0, 0}, 2000, 0},
    // A sub-shader that cannot run is dropped; the next one serves.
    {"SubShader { Pass { " UNSUPPORTED_BODY " } } SubShader { Pass { } }", INT_MAX, {1}, {1}, {0, -1, 0, -1}, 2000,
     0},
    // An unsupported shadow caster stays in the list but is not counted.
    {"SubShader { Pass { } Pass { Tags { \"LightMode\"=\"ShadowCaster\" } " UNSUPPORTED_BODY " } }", INT_MAX, {2},
     {1}, {0, -1, 0, -1}, 2000, 0},
    // With a fixed-function pipeline only VertexLMRGBM passes may be dropped.
    {"SubShader { Pass { Tags { \"LightMode\"=\"VertexLMRGBM\" } " UNSUPPORTED_BODY " } Pass { Tags { \"LightMode\"=\"Vertex\" } } }",
     INT_MAX, {1}, {1}, {0, -1, -1, -1}, 2000, 0},
    // An unknown queue name leaves 2000.
    {"SubShader { Tags { \"Queue\"=\"Geometryx\" } Pass { } }", INT_MAX, {1}, {1}, {0, -1, 0, -1}, 2000, 0},
};
} // namespace

TEST_F(RuntimeShaderTest, ConversionTable)
{
    for (const ConversionRow& row : kConversionRows)
    {
        SCOPED_TRACE(row.body);
        // Has to precede the parse, since conversion already chooses the active sub-shader and the
        // path entries from this limit.
        SetGlobalMaximumShaderLOD(row.maximumLOD);
        LogCapture log(LogCapture::kQuietConsole);
        RuntimeShader* shader = Parse(std::string("Shader \"T\" { ") + row.body + " }");
        ASSERT_NE(shader, nullptr) << Messages();
        // Stops the test on a mismatch, which keeps the loop below from indexing past the expected
        // vectors.
        ASSERT_EQ(shader->GetSubShaderCount(), (int32_t)row.passes.size());
        for (int32_t i = 0; i < shader->GetSubShaderCount(); ++i)
        {
            EXPECT_EQ(shader->GetSubShader(i).GetPassCount(), row.passes[i]) << i;
            EXPECT_EQ(shader->GetSubShader(i).GetValidPassCount(), row.validPasses[i]) << i;
        }
        for (int32_t path = 0; path < kRenderPathCount; ++path)
            EXPECT_EQ(shader->GetRenderPathSubShader(path), row.paths[path]) << path;
        EXPECT_EQ(shader->GetRenderQueue(), row.queue);
        EXPECT_EQ(shader->GetActiveSubShaderIndex(), row.active);
    }
}

TEST_F(RuntimeShaderTest, UnknownQueueNamesAreReportedWithTheirText)
{
    LogCapture log;
    RuntimeShader* shader = Parse("Shader \"T\" { SubShader { Tags { \"Queue\"=\"Geometryx\" } Pass { } } }");
    ASSERT_NE(shader, nullptr);
    // The whole name has to match: "Geometry" followed by a stray letter is unknown, and both
    // queue getters give the default.
    EXPECT_EQ(shader->GetRenderQueue(), 2000);
    EXPECT_EQ(shader->GetSubShaderQueue(0), 2000);
    // Once for the sub-shader's own queue, once for the shader's.
    EXPECT_EQ(log.Count("Undefined Queue: 'Geometryx'"), 2);
}

TEST_F(RuntimeShaderTest, QueueNames)
{
    // Names match in any letter case and may carry an offset, with or without a sign: "Overlay 5"
    // is 4000 + 5 and "Transparent-3000" comes to 0. A bare number, an empty text and a sign
    // without digits are rejected.
    const struct
    {
        const char* text;
        bool ok;
        int32_t value;
    } rows[] = {
        {"Geometry", true, 2000},      {"transparent+1", true, 3001}, {"Background-10", true, 990},
        {"AlphaTest", true, 2450},     {"Overlay 5", true, 4005},     {"Geometryx", false, -7},
        {"3000", false, -7},           {"", false, -7},               {"Transparent+", false, -7},
        {"Transparent-3000", true, 0}, {"BACKGROUND", true, 1000},
        // Offsets far outside the int range saturate instead of overflowing.
        {"Overlay+99999999999999", true, INT_MAX}, {"Background-99999999999999", true, INT_MIN},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        // No row expects -7 from a successful parse, so finding it afterwards proves that a
        // rejected name leaves the output alone.
        int32_t value = -7;
        EXPECT_EQ(ParseRenderQueueName(row.text, value), row.ok);
        EXPECT_EQ(value, row.value);
    }
}

TEST_F(RuntimeShaderTest, SubShaderQueueFallsBackToTheShaderQueue)
{
    RuntimeShader* shader = Parse("Shader \"T\" { SubShader { Tags { \"Queue\"=\"Transparent\" } Pass { } } "
                                  "SubShader { Pass { } } }");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetSubShader(0).GetQueue(), 3000);
    // GetQueue returns the sub-shader's own setting, with -1 for no queue tag; GetSubShaderQueue
    // on the shader resolves that case.
    EXPECT_EQ(shader->GetSubShader(1).GetQueue(), -1);
    EXPECT_EQ(shader->GetSubShaderQueue(0), 3000);
    EXPECT_EQ(shader->GetSubShaderQueue(1), 3000); // the active one's
}

TEST_F(RuntimeShaderTest, MaximumLODOfTheShaderOverridesTheGlobalOne)
{
    RuntimeShader* shader =
        Parse("Shader \"T\" { SubShader { LOD 600 Pass { } } SubShader { LOD 300 Pass { } } SubShader { LOD 100 Pass { } } }");
    ASSERT_NE(shader, nullptr);
    // With no limit in force the first sub-shader is active.
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    // Takes effect at once, without another finalise call: 600 exceeds 350, so the sub-shader with
    // LOD 300 is chosen.
    shader->SetMaximumLOD(350);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 1);
    // On its own a global limit of 150 would select LOD 100 at index 2. The shader's own 350 still
    // decides, even after finalising again.
    SetGlobalMaximumShaderLOD(150);
    shader->PostLoadFinalize();
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 1);
    // A value of -1 gives up the shader's own limit, and the global 150 applies from then on.
    shader->SetMaximumLOD(-1);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 2);
}

TEST_F(RuntimeShaderTest, TagsOfTheActiveOrOfTheFirstSubShaderThatHasThem)
{
    RuntimeShader* shader = Parse(
        "Shader \"T\" { SubShader { LOD 500 Tags { \"RenderType\"=\"Opaque\" \"IgnoreProjector\"=\"True\" } Pass { } } "
        "SubShader { Tags { \"Other\"=\"x\" } Pass { } } }");
    ASSERT_NE(shader, nullptr);
    SetGlobalMaximumShaderLOD(200);
    // Finalising again makes the shader choose under the new limit: LOD 500 is above 200, while
    // the second sub-shader, which sets no LOD, qualifies.
    shader->PostLoadFinalize();
    ASSERT_EQ(shader->GetActiveSubShaderIndex(), 1);
    const int32_t renderType = GetShaderTagID("RenderType");
    // With true the lookup is confined to the active sub-shader, which lacks this tag. With false
    // it may go on to an inactive one that has it.
    EXPECT_EQ(shader->GetTag(renderType, true), -1);
    EXPECT_EQ(shader->GetTag(renderType, false), GetShaderTagID("Opaque"));
    // Tag names ignore letter case: the text declares "Other".
    EXPECT_EQ(shader->GetTag(GetShaderTagID("OTHER"), true), GetShaderTagID("x"));
    // IgnoreProjector in the inactive sub-shader has no effect.
    EXPECT_FALSE(shader->GetIgnoreProjector());
    // Lifting the limit and finalising makes the first sub-shader active again, and its
    // IgnoreProjector tag now applies.
    SetGlobalMaximumShaderLOD(INT_MAX);
    shader->PostLoadFinalize();
    EXPECT_TRUE(shader->GetIgnoreProjector());
}

TEST_F(RuntimeShaderTest, SubShaderFinalisation)
{
    RuntimeShader* shader = Parse(
        "Shader \"T\" { SubShader { Tags { \"ForceNoShadowCasting\"=\"TRUE\" } "
        "Pass { Tags { \"LightMode\"=\"ForwardBase\" } } Pass { Tags { \"LightMode\"=\"shadowcaster\" } } "
        "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } } Pass { Tags { \"LightMode\"=\"ForwardAdd\" } } "
        "Pass { Tags { \"LightMode\"=\"ShadowCollector\" } } } "
        "SubShader { Tags { \"ForceNoShadowCasting\"=\"yes\" } Pass { Lighting On } } }");
    ASSERT_NE(shader, nullptr);
    const SubShader& first = shader->GetSubShader(0);
    // The shadow passes and the additive forward pass do not add further path bits.
    EXPECT_EQ(first.GetRenderPathBits(), (uint32_t)kRenderPathBitForward);
    EXPECT_TRUE(first.HasForwardAddPass());
    EXPECT_FALSE(first.ForwardAddUsesShadowPrograms());
    // Passes 1 and 2 are both shadow casters, in different letter case; the first of them is the
    // one reported.
    EXPECT_EQ(first.GetShadowCasterPass(), 1);
    EXPECT_EQ(first.GetShadowCollectorPass(), 4);
    // "TRUE" turns shadow casting off although the sub-shader has caster passes. The value "yes"
    // in the second sub-shader does not count as true.
    EXPECT_FALSE(first.CastsShadows());
    EXPECT_EQ(first.FindPassWithLightMode(kLightModeForwardAdd), 3);
    EXPECT_EQ(first.FindPassWithLightMode(kLightModePrePassBase), -1);
    // Lighting on without a light mode: vertex-lit.
    const SubShader& second = shader->GetSubShader(1);
    EXPECT_EQ(second.GetRenderPathBits(), (uint32_t)kRenderPathBitVertexLit);
    EXPECT_TRUE(second.CastsShadows());
    // Casting shadows and having a caster pass are separate answers: this sub-shader permits
    // shadows but has no pass for them.
    EXPECT_EQ(second.GetShadowCasterPass(), -1);
}

TEST_F(RuntimeShaderTest, WithoutFixedFunctionOnlyShadowPassesMaySurviveDroppedPasses)
{
    // Set before parsing because the support test runs during conversion.
    GetGraphicsCaps().hasFixedFunction = false;
    // Passes without programs cannot run: the forward pass goes, the shadow caster stays uncounted.
    RuntimeShader* shader = Parse("Shader \"T\" { SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } } "
                                  "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } } } }");
    ASSERT_NE(shader, nullptr);
    SubShader& sub = shader->GetSubShader(0);
    EXPECT_EQ(sub.GetPassCount(), 1);
    // The one remaining pass is the uncounted shadow caster, so the sub-shader exists with no
    // counted pass.
    EXPECT_EQ(sub.GetValidPassCount(), 0);
    EXPECT_TRUE(sub.HasOnlyShadowPasses());
    // A default look goes in front of it.
    GetGraphicsCaps().hasFixedFunction = true;
    // A plain colour pass needs the fixed-function pipeline, which is why the capability is
    // switched back on for this parse.
    RuntimeShader* look = Parse("Shader \"Look\" { SubShader { Pass { Color (1,0,0,1) } } }");
    ASSERT_NE(look, nullptr);
    Pass* front = look->GetSubShader(0).GetPass(0);
    // The pass is shared, not copied. Both sub-shaders then hold a reference, which gives the
    // count of 2 below, and the valid count rises from 0 to 1.
    sub.InsertPassFront(front);
    EXPECT_EQ(sub.GetPassCount(), 2);
    EXPECT_EQ(sub.GetValidPassCount(), 1);
    EXPECT_EQ(sub.GetPass(0), front);
    EXPECT_EQ(front->GetRefCount(), 2);

    // A non-shadow pass left after a removal makes the sub-shader unusable.
    GetGraphicsCaps().hasFixedFunction = false;
    EXPECT_EQ(Parse("Shader \"T\" { SubShader { Pass { } Pass { } } }"), nullptr);
    EXPECT_EQ(Messages(), "-1 warning: No subshaders can run on this graphics card\n");
}

TEST_F(RuntimeShaderTest, ParseResults)
{
    // FALLBACK OFF: nothing runs and nothing is said.
    EXPECT_EQ(Parse("Shader \"T\" { SubShader { Pass { " UNSUPPORTED_BODY " } } Fallback Off }"), nullptr);
    // Compare with the next case, where the same unsupported body without Fallback Off produces a
    // warning.
    EXPECT_TRUE(m_Errors.IsEmpty()) << Messages();
    EXPECT_EQ(Parse("Shader \"T\" { SubShader { Pass { " UNSUPPORTED_BODY " } } }"), nullptr);
    EXPECT_EQ(Messages(), "-1 warning: No subshaders can run on this graphics card\n");
    // A syntax error: no tree, no shader.
    ParsedShader* tree = reinterpret_cast<ParsedShader*>(1);
    ShaderErrors errors;
    const std::string broken = "Shader \"T\" { SubShader { Pass { ";
    EXPECT_EQ(ParseShader(broken.data(), broken.size(), &m_Finder, tree, errors, 0), nullptr);
    // The pointer began as a made-up non-null value, so null here must have been stored by the
    // call.
    EXPECT_EQ(tree, nullptr);
    EXPECT_TRUE(errors.HasErrors());
    // An error that leaves a tree: the tree is handed out, no shader is made.
    const std::string withError = "Shader \"T\" {\n#error no\n SubShader { Pass { } } }";
    // The #error line is recorded as an error, but parsing still completes and yields a tree.
    EXPECT_EQ(ParseShader(withError.data(), withError.size(), &m_Finder, tree, errors, 0), nullptr);
    EXPECT_NE(tree, nullptr);
    // The caller owns the tree even when no runtime shader was made, and has to destroy it before
    // the variable is reused.
    DestroyParsedShader(tree);
    // Non-persistent messages of an earlier parse are cleared, persistent ones stay.
    errors.AddError("kept", 3, false, true);
    const std::string good = "Shader \"T\" { SubShader { Pass { } } }";
    RuntimeShader* shader = ParseShader(good.data(), good.size(), &m_Finder, tree, errors, 0);
    DestroyParsedShader(tree);
    EXPECT_EQ(shader, nullptr); // the persistent error still counts
    // The earlier #error message is gone and the persistent one is left, so the count is exactly
    // one.
    ASSERT_EQ(errors.GetCount(), 1u);
    EXPECT_EQ(errors.GetErrors().begin()->message, "kept");
}

TEST_F(RuntimeShaderTest, WarningsAloneDoNotStopTheConversion)
{
    RuntimeShader* shader = Parse("Shader \"Self\" { SubShader { Pass { } } Fallback \"Self\" }");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Messages(), "0 warning: can't fallback to the same shader name 'Self'\n");
    // The self-reference is dropped after the warning, so no fallback name remains.
    EXPECT_EQ(shader->GetFallbackName(), "");
    // Another letter case is another name.
    LogCapture log(LogCapture::kQuietConsole);
    shader = Parse("Shader \"Self\" { SubShader { Pass { } } Fallback \"self\" }");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetFallbackName(), "self");
    // A missing fallback is reported to the log and not through the error list, and the shader
    // keeps its own sub-shader.
    ASSERT_EQ(log.ConsoleLines().size(), 1u);
    EXPECT_EQ(log.ConsoleLines()[0].text, "Shader 'Self': fallback shader 'self' not found\n");
    EXPECT_EQ(shader->GetSubShaderCount(), 1);
}

TEST_F(RuntimeShaderTest, FallbackLendsClonesOfItsSubShaders)
{
    RuntimeShader* base = Register("fb/base", "SubShader { Tags { \"Queue\"=\"Overlay\" } LOD 100 Pass { Name \"ONE\" } "
                                              "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } " UNSUPPORTED_BODY " } } "
                                              "SubShader { Pass { } }");
    ASSERT_NE(base, nullptr);
    SubShader& lent = base->GetSubShader(0);
    ASSERT_EQ(lent.GetValidPassCount(), 1);
    RuntimeShader* shader = Parse("Shader \"T\" { SubShader { LOD 900 Pass { } } Fallback \"fb/base\" }");
    ASSERT_NE(shader, nullptr);
    // One sub-shader of its own plus two lent by the fallback, appended in the fallback's order.
    ASSERT_EQ(shader->GetSubShaderCount(), 3);
    SubShader& clone = shader->GetSubShader(1);
    // Cloning a sub-shader shares its Pass objects. The lender and the clone each hold a
    // reference, hence the count of 2.
    EXPECT_EQ(clone.GetPass(0), lent.GetPass(0));
    EXPECT_EQ(lent.GetPass(0)->GetRefCount(), 2);
    // The clone went through the support test again: the shadow caster is uncounted again.
    EXPECT_EQ(clone.GetPassCount(), 2);
    EXPECT_EQ(clone.GetValidPassCount(), 1);
    EXPECT_EQ(clone.GetLOD(), 100);
    // The queue comes from the cloned tags: "Overlay" is 4000.
    EXPECT_EQ(clone.GetQueue(), 4000);
    EXPECT_EQ(m_Finder.GetFound(), std::vector<std::string>{"fb/base"});

    // A bare clone counts every pass.
    SubShader* bare = lent.Clone();
    // The bare clone has not been through the support test or finalising, so even the unsupported
    // shadow caster is counted and the path bits and queue are still unset. The index of the
    // shadow caster pass is already known.
    EXPECT_EQ(bare->GetValidPassCount(), 2);
    EXPECT_EQ(bare->GetRenderPathBits(), 0u);
    EXPECT_EQ(bare->GetQueue(), -1);
    EXPECT_EQ(bare->GetShadowCasterPass(), 1);
    // Held by the lender, by the clone inside the parsed shader and by the bare clone; deleting
    // the last gives one reference back.
    EXPECT_EQ(lent.GetPass(1)->GetRefCount(), 3);
    KAVRA_DELETE(bare, kMemShader);
    EXPECT_EQ(lent.GetPass(1)->GetRefCount(), 2);
}

TEST_F(RuntimeShaderTest, UsePassSharesPasses)
{
    RuntimeShader* source = Register("lib/passes", "SubShader { Pass { Name \"Base\" Color (1,0,0,1) } "
                                                   "Pass { Name \"Add\" } Pass { Name \"BASE\" } Pass { } } "
                                                   "SubShader { Pass { Name \"Other\" } }");
    ASSERT_NE(source, nullptr);
    SubShader& from = source->GetSubShader(0);
    // The shader name itself contains a slash, so "a/b/X" can be resolved only by splitting at the
    // last one.
    Register("a/b", "SubShader { Pass { Name \"X\" } }");
    // Well above 256 characters, for the long-name lookups at the end of the test.
    const std::string longName(300, 'n');
    Register(longName, "SubShader { Pass { Name \"LONG\" } }");

    const struct
    {
        const char* use;
        // The normal pass counts as one. "BASE" matches two passes of the library shader, which
        // makes 1 + 2 = 3.
        int32_t passes; // after one normal pass; -1: the sub-shader is dropped
        const char* message;
    } rows[] = {
        {"lib/passes/BASE", 3, ""},           // names are stored upper-cased: both "Base" and "BASE"
        {"lib/passes/base", -1, ""},          // so a lower-case name matches nothing
        {"lib/passes/ADD", 2, ""},
        {"lib/passes/", 2, ""},               // an empty name: the unnamed pass
        {"lib/passes/OTHER", -1, ""},         // only the first sub-shader lends
        {"missing/BASE", -1, ""},
        {"a/b/X", 2, ""},                     // the last slash separates
        {"noslash", -1, "-1 error: UsePass: unable to separate shader/passname part in 'noslash'\n"},
        {"/BASE", -1, "-1 error: UsePass: unable to separate shader/passname part in '/BASE'\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.use);
        // A second sub-shader keeps the shader alive when the first is dropped.
        RuntimeShader* shader = Parse(std::string("Shader \"T\" { SubShader { Pass { } UsePass \"") + row.use +
                                      "\" } SubShader { Pass { Name \"KEPT\" } } }");
        // Even the malformed UsePass texts, which report an error, still give a shader here,
        // thanks to the second sub-shader.
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(Messages(), row.message);
        if (row.passes < 0)
        {
            // A UsePass that finds nothing costs the whole sub-shader, including its normal pass,
            // so the second one moves up to index 0.
            ASSERT_EQ(shader->GetSubShaderCount(), 1);
            EXPECT_EQ(shader->GetSubShader(0).GetPass(0)->GetName(), "KEPT");
            continue;
        }
        ASSERT_EQ(shader->GetSubShaderCount(), 2);
        EXPECT_EQ(shader->GetSubShader(0).GetPassCount(), row.passes);
        EXPECT_EQ(shader->GetSubShader(0).GetValidPassCount(), row.passes);
    }

    // Borrowed passes are the source's own, in its order.
    const int32_t before = from.GetPass(0)->GetRefCount();
    // Each UsePass lends passes 0 and 2 of the library, so the result is 0, 2, 0, 2, with the same
    // pass allowed to appear twice.
    RuntimeShader* shader = Parse("Shader \"T\" { SubShader { UsePass \"lib/passes/BASE\" UsePass \"lib/passes/BASE\" } }");
    ASSERT_NE(shader, nullptr);
    const SubShader& sub = shader->GetSubShader(0);
    ASSERT_EQ(sub.GetPassCount(), 4);
    EXPECT_EQ(sub.GetPass(0), from.GetPass(0));
    EXPECT_EQ(sub.GetPass(1), from.GetPass(2));
    EXPECT_EQ(sub.GetPass(2), from.GetPass(0));
    // Measured against a starting count because shaders from the rows above are still alive and
    // hold references to this pass. Two appearances add two.
    EXPECT_EQ(from.GetPass(0)->GetRefCount(), before + 2);

    // A shader name of 256 bytes or more is looked up whole.
    shader = Parse("Shader \"T\" { SubShader { UsePass \"" + longName + "/LONG\" } }");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetSubShader(0).GetPass(0)->GetName(), "LONG");
    // No shader is registered under 255 letters, and the 300-letter one must not be found in its
    // place.
    shader = Parse("Shader \"T\" { SubShader { UsePass \"" + std::string(255, 'n') + "/LONG\" } Fallback Off }");
    EXPECT_EQ(shader, nullptr);
}

TEST_F(RuntimeShaderTest, GrabPassesBecomeGrabKindPasses)
{
    // Grab passes depend on this capability, and it is consulted during the parse.
    GetGraphicsCaps().supportsRenderTextures = true;
    RuntimeShader* shader =
        Parse("Shader \"T\" { SubShader { GrabPass { } GrabPass { Name \"grab\" Tags { \"A\"=\"B\" } \"_Backdrop\" } "
              "Pass { } } }");
    ASSERT_NE(shader, nullptr) << Messages();
    const SubShader& sub = shader->GetSubShader(0);
    ASSERT_EQ(sub.GetPassCount(), 3);
    EXPECT_EQ(sub.GetValidPassCount(), 3);
    const Pass& plain = *sub.GetPass(0);
    EXPECT_EQ(plain.GetKind(), kPassGrab);
    EXPECT_EQ(plain.GetName(), "");
    // A grab pass without a texture name stores -1 in place of a property ID.
    EXPECT_EQ(plain.GetGrabName(), -1);
    const Pass& named = *sub.GetPass(1);
    EXPECT_EQ(named.GetKind(), kPassGrab);
    // Grab pass names are upper-cased like those of normal passes, while the texture name keeps
    // its case.
    EXPECT_EQ(named.GetName(), "GRAB");
    EXPECT_EQ(named.GetGrabName(), PropertyID("_Backdrop"));
    ASSERT_EQ(named.GetTags().size(), 1u);
    EXPECT_EQ(named.GetTags().begin()->second, GetShaderTagID("B"));
    EXPECT_EQ(sub.GetPass(2)->GetKind(), kPassNormal);
    // Without render textures a grab pass cannot run.
    GetGraphicsCaps().supportsRenderTextures = false;
    // The ordinary pass beside the grab pass does not rescue the sub-shader; it is dropped as a
    // whole.
    EXPECT_EQ(Parse("Shader \"T\" { SubShader { GrabPass { } Pass { } } Fallback Off }"), nullptr);
}

TEST_F(RuntimeShaderTest, DefaultPropertiesFromDeclarations)
{
    // _F and _MainTex are declared twice on purpose, with different values and types, to show
    // which declaration wins.
    const std::string text =
        "Shader \"T\" { Properties { _C (\"c\", Color) = (0.1, 0.2, 0.3, 0.4) _V (\"v\", Vector) = (0.1, 0.2, 0.3, 0.4) "
        "_F (\"f\", Float) = 2.5 _R (\"r\", Range(0, 1)) = 0.5 _F (\"f again\", Float) = 3 "
        "_MainTex (\"t\", 2D) = \"white\" { TexGen SphereMap } _MainTex (\"t again\", Cube) = \"black\" { } } "
        "SubShader { Pass { } } }";
    RuntimeShader* shader = Parse(text);
    ASSERT_NE(shader, nullptr) << Messages();
    const PropertySheet& sheet = *shader->GetDefaultProperties();
    const Vector4f expected(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(sheet.GetVectors().at(PropertyID("_C")), expected);
    EXPECT_EQ(sheet.GetVectors().at(PropertyID("_V")), expected);
    // Colours and plain vectors live in the same map, with equal values here; this flag is what
    // tells them apart.
    EXPECT_TRUE(sheet.IsColorProperty(PropertyID("_C")));
    EXPECT_FALSE(sheet.IsColorProperty(PropertyID("_V")));
    // The later declaration wins, 3 over 2.5, and the map holds _F once: with _R that makes two
    // floats.
    EXPECT_EQ(sheet.GetFloats().at(PropertyID("_F")), 3.0f);
    EXPECT_EQ(sheet.GetFloats().at(PropertyID("_R")), 0.5f);
    EXPECT_EQ(sheet.GetFloats().size(), 2u);
    // The second texture declaration replaces the first; the first slot is freed (below, and
    // LeakSanitizer in build-asan).
    ASSERT_EQ(sheet.GetTexEnvs().size(), 1u);
    const TexEnv* slot = sheet.FindTexEnv(PropertyID("_MainTex"));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetDeclaredDimension(), kTexDimCube);
    // The TexGen setting belonged to the replaced declaration and must not carry over into the new
    // slot.
    EXPECT_EQ(slot->GetTexGen(), 0);
    EXPECT_EQ(slot->GetDefaultTextureName(), PropertyID("black"));
    // Declaring a texture also creates these two companion vectors, once each despite the double
    // declaration.
    EXPECT_EQ(sheet.GetVectors().count(PropertyID("_MainTex_ST")), 1u);
    EXPECT_EQ(sheet.GetVectors().count(PropertyID("_MainTex_TexelSize")), 1u);

    // Materials start from a copy.
    PropertySheet* copy = shader->CreatePropertySheet();
    EXPECT_NE(copy, &sheet);
    EXPECT_EQ(copy->GetFloats().at(PropertyID("_R")), 0.5f);
    // The copy has its own texture slot, so changing a material's slot does not reach the shader's
    // defaults.
    EXPECT_NE(copy->FindTexEnv(PropertyID("_MainTex")), slot);
    // The sheet is reference-counted, and the caller gives up the reference it got from
    // CreatePropertySheet.
    copy->Release();

    // Made and destroyed again (names are interned by now), the shader leaves nothing behind.
    const size_t before = GetMemoryManager().GetTotalAllocatedMemory();
    // Calls the parser directly, since Parse would store the shader in m_Shaders, where it would
    // live until teardown and could grow the vector between the two measurements.
    DestroyRuntimeShader(ParseRuntimeShader(text, &m_Finder, m_Errors));
    EXPECT_EQ(before, GetMemoryManager().GetTotalAllocatedMemory());
}

TEST_F(RuntimeShaderTest, DependenciesAreLookedUpAndRecorded)
{
    Register("dep/a", "SubShader { Pass { } }");
    Register("lib/u", "SubShader { Pass { Name \"P\" } }");
    LogCapture log(LogCapture::kQuietConsole);
    RuntimeShader* shader = Parse("Shader \"T\" { Dependency \"A\" = \"dep/a\" Dependency \"B\" = \"dep/missing\" "
                                  "Dependency \"A\" = \"dep/other\" SubShader { UsePass \"lib/u/P\" UsePass \"lib/u/P\" } "
                                  "Fallback \"dep/a\" }");
    ASSERT_NE(shader, nullptr);
    // Found shaders are recorded once each in order of lookup: the two UsePass lines give one
    // entry, and "dep/a" serves as both fallback and dependency. The missing names are not
    // recorded.
    EXPECT_EQ(m_Finder.GetFound(), (std::vector<std::string>{"lib/u", "dep/a"}));
    ASSERT_EQ(log.ConsoleLines().size(), 2u);
    EXPECT_EQ(log.ConsoleLines()[0].text, "Shader 'T': dependency 'B' shader 'dep/missing' not found\n");
    EXPECT_EQ(log.ConsoleLines()[1].text, "Shader 'T': dependency 'A' shader 'dep/other' not found\n");
    ASSERT_NE(shader->GetDependencyShaderName("A"), nullptr);
    // The second declaration of "A" names a missing shader, so the first one stays in force.
    EXPECT_EQ(*shader->GetDependencyShaderName("A"), "dep/a");
    // Dependency names are case-sensitive, unlike tag names.
    EXPECT_EQ(shader->GetDependencyShaderName("a"), nullptr);
    // The next conversion starts a new record.
    Parse("Shader \"U\" { SubShader { Pass { } } }");
    EXPECT_TRUE(m_Finder.GetFound().empty());
}

TEST_F(RuntimeShaderTest, StatePropertiesAreCollectedOnce)
{
    RuntimeShader* shader = Parse("Shader \"T\" { Properties { _Src (\"s\", Float) = 1 } SubShader { "
                                  "Pass { Blend [_Src] [_Dst] } Pass { Blend [_Dst] One ZTest [_Src] } } }");
    ASSERT_NE(shader, nullptr);
    const dynamic_array<int32_t>& ids = shader->GetStatePropertyIDs();
    // Both properties are used by both passes but listed once, in order of first use.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], PropertyID("_Src"));
    EXPECT_EQ(ids[1], PropertyID("_Dst"));
    // _Dst has no default in the shader: its passes re-key by value.
    EXPECT_TRUE(shader->GetSubShader(0).GetPass(0)->GetState().propertyDependent);
    // Prepares state objects for the passes under the given key; the loop below looks for that key
    // in the second pass.
    shader->PrepareStateObjects(77, shader->GetDefaultProperties());
    bool found = false;
    for (const PassStateObjects& entry : shader->GetSubShader(0).GetPass(1)->GetState().stateObjects)
        found = found || entry.key == 77;
    EXPECT_TRUE(found);
}

TEST_F(RuntimeShaderTest, InitialisingTwiceKeepsTheFirstGlobals)
{
    // SetUp has already initialised the shader globals, so they are torn down first to get a
    // genuine first initialisation.
    CleanupShaderLang();
    SetGlobalMaximumShaderLOD(5);
    InitializeShaderLang();
    // The first initialisation resets the limit, overwriting the 5 set just before it.
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), INT_MAX);
    PropertySheet* global = &GetGlobalPropertySheet();
    TexEnv* slot = &GetDefaultTexEnv(3);
    SetGlobalMaximumShaderLOD(5);
    // This call finds the globals in place: the addresses are unchanged, and the limit of 5
    // survives where the first call reset it.
    InitializeShaderLang();
    EXPECT_EQ(&GetGlobalPropertySheet(), global);
    EXPECT_EQ(&GetDefaultTexEnv(3), slot);
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), 5);
    // Default texture slots are indexed by dimension, so slot 3 reports 3 for both its actual and
    // its declared dimension.
    EXPECT_EQ(slot->GetDimension(), 3);
    EXPECT_EQ(slot->GetDeclaredDimension(), 3);
}

TEST_F(RuntimeShaderTest, FreshRecordsHoldNoPropertyIDs)
{
    // A braced label would have made a one-element array holding the label's value.
    RuntimeShader fresh;
    EXPECT_TRUE(fresh.GetStatePropertyIDs().empty());
    SubShader sub;
    EXPECT_TRUE(sub.GetReferencedProperties().empty());
    PassState state;
    EXPECT_TRUE(state.propertyDependentIDs.empty());

    RuntimeShader* shader = Parse("Shader \"T\" { SubShader { Pass { Color [_Tint] Fog { Mode Off } } } }");
    ASSERT_NE(shader, nullptr);
    const dynamic_array<int32_t>& referenced = shader->GetSubShader(0).GetReferencedProperties();
    // The colour reference is gathered while parsing; the Fog block with its mode off adds no
    // property.
    ASSERT_EQ(referenced.size(), 1u);
    EXPECT_EQ(referenced[0], PropertyID("_Tint"));
    // A colour taken from a property does not count as a state property, in contrast to the blend
    // factors and depth test of the earlier test.
    EXPECT_TRUE(shader->GetStatePropertyIDs().empty());
}
