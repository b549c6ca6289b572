// Program variants: the best-variant choice for keyword sets, its one-set cache, dropping programs
// the device cannot use, the stage conversion's grouping by keyword mask and its parameter checks,
// and the parameter hash.
#include <gtest/gtest.h>

#include <iterator>

#include <cstring>

#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderLang/ParsedProgram.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ProgramVariants.h"
#include "Runtime/Foundation/HashFunctions.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Shaders/ShaderTestSupport.h"

using namespace ShaderLang;

namespace
{
// A program with nothing behind it on a device. Only its support flag matters to these tests, so
// applying it does nothing.
class FakeProgram : public GpuProgram
{
public:
    explicit FakeProgram(bool supported)
    {
        m_Kind = kGpuProgramArbVertex;
        m_NotSupported = !supported;
    }
    void ApplyGpuProgram(const GpuProgramParamTable&, const uint8_t*) override {}
};

// A device that compiles programs (not the null kind): texts with "bad" give an unsupported
// program, "none" no program, others a supported one.
class CompilingDevice : public GfxNullDevice
{
public:
    // Reporting another renderer is what turns on the dropping of unusable programs; under the
    // null kind every variant would be kept whatever its text.
    CompilingDevice() { m_Renderer = kGfxRendererOpenGL; }
    GpuProgram* CreateGpuProgram(const std::string& source, GpuProgramCreationResult& output) override
    {
        // Counted before the text is looked at, so failed attempts count too. The stage conversion
        // test relies on this to tell a program that failed from one that was never tried.
        ++created;
        if (source.find("none") != std::string::npos)
        {
            output.GetErrors().AddError("no program", 7, false);
            return nullptr;
        }
        return new FakeProgram(source.find("bad") == std::string::npos);
    }
    int created = 0;
};

// Tests run on the null device unless they call UseCompilingDevice. The fixture owns the compiling
// device and lends it to the global pointer, and it puts back the shadow capability that one test
// changes.
class ProgramVariantsTest : public ShaderLangTest
{
protected:
    void SetUp() override { InstallDeviceValueLookups(); }
    void UseCompilingDevice() { SetGfxDevice(&m_Device); }
    void TearDown() override
    {
        // The global pointer has to let go of m_Device here, before the fixture and its member are
        // destroyed.
        SetGfxDevice(nullptr);
        GetGraphicsCaps().supportsShadowCompare = m_SavedShadowCompare;
        ShaderLangTest::TearDown();
    }
    CompilingDevice m_Device;
    // Read while the fixture is constructed, before a test body can change the capability.
    bool m_SavedShadowCompare = GetGraphicsCaps().supportsShadowCompare;
};

// A name maps to the same index each time, so sets built in separate calls from the same names
// compare equal. An empty list gives the empty set.
ShaderKeywordSet Keywords(std::initializer_list<const char*> names)
{
    ShaderKeywordSet set;
    for (const char* name : names)
        set.Enable(GetShaderKeywordIndex(name));
    return set;
}

// Built without an error list, so creation messages are not collected. The tests hand the result
// to AddVariant and do not delete it afterwards, whether it was kept or dropped.
SubProgram* NewSubProgram(const char* text)
{
    return new SubProgram(text, nullptr, nullptr);
}

// Stands in for the parser: fills in just the program text and the keyword indices, and leaves
// parameters for the test to add.
std::unique_ptr<ParsedProgram> ParsedVariant(const char* text, std::initializer_list<const char*> keywords)
{
    std::unique_ptr<ParsedProgram> p(new ParsedProgram());
    p->programText = text;
    std::vector<int32_t> indices;
    for (const char* k : keywords)
        indices.push_back(GetShaderKeywordIndex(k));
    p->SetKeywords(indices);
    return p;
}
} // namespace

TEST_F(ProgramVariantsTest, BestVariantFollowsTheScore)
{
    // Null device: every variant is kept.
    ProgramVariants* variants = new ProgramVariants(5);
    // Entries left out of a row are null and the loop skips them, so the first row is the empty
    // mask. Nothing is dropped here, so a row's position is also its variant index.
    const char* masks[][3] = {{nullptr}, {"VAR_P"}, {"VAR_P", "VAR_Q"}, {"VAR_P", "VAR_Q"}, {"VAR_HIGH_40"}};
    for (auto& m : masks)
    {
        ShaderKeywordSet set;
        for (const char* k : m)
            if (k != nullptr)
                set.Enable(GetShaderKeywordIndex(k));
        variants->AddVariant(NewSubProgram("!!ARBvp1.0"), set);
    }
    ASSERT_EQ(variants->GetCount(), 5);
    EXPECT_TRUE(variants->IsComplete());
    // A variant scores 1 for each of its keywords that is in the requested set and loses 16 for
    // each one that is not; the highest score wins and the earliest wins a tie. Requested keywords
    // that a variant lacks cost nothing, which is why VAR_R and SHADOWS_SCREEN change no result.
    // For {VAR_Q} the scores are 0, -16, -15, -15 and -16, so the empty mask is chosen.
    const struct
    {
        ShaderKeywordSet keywords;
        int32_t expected;
    } rows[] = {
        {Keywords({"VAR_P"}), 1},                                   // 1 beats 0 and 1 - 16
        {Keywords({}), 0},                                          // only the empty mask scores 0
        {Keywords({"VAR_P", "VAR_Q", "VAR_R"}), 2},                 // 2; the identical later mask loses
        {Keywords({"VAR_Q"}), 0},                                   // {P,Q} lacks P: 1 - 16
        {Keywords({"VAR_HIGH_40", "VAR_P"}), 1},                    // ties at 1: the first wins
        {Keywords({"VAR_HIGH_40"}), 4},                             // the high word counts too
        {Keywords({"SHADOWS_SCREEN", "VAR_P", "VAR_Q"}), 2},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(variants->FindBestVariantIndex(row.keywords), row.expected);
        EXPECT_EQ(variants->FindBestVariant(row.keywords), variants->GetVariant(row.expected));
    }
    // The global set is the default.
    GlobalShaderKeywords = Keywords({"VAR_P"});
    EXPECT_EQ(variants->FindBestVariant(), variants->GetVariant(1));
    // The set is global, so a keyword left on would change the default choice in later tests.
    GlobalShaderKeywords.Reset();
    variants->Release();
}

TEST_F(ProgramVariantsTest, TheCacheHoldsOneSet)
{
    ProgramVariants* variants = new ProgramVariants(2);
    variants->AddVariant(NewSubProgram("a"), Keywords({}));
    variants->AddVariant(NewSubProgram("b"), Keywords({"VAR_P"}));
    // -1 means that nothing is cached yet; 0 would be a real variant.
    EXPECT_EQ(variants->GetCachedIndex(), -1);
    EXPECT_EQ(variants->FindBestVariantIndex(Keywords({"VAR_P"})), 1);
    EXPECT_EQ(variants->GetCachedIndex(), 1);
    EXPECT_EQ(variants->GetCachedKeywords(), Keywords({"VAR_P"}));
    // A different set has to replace the cached pair, index and keywords together.
    EXPECT_EQ(variants->FindBestVariantIndex(Keywords({})), 0);
    EXPECT_EQ(variants->GetCachedKeywords(), Keywords({}));
    EXPECT_EQ(variants->GetCachedIndex(), 0);
    // Going back to the first set must not return the 0 cached in between, which would happen if
    // the index were used without comparing the keywords.
    EXPECT_EQ(variants->FindBestVariantIndex(Keywords({"VAR_P"})), 1);
    EXPECT_EQ(variants->GetCachedKeywords(), Keywords({"VAR_P"}));
    variants->Release();

    // With no variants a lookup gives null and leaves the cache unset.
    ProgramVariants empty(0);
    EXPECT_EQ(empty.FindBestVariant(Keywords({"VAR_P"})), nullptr);
    EXPECT_EQ(empty.GetCachedIndex(), -1);
    EXPECT_FALSE(empty.IsComplete());
}

TEST_F(ProgramVariantsTest, UnusableProgramsAreDroppedUnlessTheDeviceIsTheNullKind)
{
    UseCompilingDevice();
    ProgramVariants* variants = new ProgramVariants(3);
    // A null variant is ignored and does not count as dropped: the list is still complete after
    // the next, good one.
    variants->AddVariant(nullptr, Keywords({}));
    EXPECT_FALSE(variants->HasVariants());
    variants->AddVariant(NewSubProgram("!!ARBvp1.0 good"), Keywords({}));
    // Complete with one variant in a list made for three: what counts is having a variant and
    // having dropped none, not reaching the size given to the constructor.
    EXPECT_TRUE(variants->IsComplete());
    variants->AddVariant(NewSubProgram("!!ARBvp1.0 bad"), Keywords({"VAR_P"}));
    variants->AddVariant(NewSubProgram("!!ARBvp1.0 none"), Keywords({"VAR_Q"}));
    // Both failures are dropped, the unsupported program as well as the missing one. The good
    // variant stays in the list, but the list is no longer complete.
    EXPECT_EQ(variants->GetCount(), 1);
    EXPECT_TRUE(variants->WasVariantDropped());
    EXPECT_FALSE(variants->IsComplete());
    variants->Release();

    // Every variant failed: incomplete and nothing to select.
    ProgramVariants* failed = new ProgramVariants(1);
    failed->AddVariant(NewSubProgram("!!ARBvp1.0 bad"), Keywords({}));
    EXPECT_EQ(failed->FindBestVariant(Keywords({})), nullptr);
    EXPECT_FALSE(failed->IsComplete());
    failed->Release();

    // Back to the null kind, where a variant is kept whatever its text.
    SetGfxDevice(nullptr);
    ProgramVariants* kept = new ProgramVariants(1);
    kept->AddVariant(NewSubProgram("anything"), Keywords({}));
    EXPECT_EQ(kept->GetCount(), 1);
    EXPECT_TRUE(kept->IsComplete());
    kept->Release();
}

TEST_F(ProgramVariantsTest, CreationMessagesAddToTheErrorList)
{
    UseCompilingDevice();
    ShaderErrors errors;
    errors.AddError("earlier", 1, false);
    // Deleted directly because it was never added to a variant list.
    delete new SubProgram("!!ARBvp1.0 good", &errors, nullptr);
    EXPECT_EQ(errors.GetErrors().size(), 1u); // no messages: the list stays
    SubProgram* sub = new SubProgram("!!ARBvp1.0 none", &errors, nullptr);
    // An earlier variant's message stays beside the new one (ordered by line: "earlier" is at 1).
    ASSERT_EQ(errors.GetErrors().size(), 2u);
    EXPECT_EQ(errors.GetErrors().begin()->message, "earlier");
    EXPECT_EQ(std::next(errors.GetErrors().begin())->message, "no program");
    // The object exists even when the device gave no program, so a caller has to check the program
    // and not just the pointer to the object.
    EXPECT_EQ(sub->GetProgram(), nullptr);
    // Shared tables: one table in all four slots; separate ones after a reset.
    EXPECT_FALSE(sub->HasSeparateTables());
    EXPECT_EQ(sub->GetParamTable(3), sub->GetParamTable(0));
    // True asks for a table per slot; until then a change through one slot is seen through all
    // four.
    sub->ResetParamTables(true);
    EXPECT_TRUE(sub->HasSeparateTables());
    EXPECT_NE(sub->GetParamTable(1), sub->GetParamTable(2));
    delete sub;
}

TEST_F(ProgramVariantsTest, StageConversionGroupsByKeywordsAndPrefersCompiledVariants)
{
    UseCompilingDevice();
    GetGraphicsCaps().supportsShadowCompare = false;
    ParsedProgramStage stage;
    // Programs with the same keyword mask are alternatives, and a group needs only one that
    // compiles. Here "good 1" makes up for the failed program before it, so the stage stays
    // complete.
    stage.programs.push_back(ParsedVariant("!!ARBvp1.0 bad", {"VAR_P"}));       // group 0, failed
    stage.programs.push_back(ParsedVariant("!!ARBvp1.0 good 1", {"VAR_P"}));    // group 0, compiled
    stage.programs.push_back(ParsedVariant("!!ARBvp1.0 good 2", {}));           // group 1
    stage.programs.push_back(ParsedVariant("!!ARBvp1.0 good 3", {"SHADOWS_NATIVE"})); // skipped
    stage.programs.push_back(ParsedVariant("!!GLES\n", {"VAR_Q"}));            // not this device's kind
    ShaderErrors errors;
    ProgramVariants* variants = ConvertProgramStage(stage, errors, nullptr);
    // Five programs become two variants: one for the VAR_P group and one for the empty mask, in
    // the order the groups first appear. The other two are filtered out and do not count as
    // failures.
    ASSERT_EQ(variants->GetCount(), 2);
    EXPECT_TRUE(variants->IsComplete());
    EXPECT_EQ(variants->GetKeywords(0), Keywords({"VAR_P"}));
    EXPECT_EQ(variants->GetKeywords(1), Keywords({}));
    // The three are "bad", "good 1" and "good 2".
    EXPECT_EQ(m_Device.created, 3); // the skipped ones never reach the device
    variants->Release();

    // With native shadow maps the SHADOWS_NATIVE variant stays.
    GetGraphicsCaps().supportsShadowCompare = true;
    variants = ConvertProgramStage(stage, errors, nullptr);
    // The same stage now has a third group, for the SHADOWS_NATIVE mask.
    EXPECT_EQ(variants->GetCount(), 3);
    variants->Release();

    // A combination that never compiled makes the stage incomplete.
    ParsedProgramStage broken;
    broken.programs.push_back(ParsedVariant("!!ARBvp1.0 good", {}));
    broken.programs.push_back(ParsedVariant("!!ARBvp1.0 bad", {"VAR_Q"}));
    variants = ConvertProgramStage(broken, errors, nullptr);
    // Unlike VAR_P above, VAR_Q has no second program to fall back on. The good variant is still
    // delivered.
    EXPECT_EQ(variants->GetCount(), 1);
    EXPECT_FALSE(variants->IsComplete());
    variants->Release();

    // All filtered out: an empty list, which is not complete.
    ParsedProgramStage foreign;
    foreign.programs.push_back(ParsedVariant("ps_3_0", {}));
    variants = ConvertProgramStage(foreign, errors, nullptr);
    // The result is an object even when it is empty, so the caller still has to release it.
    EXPECT_EQ(variants->GetCount(), 0);
    EXPECT_FALSE(variants->IsComplete());
    variants->Release();
}

TEST_F(ProgramVariantsTest, ParsedParametersReachTheTableAndBindingsDefaultToThePosition)
{
    std::unique_ptr<ParsedProgram> parsed = ParsedVariant("!!ARBvp1.0", {});
    parsed->AddVectorParam("_Color", kParsedParamFloat, 2, 4);
    parsed->AddMatrixParam("_Matrix", 4, 4);
    parsed->AddTextureParam("_MainTex", 1, 1, 2);
    parsed->AddConstantBuffer("CB", 64);
    // Comes after AddConstantBuffer and so goes into that buffer: the table below counts two value
    // parameters, not three.
    parsed->AddVectorParam("_InBuffer", kParsedParamFloat, 0, 4); // belongs to the buffer
    GpuPropertyNameList usage;
    ShaderErrors errors;
    SubProgram* sub = ConvertProgramVariant(*parsed, errors, &usage);
    ASSERT_NE(sub, nullptr);
    const GpuProgramParamTable& table = sub->GetParams();
    EXPECT_EQ(table.GetValueParams().size(), 2u);
    EXPECT_EQ(table.GetTextureParams().size(), 1u);
    // The vector takes 16 bytes for its four floats and the matrix 68, which is 4 more than its
    // sixteen floats. The texture adds one binding.
    EXPECT_EQ(table.GetValuesSize(), 16 + 68 + (int32_t)sizeof(TexEnvBinding));
    EXPECT_EQ(usage.names.size(), 3u);
    // The parsed program names no channel bindings, so exactly one target is set, the position,
    // and it reads the vertex channel.
    EXPECT_EQ(sub->GetChannels().targetMask, 1u << kVertexTargetVertex);
    EXPECT_EQ(sub->GetChannels().sourceForTarget[kVertexTargetVertex], kVertexChannelVertex);
    delete sub;
}

// Indices and counts come from the text; the device indexes its tables with them.
TEST_F(ProgramVariantsTest, OutOfRangeParametersFailTheVariantAtItsLine)
{
    // The number before the name is an index and the one after it a count or size; either can fail
    // the variant. 3000000000 is above the signed 32-bit maximum of 2147483647 and 100000000000
    // does not fit 32 bits at all, so a plain narrowing would turn them into other indices. 2.9
    // passes as a Float index.
    const struct
    {
        const char* line;
        bool accepted;
    } rows[] = {
        {"Vector 3 [_A]", true},
        {"Vector -1 [_A]", false},
        {"Vector 100000000000 [_A]", false},
        {"Vector 2 [_A] 5", false},
        {"Vector 2 [_A] 0", false},
        {"VectorInt 2 [_A] -3", false},
        {"Float 2.9 [_A]", true},
        {"Matrix 0 [_M] 4", true},
        {"Matrix 0 [_M] 9", false},
        {"Matrix -4 [_M]", false},
        {"SetTexture 40 [_T] 2D", false},
        {"SetTexture 1 [_T] 2D -2", false},
        {"SetTexture 1 [_T] 2D 3", true},
        {"SetBuffer -1 [_B]", false},
        {"SetBuffer 3000000000 [_B]", false},
    };
    for (const auto& row : rows)
    {
        const std::string text = "Shader \"t\" { SubShader { Pass {\nProgram \"vp\" {\nSubProgram \"opengl \" {\n"
                                 "\"!!ARBvp1.0\"\n" +
                                 std::string(row.line) + "\n} } } } }";
        ShaderErrors parseErrors;
        ParsedShader* shader = ParseShaderText(text.data(), text.size(), 4, parseErrors);
        // Parsing succeeds for the bad rows too; the ranges are checked when the stage is
        // converted.
        ASSERT_NE(shader, nullptr) << row.line;
        ParsedPass* pass = static_cast<ParsedPass*>(shader->subShaders[0]->passes[0].get());
        // Slot 1 is the stage that Program "vp" fills.
        ASSERT_TRUE(pass->programs[1] != nullptr) << row.line;
        ShaderErrors errors;
        ProgramVariants* variants = ConvertProgramStage(*pass->programs[1], errors, nullptr);
        EXPECT_EQ(variants->IsComplete(), row.accepted) << row.line;
        EXPECT_EQ(variants->GetCount(), row.accepted ? 1 : 0) << row.line;
        if (!row.accepted)
        {
            ASSERT_EQ(errors.GetErrors().size(), 1u) << row.line;
            EXPECT_EQ(errors.GetErrors().begin()->line, 3) << row.line;
            EXPECT_NE(errors.GetErrors().begin()->message.find("out of range"), std::string::npos);
        }
        variants->Release();
        // The parsed shader owns the pass and the stage used above, so it goes last.
        DestroyParsedShader(shader);
    }
}

TEST_F(ProgramVariantsTest, ParamsHashIsStableAndFollowsValuesKeywordsAndPass)
{
    std::unique_ptr<ParsedProgram> plain = ParsedVariant("!!ARBvp1.0", {});
    plain->AddVectorParam("_HashColor", kParsedParamFloat, 0, 4);
    // Reads a different property from the plain variant, so the hash shows which of the two was
    // chosen.
    std::unique_ptr<ParsedProgram> keyed = ParsedVariant("!!ARBvp1.0", {"VAR_P"});
    keyed->AddVectorParam("_HashOther", kParsedParamFloat, 0, 4);
    ParsedProgramStage stage;
    stage.programs.push_back(std::move(plain));
    stage.programs.push_back(std::move(keyed));
    ShaderErrors errors;
    // Only slot 1 is filled; the hash has to skip the null stages.
    ProgramVariants* stages[kProgramStageCount] = {};
    stages[1] = ConvertProgramStage(stage, errors, nullptr);
    PropertySheet* sheet = PropertySheet::Create();
    sheet->SetVectorProp(PropertyID("_HashColor"), 1, 2, 3, 4);
    sheet->SetVectorProp(PropertyID("_HashOther"), 5, 6, 7, 8);

    const uint32_t base = ComputeProgramParamsHash(7, stages, Keywords({}), sheet);
    EXPECT_EQ(ComputeProgramParamsHash(7, stages, Keywords({}), sheet), base);
    // The buffer is the pass, the set and the values: the hash is MurmurHash2A over exactly that.
    const uint32_t expectedWords[7] = {7, 0, 0, 0x3f800000u, 0x40000000u, 0x40400000u, 0x40800000u};
    // The seven words are the pass number 7, two words for the empty keyword set, and the floats
    // 1, 2, 3 and 4 as bits (0x3f800000 is 1.0f). The values of _HashOther are not among them,
    // because the empty set selects the plain variant. Adding a field or changing the order or the
    // seed breaks this check.
    EXPECT_EQ(base, MurmurHash2A(expectedWords, sizeof(expectedWords), 0x9747B28Cu));
    EXPECT_NE(ComputeProgramParamsHash(8, stages, Keywords({}), sheet), base);
    // VAR_P changes the keyword words and also selects the other variant, whose values are 5 to 8.
    EXPECT_NE(ComputeProgramParamsHash(7, stages, Keywords({"VAR_P"}), sheet), base);
    sheet->SetVectorProp(PropertyID("_HashOther"), 5, 6, 7, 9); // not read by the plain variant
    EXPECT_EQ(ComputeProgramParamsHash(7, stages, Keywords({}), sheet), base);
    // The plain variant does read this property, so changing one component is enough to change the
    // hash.
    sheet->SetVectorProp(PropertyID("_HashColor"), 1, 2, 3, 5);
    EXPECT_NE(ComputeProgramParamsHash(7, stages, Keywords({}), sheet), base);
    sheet->Release();
    stages[1]->Release();
}
