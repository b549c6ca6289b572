// Program kinds, built-in names, parameter tables and the program text patches.
#include "Gfx/GLPrograms/GLProgramsTestSupport.h"

#include <cstring>

#include "Runtime/Gfx/GL/GLPrograms.h"
#include "Runtime/Gfx/GpuProgram.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"

namespace
{
// Checks program creation, parameter tables and text patches against results worked out by hand.
// Texts go to the shared device or to free functions that edit a string in place and return
// whether they could patch it. Parameter tables are filled by Add calls, put in name ID order, and
// then gathered into one packed byte buffer, which a test walks with the same sizes. Registered
// names, the global property sheet and the device's built-in values are shared between tests, so
// names made up for a test carry their own prefix.
struct CreateCase
{
    const char* text;
    int kind;                 // expected program kind, -1 for null
    const char* errorMessage; // expected creation error, null for none
};

TEST(GpuProgramKinds, CreateGpuProgramByPrefix)
{
    // There are three outcomes: an ARB prefix, with or without "3.0-" before it, gives a program;
    // a language this device does not run gives null silently; anything else gives null and an
    // error. That error quotes at most ten characters, so "abcd" appears whole and "hello world, a
    // long text" as "hello worl".
    const CreateCase cases[] = {
        {"!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n", kGpuProgramArbVertex, nullptr},
        {"3.0-!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n", kGpuProgramArbFragment, nullptr},
        {"!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n", kGpuProgramArbFragment, nullptr},
        {"!!GLES\nvoid main(){}", -1, nullptr},
        {"!!GLES3\nvoid main(){}", -1, nullptr},
        {"vs_2_0\ndcl_position v0", -1, nullptr},
        {"agal_ps", -1, nullptr},
        {"", -1, "Empty program string"},
        {"abcd", -1, "Unrecognized program string: abcd ..."},
        {"hello world, a long text", -1, "Unrecognized program string: hello worl ..."},
    };
    LogCapture log(LogCapture::kQuietConsole);
    for (const CreateCase& c : cases)
    {
        // A fresh result for each text, so that the error count checked below belongs to this text
        // alone.
        GpuProgramCreationResult result;
        std::unique_ptr<GpuProgram> program(TestGLDevice().CreateGpuProgram(c.text, result));
        SCOPED_TRACE(c.text);
        if (c.kind == -1)
            EXPECT_EQ(program, nullptr);
        else
        {
            ASSERT_NE(program, nullptr);
            EXPECT_EQ(program->GetKind(), c.kind);
        }
        if (c.errorMessage != nullptr)
        {
            ASSERT_TRUE(result.HasErrors());
            ASSERT_EQ(result.GetErrors().GetErrors().size(), 1u);
            EXPECT_EQ(result.GetErrors().GetErrors().begin()->message, c.errorMessage);
            // The failure concerns the text as a whole, so there is no line to name and -1 stands
            // in its place.
            EXPECT_EQ(result.GetErrors().GetErrors().begin()->line, -1);
        }
        else
            EXPECT_FALSE(result.HasErrors());
    }
    // These two are checked by what they write to the log, which the table has no column for. The
    // capture made before the loop must therefore still be alive here.
    GpuProgramCreationResult result;
    EXPECT_EQ(TestGLDevice().CreateGpuProgram("!!ATIfs1.0\n", result), nullptr);
    EXPECT_TRUE(log.Contains("@TODO: found ATIfs1.0 shader; those are not supported anymore"));
    EXPECT_EQ(TestGLDevice().CreateGpuProgram("!!error", result), nullptr);
    EXPECT_TRUE(log.Contains("Shader had programs with errors, disabling subshader"));
}

TEST(GpuProgramKinds, OnlyKnownLanguagesAreSupported)
{
    LogCapture log(LogCapture::kQuietConsole);
    // Only the start of the text decides: "!!ARBvp1.0\n" has no body and still counts as
    // supported. A true answer says nothing about whether the program would compile.
    const struct
    {
        const char* text;
        bool supported;
    } cases[] = {{"!!ARBvp1.0\n", true}, {"3.0-!!ARBvp1.0", true}, {"!!ARBfp1.0", true},
                 {"3.0-!!ARBfp1.0", true}, {"!!GLSL\n", true}, {"!!GLES\n", false},
                 {"!!GLES3\n", false}, {"!!ATIfs1.0", false}, {"ps_3_0", false},
                 {"sce_fp_rsx", false}, {"unknown language", false}, {"", false}, {"!!error", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsGpuProgramSourceSupported(c.text), c.supported) << c.text;
    EXPECT_FALSE(IsGpuProgramSourceSupported(nullptr));

    // A sub-program in an unknown language has no program, so nothing can use it.
    ShaderLang::SubProgram* sub = new ShaderLang::SubProgram(TestGLDevice(), "XYZ", nullptr, nullptr);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetProgram(), nullptr);
    // Made with new but released through the device it was built for, so the test must not delete
    // it as well.
    TestGLDevice().DestroySubProgram(sub);
}

// The top two bits of a built-in ID give its kind: 0x40000000 for vectors, 0x80000000 for
// matrices, 0xC0000000 for textures. The low bits are an index within that kind, which is why
// kavra_RandomRotation16 is texture 13 while its _TexelSize is vector 100.
TEST(ShaderPropertyNames, BuiltinsHaveFixedIDs)
{
    // IDs are signed, and those with the top bit set are negative. The cast lets them be compared
    // with the unsigned constants.
    EXPECT_EQ((uint32_t)RegisterShaderPropertyName("kavra_FogColor"), 0x40000000u | 76);
    EXPECT_EQ((uint32_t)RegisterShaderPropertyName("kavra_LightColor0"), 0x40000000u | 0);
    EXPECT_EQ((uint32_t)RegisterShaderPropertyName("glstate_light2_spotDirection"), 0x40000000u | 18);
    EXPECT_EQ((uint32_t)RegisterShaderPropertyName("kavra_RandomRotation16_TexelSize"), 0x40000000u | 100);
    EXPECT_EQ((uint32_t)RegisterShaderPropertyName("kavra_World2Shadow"), 0x80000000u | 5);
    // The shadow matrices take consecutive indices: 5 for the first, so 5 + 3 = 8 for this one.
    EXPECT_EQ((uint32_t)RegisterShaderPropertyName("kavra_World2Shadow3"), 0x80000000u | 8);
    EXPECT_EQ((uint32_t)RegisterShaderPropertyName("_LightMatrix0"), 0x80000000u | 14);
    EXPECT_EQ((uint32_t)RegisterShaderPropertyName("white"), 0xC0000000u | 0);
    EXPECT_EQ((uint32_t)RegisterShaderPropertyName("kavra_RandomRotation16"), 0xC0000000u | 13);
    EXPECT_STREQ(GetShaderPropertyNameText(RegisterShaderPropertyName("_Time")), "_Time");
    const int32_t a = RegisterShaderPropertyName("_MyOwnColor");
    EXPECT_FALSE(IsBuiltinShaderProperty(a));
    // Registering a name again must return the same ID, since tables and sheets meet only through
    // these numbers.
    EXPECT_EQ(RegisterShaderPropertyName("_MyOwnColor"), a);
    EXPECT_STREQ(GetShaderPropertyNameText(a), "_MyOwnColor");
}

TEST(GpuProgramParamTable, BuiltinBindingsAndSizes)
{
    GpuProgramParamTable table;
    GpuPropertyNameList list;
    // This matrix and kavra_Scale go into bindings of their own and not into the value list. They
    // therefore add nothing to the gathered size, which is still 0 after both.
    table.AddMatrixParam(4, "_Object2World", 4, 4, &list);
    EXPECT_EQ(table.GetInstanceMatrix(2).index, 4);
    EXPECT_TRUE(table.GetValueParams().empty());
    table.AddVectorParam(9, 0, 4, "kavra_Scale", &list);
    EXPECT_EQ(table.GetScaleBinding().index, 9);
    EXPECT_EQ(table.GetScaleBinding().dimension, 4);
    EXPECT_EQ(table.GetValuesSize(), 0);

    table.AddVectorParam(0, 0, 4, "_TableColor", &list);
    table.AddVectorParam(1, 0, 4, "_TableColor", &list); // the list keeps one entry
    table.AddVectorParam(2, 0, 4, "_Time", &list);       // built-in: not in the list
    table.AddMatrixParam(3, "_TableMatrix", 4, 4, &list);
    table.AddTextureParam(0, 0, "_TableTex", 2, &list);
    table.AddBufferParam(0, "_TableBuffer", &list);
    // Three vectors of 16 bytes, a matrix of 68 (a 4-byte count and 16 floats), 80 for the texture
    // and 4 for the buffer: 200 in all. The table counts _TableColor twice because each binding
    // needs its own copy.
    EXPECT_EQ(table.GetValuesSize(), 16 * 3 + 68 + 80 + 4);
    ASSERT_EQ(list.names.size(), 4u);
    EXPECT_TRUE(std::is_sorted(list.names.begin(), list.names.end()));
    // The list counts each name once and leaves built-ins out: 168 bytes, which is 32 less than
    // the table for the second _TableColor and _Time.
    EXPECT_EQ(list.byteCount, 16 + 68 + 80 + 4);
}

TEST(GpuProgramParamTable, MakeReadySortsByNameID)
{
    const int32_t first = RegisterShaderPropertyName("_SortFirst");
    const int32_t second = RegisterShaderPropertyName("_SortSecond");
    // The test rests on IDs growing in the order of registration. That holds only while no other
    // code registers _SortSecond before _SortFirst.
    ASSERT_LT(first, second);
    GpuProgramParamTable table;
    // The name with the higher ID goes in first, so the order checked below can only come from
    // MakeReady().
    table.AddVectorParam(7, 0, 4, "_SortSecond", nullptr);
    table.AddVectorParam(3, 0, 2, "_SortFirst", nullptr);
    EXPECT_EQ(table.GetState(), GpuProgramParamTable::kStateChanged);
    table.MakeReady();
    EXPECT_EQ(table.GetState(), GpuProgramParamTable::kStateReady);
    ASSERT_EQ(table.GetValueParams().size(), 2u);
    EXPECT_EQ(table.GetValueParams()[0].name, first);
    EXPECT_EQ(table.GetValueParams()[1].name, second);
    ASSERT_NE(table.FindValueParam(first), nullptr);
    // Sorting has to move whole records: index 3 must stay with _SortFirst and 7 with _SortSecond,
    // or values would reach the wrong registers.
    EXPECT_EQ(table.FindValueParam(first)->index, 3);
    ASSERT_NE(table.FindValueParam(second), nullptr);
    EXPECT_EQ(table.FindValueParam(second)->index, 7);
    EXPECT_EQ(table.FindValueParam(RegisterShaderPropertyName("_SortAbsent")), nullptr);
}

TEST(GpuProgramParamTable, GatherValuesLayoutSourcesAndPatches)
{
    ShaderLang::PropertySheet sheet;
    const int32_t color = RegisterShaderPropertyName("_GatherColor");
    const int32_t scalar = RegisterShaderPropertyName("_GatherScalar");
    const int32_t globalVec = RegisterShaderPropertyName("_GatherGlobal");
    const int32_t matrix = RegisterShaderPropertyName("_GatherMatrix");
    const int32_t tex = RegisterShaderPropertyName("_GatherTex");
    int32_t absentSource = 0;
    // A name the sheet lacks still yields an entry that can be read, with texture ID 0. Only the
    // source returned through the last argument tells it from a real one.
    EXPECT_EQ(sheet.GetTexEnvProp(tex, 2, absentSource)->GetTextureID(), 0u);
    EXPECT_EQ(absentSource, ShaderLang::kValueSourceDefault);
    const float c[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    SetSheetVector(sheet, color, c);
    sheet.SetFloatProp(scalar, 5);
    const float g[4] = {9, 9, 9, 9};
    SetSheetVector(ShaderLang::GetGlobalPropertySheet(), globalVec, g);
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = (float)i;
    sheet.SetFloatArray(matrix, 16, m);
    TestGLDevice().GetBuiltinParamValues().vectors[63] = Vector4f(1, 2, 3, 4); // _Time

    GpuProgramParamTable table;
    table.AddVectorParam(0, 0, 4, "_GatherColor", nullptr);
    table.AddVectorParam(1, 0, 1, "_GatherScalar", nullptr);
    table.AddVectorParam(2, 0, 4, "_GatherGlobal", nullptr);
    table.AddVectorParam(3, 0, 4, "_Time", nullptr);
    table.AddVectorParam(4, 0, 4, "_GatherAbsent", nullptr);
    table.AddMatrixParam(5, "_GatherMatrix", 4, 4, nullptr);
    table.AddTextureParam(0, 0, "_GatherTex", 2, nullptr);
    // Five vectors (80), one matrix (68) and one texture (80) make 228 bytes. The 16 extra bytes
    // hold 0xCD as a guard, and the first of them is checked after gathering.
    std::vector<uint8_t> buffer(table.GetValuesSize() + 16, 0xCD);
    GpuParamPatchLists patches;
    bool failed = false;
    // A missing texture sets failed but does not stop the gathering. The returned end must still
    // match the full size, because readers find each value by adding up the sizes before it.
    uint8_t* end = table.GatherValues(&sheet, buffer.data(), buffer.data(), &patches, failed);
    ASSERT_EQ(end - buffer.data(), table.GetValuesSize());
    EXPECT_EQ(buffer[table.GetValuesSize()], 0xCD);
    EXPECT_TRUE(failed); // the texture is absent everywhere

    // Walk in table order (sorted by name ID) and check each value by its name.
    const uint8_t* p = buffer.data();
    for (const GpuValueParam& param : table.GetValueParams())
    {
        if (param.name == matrix)
        {
            int32_t count;
            // A matrix is stored as its float count followed by the floats, so the walk moves on
            // by 4 + 64 = 68 bytes, against 16 for a vector.
            memcpy(&count, p, 4);
            EXPECT_EQ(count, 16);
            EXPECT_EQ(0, memcmp(p + 4, m, 64));
            p += 68;
            continue;
        }
        float v[4];
        memcpy(v, p, 16);
        p += 16;
        if (param.name == color)
            EXPECT_EQ(0, memcmp(v, c, 16));
        else if (param.name == scalar)
            EXPECT_TRUE(v[0] == 5 && v[1] == 0 && v[2] == 0 && v[3] == 0);
        else if (param.name == globalVec)
            EXPECT_EQ(v[0], 9);
        else if (IsBuiltinShaderProperty(param.name))
            EXPECT_TRUE(v[0] == 1 && v[1] == 2 && v[2] == 3 && v[3] == 4);
        else
            EXPECT_TRUE(v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0);
    }
    TexEnvBinding binding;
    // Textures follow the values, so the walk has to have consumed exactly every value for p to
    // point at the binding here.
    memcpy(&binding, p, sizeof(binding));
    EXPECT_EQ(binding.textureID, 0u);
    // Values not from the sheet itself are recorded for refreshing: the global, the built-in and the
    // absent vector (null source), and the texture.
    ASSERT_EQ(patches.lists[kPatchVector].size(), 3u);
    int nullSources = 0;
    for (const GpuParamPatch& patch : patches.lists[kPatchVector])
        nullSources += patch.source == nullptr ? 1 : 0;
    EXPECT_EQ(nullSources, 1);
    EXPECT_EQ(patches.lists[kPatchTexture].size(), 1u);
    // The matrix and the scalar were found in the sheet itself and need no refreshing, so neither
    // is recorded.
    EXPECT_TRUE(patches.lists[kPatchMatrix].empty());
    EXPECT_TRUE(patches.lists[kPatchScalar].empty());

    // A recorded matrix entry is sized as it is gathered, so the buffer never overflows.
    GpuProgramParamTable rebuilt;
    rebuilt.AddValueParamRecord(GpuValueParam{matrix, 0, 1, 0, 4, 4});
    rebuilt.AddValueParamRecord(GpuValueParam{color, 4, 1, 0, 1, 4});
    // No slack this time: 68 bytes for the matrix and 16 for the colour, 84 in all. Were the
    // matrix record sized like a vector, gathering would run 52 bytes past the end.
    std::vector<uint8_t> small(rebuilt.GetValuesSize());
    failed = false;
    EXPECT_EQ(rebuilt.GatherValues(&sheet, small.data(), small.data(), nullptr, failed) - small.data(),
              rebuilt.GetValuesSize());
    ShaderLang::CleanupShaderLang();
}

TEST(ProgramTextPatches, ArbFog)
{
    std::string fp = "!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n";
    // The option goes straight after the header line, because ARB programs take OPTION lines only
    // before their other statements.
    ASSERT_TRUE(PatchArbFragmentFog(fp, kFogExp2));
    EXPECT_EQ(fp, "!!ARBfp1.0\nOPTION ARB_fog_exp2;\nMOV result.color, fragment.color;\nEND\n");
    EXPECT_FALSE(PatchArbFragmentFog(fp, kFogLinear)); // already has a fog option
    std::string noHeader = "MOV result.color, fragment.color;";
    EXPECT_FALSE(PatchArbFragmentFog(noHeader, kFogLinear));
    // Nothing follows the header line here, so there is no program body to put the option in front
    // of.
    std::string endsEarly = "!!ARBfp1.0\r\n";
    EXPECT_FALSE(PatchArbFragmentFog(endsEarly, kFogLinear));

    std::string vp = "!!ARBvp1.0\nTEMP r0;\nMOV result.position, r0;\nEND\n";
    // The fog coordinate is the depth of the position, so the added line reads .z of the register
    // that was moved to the position.
    ASSERT_TRUE(PatchArbVertexFog(vp));
    EXPECT_EQ(vp, "!!ARBvp1.0\nTEMP r0;\nMOV result.position, r0;\nMOV result.fogcoord, r0.z;\nEND\n");
    // Here only the z component is written, by a computation and not a move. The patch repeats
    // that instruction with the fog coordinate as its target; the old line keeps its "\r\n" while
    // the new one ends in "\n".
    std::string vpz = "!!ARBvp1.0\nDP4 result.position.z, m, v;\r\nEND\n";
    ASSERT_TRUE(PatchArbVertexFog(vpz));
    EXPECT_EQ(vpz, "!!ARBvp1.0\nDP4 result.position.z, m, v;\r\nDP4 result.fogcoord, m, v;\nEND\n");
    // A line without its ";" loses nothing of what it says.
    std::string noSemicolon = "!!ARBvp1.0\nMOV result.position, r0 \nEND";
    ASSERT_TRUE(PatchArbVertexFog(noSemicolon));
    EXPECT_EQ(noSemicolon, "!!ARBvp1.0\nMOV result.position, r0 \nMOV result.fogcoord, r0.z;\nEND");
    // A program that already writes its fog coordinate is left to do so, since a second write
    // would replace its value.
    std::string own = "!!ARBvp1.0\nMOV result.fogcoord, r0.z;\nMOV result.position, r0;\nEND\n";
    EXPECT_FALSE(PatchArbVertexFog(own));
}

TEST(ProgramTextPatches, GlslFog)
{
    const std::string v150 = "#ifdef VERTEX\n#version 150\nvoid main() {\n gl_Position = ftransform();\n}\n#endif\n"
                             "#ifdef FRAGMENT\n#version 150\nvoid main() {\n gl_FragColor = vec4(1.0);\n}\n#endif\n";
    std::string text = v150;
    ASSERT_TRUE(PatchGlslFog(text, kFogLinear));
    // The declarations come after #version because GLSL allows only comments and blanks before
    // that line. Version 150 also decides on out and in where older texts get varying.
    EXPECT_NE(text.find("#version 150\nuniform vec4 _kavra_FogColor; uniform vec4 _kavra_FogParams;\nout float _kavra_FogVar;\nvoid main"),
              std::string::npos);
    EXPECT_NE(text.find("in float _kavra_FogVar;"), std::string::npos);
    // The depth has to be copied after the assignment, since gl_Position has no defined value
    // before it.
    EXPECT_NE(text.find("gl_Position = ftransform();\n_kavra_FogVar = gl_Position.z;\n"), std::string::npos);
    // The factor is 1 for no fog and 0 for full fog. With z = -0.01 and w = 1, a depth of 50 gives
    // 0.5, an even mix of the fog colour and the shader's own.
    EXPECT_NE(text.find("gl_FragColor = vec4(1.0);\n  float _patchFog = clamp (_kavra_FogParams.z * _kavra_FogVar + "
                        "_kavra_FogParams.w, 0.0, 1.0);\n  gl_FragColor.rgb = mix (_kavra_FogColor.rgb, "
                        "gl_FragColor.rgb, _patchFog);\n"),
              std::string::npos);

    // With no #version line the text counts as old GLSL. It writes both gl_FragColor and
    // gl_FragData[0], and the fog must reach the latter too.
    std::string old = "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n#endif\n#ifdef FRAGMENT\n"
                      "void main() { gl_FragColor = vec4(1.0); gl_FragData[0] = vec4(0.5); }\n#endif\n";
    ASSERT_TRUE(PatchGlslFog(old, kFogExp));
    EXPECT_NE(old.find("varying float _kavra_FogVar;"), std::string::npos);
    EXPECT_EQ(old.find("out float"), std::string::npos);
    EXPECT_NE(old.find("gl_FragData[0].rgb = mix (_kavra_FogColor.rgb, gl_FragData[0].rgb, _patchFog);"),
              std::string::npos);

    std::string noVertex = "void main() {}";
    EXPECT_FALSE(PatchGlslFog(noVertex, kFogLinear));
    // Blank lines before the "#" and spaces after it are skipped, and reading stops at the end of
    // the number, so "core" does no harm.
    EXPECT_EQ(GetGlslVersion("  \n# version  330 core", 0), 330);
    EXPECT_EQ(GetGlslVersion("#define A", 0), 0);
    // The replacement contains the searched text, so the search has to go on behind what was
    // inserted. Starting again at the same place would find the new X each time and never end.
    std::string replaced = "aXbXc";
    ReplaceAll(replaced, "X", "XX");
    EXPECT_EQ(replaced, "aXXbXXc");
}

TEST(ProgramTextPatches, StageSourceKeepsVersionFirst)
{
    int offset = 0;
    const std::string plain = "\nvarying vec4 c;\n";
    EXPECT_EQ(MakeGlslStageSource(plain, "#define VERTEX\n", offset), "#define VERTEX\n\nvarying vec4 c;\n");
    // The offset is the number of lines put in front of the text: one for the define here, two
    // when a #version line is moved up as well.
    EXPECT_EQ(offset, 1);
    const std::string versioned = "\n#ifdef VERTEX\n#version 120\nvoid main(){}\n#endif\n#ifdef FRAGMENT\n#version 120\n#endif\n";
    const std::string stage = MakeGlslStageSource(versioned, "#define FRAGMENT\n", offset);
    EXPECT_EQ(stage.compare(0, 13, "#version 120\n"), 0) << stage;
    EXPECT_EQ(stage.compare(13, 17, "#define FRAGMENT\n"), 0) << stage;
    // The #version lines of both stages are taken out of the text, because a second one after
    // other code would not compile.
    EXPECT_EQ(stage.find("#version", 1), std::string::npos);
    EXPECT_EQ(offset, 2);
    // Every line of the text keeps its position after the two added lines.
    EXPECT_EQ(stage.substr(30), "\n#ifdef VERTEX\n\nvoid main(){}\n#endif\n#ifdef FRAGMENT\n\n#endif\n");
}

TEST(ProgramTextPatches, DriverMessageLineAndColumn)
{
    const struct
    {
        const char* log;
        int stage;
        int offset;
        int line;
        int column;
    } cases[] = {
        {"0:3(1): error: syntax error, unexpected NEW_IDENTIFIER", 1, 0, 3, 1},
        {"0:12(25): error: `x' undeclared", 0, 2, 10, 25},
        {"0(7) : error C0000: syntax error", 0, 0, 7, -1},
        {"ERROR: 0:5: 'x' : undeclared identifier", 1, 0, 0, -1},
        {"0:3(1): error: in link", 2, 0, 0, -1},
        {"0:99999999999(1): error", 0, 0, 1, -1}, // out of range: the plain form reads the "(1)"
    };
    const char* const prefixes[3] = {"GLSL Error in Vertex Shader: ", "GLSL Error in Fragment Shader: ",
                                     "GLSL Error while linking: "};
    for (const auto& c : cases)
    {
        ShaderLang::ShaderErrors errors;
        ReportGlslError(c.log, c.stage, errors, c.offset);
        ASSERT_EQ(errors.GetErrors().size(), 1u);
        const ShaderLang::ShaderError& e = *errors.GetErrors().begin();
        // The driver's text is kept word for word behind the prefix. Only the line field is
        // corrected by the offset, so the second case still says 12 in its message while its line
        // is 10.
        EXPECT_EQ(e.message, std::string(prefixes[c.stage]) + c.log);
        EXPECT_EQ(e.line, c.line) << c.log;
        EXPECT_EQ(e.column, c.column) << c.log;
    }
}
} // namespace
