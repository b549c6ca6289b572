// Graphics, GL, GeometryUtility and MaterialPropertyBlock from real C# on the OpenGL device
// (llvmpipe): a table of the calls' edge cases (refused modes, the matrix stacks' limits, property
// block defaults, plane tests, render buffers that no texture handed out), and pixels drawn by GL's
// immediate mode, Graphics.DrawMeshNow and Graphics.Blit into render textures and read back; a
// DrawMesh property block over a fixed-function pass.
#include <gtest/gtest.h>

#include <string>

#include "Gfx/GL/GLTestSupport.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Runtime/Gfx/MatrixStack.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBindings.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/LogCapture.h"

namespace
{
// Calls static C# methods of GraphicsCases and GraphicsDraws on a live GL device and checks them
// from C++ by the event string they leave, the count of matching log lines and pixels read back.
// The fixture makes three one-pass materials, two 64x64 render textures and a quad, and passes
// them to the scripts through static fields of GraphicsInputs. A test picks its shader by
// replacing the material field before the call. The script's current pass, the active render
// texture and the matrix stacks outlive a test, so SetUp and TearDown reset them.
const bool s_ShadersModuleAdded = AddBehaviourTestModule(&RegisterModule_Shaders);
const bool s_TexturesModuleAdded = AddBehaviourTestModule(&RegisterModule_Textures);
const bool s_RenderingModuleAdded = AddBehaviourTestModule(&RegisterModule_Rendering);
// Two tests cast the component found under ClassID_Camera to Camera and call into it, so that
// class ID has to yield the engine's own Camera.
const bool s_RealCamera = SkipComponentStandIn(ClassID_Camera);

constexpr int kSize = 64;

// One GLSL pass: the vertex colour, a constant, or the inverted "_MainTex".
std::string PassShader(const char* name, const char* fragment)
{
    // The fragment argument is pasted in as the expression assigned to gl_FragColor, so it must be
    // a vec4; it can use c, the _MainTex sample, as well as gl_Color. ZTest Always and Cull Off
    // keep the result independent of the depth buffer and of the winding.
    return std::string("Shader \"") + name + R"(" { Properties { _MainTex ("T", 2D) = "white" {} } SubShader {
Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off }
Program "vp" { SubProgram "opengl " { "!!GLSL
#ifdef VERTEX
varying vec2 uv;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; gl_FrontColor = gl_Color; uv = gl_MultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
varying vec2 uv;
void main() { vec4 c = texture2D(_MainTex, uv); gl_FragColor = )" +
           fragment + R"(; }
#endif
" } } } } Fallback Off })";
}

// Returns null when the text does not parse, which the ASSERT_NE checks in SetUp turn into a
// failure. On success the caller owns the material and its shader, and DeletePassMaterial frees
// the pair.
Material* NewPassMaterial(const std::string& text)
{
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    if (!shader->SetScript(text.c_str()))
    {
        DeleteObjectInternal(shader);
        return nullptr;
    }
    Material* material = NewObject<Material>();
    material->Reset();
    material->SetShader(shader);
    return material;
}

void DeletePassMaterial(Material* material)
{
    if (material == nullptr)
        return;
    // Fetched before the material goes, because callers keep no pointer to the shader of their
    // own.
    Shader* shader = material->GetShaderNoDefault();
    DeleteObjectInternal(material);
    if (shader != nullptr)
        DeleteObjectInternal(shader);
}

RenderTexture* NewTarget()
{
    RenderTexture* texture = NewObject<RenderTexture>();
    texture->SetWidth(kSize);
    texture->SetHeight(kSize);
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning a pointer cannot do.
    EXPECT_TRUE(texture->Create());
    return texture;
}

// Owns the engine objects of one test. The scripts reach the same objects through their managed
// wrappers, so what C# draws into is what the C++ side reads back.
class GraphicsScripts : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // Created once and left in place by TearDown, so a later test finds the pool already
        // there.
        if (GetTemporaryRenderTexturePool() == nullptr)
            CreateTemporaryRenderTexturePool();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        // Leftover pushes would shift the numbers that tests count on: SixteenPushes expects 15
        // matrices restored, and the immediate quad test expects a view stack depth of exactly 1.
        GetWorldMatrixStack().Reset();
        GetViewMatrixStack().Reset();
        GetProjectionMatrixStack().Reset();
        m_VertexColor = NewPassMaterial(PassShader("Tests/VertexColor", "gl_Color"));
        // The three channels differ from one another, so a swapped channel would show up in the
        // pixel checks.
        m_Constant = NewPassMaterial(PassShader("Tests/Constant", "vec4(0.75, 0.25, 0.5, 1.0)"));
        m_Invert = NewPassMaterial(PassShader("Tests/Invert", "vec4(1.0 - c.rgb, 1.0)"));
        ASSERT_NE(nullptr, m_VertexColor);
        ASSERT_NE(nullptr, m_Constant);
        ASSERT_NE(nullptr, m_Invert);
        m_Target = NewTarget();
        m_Other = NewTarget();
        m_Quad = NewObject<Mesh>();
        const Vector3f corners[] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0),
                                    Vector3f(-0.5f, 0.5f, 0)};
        ASSERT_TRUE(m_Quad->SetVertices(corners, 4));
        // Both triangles share the diagonal from corner 0 to corner 2 and together cover the unit
        // square around the origin.
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(m_Quad->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
        m_Quad->RecalculateBounds();
        SetInput("material", m_VertexColor);
        SetInput("mesh", m_Quad);
        SetInput("target", m_Target);
        SetInput("other", m_Other);
        // The same render texture as "other", so a script that samples "texture" reads the surface
        // that a blit into "other" writes.
        SetInput("texture", m_Other);
    }
    void TearDown() override
    {
        // Cleared before the deletions below, so no static C# field still refers to an engine
        // object that is gone.
        for (const char* field : {"material", "mesh", "target", "other", "texture"})
            SetStaticObject("GraphicsInputs", field, nullptr);
        // The targets must not be the active render texture when they are deleted.
        RenderTexture::SetActive(nullptr);
        // The pass a script set came from one of the fixture's materials, so it is dropped before
        // they are deleted.
        GetScriptCurrentPass() = ScriptCurrentPass();
        DeleteObjectInternal(m_Quad);
        DeleteObjectInternal(m_Target);
        DeleteObjectInternal(m_Other);
        DeletePassMaterial(m_VertexColor);
        DeletePassMaterial(m_Constant);
        DeletePassMaterial(m_Invert);
        // The result is ignored on purpose: taking the events empties the record, so they cannot
        // leak into the next test's string.
        TakeEvents();
        BehaviourTest::TearDown();
    }
    static void SetInput(const char* field, Object* object)
    {
        SetStaticObject("GraphicsInputs", field, GetOrCreateScriptingWrapper(object));
    }
    // Makes the texture active, since ReadPixel takes no texture, and leaves it active afterwards.
    // Channels are rounded to 8 bits, for example 0.75 * 255 + 0.5 = 191.75 becomes 191, and alpha
    // is expected to be 255.
    static ::testing::AssertionResult PixelIs(RenderTexture* texture, int x, int y, float r, float g, float b)
    {
        RenderTexture::SetActive(texture);
        auto byte = [](float v) { return (int)(v * 255.0f + 0.5f); };
        return PixelNear(ReadPixel(x, y), byte(r), byte(g), byte(b), 255, 3);
    }

    Material* m_VertexColor = nullptr;
    Material* m_Constant = nullptr;
    Material* m_Invert = nullptr;
    RenderTexture* m_Target = nullptr;
    RenderTexture* m_Other = nullptr;
    Mesh* m_Quad = nullptr;
};
} // namespace

TEST_F(GraphicsScripts, EdgeCasesOfTheCallsFromCSharp)
{
    struct Case
    {
        const char* method;
        // Compared as a whole string, so the order and spacing of the events count too.
        const char* events;
        const char* message;  // the engine's log line the case must produce (null: none at all)
        // Expected number of log lines matching the message; not read when the message is null.
        int count;
    };
    // The rows run in order inside one test body, without SetUp's matrix stack resets in between.
    // PopWithoutPush relies on that, so moving it or the row before it changes what its pop loads.
    // In SixteenPushes, 15 of 16 pushes are restored because the last is refused.
    const Case cases[] = {
        {"BeginWithAnInvalidMode",
         "2:Invalid_mode_for_GL.Begin 0:Invalid_mode_for_GL.Begin 3:Invalid_mode_for_GL.Begin "
         "6:Invalid_mode_for_GL.Begin 8:Invalid_mode_for_GL.Begin",
         nullptr, 0},
        {"BeginWithQuads", "quads-ok", nullptr, 0},
        // One refusal per stack (view, world, projection).
        {"SixteenPushes", "restored=15 bottom=1", "Matrix stack full depth reached", 3},
        // Slot 0 keeps what the first push of the case before saved there: the pop loads it.
        {"PopWithoutPush", "after-pop=1", "Matrix stack empty", 3},
        {"PropertyBlockGetters",
         "identity=yes zeros=yes float=0 first=1.5 vector=3 matrix=3 no-texture=yes texture=yes cleared=0",
         "Invalid argument for AddTexture()", 1},
        {"PlanesAABB",
         "touching=yes behind=no empty=yes thirty-two=no frustum=6:1:1 inside=yes outside=no",
         "GeometryUtility.TestPlanesAABB: at most 31 planes can be tested, not 32", 1},
        {"ExtractIntoFivePlanes", "untouched=yes seven=yes",
         "GeometryUtility.ExtractPlanes: the planes array must hold six planes", 1},
        {"ColorBufferCounts", "screen=yes", "Invalid color buffer count for SetRenderTarget", 2},
        {"ForgedRenderBuffers",
         "forged-color=yes forged-depth=yes other-texture=yes color-as-depth=yes forged-screen=yes no-texture=yes "
         "forged-second=yes real=yes round-trip=yes still-rt=yes back-to-screen=yes",
         "SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set depth buffer "
         "from the screen.",
         1},
        {"DrawMeshNowWithoutPass", "no-pass", "DrawMesh requires material.SetPass before!", 1},
        {"DrawMeshNowWithoutMesh", "null-mesh", nullptr, 0},
        {"BlitWithoutMaterial", "no-material", "Graphics.Blit: material is null", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        // Forgets the pass an earlier row may have set; DrawMeshNowWithoutPass needs to start with
        // none.
        GetScriptCurrentPass() = ScriptCurrentPass();
        // A new capture per row, so each count starts from zero.
        LogCapture log(LogCapture::kQuietConsole);
        CallStatic("GraphicsCases", c.method);
        EXPECT_EQ(c.events, TakeEvents());
        // A null message demands a silent log. Otherwise only matching lines are counted and
        // further ones are tolerated, as in ForgedRenderBuffers, whose other messages the next
        // test counts.
        if (c.message == nullptr)
            EXPECT_EQ(0, log.Count());
        else
            EXPECT_EQ(c.count, log.Count(c.message));
        // Returns to the screen, so a target that one row bound does not carry over to the next.
        RenderTexture::SetActive(nullptr);
    }
}

// Runs one row of the table above again for its remaining messages. The events are not compared a
// second time; TearDown discards them.
TEST_F(GraphicsScripts, ForgedRenderBuffersAreReportedAndNeverReachTheDevice)
{
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("GraphicsCases", "ForgedRenderBuffers");
    // Made-up handles in either slot, another texture's colour surface, a colour surface in the depth
    // slot and a second buffer with a made-up handle.
    EXPECT_EQ(5, log.Count("SetRenderTarget: the render buffer is not a surface of render texture"));
    EXPECT_EQ(1, log.Count("SetRenderTarget: the render buffer is not a surface of the screen"));
    EXPECT_EQ(1, log.Count("SetRenderTarget: the render buffer's render texture does not exist"));
}

TEST_F(GraphicsScripts, TheFrustumPlanesOfACameraBoundWhatItSees)
{
    GameObject* holder = CreateGameObject("Frustum Camera", "Camera", nullptr);
    // Stays null if either the object or its component is missing, so the one assertion below
    // covers both.
    Camera* camera = holder != nullptr ? static_cast<Camera*>(holder->QueryComponent(ClassID_Camera)) : nullptr;
    ASSERT_NE(nullptr, camera);
    void* arguments[1] = {GetOrCreateScriptingWrapper(camera)};
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("GraphicsCases", "FrustumOfACamera", arguments);
    // Each pair reads as a normal component and a distance, with the inside where normal *
    // position + distance is positive. So near=1:-0.5 keeps z above 0.5, far=-1:10 keeps z below
    // 10, and left and right bound x to -2..2.
    EXPECT_EQ("planes=6 left=1:2 right=-1:2 near=1:-0.5 far=-1:10 in-view=yes beside=no null=raises", TakeEvents());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    // The camera's object is not a member of the fixture, so the test has to destroy it itself.
    DestroyObjectHighLevel(holder);
}

// A camera's own DrawMesh list ends with the frame even when the camera never renders, and goes
// when the camera is disabled.
TEST_F(GraphicsScripts, ACamerasDrawMeshListEndsWithTheFrameAndWhenItIsDisabled)
{
    GameObject* holder = CreateGameObject("Queued Camera", "Camera", nullptr);
    Camera* camera = holder != nullptr ? static_cast<Camera*>(holder->QueryComponent(ClassID_Camera)) : nullptr;
    ASSERT_NE(nullptr, camera);
    void* arguments[1] = {GetOrCreateScriptingWrapper(camera)};
    LogCapture log(LogCapture::kQuietConsole);
    // With the camera off, no render can empty its list, which leaves the end-of-frame step as the
    // thing under test.
    camera->SetEnabled(false);
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    // The step is a callable slot that can be null, so it is checked before the loop calls it.
    ASSERT_NE(nullptr, steps.sceneEndFrame);
    // Repeating the frame shows that nothing piles up: the count goes from 0 to 1 and back each
    // time.
    for (int frame = 0; frame < 50; ++frame)
    {
        CallStatic("GraphicsCases", "DrawMeshForCamera", arguments);
        EXPECT_EQ(1u, camera->GetIntermediateRenderers().GetRendererCount());
        steps.sceneEndFrame();
        EXPECT_EQ(0u, camera->GetIntermediateRenderers().GetRendererCount()) << frame;
    }
    // Switched on again so that the later SetEnabled(false) is a real change of state.
    camera->SetEnabled(true);
    CallStatic("GraphicsCases", "DrawMeshForCamera", arguments);
    CallStatic("GraphicsCases", "DrawMeshForCamera", arguments);
    // Two calls with the same arguments queue two renderers; they are not merged.
    EXPECT_EQ(2u, camera->GetIntermediateRenderers().GetRendererCount());
    camera->SetEnabled(false);
    // The list is empty without another sceneEndFrame call, so disabling alone cleared it.
    EXPECT_EQ(0u, camera->GetIntermediateRenderers().GetRendererCount());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    DestroyObjectHighLevel(holder);
}

TEST_F(GraphicsScripts, AnImmediateQuadInARenderTextureHasTheVertexColour)
{
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("GraphicsDraws", "Quad");
    EXPECT_EQ(0, log.Count());
    // Must come before the first PixelIs, which sets the active render texture itself and would
    // hide a wrong one.
    EXPECT_EQ(m_Target, RenderTexture::GetActive());
    EXPECT_TRUE(PixelIs(m_Target, kSize / 2, kSize / 2, 0.25f, 0.5f, 0.75f));
    // The quad spans the middle half; the clear colour stays around it.
    EXPECT_TRUE(PixelIs(m_Target, 4, 4, 0, 0, 0));
    // The quad covers 16 to 48 of the 64 pixels, so x = 60 lies outside it, as does the corner at
    // 4.
    EXPECT_TRUE(PixelIs(m_Target, kSize - 4, kSize / 2, 0, 0, 0));
    // The pushes and pops balanced out.
    EXPECT_EQ(1, GetViewMatrixStack().GetDepth());
}

TEST_F(GraphicsScripts, DrawMeshNowDrawsTheMeshUnderItsMatrixWithTheSetPass)
{
    // The script reads the field when it runs, so the swap has to precede the call.
    SetInput("material", m_Constant);
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("GraphicsDraws", "MeshNow");
    EXPECT_EQ(0, log.Count());
    // The quad, scaled to half width and moved right, covers the right half only.
    EXPECT_TRUE(PixelIs(m_Target, kSize * 3 / 4, kSize / 2, 0.75f, 0.25f, 0.5f));
    // x = 16 lies in the left half, which must keep the clear colour; the hit above was at x = 48.
    EXPECT_TRUE(PixelIs(m_Target, kSize / 4, kSize / 2, 0, 0, 0));
}

TEST_F(GraphicsScripts, BlitDrawsTheSourceThroughTheMaterialIntoTheDestination)
{
    // Fills the first target using the vertex colour material. The inverting material goes in only
    // afterwards, so this picture becomes the blit's source.
    CallStatic("GraphicsDraws", "Quad");
    SetInput("material", m_Invert);
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("GraphicsDraws", "BlitInto");
    EXPECT_EQ(0, log.Count());
    // One minus the quad's (0.25, 0.5, 0.75).
    EXPECT_TRUE(PixelIs(m_Other, kSize / 2, kSize / 2, 0.75f, 0.5f, 0.25f));
    // The source is black here, so white shows that the blit covered the whole destination and not
    // just the quad's area.
    EXPECT_TRUE(PixelIs(m_Other, 4, 4, 1, 1, 1));
}

// A fixed-function `Color [_Color]` pass drawn through Graphics.DrawMesh from C#: the quad drawn with
// a property block shows the block's colour, the other the material's.
TEST_F(GraphicsScripts, DrawMeshWithAPropertyBlockColoursAFixedFunctionPass)
{
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    ASSERT_TRUE(shader->SetScript("Shader \"Tests/FixedColor\" { Properties { _Color (\"C\", Color) = (1,1,1,1) } "
                                  "SubShader { Pass { Cull Off ZWrite Off Lighting Off Color [_Color] } } }"));
    Material* material = NewObject<Material>();
    material->Reset();
    material->SetShader(shader);
    // Red is the material's own colour. The block supplies blue, so a block that was ignored, or
    // that stuck for the second quad, changes one of the two pixels below.
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
    SetInput("material", material);
    LogCapture log(LogCapture::kQuietConsole);
    CallStatic("GraphicsDraws", "DrawMeshWithABlock");
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    EXPECT_TRUE(PixelIs(m_Target, kSize / 4, kSize / 4, 0, 0, 1));
    EXPECT_TRUE(PixelIs(m_Target, kSize * 3 / 4, kSize / 4, 1, 0, 0));
    // Neither quad reaches this point, so it keeps the black clear colour.
    EXPECT_TRUE(PixelIs(m_Target, kSize / 2, kSize * 3 / 4, 0, 0, 0));
    RenderTexture::SetActive(nullptr);
    // TearDown clears this field too, but after the material made here has been deleted, so it is
    // emptied first.
    SetInput("material", nullptr);
    DeletePassMaterial(material);
}
