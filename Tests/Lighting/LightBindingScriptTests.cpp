// The Light, Projector, Skybox, OcclusionArea, OcclusionPortal, Gizmos and LightProbeGroup script
// calls on real C#: behaviours log one line per case and the test checks the components behind
// (the light's clamps and consistency checks, the quality level's pixel light count).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Gfx/GL/GLTestSupport.h"
#include "Lighting/Fuzz/LightProbesSeeds.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/OcclusionArea.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
const bool s_NoStandIns = SkipComponentStandIn(ClassID_Light) && SkipComponentStandIn(ClassID_FlareLayer) &&
                          SkipComponentStandIn(ClassID_MeshRenderer) && SkipComponentStandIn(ClassID_MeshFilter);
void RegisterLightBindingTestModules()
{
    RegisterModule_Shaders();
    RegisterModule_Textures();
    RegisterModule_Meshes();
    RegisterModule_Rendering();
    RegisterModule_Lighting();
}
// The bool exists only so that the registration runs during static initialization; the list of
// modules has to be in place before the fixture sets up.
const bool s_ModulesAdded = AddBehaviourTestModule(&RegisterLightBindingTestModules);

// Reads a static field through the class's vtable in the current domain. The field must hold a
// reference type, since Mono writes the value straight into one object pointer; a struct field
// would write its own bytes there.
MonoObject* StaticObject(const char* className, const char* fieldName)
{
    MonoClass* klass = TestClass(className);
    MonoClassField* field = mono_class_get_field_from_name(klass, fieldName);
    MonoObject* value = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), field, &value);
    return value;
}

// One GLSL pass whose fragment colour is the expression, placed by the object's matrices.
Material* NewProbeMaterial(const std::string& declarations, const std::string& color)
{
    // The caller has to destroy both objects made here. The tests reach the shader through the
    // material's GetShader, so they fetch it before they destroy the material.
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    // With culling off and the depth test set to Always, neither the winding of the geometry nor
    // old depth values can hide a draw. The pixel read back therefore depends only on the matrices
    // and the colour expression.
    const std::string text =
        "Shader \"Tests/LightProbe\" { SubShader { Pass { Cull Off ZTest Always ZWrite Off Fog { Mode Off }\n"
        "Program \"vp\" { SubProgram \"opengl \" { \"!!GLSL\n"
        "#ifdef VERTEX\n"
        "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
        "#endif\n"
        "#ifdef FRAGMENT\n" +
        declarations + "\nvoid main() { gl_FragColor = " + color +
        "; }\n"
        "#endif\n"
        "\" } } } } }";
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns a pointer. After a parse failure the function goes on and still
    // returns a material.
    EXPECT_TRUE(shader->SetScript(text));
    Material* material = NewObject<Material>();
    material->Reset();
    material->SetShader(shader);
    return material;
}

// A probe set whose arrays a test fills (loading fills them otherwise).
class FilledLightProbes : public LightProbes
{
public:
    FilledLightProbes(MemoryLabel label, ObjectCreationMode mode) : LightProbes(label, mode) {}
    // Hands out the inherited array storage itself, so a test writes straight into the set and
    // skips the checks that loading makes.
    LightProbeData& Data() { return m_Data; }
};

// Turns a list into one string so that a single EXPECT_EQ compares content, order and count, and a
// failure prints both lists whole. Each line gets its own newline, so an empty list gives an empty
// string.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

class LightBindingScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // The previous manager is kept as a plain pointer and not destroyed; TearDown puts it back
        // into the context.
        m_SavedQuality = GetManagerPtrFromContext(ManagerContext::kQualitySettings);
        m_Quality = NewObject<QualitySettings>();
        m_Quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        // Components go first, while the quality settings they may ask for still exist.
        DestroyAllGameObjects();
        // The context is pointed back at the saved settings before the test's own are destroyed,
        // so it does not hold a dead pointer in between.
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_SavedQuality);
        DestroyObjectHighLevel(m_Quality);
        BehaviourTest::TearDown();
    }

    // The case lines a behaviour logged during its first frame.
    static std::vector<std::string> RunCases(const char* className, LogCapture& log)
    {
        // The holder is left alive on return, so a test can still inspect what the behaviour made;
        // TearDown destroys it.
        GameObject* holder = NewGameObject("cases");
        EXPECT_NE(AddBehaviour(*holder, className), nullptr);
        RunFrame();
        std::vector<std::string> lines;
        // Only texts with a colon and a space count as case lines, such as "flare: True True". The
        // capture must be created by the caller before this call, or the frame's output is missed.
        for (const std::string& text : log.Texts(LogType::Log))
            if (text.find(": ") != std::string::npos)
                lines.push_back(text);
        return lines;
    }

    // Current only between SetUp and TearDown. Tests read it to see what a script wrote to the
    // quality level.
    QualitySettings* m_Quality = nullptr;
    Object* m_SavedQuality = nullptr;
};
} // namespace

TEST_F(LightBindingScripts, LightCasesFromABehaviour)
{
    Flare* flare = NewObject<Flare>();
    flare->Reset();
    // The field is filled before the behaviour is added, so the script finds the flare in its
    // first frame.
    SetStaticObject("LightCases", "flare", GetOrCreateScriptingWrapper(flare));
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<std::string> lines = RunCases("LightCases", log);
    const std::vector<std::string> expected = {
        // Intensity is clamped to [0, 8], the range to at least 0.
        "readback: Spot 1 0.5 0.25 0.75 | 8 0 0.5 | 0 5",
        "spot angle: 1 179 45",
        // Shadow values are stored as given until the next consistency check.
        "shadows: Soft 3 50 20 0 | 3 10 8 0.1",
        "cookie: True True 3 True",
        "flare: True True",
        "modes: ForcePixel True 8",
        // Layer 35 is layer 3; a disabled light is not listed.
        "get lights: 1 1 0 0 True | 0 1",
        "pixel lights: 7 -3",
        "destroyed: NullReferenceException NullReferenceException none",
    };
    EXPECT_EQ(Joined(expected), Joined(lines));
    int square = 0;
    // Adds the bool from the search as 0 or 1. Just this message is counted; other errors in the
    // log do not fail this test.
    for (const std::string& text : log.Texts(LogType::Error))
        square += text.find("Spotlight cookies must be square (width and height must be equal)") != std::string::npos;
    EXPECT_EQ(1, square);

    // The script leaves its light in a static field, which lets the test compare the component
    // with the logged text: intensity 0.5 and range 5 end the second and third groups of the
    // readback line.
    MonoObject* made = StaticObject("LightCases", "made");
    Light* light = static_cast<Light*>(ScriptingWrapperToObject(made, ClassID_Light));
    ASSERT_NE(nullptr, light);
    EXPECT_EQ(kLightSpot, light->GetType());
    EXPECT_EQ(ColorRGBAf(1.0f, 0.5f, 0.25f, 0.75f), light->GetColor());
    EXPECT_EQ(0.5f, light->GetIntensity());
    EXPECT_EQ(5.0f, light->GetRange());
    EXPECT_EQ(30.0f, light->GetSpotAngle());
    // Only bit 3 is set: 1 << 3 is 8.
    EXPECT_EQ(8u, light->GetCullingMask());
    // The script's last value arrives unclamped, even though it is negative.
    EXPECT_EQ(-3, m_Quality->GetCurrent().pixelLightCount);
    // Static fields outlive the test, so they are cleared before the objects behind the wrappers
    // are destroyed.
    SetStaticObject("LightCases", "flare", nullptr);
    SetStaticObject("LightCases", "made", nullptr);
    DestroyAllGameObjects();
    // The flare is an asset and sits on no game object, so destroying the game objects does not
    // remove it.
    DestroyObjectHighLevel(flare);
}

TEST_F(LightBindingScripts, SceneComponentAndGizmoCasesFromABehaviour)
{
    Material* material = NewObject<Material>();
    material->Reset();
    SetStaticObject("SceneComponentCases", "material", GetOrCreateScriptingWrapper(material));
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<std::string> lines = RunCases("SceneComponentCases", log);
    const std::vector<std::string> expected = {
        // The projector's setters store without its consistency limits.
        "projector: 0 -4 0 2.5 True 0 -1 | True True",
        "skybox: True True",
        "occlusion: 1 2 3 -4 5 0 | False True",
        // In the player gizmos keep nothing: white and the identity read back.
        "gizmos: 1 1 1 1 True",
        "probe group: 0 0 Vector3",
    };
    EXPECT_EQ(Joined(expected), Joined(lines));
    // Unlike the light cases, these must log no error at all, so a call that works but complains
    // also fails.
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << Joined(log.Texts(LogType::Error));
    SetStaticObject("SceneComponentCases", "material", nullptr);
    DestroyAllGameObjects();
    DestroyObjectHighLevel(material);
}

// The colour a script gives a light is what the light hands the shader (as the forward loop does
// for each light): the probe pass draws the light colour times the clamped intensity.
TEST_F(LightBindingScripts, AColourSetFromAScriptChangesWhatTheLightDraws)
{
    ResetTestDeviceState();
    ShaderLang::InstallDeviceValueLookups();
    GameObject* holder = NewGameObject("light");
    Light* light = static_cast<Light*>(AddComponent(*holder, ClassID_Light));
    ASSERT_NE(nullptr, light);
    Material* probe = NewProbeMaterial("uniform vec4 _LightColor0;", "vec4(_LightColor0.rgb, 1.0)");
    // Slot 0 keeps the light's wrapper for every row. The other four start as null and get the
    // addresses of the row's floats, because Mono takes value types by pointer and objects
    // directly.
    void* arguments[5] = {GetOrCreateScriptingWrapper(light)};
    struct Row
    {
        float r, g, b, intensity;
        Pixel expected;
    };
    // The second row gives 0.5 * 0.5 = 0.25 and 1 * 0.5 = 0.5. In the third, 0.1 * 8 = 0.8 and
    // 0.05 * 8 = 0.4; without the clamp the factor 12 would give 1.2 and 0.6, so both channels
    // would show it.
    const Row rows[] = {
        {1, 0, 0, 1, {255, 0, 0, 255}},
        {0, 0.5f, 1, 0.5f, {0, ChannelByte(0.25f), ChannelByte(0.5f), 255}},
        // Intensity 12 is clamped to 8.
        {0.1f, 0.05f, 0, 12, {ChannelByte(0.8f), ChannelByte(0.4f), 0, 255}},
    };
    for (const Row& row : rows)
    {
        const float black[4] = {0, 0, 0, 0};
        // Clearing for each row keeps the previous row's colour from passing for this one. The
        // clear's alpha is 0 while the shader writes 1, so a missing draw shows in alpha too.
        TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
        // Copies are needed because the row is const and the argument array holds non-const
        // pointers.
        float r = row.r, g = row.g, b = row.b, intensity = row.intensity;
        arguments[1] = &r;
        arguments[2] = &g;
        arguments[3] = &b;
        arguments[4] = &intensity;
        CallStatic("LightPixelCases", "Tint", arguments);
        // The order matters: the script changes the light, the light hands its colour over, the
        // pass is set, and only then is the quad drawn. Handing it over after the draw would show
        // the row before.
        light->SetLightColorAndTexture(1.0f);
        ASSERT_NE(nullptr, probe->SetPass(0, 0, false));
        DrawClipSpaceQuad(0, ColorRGBAf(1, 1, 1, 1));
        const Pixel p = ReadPixel(TestGLDevice().GetCurrentTargetWidth() / 2, TestGLDevice().GetCurrentTargetHeight() / 2);
        EXPECT_TRUE(PixelNear(p, row.expected.r, row.expected.g, row.expected.b, row.expected.a)) << row.intensity;
    }
    TestGLDevice().InvalidateState();
    DestroyAllGameObjects();
    // Taken now because the material is the only way to the shader, and the material is destroyed
    // next.
    Shader* shader = probe->GetShader();
    DestroyObjectHighLevel(probe);
    DestroyObjectHighLevel(shader);
}

// Graphics.SetupVertexLights from a script: the live lights of the list, in order, become the
// device's first fixed-function lights (colour times intensity); the null and the destroyed element
// are skipped and the lights after them switched off. A null list switches every light off.
TEST_F(LightBindingScripts, VertexLightsFromAScriptBecomeTheDevicesFixedFunctionLights)
{
    ResetTestDeviceState();
    GameObject* holders[3] = {NewGameObject("first"), NewGameObject("destroyed"), NewGameObject("second")};
    Light* lights[3];
    for (int i = 0; i < 3; ++i)
    {
        lights[i] = static_cast<Light*>(AddComponent(*holders[i], ClassID_Light));
        ASSERT_NE(nullptr, lights[i]);
    }
    lights[0]->SetType(kLightDirectional);
    lights[0]->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    // Intensity is set for this light only; the point light keeps its initial value, and its
    // expected diffuse equals its plain colour.
    lights[0]->SetIntensity(0.5f);
    lights[2]->SetType(kLightPoint);
    lights[2]->SetColor(ColorRGBAf(0.0f, 0.25f, 1.0f, 1.0f));
    void* arguments[3];
    // All three wrappers are made while their lights are alive. Destroying the middle holder
    // afterwards turns its wrapper into the destroyed element of the list, and lights[1] must not
    // be used from then on.
    for (int i = 0; i < 3; ++i)
        arguments[i] = GetOrCreateScriptingWrapper(lights[i]);
    DestroyObjectHighLevel(holders[1]);
    // Four lights on before, so that switching off shows.
    for (int32_t i = 0; i < 4; ++i)
        TestGLDevice().SetLight(i, VertexLightDesc());
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("LightPixelCases", "VertexLights", arguments);
    // The two live lights close up into slots 0 and 1. Slots 2 and 3 were switched on above, so
    // finding them off shows that the call did it.
    const bool expectedOn[4] = {true, true, false, false};
    // The first row is the directional light's colour times 0.5: 1, 0.5, 0.25 become 0.5, 0.25,
    // 0.125.
    const float expectedColor[2][3] = {{0.5f, 0.25f, 0.125f}, {0.0f, 0.25f, 1.0f}};
    // Asks OpenGL itself instead of the device object, so the check sees the state that really
    // reached the driver.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expectedOn[i], gGL.glIsEnabled(GL_LIGHT0 + i) == GL_TRUE) << i;
    for (int i = 0; i < 2; ++i)
    {
        float diffuse[4] = {};
        gGL.glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, diffuse);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expectedColor[i][c], diffuse[c], 1e-5f) << i << " " << c;
    }
    // The directional light points along its direction (w 0), the point light is at a position.
    float position[4] = {};
    // Slot 1 holds lights[2], since the destroyed light used up no slot.
    gGL.glGetLightfv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_EQ(1.0f, position[3]);

    // Runs while slots 0 and 1 are still on from the call before, so the check below sees a real
    // change.
    CallStatic("LightPixelCases", "NoVertexLights", nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(gGL.glIsEnabled(GL_LIGHT0 + i) == GL_TRUE) << i;
    EXPECT_TRUE(log.Texts(LogType::Error).empty()) << Joined(log.Texts(LogType::Error));
    TestGLDevice().InvalidateState();
    DestroyAllGameObjects();
}

// Renderer.Render draws the slot at the renderer's transform with the pass the script set, and
// leaves the device's matrices as they were.
TEST_F(LightBindingScripts, RenderDrawsTheSlotAtTheRenderersTransform)
{
    ResetTestDeviceState();
    Mesh* square = NewObject<Mesh>();
    // Half the clip-space width and its full height, so a shift in x decides which columns are
    // covered.
    const Vector3f corners[] = {Vector3f(-0.5f, -1, 0), Vector3f(0.5f, -1, 0), Vector3f(0.5f, 1, 0), Vector3f(-0.5f, 1, 0)};
    ASSERT_TRUE(square->SetVertices(corners, 4));
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(square->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
    square->RecalculateBounds();
    GameObject* holder = NewGameObject("square");
    holder->QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5f, 0, 0));
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*holder, ClassID_MeshFilter));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*holder, ClassID_MeshRenderer));
    ASSERT_NE(nullptr, filter);
    ASSERT_NE(nullptr, renderer);
    filter->SetSharedMesh(square);
    Material* green = NewProbeMaterial("", "vec4(0.0, 1.0, 0.0, 1.0)");
    // The slot has to exist before a material can be put at index 0.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(green), 0);

    const float black[4] = {0, 0, 0, 0};
    TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
    Matrix4x4f view;
    view.SetIdentity();
    // An identity view keeps the object's x equal to clip-space x, and is also the value the check
    // after the draw expects to find again.
    TestGLDevice().SetViewMatrix(view);
    void* arguments[2] = {GetOrCreateScriptingWrapper(green), GetOrCreateScriptingWrapper(renderer)};
    CallStatic("LightPixelCases", "DrawSlot", arguments);
    // Moved by 0.5 the square covers clip-space x 0..1 (-0.5..0.5 unmoved): x 0.75 is green, x -0.25
    // untouched.
    const int width = TestGLDevice().GetCurrentTargetWidth(), height = TestGLDevice().GetCurrentTargetHeight();
    // A pixel at fraction f of the width has clip-space x 2f - 1: 7/8 gives 0.75 and 3/8 gives
    // -0.25. A square drawn without its transform would fail both checks, as it would miss the
    // first pixel and cover the second.
    EXPECT_TRUE(PixelNear(ReadPixel(width * 7 / 8, height / 2), 0, 255, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(width * 3 / 8, height / 2), 0, 0, 0, 0));
    // The draw needed a world matrix with the 0.5 shift, so identity here means it was put back.
    EXPECT_TRUE(TestGLDevice().GetWorldMatrix().IsIdentity());
    EXPECT_TRUE(TestGLDevice().GetViewMatrix().IsIdentity());
    TestGLDevice().InvalidateState();
    // The renderer goes before the material and mesh it refers to.
    DestroyAllGameObjects();
    Shader* shader = green->GetShader();
    DestroyObjectHighLevel(green);
    DestroyObjectHighLevel(shader);
    DestroyObjectHighLevel(square);
}

// A negative index names no slot: nothing is drawn, where index 0 draws the square.
TEST_F(LightBindingScripts, RenderWithANegativeIndexDrawsNothing)
{
    ResetTestDeviceState();
    Mesh* square = NewObject<Mesh>();
    // Covers the whole clip space, so the centre pixel is hit by any draw of the slot.
    const Vector3f corners[] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    ASSERT_TRUE(square->SetVertices(corners, 4));
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(square->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
    square->RecalculateBounds();
    GameObject* holder = NewGameObject("square");
    MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(*holder, ClassID_MeshFilter));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*holder, ClassID_MeshRenderer));
    ASSERT_NE(nullptr, filter);
    ASSERT_NE(nullptr, renderer);
    filter->SetSharedMesh(square);
    Material* green = NewProbeMaterial("", "vec4(0.0, 1.0, 0.0, 1.0)");
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(green), 0);
    Matrix4x4f view;
    view.SetIdentity();
    const int width = TestGLDevice().GetCurrentTargetWidth(), height = TestGLDevice().GetCurrentTargetHeight();
    const float black[4] = {0, 0, 0, 0};
    // Index 0 is the control: its green pixel shows that mesh, material and script call work, so
    // that black for -1 and -7 comes from the index alone.
    for (const int index : {-1, -7, 0})
    {
        SCOPED_TRACE(index);
        TestGLDevice().Clear(kGfxClearAll, black, 1.0f, 0);
        TestGLDevice().SetViewMatrix(view);
        // A non-const copy, since the script's int argument is passed by address.
        int value = index;
        void* arguments[3] = {GetOrCreateScriptingWrapper(green), GetOrCreateScriptingWrapper(renderer), &value};
        CallStatic("LightPixelCases", "DrawSlotAt", arguments);
        if (index < 0)
            EXPECT_TRUE(PixelNear(ReadPixel(width / 2, height / 2), 0, 0, 0, 0));
        else
            EXPECT_TRUE(PixelNear(ReadPixel(width / 2, height / 2), 0, 255, 0, 255));
    }
    TestGLDevice().InvalidateState();
    DestroyAllGameObjects();
    Shader* shader = green->GetShader();
    DestroyObjectHighLevel(green);
    DestroyObjectHighLevel(shader);
    DestroyObjectHighLevel(square);
}

// The partition of the probe-set tests: four probes at kOrigin and its edges, probe p's element e
// (p + 1) * (e + 1), one tetrahedron and four outer cells.
TEST_F(LightBindingScripts, LightProbesCasesFromABehaviour)
{
    // The factory is named by type so that the object really is a FilledLightProbes; this makes
    // the cast valid and Data() usable.
    FilledLightProbes* probes = static_cast<FilledLightProbes*>(
        Object::AllocateAndAssignInstanceID(ObjectFactory<FilledLightProbes, false>::Produce(kMemBaseObject, kCreateObjectDefault)));
    probes->Reset();
    LightProbesSeeds::FillPartition(probes->Data());
    GameObject* holder = NewGameObject("probe-lit");
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*holder, ClassID_MeshRenderer));
    ASSERT_NE(nullptr, renderer);
    SetStaticObject("LightProbesCases", "probes", GetOrCreateScriptingWrapper(probes));
    SetStaticObject("LightProbesCases", "probeLit", GetOrCreateScriptingWrapper(renderer));
    LogCapture log(LogCapture::kQuietConsole);
    const std::vector<std::string> lines = RunCases("LightProbesCases", log);
    // The numbers follow from (p + 1) * (e + 1): 108 is 4 * 27, the last element of probe 3, and 1
    // is the first element of probe 0. The blend runs from 2.5 at element 0 to 2.5 * 27 = 67.5 at
    // element 26.
    const std::vector<std::string> expected = {
        "probe set: 4 5 4 3 2 3 1 2 3 | 108 1 108",
        // Element e of the blend is 0.25 * (1 + 2 + 3 + 4) * (e + 1).
        "interpolated: 2.5 67.5 | ArgumentException ArgumentException",
        "set coefficients: ArgumentException ArgumentException | 1 1",
    };
    EXPECT_EQ(Joined(expected), Joined(lines));
    // The renderer keeps the cell its position was found in.
    EXPECT_EQ(0, renderer->GetLastLightProbeCell());
    SetStaticObject("LightProbesCases", "probes", nullptr);
    SetStaticObject("LightProbesCases", "probeLit", nullptr);
    DestroyAllGameObjects();
    // The probe set belongs to no game object and needs its own destroy, after the script's
    // reference to it is cleared.
    DestroyObjectHighLevel(probes);
}
