// Sprite, line and trail renderers on a device that records what they hand it: sprite batch runs
// of at most 2048 indices, the colour bytes the device gets in gamma and linear space, the
// texture properties; the camera-space ribbon of lines and trails read back from the dynamic
// buffer, widths and colours along it, the point list of a trail on an exact clock and its
// autodestruct.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Objects/AnimationBindingTable.h"
#include "Runtime/Objects/BoundCurve.h"
#include "Runtime/Objects/GenericBinding.h"
#include "Runtime/Objects/IAnimationBinding.h"
#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Foundation/GlobalCallbacks.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/LineRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/SpriteRenderer.h"
#include "Runtime/Rendering/TrailRenderer.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Textures/Sprite.h"
#include "Support/LogCapture.h"
#include "Support/MathNear.h"
#include "Support/TestGameObjects.h"
#include "Support/FuzzSerializedObjects.h"
#include "Support/TempFiles.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Support/TimeManagerDriver.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// Writes sprite batching down as text and hands out fence numbers from a counter; it draws
// nothing. The fixture below installs it together with its own clock and delayed-call manager.
// Sprite tests compare the log or the colours, while line and trail tests render and read the
// vertices back from the null device's dynamic buffer. Trails also need a frame time, a new
// position and a pass of the pending scene updates, in that order, before points appear.
class TrailRecordingDevice : public GfxNullDevice
{
public:
    bool BeginDynamicBatching(const VertexChannelBindings&, uint32_t channelMask, uint32_t maxVertices,
                              uint32_t maxIndices, PrimitiveKind primitive) override
    {
        // Three quads give "begin 12 18 mask 13 0": vertices, indices, channel mask, primitive.
        calls.push_back("begin " + std::to_string(maxVertices) + " " + std::to_string(maxIndices) + " mask " +
                        std::to_string(channelMask) + " " + std::to_string((int)primitive));
        // Accepts the batch, so the batcher goes on to hand over its sprites.
        return true;
    }
    void DynamicBatchSprite(const Matrix4x4f*, const SpriteRenderData* sprite, ColorRGBA32 color) override
    {
        // Kept apart from the text, so colour tests can compare values and batching tests needn't
        // mention them.
        colors.push_back(color);
        calls.push_back("sprite " + std::to_string(sprite->indexCount));
    }
    void EndDynamicBatching(int32_t type) override { calls.push_back("end " + std::to_string(type)); }
    // Fences count up from 1. GetNextCpuFence names the number the next insertion will return
    // without using it up, so a sprite marked with it during a run matches the fence inserted for
    // that run.
    uint32_t InsertCpuFence() override { return ++fences; }
    uint32_t GetNextCpuFence() override { return fences + 1; }

    std::vector<std::string> calls;
    std::vector<ColorRGBA32> colors;
    uint32_t fences = 0;
};

// At file level because the query installed in SetUp is a lambda without captures. It is read at
// each call, so a test can change the colour space midway.
ColorSpace s_ColorSpace = kGammaColorSpace;

// Replaces the device, the time manager, the delayed-call manager and the colour-space query for
// one test, then puts the managers back and removes the device and the query. Game objects and
// assets are kept in separate lists because they are deleted differently and in that order.
class SpriteLineTrailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        // Both old managers are fetched before the new ones take their places in the context.
        m_SavedTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_SavedCalls = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
        m_Time = NewObject<TimeManager>();
        m_Calls = NewObject<DelayedCallManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_Calls);
        // The clock starts at 9, below the 10 at which the trail tests set their first frame, so
        // time moves forwards from the start.
        ASSERT_TRUE(TimeManagerDriver::RestartAt(*m_Time, 9.0, 10));
        SetValidatedColorSpaceQuery([] { return (int32_t)s_ColorSpace; });
        // An earlier test may have left linear space behind in the global.
        s_ColorSpace = kGammaColorSpace;
    }
    void TearDown() override
    {
        // The camera belongs to a tracked object, so the render manager lets go of it before the
        // loop deletes that object.
        GetRenderManager().SetCurrentCamera(nullptr);
        // Looks objects up by ID, because a test may have lost one already: autodestruct deletes
        // its trail's object, and the stored pointer then leads nowhere.
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (Object::IDToPointerNoLoad(m_ObjectIDs[i]) != nullptr)
                DeleteGameObjectTree(m_Objects[i]);
        // Sprites and textures go after the renderers that refer to them.
        for (Object* object : m_Assets)
            DeleteObjectInternal(object);
        // Runs what the deletions left pending while the test's own managers are still in place.
        Renderer::ProcessPendingSceneUpdates();
        SetValidatedColorSpaceQuery(nullptr);
        DeleteObjectInternal(m_Calls);
        DeleteObjectInternal(m_Time);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_SavedTime);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_SavedCalls);
        SetGfxDevice(nullptr);
    }

    // Fills both lists together; TearDown relies on equal positions naming the same object.
    GameObject* Track(GameObject* object)
    {
        m_Objects.push_back(object);
        m_ObjectIDs.push_back(object->GetInstanceID());
        return object;
    }

    // A sprite with indexCount indices over a quad's four vertices.
    Sprite* MakeSprite(uint32_t indexCount, Texture2D* texture = nullptr)
    {
        Sprite* sprite = NewObject<Sprite>();
        sprite->InitializeQuad(PPtr<Texture2D>(texture), 64, 64, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100.0f);
        // Builds a valid quad first, then replaces only its indices. The vertices stay at four, so
        // a sprite of 3000 indices still counts as four vertices in a batch.
        SpriteStoredRenderData& data = const_cast<SpriteStoredRenderData&>(sprite->GetRenderData());
        data.indices.clear();
        static const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
        // Repeats the quad's two triangles. Counts that are multiples of 6 give whole quads.
        for (uint32_t i = 0; i < indexCount; ++i)
            data.indices.push_back(quad[i % 6]);
        m_Assets.push_back(sprite);
        return sprite;
    }

    // Adds the component by class ID, as the engine does, so the renderer starts with its default
    // values. The tests check those defaults too.
    template<class T>
    T* AddRenderer(const char* name)
    {
        GameObject* object = Track(NewGameObject(name));
        std::string error;
        T* renderer = static_cast<T*>(AddComponent(*object, T::GetClassIDStatic(), nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        return renderer;
    }

    // Each call makes a new game object, while the sprite may be shared between many renderers.
    SpriteRenderer* MakeSpriteRenderer(Sprite* sprite)
    {
        SpriteRenderer* renderer = AddRenderer<SpriteRenderer>("Sprite");
        renderer->SetSprite(PPtr<Sprite>(sprite));
        return renderer;
    }

    std::vector<std::string> Batch(const std::vector<SpriteRenderer*>& renderers)
    {
        // Only the text log is cleared. Colours and the fence counter carry on from earlier
        // batches, so a test that reads them batches once or resets them.
        m_Device.calls.clear();
        VertexChannelBindings bindings;
        bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
        DrawCallBatcher batcher;
        Matrix4x4f identity;
        identity.SetIdentity();
        for (SpriteRenderer* renderer : renderers)
            batcher.Add(*renderer, 0, &bindings, identity, 2);
        // Closes the last run; until then its sprites may not have reached the device.
        batcher.Flush();
        return m_Device.calls;
    }

    // At the origin looking along +z, the current camera.
    Camera& MakeCurrentCamera()
    {
        GameObject* object = Track(NewGameObject("Camera"));
        Camera* camera = NewObject<Camera>();
        camera->Reset();
        object->AttachComponent(*camera);
        camera->PostLoad(kPostLoadDefault);
        // Lines and trails are laid out in the space of the current camera, so tests call this
        // before rendering them.
        GetRenderManager().SetCurrentCamera(camera);
        return *camera;
    }

    // The vertices the last draw left in the dynamic buffer.
    std::vector<LineVertex> WrittenVertices()
    {
        DynamicVBO& vbo = m_Device.GetDynamicVBO();
        // Holds only after a line or trail draw, whose vertices have this layout. The result is a
        // copy, so a later draw doesn't change it.
        const LineVertex* first = reinterpret_cast<const LineVertex*>(vbo.GetVertexMemory());
        return std::vector<LineVertex>(first, first + vbo.GetVertexCount());
    }

    static VertexChannelBindings RibbonBindings()
    {
        VertexChannelBindings bindings;
        bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
        // Position and colour are bound; the texture coordinates are in the written vertices all
        // the same.
        bindings.Bind(kVertexChannelColor, kVertexTargetColor);
        return bindings;
    }

    TrailRecordingDevice m_Device;
    Object* m_SavedTime = nullptr;
    Object* m_SavedCalls = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<GameObject*> m_Objects;
    // Same length and order as m_Objects; an ID can still be looked up after its object is gone,
    // which a pointer can't.
    std::vector<int32_t> m_ObjectIDs;
    std::vector<Object*> m_Assets;
};
} // namespace

// 341 sprites of 6 indices make 2046; one more would make 2052 and pass the limit, so the run
// closes there although it isn't completely full.
TEST_F(SpriteLineTrailTest, SpriteBatchRunsStayWithinTwoThousandFortyEightIndices)
{
    Sprite* six = MakeSprite(6);
    struct Case
    {
        int sprites;
        std::vector<std::string> calls;
    };
    // 400 renderers share one sprite, so its fence has to follow the last run that reads it.
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 400; ++i)
        renderers.push_back(MakeSpriteRenderer(six));
    const std::vector<Case> cases = {
        {3, {"begin 12 18 mask 13 0", "sprite 6", "sprite 6", "sprite 6", "end 0"}},
    };
    // Takes the first few renderers, so the short case and the long one use the same objects.
    for (const Case& c : cases)
        EXPECT_EQ(c.calls, Batch(std::vector<SpriteRenderer*>(renderers.begin(), renderers.begin() + c.sprites)));

    // The short batch above has already used fence numbers; from here the count equals the number
    // of runs.
    m_Device.fences = 0;
    const std::vector<std::string> all = Batch(renderers);
    std::vector<std::string> begins;
    int sprites = 0;
    for (const std::string& call : all)
    {
        // True only when the text starts with "begin": the search may match at position 0 alone.
        if (call.rfind("begin", 0) == 0)
            begins.push_back(call);
        sprites += call == "sprite 6";
    }
    // 341 sprites (2046 indices) fill the first run; the other 59 (354 indices) the second.
    EXPECT_EQ((std::vector<std::string>{"begin 1364 2046 mask 13 0", "begin 236 354 mask 13 0"}), begins);
    EXPECT_EQ(400, sprites);
    // One fence per run. The sprite appears in both runs and must carry the later number, 2:
    // waiting for 1 would leave the second run still reading the mesh.
    EXPECT_EQ(2u, m_Device.fences);
    EXPECT_TRUE(six->IsWaitingOnCPUFence());
    EXPECT_EQ(2u, six->GetCurrentCPUFence());
    // Replacing the mesh waits for the batch that read it first.
    six->InitializeQuad(PPtr<Texture2D>(), 64, 64, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 100.0f);
    // The wait clears the fence, so a later change of the mesh needn't wait again.
    EXPECT_FALSE(six->IsWaitingOnCPUFence());
}

// A sprite of 3000 indices can't be split, so it gets a run to itself that exceeds 2048. The small
// sprites on either side of it can't share a run, since draw order must be kept.
TEST_F(SpriteLineTrailTest, SpriteAboveTheRunLimitIsDrawnAloneAndTheNextStartsANewRun)
{
    Sprite* small = MakeSprite(6);
    Sprite* large = MakeSprite(3000);
    // Without vertices or indices: it leaves no entry in the log and doesn't end the run it falls
    // in.
    Sprite* empty = NewObject<Sprite>();
    m_Assets.push_back(empty);
    const std::vector<SpriteRenderer*> renderers = {MakeSpriteRenderer(small), MakeSpriteRenderer(empty),
                                                    MakeSpriteRenderer(large), MakeSpriteRenderer(small),
                                                    MakeSpriteRenderer(small)};
    // The last two sprites share a run again: 2 * 4 = 8 vertices and 2 * 6 = 12 indices.
    EXPECT_EQ((std::vector<std::string>{"begin 4 6 mask 13 0", "sprite 6", "end 0", "begin 4 3000 mask 13 0",
                                        "sprite 3000", "end 0", "begin 8 12 mask 13 0", "sprite 6", "sprite 6",
                                        "end 0"}),
              Batch(renderers));
}

// Colours are given in gamma space. In linear space 0.5 becomes about 0.214, and 0.214 * 255
// rounds to 55; alpha isn't a colour and stays at 0.5, which gives 128.
TEST_F(SpriteLineTrailTest, ColourReachesTheDeviceAsGammaOrLinearBytes)
{
    struct Case
    {
        ColorSpace space;
        ColorRGBA32 expected;
    };
    for (const Case& c : {Case{kGammaColorSpace, ColorRGBA32(128, 128, 128, 128)},
                          Case{kLinearColorSpace, ColorRGBA32(55, 55, 55, 128)}})
    {
        s_ColorSpace = c.space;
        EXPECT_EQ(c.expected, ConvertColorForDevice(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f))) << (int)c.space;
    }
    s_ColorSpace = kLinearColorSpace;
    Sprite* sprite = MakeSprite(6);
    SpriteRenderer* a = MakeSpriteRenderer(sprite);
    SpriteRenderer* b = MakeSpriteRenderer(sprite);
    // The second colour goes beyond 0..1: 2 is clamped to 255 and -1 to 0, so the conversion can't
    // wrap around in a byte.
    a->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    b->SetColor(ColorRGBAf(2.0f, -1.0f, 1.0f, 1.0f));
    Batch({a, b});
    ASSERT_EQ(2u, m_Device.colors.size());
    EXPECT_EQ(ColorRGBA32(55, 55, 55, 128), m_Device.colors[0]);
    EXPECT_EQ(ColorRGBA32(255, 0, 255, 255), m_Device.colors[1]);
}

// Checks the component as AddComponent leaves it, before a sprite has been assigned.
TEST_F(SpriteLineTrailTest, NewSpriteRendererHasTheDefaultMaterialNoShadowsAndWhite)
{
    SpriteRenderer* renderer = AddRenderer<SpriteRenderer>("Sprite");
    EXPECT_EQ(1, renderer->GetMaterialCount());
    // Compares references, so the check also works where the default material resource isn't
    // loaded.
    EXPECT_EQ(PPtr<Material>(SpriteRenderer::GetDefaultSpriteMaterial()), renderer->GetMaterial(0));
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), renderer->GetColor());
    EXPECT_EQ(kRendererSprite, renderer->GetRendererType());
}

// The sprite's texture reaches the shader through the renderer's property block, not through the
// material, so renderers with different sprites can share one material.
TEST_F(SpriteLineTrailTest, SpriteTextureAndTexelSizeGoToThePropertyBlock)
{
    Texture2D* texture = NewObject<Texture2D>();
    texture->Reset();
    // Width and height differ, so that swapped sizes would show in the texel vector.
    ASSERT_TRUE(texture->Resize(64, 32, kTexFormatRGBA32, false));
    m_Assets.push_back(texture);
    Sprite* textured = MakeSprite(6, texture);
    Sprite* bare = MakeSprite(6);
    SpriteRenderer* renderer = MakeSpriteRenderer(textured);
    ASSERT_NE(nullptr, renderer->GetCustomProperties());
    // Kept as a reference: the block is updated in place when the sprite changes, and the checks
    // at the end read the new values through it.
    const MaterialPropertyBlock& block = *renderer->GetCustomProperties();
    EXPECT_EQ(texture->GetTextureID(), block.GetTexture(FastPropertyName("_MainTex")));
    const Vector4f* texel = block.FindVector(FastPropertyName("_MainTex_TexelSize"));
    ASSERT_NE(nullptr, texel);
    // One over the size, then the size: (1/64, 1/32, 64, 32).
    EXPECT_EQ(Vector4f(1.0f / 64.0f, 1.0f / 32.0f, 64.0f, 32.0f), *texel);
    // The hash stands for the block's contents; a value other than 0 shows that properties are
    // set.
    const uint32_t hash = renderer->GetCustomPropertiesHash();
    EXPECT_NE(0u, hash);

    // The same sprite again changes nothing; a sprite without a texture zeroes both.
    renderer->SetSprite(PPtr<Sprite>(textured));
    EXPECT_EQ(hash, renderer->GetCustomPropertiesHash());
    renderer->SetSprite(PPtr<Sprite>(bare));
    EXPECT_EQ(0u, block.GetTexture(FastPropertyName("_MainTex")));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), *block.FindVector(FastPropertyName("_MainTex_TexelSize")));
}

TEST_F(SpriteLineTrailTest, SpriteBoundsAndTransformTypeFollowTheSpriteAndScale)
{
    Sprite* sprite = MakeSprite(6);
    SpriteRenderer* renderer = MakeSpriteRenderer(sprite);
    GetTransform(*renderer->GetGameObjectPtr())->SetLocalScale(Vector3f(2, 2, 2));
    AABB local, world;
    renderer->GetLocalAABB(local);
    renderer->GetWorldAABB(world);
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, 0), local.GetCenter(), 1e-6f));
    // 64 pixels at 100 per unit are 0.64 units, so the half size is 0.32; the half depth is the
    // fixed 0.1. The scale of 2 enters only the world box below, depth included.
    EXPECT_TRUE(VectorsNear(Vector3f(0.32f, 0.32f, 0.1f), local.GetExtent(), 1e-6f));
    EXPECT_TRUE(VectorsNear(Vector3f(0.64f, 0.64f, 0.2f), world.GetExtent(), 1e-6f));
    // A scale of 2 on the three axes is uniform, yet a sprite reports the non-uniform type and an
    // inverse scale of 1.
    EXPECT_EQ((int32_t)kNonUniformScale, renderer->GetTransformType());
    EXPECT_EQ(1.0f, renderer->GetInverseScale());
}

// Animation can swap the sprite of a renderer by object reference. The test goes the whole way:
// name to binding, binding to curve, then reading and writing through the curve.
TEST_F(SpriteLineTrailTest, SpriteAnimationBindingSwapsOnlyTheSprite)
{
    IAnimationBinding* binding = AnimationBindingTable::GetCustomBinding(23);
    ASSERT_NE(nullptr, binding);
    EXPECT_EQ(ClassID_SpriteRenderer, AnimationBindingTable::GetCustomBindingClassID(23));
    GenericBinding generic;
    // Only the exact name with the flag set to true is taken. The same name with false, another
    // property and a name one letter short are refused.
    EXPECT_TRUE(binding->GenerateBinding("m_Sprite", true, generic));
    EXPECT_FALSE(binding->GenerateBinding("m_Sprite", false, generic));
    EXPECT_FALSE(binding->GenerateBinding("m_Color.r", true, generic));
    EXPECT_FALSE(binding->GenerateBinding("m_Sprit", true, generic));
    Sprite* first = MakeSprite(6);
    Sprite* second = MakeSprite(6);
    SpriteRenderer* renderer = MakeSpriteRenderer(first);
    uint32_t bound = 1;
    EXPECT_EQ(ClassID_Sprite, binding->BindValue(*renderer, generic, bound));
    BoundCurve curve;
    curve.targetObject = renderer;
    // The value BindValue left behind goes into the curve, which is how the later calls know what
    // to read and write.
    curve.attribute = bound;
    EXPECT_EQ(first->GetInstanceID(), binding->GetPPtrValue(curve));
    // Sprites travel as instance IDs in both directions.
    binding->SetPPtrValue(curve, second->GetInstanceID());
    EXPECT_EQ(second->GetInstanceID(), renderer->GetSprite().GetInstanceID());
    // Another sprite may have another size, so the swap has to mark the box for recalculation.
    EXPECT_TRUE(renderer->IsBoundsDirty());
}

// Also checks the defaults of a new line: two points, world space, white, width 1. The expected
// corners follow from these.
TEST_F(SpriteLineTrailTest, LineBeforeTheCameraIsARibbonOfCameraSpaceVertices)
{
    MakeCurrentCamera();
    LineRenderer* line = AddRenderer<LineRenderer>("Line");
    EXPECT_EQ(2, line->GetVertexCount());
    EXPECT_EQ(Vector3f(0, 0, 1), line->GetPositions()[1]);
    EXPECT_TRUE(line->GetUseWorldSpace());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), line->GetParameters().startColor);
    EXPECT_EQ(1.0f, line->GetParameters().startWidth);
    line->SetPosition(0, Vector3f(-1, 0, 5));
    line->SetPosition(1, Vector3f(1, 0, 5));
    line->Render(0, RibbonBindings());
    const std::vector<LineVertex> v = WrittenVertices();
    ASSERT_EQ(4u, v.size());
    // Two vertices per point in a strip, so two points give four vertices and two triangles.
    EXPECT_EQ(kDrawTriangleStrip, m_Device.GetDynamicVBO().GetRenderMode());
    // The camera looks along +z, but camera space looks along -z, so world depth 5 becomes -5. The
    // width of 1 is spread as 0.5 to either side of the line.
    const Vector3f expected[4] = {Vector3f(-1, -0.5f, -5), Vector3f(-1, 0.5f, -5), Vector3f(1, -0.5f, -5),
                                  Vector3f(1, 0.5f, -5)};
    // u runs along the line from 0 to 1; v is 1 on the lower edge and 0 on the upper one.
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(VectorsNear(expected[i], v[i].position, 1e-5f)) << i;
        EXPECT_EQ(uv[i][0], v[i].u) << i;
        EXPECT_EQ(uv[i][1], v[i].v) << i;
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), v[i].color);
    }
}

TEST_F(SpriteLineTrailTest, LineWidthsAndColoursRunFromStartToEnd)
{
    MakeCurrentCamera();
    LineRenderer* line = AddRenderer<LineRenderer>("Line");
    // Widening the line keeps positions to be filled in, so each of the three is set next.
    line->SetVertexCount(3);
    for (int i = 0; i < 3; ++i)
        line->SetPosition(i, Vector3f((float)i - 1.0f, 0, 5));
    line->SetWidth(2.0f, 0.0f);
    line->SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 0));
    line->Render(0, RibbonBindings());
    const std::vector<LineVertex> v = WrittenVertices();
    ASSERT_EQ(6u, v.size());
    // Half widths at the three points for a width going from 2 to 0. The middle point lies
    // halfway: width 1, half 0.5.
    const float half[3] = {1.0f, 0.5f, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        // Vertices 2i and 2i + 1 are the lower and upper edge at point i, so their distance is the
        // full width there.
        EXPECT_NEAR(half[i] * 2.0f, v[2 * i + 1].position.y - v[2 * i].position.y, 1e-5f) << i;
        EXPECT_EQ(0.5f * (float)i, v[2 * i].u);
    }
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), v[0].color);
    // Halfway between red and blue: 127.5 rounds up to 128 in red, blue and alpha.
    EXPECT_EQ(ColorRGBA32(128, 0, 128, 128), v[2].color);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 0), v[4].color);

    // Widths that are not numbers draw a flat ribbon instead of NaN positions.
    line->SetWidth(std::nanf(""), INFINITY);
    line->Render(0, RibbonBindings());
    for (const LineVertex& vertex : WrittenVertices())
        EXPECT_TRUE(std::isfinite(vertex.position.y));
}

// Bad calls are reported and leave the line in a state that can still be rendered.
TEST_F(SpriteLineTrailTest, LineSettersReportBadCountsAndIndices)
{
    LineRenderer* line = AddRenderer<LineRenderer>("Line");
    {
        LogCapture log(LogCapture::kQuietConsole);
        // Index 2 is the first one past the two default points.
        line->SetPosition(2, Vector3f(7, 7, 7));
        EXPECT_TRUE(log.Contains("LineRenderer.SetPosition index out of bounds!"));
        line->SetPosition(-1, Vector3f(7, 7, 7));
        // Both messages fall into the same capture, so the count includes the first one.
        EXPECT_EQ(2, log.Count("LineRenderer.SetPosition index out of bounds!"));
    }
    EXPECT_EQ(Vector3f(0, 0, 1), line->GetPositions()[1]);
    {
        LogCapture log(LogCapture::kQuietConsole);
        // A negative count is reported and treated as 0, not ignored; a line without points also
        // stops asking to be visible.
        line->SetVertexCount(-3);
        EXPECT_TRUE(log.Contains("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"));
    }
    EXPECT_EQ(0, line->GetVertexCount());
    EXPECT_FALSE(line->GetVisibleRequest());
    // Nothing to draw, nothing reported.
    MakeCurrentCamera();
    // Starts after the camera is made, so only messages from rendering are counted.
    LogCapture quiet(LogCapture::kQuietConsole);
    line->Render(0, RibbonBindings());
    EXPECT_EQ(0, quiet.Count());
}

// The object sits at y = 2 while the positions stay at y = 0. In world space the transform is
// ignored and the box is centred on y = 0; in local space it moves up to y = 2.
TEST_F(SpriteLineTrailTest, LocalSpaceLineFollowsItsTransform)
{
    MakeCurrentCamera();
    LineRenderer* line = AddRenderer<LineRenderer>("Line");
    GetTransform(*line->GetGameObjectPtr())->SetLocalPosition(Vector3f(0, 2, 0));
    line->SetPosition(0, Vector3f(-1, 0, 5));
    line->SetPosition(1, Vector3f(1, 0, 5));
    AABB world;
    line->GetWorldAABB(world);
    EXPECT_TRUE(VectorsNear(Vector3f(0, 0, 5), world.GetCenter(), 1e-6f));
    line->SetUseWorldSpace(false);
    line->GetWorldAABB(world);
    EXPECT_TRUE(VectorsNear(Vector3f(0, 2, 5), world.GetCenter(), 1e-6f));
    // The box holds the bare points: 1 unit to either side in x and nothing in y, although the
    // line has a width.
    EXPECT_TRUE(VectorsNear(Vector3f(1, 0, 0), world.GetExtent(), 1e-6f));
    line->Render(0, RibbonBindings());
    const std::vector<LineVertex> v = WrittenVertices();
    ASSERT_EQ(4u, v.size());
    // The lower edge of the first point: y = 2 - 0.5 = 1.5, depth 5 seen as -5.
    EXPECT_TRUE(VectorsNear(Vector3f(-1, 1.5f, -5), v[0].position, 1e-5f));
}

// The five colours lie at t = 0, 0.25, 0.5, 0.75 and 1, and blending uses whole steps of 1/256
// that round down.
TEST_F(SpriteLineTrailTest, TrailColourTableSteps)
{
    TrailGradient g;
    g.colors[0] = ColorRGBA32(0, 0, 0, 0);
    g.colors[1] = ColorRGBA32(255, 255, 255, 255);
    g.colors[2] = ColorRGBA32(0, 0, 0, 0);
    g.colors[3] = ColorRGBA32(0, 0, 0, 0);
    g.colors[4] = ColorRGBA32(255, 128, 64, 255);
    struct Case
    {
        float t;
        ColorRGBA32 expected;
    };
    // At t = 0.25 the value still comes from the end of the first segment: 255 * 255 / 256 is just
    // over 254, not the stored 255. At t = 1 the green of colour 4 gives 128 * 255 / 256 = 127.5
    // and so 127.
    const Case cases[] = {
        {0.0f, ColorRGBA32(0, 0, 0, 0)},
        // 127/256 and 255/256 of the way from colour 0 to colour 1 (steps round down).
        {0.125f, ColorRGBA32(126, 126, 126, 126)},
        {0.25f, ColorRGBA32(254, 254, 254, 254)},
        // 255/256 of the way down from colour 1 to colour 2.
        {0.5f, ColorRGBA32(0, 0, 0, 0)},
        // The last point stops 1/256 short of colour 4.
        {1.0f, ColorRGBA32(254, 127, 63, 254)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, EvaluateTrailGradient(g, c.t)) << c.t;
}

TEST_F(SpriteLineTrailTest, TrailAddsPointsFartherThanTheMinimumAndExpiresThem)
{
    TrailRenderer* trail = AddRenderer<TrailRenderer>("Trail");
    EXPECT_EQ(5.0f, trail->GetTime());
    EXPECT_FLOAT_EQ(0.1f, trail->GetMinVertexDistance());
    EXPECT_EQ(1.0f, trail->GetStartWidth());
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0), trail->GetColors().colors[4]);
    EXPECT_EQ(0, trail->GetPointCount());
    Transform* transform = GetTransform(*trail->GetGameObjectPtr());
    // Sets frame times exactly; the checks on point times and expiry below depend on values such
    // as 10.25 without rounding.
    TimeManagerDriver::ExactFrames frames(*m_Time);
    // 0.0625 a frame: a point every second frame (0.125 is past 0.1, 0.0625 is not).
    for (int frame = 0; frame <= 8; ++frame)
    {
        frames.FrameAt(10.0 + frame * 0.25);
        transform->SetPosition(Vector3f(0.0625f * (float)frame, 0, 0));
        // The trail looks at its object in this pass, so the clock and the position have to be set
        // first.
        Renderer::ProcessPendingSceneUpdates();
    }
    // Frames 0, 2, 4, 6 and 8 leave a point. The newest comes first: point 0 is at 8 * 0.0625 =
    // 0.5 and point 4 at the start.
    ASSERT_EQ(5, trail->GetPointCount());
    EXPECT_EQ(Vector3f(0.5f, 0, 0), trail->GetPoint(0));
    EXPECT_EQ(Vector3f(0, 0, 0), trail->GetPoint(4));
    EXPECT_EQ(10.0f, trail->GetPointTime(4));
    // The oldest point (time 10) lives through the update at 15 and goes in the first one after.
    frames.FrameAt(15.0);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_EQ(5, trail->GetPointCount());
    frames.FrameAt(15.25);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_EQ(4, trail->GetPointCount());
    // The next oldest was left at time 10.5 and is 4.75 seconds old at 15.25, within the lifetime
    // of 5.
    EXPECT_EQ(Vector3f(0.125f, 0, 0), trail->GetPoint(3));
}

// Comparisons with NaN are false, so a test of the form "older than the lifetime" would keep the
// points for good. Here twenty frames, each far enough from the last to add a point, must leave
// only one.
TEST_F(SpriteLineTrailTest, TrailWithALifetimeThatIsNotANumberStillLetsPointsGo)
{
    TrailRenderer* trail = AddRenderer<TrailRenderer>("Trail");
    trail->SetTime(std::nanf(""));
    Transform* transform = GetTransform(*trail->GetGameObjectPtr());
    TimeManagerDriver::ExactFrames frames(*m_Time);
    for (int frame = 0; frame < 20; ++frame)
    {
        frames.FrameAt(10.0 + frame);
        transform->SetPosition(Vector3f((float)frame, 0, 0));
        Renderer::ProcessPendingSceneUpdates();
    }
    EXPECT_EQ(1, trail->GetPointCount());
}

// The object moves a little after its last update and the trail is drawn before the next one, so
// the test sees how rendering joins the ribbon to the object.
TEST_F(SpriteLineTrailTest, TrailBoundsAndRibbonStartAtTheObject)
{
    MakeCurrentCamera();
    TrailRenderer* trail = AddRenderer<TrailRenderer>("Trail");
    trail->SetStartWidth(0.2f);
    trail->SetEndWidth(1.0f);
    Transform* transform = GetTransform(*trail->GetGameObjectPtr());
    TimeManagerDriver::ExactFrames frames(*m_Time);
    for (int frame = 0; frame < 3; ++frame)
    {
        frames.FrameAt(10.0 + frame);
        transform->SetPosition(Vector3f((float)frame, 0, 5));
        Renderer::ProcessPendingSceneUpdates();
    }
    ASSERT_EQ(3, trail->GetPointCount());
    // A step of 0.05 is below the minimum distance of 0.1, so this can't add a point.
    transform->SetPosition(Vector3f(2.05f, 0, 5));
    trail->Render(0, RibbonBindings());
    const std::vector<LineVertex> v = WrittenVertices();
    // Three points, two vertices each. The front pair sits at the object's present position, 2.05,
    // not at the stored 2.
    ASSERT_EQ(6u, v.size());
    EXPECT_NEAR(2.05f, v[0].position.x, 1e-5f);
    EXPECT_NEAR(-5.0f, v[0].position.z, 1e-5f);
    // The start width belongs to the object's end and the end width to the oldest point, so the
    // trail widens from 0.2 to 1 as it ages.
    EXPECT_NEAR(0.2f, std::fabs(v[1].position.y - v[0].position.y), 1e-5f);
    EXPECT_NEAR(1.0f, std::fabs(v[5].position.y - v[4].position.y), 1e-5f);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), v[0].color);
    // Falling channels step down by whole 1/256ths: the fade reaches 0 alpha at the oldest point.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0), v[4].color);
    // The drawn box: the points (object first) grown by half the larger width.
    EXPECT_TRUE(VectorsNear(Vector3f(-0.5f, -0.5f, 4.5f), trail->GetWorldBox().GetMin(), 1e-5f));
    // The points span x from 0 to 2.05 at y = 0 and z = 5. Half the larger width is 0.5, added on
    // all three axes: 2.05 + 0.5 = 2.55.
    EXPECT_TRUE(VectorsNear(Vector3f(2.55f, 0.5f, 5.5f), trail->GetWorldBox().GetMax(), 1e-5f));
}

// Compares a trail that has moved with one that stands still. Only the first may take its object
// with it, and only once its points have run out.
TEST_F(SpriteLineTrailTest, AutodestructTakesTheObjectOnlyAfterTheTrailHadPointsInPlayMode)
{
    // The play flag is global, so the old value is put back at the end.
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    TimeManagerDriver::ExactFrames frames(*m_Time);
    TrailRenderer* still = AddRenderer<TrailRenderer>("Still");
    TrailRenderer* moving = AddRenderer<TrailRenderer>("Moving");
    // The checks at the end go by ID, since the pointers can't be used once an object has been
    // deleted.
    const int32_t stillID = still->GetGameObjectPtr()->GetInstanceID();
    const int32_t movingID = moving->GetGameObjectPtr()->GetInstanceID();
    still->SetAutodestruct(true);
    moving->SetAutodestruct(true);
    // One second, so points left at 10, 10.25 and 10.5 expire within the few frames below.
    moving->SetTime(1.0f);
    Transform* transform = GetTransform(*moving->GetGameObjectPtr());
    for (int frame = 0; frame < 3; ++frame)
    {
        frames.FrameAt(10.0 + frame * 0.25);
        transform->SetPosition(Vector3f((float)frame, 0, 0));
        Renderer::ProcessPendingSceneUpdates();
        // Deletion is left to the delayed calls, so the test has to run this pass as well as the
        // renderer's update.
        GetDelayedCallManager().Update(FramePass);
    }
    EXPECT_EQ(3, moving->GetPointCount());
    // Standing still, the points expire; with at most one left the object goes at the next delayed pass.
    frames.FrameAt(10.75);
    Renderer::ProcessPendingSceneUpdates();
    GetDelayedCallManager().Update(FramePass);
    // The oldest point is 0.75 seconds old, so the three are still there and the object stays.
    EXPECT_NE(nullptr, Object::IDToPointerNoLoad(movingID));
    // The points are now 1.4, 1.15 and 0.9 seconds old: two are past their second and one remains.
    frames.FrameAt(11.4);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_EQ(1, moving->GetPointCount());
    // Until this pass the object still exists, which is why the point count could be read just
    // above.
    GetDelayedCallManager().Update(FramePass);
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(movingID));
    EXPECT_NE(nullptr, Object::IDToPointerNoLoad(stillID));
    SetIsWorldPlaying(wasPlaying);
}

TEST_F(SpriteLineTrailTest, QuadSpriteCoversItsRectangleAroundThePivot)
{
    Sprite* sprite = NewObject<Sprite>();
    m_Assets.push_back(sprite);
    sprite->InitializeQuad(PPtr<Texture2D>(), 64, 64, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100.0f);
    const SpriteStoredRenderData& data = sprite->GetRenderData();
    ASSERT_EQ(4u, data.vertices.size());
    // x, y, u, v for top left, top right, bottom left and bottom right. Half of 64 pixels at 100
    // per unit is 0.32.
    const float expected[4][4] = {{-0.32f, 0.32f, 0, 1}, {0.32f, 0.32f, 1, 1}, {-0.32f, -0.32f, 0, 0}, {0.32f, -0.32f, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i][0], data.vertices[i].x) << i;
        EXPECT_FLOAT_EQ(expected[i][1], data.vertices[i].y) << i;
        EXPECT_EQ(expected[i][2], data.vertices[i].u) << i;
        EXPECT_EQ(expected[i][3], data.vertices[i].v) << i;
    }
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), std::vector<uint16_t>(data.indices.begin(), data.indices.end()));
    EXPECT_TRUE(VectorsNear(Vector3f(0.32f, 0.32f, 0.1f), sprite->GetBounds().GetExtent(), 1e-6f));
    // Pivot (0, 0): the quad runs from the origin to (width, height) / pixels per unit.
    sprite->InitializeQuad(PPtr<Texture2D>(), 64, 64, Rectf(0, 0, 64, 32), Vector2f(0, 0), 100.0f);
    EXPECT_TRUE(VectorsNear(Vector3f(0.32f, 0.16f, 0), sprite->GetBounds().GetCenter(), 1e-6f));
    // Vertex 2 is the bottom left corner, which with this pivot is the origin itself.
    EXPECT_FLOAT_EQ(0.0f, sprite->GetRenderData().vertices[2].x);
    EXPECT_FLOAT_EQ(0.0f, sprite->GetRenderData().vertices[2].y);
}

// Writes a sprite with a broken index and reads it back from memory. Loading must drop the whole
// index list, both in the sprite and in what it gives the device.
TEST_F(SpriteLineTrailTest, StoredSpriteWhoseIndicesNameMissingVerticesDrawsNothing)
{
    Sprite* stored = MakeSprite(6);
    SpriteStoredRenderData& data = const_cast<SpriteStoredRenderData&>(stored->GetRenderData());
    // The mesh has four vertices, so 9 names none of them.
    data.indices[4] = 9;
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, ClassID_Sprite, *stored));
    TempFolder folder;
    ASSERT_TRUE(writer.WriteToFile(folder.Path("sprite")));
    std::ifstream in(folder.Path("sprite"), std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a vector.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int read = 0;
    LogCapture log(LogCapture::kQuietConsole);
    FuzzSerializedFile file(bytes.data(), bytes.size());
    file.ReadEach<Sprite>(ClassID_Sprite, "Sprite", [&](Sprite& sprite) {
        // The checks sit in a callback that runs once per sprite found; without the count, a file
        // that yields no sprite would pass unnoticed.
        ++read;
        EXPECT_EQ(0u, sprite.GetIndexCount());
        // The device's form is built from the stored one, so it has to show the empty list too.
        EXPECT_EQ(0u, sprite.GetDeviceRenderData().indexCount);
    });
    EXPECT_EQ(1, read);
    EXPECT_EQ(1, log.Count("has indices that name vertices it lacks"));
}

// Changes the stored scale in the written bytes, because a scale of 0 is to be tested as it comes
// from a file and not through a setter.
TEST_F(SpriteLineTrailTest, StoredSpriteWithoutAPositiveScaleGetsOneHundredPixelsPerUnit)
{
    Sprite* stored = NewObject<Sprite>();
    m_Assets.push_back(stored);
    stored->InitializeQuad(PPtr<Texture2D>(), 64, 64, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100.0f);
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(1, ClassID_Sprite, *stored));
    TempFolder folder;
    ASSERT_TRUE(writer.WriteToFile(folder.Path("sprite")));
    std::ifstream in(folder.Path("sprite"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The stored scale is the one value 100 of the file (the mesh holds 0.32s, 0s and 1s).
    const float hundred = 100.0f;
    size_t at = 0;
    // Tries every byte offset, so it needs no knowledge of the file's layout. The search compares
    // the bytes as they lie in memory, so it fits a file written in the machine's own byte order.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(&bytes[i], &hundred, 4) == 0)
            at = i;
    // 0 means not found: the value can't be the first thing in the file, which starts with its
    // header.
    ASSERT_NE(0u, at);
    const float zero = 0.0f;
    std::memcpy(&bytes[at], &zero, 4);
    int read = 0;
    LogCapture log(LogCapture::kQuietConsole);
    FuzzSerializedFile file(bytes.data(), bytes.size());
    file.ReadEach<Sprite>(ClassID_Sprite, "Sprite", [&](Sprite& sprite) {
        ++read;
        // Dividing by a stored 0 would give infinite sizes, so loading replaces it with 100. That
        // equals the scale the mesh was made with, and the bounds come out as before.
        EXPECT_EQ(100.0f, sprite.GetPixelsToUnits());
        EXPECT_TRUE(VectorsNear(Vector3f(0.32f, 0.32f, 0.1f), sprite.GetBounds().GetExtent(), 1e-6f));
    });
    EXPECT_EQ(1, read);
    EXPECT_EQ(1, log.Count("has pixels-to-units 0"));
}

// Gives the stored field another name in the file's type tree and checks that it still loads. The
// third case keeps the current name, so it covers the same path without the renaming.
TEST_F(SpriteLineTrailTest, OlderLineFilesNamingTheSpaceFlagWorldSpaceLoadIntoUseWorldSpace)
{
    LineRenderer* line = AddRenderer<LineRenderer>("Line");
    line->SetVertexCount(3);
    line->SetPosition(2, Vector3f(4, 5, 6));
    line->SetWidth(0.25f, 0.75f);
    // A new line has this flag set to true, so a field that went unrecognised on loading would
    // show up as true.
    line->SetUseWorldSpace(false);
    struct Case
    {
        const char* storedName;
        bool bigEndian;
    };
    for (const Case& c : {Case{"m_WorldSpace", false}, Case{"m_WorldSpace", true}, Case{"m_UseWorldSpace", true}})
    {
        SerializedFileWriterOptions options;
        // The renamed field can be matched only through the type tree, so the tree has to be in
        // the file.
        options.typeTrees = true;
        options.bigEndian = c.bigEndian;
        SerializedFileWriter writer(options);
        ASSERT_TRUE(writer.AddObject(1, ClassID_LineRenderer, *line));
        TypeTree tree;
        {
            TypeTreeBuilder builder(tree, 0);
            // The line describes its own fields to the builder, so the tree matches the data
            // written for it except for the name changed below.
            line->TransferEntry(builder);
        }
        // Only the name changes. Type, size and order stay, so the stored bytes still fit the
        // tree.
        for (TypeTree& field : tree.m_Children)
            if (field.m_Name == "m_UseWorldSpace")
                field.m_Name = c.storedName;
        writer.SetTypeTree(ClassID_LineRenderer, tree);
        TempFolder folder;
        ASSERT_TRUE(writer.WriteToFile(folder.Path("line")));
        std::ifstream in(folder.Path("line"), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int read = 0;
        LogCapture log(LogCapture::kQuietConsole);
        FuzzSerializedFile file(bytes.data(), bytes.size());
        file.ReadEach<LineRenderer>(ClassID_LineRenderer, "LineRenderer", [&](LineRenderer& loaded) {
            ++read;
            EXPECT_FALSE(loaded.GetUseWorldSpace()) << c.storedName;
            // Fatal, because position 2 is read next. Inside the callback it leaves only the
            // callback, and the test goes on after it.
            ASSERT_EQ(3, loaded.GetVertexCount());
            EXPECT_EQ(Vector3f(4, 5, 6), loaded.GetPositions()[2]);
            // Fields stored on either side of the flag are checked too, since a misread flag could
            // shift what follows.
            EXPECT_EQ(0.75f, loaded.GetParameters().endWidth);
            EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), loaded.GetParameters().endColor);
        });
        EXPECT_EQ(1, read) << c.storedName;
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    }
}

// Runs without the fixture, since it goes through start-up with real built-in resource files: it
// writes them, loads the default material from them and then returns the global state to that of
// an engine without resources.
TEST(SpriteRendererDefaultMaterial, ANewSpriteRendererGetsTheBuiltinSpritesDefaultMaterial)
{
    TempFolder folder;
    ASSERT_TRUE(WriteBuiltinResourceFiles(folder.Path("Contents"), folder.Path("Contents/Data")));
    // Declared outside the block but made and deleted inside it, while the resource files are
    // still open.
    GameObject* object = nullptr;
    {
        ScopedDataFiles data;
        // Sends the path the engine asks for to the file in the temporary folder. This has to be
        // in place before the start-up callbacks look for resources.
        data.manager->SetPathRemap("library/kavra default resources",
                                   folder.Path("Contents/Resources/kavra default resources"));
        BuiltinResourceManager& builtins = GetBuiltinResourceManager();
        // Empties the table before filling it, so entries that earlier tests looked up don't carry
        // over.
        builtins.ClearResources();
        RegisterBuiltinResourceTable();
        LogCapture log(LogCapture::kQuietConsole);
        // What the engine's graphics start-up runs.
        GetGlobalCallbacks().afterEngineInit.Invoke();
        Material* material = SpriteRenderer::GetDefaultSpriteMaterial();
        ASSERT_NE(nullptr, material);
        EXPECT_STREQ("Sprites-Default", material->GetName());
        object = NewGameObject("Sprite");
        std::string error;
        SpriteRenderer* renderer =
            static_cast<SpriteRenderer*>(AddComponent(*object, ClassID_SpriteRenderer, nullptr, &error));
        ASSERT_NE(nullptr, renderer) << error;
        ASSERT_EQ(1, renderer->GetMaterialCount());
        // The renderer must refer to the very object found above, not to a second copy of it.
        EXPECT_EQ(material->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());
        EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
        // The renderer refers to the material, so it goes before the built-in objects are removed.
        DeleteGameObjectTree(object);
        builtins.ClearResources();
        // The built-in objects the start-up callbacks loaded go: the next file manager hands out
        // the same instance IDs, and a later test would meet them under its own.
        std::set<int32_t> loaded;
        // Collects the IDs first and deletes afterwards. Each is looked up again without loading,
        // as an object may have gone in the meantime and mustn't be read back from the file.
        data.manager->GetLoadedInstanceIDsAtPath(kBuiltinResourceFile, loaded);
        for (int32_t instanceID : loaded)
            if (Object* builtin = Object::IDToPointerNoLoad(instanceID))
                DeleteObjectInternal(builtin);
    }
    // What the callbacks keep (the default sprite material, the GUI's fonts) is looked up again from
    // the empty table, as at the engine's start, once the files are gone.
    ResetGUIStyleGlobals();
    {
        // Catches the reports of missing resources this second start-up gives rise to; they are
        // expected here.
        LogCapture log(LogCapture::kQuietConsole);
        GetGlobalCallbacks().afterEngineInit.Invoke();
        // The material is looked up at its first use (the missing resource is reported there).
        EXPECT_EQ(nullptr, SpriteRenderer::GetDefaultSpriteMaterial());
    }
    // Carries out the scene updates still pending from the deleted renderer, so that the next test
    // doesn't meet them.
    Renderer::ProcessPendingSceneUpdates();
}
