// The shader text scanner on its own: one row per edge case of the token rules, with each token's
// kind, value and the line counter after it, and the messages the scan added.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Foundation/Sanitizers.h"
#include "Runtime/Foundation/StackTempAllocator.h"
#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderParser.h"
#include "Runtime/Shaders/ShaderLang/ShaderScanner.h"

namespace
{
using ShaderLang::ShaderErrors;
namespace Scanner = ShaderLang::Scanner;

// Scans short shader texts and compares the tokens, rendered as one string, with the string a
// table row expects. Scan keeps the order the scanner needs: BeginText with a text, a string pool
// and an error list, NextToken until it returns 0, FreeString after each token, then EndText. The
// scanner is a set of free functions over one shared state, so a scan has to end before the next
// can begin. The tests after the table drive it directly, for restarting, a refused second start,
// texts that stop inside a token, and running out of memory in a forked child.
bool IsOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
    {
        if (name == n)
            return true;
    }
    return false;
}

// "KIND(value)@line" per token, blank-separated; single characters as 'c' or char(code).
std::string RenderToken(int kind)
{
    // This is the value of the token NextToken returned last, so rendering has to happen before
    // the next call and before the string is freed.
    const Scanner::TokenValue& value = Scanner::GetTokenValue();
    std::string out;
    // Kinds 1 to 255 are the character itself. Kind 0 is the end of the text, and the named kinds
    // lie outside this range and get their names from the parser.
    if (kind > 0 && kind < 256)
    {
        // Blanks, control bytes and bytes above 126 are written as numbers to keep the expected
        // strings readable: the byte 0xC3 becomes char(195).
        if (kind > 32 && kind < 127)
            out = std::string("'") + (char)kind + "'";
        else
            out = "char(" + std::to_string(kind) + ")";
    }
    else
    {
        const std::string name = ShaderLang::Parser::TokenName(kind);
        out = name;
        if (name == "NUMBER")
        {
            char buffer[32];
            // %g keeps six significant digits, so 123456789 reads 1.23457e+08 and "3." reads 3. A
            // row cannot see a smaller difference than that.
            snprintf(buffer, sizeof(buffer), "%g", (double)value.number);
            out += std::string("(") + buffer + ")";
        }
        else if (IsOneOf(name, {"STRING", "BRACKETNAME", "IDENTIFIER"}))
            out += "(" + std::string(value.string) + ")";
        else if (IsOneOf(name, {"BLENDFACTOR", "BLENDOPERATION", "COMPAREFUNCTION", "STENCILOPERATION", "CULLFACE",
                                "COLORMASKVALUE", "TEXTUREDIMENSION", "TEXGENMODE", "FOGMODE", "COMBINERSOURCE",
                                "COLORMATERIALMODE", "CHANNEL"}))
            out += "(" + std::to_string(value.integer) + ")";
    }
    // The line counter is read after the token was consumed, so a token that spans lines shows its
    // last line: the string over three lines is reported @3.
    return out + "@" + std::to_string(Scanner::CurrentLine());
}

// Joins the messages in the order they were added, as message@line with " warning" behind a
// warning. A scan without messages gives an empty string, which is what a row without an errors
// entry expects.
std::string RenderScanErrors(const ShaderErrors& errors)
{
    std::string out;
    for (const ShaderLang::ShaderError& e : errors.GetErrors())
    {
        if (!out.empty())
            out += " | ";
        out += e.message + "@" + std::to_string(e.line) + (e.warning ? " warning" : "");
    }
    return out;
}

struct ScanResult
{
    std::string tokens;
    std::string errors;
};

// Runs one scan from start to end and renders it. Besides filling the result, it checks three
// things for each row: the scan can start, the end is returned again when asked twice, and no
// string is left in the pool.
ScanResult Scan(const std::string& text)
{
    ScanResult result;
    ShaderErrors errors;
    // Each scan has its own pool, so the IsEmpty check below speaks only about strings from this
    // text.
    StackTempAllocator pool(32768, "ALLOC_TEMP_STRINGS");
    EXPECT_TRUE(Scanner::BeginText(text.data(), text.size(), pool, errors));
    // The bound stops a scanner that never reaches the end. The loop would then leave with tokens
    // still coming, and the check for 0 after it would fail instead of the test hanging.
    for (int i = 0; i < 10000; ++i)
    {
        const int kind = Scanner::NextToken();
        if (kind == 0)
            break;
        if (!result.tokens.empty())
            result.tokens += " ";
        result.tokens += RenderToken(kind);
        // The string is given back only after RenderToken has copied it into the result. The call
        // is made for each token, whatever its kind.
        Scanner::FreeString(Scanner::GetTokenValue().string);
    }
    EXPECT_EQ(0, Scanner::NextToken()) << "the end of input stays the end";
    // The scan ends before the pool is examined, and before the pool and the error list it was
    // given go out of scope.
    Scanner::EndText();
    EXPECT_TRUE(pool.IsEmpty()) << "every string value went back to the pool";
    result.errors = RenderScanErrors(errors);
    return result;
}

// One case of the table. The text is a std::string so that a row can hold NUL bytes by giving a
// length, as in std::string("a\0b", 3), where a plain literal would stop at the first NUL.
struct TokenRow
{
    // Describes the row for the reader only; the test does not print or compare it.
    const char* what;
    std::string text;
    const char* tokens;
    // Left out in most rows, which then assert that the scan added no message.
    const char* errors = "";
};

const TokenRow kTokenRows[] = {
    // Letters and keywords
    {"keywords in any case", "SHADER shader ShAdEr SubShader", "SHADER@1 SHADER@1 SHADER@1 SUBSHADER@1"},
    {"a keyword with more word characters is an identifier", "shader_ Shaders PASS2 #x _a#1",
     "IDENTIFIER(shader_)@1 IDENTIFIER(Shaders)@1 IDENTIFIER(PASS2)@1 IDENTIFIER(#x)@1 IDENTIFIER(_a#1)@1"},
    {"identifiers keep their bytes", "MyProp myprop", "IDENTIFIER(MyProp)@1 IDENTIFIER(myprop)@1"},
    {"FLOAT and INT are one kind", "Float int", "FLOAT@1 FLOAT@1"},
    // Numbers
    {"negative number", "-1.5", "NUMBER(-1.5)@1"},
    {"minus, blank, number", "- 1.5", "'-'@1 NUMBER(1.5)@1"},
    {"digits and a point", "3.", "NUMBER(3)@1"},
    {"a point and digits, also negative", ".25 -.5", "NUMBER(0.25)@1 NUMBER(-0.5)@1"},
    {"plus is a character", "+2", "'+'@1 NUMBER(2)@1"},
    {"no exponent", "2e5", "NUMBER(2)@1 IDENTIFIER(e5)@1"},
    {"simple decimal conversion", "0.1 123456789", "NUMBER(0.1)@1 NUMBER(1.23457e+08)@1"},
    {"a point alone", ". -", "'.'@1 '-'@1"},
    // Bracketed names
    {"bracketed names", "[_MainTex] [My Tex (2).x,y] [#a\tb]",
     "BRACKETNAME(_MainTex)@1 BRACKETNAME(My Tex (2).x,y)@1 BRACKETNAME(#a\tb)@1"},
    {"a bracket before a blank or a digit", "[ x] [2]", "'['@1 IDENTIFIER(x)@1 ']'@1 '['@1 NUMBER(2)@1 ']'@1"},
    {"an unclosed bracket", "[abc", "'['@1 IDENTIFIER(abc)@1"},
    // Strings
    {"no escapes in strings", "\"a\\\"b\"", "STRING(a\\)@1 IDENTIFIER(b)@1 '\"'@1"},
    {"a string over three lines", "\"one\ntwo\nthree\" x", "STRING(one\ntwo\nthree)@3 IDENTIFIER(x)@3"},
    {"carriage returns in a string are not counted", "\"a\rb\" x", "STRING(a\rb)@1 IDENTIFIER(x)@1"},
    {"an empty string", "\"\"", "STRING()@1"},
    // Line breaks
    {"the four line-break forms", "a\r\nb\n\rc\rd\ne", "IDENTIFIER(a)@1 IDENTIFIER(b)@2 IDENTIFIER(c)@3 IDENTIFIER(d)@4 IDENTIFIER(e)@5"},
    {"a line feed, then a pair", "a\n\n\rb", "IDENTIFIER(a)@1 IDENTIFIER(b)@3"},
    // Comments
    {"line comment", "a // b \"c\r\nd", "IDENTIFIER(a)@1 IDENTIFIER(d)@2"},
    {"nested block comments", "a /* x /* y */ z */ b", "IDENTIFIER(a)@1 IDENTIFIER(b)@1"},
    {"a delimiter's characters are not reused", "/*/ a */ b /**/ c /*/**/*/ d", "IDENTIFIER(b)@1 IDENTIFIER(c)@1 IDENTIFIER(d)@1"},
    {"after the comment", "/* */*/", "'*'@1 '/'@1"},
    {"line breaks in a block comment", "/* \r\n \n \r *\n/\r*/ x", "IDENTIFIER(x)@6"},
    {"an unclosed block comment", "a /* b /* c */", "IDENTIFIER(a)@1",
     "Parse error: Block comment not closed (EOF in comment)@1"},
    // Directives
    {"#line", "#line 40\nx\ny", "IDENTIFIER(x)@40 IDENTIFIER(y)@41"},
    {"#line skips blanks among digits", "#line 4 \t2\nx", "IDENTIFIER(x)@42"},
    {"#line without digits", "a\n#line\nb", "IDENTIFIER(a)@1 IDENTIFIER(b)@0"},
    {"#line with more letters is an identifier", "#linex #LINE7", "IDENTIFIER(#linex)@1 IDENTIFIER(#LINE7)@1"},
    {"#line at the end of the text", "x #line 12", "IDENTIFIER(x)@1", "Parse error: EOF in #LINE directive@1"},
    {"#warning", "a\n#warning  careful now\nb\nc", "IDENTIFIER(a)@1 IDENTIFIER(b)@2 IDENTIFIER(c)@3",
     "careful now@2 warning"},
    {"#error keeps scanning", "#ERROR bad\rx", "IDENTIFIER(x)@1", "bad@1"},
    {"#error with nothing after it", "#error", "", "Parse error: #error not terminated@1"},
    {"#error with blanks and a line break", "#error  \t\nx", "", "Parse error: #error not terminated@1"},
    {"#warning at the end of the text", "#warning late", "", "Parse error: #warning not terminated@1"},
    {"#error stops at a NUL byte", std::string("#error a\0b x", 12), "IDENTIFIER(b)@1 IDENTIFIER(x)@1", "a@1"},
    // Colour masks
    {"colour-mask words", "ColorMask RGB ColorMask A ColorMask 0 ColorMask rgba ColorMask GA0",
     "COLORMASK@1 COLORMASKVALUE(14)@1 COLORMASK@1 COLORMASKVALUE(1)@1 COLORMASK@1 COLORMASKVALUE(0)@1 "
     "COLORMASK@1 COLORMASKVALUE(15)@1 COLORMASK@1 COLORMASKVALUE(5)@1"},
    {"a longer word keeps the colour-mask state", "ColorMask RGBX On [m] B RGB",
     "COLORMASK@1 IDENTIFIER(RGBX)@1 ON@1 BRACKETNAME(m)@1 COLORMASKVALUE(2)@1 IDENTIFIER(RGB)@1"},
    {"colour-mask words only after COLORMASK", "RGB", "IDENTIFIER(RGB)@1"},
    // Compare functions
    {"compare functions", "ZTest LEqual ZTEST lequal AlphaTest greater",
     "ZTEST@1 COMPAREFUNCTION(4)@1 ZTEST@1 COMPAREFUNCTION(4)@1 ALPHATEST@1 COMPAREFUNCTION(5)@1"},
    {"ON keeps the compare-function state", "ZTest On Less Less",
     "ZTEST@1 ON@1 COMPAREFUNCTION(2)@1 IDENTIFIER(Less)@1"},
    {"a resetting keyword ends the compare-function state", "ZTest Blend Always",
     "ZTEST@1 BLEND@1 IDENTIFIER(Always)@1"},
    {"every compare function", "ZTest Never ZTest Equal ZTest NotEqual ZTest GEqual ZTest Always",
     "ZTEST@1 COMPAREFUNCTION(1)@1 ZTEST@1 COMPAREFUNCTION(3)@1 ZTEST@1 COMPAREFUNCTION(6)@1 ZTEST@1 "
     "COMPAREFUNCTION(7)@1 ZTEST@1 COMPAREFUNCTION(8)@1"},
    // Blend factors, operations, cull
    {"blend factors", "SrcAlpha OneMinusSrcAlpha Zero One DstColor SrcColor OneMinusDstColor OneMinusSrcColor DstAlpha "
                      "OneMinusDstAlpha SrcAlphaSaturate",
     "BLENDFACTOR(5)@1 BLENDFACTOR(10)@1 BLENDFACTOR(0)@1 BLENDFACTOR(1)@1 BLENDFACTOR(2)@1 BLENDFACTOR(3)@1 "
     "BLENDFACTOR(4)@1 BLENDFACTOR(6)@1 BLENDFACTOR(7)@1 BLENDFACTOR(8)@1 BLENDFACTOR(9)@1"},
    {"constant blend factors map onto fixed ones", "ConstantColor OneMinusConstantColor ConstantAlpha OneMinusConstantAlpha",
     "BLENDFACTOR(1)@1 BLENDFACTOR(0)@1 BLENDFACTOR(1)@1 BLENDFACTOR(0)@1"},
    {"blend operations", "Add Sub RevSub Min Max LogicalClear LogicalCopyInverted LogicalEquiv LogicalOrInverted",
     "BLENDOPERATION(0)@1 BLENDOPERATION(1)@1 BLENDOPERATION(2)@1 BLENDOPERATION(3)@1 BLENDOPERATION(4)@1 "
     "BLENDOPERATION(5)@1 BLENDOPERATION(8)@1 BLENDOPERATION(16)@1 BLENDOPERATION(20)@1"},
    {"cull faces", "Cull Front Back", "CULL@1 CULLFACE(1)@1 CULLFACE(2)@1"},
    // Texture blocks
    {"texture dimensions enter the texture block", "2D 3D Cube Rect Any Combine",
     "TEXTUREDIMENSION(2)@1 TEXTUREDIMENSION(3)@1 TEXTUREDIMENSION(4)@1 TEXTUREDIMENSION(2)@1 TEXTUREDIMENSION(5)@1 "
     "COMBINE@1"},
    {"texture-block words", "SetTexture [t] { constantColor (1,0,0,1) combine one - texture * previous Double, texture Quad Lerp Dot3 Dot3rgba LightmapMode Bind One }",
     "SETTEXTURE@1 BRACKETNAME(t)@1 '{'@1 CONSTANTCOLOR@1 '('@1 NUMBER(1)@1 ','@1 NUMBER(0)@1 ','@1 NUMBER(0)@1 ','@1 "
     "NUMBER(1)@1 ')'@1 COMBINE@1 ONE@1 '-'@1 COMBINERSOURCE(1)@1 '*'@1 COMBINERSOURCE(0)@1 DOUBLE@1 ','@1 "
     "COMBINERSOURCE(1)@1 QUAD@1 LERP@1 DOT3@1 DOT3RGBA@1 LIGHTMAPMODE@1 BIND@1 ONE@1 '}'@1"},
    {"the main keywords are not words in the texture block", "SetTexture Blend Color Pass }",
     "SETTEXTURE@1 IDENTIFIER(Blend)@1 IDENTIFIER(Color)@1 IDENTIFIER(Pass)@1 '}'@1"},
    {"alpha sources with exactly one blank", "2D previous alpha TEXTURE ALPHA Constant Alpha primary alpha",
     "TEXTUREDIMENSION(2)@1 COMBINERSOURCE(4)@1 COMBINERSOURCE(5)@1 COMBINERSOURCE(6)@1 COMBINERSOURCE(7)@1"},
    {"two blanks, a tab or a line break", "2D previous  alpha texture\talpha primary\nalpha",
     "TEXTUREDIMENSION(2)@1 COMBINERSOURCE(0)@1 IDENTIFIER(alpha)@1 COMBINERSOURCE(1)@1 IDENTIFIER(alpha)@1 "
     "COMBINERSOURCE(3)@1 IDENTIFIER(alpha)@2"},
    {"texgen modes", "2D TexGen SphereMap TexGen ObjectLinear TexGen EyeLinear TexGen CubeReflect TexGen CubeNormal Quad",
     "TEXTUREDIMENSION(2)@1 TEXGEN@1 TEXGENMODE(1)@1 TEXGEN@1 TEXGENMODE(2)@1 TEXGEN@1 TEXGENMODE(3)@1 TEXGEN@1 "
     "TEXGENMODE(4)@1 TEXGEN@1 TEXGENMODE(5)@1 QUAD@1"},
    {"a texture declaration without options stays in the texture block",
     "_T (\"t\", 2D) = \"white\" _C (\"c\", Color) = (1,1,1,1) } Color",
     "IDENTIFIER(_T)@1 '('@1 STRING(t)@1 ','@1 TEXTUREDIMENSION(2)@1 ')'@1 '='@1 STRING(white)@1 IDENTIFIER(_C)@1 "
     "'('@1 STRING(c)@1 ','@1 IDENTIFIER(Color)@1 ')'@1 '='@1 '('@1 NUMBER(1)@1 ','@1 NUMBER(1)@1 ','@1 NUMBER(1)@1 "
     "','@1 NUMBER(1)@1 ')'@1 '}'@1 COLOR@1"},
    {"channel words after a texture declaration in a sub-program", "SetTexture 0 [t] 2D Bind \"v\" Vertex }",
     "SETTEXTURE@1 NUMBER(0)@1 BRACKETNAME(t)@1 TEXTUREDIMENSION(2)@1 BIND@1 STRING(v)@1 IDENTIFIER(Vertex)@1 '}'@1"},
    {"sub-program declarations", "Vector Matrix Keywords ConstBuffer BindCB SetBuffer VectorInt ScalarInt VectorBool ScalarBool",
     "VECTOR@1 MATRIX@1 KEYWORDS@1 CONSTBUFFER@1 BINDCB@1 SETBUFFER@1 VECTORINT@1 SCALARINT@1 VECTORBOOL@1 SCALARBOOL@1"},
    // Channels
    {"channel names", "Bind \"a\", Vertex Bind \"b\", color Bind \"c\", COLOR0 Bind \"d\", Normal Bind \"e\", TexCoord "
                      "Bind \"f\", texcoord7 Bind \"g\", Attr0 Bind \"h\", ATTR15 Color",
     "BIND@1 STRING(a)@1 ','@1 CHANNEL(1)@1 BIND@1 STRING(b)@1 ','@1 CHANNEL(2)@1 BIND@1 STRING(c)@1 ','@1 "
     "CHANNEL(2)@1 BIND@1 STRING(d)@1 ','@1 CHANNEL(3)@1 BIND@1 STRING(e)@1 ','@1 CHANNEL(4)@1 BIND@1 STRING(f)@1 "
     "','@1 CHANNEL(12)@1 BIND@1 STRING(g)@1 ','@1 CHANNEL(13)@1 BIND@1 STRING(h)@1 ','@1 CHANNEL(28)@1 COLOR@1"},
    {"no attribute 16", "Bind ATTR16 TexCoord8", "BIND@1 IDENTIFIER(ATTR16)@1 IDENTIFIER(TexCoord8)@1"},
    // Fog and stencil blocks
    {"fog-block words", "Fog { Mode Off Color (1,1,1,1) Density 1 Range 0, 1 Mode Linear Mode Exp Mode Exp2 Mode Global } Off",
     "FOG@1 '{'@1 MODE@1 FOGMODE(0)@1 COLOR@1 '('@1 NUMBER(1)@1 ','@1 NUMBER(1)@1 ','@1 NUMBER(1)@1 ','@1 NUMBER(1)@1 "
     "')'@1 DENSITY@1 NUMBER(1)@1 RANGE@1 NUMBER(0)@1 ','@1 NUMBER(1)@1 MODE@1 FOGMODE(1)@1 MODE@1 FOGMODE(2)@1 "
     "MODE@1 FOGMODE(3)@1 MODE@1 FOGMODE(-1)@1 '}'@1 OFF@1"},
    {"stencil-block words", "Stencil { Ref 1 Comp Always Less Pass Zero ZFail IncrWrap Fail Keep ReadMask WriteMask "
                            "CompFront PassFront FailFront ZFailFront CompBack PassBack FailBack ZFailBack Replace "
                            "IncrSat DecrSat Invert DecrWrap } Pass",
     "STENCIL@1 '{'@1 REF@1 NUMBER(1)@1 COMP@1 COMPAREFUNCTION(8)@1 COMPAREFUNCTION(2)@1 PASS@1 STENCILOPERATION(1)@1 "
     "ZFAIL@1 STENCILOPERATION(6)@1 FAIL@1 STENCILOPERATION(0)@1 READMASK@1 WRITEMASK@1 COMPFRONT@1 PASSFRONT@1 "
     "FAILFRONT@1 ZFAILFRONT@1 COMPBACK@1 PASSBACK@1 FAILBACK@1 ZFAILBACK@1 STENCILOPERATION(2)@1 "
     "STENCILOPERATION(3)@1 STENCILOPERATION(4)@1 STENCILOPERATION(5)@1 STENCILOPERATION(7)@1 '}'@1 PASS@1"},
    // Colour material
    {"colour material skips to its mode, line breaks uncounted", "ColorMaterial\nAmbientAndDiffuse x",
     "COLORMATERIAL@1 COLORMATERIALMODE(2)@1 IDENTIFIER(x)@1"},
    {"colour material skips everything else", "ColorMaterial 12 /* \n */ \"s Emission",
     "COLORMATERIAL@1 COLORMATERIALMODE(1)@1"},
    {"colour material to the end", "ColorMaterial Ambient", "COLORMATERIAL@1"},
    // Other characters
    {"single characters", "{}(),=*+-;", "'{'@1 '}'@1 '('@1 ')'@1 ','@1 '='@1 '*'@1 '+'@1 '-'@1 ';'@1"},
    {"a NUL byte is not the end", std::string("a\0b", 3), "IDENTIFIER(a)@1 INVALID_CHARACTER@1 IDENTIFIER(b)@1"},
    {"bytes above 127", "\xC3\xA9", "char(195)@1 char(169)@1"},
    {"a resetting keyword ends the channel-name state", "Bind UsePass Vertex", "BIND@1 USEPASS@1 IDENTIFIER(Vertex)@1"},
    {"a resetting keyword ends the colour-mask state", "ColorMask GrabPass RGB", "COLORMASK@1 GRABPASS@1 IDENTIFIER(RGB)@1"},
    {"a resetting keyword ends the texgen state", "2D TexGen SubProgram SphereMap",
     "TEXTUREDIMENSION(2)@1 TEXGEN@1 SUBPROGRAM@1 IDENTIFIER(SphereMap)@1"},
    {"state keywords switch from any state of the main set", "Bind Stencil Ref } ZTest Fog Mode } ColorMask ColorMaterial Emission BlendOp",
     "BIND@1 STENCIL@1 REF@1 '}'@1 ZTEST@1 FOG@1 MODE@1 '}'@1 COLORMASK@1 COLORMATERIAL@1 COLORMATERIALMODE(1)@1 BLENDOP@1"},
};

// Only binds the row type for TEST_P. It holds no state, because Scan makes what it needs for each
// row.
class ShaderScannerTokens : public ::testing::TestWithParam<TokenRow>
{
};

// Checks the messages separately from the tokens, so a scan with the right tokens but an
// unexpected message still fails, and both differences show in one run.
TEST_P(ShaderScannerTokens, Row)
{
    const TokenRow& row = GetParam();
    const ScanResult result = Scan(row.text);
    // The left side is a char pointer and the right side a std::string, so this compares the
    // characters and not addresses.
    EXPECT_EQ(row.tokens, result.tokens);
    EXPECT_EQ(row.errors, result.errors);
}

// Rows are named by their zero-based position, since googletest allows only letters, digits and
// underscores in these names and the descriptions contain blanks. Inserting a row in the middle
// renames the ones behind it.
INSTANTIATE_TEST_SUITE_P(Table, ShaderScannerTokens, ::testing::ValuesIn(kTokenRows),
                         [](const ::testing::TestParamInfo<TokenRow>& info) { return "Row" + std::to_string(info.index); });

// The first scan is left in a state and on a line that differ from the starting values, so
// anything carried into the second scan would be seen.
TEST(ShaderScanner, StartsInTheMainStateAtLineOneEveryScan)
{
    ShaderErrors errors;
    StackTempAllocator pool(32768, "ALLOC_TEMP_STRINGS");
    ASSERT_TRUE(Scanner::BeginText("Fog {\n\n x", 10, pool, errors));
    while (Scanner::NextToken() != 0)
        Scanner::FreeString(Scanner::GetTokenValue().string);
    // The text opens a fog block and never closes it, so the block's state is still current at the
    // end. Two line feeds take the counter from 1 to 3.
    EXPECT_EQ(Scanner::kFogBlockState, Scanner::CurrentState());
    EXPECT_EQ(3, Scanner::CurrentLine());
    Scanner::EndText();

    ASSERT_TRUE(Scanner::BeginText("Color", 5, pool, errors));
    // State and line are read before the first token, which shows that BeginText sets them. The
    // token below could not show it alone, because Color gives COLOR in a fog block too.
    EXPECT_EQ(Scanner::kMainState, Scanner::CurrentState());
    EXPECT_EQ(1, Scanner::CurrentLine());
    EXPECT_STREQ("COLOR", ShaderLang::Parser::TokenName(Scanner::NextToken()));
    Scanner::EndText();
}

// The scanner has one shared state, so BeginText has to refuse a second text and leave the text,
// position and pool of the running scan as they were.
TEST(ShaderScanner, ASecondScanCannotStartWhileOneRuns)
{
    ShaderErrors errors;
    StackTempAllocator pool(32768, "ALLOC_TEMP_STRINGS");
    ASSERT_TRUE(Scanner::BeginText("a b", 3, pool, errors));
    // TokenName returns a char pointer; the std::string on the left makes this a comparison of
    // characters.
    EXPECT_EQ(std::string("IDENTIFIER"), ShaderLang::Parser::TokenName(Scanner::NextToken()));
    Scanner::FreeString(Scanner::GetTokenValue().string);
    // Returns false without starting anything, so there is only one EndText to call at the end of
    // the test.
    EXPECT_FALSE(Scanner::BeginText("c", 1, pool, errors));
    // The running scan goes on where it was.
    EXPECT_EQ(std::string("IDENTIFIER"), ShaderLang::Parser::TokenName(Scanner::NextToken()));
    // The value comes from the first text. Had the refused call replaced the text, this would read
    // "c".
    EXPECT_STREQ("b", Scanner::GetTokenValue().string);
    Scanner::FreeString(Scanner::GetTokenValue().string);
    Scanner::EndText();
    // EndText clears the running mark, without which each later BeginText in the process would be
    // refused.
    EXPECT_FALSE(Scanner::IsScanning());
}

// Checks only where the scanner reads. The tokens are not compared here, since the table does that
// for unfinished texts.
TEST(ShaderScanner, ReadsNothingPastTheText)
{
    // The text ends inside a string, a bracketed name and a comment; the copy keeps the scanner
    // from reading the bytes after it (AddressSanitizer would report a read past the block).
    const char* const texts[] = {"\"abc", "[abc", "/* abc", "#error abc", "#line 12", "ColorMaterial x"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        // The length leaves out the terminating NUL, so the scanner has to stop by the count and
        // cannot lean on a zero byte.
        const size_t length = strlen(text);
        // A heap block of exactly this size puts the first byte after the text outside the
        // allocation. A std::string would keep a readable NUL there and hide a read one byte too
        // far.
        char* exact = new char[length];
        memcpy(exact, text, length);
        ShaderErrors errors;
        StackTempAllocator pool(32768, "ALLOC_TEMP_STRINGS");
        ASSERT_TRUE(Scanner::BeginText(exact, length, pool, errors));
        int count = 0;
        // The count ends the loop after 100 tokens if the end of the text is never reported.
        while (Scanner::NextToken() != 0 && ++count < 100)
            Scanner::FreeString(Scanner::GetTokenValue().string);
        // The scan is ended while the text still exists; the block is released only afterwards.
        Scanner::EndText();
        delete[] exact;
    }
}

#if defined(KAVRA_ADDRESS_SANITIZER) || defined(KAVRA_THREAD_SANITIZER)
// Either sanitizer turns the out-of-memory test below into a skip.
#define KAVRA_SCANNER_SANITIZED 1
#endif

// The process's mapped bytes, from /proc/self/statm (pages).
size_t ScannerTestMappedBytes()
{
    // Stays 0 when the file cannot be opened or read, and the function then returns 0.
    unsigned long pages = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (f != nullptr)
    {
        // The first field of statm is the total program size in pages. With pages of 4096 bytes, a
        // value of 5000 means 20480000 bytes.
        if (fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        fclose(f);
    }
    return pages * (size_t)sysconf(_SC_PAGESIZE);
}

// The work is done in a forked child because the address-space limit holds for a whole process and
// would starve the tests that follow. The child reports through its exit status: 0 for success, 3
// when a check on the parse failed, 4 when the limit could not be set.
TEST(ShaderScanner, OutOfMemoryForTheScanBufferFailsTheParseNotTheProcess)
{
#ifdef KAVRA_SCANNER_SANITIZED
    GTEST_SKIP() << "sanitizers reserve the address space an allocation limit would count";
#else
    // Output still buffered at the fork would exist in both processes and could be written twice.
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Only the child enters this block, and each path through it ends in _exit, so it never
    // returns into googletest and runs no exit handlers of the parent's copy.
    if (child == 0)
    {
        // A 64 MB text that fits, under a limit that leaves no room for its 64 MB copy.
        const size_t length = 64u << 20;
        std::string text = "Shader \"Big\" { SubShader { Pass { } } }";
        // Pads the valid shader with blanks to 67108864 bytes, so the size is the only reason for
        // the parse to fail.
        text.resize(length, ' ');
        struct rlimit limit;
        // Measured after the text was built, so its 64 MB are already counted. The 16 MB left on
        // top cover ordinary work but fall 48 MB short of a second copy.
        limit.rlim_cur = limit.rlim_max = ScannerTestMappedBytes() + (16u << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(4);
        ShaderErrors errors;
        ShaderLang::ParsedShader* tree = ShaderLang::ParseShaderText(text.data(), text.size(), 0, errors);
        // Becomes true if one of the messages mentions the memory, so a null tree for some other
        // reason does not pass.
        bool reported = false;
        for (const ShaderLang::ShaderError& e : errors.GetErrors())
            reported = reported || e.message.find("out of memory") != std::string::npos;
        // A later parse of a small text works again.
        ShaderErrors again;
        const char* smallText = "Shader \"S\" { SubShader { Pass { } } }";
        // Still runs under the limit. It can succeed only if the failed parse left nothing behind
        // that blocks a new one, and it has its own error list so that the first parse's message
        // does not count against it.
        ShaderLang::ParsedShader* small = ShaderLang::ParseShaderText(smallText, strlen(smallText), 0, again);
        const bool recovered = small != nullptr && !again.HasErrors();
        ShaderLang::DestroyParsedShader(small);
        // The condition covers the three checks together: no tree, the message, and the recovery.
        _exit(tree == nullptr && reported && recovered ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // False when a signal ended the child. The exit status has no meaning then, so the test stops
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "2: the scanner ended the process; 3: the parse did not fail cleanly";
#endif
}
#undef KAVRA_SCANNER_SANITIZED
} // namespace
