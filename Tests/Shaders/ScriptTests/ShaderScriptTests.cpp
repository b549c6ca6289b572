// The Shader and Material script calls on real C#: behaviours log one line per case (materials:
// colours in linear space, keywords, tags, queues, SetPass refusals, Lerp, instancing; shaders: Find
// with the renamed built-ins, property IDs, global values and slots), and the global tint and
// keyword a script sets change what the material's pass draws on the OpenGL device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBindings.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
void RegisterShaderTestModules()
{
    RegisterModule_Shaders();
    RegisterModule_Textures();
}
// The bool exists to give this call a place to run: it hands the registration function to the
// behaviour-test support during static initialization, before the tests of this file start.
const bool s_ShaderModulesAdded = AddBehaviourTestModule(&RegisterShaderTestModules);

// The tint comes from the global values; with "TINT_RED" the variant draws red.
const char kTintShader[] = R"(Shader "Test/Tint" {
Properties { _Color ("Color", Color) = (1,1,1,1) _Amount ("Amount", Float) = 1 _MainTex ("Base", 2D) = "white" {} }
SubShader { Tags { "RenderType"="Opaque" } Pass { Cull Off ZTest Always ZWrite Off
Program "vp" {
SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
uniform vec4 _GlobalTint;
void main() { gl_FragColor = _GlobalTint; }
#endif
" }
SubProgram "opengl " { Keywords { "TINT_RED" } "!!GLSL
#ifdef VERTEX
void main() { gl_Position = gl_Vertex; }
#endif
#ifdef FRAGMENT
void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
#endif
" }
}
} } })";

// Sub-shader 0 (LOD 300) has one pass, sub-shader 1 (LOD 100) two; a maximum LOD of 200 makes the
// second the active one.
const char kLodShader[] = R"(Shader "Test/LOD" {
SubShader { LOD 300 Tags { "Queue"="Transparent" } Pass { Color (1,1,1,1) } }
SubShader { LOD 100 Pass { Color (1,0,0,1) } Pass { Color (0,1,0,1) } } })";

// The smallest of the three texts. SetUp adds it without keeping the pointer, because it is needed
// only under its name, which ends the expected "find:" line.
const char kDiffuseShader[] = R"(Shader "Diffuse" { SubShader { Pass { Color (1,1,1,1) } } })";

// The colour-space query that SetUp installs is a lambda without captures, which cannot reach a
// fixture member, so the value lives at file level. The lambda reads it on each call, so a test
// may change it after SetUp.
int32_t s_ColorSpace = kGammaColorSpace;

// Gives each test its own script mapper, three shaders and a texture, and undoes the shared state
// afterwards. A test either runs a behaviour for one frame through RunCases and compares its log
// lines, or calls a static script method directly.
class ShaderScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // The manager context outlives the test, so the mapper found in its slot is kept for
        // TearDown to put back. The new mapper has to exist before the first NewMappedShader call,
        // which adds to it.
        m_SavedMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        m_Mapper = NewObject<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        m_Tint = NewMappedShader(kTintShader);
        m_Lod = NewMappedShader(kLodShader);
        NewMappedShader(kDiffuseShader);
        // Enters the tint shader under a resource name unlike its own. The "builtin:" line still
        // expects the shader's own name, Test/Tint.
        GetBuiltinResourceManager().RegisterResource("Internal-Tint.shader", ClassID_Shader, 1, m_Tint->GetInstanceID());
        m_Texture = static_cast<Texture2D*>(
            Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
        m_Texture->Reset();
        s_ColorSpace = kGammaColorSpace;
        SetValidatedColorSpaceQuery([] { return s_ColorSpace; });
    }
    void TearDown() override
    {
        SetValidatedColorSpaceQuery(nullptr);
        // Managed static fields outlive the test. Left set, they would keep wrappers whose native
        // objects are destroyed below, and the next test would find them.
        SetStaticObject("MaterialCases", "texture", nullptr);
        SetStaticObject("MaterialCases", "lastMade", nullptr);
        SetStaticObject("ShaderCases", "texture", nullptr);
        // Keywords are global: the shader cases end with GLOBAL_KW on, and without the reset it
        // would still be on in the next test.
        GlobalShaderKeywords.Reset();
        Shader::SetGlobalMaximumLOD(-1);
        GetBuiltinResourceManager().ClearResources();
        // The behaviours go first, so no script component is left when the materials it made are
        // destroyed.
        DestroyAllGameObjects();
        // Materials made by the scripts go before the shaders they use.
        dynamic_array<Object*> materials(kMemTempAlloc);
        // The materials are gathered into an array before the first is destroyed, so destruction
        // cannot disturb the search.
        Object::FindObjectsOfType(ClassID_Material, &materials, false);
        for (Object* material : materials)
            DestroyObjectHighLevel(material);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_SavedMapper);
        // Shaders go in the reverse order of their creation. The list holds instance IDs and not
        // pointers, so a shader that is already gone resolves to null and is skipped instead of
        // being destroyed twice.
        for (auto i = m_Shaders.rbegin(); i != m_Shaders.rend(); ++i)
            if (Object* object = Object::IDToPointerNoLoad(*i))
                DestroyObjectHighLevel(object);
        // The texture follows the materials and shaders that may refer to it, and the mapper comes
        // last, after the context slot has stopped pointing to it.
        DestroyObjectHighLevel(m_Texture);
        DestroyObjectHighLevel(m_Mapper);
        BehaviourTest::TearDown();
    }

    // Builds a shader from source text, adds it to the test's mapper and notes its ID for
    // TearDown. SetScript has to come before AddShaderByOwnName, since the shader's own name is
    // written in the text.
    Shader* NewMappedShader(const char* text)
    {
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        shader->SetScript(text);
        m_Mapper->AddShaderByOwnName(*shader);
        m_Shaders.push_back(shader->GetInstanceID());
        return shader;
    }

    // The case lines the behaviour logged during its first frame.
    std::vector<std::string> RunCases(const char* className, LogCapture& log)
    {
        GameObject* holder = NewGameObject("cases");
        // This is EXPECT and not ASSERT because a fatal assertion needs a void function. If the
        // behaviour is not added, the failure shows here and the caller then compares against a
        // short or empty list.
        EXPECT_NE(AddBehaviour(*holder, className), nullptr);
        RunFrame();
        std::vector<std::string> lines;
        // A log text counts as a case line when it contains ": ", as in "slots: done"; other texts
        // are dropped. Errors are not of type Log, so they stay in the capture for the caller to
        // count.
        for (const std::string& text : log.Texts(LogType::Log))
            if (text.find(": ") != std::string::npos)
                lines.push_back(text);
        return lines;
    }

    ScriptMapper* m_Mapper = nullptr;
    Object* m_SavedMapper = nullptr;
    // m_Tint and m_Lod are for the tests' use only. Destruction goes through m_Shaders, which
    // holds the IDs of these two and of the Diffuse shader.
    Shader* m_Tint = nullptr;
    Shader* m_Lod = nullptr;
    Texture2D* m_Texture = nullptr;
    std::vector<int32_t> m_Shaders;
};

// Joining the lines lets one EXPECT_EQ check their number, order and text together, and a mismatch
// is reported as a multi-line diff.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}
} // namespace

TEST_F(ShaderScripts, MaterialCasesFromABehaviour)
{
    // This has to precede RunCases, because the conversion happens while the script sets its
    // colour. In gamma space the sheet would hold 0.5 unchanged and the linear checks below would
    // fail.
    s_ColorSpace = kLinearColorSpace;
    // The behaviour takes no arguments, so the texture reaches it through a static field that is
    // filled before the behaviour is added.
    SetStaticObject("MaterialCases", "texture", GetOrCreateScriptingWrapper(m_Texture));
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<std::string> lines = RunCases("MaterialCases", log);
    const std::vector<std::string> expected = {
        // sRGB in and out; the sheet holds them linear (below).
        "colour: 0.5 0.25 1 0.5 | 0.5 0.25 1 0.5",
        "keywords: KW_A,KW_B | KW_B | KW_X,KW_Y | 0",
        "tags: Opaque | none | []",
        "queues: 2000 2000 | 3100 | 2000",
        "setpass: 1 False False True",
        "lerp: 3 4 2 | NullReferenceException",
        "instancing: 7 True | Test/FromText 1 | NullReferenceException NullReferenceException",
        "properties: 0.25 0.5 2 3 | 110 5 | True False",
        "textures: True True True",
        "shader: True True",
        "copy: none 7 | NullReferenceException NullReferenceException NullReferenceException",
        "repeated sets: 2 9 | 12 9 | 9 6 | 2 8 4",
    };
    EXPECT_EQ(Joined(expected), Joined(lines));

    // The colour case's material holds its colour linear in its runtime sheet.
    MonoObject* made = nullptr;
    {
        // The script leaves its material in a static field. The field holds a reference, so Mono
        // writes the object pointer itself into made, which stays null if the script never set it.
        MonoClass* klass = TestClass("MaterialCases");
        MonoClassField* field = mono_class_get_field_from_name(klass, "lastMade");
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), field, &made);
    }
    ASSERT_NE(made, nullptr);
    Material* material = static_cast<Material*>(ScriptingWrapperToObject(made, ClassID_Material));
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->GetRuntimeSheet(), nullptr);
    // The sheet is keyed by property index, so the name is turned into one first. A property the
    // sheet lacks gives null, hence the assertion before the reads.
    const Vector4f* stored = material->GetRuntimeSheet()->FindVector(FastPropertyName("_Color").index);
    ASSERT_NE(stored, nullptr);
    // Red 0.5 is stored as about 0.214 and green 0.25 as about 0.051, while alpha stays 0.5
    // because it is not a colour channel. The "colour:" line still shows 0.5 0.25, since reading
    // converts back.
    EXPECT_NEAR(GammaToLinearSpace(0.5f), stored->x, 1e-5f);
    EXPECT_NEAR(GammaToLinearSpace(0.25f), stored->y, 1e-5f);
    EXPECT_NEAR(0.5f, stored->w, 1e-6f);

    // The refusals of SetPass name the material and sub-shader 0's count; the null copy is logged.
    const std::vector<std::string> errors = log.Texts(LogType::Error);
    // Counts the errors that contain the text, so an expected count of 1 catches a message that is
    // missing as well as one logged twice.
    auto count = [&errors](const std::string& text) {
        int n = 0;
        for (const std::string& e : errors)
            n += e.find(text) != std::string::npos ? 1 : 0;
        return n;
    };
    // With one valid pass the accepted index is 0; the two messages cover the values just below
    // and just above it.
    EXPECT_EQ(1, count("Trying to access pass -1, but material 'Tinted' subshader (0) has only 1 valid passes."));
    EXPECT_EQ(1, count("Trying to access pass 1, but material 'Tinted' subshader (0) has only 1 valid passes."));
    EXPECT_EQ(1, count("Trying to copy properties from null material."));
}

TEST_F(ShaderScripts, ShaderCasesFromABehaviour)
{
    SetStaticObject("ShaderCases", "texture", GetOrCreateScriptingWrapper(m_Texture));
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<std::string> lines = RunCases("ShaderCases", log);
    const std::vector<std::string> expected = {
        "find: True Test/Tint | True | Diffuse",
        "builtin: Test/Tint True",
        "ids: True True -1",
        "lod: -1 -1 True 3000 | 200",
        "globals: NullReferenceException",
        "slots: done",
        "keywords: done",
    };
    EXPECT_EQ(Joined(expected), Joined(lines));

    // Global values are stored as given (no colour-space conversion).
    ShaderLang::PropertySheet& globals = ShaderLang::GetGlobalPropertySheet();
    const Vector4f* colour = globals.FindVector(FastPropertyName("_GlobalColour").index);
    ASSERT_NE(colour, nullptr);
    EXPECT_FLOAT_EQ(0.5f, colour->x);
    ASSERT_NE(globals.FindFloat(FastPropertyName("_GlobalFloat").index), nullptr);
    EXPECT_FLOAT_EQ(3.0f, *globals.FindFloat(FastPropertyName("_GlobalFloat").index));
    int32_t floats = 0;
    // The call returns the first element and writes the element count to floats, so 16 shows that
    // the whole matrix was stored.
    const float* matrix = globals.FindFloatArray(FastPropertyName("_GlobalMatrix").index, floats);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(16, floats);
    // Element 13 = 3 * 4 + 1 is row 1 of column 3 when columns follow each other; a transposed
    // matrix would have that entry at 1 * 4 + 3 = 7.
    EXPECT_FLOAT_EQ(9.0f, matrix[13]);
    // The find returns a pointer, which tells a missing entry (null) from an entry that holds 0.
    // Here the entry has to exist.
    ASSERT_NE(globals.FindComputeBuffer(FastPropertyName("_GlobalBuffer").index), nullptr);
    EXPECT_EQ(0, *globals.FindComputeBuffer(FastPropertyName("_GlobalBuffer").index));

    // A name without a slot makes none; the slot the texture made takes the mode and the matrix name.
    EXPECT_EQ(nullptr, globals.FindTexEnv(FastPropertyName("_NoSlot").index));
    const ShaderLang::TexEnv* slot = globals.FindTexEnv(FastPropertyName("_GlobalTex").index);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(3, slot->GetTexGen());
    EXPECT_EQ(FastPropertyName("_SlotMatrix").index, slot->GetMatrixProperty());
    EXPECT_FALSE(slot->IsIdentity());
    // Each empty name has its own message, and neither call disturbed the _SlotMatrix name checked
    // above.
    EXPECT_EQ(1, log.Count("SetGlobalTextureMatrixName: Invalid empty propertyName"));
    EXPECT_EQ(1, log.Count("SetGlobalTextureMatrixName: Invalid empty matrixName"));

    // Global keywords.
    EXPECT_TRUE(GlobalShaderKeywords.IsEnabled(GetShaderKeywordIndex("GLOBAL_KW")));
    EXPECT_FALSE(GlobalShaderKeywords.IsEnabled(GetShaderKeywordIndex("GLOBAL_OTHER")));
}

TEST_F(ShaderScripts, ScriptGlobalsAndKeywordsChangeWhatThePassDraws)
{
    ResetTestDeviceState();
    Material* material = Material::CreateMaterial(*m_Tint, 0);
    // Mono's calling convention: a reference argument is the object pointer itself, a value
    // argument is a pointer to the value. Slot 0 serves all rows; the other four are filled for
    // each row.
    void* arguments[5] = {GetOrCreateScriptingWrapper(material)};
    struct Row
    {
        float r, g, b;
        bool red;
        Pixel expected;
    };
    // The third row sets a green tint but expects red, because the TINT_RED variant ignores the
    // tint. The fourth turns the keyword off again, so a keyword left on would show red instead of
    // white.
    const Row rows[] = {
        {0, 0, 1, false, {0, 0, 255, 255}},
        {0, 1, 0, false, {0, 255, 0, 255}},
        {0, 1, 0, true, {255, 0, 0, 255}},
        {1, 1, 1, false, {255, 255, 255, 255}},
    };
    for (const Row& row : rows)
    {
        // No row expects black, so a draw that does nothing fails.
        const float black[4] = {0, 0, 0, 0};
        TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
        // The row is const and the call wants pointers to writable values, so they are copied to
        // locals that live until CallStatic returns. The bool becomes a MonoBoolean, the runtime's
        // own type for a managed bool.
        float r = row.r, g = row.g, b = row.b;
        MonoBoolean red = row.red;
        arguments[1] = &r;
        arguments[2] = &g;
        arguments[3] = &b;
        arguments[4] = &red;
        MonoObject* applied = CallStatic("ShaderCases", "TintPass", arguments);
        ASSERT_NE(applied, nullptr);
        // A managed bool comes back boxed; unboxing gives a pointer to the value inside the
        // object.
        EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(applied)));
        // What the script recorded for its immediate draws.
        EXPECT_EQ(m_Tint->GetInstanceID(), GetScriptCurrentPass().shaderInstanceID);
        EXPECT_NE(nullptr, GetScriptCurrentPassChannelsForDraw());
        // The quad's own colour is grey, which neither fragment program reads. Grey in the pixel
        // would mean that the pass's program was not in use.
        DrawClipSpaceQuad(0, ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
        const Pixel p = ReadPixel(TestGLDevice().GetCurrentTargetWidth() / 2, TestGLDevice().GetCurrentTargetHeight() / 2);
        EXPECT_TRUE(PixelNear(p, row.expected.r, row.expected.g, row.expected.b, row.expected.a)) << row.r << row.g << row.b << row.red;
    }
    TestGLDevice().InvalidateState();
}

TEST_F(ShaderScripts, SetPassChecksSubShaderZerosPassesAndKeepsTheLastPass)
{
    // Sub-shader 1 becomes active with two passes while sub-shader 0 has one, so the two disagree
    // about pass 1. A check against the active sub-shader would accept it, and the refusal below
    // would not come.
    m_Lod->SetMaximumLOD(200);
    ASSERT_EQ(1, m_Lod->GetActiveSubShaderIndex());
    ASSERT_EQ(2, m_Lod->GetPassCount());
    // Clears what an earlier test recorded, so that an ID of 0 below means no pass has been set.
    GetScriptCurrentPass() = ScriptCurrentPass();
    LogCapture log(LogCapture::kQuietConsole);
    {
        // No pass set yet: an immediate draw is refused.
        EXPECT_EQ(nullptr, GetScriptCurrentPassChannelsForDraw());
        EXPECT_EQ(1, log.Count("Render requires material.SetPass before!"));
    }
    for (int32_t pass : {1, -1})
    {
        void* arguments[] = {&pass};
        MonoObject* result = CallStatic("ShaderCases", "LodPass", arguments);
        ASSERT_NE(result, nullptr);
        EXPECT_FALSE(*static_cast<MonoBoolean*>(mono_object_unbox(result))) << pass;
        // The log keeps growing over both rounds, but each message carries its own pass number, so
        // each is expected once.
        EXPECT_EQ(1, log.Count("Trying to access pass " + std::to_string(pass) +
                               ", but material 'Layered' subshader (0) has only 1 valid passes."));
        // The refused pass leaves the record as it was.
        EXPECT_EQ(0, GetScriptCurrentPass().shaderInstanceID);
    }
    // Pass 0 is within sub-shader 0's range, so it is accepted after the two refusals, and only
    // now does the record change to this shader.
    int32_t first = 0;
    void* arguments[] = {&first};
    MonoObject* result = CallStatic("ShaderCases", "LodPass", arguments);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(result)));
    EXPECT_EQ(m_Lod->GetInstanceID(), GetScriptCurrentPass().shaderInstanceID);
    TestGLDevice().InvalidateState();
}
