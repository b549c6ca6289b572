// The camera's render loop on the OpenGL device (llvmpipe): mesh renderers handed to the dispatcher
// as visible nodes, drawn by the forward loop with shaders parsed from the texts in
// Tests/Rendering/Shaders. Additive constant-colour passes show which passes ran and how often;
// blended quads show the draw order; property blocks stay with their own draw, in program and
// fixed-function passes alike.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Gfx/GfxDeviceStates.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Rendering/ReplacementRenderLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderTags.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/TestGameObjects.h"
#include "Support/TestMeshRenderers.h"

namespace
{
constexpr int kLoopWidth = 64, kLoopHeight = 32;

[[maybe_unused]] int Byte(float v)
{
    return (int)(v * 255.0f + 0.5f);
}

class RenderLoopDrawTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterModule_Textures();
        RegisterModule_Rendering();
        InitializeRenderManager();
    }
    void SetUp() override
    {
        TestGLDevice();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        GetRenderManager().SetWindowRect(Rectf(0, 0, kLoopWidth, kLoopHeight));
        m_CameraObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_Camera->SetOrthographic(true);
        m_Camera->SetOrthographicSize(kLoopHeight * 0.5f);
        m_Camera->SetEnabled(false); // drawn by the test, not by the render manager
        m_CameraObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
        m_Loop = CreateRenderLoop(*m_Camera);

        m_Square = NewObject<Mesh>();
        const Vector3f corners[] = {Vector3f(-4, -4, 0), Vector3f(4, -4, 0), Vector3f(4, 4, 0), Vector3f(-4, 4, 0)};
        ASSERT_TRUE(m_Square->SetVertices(corners, 4));
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(m_Square->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
        m_Square->RecalculateBounds();
        m_Objects.push_back(m_Square);
    }
    void TearDown() override
    {
        DeleteRenderLoop(m_Loop);
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectTree(gameObject);
        DeleteGameObjectTree(m_CameraObject);
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
    }

    Shader* LoadShader(const char* file)
    {
        std::ifstream in(std::string(KAVRA_RENDER_LOOP_SHADERS) + "/" + file);
        std::stringstream text;
        text << in.rdbuf();
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        EXPECT_TRUE(shader->SetScript(text.str())) << file;
        EXPECT_TRUE(shader->IsSupported()) << file;
        m_Objects.push_back(shader);
        return shader;
    }
    Material* MakeMaterial(Shader* shader, const ColorRGBAf& color = ColorRGBAf(1, 1, 1, 1))
    {
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShader(shader);
        if (material->HasProperty(FastPropertyName("_Color")))
            material->SetColor(FastPropertyName("_Color"), color);
        m_Objects.push_back(material);
        return material;
    }
    // The square at (x, y, z) with one material per slot.
    MeshRenderer* AddSquare(float x, float y, float z, std::initializer_list<Material*> materials)
    {
        GameObject* gameObject = NewGameObject("square");
        GetTransform(*gameObject)->SetPosition(Vector3f(x, y, z));
        MeshRenderer* renderer = AttachMeshRenderer(*gameObject, m_Square, (int32_t)materials.size());
        int32_t slot = 0;
        for (Material* material : materials)
            renderer->SetMaterial(PPtr<Material>(material), slot++);
        m_GameObjects.push_back(gameObject);
        m_Renderers.push_back(renderer);
        return renderer;
    }
    // What culling hands the loop: each renderer as a visible node, in the order added.
    void FillResults(CullResults& results)
    {
        results.visibleNodes.resize_uninitialized(0);
        for (MeshRenderer* renderer : m_Renderers)
        {
            VisibleNode& node = results.visibleNodes.push_back();
            renderer->GetWorldAABB(node.worldAABB);
            renderer->GetLocalAABB(node.localAABB);
            node.worldMatrix = renderer->GetWorldMatrix();
            node.inverseScale = renderer->GetInverseScale();
            node.transformType = renderer->GetTransformType();
            node.renderer = renderer;
            node.lodFade = 0;
        }
        results.culled = true;
    }
    void Render(RenderingPath path = kRenderPathForward, Shader* replacement = nullptr, const char* tag = nullptr)
    {
        CullResults results;
        FillResults(results);
        results.replacementShader = replacement;
        if (tag != nullptr)
        {
            results.replacementTag = GetShaderTagID(tag);
            results.replacementTagSet = true;
        }
        m_Camera->SetupRender(Camera::kRenderFlagSetRenderTarget);
        DispatchRenderLoop(*m_Loop, path, results);
    }
    // Pixel (x, y) of the 64 x 32 window; world (0, 0) is its centre.
    static int PixelX(float worldX) { return (int)(kLoopWidth / 2 + worldX); }
    static int PixelY(float worldY) { return (int)(kLoopHeight / 2 + worldY); }
    ::testing::AssertionResult PixelAt(float x, float y, int r, int g, int b, int alpha = 255)
    {
        return PixelNear(ReadPixel(PixelX(x), PixelY(y)), r, g, b, alpha, 3);
    }

    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    RenderLoop* m_Loop = nullptr;
    Mesh* m_Square = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<MeshRenderer*> m_Renderers;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(RenderLoopDrawTest, AFlatColourSquareIsDrawn)
{
    AddSquare(0, 0, 5, {MakeMaterial(LoadShader("FlatColor.shader"), ColorRGBAf(1, 0, 0, 1))});
    Render();
    EXPECT_TRUE(PixelNear(ReadPixel(PixelX(0), PixelY(0)), 255, 0, 0, 255));
    EXPECT_TRUE(PixelNear(ReadPixel(PixelX(10), PixelY(0)), 0, 0, 0, 255));
}

// Additive constant colours per light mode: with no lights, a forward sub-shader draws its ALWAYS
// and FORWARDBASE passes once each and nothing else; two objects at one place draw them twice.
TEST_F(RenderLoopDrawTest, ForwardPassesRunByLightModeWithoutLights)
{
    Material* counter = MakeMaterial(LoadShader("PassCounter.shader"));
    AddSquare(-10, 0, 5, {counter});
    AddSquare(10, 0, 5, {counter});
    AddSquare(10, 0, 6, {counter});
    Render();
    EXPECT_TRUE(PixelAt(-10, 0, 32, 32, 0));
    EXPECT_TRUE(PixelAt(10, 0, 64, 64, 0));
    EXPECT_TRUE(PixelAt(0, 0, 0, 0, 0));
}

// A shader without a forward sub-shader is drawn as a vertex-lit fallback: ALWAYS with VERTEX for
// objects without a lightmap, ALWAYS with VERTEXLM for lightmapped ones (no RGBM combiners here);
// lightmap index 254 has no lightmap to bind and counts as not lightmapped for drawing.
TEST_F(RenderLoopDrawTest, VertexLitFallbackPassesFollowTheLightmap)
{
    Material* counter = MakeMaterial(LoadShader("VertexLitCounter.shader"));
    AddSquare(-20, 0, 5, {counter});
    AddSquare(0, 0, 5, {counter})->SetLightmapIndex(0);
    AddSquare(20, 0, 5, {counter})->SetLightmapIndex(kLightmappedWithoutLightmap);
    Render();
    EXPECT_TRUE(PixelAt(-20, 0, 96, 0, 0));
    EXPECT_TRUE(PixelAt(0, 0, 32, 64, 0));
    EXPECT_TRUE(PixelAt(20, 0, 96, 0, 0));
}

// Two half-transparent squares over black, the near one added first: the far one is drawn first
// and the near one blends over it: near.rgb * a + (far.rgb * a + black * (1 - a)) * (1 - a).
TEST_F(RenderLoopDrawTest, TransparentObjectsBlendBackToFront)
{
    Shader* blended = LoadShader("AlphaBlended.shader");
    const ColorRGBAf near(0, 1, 0, 0.5f), far(1, 0, 0, 0.5f);
    AddSquare(0, 0, 5, {MakeMaterial(blended, near)});
    AddSquare(2, 0, 8, {MakeMaterial(blended, far)});
    Render();
    EXPECT_EQ(0u, m_Loop->opaqueObjects.size());
    EXPECT_EQ(2u, m_Loop->transparentObjects.size());
    const float a = 0.5f;
    // Alpha blends the same way, over the clear alpha of 1.
    const float farAlpha = a * a + 1.0f * (1 - a);
    const float r = near.r * a + (far.r * a) * (1 - a), g = near.g * a + (far.g * a) * (1 - a);
    EXPECT_TRUE(PixelAt(0, 0, Byte(r), Byte(g), 0, Byte(a * a + farAlpha * (1 - a))));
    // Where only the far square lies, its own blend over black.
    EXPECT_TRUE(PixelAt(5, 0, Byte(far.r * a), 0, 0, Byte(farAlpha)));
}

// Two renderers share one material; the first has a property block. The block reaches its draw
// only: the other renderer and the material keep the material's value, also in the next frame.
TEST_F(RenderLoopDrawTest, APropertyBlockStaysWithItsOwnDraw)
{
    const FastPropertyName tint("_Tint");
    Material* shared = MakeMaterial(LoadShader("ProgramTint.shader"));
    shared->SetColor(tint, ColorRGBAf(1, 0, 0, 1));
    MeshRenderer* withBlock = AddSquare(-10, 0, 5, {shared});
    AddSquare(10, 0, 5, {shared});
    withBlock->GetOrCreateCustomProperties().AddPropertyVector(tint, Vector4f(0, 0, 1, 1));
    withBlock->ComputeCustomPropertiesHash();
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        Render();
        EXPECT_TRUE(PixelAt(-10, 0, 0, 0, 255));
        EXPECT_TRUE(PixelAt(10, 0, 255, 0, 0));
        EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), shared->GetColor(tint));
    }
}

// The same with a fixed-function pass: `Color [_Color]` takes the block's colour for its own draw.
TEST_F(RenderLoopDrawTest, AFixedFunctionColourTakesTheRenderersPropertyBlock)
{
    const FastPropertyName color("_Color");
    Material* shared = MakeMaterial(LoadShader("FlatColor.shader"), ColorRGBAf(1, 0, 0, 1));
    MeshRenderer* withBlock = AddSquare(-10, 0, 5, {shared});
    AddSquare(10, 0, 5, {shared});
    withBlock->GetOrCreateCustomProperties().AddPropertyVector(color, Vector4f(0, 0, 1, 1));
    withBlock->ComputeCustomPropertiesHash();
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        Render();
        EXPECT_TRUE(PixelAt(-10, 0, 0, 0, 255));
        EXPECT_TRUE(PixelAt(10, 0, 255, 0, 0));
        EXPECT_EQ(ColorRGBAf(1, 0, 0, 1), shared->GetColor(color));
    }
}

namespace
{
void FillStageRed(Texture2D&, uint8_t* texel, int, int, int, int)
{
    texel[0] = 255, texel[1] = 0, texel[2] = 0, texel[3] = 255;
}
void FillStageGreen(Texture2D&, uint8_t* texel, int, int, int, int)
{
    texel[0] = 0, texel[1] = 255, texel[2] = 0, texel[3] = 255;
}
} // namespace

// A block's texture and constant colour reach a `SetTexture [_MainTex]` stage: the material's red
// texture and white tint on one square, the block's green texture and half tint on the other.
TEST_F(RenderLoopDrawTest, AFixedFunctionTextureStageTakesTheBlocksTextureAndConstantColour)
{
    const FastPropertyName mainTex("_MainTex"), tint("_Tint");
    Texture2D* red = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillStageRed, false);
    Texture2D* green = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillStageGreen, false);
    ASSERT_NE(nullptr, red);
    ASSERT_NE(nullptr, green);
    m_Objects.push_back(red);
    m_Objects.push_back(green);
    Material* shared = MakeMaterial(LoadShader("TextureStage.shader"));
    shared->SetTexture(mainTex, red);
    shared->SetColor(tint, ColorRGBAf(1, 1, 1, 1));
    MeshRenderer* withBlock = AddSquare(-10, 0, 5, {shared});
    AddSquare(10, 0, 5, {shared});
    MaterialPropertyBlock& block = withBlock->GetOrCreateCustomProperties();
    block.AddPropertyTexture(mainTex, ShaderLang::kTexDim2D, green->GetTextureID());
    block.AddPropertyVector(tint, Vector4f(0.5f, 0.5f, 0.5f, 1));
    withBlock->ComputeCustomPropertiesHash();
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        Render();
        EXPECT_TRUE(PixelAt(-10, 0, 0, 128, 0));
        EXPECT_TRUE(PixelAt(10, 0, 255, 0, 0));
    }
}

// Block values reach the pass's state objects and alpha reference: the material's cutoff (0.7)
// rejects its half-transparent white, the block's (0.3) lets it through its mask (red only).
TEST_F(RenderLoopDrawTest, ABlocksFloatsReachTheAlphaTestAndTheColourMask)
{
    const FastPropertyName cutoff("_Cutoff"), mask("_Mask");
    Material* shared = MakeMaterial(LoadShader("BlockState.shader"), ColorRGBAf(1, 1, 1, 0.5f));
    shared->SetFloat(cutoff, 0.7f);
    shared->SetFloat(mask, 15.0f);
    MeshRenderer* withBlock = AddSquare(-10, 0, 5, {shared});
    AddSquare(10, 0, 5, {shared});
    MaterialPropertyBlock& block = withBlock->GetOrCreateCustomProperties();
    block.AddPropertyFloat(cutoff, 0.3f);
    block.AddPropertyFloat(mask, (float)kColorWriteR);
    withBlock->ComputeCustomPropertiesHash();
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        Render();
        EXPECT_TRUE(PixelAt(-10, 0, 255, 0, 0));
        EXPECT_TRUE(PixelAt(10, 0, 0, 0, 0));
    }
}

// Lit without lights, a pass shows its emission: the block's emission for its own draw.
TEST_F(RenderLoopDrawTest, ABlocksColourReachesTheFixedFunctionMaterial)
{
    const FastPropertyName emission("_Emission");
    Material* shared = MakeMaterial(LoadShader("EmissionLit.shader"));
    shared->SetColor(emission, ColorRGBAf(1, 0, 0, 1));
    MeshRenderer* withBlock = AddSquare(-10, 0, 5, {shared});
    AddSquare(10, 0, 5, {shared});
    withBlock->GetOrCreateCustomProperties().AddPropertyVector(emission, Vector4f(0, 1, 0, 1));
    withBlock->ComputeCustomPropertiesHash();
    Render();
    EXPECT_TRUE(PixelAt(-10, 0, 0, 255, 0));
    EXPECT_TRUE(PixelAt(10, 0, 255, 0, 0));
}

// A replacement shader without a tag draws every object with its first sub-shader; with the
// "RenderType" tag, each object with the sub-shader of its own tag value, and objects whose shader
// lacks the tag not at all.
TEST_F(RenderLoopDrawTest, ReplacementShaderWithAndWithoutTag)
{
    Shader* replacement = LoadShader("Replacement.shader");
    AddSquare(-10, 0, 5, {MakeMaterial(LoadShader("FlatColor.shader"), ColorRGBAf(1, 0, 0, 1))});
    AddSquare(10, 0, 5, {MakeMaterial(LoadShader("AlphaBlended.shader"), ColorRGBAf(1, 0, 0, 1))});

    Render(kRenderPathForward, replacement);
    EXPECT_TRUE(PixelAt(-10, 0, 0, 255, 0));
    EXPECT_TRUE(PixelAt(10, 0, 0, 255, 0));

    Render(kRenderPathForward, replacement, "RenderType");
    EXPECT_TRUE(PixelAt(-10, 0, 0, 0, 0)); // FlatColor has no "RenderType"
    EXPECT_TRUE(PixelAt(10, 0, 0, 0, 255));
    ASSERT_EQ(1u, m_Loop->transparentObjects.size());
    EXPECT_EQ(1, m_Loop->transparentObjects[0].subShaderIndex);
    EXPECT_EQ(replacement, m_Loop->transparentObjects[0].shader);
    EXPECT_EQ(0u, m_Loop->opaqueObjects.size());
}

namespace
{
struct QueueProbe : CustomRenderCallback
{
    std::vector<int32_t>* calls;
    int32_t key;
    void RenderCustom(CullResults&) override { calls->push_back(key); }
};
} // namespace

// Render-queue callbacks run by key within the phase being drawn: 1000 and 2000 before the first
// opaque entry of queue 2000 or more, 2400 after the last opaque entry, 3000 before the transparent
// entry of queue 3000, 4000 at the end of the transparent phase; 5000 is past every range and an
// entry below it never reaches it. Each runs once per camera.
TEST_F(RenderLoopDrawTest, RenderQueueCallbacksRunAtTheirQueues)
{
    std::vector<int32_t> calls;
    std::deque<QueueProbe> probes;
    for (int32_t key : {5000, 4000, 3000, 2400, 2000, 1000})
    {
        probes.push_back(QueueProbe());
        probes.back().calls = &calls;
        probes.back().key = key;
        GetRenderManager().AddCustomRenderCallback(&probes.back(), key);
    }
    // Draws mark where they fall among the calls.
    AddSquare(-10, 0, 5, {MakeMaterial(LoadShader("FlatColor.shader"))});
    AddSquare(10, 0, 5, {MakeMaterial(LoadShader("AlphaBlended.shader"))});
    Render();
    for (QueueProbe& probe : probes)
        GetRenderManager().RemoveCustomRenderCallbacks(&probe);
    EXPECT_EQ((std::vector<int32_t>{1000, 2000, 2400, 3000, 4000}), calls);
}

// Custom queues 2500 and 0 are opaque, 2501 transparent; a renderer with three slots gives three
// entries with its slots' subsets; the sort mode picks view depth or negated squared distance.
TEST_F(RenderLoopDrawTest, EntriesPerSlotByQueueAndSortMode)
{
    Shader* flat = LoadShader("FlatColor.shader");
    Material* q2500 = MakeMaterial(flat);
    q2500->SetCustomRenderQueue(2500);
    Material* q2501 = MakeMaterial(flat);
    q2501->SetCustomRenderQueue(2501);
    Material* q0 = MakeMaterial(flat);
    q0->SetCustomRenderQueue(0);
    GetTransform(m_Camera->GetGameObject())->SetPosition(Vector3f(0, 0, -1));
    MeshRenderer* renderer = AddSquare(3, 4, 5, {q2500, q2501, q0});

    struct Case
    {
        int32_t sortMode;
        bool orthographic;
        float distance;
    };
    // The square's centre is at (3, 4, 5), 6 in front of the camera at (0, 0, -1).
    const Case cases[] = {{0, true, -6.0f}, {0, false, -(9.0f + 16.0f + 36.0f)}, {1, true, -(9.0f + 16.0f + 36.0f)},
                          {2, false, -6.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sortMode);
        m_Camera->SetTransparencySortMode(c.sortMode);
        m_Camera->SetOrthographic(c.orthographic);
        CullResults results;
        FillResults(results);
        BuildRenderQueueEntries(*m_Loop, results);
        ASSERT_EQ(2u, m_Loop->opaqueObjects.size());
        ASSERT_EQ(1u, m_Loop->transparentObjects.size());
        const RenderQueueEntry& a = m_Loop->opaqueObjects[0];
        const RenderQueueEntry& b = m_Loop->transparentObjects[0];
        const RenderQueueEntry& z = m_Loop->opaqueObjects[1];
        EXPECT_EQ(2500, a.queue);
        EXPECT_EQ(2501, b.queue);
        EXPECT_EQ(0, z.queue);
        EXPECT_EQ(0, a.materialIndex);
        EXPECT_EQ(1, b.materialIndex);
        EXPECT_EQ(2, z.materialIndex);
        EXPECT_EQ(renderer->GetSubsetIndex(2), z.subsetIndex);
        EXPECT_EQ(-1, a.subShaderIndex);
        EXPECT_EQ(q2501, b.material);
        EXPECT_FLOAT_EQ(c.distance, a.distance);
        EXPECT_FLOAT_EQ(6.0f, a.viewDepth);
        m_Loop->cullResults = nullptr;
    }
}

namespace
{
// The culled nodes drawn directly, or their render-queue entries (both lists, without a
// replacement in the culling results): the two ways into replacement rendering.
enum class ReplacementInput
{
    kNodes,
    kEntries
};

void ClearToBlack()
{
    const float black[4] = {0, 0, 0, 1};
    GetGfxDevice().Clear(kGfxClearAll, black, 1.0f, 0);
}
} // namespace

// With the "RenderType" tag an object is drawn only when the replacement has a sub-shader for its
// own shader's value (all passes of it, with the object's material values); an object whose shader
// lacks the tag, or has a value without a sub-shader, is not drawn. An empty tag draws everything
// with sub-shader 0.
TEST_F(RenderLoopDrawTest, ReplacementDrawsBySubShaderOfTheObjectsTagValue)
{
    Shader* replacement = LoadShader("ReplacementPasses.shader");
    AddSquare(-24, 0, 5, {MakeMaterial(LoadShader("FlatColor.shader"), ColorRGBAf(1, 0, 0, 1))});
    AddSquare(-8, 0, 5, {MakeMaterial(LoadShader("OpaqueTagged.shader"), ColorRGBAf(1, 0, 0, 1))});
    AddSquare(8, 0, 5, {MakeMaterial(LoadShader("AlphaBlended.shader"), ColorRGBAf(1, 0, 1, 1))});
    AddSquare(24, 0, 5, {MakeMaterial(LoadShader("CutoutTagged.shader"), ColorRGBAf(1, 0, 0, 1))});
    GetRenderManager().SetCurrentCamera(m_Camera);

    struct Case
    {
        ReplacementInput input;
        const char* tag;
        int pixels[4][3];
    };
    const int green = Byte(0.5f);
    const Case cases[] = {
        {ReplacementInput::kNodes, "", {{0, green, 0}, {0, green, 0}, {0, green, 0}, {0, green, 0}}},
        {ReplacementInput::kNodes, "RenderType", {{0, 0, 0}, {0, green, 0}, {255, 0, 255}, {0, 0, 0}}},
        {ReplacementInput::kEntries, "", {{0, green, 0}, {0, green, 0}, {0, green, 0}, {0, green, 0}}},
        {ReplacementInput::kEntries, "RenderType", {{0, 0, 0}, {0, green, 0}, {255, 0, 255}, {0, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.input == ReplacementInput::kNodes ? "nodes, tag \"" : "entries, tag \"") + c.tag +
                     "\"");
        CullResults results;
        FillResults(results);
        m_Camera->SetupRender(Camera::kRenderFlagSetRenderTarget);
        ClearToBlack();
        if (c.input == ReplacementInput::kNodes)
            RenderNodesWithReplacementShader(results.visibleNodes, replacement, c.tag);
        else
        {
            BuildRenderQueueEntries(*m_Loop, results);
            RenderObjectListArray entries(kMemTempAlloc);
            for (const RenderQueueEntry& e : m_Loop->opaqueObjects)
                entries.push_back(e);
            for (const RenderQueueEntry& e : m_Loop->transparentObjects)
                entries.push_back(e);
            ASSERT_EQ(4u, entries.size());
            RenderWithReplacementShader(entries, replacement, c.tag);
            m_Loop->cullResults = nullptr;
        }
        const float xs[4] = {-24, -8, 8, 24};
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(PixelAt(xs[i], 0, c.pixels[i][0], c.pixels[i][1], c.pixels[i][2])) << "square " << i;
    }
    GetRenderManager().SetCurrentCamera(nullptr);
}

// Replacement draws go nearest first, so where two squares overlap the farther one (drawn last
// without a depth test) shows; a higher sorting layer or order draws later whatever its distance,
// and a NaN distance counts as the farthest.
TEST_F(RenderLoopDrawTest, ReplacementDrawOrderFollowsLayerOrderThenDistance)
{
    Shader* overwrite = LoadShader("ReplacementOverwrite.shader");
    Shader* flat = LoadShader("FlatColor.shader");
    MeshRenderer* nearSquare = AddSquare(0, 0, 5, {MakeMaterial(flat, ColorRGBAf(1, 0, 0, 1))});
    MeshRenderer* farSquare = AddSquare(2, 0, 8, {MakeMaterial(flat, ColorRGBAf(0, 0, 1, 1))});
    GetRenderManager().SetCurrentCamera(m_Camera);

    struct Case
    {
        const char* name;
        int16_t nearLayer, nearOrder;
        bool nearIsNaN;
        int red, blue;
    };
    const Case cases[] = {
        {"nearest first: the far square shows", 0, 0, false, 0, 255},
        {"the near square's higher layer draws it last", 1, 0, false, 255, 0},
        {"the near square's higher order draws it last", 0, 3, false, 255, 0},
        {"a NaN distance draws as the farthest", 0, 0, true, 255, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        nearSquare->SetSorting(c.nearLayer, c.nearOrder);
        farSquare->SetSorting(0, 0);
        CullResults results;
        FillResults(results);
        if (c.nearIsNaN)
            results.visibleNodes[0].worldAABB.m_Center.z = NAN;
        m_Camera->SetupRender(Camera::kRenderFlagSetRenderTarget);
        ClearToBlack();
        RenderNodesWithReplacementShader(results.visibleNodes, overwrite, "");
        EXPECT_TRUE(PixelAt(1, 0, c.red, 0, c.blue));
        EXPECT_TRUE(PixelAt(-3, 0, 255, 0, 0)); // the near square alone
    }
    GetRenderManager().SetCurrentCamera(nullptr);
}

namespace
{
void FillGrey(Texture2D&, uint8_t* texel, int, int, int, int)
{
    texel[0] = texel[1] = texel[2] = 128, texel[3] = 255;
}

// A level's lightmap settings in the manager context for the test's duration: count lightmaps, the
// one at nullIndex without a texture.
struct LevelLightmaps
{
    LightmapSettings* settings = NewObject<LightmapSettings>();
    Texture2D* texture = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillGrey, false);
    Object* previous = GetManagerContext().m_Managers[ManagerContext::kLightmapSettings];
    LevelLightmaps(int count, int nullIndex = -1)
    {
        std::vector<LightmapData> maps((size_t)count);
        for (int i = 0; i < count; ++i)
            if (i != nullIndex)
                maps[(size_t)i].m_Lightmap = texture;
        settings->SetLightmaps(maps);
        GetManagerContext().m_Managers[ManagerContext::kLightmapSettings] = settings;
    }
    ~LevelLightmaps()
    {
        GetManagerContext().m_Managers[ManagerContext::kLightmapSettings] = previous;
        DeleteObjectInternal(settings);
        DeleteObjectInternal(texture);
    }
};

// RGBM combiners for the test's duration.
struct RGBMCombiners
{
    GraphicsCaps saved = GetGraphicsCaps();
    explicit RGBMCombiners(bool on)
    {
        GetGraphicsCaps().maxTextureUnits = on ? 4 : saved.maxTextureUnits;
        GetGraphicsCaps().supportsRGBMCombiners = on;
    }
    ~RGBMCombiners()
    {
        GetGraphicsCaps().maxTextureUnits = saved.maxTextureUnits;
        GetGraphicsCaps().supportsRGBMCombiners = saved.supportsRGBMCombiners;
    }
};

struct BuildSettingsInContext
{
    BuildSettings* settings = NewObject<BuildSettings>();
    Object* previous = GetManagerContext().m_Managers[ManagerContext::kBuildSettings];
    BuildSettingsInContext() { GetManagerContext().m_Managers[ManagerContext::kBuildSettings] = settings; }
    ~BuildSettingsInContext()
    {
        GetManagerContext().m_Managers[ManagerContext::kBuildSettings] = previous;
        DeleteObjectInternal(settings);
    }
};
} // namespace

// The vertex-lit path draws only vertex-lit passes: ALWAYS with VERTEX for an object without a
// lightmap, never the forward, deferred or shadow passes of the same sub-shader.
TEST_F(RenderLoopDrawTest, VertexLitPathDrawsOnlyVertexLitPasses)
{
    Material* counter = MakeMaterial(LoadShader("PassCounter.shader"));
    AddSquare(0, 0, 5, {counter});
    Render(kRenderPathVertexLit);
    EXPECT_TRUE(PixelAt(0, 0, 96, 0, 0));
    Render(kRenderPathForward);
    EXPECT_TRUE(PixelAt(0, 0, 32, 32, 0));
}

// The pass choice by lightmap: lightmapped means an index within the level's table whose entry has
// a lightmap texture; RGBM combiners pick VERTEXLMRGBM over VERTEXLM.
TEST_F(RenderLoopDrawTest, VertexLitPassChoiceFollowsTheLightmapTable)
{
    struct Case
    {
        const char* name;
        int lightmapIndex;
        int lightmapCount;
        int nullIndex;
        bool rgbm;
        int r, g, b;
    };
    const Case cases[] = {
        {"not lightmapped", 255, 1, -1, false, 96, 0, 0},
        {"lightmapped", 0, 1, -1, false, 32, 64, 0},
        {"lightmapped, RGBM combiners", 0, 1, -1, true, 32, 0, 64},
        {"index past the table", 3, 3, -1, false, 96, 0, 0},
        {"last index of the table", 2, 3, -1, true, 32, 0, 64},
        {"entry without a lightmap", 1, 3, 1, false, 96, 0, 0},
        {"lightmapped without a lightmap to bind", 254, 3, -1, false, 96, 0, 0},
        {"no RGBM with two texture units", 0, 1, -1, false, 32, 64, 0},
    };
    Material* counter = MakeMaterial(LoadShader("VertexLitCounter.shader"));
    MeshRenderer* square = AddSquare(0, 0, 5, {counter});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LevelLightmaps lightmaps(c.lightmapCount, c.nullIndex);
        RGBMCombiners combiners(c.rgbm);
        square->SetLightmapIndex(c.lightmapIndex);
        Render(kRenderPathVertexLit);
        EXPECT_TRUE(PixelAt(0, 0, c.r, c.g, c.b));
    }
}

// A lightmapped object whose shader has only ALWAYS and VERTEX passes draws its ALWAYS pass alone;
// the same object without a lightmap draws both.
TEST_F(RenderLoopDrawTest, VertexLitLightmappedObjectWithoutLightmapPassesDrawsAlwaysOnly)
{
    Material* counter = MakeMaterial(LoadShader("VertexCounter.shader"));
    LevelLightmaps lightmaps(1);
    AddSquare(-10, 0, 5, {counter})->SetLightmapIndex(0);
    AddSquare(10, 0, 5, {counter});
    Render(kRenderPathVertexLit);
    EXPECT_TRUE(PixelAt(-10, 0, 32, 0, 0));
    EXPECT_TRUE(PixelAt(10, 0, 96, 0, 0));
}

// Equal one-pass objects go through the batcher as one draw; objects with two passes each draw
// one by one, and the opaque and transparent phases both draw vertex-lit.
TEST_F(RenderLoopDrawTest, VertexLitBatchesEqualOnePassObjectsOnly)
{
    BuildSettingsInContext build;
    build.settings->enableDynamicBatching = true;
    Material* flat = MakeMaterial(LoadShader("FlatColor.shader"), ColorRGBAf(0, 1, 0, 1));
    Material* counter = MakeMaterial(LoadShader("VertexLitCounter.shader"));
    for (int i = 0; i < 3; ++i)
        AddSquare(-20.0f + 10.0f * (float)i, 8, 5, {flat});
    for (int i = 0; i < 3; ++i)
        AddSquare(-20.0f + 10.0f * (float)i, -8, 5, {counter});
    GfxDevice& device = TestGLDevice();
    device.ResetFrameStats();
    device.BeginFrameStats();
    Render(kRenderPathVertexLit);
    const DeviceFrameStats::Counters counters = device.GetFrameStats().counters;
    device.EndFrameStats();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(PixelAt(-20.0f + 10.0f * (float)i, 8, 0, 255, 0)) << i;
        EXPECT_TRUE(PixelAt(-20.0f + 10.0f * (float)i, -8, 96, 0, 0)) << i;
    }
    // One batch of three flat squares, then two passes for each counter square.
    EXPECT_EQ(1, counters.batches);
    EXPECT_EQ(3, counters.batchedDrawCalls);
    EXPECT_EQ(1 + 6, counters.drawCalls);
}
