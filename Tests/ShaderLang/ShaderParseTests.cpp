// The parse driver and the grammar's failure paths: exact error lists, the stack limit, the UTF-8
// signature, NUL bytes, program stages that never reach a pass, parses that overlap, the interface
// test for sub-programs, and the shader texts in Shaders/ against their checked-in dumps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/StackTempAllocator.h"
#include "Runtime/Gfx/ShaderErrors.h"
#include "Runtime/Shaders/ShaderLang/ParsedShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderLang/ShaderScanner.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"
#include "Support/ShaderTreeDump.h"

namespace
{
using ShaderLang::ShaderErrors;

// The values go to ParseShaderText and IsSubProgramForOtherAPI as the plain integer kind. The enum
// is unscoped so that they convert to int32_t without a cast.
enum
{
    kOpenGL = 0,
    kD3D9 = 1,
    kAnyInterface = 4,
    // Keeps only sub-programs without an interface string. Even an empty string counts as
    // belonging to another interface here, while a null pointer does not.
    kForeignInterfaces = 5,
    kGLES = 8,
    kGLESDesktop = 10,
};

// The outcome of one parse, copied into plain strings. It outlives the tree and the error list and
// can be compared by value, also between threads.
struct Parsed
{
    bool ok = false;
    // Stays empty when no tree came back, so two failed parses have equal dumps. Tests that
    // compare dumps must therefore check ok on at least one side first.
    std::string dump;
    std::string errors; // "message@line" (plus " warning"), " | " between entries
};

// Entries appear in the order GetErrors holds them, which is not always the order they were added
// in: KeepsTheErrorsTheListHeldAndTheLastShaderName adds "earlier" first and finds it last.
std::string RenderErrors(const ShaderErrors& errors)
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

// The tree lives only inside this call: it is dumped and destroyed before the result is returned.
// The errors have a list of their own, so they can be rendered after the tree is gone.
Parsed Parse(const std::string& text, int32_t kind = kOpenGL)
{
    Parsed result;
    ShaderErrors errors;
    // The size is passed along with the pointer, so NUL bytes inside the text reach the scanner
    // instead of ending it.
    ShaderLang::ParsedShader* shader = ShaderLang::ParseShaderText(text.data(), text.size(), kind, errors);
    result.ok = shader != nullptr;
    if (shader != nullptr)
        result.dump = DumpParsedShader(*shader, &GetShaderTagName);
    ShaderLang::DestroyParsedShader(shader);
    result.errors = RenderErrors(errors);
    return result;
}

// Parses into a list and a tree that are gone again when it returns: whatever the parse leaves
// allocated shows in the memory manager's total. Returns whether a tree came back.
bool ParseAndForget(const std::string& text)
{
    // The list is a local, so its entries are freed on return as well. Callers must read the
    // memory total after this function has returned, not from inside it.
    ShaderErrors errors;
    ShaderLang::ParsedShader* shader = ShaderLang::ParseShaderText(text.data(), text.size(), kOpenGL, errors);
    const bool ok = shader != nullptr;
    ShaderLang::DestroyParsedShader(shader);
    return ok;
}

std::string Nested(const char* open, int depth, const char* inner, const char* close)
{
    std::string text = "Shader \"deep\" {\n";
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text + "}\n";
}

// The text is a std::string and not a pointer because some rows hold NUL bytes and others are put
// together at start-up.
struct ErrorRow
{
    const char* what;
    std::string text;
    bool tree;          // whether a tree comes back
    const char* errors; // the exact list
};

// A literal with the NUL bytes inside it.
template<size_t N>
std::string WithNul(const char (&text)[N])
{
    // N counts the terminating NUL of the literal, which is dropped; those before it stay. "a\0b"
    // has N = 4 and gives 3 bytes, where a string built from the pointer alone would stop after
    // "a".
    return std::string(text, N - 1);
}

const char* const kProgram = "Program \"vp\" { SubProgram \"opengl \" { \"!!ARBvp1.0\nEND\n\" } }";

const ErrorRow kErrorRows[] = {
    {"a sub-shader needs a pass", "Shader \"t\" {\nSubShader {\n}\n}", false, "Parse error: syntax error@3"},
    {"no state commands after the last pass", "Shader \"t\" { SubShader { Pass { } Tags { \"A\"=\"B\" } } }", false,
     "Parse error: syntax error@1"},
    {"an empty text", "", false, "Parse error: syntax error@1"},
    {"only a UTF-8 signature", "\xEF\xBB\xBF", false, "Parse error: syntax error@1"},
    {"two bytes of a signature are text", "\xEF\xBB", false, "Parse error: syntax error@1"},
    {"an unknown character", "Shader \"t\" { SubShader { Pass { ; } } }", false, "Parse error: syntax error@1"},
    {"a NUL byte inside the text", WithNul("Shader \"t\" {\n\0 SubShader { Pass { } } }"), false,
     "Parse error: syntax error@2"},
    {"a NUL byte inside a string is a byte of it", WithNul("Shader \"t\0x\" { SubShader { Pass { } } }"),
     true, ""},
    {"the text ends early", "Shader \"t\" { SubShader { Pass {", false, "Parse error: syntax error@1"},
    {"an unclosed block comment", "Shader \"t\" {\n/* SubShader { Pass { } } }", false,
     "Parse error: Block comment not closed (EOF in comment)@2 | Parse error: syntax error@2"},
    {"#line sets the line of later errors", "Shader \"t\" {\n#line 100\nSubShader { }\n}", false,
     "Parse error: syntax error@100"},
    {"#error keeps the tree", "Shader \"t\" {\n#error stop here\nSubShader { Pass { } } }", true, "stop here@2"},
    {"#warning keeps the tree", "Shader \"t\" {\n\n#warning mind this\nSubShader { Pass { } } }", true,
     "mind this@3 warning"},
    {"#error at the end ends the scan where the shader is complete", "Shader \"t\" { SubShader { Pass { } } }\n#error",
     true, "Parse error: #error not terminated@2"},
    {"#error at the end ends the scan", "Shader \"t\" { SubShader { Pass { } }\n#error", false,
     "Parse error: #error not terminated@2 | Parse error: syntax error@2"},
    {"two programs of one type", "Shader \"t\" { SubShader { Pass {\n" + std::string(kProgram) + "\n" + kProgram +
                                     "\n} } }",
     true, "Shader program of type 'vp' already exists@7"},
    {"an unknown program type", "Shader \"t\" { SubShader { Pass {\nProgram \"VP\" { }\n} } }", true,
     "Shader program had errors@2"},
    {"an invalid channel binding", "Shader \"t\" { SubShader { Pass { BindChannels { Bind \"normal\", color } } } }",
     true, "Invalid channel binding (1 to 2)@0"},
    {"nesting within the parser stack", Nested("Category {\n", 1500, "SubShader { Pass { } }", "}"), true, ""},
    {"nesting beyond the parser stack", Nested("Category {\n", 10000, "SubShader { Pass { } }", "}"), false,
     "Parse error: memory exhausted@2000"},
};

class ShaderParseErrors : public ::testing::TestWithParam<ErrorRow>
{
};

// Both checks are non-fatal, so a failing row shows the tree result and the error list together.
TEST_P(ShaderParseErrors, Row)
{
    const ErrorRow& row = GetParam();
    const Parsed parsed = Parse(row.text);
    EXPECT_EQ(row.tree, parsed.ok);
    EXPECT_EQ(row.errors, parsed.errors);
}

// Test names may hold only letters, digits and underscores, so the free text in what cannot serve
// as one. The index is used instead: a failure in "Row3" is the fourth row of the table, and
// inserting a row renames those after it.
INSTANTIATE_TEST_SUITE_P(Table, ShaderParseErrors, ::testing::ValuesIn(kErrorRows),
                         [](const ::testing::TestParamInfo<ErrorRow>& info) { return "Row" + std::to_string(info.index); });

TEST(ShaderParseDriver, ASignatureIsNotPartOfTheText)
{
    const std::string text = "Shader \"s\" { SubShader { Pass { Cull Off } } }";
    const Parsed plain = Parse(text);
    const Parsed signed_ = Parse("\xEF\xBB\xBF" + text);
    // Without this check two failed parses would pass the comparison below, since both dumps would
    // be empty.
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.dump, signed_.dump);
    EXPECT_EQ("", signed_.errors);
}

// Three parses share one error list: one that fails after the name was read, one that succeeds,
// and one that fails before any name.
TEST(ShaderParseDriver, KeepsTheErrorsTheListHeldAndTheLastShaderName)
{
    ShaderErrors errors;
    // Put in before the parse to show that ParseShaderText adds to the list it is given and does
    // not clear it.
    errors.AddError("earlier", 7, true);
    const std::string text = "Shader \"Named\" { SubShader { Pass { ; } } }";
    ShaderLang::ParsedShader* shader = ShaderLang::ParseShaderText(text.data(), text.size(), kOpenGL, errors);
    EXPECT_EQ(nullptr, shader);
    EXPECT_EQ("Parse error: syntax error@1 | earlier@7 warning", RenderErrors(errors));
    // The name was read before the parser met the semicolon, and the failure does not take it
    // back.
    EXPECT_EQ("Named", ShaderLang::CurrentShaderName);

    const std::string other = "Shader \"Other\" { SubShader { Pass { } } }";
    // The list still holds the syntax error of the first parse. The result depends on this parse
    // alone, so a tree comes back all the same.
    shader = ShaderLang::ParseShaderText(other.data(), other.size(), kOpenGL, errors);
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ("Other", shader->name);
    EXPECT_EQ("Other", ShaderLang::CurrentShaderName);
    ShaderLang::DestroyParsedShader(shader);

    // The text fails before a name could be read, so an empty name here can only come from the
    // reset at the start; otherwise "Other" would still be there.
    shader = ShaderLang::ParseShaderText("x", 1, kOpenGL, errors);
    EXPECT_EQ(nullptr, shader);
    EXPECT_EQ("", ShaderLang::CurrentShaderName) << "emptied when a parse starts";
}

TEST(ShaderParseDriver, TwoCallsInARowGiveEqualTrees)
{
    // The first text leaves the scanner in another state, a program skipped and states pushed.
    const std::string broken = "Shader \"b\" { Category { ZTest Fog { Mode Off } SubShader { Pass { Program \"vp\" { "
                               "SubProgram \"d3d9 \" { Keywords { \"A\" ";
    // The SubProgram has no interface string, so it is kept for OpenGL and its text can be looked
    // for in the dump.
    const std::string text = "Shader \"t\" { SubShader { Tags { \"Q\"=\"R\" } Pass { Program \"vp\" { SubProgram { "
                             "\"!!ARBvp1.0\" } } SetTexture [_T] { combine texture } } } }";
    const Parsed first = Parse(text);
    ASSERT_TRUE(first.ok) << first.errors;
    EXPECT_FALSE(Parse(broken).ok);
    const Parsed second = Parse(text);
    EXPECT_EQ(first.dump, second.dump);
    EXPECT_EQ("", second.errors);
    // Equal dumps would also result if both parses lost the program, so its text is looked for
    // explicitly.
    EXPECT_NE(std::string::npos, first.dump.find("text \"!!ARBvp1.0\"")) << first.dump;
}

// Program stages wait in process-wide slots until a pass closes. Those that never reach a pass are
// destroyed: written outside a pass (dropped when the next pass opens, or when the parse ends) or
// left by a parse that failed inside a pass.
TEST(ShaderParseDriver, ProgramStagesThatReachNoPassAreDestroyed)
{
    const std::string program = "Program \"fp\" { SubProgram { \"!!ARBfp1.0\" Vector 0 [_Color] } }";
    // The first and third texts open a pass after the stray program, the second ends without one.
    // The last two fail inside a pass that already has its program: one at an unknown cull mode,
    // one at the end of the text.
    const std::string texts[] = {
        "Shader \"t\" { SubShader { " + program + " Pass { } } }",
        "Shader \"t\" { Category { " + program + " } }",
        "Shader \"t\" { Category { " + program + " SubShader { Pass { } } } }",
        "Shader \"t\" { SubShader { Pass { " + program + " Cull Sideways } } }",
        "Shader \"t\" { SubShader { Pass { " + program + " ",
    };
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        Parse(text); // names, tags and registries settle
        // For the texts that fail, the dump is empty and this holds trivially; the check matters
        // for those that parse. The temporary result is freed at the end of the statement, before
        // the total is read.
        EXPECT_EQ(std::string::npos, Parse(text).dump.find("program"));
        // Taken only after the text has been parsed twice. A first parse may allocate things that
        // are meant to stay, such as tag names, and these would look like a leak.
        const size_t before = GetMemoryManager().GetTotalAllocatedMemory();
        ParseAndForget(text);
        EXPECT_EQ(before, GetMemoryManager().GetTotalAllocatedMemory());
    }
}

TEST(ShaderParseDriver, FailedParsesLeaveNothingAllocated)
{
    // Each text breaks off with something half built: a property, a material, a texture stage,
    // bindings, a grab pass, a program. The last one nests 4000 levels, past the roughly 2000 at
    // which the deepest row of the error table runs out of stack.
    const std::string texts[] = {
        "Shader \"t\" { Properties { [A] _P (\"p\", Range(0, 1)) = 0.5 _T (\"t\", 2D) = \"white\" { TexGen ",
        "Shader \"t\" { SubShader { Tags { \"A\"=\"B\" } Pass { Material { Diffuse (1,1,1,1) } Fog { Color [_F] ",
        "Shader \"t\" { SubShader { Pass { SetTexture [_A] { combine texture * previous } SetTexture [_B] { ",
        "Shader \"t\" { SubShader { Pass { BindChannels { Bind \"vertex\", vertex ",
        "Shader \"t\" { SubShader { Pass { } GrabPass { Tags { \"A\"=\"B\" } Name \"x\" ",
        "Shader \"t\" { SubShader { Pass { Program \"vp\" { SubProgram \"opengl \" { Keywords { \"K\" ",
        Nested("Category { Stencil { Ref 1 } ", 4000, "", "}"),
    };
    for (const std::string& text : texts)
    {
        // Cut short because the nested text is over 116,000 characters long (4000 times 29 for the
        // openings alone).
        SCOPED_TRACE(text.substr(0, 80));
        Parse(text);
        const size_t before = GetMemoryManager().GetTotalAllocatedMemory();
        // If one of these texts began to parse, the test would no longer cover the cleanup after a
        // failure, so the failure itself is checked too.
        EXPECT_FALSE(ParseAndForget(text));
        EXPECT_EQ(before, GetMemoryManager().GetTotalAllocatedMemory());
    }
}

// A parse that starts while a scan is running fails without touching it, and the scan goes on.
TEST(ShaderParseDriver, AParseCannotStartInsideARunningOne)
{
    // The scan and the refused parse get separate lists, so a message that ends up in the wrong
    // one is noticed.
    ShaderErrors scanErrors;
    StackTempAllocator pool(32768, "ALLOC_TEMP_STRINGS");
    // The length 11 is 5 for "ZTest", 2 for the newlines and 4 for "Less". The pool is declared
    // before the scan starts and outlives it.
    ASSERT_TRUE(ShaderLang::Scanner::BeginText("ZTest\n\nLess", 11, pool, scanErrors));
    // Reading ZTest puts the scanner into the state for compare functions. That gives the refused
    // parse something to disturb, which is checked below.
    ASSERT_NE(0, ShaderLang::Scanner::NextToken());

    ShaderErrors errors;
    const std::string text = "Shader \"t\" { SubShader { Pass { } } }";
    EXPECT_EQ(nullptr, ShaderLang::ParseShaderText(text.data(), text.size(), kOpenGL, errors));
    // The refusal comes before any text is read, so it carries the line -1.
    EXPECT_EQ(std::string(ShaderLang::kShaderParseAlreadyRunning) + "@-1", RenderErrors(errors));

    EXPECT_EQ(ShaderLang::Scanner::kCompareFunctionState, ShaderLang::Scanner::CurrentState());
    ASSERT_NE(0, ShaderLang::Scanner::NextToken());
    EXPECT_EQ(2, ShaderLang::Scanner::GetTokenValue().integer) << "less";
    EXPECT_EQ(3, ShaderLang::Scanner::CurrentLine());
    // Needed before the parse below: as long as the scan is open, every ParseShaderText call is
    // refused.
    ShaderLang::Scanner::EndText();
    EXPECT_TRUE(scanErrors.IsEmpty());

    // Once the scan has ended, parsing works again.
    ShaderLang::ParsedShader* shader = ShaderLang::ParseShaderText(text.data(), text.size(), kOpenGL, errors);
    EXPECT_NE(nullptr, shader);
    ShaderLang::DestroyParsedShader(shader);
}

// Two threads parse at once: every call either builds its whole tree or fails at once with the
// one message, never a tree mixed from both texts.
TEST(ShaderParseDriver, OverlappingParsesFailInsteadOfMixing)
{
    std::string big = "Shader \"big\" {\n";
    // 400 sub-shaders make this parse long enough for the small one to run into it. A shorter text
    // would make overlaps rare and the test weak.
    for (int i = 0; i < 400; ++i)
        big += "SubShader { Tags { \"Queue\"=\"Geometry\" } Pass { Cull Front ZWrite Off SetTexture [_MainTex] { "
               "combine texture * primary DOUBLE } } }\n";
    big += "}\n";
    const std::string small = "Shader \"small\" { SubShader { Pass { Blend One One } } }";
    // The expected results are made before the threads start, while nothing can overlap.
    const Parsed bigAlone = Parse(big);
    const Parsed smallAlone = Parse(small);
    ASSERT_TRUE(bigAlone.ok);
    ASSERT_TRUE(smallAlone.ok);

    std::atomic<bool> stop{false};
    std::atomic<int> bigRefused{0}, smallRefused{0}, wrong{0};
    const std::string refused = std::string(ShaderLang::kShaderParseAlreadyRunning) + "@-1";
    // Runs in both threads, each with its own refusal counter. A tree must match its expected dump
    // with no errors, and a failure must carry exactly the refusal message. Anything else counts
    // as wrong, including a syntax error caused by the other text. Assertions are left to the main
    // thread.
    auto run = [&](const std::string& text, const Parsed& expected, std::atomic<int>& refusals) {
        while (!stop.load())
        {
            const Parsed parsed = Parse(text);
            if (parsed.ok)
            {
                if (parsed.dump != expected.dump || !parsed.errors.empty())
                    ++wrong;
            }
            else if (parsed.errors == refused)
                ++refusals;
            else
                ++wrong;
        }
    };
    // std::thread copies its arguments, and an atomic cannot be copied. The wrappers pass
    // references, which stay valid because both threads are joined before these locals go away.
    std::thread bigThread(run, std::cref(big), std::cref(bigAlone), std::ref(bigRefused));
    std::thread smallThread(run, std::cref(small), std::cref(smallAlone), std::ref(smallRefused));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends as soon as each side has been refused once, or after 10 seconds. The steady clock keeps
    // changes of the system time from moving the deadline.
    while ((bigRefused.load() == 0 || smallRefused.load() == 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Must come before the joins, because the loops in both threads end only when they see it.
    stop = true;
    bigThread.join();
    smallThread.join();
    EXPECT_EQ(0, wrong.load());
    // One refusal on either side proves an overlap. The loop above hopes for both, but a side that
    // always got in first is no failure.
    EXPECT_GT(bigRefused.load() + smallRefused.load(), 0) << "the parses never overlapped";
}

TEST(ShaderParseDriver, SubProgramInterfaceTest)
{
    struct Row
    {
        int32_t kind;
        const char* interfaceString;
        // The expected answer: true means the sub-program belongs to another interface and is
        // skipped.
        bool other;
    };
    // The match is by case and includes the trailing space: "OPENGL" and "gles" are refused where
    // "opengl " and "gles " are accepted. The space also keeps "glesdesktop " from counting as
    // "gles ". A string may name several interfaces, as "d3d9 opengl" does. The kinds 7, 11 and -1
    // refuse nothing in these rows.
    const Row rows[] = {
        {kOpenGL, nullptr, false},         {kOpenGL, "opengl ", false},        {kOpenGL, "d3d9 ", true},
        {kOpenGL, "OPENGL", true},         {kD3D9, "d3d9 opengl", false},      {2, "d3d11 ", false},
        {3, "ps3 ", false},                {6, "xbox360 ", false},             {9, "flash ", false},
        {kGLES, "gles ", false},           {kGLES, "glesdesktop ", true},      {kGLES, "gles", true},
        {kGLESDesktop, "glesdesktop ", false}, {kGLESDesktop, "gles ", true},  {kForeignInterfaces, "opengl ", true},
        {kForeignInterfaces, "", true},    {kForeignInterfaces, nullptr, false}, {kAnyInterface, "d3d9 ", false},
        {7, "anything", false},            {11, "opengl", false},              {-1, "opengl", false},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.other, ShaderLang::IsSubProgramForOtherAPI(row.kind, row.interfaceString))
            << row.kind << " " << (row.interfaceString ? row.interfaceString : "(null)");
    }
}

TEST(ShaderParseDriver, KeepsOnlyTheSubProgramsOfTheInterface)
{
    // Each sub-program has a text of its own, so the kept ones can be told apart by programText.
    // The one without an interface string must survive for every kind.
    const std::string text = "Shader \"t\" { SubShader { Pass { Program \"vp\" {\n"
                             "SubProgram \"opengl \" { \"gl\" }\n"
                             "SubProgram \"d3d9 \" { \"d3d9\" Vector 0 [_A] }\n"
                             "SubProgram \"gles \" { \"gles\" }\n"
                             "SubProgram \"glesdesktop \" { \"desktop\" }\n"
                             "SubProgram { \"plain\" }\n"
                             "} } } }";
    struct Row
    {
        int32_t kind;
        std::vector<std::string> kept;
    };
    const Row rows[] = {
        {kOpenGL, {"gl", "plain"}},
        {kD3D9, {"d3d9", "plain"}},
        {kGLES, {"gles", "plain"}},
        {kGLESDesktop, {"desktop", "plain"}},
        {kForeignInterfaces, {"plain"}},
        {kAnyInterface, {"gl", "d3d9", "gles", "desktop", "plain"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        ShaderErrors errors;
        ShaderLang::ParsedShader* shader = ShaderLang::ParseShaderText(text.data(), text.size(), row.kind, errors);
        ASSERT_NE(nullptr, shader);
        // The cast down is valid because the only pass in the text is an ordinary Pass; the same
        // list can hold passes of other types.
        const ShaderLang::ParsedPass& pass = static_cast<const ShaderLang::ParsedPass&>(*shader->subShaders[0]->passes[0]);
        // The "vp" program is found in slot 1 of the pass. The check is fatal because the loop
        // below dereferences the pointer.
        ASSERT_TRUE(pass.programs[1] != nullptr);
        std::vector<std::string> kept;
        for (const auto& program : pass.programs[1]->programs)
            kept.push_back(program->programText);
        // Comparing the vectors checks the order as well: the kept sub-programs stay in the order
        // of the text.
        EXPECT_EQ(row.kept, kept);
        ShaderLang::DestroyParsedShader(shader);
    }
}

// Binary mode keeps line endings as they are, so dumps compare byte for byte. A file that cannot
// be opened gives an empty string, which then shows up as a failed parse or a dump mismatch.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Every shader text in Shaders/ parses without a message, for OpenGL and for the interface that
// keeps every sub-program, into the tree its checked-in dump in Dumps/ shows. KAVRA_WRITE_SHADER_DUMPS=1
// rewrites the dumps (review the difference before checking them in).
TEST(ShaderParseDriver, ShaderTextsParseIntoTheirDumps)
{
    // Each parse starts from an empty tag table (the dumps hold tag IDs); the table is put back as
    // it was afterwards, with every name on its old ID: the engine keeps the IDs it looked up.
    struct RestoreTagNames
    {
        std::vector<std::string> names;
        RestoreTagNames()
        {
            // IDs are read upwards from 0 until one has no name, so the index in names is the ID.
            // This relies on the IDs having no gaps.
            for (int32_t id = 0;; ++id)
            {
                std::string name = GetShaderTagName(id);
                if (name == "<unknown tag>")
                    break;
                names.push_back(std::move(name));
            }
        }
        ~RestoreTagNames()
        {
            // The table must be emptied first: names left by the last parse would keep their IDs
            // and shift the others. Adding the saved names in order then gives names[0] the ID 0,
            // names[1] the ID 1 and so on.
            ShaderLang::CleanupShaderTagNames();
            for (const std::string& name : names)
                GetShaderTagID(name.c_str());
        }
    } restore;
    const std::filesystem::path folder = KAVRA_SHADER_TEXTS;
    // Only the presence of the variable counts, so even a value of 0 turns writing on.
    const bool write = getenv("KAVRA_WRITE_SHADER_DUMPS") != nullptr;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".shader")
            continue;
        ++count;
        const std::string text = ReadFile(entry.path());
        for (int32_t kind : {kOpenGL, kAnyInterface})
        {
            SCOPED_TRACE(entry.path().filename().string() + " kind " + std::to_string(kind));
            // Directory order is unspecified. Clearing here makes the IDs depend on this text
            // alone, not on the files or the kind parsed before it.
            ShaderLang::CleanupShaderTagNames();
            const Parsed parsed = Parse(text, kind);
            EXPECT_TRUE(parsed.ok);
            EXPECT_EQ("", parsed.errors);
            std::filesystem::path dumpPath = folder.parent_path() / "Dumps" / entry.path().filename();
            // With a folder ending in Shaders, a.shader maps to a.opengl.dump or a.any.dump in the
            // Dumps folder next to it.
            dumpPath.replace_extension(kind == kOpenGL ? ".opengl.dump" : ".any.dump");
            // The stream is a temporary that closes at the end of its statement, so the comparison
            // below reads the complete new file. A writing run thus also checks that the file was
            // written.
            if (write)
                std::ofstream(dumpPath, std::ios::binary) << parsed.dump;
            EXPECT_EQ(ReadFile(dumpPath), parsed.dump);
        }
    }
    // Without a minimum, a wrong or empty folder would pass with nothing parsed.
    EXPECT_GE(count, 8);
}
} // namespace
