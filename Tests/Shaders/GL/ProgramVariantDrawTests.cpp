// Program variants on the OpenGL device (llvmpipe): a shader text's ARB and GLSL sub-programs,
// compiled for keyword combinations that print different colours, parsed into a runtime shader;
// the global keyword set picks the variant the score predicts and its colour reaches the screen.
#include "Gfx/GL/GLTestSupport.h"

#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ProgramVariants.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/SubShader.h"
#include "Shaders/ShaderTestSupport.h"
#include "Support/TestShaderFinder.h"

using namespace ShaderLang;

namespace
{
// The vertex program passes the vertex colour on, but every fragment variant ignores it and writes
// either the tint or a constant. The plain variant takes its tint from program.local[2], which the
// line "Vector 2 [_VariantTint]" ties to the property, so the two indices must stay equal.
const char kArbShader[] = R"(Shader "variants/arb" { SubShader { Pass {
Program "vp" {
SubProgram "opengl " { "!!ARBvp1.0
MOV result.position, vertex.position;
MOV result.color, vertex.color;
END
" }
}
Program "fp" {
SubProgram "opengl " { "!!ARBfp1.0
PARAM tint = program.local[2];
MOV result.color, tint;
END
" Vector 2 [_VariantTint] }
SubProgram "opengl " { Keywords { "VARIANT_RED" } "!!ARBfp1.0
PARAM c = {1, 0, 0, 1};
MOV result.color, c;
END
" }
SubProgram "opengl " { Keywords { "VARIANT_RED" "VARIANT_GREEN" } "!!ARBfp1.0
PARAM c = {1, 1, 0, 1};
MOV result.color, c;
END
" }
}
} } })";

// One GLSL text holds both stages, split by the VERTEX and FRAGMENT defines, so there is no "fp"
// block and the test looks only at stage 1. The tint has no binding line here; the uniform carries
// the property's own name.
const char kGlslShader[] = R"(Shader "variants/glsl" { SubShader { Pass {
Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _VariantTint;
void main() { gl_FragColor = _VariantTint; }
#endif
" }
SubProgram "opengl " { Keywords { "VARIANT_WHITE" } "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }
#endif
" }
}
} } })";

// An empty list gives an empty set, which stands for no keyword enabled.
ShaderKeywordSet Keywords(std::initializer_list<const char*> names)
{
    ShaderKeywordSet set;
    for (const char* name : names)
        set.Enable(GetShaderKeywordIndex(name));
    return set;
}

// Holds one reference per program stage from Convert until TearDown, so a test can draw many
// keyword sets from a single parse. Only programs are bound; the pass itself is never applied.
class ProgramVariantDrawTest : public ShaderLangTest
{
protected:
    void SetUp() override
    {
        InstallDeviceValueLookups();
        ResetTestDeviceState();
        const float black[4] = {0, 0, 0, 0};
        // Alpha 0 differs from every expected colour, so a first draw that leaves the target
        // untouched fails the comparison.
        TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
        // The tint read from the global sheet: blue.
        GetGlobalPropertySheet().SetVectorProp(PropertyID("_VariantTint"), 0, 0, 1, 1);
    }
    void TearDown() override
    {
        // Unbind before the releases below, so the device is not left with a sub-program whose
        // owner may be gone.
        SubProgram* none[kShaderTypeCount] = {};
        TestGLDevice().SetShadersMainThread(none, nullptr);
        for (ProgramVariants*& stage : m_Stages)
            if (stage != nullptr)
                stage->Release();
        // The keyword set is global; without the reset the last row's keywords would leak into the
        // next test.
        GlobalShaderKeywords.Reset();
        TestGLDevice().InvalidateState();
        ShaderLangTest::TearDown();
    }

    // Parses the text for OpenGL into a runtime shader and keeps its pass's program stages.
    void Convert(const char* text)
    {
        ShaderErrors errors;
        RuntimeShader* shader = ParseRuntimeShader(text, nullptr, errors, kGfxRendererOpenGL);
        // A failed ASSERT leaves only Convert, not the calling test, so each test checks its stage
        // pointer again before using it.
        ASSERT_NE(shader, nullptr);
        const Pass& pass = *shader->GetActiveSubShader().GetPass(0);
        // Slot 0 is skipped and stays null. Stage 1 comes from "vp" and stage 2 from "fp".
        for (int s = 1; s < kProgramStageCount; ++s)
            if (ProgramVariants* stage = pass.GetState().programs[s])
            {
                // The pass goes away with the runtime shader below, so the stage needs a reference
                // of its own, given back in TearDown.
                stage->AddRef();
                m_Stages[s] = stage;
                EXPECT_TRUE(m_Stages[s]->IsComplete()) << s;
            }
        DestroyRuntimeShader(shader);
        EXPECT_TRUE(errors.IsEmpty());
    }

    // Selects each stage's variant for the global keywords, binds them and draws.
    Pixel DrawWithGlobalKeywords(const ShaderKeywordSet& keywords)
    {
        // Must come before the selection: FindBestVariant takes no argument and works from the
        // global set.
        GlobalShaderKeywords = keywords;
        SubProgram* selected[kShaderTypeCount] = {};
        for (int s = 0; s < kProgramStageCount; ++s)
            selected[s] = m_Stages[s] != nullptr ? m_Stages[s]->FindBestVariant() : nullptr;
        TestGLDevice().SetShadersMainThread(selected, nullptr);
        // The grey vertex colour matches no expected row, so it shows up if the fragment variant
        // is not in effect.
        DrawClipSpaceQuad(0, ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
        return ReadPixel(TestGLDevice().GetCurrentTargetWidth() / 2, TestGLDevice().GetCurrentTargetHeight() / 2);
    }

    ProgramVariants* m_Stages[kProgramStageCount] = {};
};

struct ColourRow
{
    // Points to an array that lives as long as the local table it is written in; a row copied out
    // of that scope would dangle.
    std::initializer_list<const char*> keywords;
    Pixel expected;
};
} // namespace

TEST_F(ProgramVariantDrawTest, ArbVariantsChosenByGlobalKeywordsDrawTheirColour)
{
    Convert(kArbShader);
    ASSERT_NE(m_Stages[2], nullptr);
    ASSERT_EQ(m_Stages[2]->GetCount(), 3);
    // The noted scores fit plus 1 for each variant keyword that is on and minus 16 for each that
    // is off. With only GREEN on, RED+GREEN gets 1 - 16 = -15, RED gets -16 and the plain variant
    // wins with 0.
    const ColourRow rows[] = {
        {{}, {0, 0, 255, 255}},                                            // the tint from the global sheet
        {{"VARIANT_RED"}, {255, 0, 0, 255}},                               // 1 beats 0
        {{"VARIANT_RED", "VARIANT_GREEN"}, {255, 255, 0, 255}},            // 2
        {{"VARIANT_GREEN"}, {0, 0, 255, 255}},                             // the others lack RED: -15, -16
        {{"VARIANT_RED", "VARIANT_GREEN", "VARIANT_WHITE"}, {255, 255, 0, 255}},
        {{"VARIANT_RED"}, {255, 0, 0, 255}},                               // back again
    };
    for (const ColourRow& row : rows)
    {
        const Pixel p = DrawWithGlobalKeywords(Keywords(row.keywords));
        EXPECT_TRUE(PixelNear(p, row.expected.r, row.expected.g, row.expected.b, row.expected.a));
    }
    // The plain variant's tint follows the global sheet.
    GetGlobalPropertySheet().SetVectorProp(PropertyID("_VariantTint"), 0, 1, 0, 1);
    // No new parse happens here, so the changed tint must be picked up when the variant is bound
    // again.
    EXPECT_TRUE(PixelNear(DrawWithGlobalKeywords(Keywords({})), 0, 255, 0, 255));
}

TEST_F(ProgramVariantDrawTest, GlslVariantsChosenByGlobalKeywordsDrawTheirColour)
{
    Convert(kGlslShader);
    ASSERT_NE(m_Stages[1], nullptr);
    ASSERT_EQ(m_Stages[1]->GetCount(), 2);
    EXPECT_TRUE(m_Stages[1]->GetVariant(0)->HasSeparateTables());
    // A keyword that no variant names does not alter the choice: WHITE with RED still draws white,
    // and RED alone falls back to the blue tint.
    const ColourRow rows[] = {
        {{}, {0, 0, 255, 255}},
        {{"VARIANT_WHITE"}, {255, 255, 255, 255}},
        {{"VARIANT_WHITE", "VARIANT_RED"}, {255, 255, 255, 255}},
        {{"VARIANT_RED"}, {0, 0, 255, 255}},
    };
    for (const ColourRow& row : rows)
    {
        const Pixel p = DrawWithGlobalKeywords(Keywords(row.keywords));
        EXPECT_TRUE(PixelNear(p, row.expected.r, row.expected.g, row.expected.b, row.expected.a));
    }
}
