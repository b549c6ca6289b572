// Legacy particles drawn by their renderer on the OpenGL device (llvmpipe) and read back, under the
// 60-degree 640 x 480 camera of the particle draw fixture: the covered pixels follow from the
// projection, the size limit from the view width at the near plane, stretched quads from the
// velocity and length scale, flip-book frames from the share of life gone; plus the back-to-front
// exchange sort, the bounds from the emitter's box, the visibility pass of the update list, and a
// level written by the data writer loaded, emitting and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Particles/Legacy/TestLegacyEmitter.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/ParticleDrawFixture.h"

namespace
{
using namespace ParticleDraw;

const bool s_LegacyModules = (RegisterModule_Particles(), RegisterTestLegacyEmitterClass());

struct LegacyParticle
{
    Vector3f position;
    float size = 1.0f;
    Vector3f velocity = Vector3f::zero;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    float energy = 1.0f, startEnergy = 1.0f;
    float rotation = 0.0f;
};

// Four tiles of 2 x 2 texels over 4 x 4: tile = row from the top x 2 + column (texel y grows up).
const uint8_t kFrameColors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
void FillFrames(Texture2D&, uint8_t* texel, int x, int y, int, int)
{
    const uint8_t* c = kFrameColors[(y >= 2 ? 0 : 2) + x / 2];
    texel[0] = c[0], texel[1] = c[1], texel[2] = c[2], texel[3] = 255;
}

class LegacyParticleDrawTest : public CameraTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_LegacyModules);
        CameraTest::SetUp();
    }
    // A game object with the test emitter and a renderer; the emitter's info box holds the particles.
    ParticleRenderer& AddEmitter(const std::vector<LegacyParticle>& particles, bool worldSpace = true,
                                 const Vector3f& at = Vector3f::zero)
    {
        GameObject* go = NewGameObject("legacy particles");
        m_Objects.push_back(go);
        GetTransform(*go)->SetPosition(at);
        std::string error;
        TestLegacyEmitter* emitter = static_cast<TestLegacyEmitter*>(AddComponent(*go, kTestLegacyEmitterClassID, nullptr, &error));
        EXPECT_NE(nullptr, emitter) << error;
        ParticleRenderer* renderer = static_cast<ParticleRenderer*>(AddComponent(*go, ClassID_ParticleRenderer, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        Fill(*renderer, particles, worldSpace);
        return *renderer;
    }
    static void Fill(ParticleRenderer& renderer, const std::vector<LegacyParticle>& particles, bool worldSpace)
    {
        std::vector<EmitterParticle> records(particles.size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            const LegacyParticle& p = particles[i];
            EmitterParticle& e = records[i];
            e.position = p.position;
            e.velocity = p.velocity;
            e.size = p.size;
            e.rotation = p.rotation;
            e.angularVelocity = 0.0f;
            e.energy = p.energy;
            e.startEnergy = p.startEnergy;
            e.color = p.color;
        }
        FillLegacyEmitter(*renderer.GetEmitter(), records.data(), records.size(), worldSpace);
    }
    int32_t Draw(ParticleRenderer& renderer)
    {
        const VertexChannelBindings& bindings = BeginFrame();
        return renderer.RenderParticles(bindings);
    }
    ParticleArray& ParticlesOf(ParticleRenderer& renderer) { return renderer.GetEmitter()->GetParticles(); }
};

// The covered pixels of a box in view space at depth z (x, y in world units about the view axis).
void ExpectBox(float left, float right, float bottom, float top, float z)
{
    const float scale = kFocal / z;
    int l, r, b, t;
    CoveredPixels(320.0f + 0.5f * (left + right) * scale, 0.5f * (right - left) * scale, l, r);
    CoveredPixels(240.0f + 0.5f * (bottom + top) * scale, 0.5f * (top - bottom) * scale, b, t);
    const Extent e = LitExtent();
    EXPECT_EQ(l, e.left);
    EXPECT_EQ(r, e.right);
    EXPECT_EQ(b, e.bottom);
    EXPECT_EQ(t, e.top);
}
} // namespace

TEST_F(LegacyParticleDrawTest, ASquareOfSizeOneAtFiveCoversItsProjectedSquare)
{
    ParticleRenderer& renderer = AddEmitter({{Vector3f(0, 0, 5)}});
    EXPECT_EQ(1, Draw(renderer));
    const Extent e = LitExtent();
    EXPECT_EQ(278, e.left);
    EXPECT_EQ(361, e.right);
    ExpectSquare(0.5f * kFocal / 5.0f);
    // The vertices of the chunk: channels 0 to 3, 36 bytes, four per particle, drawn as quads.
    DynamicVBO& vbo = TestGLDevice().GetDynamicVBO();
    EXPECT_EQ(kLegacyParticleChannels, vbo.GetChannelMask());
    EXPECT_EQ(36u, vbo.GetStride());
    EXPECT_EQ(4u, vbo.GetVertexCount());
    EXPECT_EQ(kDrawQuads, vbo.GetRenderMode());
    const LegacyParticleVertex* v = reinterpret_cast<const LegacyParticleVertex*>(vbo.GetVertexMemory());
    EXPECT_NEAR(-0.5f, v[0].position.x, 1e-6f);
    EXPECT_NEAR(0.5f, v[0].position.y, 1e-6f);
    EXPECT_NEAR(-5.0f, v[0].position.z, 1e-6f);
    EXPECT_EQ(Vector3f(0, 0, 1), v[2].normal);
    EXPECT_EQ(0.0f, v[0].u);
    EXPECT_EQ(1.0f, v[0].v);
    EXPECT_EQ(1.0f, v[2].u);
    EXPECT_EQ(0.0f, v[2].v);
}

// A view 2 units wide at a near plane 0.5 away (tan of half the horizontal angle 2, so tan of half
// the vertical one 1.5): at distance 10 the limit of 0.25 is 2 / 0.5 x 0.25 x 10 = 10 units.
TEST_F(LegacyParticleDrawTest, TheSizeLimitIsItsShareOfTheViewWidthAtTheParticlesDepth)
{
    m_Camera->SetNear(0.5f);
    m_Camera->SetFov(2.0f * std::atan(1.5f) * 180.0f / 3.14159265f);
    const float focal = 240.0f / 1.5f;
    ParticleRenderer& renderer = AddEmitter({{Vector3f(0, 0, 10), 100.0f}});
    EXPECT_EQ(0.25f, renderer.GetMaxParticleSize());
    Draw(renderer);
    ExpectSquare(0.5f * 10.0f * focal / 10.0f);
    Fill(renderer, {{Vector3f(0, 0, 10), 1.0f}}, true);
    Draw(renderer);
    ExpectSquare(0.5f * 1.0f * focal / 10.0f);
    // Orthographic: the same share of the view width (2 x 5 x 4/3) at every depth.
    m_Camera->SetOrthographic(true);
    m_Camera->SetOrthographicSize(5.0f);
    Fill(renderer, {{Vector3f(0, 0, 30), 100.0f}}, true);
    Draw(renderer);
    ExpectSquare(0.5f * 0.25f * 640.0f);
}

// Size 1 moving at 5 along x with length scale 2: two units forwards (mode 1) or backwards
// (mode 3) from the particle, one unit wide.
TEST_F(LegacyParticleDrawTest, StretchedModesRunTwoSizesAlongTheVelocity)
{
    ParticleRenderer& renderer = AddEmitter({{Vector3f(0, 0, 5), 1.0f, Vector3f(5, 0, 0)}});
    EXPECT_EQ(2.0f, renderer.GetLengthScale());
    struct Row
    {
        int32_t mode;
        float left, right;
    };
    for (const Row& row : {Row{1, 0.0f, 2.0f}, Row{3, -2.0f, 0.0f}})
    {
        SCOPED_TRACE(row.mode);
        renderer.SetRenderMode(row.mode);
        Draw(renderer);
        ExpectBox(row.left, row.right, -0.5f, 0.5f, 5.0f);
    }
    // The velocity scale adds length per unit of speed: 2 + 0.2 x 5 = 3 units.
    renderer.SetVelocityScale(0.2f);
    Draw(renderer);
    ExpectBox(-3.0f, 0.0f, -0.5f, 0.5f, 5.0f);
    // Without relative speed both ends coincide: no length (mode 1) or no width (mode 3).
    ParticlesOf(renderer)[0].velocity = Vector3f::zero;
    for (int32_t mode : {1, 3})
    {
        SCOPED_TRACE(mode);
        renderer.SetRenderMode(mode);
        Draw(renderer);
        EXPECT_EQ(-1, LitExtent().right);
    }
}

// Frames left to right, then top row down; the frame is (1 - energy / startEnergy) x frames.
TEST_F(LegacyParticleDrawTest, ATwoByTwoTableShowsItsFramesOverTheParticlesLife)
{
    Texture2D* frames = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillFrames, false);
    ASSERT_NE(nullptr, frames);
    m_Assets.push_back(frames);
    m_Material->SetTexture(FastPropertyName("_MainTex"), frames);
    ParticleRenderer& renderer = AddEmitter({{Vector3f(0, 0, 5)}});
    renderer.SetUVAnimationXTile(2);
    renderer.SetUVAnimationYTile(2);
    ASSERT_EQ(4u, renderer.GetUVTiles().size());
    struct Row
    {
        float share;
        int frame;
    };
    for (const Row& row : {Row{1.0f, 0}, Row{0.7f, 1}, Row{0.3f, 2}, Row{0.01f, 3}})
    {
        SCOPED_TRACE(row.share);
        ParticlesOf(renderer)[0].energy = row.share * 4.0f;
        ParticlesOf(renderer)[0].startEnergy = 4.0f;
        Draw(renderer);
        const uint8_t* c = kFrameColors[row.frame];
        EXPECT_TRUE(PixelNear(ReadPixel(320, 240), c[0], c[1], c[2], 255, 2));
    }
    // Two cycles, eight frames: 0.7 of the life gone is frame 5, the table's second.
    renderer.SetUVAnimationCycles(2.0f);
    ParticlesOf(renderer)[0].energy = 0.3f * 4.0f;
    Draw(renderer);
    EXPECT_TRUE(PixelNear(ReadPixel(320, 240), 0, 255, 0, 255, 2));
}

// Mode 2: one adjacent-exchange pass over the view depths leaves the farthest first, and the
// blending shows the order in which they were drawn.
TEST_F(LegacyParticleDrawTest, SortedModeReordersTheEmittersArrayBackToFront)
{
    const ColorRGBA32 red(255, 0, 0, 128), green(0, 255, 0, 128), blue(0, 0, 255, 128);
    ParticleRenderer& renderer =
        AddEmitter({{Vector3f(0, 0, 5), 1.0f, Vector3f::zero, red}, {Vector3f(0, 0, 10), 1.0f, Vector3f::zero, green},
                    {Vector3f(0, 0, 1), 1.0f, Vector3f::zero, blue}});
    renderer.SetRenderMode(ParticleRenderer::kSortedBillboard);
    Draw(renderer);
    const ParticleArray& sorted = ParticlesOf(renderer);
    ASSERT_EQ(3u, sorted.size());
    EXPECT_EQ(10.0f, sorted[0].position.z); // view depth -10
    EXPECT_EQ(5.0f, sorted[1].position.z);  // -5
    EXPECT_EQ(1.0f, sorted[2].position.z);  // -1
    // Green, then red, then blue over black at the centre.
    const float a = 128.0f / 255.0f;
    const float g = a * (1 - a) * (1 - a), r = a * (1 - a), b = a;
    const Pixel p = ReadPixel(320, 240);
    EXPECT_TRUE(PixelNear(Pixel{p.r, p.g, p.b, 0}, ChannelByte(r), ChannelByte(g), ChannelByte(b), 0, 3));
    // Mode 0 keeps the array as it is.
    renderer.SetRenderMode(ParticleRenderer::kBillboard);
    std::swap(ParticlesOf(renderer)[0], ParticlesOf(renderer)[2]);
    Draw(renderer);
    EXPECT_EQ(1.0f, ParticlesOf(renderer)[0].position.z);
}

// Mode 4 lies in the emitter's x-z plane: a square seen from above, nothing seen edge on. Mode 5
// stands upright facing the camera, and for a camera looking straight down it has no width.
TEST_F(LegacyParticleDrawTest, FlatModesLieInTheXZPlaneOrStandUprightTowardsTheCamera)
{
    ParticleRenderer& renderer = AddEmitter({{Vector3f(0, -5, 0)}});
    renderer.SetRenderMode(ParticleRenderer::kHorizontalBillboard);
    LookDown();
    Draw(renderer);
    ExpectSquare(0.5f * kFocal / 5.0f);
    // The rotated corners lie on the square's axes at half the size: turned by 45 degrees against
    // the unrotated square at a rotation of (nearly) 0, back to an upright square of half size
    // h / root 2 at 45 degrees.
    const float h = 0.5f * kFocal / 5.0f;
    ParticlesOf(renderer)[0].rotation = 1e-6f;
    Draw(renderer);
    EXPECT_TRUE(PixelNear(ReadPixel((int)std::lround(320.0f + 0.9f * h), 240), 255, 255, 255, 255, 2));
    EXPECT_TRUE(PixelNear(ReadPixel((int)std::lround(320.0f + 0.6f * h), (int)std::lround(240.0f + 0.6f * h)), 0, 0, 0, 255, 2));
    ParticlesOf(renderer)[0].rotation = 3.14159265f / 4.0f;
    Draw(renderer);
    ExpectSquare(0.70710677f * h);
    ParticlesOf(renderer)[0].rotation = 0.0f;
    renderer.SetRenderMode(ParticleRenderer::kVerticalBillboard);
    Draw(renderer);
    EXPECT_EQ(-1, LitExtent().right);

    GetTransform(*m_CameraObject)->SetRotation(Quaternionf::identity());
    Fill(renderer, {{Vector3f(0, 0, 5)}}, true);
    Draw(renderer);
    ExpectSquare(0.5f * kFocal / 5.0f);
    renderer.SetRenderMode(ParticleRenderer::kHorizontalBillboard);
    Draw(renderer);
    EXPECT_EQ(-1, LitExtent().right);
}

// A rotated particle turns its square: at 45 degrees the corners lie on the axes, h x root 2 away.
TEST_F(LegacyParticleDrawTest, ARotatedSquareStandsOnItsCorner)
{
    ParticleRenderer& renderer = AddEmitter({{Vector3f(0, 0, 5)}});
    ParticlesOf(renderer)[0].rotation = 3.14159265f / 4.0f;
    Draw(renderer);
    const float h = 0.5f * kFocal / 5.0f;
    const int tip = (int)std::lround(320.0f + 0.9f * h * 1.41421356f);
    EXPECT_TRUE(PixelNear(ReadPixel(tip, 240), 255, 255, 255, 255, 2));
    const int corner = (int)std::lround(0.9f * h);
    EXPECT_TRUE(PixelNear(ReadPixel(320 + corner, 240 + corner), 0, 0, 0, 255, 2));
}

// Local space: particles are placed by the transform's position and rotation, never its scale.
TEST_F(LegacyParticleDrawTest, ALocalSpaceEmitterDrawsThroughItsPositionAndRotationOnly)
{
    ParticleRenderer& renderer = AddEmitter({{Vector3f(0, 0, 1)}}, false, Vector3f(1, 0, 5));
    Transform& transform = *GetTransform(renderer.GetGameObject());
    transform.SetRotation(Quaternionf(0, 0.70710677f, 0, 0.70710677f)); // local +z points along world +x
    transform.SetLocalScale(Vector3f(10, 10, 10));
    Draw(renderer);
    ExpectSquare(0.5f * kFocal / 5.0f, 320.0f + 2.0f * kFocal / 5.0f);
}

// What the render loop draws: bounds from the renderer, the material's pass, the quads.
TEST_F(LegacyParticleDrawTest, TheForwardRenderLoopDrawsTheRenderer)
{
    ParticleRenderer& renderer = AddEmitter({{Vector3f(0, 0, 5)}});
    renderer.SetMaterial(PPtr<Material>(m_Material), 0);
    const DeviceFrameStats::Counters counters = DrawWithForwardLoop({&renderer});
    EXPECT_EQ(1, counters.drawCalls);
    EXPECT_EQ(2, counters.triangles);
    ExpectSquare(0.5f * kFocal / 5.0f);
}

TEST_F(LegacyParticleDrawTest, NothingIsDrawnWithoutParticlesOrAnEmitter)
{
    ParticleRenderer& renderer = AddEmitter({});
    EXPECT_EQ(0, Draw(renderer));
    EXPECT_EQ(-1, LitExtent().right);
    GameObject* bare = NewGameObject("renderer only");
    m_Objects.push_back(bare);
    std::string error;
    ParticleRenderer* alone = static_cast<ParticleRenderer*>(AddComponent(*bare, ClassID_ParticleRenderer, nullptr, &error));
    ASSERT_NE(nullptr, alone) << error;
    EXPECT_EQ(0, Draw(*alone));
}

// Bounds: the emitter's box padded by its largest size x root 1/2; in mode 3 grown by the tails.
TEST_F(LegacyParticleDrawTest, BoundsAreTheEmittersBoxPaddedByTheLargestSize)
{
    ParticleRenderer& renderer = AddEmitter({{Vector3f(1, 2, 3), 2.0f}, {Vector3f(-1, 0, 3), 1.0f, Vector3f(0, 0, 4)}},
                                            true, Vector3f(10, 0, 0));
    // World space on a transform scaled by 10: the particles' box, not scaled.
    GetTransform(renderer.GetGameObject())->SetLocalScale(Vector3f(10, 10, 10));
    const float pad = 2.0f * 0.70710677f;
    renderer.SetBoundsDirty();
    AABB world, local;
    renderer.GetWorldAABB(world);
    renderer.GetLocalAABB(local);
    EXPECT_FLOAT_EQ(0.0f, world.GetCenter().x);
    EXPECT_FLOAT_EQ(1.0f + pad, world.GetExtent().x);
    EXPECT_FLOAT_EQ(1.0f + pad, world.GetExtent().y);
    EXPECT_FLOAT_EQ(pad, world.GetExtent().z);
    EXPECT_FLOAT_EQ(-10.0f, local.GetCenter().x); // brought into the transform's space unscaled
    EXPECT_FLOAT_EQ(1.0f + pad, local.GetExtent().x);
    EXPECT_EQ(1.0f, renderer.GetInverseScale());
    // Mode 3: the second particle's tail ends 2 x 1 / 4 + 0 = 0.5 x 4 = 2 units behind it (z = 1).
    renderer.SetRenderMode(ParticleRenderer::kStretchedTail);
    renderer.SetBoundsDirty();
    renderer.GetWorldAABB(world);
    EXPECT_FLOAT_EQ(1.0f - pad, world.GetMin().z);
    EXPECT_FLOAT_EQ(3.0f + pad, world.GetMax().z);
    // Local space: the box is the local one and the world box is moved by position and rotation.
    renderer.SetRenderMode(ParticleRenderer::kBillboard);
    renderer.GetEmitter()->GetInfo().useWorldSpace = false;
    renderer.SetBoundsDirty();
    renderer.GetWorldAABB(world);
    renderer.GetLocalAABB(local);
    EXPECT_FLOAT_EQ(0.0f, local.GetCenter().x);
    EXPECT_FLOAT_EQ(10.0f, world.GetCenter().x);
    EXPECT_FLOAT_EQ(1.0f + pad, world.GetExtent().x);
}

// The update list: the pass makes the renderer visible while the emitter has particles, and takes
// a renderer without an emitter off the list.
TEST_F(LegacyParticleDrawTest, TheUpdateListPassFollowsTheEmittersParticleCount)
{
    ParticleRenderer& renderer = AddEmitter({{Vector3f(0, 0, 5)}});
    renderer.SetMaterial(PPtr<Material>(m_Material), 0);
    EXPECT_FALSE(renderer.GetVisibleRequest());
    renderer.SetRendererListMembership(true);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(renderer.GetVisibleRequest());
    EXPECT_TRUE(renderer.IsInScene());
    // All particles died: invisible at the next pass.
    Fill(renderer, {}, true);
    renderer.SetRendererListMembership(true);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(renderer.GetVisibleRequest());
    EXPECT_FALSE(renderer.IsInScene());

    GameObject* bare = NewGameObject("renderer only");
    m_Objects.push_back(bare);
    std::string error;
    ParticleRenderer* alone = static_cast<ParticleRenderer*>(AddComponent(*bare, ClassID_ParticleRenderer, nullptr, &error));
    ASSERT_NE(nullptr, alone) << error;
    alone->SetRendererListMembership(true);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(alone->IsPendingSceneUpdate());
    EXPECT_FALSE(alone->GetVisibleRequest());
    AABB bounds;
    alone->GetWorldAABB(bounds);
    EXPECT_EQ(AABB(Vector3f::zero, Vector3f::zero), bounds);
}

// The whole road: the emitter emits in its update and lists its renderer; the list pass makes it
// visible with bounds around the particles; the draw covers the square of the emitted size.
TEST_F(LegacyParticleDrawTest, AnEmittersUpdateListsItsRendererWhichThenDrawsTheEmittedParticles)
{
    ParticleRenderer& renderer = AddEmitter({}, true, Vector3f(0, 0, 5));
    renderer.SetMaterial(PPtr<Material>(m_Material), 0);
    ParticleEmitter& emitter = *renderer.GetEmitter();
    emitter.m_MinSize = emitter.m_MaxSize = 1.0f;
    emitter.m_MinEmission = emitter.m_MaxEmission = 50.0f;
    emitter.ResetEmitterPosition();
    // Before any particle: the pass leaves it invisible and off the list.
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_FALSE(renderer.GetVisibleRequest());
    EXPECT_FALSE(renderer.IsPendingSceneUpdate());
    emitter.UpdateEmitter(0.1f);
    ASSERT_FALSE(emitter.GetParticles().empty());
    EXPECT_TRUE(renderer.IsPendingSceneUpdate());
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_TRUE(renderer.GetVisibleRequest());
    EXPECT_TRUE(renderer.IsInScene());
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    EXPECT_FLOAT_EQ(5.0f, bounds.GetCenter().z);
    EXPECT_FLOAT_EQ(0.70710677f, bounds.GetExtent().x);
    EXPECT_EQ((int32_t)emitter.GetParticles().size(), Draw(renderer));
    ExpectSquare(0.5f * kFocal / 5.0f);
}

// A level written by the data writer (game object, emitter, renderer of mode 2 with its material)
// and loaded through the asset file manager: the renderer finds the loaded emitter and draws its
// particles, sorted, with the loaded material.
TEST_F(LegacyParticleDrawTest, ALevelWrittenByTheDataWriterLoadsAndDraws)
{
    ScopedDataFiles data;
    const std::string path = data.Path("legacy-particle-level");
    ParticleRenderer& stored = AddEmitter({}, true, Vector3f(0, 0, 5));
    stored.SetRenderMode(ParticleRenderer::kSortedBillboard);
    stored.SetUVAnimationXTile(2);
    ParticleEmitter& storedEmitter = *stored.GetEmitter();
    storedEmitter.m_MinSize = storedEmitter.m_MaxSize = 1.0f;
    storedEmitter.m_MinEmission = storedEmitter.m_MaxEmission = 50.0f;
    const int32_t rendererFileID = WriteRendererLevel(path, stored);
    ASSERT_NE(0, rendererFileID);
    LogCapture log(LogCapture::kQuietConsole);
    ParticleRenderer* loaded = ReadBack<ParticleRenderer>(data, path, rendererFileID);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(ParticleRenderer::kSortedBillboard, loaded->GetRenderMode());
    EXPECT_EQ(2u, loaded->GetUVTiles().size()); // rebuilt after loading
    ParticleEmitter* emitter = loaded->GetEmitter();
    ASSERT_NE(nullptr, emitter);
    EXPECT_EQ(1.0f, emitter->m_MaxSize);
    EXPECT_EQ(50.0f, emitter->m_MaxEmission);
    // Loaded as an asset the game object stays inactive, so the test gives the emitter the
    // particles its update would: two at the emitter's position, the farther one second.
    EmitterParticle particles[2] = {};
    for (EmitterParticle& p : particles)
        p.size = 1.0f, p.energy = p.startEnergy = 3.0f, p.color = ColorRGBA32(255, 255, 255, 255);
    particles[0].position = Vector3f(0, 0, 5);
    particles[1].position = Vector3f(0, 0, 6);
    FillLegacyEmitter(*emitter, particles, 2, true);
    Material* material = loaded->GetMaterial(0).Get();
    ASSERT_NE(nullptr, material);
    m_Camera->SetupCurrent();
    TestGLDevice().Clear(kGfxClearAll, kBlack, 1.0f, 0);
    const VertexChannelBindings* bindings = material->SetPass(0, 0);
    ASSERT_NE(nullptr, bindings);
    EXPECT_EQ(2, loaded->RenderParticles(*bindings));
    ExpectSquare(0.5f * kFocal / 5.0f);
    EXPECT_EQ(6.0f, emitter->GetParticles()[0].position.z); // sorted back to front
    EXPECT_EQ(0, log.Count(LogType::Error));
    DeleteLoadedObjects(data, path);
}
