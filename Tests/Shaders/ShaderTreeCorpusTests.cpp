// Small shader texts, one or a few grammar rules each, against hand-written dumps of the tree the
// parser builds from them (state fields print only where they differ from the root state).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"
#include "Support/ShaderTreeDump.h"

namespace
{
// Parses small shader texts and compares a text dump of the resulting tree, together with the
// reported errors, with hand-written expectations. Parse covers the whole life of a tree and
// returns plain strings, so no test handles tree memory. Tables of valid texts go through
// ExpectDumps, which also demands an empty error list. Tests that expect errors, or that choose a
// graphics interface kind, call Parse themselves. The dump is compared character by character, so
// a change in its layout affects every expectation here.
enum { kOpenGL = 0 };

// Holds copies only, so a result stays valid after its tree is destroyed and two results can be
// compared.
struct Parsed
{
    // Tells whether a tree came back, not whether the text was free of errors: a duplicate program
    // gives true together with an error entry.
    bool ok = false;
    std::string dump;
    std::vector<std::string> errors; // "line: message" plus " (warning)"
};

// The kind decides which sub-programs the parser keeps; the default is the OpenGL one.
Parsed Parse(const std::string& text, int32_t kind = kOpenGL)
{
    Parsed result;
    ShaderLang::ShaderErrors errors;
    ShaderLang::ParsedShader* shader = ShaderLang::ParseShaderText(text.data(), text.size(), kind, errors);
    result.ok = shader != nullptr;
    // A rejected text has no tree and leaves the dump empty.
    if (shader != nullptr)
        result.dump = DumpParsedShader(*shader, &GetShaderTagName);
    // Runs for a null result too, so both outcomes take the same path. The dump must be made
    // before this call.
    ShaderLang::DestroyParsedShader(shader);
    // The messages belong to the errors object and not to the tree, so they can still be read
    // here. An entry looks like "3: Parse error: syntax error".
    for (const ShaderLang::ShaderError& e : errors.GetErrors())
        result.errors.push_back(std::to_string(e.line) + ": " + e.message + (e.warning ? " (warning)" : ""));
    return result;
}

// One text with its expected dump. The name is printed on failure, since the texts themselves are
// long.
struct Case
{
    const char* name;
    const char* text;
    const char* dump;
};

// Runs a table of texts that must parse without complaint. The checks are EXPECTs, so one bad
// entry does not hide the ones after it.
void ExpectDumps(const Case* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        const Parsed parsed = Parse(c.text);
        EXPECT_TRUE(parsed.ok) << c.name;
        // Warnings are in this list as well, so a text that merely warns fails here.
        EXPECT_EQ(parsed.errors, std::vector<std::string>()) << c.name;
        EXPECT_EQ(parsed.dump, c.dump) << c.name;
    }
}
} // namespace

// Rules of the shader level: name, properties, sub-shader list, fallback, dependency, custom editor.
TEST(ShaderTreeCorpus, ShaderLevel)
{
    // Fallback and custom editor hold one value, and the last one written wins: "Diffuse" gives
    // way to "VertexLit". Dependencies accumulate in the order written. The dump prints these
    // before the sub-shaders wherever they stand in the text, and a fallback inside a category
    // still belongs to the whole shader.
    const Case cases[] = {
        {"one empty pass", "Shader \"A\" { SubShader { Pass { } } }", "shader \"A\"\nsubshader\n  pass\n"},
        {"no sub-shaders at all", "Shader \"A\" { }", "shader \"A\"\n"},
        {"empty properties block", "Shader \"A\" { Properties { } SubShader { Pass { } } }",
         "shader \"A\"\nsubshader\n  pass\n"},
        {"keywords in any case", "shader \"a b\" { subSHADER { pASS { } } SUBSHADER { PASS {} PASS {} } }",
         "shader \"a b\"\nsubshader\n  pass\nsubshader\n  pass\n  pass\n"},
        {"the last fallback and editor win, the number is ignored",
         "Shader \"F\" { SubShader { Pass { } } Fallback \"Diffuse\", 1 CustomEditor \"Ed1\"\n"
         "CustomEditor \"Ed2\" Dependency \"BaseShader\" = \"Other/Base\" Fallback \"VertexLit\"\n"
         "Dependency \"B\" = \"C\" }",
         "shader \"F\"\nfallback \"VertexLit\"\ncustomeditor \"Ed2\"\ndependency \"BaseShader\" = \"Other/Base\"\n"
         "dependency \"B\" = \"C\"\nsubshader\n  pass\n"},
        {"fallback off", "Shader \"F\" { SubShader { Pass { } } Fallback Off }",
         "shader \"F\"\nfallback off\nsubshader\n  pass\n"},
        {"fallback and editor inside a category",
         "Shader \"F\" { Category { Fallback \"X\" CustomEditor \"E\" SubShader { Pass { } } } }",
         "shader \"F\"\nfallback \"X\"\ncustomeditor \"E\"\nsubshader\n  pass\n"},
    };
    // The count comes from the array itself, which works only while cases is an array in this
    // scope and not a pointer.
    ExpectDumps(cases, sizeof(cases) / sizeof(cases[0]));
}

// Every declaration form; attributes sorted into flags; texture option blocks.
TEST(ShaderTreeCorpus, PropertyDeclarations)
{
    // The value's form matters as well as the declared type: a Float with four components is
    // dumped as a vector, and an Int as a float. A colour with three components gets 1 as its
    // fourth. A default outside its range is kept, so _Cut stays 7 with a range of 2 to 5.
    const Case cases[] = {
        {"every kind",
         "Shader \"Props\" {\n"
         "Properties {\n"
         "  _Color (\"Main Color\", Color) = (1,0.5,0.25,1)\n"
         "  _Tint (\"Tint\", Color) = (1,1,1)\n"
         "  _Dir (\"Dir\", Vector) = (0,1,0,0)\n"
         "  _FV (\"Float vec\", Float) = (1,2,3,4)\n"
         "  _Shininess (\"Shininess\", Range (0.01, 1)) = 0.078125\n"
         "  _Cut (\"Cut\", Range(2,5)) = 7\n"
         "  _I (\"Int\", Int) = 3\n"
         "  _Neg (\"Negative\", Float) = -.5\n"
         "  [HideInInspector] [Toggle] _F (\"F\", Float) = 0.5\n"
         "  [perrendererdata] _MainTex (\"Base (RGB)\", 2D) = \"white\" {}\n"
         "  _Cube (\"Cube\", Cube) = \"\" { TexGen CubeReflect }\n"
         "  _BumpMap (\"Bump\", 2D) = \"bump\" { Matrix [_BumpMatrix] LightmapMode }\n"
         "  _Rect (\"Rect\", RECT) = \"black\" { 3D }\n"
         "  _Vol (\"Volume\", 3D) = \"gray\"\n"
         "}\n"
         "SubShader { Pass { } }\n"
         "}\n",
         "shader \"Props\"\n"
         "property _Color \"Main Color\" color (1, 0.5, 0.25, 1)\n"
         "property _Tint \"Tint\" color (1, 1, 1, 1)\n"
         "property _Dir \"Dir\" vector (0, 1, 0, 0)\n"
         "property _FV \"Float vec\" vector (1, 2, 3, 4)\n"
         "property _Shininess \"Shininess\" range 0.078125 in 0.01 1\n"
         "property _Cut \"Cut\" range 7 in 2 5\n"
         "property _I \"Int\" float 3\n"
         "property _Neg \"Negative\" float -0.5\n"
         "property _F \"F\" float 0.5 [Toggle] flags 1\n"
         "property _MainTex \"Base (RGB)\" texture 2 \"white\" flags 2\n"
         "property _Cube \"Cube\" texture 4 \"\" texgen 4\n"
         "property _BumpMap \"Bump\" texture 2 \"bump\" matrix [_BumpMatrix]\n"
         "property _Rect \"Rect\" texture 2 \"black\"\n"
         "property _Vol \"Volume\" texture 3 \"gray\"\n"
         "subshader\n"
         "  pass\n"},
        {"both flags and kept attributes in order",
         "Shader \"P\" { Properties { [A] [hideininspector] [B(1, 2.5)] [PERRENDERERDATA] [A] _X (\"X\", Float) = 1 }\n"
         "SubShader { Pass { } } }",
         "shader \"P\"\nproperty _X \"X\" float 1 [A] [B(1, 2.5)] [A] flags 3\nsubshader\n  pass\n"},
    };
    // HideInInspector adds 1 and PerRendererData adds 2 to the flags, in any letter case, and
    // neither stays in the attribute list; together they give 3. Other attributes are kept in
    // order, repeats and arguments included. RECT gives the same texture type as 2D, and the
    // LightmapMode and 3D option words leave nothing in the dump.
    ExpectDumps(cases, sizeof(cases) / sizeof(cases[0]));
}

// Every state command of a pass, each field set to something other than its default.
TEST(ShaderTreeCorpus, StateCommands)
{
    // Pass names are stored in upper case, and the LOD 300.9 is cut to 300. Offset gives the
    // factor first and the units second. A single blend pair or operation also fills the alpha
    // fields, as the second text shows with _Src, _Dst and _Op. The channel masks have one bit for
    // each target and source: targets 1, 3, 5 and 16 give 0x0001002A, and sources 0, 1, 3 and 5
    // give 0x0000002B.
    const Case cases[] = {
        {"all commands",
         "Shader \"S\" { SubShader { Pass {\n"
         " Name \"base\"\n"
         " ZTest Greater ZWrite Off Cull Front\n"
         " AlphaTest GEqual [_Cutoff]\n"
         " Offset -1, [_Units]\n"
         " Lighting On SeparateSpecular On\n"
         " AlphaToMask On\n"
         " Blend SrcAlpha OneMinusSrcAlpha, DstColor One\n"
         " BlendOp RevSub, Max\n"
         " ColorMask RGB\n"
         " Color (1, 0, 0)\n"
         " ColorMaterial AmbientAndDiffuse\n"
         " Material { Diffuse (1,1,1,1) Ambient [_Amb] Specular (0.5,0.5,0.5,1) Emission [_Emi] Shininess [_Shin] }\n"
         " Fog { Mode Exp2 Color (0.1, 0.2, 0.3, 1) Density 0.5 Range 1, 100 }\n"
         " Stencil { Ref 2 ReadMask 7 WriteMask [_WM] Comp Equal Pass Replace Fail IncrSat ZFail DecrWrap\n"
         "   CompFront Less PassFront Invert FailFront Zero ZFailFront IncrWrap\n"
         "   CompBack Never PassBack IncrWrap FailBack DecrSat ZFailBack Replace }\n"
         " BindChannels { Bind \"vertex\", vertex Bind \"NORMAL\", normal Bind \"texcoord\", texcoord0\n"
         "   Bind \"tangent\", ATTR3 }\n"
         " Lod 300.9\n"
         "} } }",
         "shader \"S\"\n"
         "subshader\n"
         "  pass\n"
         "    name \"BASE\"\n"
         "    zTest 5\n"
         "    zWrite 0\n"
         "    alphaTestFunc 7\n"
         "    alphaTestRef [_Cutoff]\n"
         "    shininess [_Shin]\n"
         "    cull 1\n"
         "    offsetFactor -1\n"
         "    offsetUnits [_Units]\n"
         "    lighting 1\n"
         "    alphaToMask 1\n"
         "    srcBlend 5\n"
         "    dstBlend 10\n"
         "    srcBlendAlpha 2\n"
         "    dstBlendAlpha 1\n"
         "    blendOp 2\n"
         "    blendOpAlpha 4\n"
         "    colorMask 14\n"
         "    color (1, 0, 0, 1)\n"
         "    matDiffuse (1, 1, 1, 1)\n"
         "    matAmbient [_Amb]\n"
         "    matSpecular (0.5, 0.5, 0.5, 1)\n"
         "    matEmission [_Emi]\n"
         "    separateSpecular 1\n"
         "    stencilPass 2\n"
         "    stencilFail 3\n"
         "    stencilZFail 7\n"
         "    stencilComp 3\n"
         "    stencilPassFront 5\n"
         "    stencilFailFront 1\n"
         "    stencilZFailFront 6\n"
         "    stencilCompFront 2\n"
         "    stencilPassBack 6\n"
         "    stencilFailBack 4\n"
         "    stencilZFailBack 2\n"
         "    stencilCompBack 1\n"
         "    stencilReadMask 7\n"
         "    stencilWriteMask [_WM]\n"
         "    stencilRef 2\n"
         "    fogStart 1\n"
         "    fogEnd 100\n"
         "    fogDensity 0.5\n"
         "    fogColor (0.1, 0.2, 0.3, 1)\n"
         "    fogMode 3\n"
         "    colorMaterial 2\n"
         "    channels 0>1 1>3 3>5 5>16 targets 0x0001002A sources 0x0000002B\n"
         "    lod 300\n"},
        {"properties wherever a value may be one",
         "Shader \"S\" { SubShader { Pass {\n"
         " ZTest [_ZT] Cull [_Cull] ZWrite [_ZW] ColorMask 0 Blend [_Src] [_Dst] BlendOp [_Op]\n"
         " Color [_Color] AlphaToMask [_A2M] Offset [_OF], 2\n"
         " Stencil { Comp [_SC] Pass [_SP] }\n"
         " Fog { Color [_FC] }\n"
         " Material { Diffuse ([_R], 0.5, [_B]) }\n"
         " AlphaTest [_AF] [_AR]\n"
         "} } }",
         "shader \"S\"\n"
         "subshader\n"
         "  pass\n"
         "    zTest [_ZT]\n"
         "    zWrite [_ZW]\n"
         "    alphaTestFunc [_AF]\n"
         "    alphaTestRef [_AR]\n"
         "    cull [_Cull]\n"
         "    offsetFactor [_OF]\n"
         "    offsetUnits 2\n"
         "    alphaToMask [_A2M]\n"
         "    srcBlend [_Src]\n"
         "    dstBlend [_Dst]\n"
         "    srcBlendAlpha [_Src]\n"
         "    dstBlendAlpha [_Dst]\n"
         "    blendOp [_Op]\n"
         "    blendOpAlpha [_Op]\n"
         "    colorMask 0\n"
         "    color [_Color]\n"
         "    matDiffuse ([_R], 0.5, [_B], 1)\n"
         "    stencilPass [_SP]\n"
         "    stencilComp [_SC]\n"
         "    fogColor [_FC]\n"},
        {"later commands of a pass replace earlier ones; OFF and ON forms",
         "Shader \"S\" { SubShader {\n"
         " Pass { ZTest Off Blend One One Blend Off AlphaTest Greater 0.5 AlphaTest Off ColorMask A }\n"
         " Pass { ZTest Less ZTest On Cull Back Cull Off BlendOp Sub Blend ConstantColor Zero Fog { Mode Off } }\n"
         " Pass { Blend Zero One, [_SA] SrcAlphaSaturate ColorMask rgba ColorMask Off Lighting On Lighting Off\n"
         "        ZWrite On Fog { Color [_FC] Mode Global } Fog { Density 2 } Stencil { } Material { } }\n"
         "} }",
         "shader \"S\"\n"
         "subshader\n"
         "  pass\n"
         "    zTest 0\n"
         "    alphaTestRef 0.5\n"
         "    colorMask 1\n"
         "  pass\n"
         "    cull 0\n"
         "    blendOp 1\n"
         "    blendOpAlpha 1\n"
         "    fogMode 0\n"
         "  pass\n"
         "    srcBlend 0\n"
         "    dstBlend 1\n"
         "    srcBlendAlpha [_SA]\n"
         "    dstBlendAlpha 9\n"
         "    colorMask 0\n"
         "    fogDensity 2\n"
         "    fogColor [_FC]\n"},
    };
    // In the last text a missing line means that the field is back at its root value. Blend Off
    // removes the factors set before it, but AlphaTest Off resets only the function, so the
    // reference 0.5 remains. A second Fog block adds to the first: the colour _FC survives the
    // block that sets only the density. Empty Stencil and Material blocks change nothing.
    ExpectDumps(cases, sizeof(cases) / sizeof(cases[0]));
}

// State inheritance through categories, sub-shaders and passes; tags never overwritten from a
// nested scope; sub-shader tags and LOD from the sub-shader level only.
TEST(ShaderTreeCorpus, Inheritance)
{
    // State flows inwards and forwards. Cull Off in the category reaches both of its passes but
    // not the sub-shader after it, and ZWrite Off between two passes reaches only the second. With
    // tags the outer value wins: Queue stays Transparent although the sub-shader asks for Geometry
    // and the pass for Overlay. Within one list the later RenderType replaces the earlier one.
    const Case cases[] = {
        {"category state applies inside only; a command between passes applies to the later ones",
         "Shader \"I\" {\n"
         " Category {\n"
         "   Cull Off\n"
         "   SubShader { Pass { } ZWrite Off Pass { } }\n"
         " }\n"
         " SubShader { Pass { } }\n"
         "}",
         "shader \"I\"\n"
         "subshader\n"
         "  pass\n"
         "    cull 0\n"
         "  pass\n"
         "    zWrite 0\n"
         "    cull 0\n"
         "subshader\n"
         "  pass\n"},
        {"nested categories and sub-shaders in order of their closing braces",
         "Shader \"I\" { SubShader { Name \"one\" Pass { } }\n"
         " Category { ZTest Always Category { Cull Front SubShader { Pass { } } } SubShader { Pass { } } }\n"
         " SubShader { Pass { } } }",
         "shader \"I\"\n"
         "subshader\n"
         "  pass\n"
         "    name \"ONE\"\n"
         "subshader\n"
         "  pass\n"
         "    zTest 8\n"
         "    cull 1\n"
         "subshader\n"
         "  pass\n"
         "    zTest 8\n"
         "subshader\n"
         "  pass\n"},
        {"tags: the enclosing scope's value stays; the last assignment in one list wins",
         "Shader \"T\" { Category { Tags { \"Queue\"=\"Transparent\" }\n"
         " SubShader { Tags { \"Queue\"=\"Geometry\" RenderType=Opaque \"RenderType\"=\"Transparent\" } LOD 200\n"
         "   Pass { Tags { \"LightMode\"=\"Always\" \"Queue\"=\"Overlay\" } LOD 100 } } } }",
         "shader \"T\"\n"
         "subshader\n"
         "  lod 200\n"
         "  tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" }\n"
         "  pass\n"
         "    tags { \"LightMode\" = \"Always\" \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" }\n"
         "    lod 100\n"},
        {"tags between passes reach the sub-shader and the later passes",
         "Shader \"T\" { SubShader { Pass { } Tags { \"A\"=\"1\" } Pass { } } }",
         "shader \"T\"\n"
         "subshader\n"
         "  tags { \"A\" = \"1\" }\n"
         "  pass\n"
         "  pass\n"
         "    tags { \"A\" = \"1\" }\n"},
        {"bind channels add to the inherited bindings",
         "Shader \"B\" { SubShader { BindChannels { Bind \"Vertex\", vertex } Pass { BindChannels {\n"
         " Bind \"texcoord1\", texcoord0 Bind \"color\", color } } } }",
         "shader \"B\"\n"
         "subshader\n"
         "  pass\n"
         "    channels 0>1 2>2 4>5 targets 0x00000026 sources 0x00000015\n"},
    };
    // Bindings from an outer BindChannels are kept and extended: vertex comes from the sub-shader,
    // colour and texcoord1 from the pass. Targets 1, 2 and 5 give the mask 0x26, and sources 0, 2
    // and 4 give 0x15. The LOD is not inherited like tags: the sub-shader keeps 200 while its pass
    // has 100.
    ExpectDumps(cases, sizeof(cases) / sizeof(cases[0]));
}

// Texture stages and the combiner words.
TEST(ShaderTreeCorpus, TextureStagesAndCombiners)
{
    // Each stage has two combiner words. Without a comma one expression fills both with the same
    // value; the part after a comma fills the second word alone, and is encoded differently there
    // even when the expression is repeated, as stage _C shows. A stage without a combine line,
    // such as _L or _M, gets the default pair.
    const Case cases[] = {
        {"combiners",
         "Shader \"C\" { SubShader { Pass {\n"
         " SetTexture [_L]\n"
         " SetTexture [_MainTex] { combine texture * primary DOUBLE }\n"
         " SetTexture [_A] { combine previous }\n"
         " SetTexture [_B] { combine texture * primary, texture }\n"
         " SetTexture [_C] { combine texture * primary, texture * primary }\n"
         " SetTexture [_D] { combine texture lerp(constant) previous }\n"
         " SetTexture [_E] { combine one - texture }\n"
         " SetTexture [_F] { constantColor (1,0,0,0.5) combine constant * previous + texture QUAD }\n"
         " SetTexture [_G] { combine texture * previous +- primary alpha }\n"
         " SetTexture [_H] { combine texture * previous - constant, texture dot3 primary }\n"
         " SetTexture [_I] { combine previous + texture, previous +- texture alpha DOUBLE }\n"
         " SetTexture [_J] { combine texture - previous }\n"
         " SetTexture [_K] { Matrix [_KMatrix] combine texture dot3rgba one - primary alpha }\n"
         " SetTexture [_M] { constantColor [_Tint] }\n"
         "} } }",
         "shader \"C\"\n"
         "subshader\n"
         "  pass\n"
         "    stage [_L] combine 0x01010000 0x01050004\n"
         "    stage [_MainTex] combine 0x02010103 0x02010103\n"
         "    stage [_A] combine 0x01000000 0x01000000\n"
         "    stage [_B] combine 0x01010103 0x01050004\n"
         "    stage [_C] combine 0x01010103 0x01050107\n"
         "    stage [_D] combine 0x01018200 0x01018200\n"
         "    stage [_E] combine 0x01090000 0x01090000\n"
         "    stage [_F] combine 0x0402A001 0x0402A001 constant (1, 0, 0, 0.5)\n"
         "    stage [_G] combine 0x0101C007 0x0101C007\n"
         "    stage [_H] combine 0x0101E002 0x01050607\n"
         "    stage [_I] combine 0x01000201 0x02040305\n"
         "    stage [_J] combine 0x01010400 0x01010400\n"
         "    stage [_K] combine 0x0101070F 0x0101070F matrix [_KMatrix]\n"
         "    stage [_M] combine 0x01010000 0x01050004 constant [_Tint]\n"},
    };
    // The top byte carries the scale: 01 when none is written, 02 for DOUBLE and 04 for QUAD. It
    // applies only to the word it is written for, so in stage _I the first word starts with 01 and
    // the second with 02.
    ExpectDumps(cases, sizeof(cases) / sizeof(cases[0]));
}

// Programs per pass: sub-programs kept for the graphics interface, parameter lines, programs
// outside a pass dropped, semantic errors that keep the tree.
TEST(ShaderTreeCorpus, Programs)
{
    // One text for two interface kinds. It has a program outside any pass, sub-programs for
    // several interfaces, one naming no interface, and in the first sub-program every form of
    // parameter line. That one also holds two program strings, of which the last is kept.
    const char* const text =
        "Shader \"Prog\" {\n"
        "SubShader {\n"
        " Program \"vp\" { SubProgram \"opengl \" { \"!!ARBvp1.0 outside\" } }\n"
        " Pass {\n"
        "  Program \"vp\" {\n"
        "   SubProgram \"opengl \" {\n"
        "     Bind \"vertex\" Vertex\n"
        "     Bind \"texcoord\" ATTR0\n"
        "     Vector 0 [_Color]\n"
        "     Vector 1 [_V3] 3\n"
        "     Float 2 [_F]\n"
        "     ScalarInt 3 [_I]\n"
        "     VectorInt 4 [_VI] 2\n"
        "     ScalarBool 5 [_B]\n"
        "     VectorBool 6 [_VB] 3\n"
        "     Matrix 0 [_M]\n"
        "     Matrix 4 [_M3] 3.5\n"
        "     SetBuffer 0 [_Buf]\n"
        "     ConstBuffer \"$Globals\" 128\n"
        "     Vector 7 [_InCB]\n"
        "     Matrix 8 [_MInCB]\n"
        "     BindCB \"$Globals\" 0\n"
        "     SetTexture 0 [_MainTex] 2D 1\n"
        "     SetTexture 3 [_Bump] 2D\n"
        "     SetTexture [_Cube] CUBE\n"
        "     \"!!ARBvp1.0 first\" \"!!ARBvp1.0 kept\"\n"
        "   }\n"
        "   SubProgram \"d3d9 \" { Vector 0 [_Skipped] \"vs_2_0 dropped\" }\n"
        "   SubProgram { \"no interface kept\" }\n"
        "  }\n"
        "  Program \"fp\" { SubProgram \"gles \" { \"!!GLES dropped\" } }\n"
        " }\n"
        "}\n"
        "}\n";
    const Parsed parsed = Parse(text);
    EXPECT_TRUE(parsed.ok);
    // Leaving out the outer program and the sub-programs of other interfaces is not reported as an
    // error.
    EXPECT_EQ(parsed.errors, std::vector<std::string>());
    // A vector has 4 components unless a count follows, and the matrix count 3.5 is cut to 3. A
    // texture without a sampler number uses its own slot, so slot 3 gets sampler 3. The cube
    // texture names no slot and gets 2, the number of textures listed before it. Parameters that
    // follow the ConstBuffer line are placed inside that buffer. The fp program is listed although
    // none of its sub-programs was kept.
    EXPECT_EQ(parsed.dump, "shader \"Prog\"\n"
                           "subshader\n"
                           "  pass\n"
                           "    program vp\n"
                           "      subprogram\n"
                           "        text \"!!ARBvp1.0 kept\"\n"
                           "        channels 0>1 3>13 targets 0x00002002 sources 0x00000009\n"
                           "        vector float 0 [_Color] 4\n"
                           "        vector float 1 [_V3] 3\n"
                           "        vector float 2 [_F] 1\n"
                           "        vector int 3 [_I] 1\n"
                           "        vector int 4 [_VI] 2\n"
                           "        vector bool 5 [_B] 1\n"
                           "        vector bool 6 [_VB] 3\n"
                           "        matrix 0 [_M] 4\n"
                           "        matrix 4 [_M3] 3\n"
                           "        texture 0 [_MainTex] 2 sampler 1\n"
                           "        texture 3 [_Bump] 2 sampler 3\n"
                           "        texture 2 [_Cube] 4 sampler 2\n"
                           "        buffer 0 [_Buf]\n"
                           "        constbuffer \"$Globals\" 128\n"
                           "          vector float 7 [_InCB] 4\n"
                           "          matrix 8 [_MInCB] 4\n"
                           "        bindcb \"$Globals\" 0\n"
                           "      subprogram\n"
                           "        text \"no interface kept\"\n"
                           "    program fp\n");

    // Another interface keeps other sub-programs of the same text.
    const Parsed d3d9 = Parse(text, 1);
    EXPECT_TRUE(d3d9.ok);
    // Only the choice of sub-programs differs. The one without an interface appears in both dumps,
    // and none of the OpenGL sub-program's bindings or parameters show up here.
    EXPECT_EQ(d3d9.dump, "shader \"Prog\"\n"
                         "subshader\n"
                         "  pass\n"
                         "    program vp\n"
                         "      subprogram\n"
                         "        text \"vs_2_0 dropped\"\n"
                         "        vector float 0 [_Skipped] 4\n"
                         "      subprogram\n"
                         "        text \"no interface kept\"\n"
                         "    program fp\n");
}

// Semantic errors, unlike syntax errors, are reported while the tree is still returned, so dump
// and messages are both checked.
TEST(ShaderTreeCorpus, ErrorsThatKeepTheTree)
{
    struct ErrorCase
    {
        const char* name;
        const char* text;
        const char* dump;
        // Complete entries in the form Parse builds, line number first; their order counts.
        std::vector<std::string> errors;
    };
    const ErrorCase cases[] = {
        {"a second program of one type replaces the first",
         "Shader \"E\" { SubShader { Pass {\n"
         " Program \"vp\" { SubProgram { \"first\" } }\n"
         " Program \"vp\" { SubProgram { \"second\" } }\n"
         "} } }",
         "shader \"E\"\nsubshader\n  pass\n    program vp\n      subprogram\n        text \"second\"\n",
         {"3: Shader program of type 'vp' already exists"}},
        {"an unknown program type",
         "Shader \"E\" { SubShader { Pass {\n Program \"VP\" { SubProgram { \"x\" } }\n} } }",
         "shader \"E\"\nsubshader\n  pass\n",
         {"2: Shader program had errors"}},
        {"invalid channel bindings leave the bindings unchanged",
         "Shader \"E\" { SubShader { Pass { BindChannels {\n"
         " Bind \"normal\", color Bind \"tangent\", vertex Bind \"vertex\", vertex Bind \"bogus\", ATTR1 } } } }",
         "shader \"E\"\nsubshader\n  pass\n    channels 0>1 -1>14 targets 0x00004002 sources 0x80000001\n",
         {"0: Invalid channel binding (1 to 2)", "0: Invalid channel binding (5 to 1)"}},
    };
    for (const ErrorCase& c : cases)
    {
        const Parsed parsed = Parse(c.text);
        EXPECT_TRUE(parsed.ok) << c.name;
        EXPECT_EQ(parsed.dump, c.dump) << c.name;
        EXPECT_EQ(parsed.errors, c.errors) << c.name;
    }
}

// Grab and use passes, and a parse repeated: equal trees, nothing carried over.
TEST(ShaderTreeCorpus, GrabAndUsePassesTwice)
{
    // Across two Tags blocks of a grab pass the first value stays, so A remains B while D is
    // added. Within a single list the last value would win.
    const char* const text = "Shader \"G\" { SubShader {\n"
                             " UsePass \"Other/Shader/base\"\n"
                             " GrabPass { }\n"
                             " GrabPass { Name \"grab\" \"_Tex\" Tags { \"A\"=\"B\" } Tags { \"A\"=\"C\" \"D\"=\"E\" } }\n"
                             " Cull Off\n"
                             " Pass { }\n"
                             "} }";
    // The grab pass's own name is put in upper case, but the path of the use pass is kept as
    // written. Cull Off shows up only in the ordinary pass.
    const char* const expected = "shader \"G\"\n"
                                 "subshader\n"
                                 "  usepass \"Other/Shader/base\"\n"
                                 "  grabpass \"\" \"\"\n"
                                 "  grabpass \"GRAB\" \"_Tex\" tags { \"A\" = \"B\" \"D\" = \"E\" }\n"
                                 "  pass\n"
                                 "    cull 0\n";
    const Parsed first = Parse(text);
    // The second parse starts after the first tree is gone. State left over from the first, such
    // as Cull Off or the tags, would make the dumps differ.
    const Parsed second = Parse(text);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.dump, expected);
    EXPECT_EQ(second.dump, first.dump);
    EXPECT_EQ(second.errors, first.errors);
}

// Which sub-programs each graphics interface kind keeps from one program block.
TEST(ShaderTreeCorpus, SubProgramsPerInterfaceKind)
{
    // Each program string names the interfaces of its sub-program, so the list of kept strings
    // shows directly what was selected.
    const std::string text = "Shader \"K\" { SubShader { Pass { Program \"fp\" {\n"
                             " SubProgram \"opengl \" { \"gl\" }\n"
                             " SubProgram \"d3d9 \" { \"d9\" }\n"
                             " SubProgram \"gles \" { \"es\" }\n"
                             " SubProgram \"glesdesktop \" { \"esdesktop\" }\n"
                             " SubProgram \"d3d11 \" { \"d11\" }\n"
                             " SubProgram \"opengl d3d9 \" { \"gl+d9\" }\n"
                             " SubProgram { \"none\" }\n"
                             "} } } }";
    // Local to this test, where it hides the file's own Case; the struct in the structure test
    // below does the same.
    struct Case
    {
        int32_t kind;
        // Expected program strings in the order of the text, since selection does not reorder
        // them.
        std::vector<std::string> kept;
    };
    // Interface names match as whole words: kind 8 keeps "es" but not "esdesktop", and kind 10 the
    // reverse. A sub-program naming two interfaces is kept for either, so "gl+d9" appears for
    // kinds 0 and 1. One naming none is kept for every kind tested. Kind 5 matches no name in this
    // text, while 4, 7, 11 and -1 do no filtering.
    const Case cases[] = {
        {0, {"gl", "gl+d9", "none"}},
        {1, {"d9", "gl+d9", "none"}},
        {2, {"d11", "none"}},
        {8, {"es", "none"}},
        {10, {"esdesktop", "none"}},
        {5, {"none"}},
        {4, {"gl", "d9", "es", "esdesktop", "d11", "gl+d9", "none"}},
        {7, {"gl", "d9", "es", "esdesktop", "d11", "gl+d9", "none"}},
        {11, {"gl", "d9", "es", "esdesktop", "d11", "gl+d9", "none"}},
        {-1, {"gl", "d9", "es", "esdesktop", "d11", "gl+d9", "none"}},
    };
    for (const Case& c : cases)
    {
        std::string expected = "shader \"K\"\nsubshader\n  pass\n    program fp\n";
        // Builds the dump from the kept strings. These sub-programs have no parameters, so each
        // adds just its heading and its text.
        for (const std::string& k : c.kept)
            expected += "      subprogram\n        text \"" + k + "\"\n";
        const Parsed parsed = Parse(text, c.kind);
        EXPECT_TRUE(parsed.ok) << c.kind;
        EXPECT_EQ(parsed.dump, expected) << "kind " << c.kind;
    }
}

// Texts the grammar's structure rejects: no tree, one syntax error at the line where it was seen.
TEST(ShaderTreeCorpus, StructureErrors)
{
    struct Case
    {
        const char* name;
        const char* text;
        // The line of the word at which the parser gave up, which can come after the statement at
        // fault.
        int32_t line;
    };
    const Case cases[] = {
        {"a sub-shader needs a pass", "Shader \"E\" {\nSubShader {\n}\n}", 3},
        {"state commands may not end a sub-shader", "Shader \"E\" { SubShader { Pass { }\nTags { \"A\"=\"B\" }\n} }", 3},
        // Unlike a pass list, a category takes state commands only before its items.
        {"state commands may not follow a category's items",
         "Shader \"E\" { Category { SubShader { Pass { } }\nCull Off\n} }", 2},
        {"properties come first", "Shader \"E\" { SubShader { Pass { } }\nProperties { } }", 2},
        {"a texture declaration without options leaves the texture words in force",
         "Shader \"E\" { Properties {\n_T (\"T\", 2D) = \"white\"\n_C (\"C\", Color) = (1,1,1,1)\n}\n"
         "SubShader { Pass { } } }",
         3},
        {"a grab pass takes no state commands", "Shader \"E\" { SubShader {\nGrabPass { Cull Off }\n} }", 2},
        {"nothing after the shader", "Shader \"E\" { SubShader { Pass { } } }\nShader \"F\" { }", 2},
    };
    for (const Case& c : cases)
    {
        const Parsed parsed = Parse(c.text);
        EXPECT_FALSE(parsed.ok) << c.name;
        // Compares the whole list, so a second message after the syntax error would fail the test
        // too.
        EXPECT_EQ(parsed.errors, std::vector<std::string>{std::to_string(c.line) + ": Parse error: syntax error"})
            << c.name;
    }
}
