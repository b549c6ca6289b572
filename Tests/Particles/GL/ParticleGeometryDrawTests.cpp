// Particle systems drawn by their renderer on the OpenGL device (llvmpipe) and read back: a
// 60-degree 640 x 480 camera at the origin looking along +z; the pixels a quad covers follow from
// the projection (focal length 240 / tan 30 degrees), the size limit from the view width at the
// particle's depth, blended colours from the blend equation. Also the sort keys and permutation,
// sheet coordinates and mesh-chunk counts as closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/ColorRotationModules.h"
#include "Runtime/Particles/Modules/SizeVelocityModules.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/GameObjectLevelWriter.h"
#include "Support/ParticleDrawFixture.h"
#include "Support/ParticleCurves.h"

namespace
{
using namespace ParticleDraw;

const bool s_ParticlesModule = (RegisterModule_Particles(), true);

// Eight tiles of 2 x 2 texels over 8 x 4: tile = row from the top x 4 + column.
const uint8_t kTileColors[8][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0},
                                   {255, 0, 255}, {0, 255, 255}, {128, 64, 0}, {64, 128, 255}};
int TileOfTexel(int x, int y)
{
    const int rowFromTop = y >= 2 ? 0 : 1;
    return rowFromTop * 4 + x / 2;
}
void FillTiles(Texture2D&, uint8_t* texel, int x, int y, int, int)
{
    const uint8_t* c = kTileColors[TileOfTexel(x, y)];
    texel[0] = c[0], texel[1] = c[1], texel[2] = c[2], texel[3] = 255;
}

struct TestParticle
{
    Vector3f position;
    float size = 1.0f;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    float age = 0.0f;
    float rotation = 0.0f;
};

class ParticleDrawTest : public CameraTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ParticlesModule);
        CameraTest::SetUp();
    }
    // A game object with a particle system and its renderer, holding the given particles.
    ParticleSystemRenderer& AddSystem(const std::vector<TestParticle>& particles, const Vector3f& at = Vector3f::zero)
    {
        GameObject* go = NewGameObject("particles");
        m_Objects.push_back(go);
        GetTransform(*go)->SetPosition(at);
        std::string error;
        ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(*go, ClassID_ParticleSystem, nullptr, &error));
        EXPECT_NE(nullptr, system) << error;
        ParticleSystemParticles& ps = system->GetCore().GetParticles();
        ps.Resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            const TestParticle& p = particles[i];
            ps.position[i] = p.position;
            ps.velocity[i] = Vector3f::zero;
            ps.animatedVelocity[i] = Vector3f::zero;
            ps.rotation[i] = p.rotation;
            ps.size[i] = p.size;
            ps.color[i] = p.color;
            ps.randomSeed[i] = (uint32_t)i * 7919u;
            ps.startLifetime[i] = 10.0f;
            ps.lifetime[i] = 10.0f - p.age;
        }
        ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(go->QueryComponent(ClassID_ParticleSystemRenderer));
        EXPECT_NE(nullptr, renderer);
        return *renderer;
    }
    ParticleSystem& SystemOf(ParticleSystemRenderer& renderer)
    {
        return *static_cast<ParticleSystem*>(renderer.GetGameObject().QueryComponent(ClassID_ParticleSystem));
    }
    int32_t Draw(ParticleSystemRenderer& renderer)
    {
        const VertexChannelBindings& bindings = BeginFrame();
        return renderer.RenderParticles(0, bindings);
    }
};
} // namespace

TEST_F(ParticleDrawTest, ABillboardOfSizeOneAtFiveCoversItsProjectedSquare)
{
    ParticleSystemRenderer& renderer = AddSystem({{Vector3f(0, 0, 5)}});
    EXPECT_EQ(1, Draw(renderer));
    int left, right, bottom, top;
    CoveredPixels(320.0f, 0.5f * kFocal / 5.0f, left, right);
    CoveredPixels(240.0f, 0.5f * kFocal / 5.0f, bottom, top);
    EXPECT_EQ(278, left);
    EXPECT_EQ(361, right);
    EXPECT_EQ(198, bottom);
    EXPECT_EQ(281, top);
    ExpectSquare(0.5f * kFocal / 5.0f);
}

// Stored or script values outside 0..4 pick no generator of their own: they draw as billboards.
TEST_F(ParticleDrawTest, ARenderModeOutOfRangeDrawsAsABillboard)
{
    ParticleSystemRenderer& renderer = AddSystem({{Vector3f(0, 0, 5)}});
    for (int32_t mode : {5, -1, 1000000})
    {
        SCOPED_TRACE(mode);
        renderer.SetRenderMode(mode);
        EXPECT_EQ(1, Draw(renderer));
        ExpectSquare(0.5f * kFocal / 5.0f);
    }
}

// The limit is m_MaxParticleSize of the view width at the particle's depth: half the 640 columns.
TEST_F(ParticleDrawTest, AHugeParticleIsLimitedToItsShareOfTheViewWidth)
{
    ParticleSystemRenderer& renderer = AddSystem({{Vector3f(0, 0, 10), 100.0f}});
    renderer.SetMaxParticleSize(0.5f);
    Draw(renderer);
    const Extent e = LitExtent();
    EXPECT_EQ(320, e.right - e.left + 1);
    EXPECT_EQ(160, e.left);
    ExpectSquare(0.5f * 320.0f);
    // Orthographic: the same share of the view width, whatever the depth.
    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(5.0f);
    renderer.SetMaxParticleSize(0.25f);
    Draw(renderer);
    ExpectSquare(0.5f * 160.0f);
}

// Corners along the diagonals at half the size: the quad's edge is size / sqrt 2, square in the
// world X-Z plane (seen from above) or upright facing the camera.
TEST_F(ParticleDrawTest, HorizontalAndVerticalBillboardsHaveEdgeSizeOverRootTwo)
{
    struct Row
    {
        int32_t mode;
        bool lookDown;
        Vector3f position;
    };
    for (const Row& row : {Row{2, true, Vector3f(0, -5, 0)}, Row{3, false, Vector3f(0, 0, 5)}})
    {
        SCOPED_TRACE(row.mode);
        ParticleSystemRenderer& renderer = AddSystem({{row.position}});
        renderer.SetRenderMode(row.mode);
        if (row.lookDown)
            LookDown();
        Draw(renderer);
        ExpectSquare(0.5f * 0.70710677f * kFocal / 5.0f);
        // A horizontal quad seen from the side covers nothing.
        if (row.lookDown)
        {
            GetTransform(*m_CameraObject)->SetRotation(Quaternionf::identity());
            GetTransform(renderer.GetGameObject())->SetPosition(Vector3f(0, 0, 5));
            SystemOf(renderer).GetCore().GetParticles().position[0] = Vector3f(0, 0, 5);
            Draw(renderer);
            EXPECT_EQ(-1, LitExtent().right);
        }
        DeleteGameObjectTree(m_Objects.back());
        m_Objects.pop_back();
    }
}

// Two half-transparent particles over black: the one drawn second lies over the first, and the
// sort mode decides which that is.
TEST_F(ParticleDrawTest, EachSortModeBlendsBackToFront)
{
    const ColorRGBA32 red(255, 0, 0, 128), green(0, 255, 0, 128);
    // Red: near and young; green: far and old.
    ParticleSystemRenderer& renderer =
        AddSystem({{Vector3f(0, 0, 6), 1.0f, green, 3.0f}, {Vector3f(0, 0, 5), 1.0f, red, 1.0f}});
    const float a = 128.0f / 255.0f;
    // Drawn first then second over black.
    auto over = [&](float firstChannel, float secondChannel) {
        return ChannelByte(secondChannel * a + firstChannel * a * (1.0f - a));
    };
    struct Row
    {
        int32_t mode;
        bool redStoredFirst; // each row starts from the order the sort has to undo
        bool redLast;        // red drawn over green
    };
    // 0 as stored; 1 farthest first; 2 youngest first; 3 oldest first.
    for (const Row& row : {Row{0, true, false}, Row{1, true, true}, Row{2, false, false}, Row{3, true, true}})
    {
        SCOPED_TRACE(row.mode);
        renderer.SetSortMode(row.mode);
        ParticleSystemParticles& ps = SystemOf(renderer).GetCore().GetParticles();
        if ((ps.color[0].r != 0) != row.redStoredFirst)
            ps.Swap(0, 1);
        Draw(renderer);
        const int r = row.redLast ? over(0, 1) : over(1, 0);
        const int g = row.redLast ? over(1, 0) : over(0, 1);
        const Pixel p = ReadPixel(320, 240);
        EXPECT_TRUE(PixelNear(Pixel{p.r, p.g, p.b, 0}, r, g, 0, 0, 2));
    }
}

// 5334 particles: one full chunk of 5333 and one of a single particle, which is drawn (green).
TEST_F(ParticleDrawTest, ParticlesBeyondOneChunkDrawInASecondChunk)
{
    std::vector<TestParticle> particles(5334, TestParticle{Vector3f(-1, 0, 5), 0.2f, ColorRGBA32(255, 0, 0, 255)});
    particles.back() = TestParticle{Vector3f(1, 0, 5), 0.2f, ColorRGBA32(0, 255, 0, 255)};
    ParticleSystemRenderer& renderer = AddSystem(particles);
    GfxDeviceGL& device = TestGLDevice();
    const VertexChannelBindings& bindings = BeginFrame();
    device.ResetFrameStats();
    device.BeginFrameStats();
    EXPECT_EQ(5334, renderer.RenderParticles(0, bindings));
    device.EndFrameStats();
    EXPECT_EQ(2, device.GetFrameStats().counters.drawCalls);
    EXPECT_EQ(5334 * 2, device.GetFrameStats().counters.triangles);
    const int x = (int)std::lround(320.0f + kFocal / 5.0f);
    EXPECT_TRUE(PixelNear(ReadPixel(x, 240), 0, 255, 0, 255, 2));
    EXPECT_TRUE(PixelNear(ReadPixel(640 - x, 240), 255, 0, 0, 255, 2));
}

// A child system without a renderer of its own is drawn with its parent's particles, in world space.
TEST_F(ParticleDrawTest, AChildSystemIsGatheredIntoItsParentsDrawing)
{
    ParticleSystemRenderer& parent = AddSystem({{Vector3f(-1, 0, 5)}});
    ParticleSystemRenderer& child = AddSystem({{Vector3f(0, 0, 0)}}, Vector3f(1, 0, 5));
    GameObject& childObject = child.GetGameObject();
    DestroyObjectHighLevel(&child);
    m_Objects.pop_back(); // deleted with its parent
    ASSERT_TRUE(GetTransform(childObject)->SetParent(GetTransform(parent.GetGameObject())));
    GetTransform(childObject)->SetPosition(Vector3f(1, 0, 5));
    EXPECT_EQ(2, Draw(parent));
    const int x = (int)std::lround(320.0f + kFocal / 5.0f);
    EXPECT_TRUE(PixelNear(ReadPixel(x, 240), 255, 255, 255, 255, 2));
    EXPECT_TRUE(PixelNear(ReadPixel(640 - x, 240), 255, 255, 255, 255, 2));
}

// Sheet 4 x 2 at frame 0.5: frame 4 (u 0..0.25, v 0..0.5), the first tile of the lower row.
TEST_F(ParticleDrawTest, ASheetFrameShowsItsTile)
{
    ParticleRenderParams params;
    params.sheetOn = true;
    params.tilesX = 4, params.tilesY = 2;
    params.numTiles = 8, params.invTilesX = 0.25f, params.invTilesY = 0.5f;
    const ParticleSheetCoords uv = ComputeSheetCoords(params, 0.5f);
    EXPECT_FLOAT_EQ(0.0f, uv.u0);
    EXPECT_FLOAT_EQ(0.25f, uv.u1);
    EXPECT_FLOAT_EQ(0.0f, uv.vBottom);
    EXPECT_FLOAT_EQ(0.5f, uv.vTop);
    EXPECT_FLOAT_EQ(0.25f, uv.nextU0); // frame 5
    EXPECT_FLOAT_EQ(0.0f, uv.blend);

    Texture2D* tiles = CreateGeneratedTexture2D(8, 4, kTexFormatRGBA32, &FillTiles, false);
    ASSERT_NE(nullptr, tiles);
    m_Assets.push_back(tiles);
    m_Material->SetTexture(FastPropertyName("_MainTex"), tiles);
    for (float frame : {0.5f, 0.0f, 0.875f})
    {
        SCOPED_TRACE(frame);
        ParticleSystemParticles ps;
        ps.Resize(1);
        ps.position[0] = Vector3f(0, 0, 5);
        ps.rotation[0] = 0.0f;
        float size = 1.0f, sheetFrame = frame;
        ColorRGBA32 color(255, 255, 255, 255);
        ParticleRenderValues values;
        values.colors = &color, values.sizes = &size, values.sheetFrames = &sheetFrame, values.capacity = 1;
        const VertexChannelBindings& bindings = BeginFrame();
        Matrix4x4f V = TestGLDevice().GetViewMatrix(), inverseView;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(V, inverseView));
        params.maxOrthoSize = 1000.0f;
        DynamicVBO& vbo = TestGLDevice().GetDynamicVBO();
        void* vertices = nullptr;
        ASSERT_TRUE(vbo.ReserveChunk(kParticleQuadChannels, 4, 0, kDrawQuads, &vertices, nullptr));
        GenerateBillboardQuads(static_cast<ParticleQuadVertex*>(vertices), params, ps, values, 0, 1, V, inverseView);
        vbo.CommitChunk(4, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        TestGLDevice().SetViewMatrix(identity);
        vbo.DrawChunk(bindings);
        const int tile = (int)std::floor(frame * 8.0f);
        const uint8_t* c = kTileColors[tile];
        EXPECT_TRUE(PixelNear(ReadPixel(320, 240), c[0], c[1], c[2], 255, 2)) << "tile " << tile;
    }
}

// Mesh particles: a unit quad mesh per particle, scaled by the size, covering the billboard's square.
TEST_F(ParticleDrawTest, AMeshParticleCoversItsMeshScaledBySize)
{
    Mesh* quad = NewObject<Mesh>();
    quad->Reset();
    m_Assets.push_back(quad);
    const Vector3f corners[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0), Vector3f(-0.5f, 0.5f, 0)};
    ASSERT_TRUE(quad->SetVertices(corners, 4));
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(quad->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
    ParticleSystemRenderer& renderer = AddSystem({{Vector3f(0, 0, 5), 2.0f}});
    renderer.SetRenderMode(ParticleSystemRenderer::kRenderMesh);
    renderer.SetMesh(0, PPtr<Mesh>(quad));
    ASSERT_EQ(quad, renderer.GetCachedMesh(0));
    EXPECT_EQ(1, Draw(renderer));
    ExpectSquare(1.0f * kFocal / 5.0f);
}

TEST(ParticleGeometry, MeshChunksStayWithinTheVertexAndIndexBudgets)
{
    struct Row
    {
        uint32_t vertices, indices;
        size_t expected;
    };
    // 109 x 600 = 65400 vertices; 107 x 300 = 32100 indices (the 107th starts at 31800).
    for (const Row& row : {Row{600, 60, 109}, Row{100, 300, 107}, Row{4, 6, 2000}})
    {
        const MeshParticleSource source{row.vertices, row.indices};
        std::vector<uint8_t> choice(2000, 0);
        uint32_t v = 0, i = 0;
        EXPECT_EQ(row.expected, CountMeshParticleChunk(&source, choice.data(), 0, choice.size(), v, i));
        EXPECT_EQ(row.expected * row.vertices, v);
        EXPECT_EQ(row.expected * row.indices, i);
    }
}

// The keys order the particles; the permutation moves every attribute (and the render data) along.
TEST(ParticleGeometry, SortingPermutesWholeParticlesInPlace)
{
    for (size_t count : {5u, 300u})
    {
        SCOPED_TRACE(count);
        ParticleSystemParticles ps;
        ps.Resize(count);
        std::vector<ColorRGBA32> colors(count);
        std::vector<float> sizes(count);
        for (size_t i = 0; i < count; ++i)
        {
            const float depth = (float)((i * 37) % count);
            ps.position[i] = Vector3f(0, 0, depth);
            ps.velocity[i] = ps.animatedVelocity[i] = Vector3f::zero;
            ps.rotation[i] = 0;
            ps.size[i] = depth;
            ps.color[i] = ColorRGBA32(0, 0, 0, 0);
            ps.randomSeed[i] = (uint32_t)depth;
            ps.startLifetime[i] = 100.0f;
            ps.lifetime[i] = 100.0f - depth * 0.1f; // age = depth / 10
            sizes[i] = depth;
        }
        ParticleRenderValues values;
        values.colors = colors.data(), values.sizes = sizes.data(), values.capacity = count;
        Matrix4x4f view;
        view.SetScale(Vector3f(1, 1, -1)); // depth d is view z -d: the farthest has the lowest key
        for (int32_t mode : {1, 2, 3})
        {
            SortParticles(view, ps, mode, &values);
            for (size_t i = 0; i < count; ++i)
            {
                const float expected = mode == 2 ? (float)i : (float)(count - 1 - i);
                EXPECT_EQ(expected, ps.position[i].z);
                EXPECT_EQ((uint32_t)expected, ps.randomSeed[i]);
                EXPECT_EQ(expected, sizes[i]);
            }
        }
    }
}

// Normal direction 1: every corner has the flat normal opposite to the viewing direction; 0 bends
// the billboard's corners fully outwards.
TEST(ParticleGeometry, NormalDirectionBendsTheCornerNormals)
{
    Matrix4x4f view, inverseView;
    view.SetScale(Vector3f(1, 1, -1));
    ASSERT_TRUE(Matrix4x4f::InvertAffine(view, inverseView));
    ParticleRenderParams params;
    params.maxOrthoSize = 1000.0f;
    ParticleSystemParticles ps;
    ps.Resize(1);
    ps.position[0] = Vector3f(0, 0, 5);
    ps.rotation[0] = 0;
    float size = 1.0f;
    ColorRGBA32 color(1, 2, 3, 4);
    ParticleRenderValues values;
    values.colors = &color, values.sizes = &size, values.capacity = 1;
    ParticleQuadVertex quad[4];
    ComputeParticleNormals(inverseView, 0, 1.0f, Vector3f(0, 0, 1), params.baseNormal, params.bend);
    GenerateBillboardQuads(quad, params, ps, values, 0, 1, view, inverseView);
    for (const ParticleQuadVertex& v : quad)
    {
        EXPECT_NEAR(0.0f, v.normal.x, 1e-6f);
        EXPECT_NEAR(0.0f, v.normal.y, 1e-6f);
        EXPECT_NEAR(-1.0f, v.normal.z, 1e-6f); // the camera looks along +z
        EXPECT_EQ(color, v.color);
    }
    // Top-left corner at view (-0.5, 0.5, -5): its normal points to (-0.707, 0.707) in view space.
    EXPECT_NEAR(-0.5f, quad[0].position.x, 1e-6f);
    EXPECT_NEAR(0.5f, quad[0].position.y, 1e-6f);
    ComputeParticleNormals(inverseView, 0, 0.0f, Vector3f(0, 0, 1), params.baseNormal, params.bend);
    GenerateBillboardQuads(quad, params, ps, values, 0, 1, view, inverseView);
    EXPECT_NEAR(-0.70710677f, quad[0].normal.x, 1e-5f);
    EXPECT_NEAR(0.70710677f, quad[0].normal.y, 1e-5f);
    EXPECT_NEAR(0.0f, quad[0].normal.z, 1e-5f);
}

// 1000 particles of a 600-vertex mesh: chunks of 109 particles (65400 vertices), ten draws.
TEST_F(ParticleDrawTest, MeshParticlesDrawInChunksWithinTheVertexBudget)
{
    Mesh* mesh = NewObject<Mesh>();
    mesh->Reset();
    m_Assets.push_back(mesh);
    std::vector<Vector3f> vertices(600, Vector3f(-0.5f, -0.5f, 0));
    vertices[1] = Vector3f(0.5f, -0.5f, 0), vertices[2] = Vector3f(0.5f, 0.5f, 0), vertices[3] = Vector3f(-0.5f, 0.5f, 0);
    ASSERT_TRUE(mesh->SetVertices(vertices.data(), 600));
    std::vector<uint32_t> indices;
    for (int k = 0; k < 10; ++k)
        indices.insert(indices.end(), {0, 1, 2, 0, 2, 3});
    ASSERT_TRUE(mesh->SetIndices(indices.data(), 60, 0, kMeshTopologyTriangles));
    ParticleSystemRenderer& renderer = AddSystem(std::vector<TestParticle>(1000, TestParticle{Vector3f(0, 0, 5)}));
    renderer.SetRenderMode(ParticleSystemRenderer::kRenderMesh);
    renderer.SetMesh(0, PPtr<Mesh>(mesh));
    GfxDeviceGL& device = TestGLDevice();
    const VertexChannelBindings& bindings = BeginFrame();
    device.ResetFrameStats();
    device.BeginFrameStats();
    EXPECT_EQ(1000, renderer.RenderParticles(0, bindings));
    device.EndFrameStats();
    EXPECT_EQ(10, device.GetFrameStats().counters.drawCalls);
    EXPECT_EQ(1000 * 20, device.GetFrameStats().counters.triangles);
    EXPECT_TRUE(PixelNear(ReadPixel(320, 240), 255, 255, 255, 255, 2));
    // Mesh particles never join a batch.
    EXPECT_FALSE(ParticleSystemRenderer::CanBatch(renderer));
    renderer.SetRenderMode(ParticleSystemRenderer::kRenderBillboard);
    EXPECT_TRUE(ParticleSystemRenderer::CanBatch(renderer));
}

// Two renderers through the draw-call batcher: the pixels of drawing each alone, in one draw.
TEST_F(ParticleDrawTest, BatchedRenderersDrawTheSamePixelsInOneDraw)
{
    ParticleSystemRenderer& left = AddSystem({{Vector3f(-1, 0, 5)}});
    ParticleSystemRenderer& right = AddSystem({{Vector3f(0, 0, 0), 1.0f, ColorRGBA32(0, 255, 0, 255)}}, Vector3f(1, 0, 5));
    const int x = (int)std::lround(320.0f + kFocal / 5.0f);
    GfxDeviceGL& device = TestGLDevice();
    for (bool batched : {false, true})
    {
        SCOPED_TRACE(batched);
        const VertexChannelBindings& bindings = BeginFrame();
        device.ResetFrameStats();
        device.BeginFrameStats();
        if (batched)
        {
            DrawCallBatcher batcher;
            Matrix4x4f world;
            world.SetIdentity();
            batcher.Add(left, 0, &bindings, world, 0);
            batcher.Add(right, 0, &bindings, world, 0);
            EXPECT_EQ(2, batcher.GetQueuedCount());
            batcher.Flush();
        }
        else
        {
            left.RenderParticles(0, bindings);
            right.RenderParticles(0, bindings);
        }
        device.EndFrameStats();
        EXPECT_EQ(batched ? 1 : 2, device.GetFrameStats().counters.drawCalls);
        EXPECT_TRUE(PixelNear(ReadPixel(640 - x, 240), 255, 255, 255, 255, 2));
        EXPECT_TRUE(PixelNear(ReadPixel(x, 240), 0, 255, 0, 255, 2));
        EXPECT_TRUE(PixelNear(ReadPixel(320, 240), 0, 0, 0, 255, 0));
    }
}

// The player's path: the forward render loop draws the visible particle renderers with their
// material, the two sharing one batched draw.
TEST_F(ParticleDrawTest, TheForwardRenderLoopDrawsParticleRenderers)
{
    ParticleSystemRenderer& left = AddSystem({{Vector3f(-1, 0, 5)}});
    ParticleSystemRenderer& right = AddSystem({{Vector3f(0, 0, 0), 1.0f, ColorRGBA32(0, 255, 0, 255)}}, Vector3f(1, 0, 5));
    for (ParticleSystemRenderer* renderer : {&left, &right})
    {
        renderer->SetMaterial(PPtr<Material>(m_Material), 0);
        renderer->SetLocalAABB(AABB(Vector3f::zero, Vector3f(1, 1, 1)));
        renderer->UpdateTransformInfo();
    }
    EXPECT_EQ(1, DrawWithForwardLoop({&left, &right}).drawCalls);
    const int x = (int)std::lround(320.0f + kFocal / 5.0f);
    EXPECT_TRUE(PixelNear(ReadPixel(640 - x, 240), 255, 255, 255, 255, 2));
    EXPECT_TRUE(PixelNear(ReadPixel(x, 240), 0, 255, 0, 255, 2));
}

// Stretched along the view-space velocity: from the head back by size x length scale (velocity
// scale 0), as wide as the size; without speed the quad collapses and covers nothing.
TEST_F(ParticleDrawTest, AStretchedParticleTrailsBehindItsVelocity)
{
    ParticleSystemRenderer& renderer = AddSystem({{Vector3f(0, 0, 5)}});
    renderer.SetRenderMode(ParticleSystemRenderer::kRenderStretched);
    renderer.SetLengthScale(2.0f);
    renderer.SetVelocityScale(0.0f);
    ParticleSystemParticles& ps = SystemOf(renderer).GetCore().GetParticles();
    ps.velocity[0] = Vector3f(1, 0, 0);
    Draw(renderer);
    int left, right, bottom, top;
    CoveredPixels(320.0f - kFocal / 5.0f, kFocal / 5.0f, left, right);
    CoveredPixels(240.0f, 0.5f * kFocal / 5.0f, bottom, top);
    const Extent e = LitExtent();
    EXPECT_EQ(left, e.left);
    EXPECT_EQ(right, e.right);
    EXPECT_EQ(bottom, e.bottom);
    EXPECT_EQ(top, e.top);
    ps.velocity[0] = Vector3f::zero;
    Draw(renderer);
    EXPECT_EQ(-1, LitExtent().right);
}

// Groups of at most 5333 particles: 3000 and 3000 + 1 share no chunk, 6000 alone draws 5333 + 667.
TEST_F(ParticleDrawTest, BatchGroupsCloseBeforeTheyPassOneChunk)
{
    std::vector<ParticleSystemRenderer*> renderers;
    for (size_t n : {3000u, 3000u, 1u, 6000u})
        renderers.push_back(&AddSystem(std::vector<TestParticle>(n, TestParticle{Vector3f(0, 0, 5), 0.1f})));
    std::vector<BatchedDraw> entries;
    for (ParticleSystemRenderer* r : renderers)
    {
        BatchedDraw& draw = entries.emplace_back();
        draw.world.SetIdentity();
        draw.renderer = r;
        draw.subsetIndex = 0;
        draw.transformType = 0;
    }
    GfxDeviceGL& device = TestGLDevice();
    const VertexChannelBindings& bindings = BeginFrame();
    device.ResetFrameStats();
    device.BeginFrameStats();
    ParticleSystemRenderer::RenderBatched(entries.data(), (int32_t)entries.size(), bindings);
    device.EndFrameStats();
    EXPECT_EQ(4, device.GetFrameStats().counters.drawCalls);
    EXPECT_EQ(12001 * 2, device.GetFrameStats().counters.triangles);
    EXPECT_TRUE(PixelNear(ReadPixel(320, 240), 255, 255, 255, 255, 2));
}

// A local-space system is sorted by depth after its transform: turned half round, the particle
// stored at local z = 1 lies nearer the camera and is drawn last.
TEST_F(ParticleDrawTest, DepthSortingOfALocalSpaceSystemAppliesItsTransform)
{
    const ColorRGBA32 red(255, 0, 0, 128), green(0, 255, 0, 128);
    ParticleSystemRenderer& renderer =
        AddSystem({{Vector3f(0, 0, 1), 1.0f, red}, {Vector3f(0, 0, -1), 1.0f, green}}, Vector3f(0, 0, 5));
    GetTransform(renderer.GetGameObject())->SetRotation(Quaternionf(0, 1, 0, 0));
    ASSERT_TRUE(SystemOf(renderer).GetCore().GetReadOnlyState().moveWithTransform);
    renderer.SetSortMode(1);
    Draw(renderer);
    const float a = 128.0f / 255.0f;
    const Pixel p = ReadPixel(320, 240);
    EXPECT_TRUE(PixelNear(Pixel{p.r, p.g, p.b, 0}, ChannelByte(a), ChannelByte(a * (1.0f - a)), 0, 0, 2));
    EXPECT_EQ(red, SystemOf(renderer).GetCore().GetParticles().color[1]);
}

// Values a file or script can store: sort modes outside 0..3 leave the order, sizes that are not
// finite or negative, and frames far past the sheet, never read past the arrays.
TEST_F(ParticleDrawTest, OutOfRangeValuesDrawWithoutReadingPastTheData)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ParticleSystemRenderer& renderer = AddSystem({{Vector3f(0, 0, 5), nan}, {Vector3f(0, 0, 5), -3.0f},
        {Vector3f(0, 0, 5), inf}, {Vector3f(nan, 0, 5), 1.0f}});
    LogCapture log(LogCapture::kQuietConsole);
    for (int32_t sortMode : {-1, 4, 1, 2})
        for (int32_t renderMode : {0, 1, 2, 3, 9})
        {
            renderer.SetSortMode(sortMode);
            renderer.SetRenderMode(renderMode);
            EXPECT_EQ(4, Draw(renderer));
        }
    ParticleRenderParams params;
    params.sheetOn = true;
    params.tilesX = 4, params.tilesY = 2;
    params.numTiles = 8, params.invTilesX = 0.25f, params.invTilesY = 0.5f;
    for (float frame : {nan, inf, -inf, 1.0f, 1e30f})
    {
        const ParticleSheetCoords uv = ComputeSheetCoords(params, frame);
        EXPECT_TRUE(std::isfinite(uv.u0) || frame != frame);
    }
    // Frame 1.0 is one past the sheet, used as computed: column 0 of the row below the last.
    const ParticleSheetCoords past = ComputeSheetCoords(params, 1.0f);
    EXPECT_FLOAT_EQ(0.0f, past.u0);
    EXPECT_FLOAT_EQ(-0.5f, past.vBottom);
}

// Every byte of the chunk a stored render mode outside 0..4 draws is written: the buffer is filled
// with a pattern first, and afterwards holds the billboard's corners, colour and coordinates.
TEST_F(ParticleDrawTest, AnOutOfRangeRenderModeWritesEveryVertexOfItsChunk)
{
    ParticleSystemRenderer& renderer = AddSystem({{Vector3f(0, 0, 5), 1.0f, ColorRGBA32(10, 20, 30, 40)}});
    renderer.SetRenderMode(77);
    DynamicVBO& vbo = TestGLDevice().GetDynamicVBO();
    void* poisoned = nullptr;
    ASSERT_TRUE(vbo.ReserveChunk(kParticleQuadChannels, 4, 0, kDrawQuads, &poisoned, nullptr));
    std::memset(poisoned, 0xFF, 4 * sizeof(ParticleQuadVertex));
    vbo.CommitChunk(0, 0);
    EXPECT_EQ(1, Draw(renderer));
    ASSERT_EQ(4u, vbo.GetVertexCount());
    ASSERT_EQ(sizeof(ParticleQuadVertex), vbo.GetStride());
    const ParticleQuadVertex* v = reinterpret_cast<const ParticleQuadVertex*>(vbo.GetVertexMemory());
    const float xs[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, ys[4] = {0.5f, 0.5f, -0.5f, -0.5f};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {1, 1, 0, 0};
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(xs[k], v[k].position.x, 1e-5f);
        EXPECT_NEAR(ys[k], v[k].position.y, 1e-5f);
        EXPECT_NEAR(-5.0f, v[k].position.z, 1e-5f);
        EXPECT_NEAR(0.0f, v[k].normal.x, 1e-6f);
        EXPECT_NEAR(-1.0f, v[k].normal.z, 1e-6f);
        EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), v[k].color);
        EXPECT_EQ(us[k], v[k].u);
        EXPECT_EQ(vs[k], v[k].v);
        EXPECT_EQ(us[k], v[k].nextU);
        EXPECT_EQ(vs[k], v[k].nextV);
        EXPECT_EQ(0.0f, v[k].blend);
        EXPECT_EQ(0.0f, v[k].unused);
    }
}

// The real path: a renderer written by the data writer with its material and shader, loaded
// through the asset file manager, draws with the loaded material; its stored render mode 77 draws
// as a billboard.
TEST_F(ParticleDrawTest, ARendererLoadedFromAWrittenFileDrawsWithItsMaterial)
{
    ScopedDataFiles data;
    const std::string path = data.Path("particle-level");
    ParticleSystemRenderer& stored = AddSystem({});
    stored.SetRenderMode(77);
    const int32_t rendererFileID = WriteRendererLevel(path, stored);
    ASSERT_NE(0, rendererFileID);
    LogCapture log(LogCapture::kQuietConsole);
    ParticleSystemRenderer* loaded = ReadBack<ParticleSystemRenderer>(data, path, rendererFileID);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(77, loaded->GetRenderMode());
    ParticleSystem* system = static_cast<ParticleSystem*>(loaded->GetGameObject().QueryComponent(ClassID_ParticleSystem));
    ASSERT_NE(nullptr, system);
    ParticleSystemParticles& ps = system->GetCore().GetParticles();
    ps.Resize(1);
    ps.position[0] = Vector3f(0, 0, 5);
    ps.velocity[0] = ps.animatedVelocity[0] = Vector3f::zero;
    ps.rotation[0] = 0.0f;
    ps.size[0] = 1.0f;
    ps.color[0] = ColorRGBA32(255, 255, 255, 255);
    ps.randomSeed[0] = 1;
    ps.startLifetime[0] = ps.lifetime[0] = 100.0f;
    Material* material = loaded->GetMaterial(0).Get();
    ASSERT_NE(nullptr, material);
    m_Camera->SetupCurrent();
    TestGLDevice().Clear(kGfxClearAll, kBlack, 1.0f, 0);
    const VertexChannelBindings* bindings = material->SetPass(0, 0);
    ASSERT_NE(nullptr, bindings);
    EXPECT_EQ(1, loaded->RenderParticles(0, *bindings));
    ExpectSquare(0.5f * kFocal / 5.0f);
    EXPECT_EQ(0, log.Count(LogType::Error));
    DeleteLoadedObjects(data, path);
}

// A pass that reads normals gets them in the mesh-particle vertices: turned with the particle
// about its axis (default up), positions also scaled by the size, colours ((mesh + 1) x particle) >> 8.
TEST_F(ParticleDrawTest, MeshParticleVerticesCarryTurnedNormalsWhenThePassReadsThem)
{
    Mesh* quad = NewObject<Mesh>();
    quad->Reset();
    m_Assets.push_back(quad);
    const Vector3f corners[4] = {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0), Vector3f(-0.5f, 0.5f, 0)};
    ASSERT_TRUE(quad->SetVertices(corners, 4));
    const Vector3f normals[4] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    ASSERT_TRUE(quad->SetNormals(normals, 4));
    const ColorRGBA32 meshColors[4] = {ColorRGBA32(127, 255, 0, 255), ColorRGBA32(127, 255, 0, 255), ColorRGBA32(127, 255, 0, 255),
        ColorRGBA32(127, 255, 0, 255)};
    ASSERT_TRUE(quad->SetColors32(meshColors, 4));
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(quad->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
    ParticleSystemRenderer& renderer = AddSystem({{Vector3f(0, 0, 5), 2.0f, ColorRGBA32(200, 100, 50, 255), 0.0f, 3.14159265f}});
    renderer.SetRenderMode(ParticleSystemRenderer::kRenderMesh);
    renderer.SetMesh(0, PPtr<Mesh>(quad));
    BeginFrame();
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
    bindings.Bind(kVertexChannelNormal, kVertexTargetNormal);
    bindings.Bind(kVertexChannelColor, kVertexTargetColor);
    ASSERT_NE(0u, bindings.sourceMask & (1u << kVertexChannelNormal));
    EXPECT_EQ(1, renderer.RenderParticles(0, bindings));
    DynamicVBO& vbo = TestGLDevice().GetDynamicVBO();
    ASSERT_EQ(4u, vbo.GetVertexCount());
    ASSERT_EQ(6u, vbo.GetIndexCount());
    ASSERT_NE(0u, vbo.GetChannelMask() & (1u << kVertexChannelNormal));
    ASSERT_EQ(12u + 12u + 4u + 8u, vbo.GetStride());
    const uint8_t* vertex = vbo.GetVertexMemory();
    float position[3], normal[3];
    std::memcpy(position, vertex, 12);
    std::memcpy(normal, vertex + 12, 12);
    ColorRGBA32 color;
    std::memcpy(&color, vertex + 24, 4);
    // Half a turn about up: x and z flip.
    EXPECT_NEAR(1.0f, position[0], 1e-5f);
    EXPECT_NEAR(-1.0f, position[1], 1e-5f);
    EXPECT_NEAR(5.0f, position[2], 1e-5f);
    EXPECT_NEAR(0.0f, normal[0], 1e-5f);
    EXPECT_NEAR(1.0f, normal[2], 1e-5f);
    EXPECT_EQ(ColorRGBA32((128 * 200) >> 8, (256 * 100) >> 8, (1 * 50) >> 8, 255), color);
}

// Colour over lifetime through the renderer, unblended: each channel is the start colour c tinted
// by the gradient's byte g at the particle's age, (c x (g + 1)) >> 8, g interpolated between keys.
TEST_F(ParticleDrawTest, ColourOverLifetimeTintsTheDrawnPixelByTheGradientAtTheAge)
{
    const char kOpaqueShader[] =
        "Shader \"Tests/ParticleOpaque\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } SubShader { Pass { "
        "Cull Off Lighting Off ZWrite Off ZTest Always "
        "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color Bind \"TexCoord\", texcoord0 } "
        "SetTexture [_MainTex] { combine texture * primary } } } }";
    Material* opaque = Material::CreateMaterialFromShaderText(kOpaqueShader, 0);
    ASSERT_NE(nullptr, opaque);
    m_Assets.push_back(opaque);
    m_Assets.push_back(opaque->GetShader());
    opaque->SetTexture(FastPropertyName("_MainTex"), m_White);

    // Keys at 0, 0.5 and 1, as bytes; the start colour below.
    const float keyTimes[3] = {0.0f, 0.5f, 1.0f};
    const int keyBytes[3][3] = {{255, 0, 40}, {51, 204, 120}, {0, 102, 255}};
    GradientColorKey colors[3];
    for (int k = 0; k < 3; ++k)
        colors[k] = {ColorRGBAf(keyBytes[k][0] / 255.0f, keyBytes[k][1] / 255.0f, keyBytes[k][2] / 255.0f, 1.0f), keyTimes[k]};
    const GradientAlphaKey alphas[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    const int start[3] = {250, 200, 180};
    for (float t : {0.5f, 0.25f, 0.75f, 0.0f})
    {
        SCOPED_TRACE(t);
        ParticleSystemRenderer& renderer =
            AddSystem({{Vector3f(0, 0, 5), 1.0f, ColorRGBA32(start[0], start[1], start[2], 255), 10.0f * t}});
        ParticleSystem& system = SystemOf(renderer);
        system.colorModule.SetEnabled(true);
        system.colorModule.gradient.maxGradient.SetKeys(colors, 3, alphas, 2);
        system.colorModule.gradient.minMaxState = kMinMaxGradientGradient;
        m_Camera->SetupCurrent();
        TestGLDevice().Clear(kGfxClearAll, kBlack, 1.0f, 0);
        const VertexChannelBindings* bindings = opaque->SetPass(0, 0);
        ASSERT_NE(nullptr, bindings);
        EXPECT_EQ(1, renderer.RenderParticles(0, *bindings));
        const int segment = t < 0.5f ? 0 : 1;
        const float w = (t - keyTimes[segment]) / (keyTimes[segment + 1] - keyTimes[segment]);
        int expected[3];
        for (int c = 0; c < 3; ++c)
        {
            const int g = (int)std::lround(keyBytes[segment][c] + w * (keyBytes[segment + 1][c] - keyBytes[segment][c]));
            expected[c] = (start[c] * (g + 1)) >> 8;
        }
        const Pixel p = ReadPixel(320, 240);
        EXPECT_TRUE(PixelNear(Pixel{p.r, p.g, p.b, 0}, expected[0], expected[1], expected[2], 0, 1));
        // Outside the square stays black: the tint reached the particle's pixels only.
        EXPECT_TRUE(PixelNear(ReadPixel(100, 240), 0, 0, 0, 255, 0));
        DeleteGameObjectTree(m_Objects.back());
        m_Objects.pop_back();
    }
}

// The sheet module through the renderer: 4 x 2 tiles over a texture of eight coloured tiles; the
// frame over time (constant, or a straight curve at the particle's age) picks tile floor(frame x 8).
TEST_F(ParticleDrawTest, TheSheetModuleShowsTheTileOfItsFrameThroughTheRenderer)
{
    Texture2D* tiles = CreateGeneratedTexture2D(8, 4, kTexFormatRGBA32, &FillTiles, false);
    ASSERT_NE(nullptr, tiles);
    m_Assets.push_back(tiles);
    m_Material->SetTexture(FastPropertyName("_MainTex"), tiles);
    struct Row
    {
        bool curve;    // straight 0 -> 1 over the lifetime, else constant
        float value;   // the constant, or the particle's normalised age
        int tile;
    };
    for (const Row& row : {Row{false, 0.5f, 4}, Row{false, 0.0f, 0}, Row{false, 0.875f, 7}, Row{true, 0.3f, 2},
             Row{true, 0.7f, 5}})
    {
        SCOPED_TRACE(row.value);
        SCOPED_TRACE(row.curve);
        ParticleSystemRenderer& renderer = AddSystem({{Vector3f(0, 0, 5), 1.0f, ColorRGBA32(255, 255, 255, 255),
            row.curve ? 10.0f * row.value : 5.0f}});
        UVModule& uv = SystemOf(renderer).uvModule;
        uv.SetEnabled(true);
        uv.tilesX = 4;
        uv.tilesY = 2;
        uv.animationType = 0;
        uv.cycles = 1.0f;
        if (row.curve)
            SetLinearCurve(uv.frameOverTime, 0.0f, 1.0f);
        else
            SetConstantCurve(uv.frameOverTime, row.value);
        uv.Validate();
        EXPECT_EQ(row.tile, (int)std::floor(row.value * 8.0f));
        EXPECT_EQ(1, Draw(renderer));
        const uint8_t* c = kTileColors[row.tile];
        EXPECT_TRUE(PixelNear(ReadPixel(320, 240), c[0], c[1], c[2], 255, 2)) << "tile " << row.tile;
        // The whole tile is shown: towards the square's corners too (inside the tile's outer texel
        // centres, where filtering mixes in no other tile).
        const int offset = (int)(0.25f * kFocal / 5.0f) - 2;
        EXPECT_TRUE(PixelNear(ReadPixel(320 - offset, 240 - offset), c[0], c[1], c[2], 255, 2));
        EXPECT_TRUE(PixelNear(ReadPixel(320 + offset, 240 + offset), c[0], c[1], c[2], 255, 2));
        DeleteGameObjectTree(m_Objects.back());
        m_Objects.pop_back();
    }
}

// Size over lifetime through the renderer: the size is the particle's times the curve at its age
// (a straight line 0.5 -> 2), and the drawn square's edges follow its projection.
TEST_F(ParticleDrawTest, SizeOverLifetimeScalesTheDrawnSquare)
{
    for (float t : {0.0f, 0.25f, 0.6f})
    {
        SCOPED_TRACE(t);
        const float particleSize = 0.8f;
        ParticleSystemRenderer& renderer =
            AddSystem({{Vector3f(0, 0, 5), particleSize, ColorRGBA32(255, 255, 255, 255), 10.0f * t}});
        SizeModule& size = SystemOf(renderer).sizeModule;
        size.SetEnabled(true);
        SetLinearCurve(size.curve, 0.5f, 2.0f);
        EXPECT_EQ(1, Draw(renderer));
        const float drawn = particleSize * (0.5f + 1.5f * t);
        ExpectSquare(0.5f * drawn * kFocal / 5.0f);
        const Extent e = LitExtent();
        EXPECT_NEAR(drawn * kFocal / 5.0f, (float)(e.right - e.left + 1), 1.0f);
        DeleteGameObjectTree(m_Objects.back());
        m_Objects.pop_back();
    }
}
