// Terrain patches drawn by the terrain renderer through a camera's intermediate renderers on the
// OpenGL device (llvmpipe): a flat terrain seen from above fills exactly its rectangle; patches of
// neighbouring levels leave no gap where they meet (the coarser side is stitched); a patch that
// stays drawn is uploaded once and only drawn afterwards; unloading the buffers draws the same
// picture with new ones.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Terrain/GL/TerrainGLTest.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/GL/GLEntryPoints.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/PatchIndexStrips.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"
#include "Support/UnlitColorShader.h"

namespace
{
constexpr int kWidth = 640, kHeight = 480;

template<class F>
TerrainData* NewTerrainData(int resolution, const Vector3f& size, F height)
{
    TerrainData* data = static_cast<TerrainData*>(
        Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
    Heightmap& map = data->GetHeightmap();
    map.SetResolution(resolution);
    map.SetSize(size);
    SetHeightsFrom(map, height);
    return data;
}

class TerrainDrawTest : public TerrainGLTest
{
protected:
    void SetUp() override
    {
        TerrainGLTest::SetUp();
        m_Shader = NewUnlitColorShader();
        ASSERT_NE(nullptr, m_Shader);
        m_Material = NewObject<Material>();
        m_Material->Reset();
        m_Material->SetShader(m_Shader);
        m_Material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
        m_Pass = PPtr<Material>(m_Material->GetInstanceID());
    }
    void TearDown() override
    {
        if (m_Camera != nullptr)
        {
            m_Camera->SetEnabled(false);
            DeleteGameObjectTree(m_GameObject);
        }
        DeleteObjectInternal(m_Material);
        DeleteObjectInternal(m_Shader);
    }
    Camera& AddCamera(const Vector3f& position, float pitchDegrees)
    {
        m_GameObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetClearFlags(Camera::kClearSolidColor);
        m_Camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        m_GameObject->AttachComponent(*m_Camera);
        Transform* transform = GetTransform(*m_GameObject);
        transform->SetPosition(position);
        transform->SetRotation(EulerToQuaternion(Vector3f(pitchDegrees * 3.14159265f / 180.0f, 0, 0)));
        m_Camera->PostLoad(kPostLoadDefault);
        return *m_Camera;
    }
    // The terrain renderer's patches handed to the camera, then the frame's cameras rendered.
    void DrawFrame(TerrainRenderer& renderer)
    {
        renderer.Render(m_Camera, 0, false, &m_Pass, 1, m_Pass);
        GetPlayerFrameSteps().renderCameras();
    }
    bool IsWhite(int x, int y) { return PixelNear(ReadPixel(x, y), 255, 255, 255, 255); }
    bool IsBlack(int x, int y) { return PixelNear(ReadPixel(x, y), 0, 0, 0, 255); }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    PPtr<Material> m_Pass;
    GameObject* m_GameObject = nullptr;
    Camera* m_Camera = nullptr;
};
} // namespace

// Orthographic size 10 over 480 pixels: 24 pixels a unit, so the 10 x 10 terrain centred on the
// camera's axis covers pixels 200..439 across and 120..359 up.
TEST_F(TerrainDrawTest, AFlatTerrainFromAboveFillsExactlyItsRectangle)
{
    TerrainData* data = NewTerrainData(33, Vector3f(10.0f, 1.0f, 10.0f), [](int, int) { return 0.2f; });
    Camera& camera = AddCamera(Vector3f(0.0f, 20.0f, 0.0f), 90.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(10.0f);
    {
        TerrainRenderer renderer(PPtr<TerrainData>(data->GetInstanceID()), Vector3f(-5.0f, 0.0f, -5.0f), -1);
        renderer.SetupForCamera(camera, 0, 5.0f, 1.0e6f);
        for (int frame = 0; frame < 2; ++frame)
        {
            SCOPED_TRACE(frame);
            DrawFrame(renderer);
            for (int x : {200, 201, 320, 438, 439})
                for (int y : {120, 121, 240, 358, 359})
                    EXPECT_TRUE(IsWhite(x, y)) << x << ", " << y;
            for (int x : {198, 199, 440, 441})
                EXPECT_TRUE(IsBlack(x, 240)) << x;
            for (int y : {118, 119, 360, 361})
                EXPECT_TRUE(IsBlack(320, y)) << y;
            // Every pixel of the rectangle is covered, nothing outside it.
            int white = 0;
            for (int y = 100; y < 380; ++y)
                for (int x = 180; x < 460; ++x)
                    white += IsWhite(x, y) ? 1 : 0;
            EXPECT_EQ(240 * 240, white);
        }
        // The one drawn patch took one buffer and keeps it.
        EXPECT_EQ(0u, renderer.GetFreeVertexBufferCount());
        // Unloaded buffers come back on the next draw: the same picture.
        renderer.UnloadVertexBuffers();
        DrawFrame(renderer);
        EXPECT_TRUE(IsWhite(320, 240));
        EXPECT_TRUE(IsWhite(200, 120));
        EXPECT_TRUE(IsBlack(199, 240));
    }
    DestroyObjectHighLevel(data, true);
}

// Heights raised at every odd sample: a coarser patch sees none of them, a finer one zig-zags along
// its border. Looking from the coarse patches towards the fine ones, a ray through a gap along a
// seam passes under the fine surface and shows the black clear colour inside the terrain's picture.
TEST_F(TerrainDrawTest, PatchesOfNeighbouringLevelsLeaveNoGap)
{
    TerrainData* data = NewTerrainData(65, Vector3f(10.0f, 1.0f, 10.0f), [](int x, int z) {
        return (x % 2 == 1 || z % 2 == 1) ? 0.4f : 0.0f;
    });
    Camera& camera = AddCamera(Vector3f(0.0f, 9.0f, -9.0f), 45.0f);
    {
        TerrainRenderer renderer(PPtr<TerrainData>(data->GetInstanceID()), Vector3f(-5.0f, 0.0f, -5.0f), -1);
        // Levels chosen as seen from near the far corner with a coarse pixel limit: fine there,
        // coarse elsewhere, kept within one level of each other.
        renderer.SelectForView(Vector3f(4.5f, 0.6f, 4.5f), 60.0f, 0.3f, 480.0f, 0, 120.0f, 1.0e6f);
        renderer.EnforceNeighborLevels();
        int levels[3] = {0, 0, 0};
        int stitchedSides = 0;
        for (const QuadTreeNode& patch : renderer.GetPatches())
            if (patch.m_Visibility == kPatchDrawn)
            {
                ++levels[patch.m_Level];
                const int mask = renderer.ComputeEdgeMask(patch);
                for (int side = 0; side < 4; ++side)
                    stitchedSides += (mask & (1 << side)) == 0 ? 1 : 0;
            }
        ASSERT_GT(levels[0], 0);
        ASSERT_GT(levels[1] + levels[2], 0);
        ASSERT_GT(stitchedSides, 0);
        DrawFrame(renderer);
        // The inner part of the terrain (x and z within 4.6 of the centre) at both of its heights
        // projects onto pixels the surface must cover.
        const Matrix4x4f clip = camera.GetWorldToClipMatrix();
        auto project = [&](float x, float y, float z) {
            Vector3f p;
            clip.PerspectiveMultiplyPoint3(Vector3f(x, y, z), p);
            return Vector2f((p.x * 0.5f + 0.5f) * kWidth, (p.y * 0.5f + 0.5f) * kHeight);
        };
        const float e = 4.6f;
        const Vector2f low[4] = {project(-e, 0, -e), project(e, 0, -e), project(e, 0, e), project(-e, 0, e)};
        const Vector2f high[4] = {project(-e, 0.4f, -e), project(e, 0.4f, -e), project(e, 0.4f, e), project(-e, 0.4f, e)};
        // Inside a convex quad of either winding: on the same side of all four edges.
        auto inside = [](const Vector2f* quad, float x, float y) {
            int positive = 0, negative = 0;
            for (int i = 0; i < 4; ++i)
            {
                const Vector2f& a = quad[i];
                const Vector2f& b = quad[(i + 1) % 4];
                const float cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
                positive += cross > 0.0f ? 1 : 0;
                negative += cross < 0.0f ? 1 : 0;
            }
            return positive == 4 || negative == 4;
        };
        int checked = 0, holes = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const float px = (float)x + 0.5f, py = (float)y + 0.5f;
                if (!inside(low, px, py) || !inside(high, px, py))
                    continue;
                ++checked;
                holes += IsBlack(x, y) ? 1 : 0;
            }
        EXPECT_GT(checked, 20000);
        EXPECT_EQ(0, holes);
    }
    DestroyObjectHighLevel(data, true);
}


// A sloped, bumpy heightmap seen in perspective, drawn by the terrain renderer with a constant
// colour, against the same patches' triangles (vertices and stitched strips) drawn with plain GL
// calls under the camera's matrices: every pixel within 1/255.
TEST_F(TerrainDrawTest, ASlopedTerrainMatchesARawGLDrawingOfItsPatches)
{
    TerrainData* data = NewTerrainData(129, Vector3f(20.0f, 6.0f, 20.0f), [](int x, int z) {
        return 0.1f + 0.5f * (float)x / 128.0f + 0.1f * std::sin(0.3f * (float)z) * std::cos(0.2f * (float)x);
    });
    Camera& camera = AddCamera(Vector3f(0.0f, 12.0f, -16.0f), 35.0f);
    const Vector3f position(-10.0f, -2.0f, -10.0f);
    {
        TerrainRenderer renderer(PPtr<TerrainData>(data->GetInstanceID()), position, -1);
        renderer.SetupForCamera(camera, 0, 3.0f, 1.0e6f);
        renderer.EnforceNeighborLevels();
        DrawFrame(renderer);
        const std::vector<Pixel> engine = ReadScreen();

        // The reference: fixed-function white, depth tested, the camera's clip matrix.
        GLint framebuffer = 0;
        gGL.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
        gGL.glViewport(0, 0, kWidth, kHeight);
        gGL.glClearColor(0, 0, 0, 1);
        gGL.glClearDepth(1.0);
        gGL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gGL.glUseProgramObjectARB(0);
        gGL.glDisable(GL_LIGHTING);
        gGL.glDisable(GL_TEXTURE_2D);
        gGL.glDisable(GL_BLEND);
        gGL.glDisable(GL_CULL_FACE);
        gGL.glEnable(GL_DEPTH_TEST);
        gGL.glDepthFunc(GL_LEQUAL);
        gGL.glDepthMask(GL_TRUE);
        gGL.glMatrixMode(GL_PROJECTION);
        gGL.glLoadMatrixf(camera.GetWorldToClipMatrix().GetPtr());
        gGL.glMatrixMode(GL_MODELVIEW);
        Matrix4x4f model;
        model.SetTranslate(position);
        gGL.glLoadMatrixf(model.GetPtr());
        gGL.glColor4f(1, 1, 1, 1);
        gGL.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gGL.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        gGL.glDisableClientState(GL_COLOR_ARRAY);
        gGL.glDisableClientState(GL_NORMAL_ARRAY);
        gGL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gGL.glEnableClientState(GL_VERTEX_ARRAY);
        TerrainPatchVertex vertices[289];
        int patches = 0;
        for (const QuadTreeNode& patch : renderer.GetPatches())
        {
            if (patch.m_Visibility != kPatchDrawn)
                continue;
            ++patches;
            FillPatchVertices(data->GetHeightmap(), patch.m_X, patch.m_Y, patch.m_Level, renderer, vertices);
            int count = 0;
            const uint16_t* strip = GetPatchIndexStrip(renderer.ComputeEdgeMask(patch), count);
            gGL.glVertexPointer(3, GL_FLOAT, sizeof(TerrainPatchVertex), &vertices[0].position);
            gGL.glDrawElements(GL_TRIANGLE_STRIP, count, GL_UNSIGNED_SHORT, strip);
        }
        gGL.glDisableClientState(GL_VERTEX_ARRAY);
        const std::vector<Pixel> reference = ReadScreen();
        gGL.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)framebuffer);
        GetGfxDevice().InvalidateState();

        EXPECT_GT(patches, 4);
        int covered = 0, different = 0;
        for (size_t i = 0; i < engine.size(); ++i)
        {
            covered += reference[i].r == 255 ? 1 : 0;
            const Pixel& a = engine[i];
            const Pixel& b = reference[i];
            if (std::abs(a.r - b.r) > 1 || std::abs(a.g - b.g) > 1 || std::abs(a.b - b.b) > 1)
                ++different;
        }
        EXPECT_GT(covered, kWidth * kHeight / 4);
        EXPECT_EQ(0, different);
    }
    DestroyObjectHighLevel(data, true);
}

// A terrain instance enabled with the terrain manager is drawn by every camera's culling: the same
// rectangle as above, its renderer set kept while the camera sees it, none made for a camera whose
// mask leaves out the terrain's layer, and the set rebuilt when the terrain moves or the data asks
// for a full flush.
TEST_F(TerrainDrawTest, EnabledTerrainsAreDrawnThroughTheCamerasCulling)
{
    TerrainManagerInterface* terrains = GetTerrainManagerInterface();
    ASSERT_NE(nullptr, terrains);
    TerrainData* data = NewTerrainData(33, Vector3f(10.0f, 1.0f, 10.0f), [](int, int) { return 0.2f; });
    Camera& camera = AddCamera(Vector3f(0.0f, 20.0f, 0.0f), 90.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(10.0f);
    GameObject* holder = NewGameObject("Terrain");
    GetTransform(*holder)->SetPosition(Vector3f(-5.0f, 0.0f, -5.0f));
    holder->SetLayer(4);
    {
        NativeTerrain terrain(holder);
        terrain.m_TerrainData = PPtr<TerrainData>(data->GetInstanceID());
        terrain.m_MaterialTemplate = m_Pass;
        terrain.AddToTerrainDataUsers();
        EXPECT_TRUE(data->HasUser(holder));
        terrains->AddTerrainAndSetActive(&terrain);
        terrains->AddTerrainAndSetActive(&terrain);
        EXPECT_EQ(1u, terrains->GetActiveTerrains().size());
        EXPECT_EQ(&terrain, terrains->GetActiveTerrain());

        GetPlayerFrameSteps().renderCameras();
        EXPECT_TRUE(IsWhite(200, 120));
        EXPECT_TRUE(IsWhite(439, 359));
        EXPECT_TRUE(IsBlack(199, 240));
        EXPECT_TRUE(IsBlack(320, 360));
        ASSERT_EQ(1u, terrain.GetRenderers().size());
        EXPECT_EQ(&camera, terrain.GetRenderers()[0].camera);
        const TerrainRenderer* first = terrain.GetRenderers()[0].terrain;
        GetPlayerFrameSteps().renderCameras();
        ASSERT_EQ(1u, terrain.GetRenderers().size());
        EXPECT_EQ(first, terrain.GetRenderers()[0].terrain);

        // Moved one unit along x: the set is rebuilt there and the picture follows (24 pixels).
        GetTransform(*holder)->SetPosition(Vector3f(-4.0f, 0.0f, -5.0f));
        GetPlayerFrameSteps().renderCameras();
        EXPECT_TRUE(IsBlack(222, 240));
        EXPECT_TRUE(IsWhite(224, 240));
        EXPECT_TRUE(IsWhite(463, 240));
        EXPECT_TRUE(IsBlack(465, 240));

        // A set not used for more than 100 frames goes at the next garbage collection.
        TimeManager* time = GetTimeManagerPtr();
        const bool madeTime = time == nullptr;
        if (madeTime)
        {
            time = NewObject<TimeManager>();
            SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        }
        GetPlayerFrameSteps().renderCameras();
        for (int frame = 0; frame < 100; ++frame)
            time->Update();
        terrain.GarbageCollectRenderers();
        EXPECT_EQ(1u, terrain.GetRenderers().size());
        time->Update();
        terrain.GarbageCollectRenderers();
        EXPECT_TRUE(terrain.GetRenderers().empty());
        GetPlayerFrameSteps().renderCameras();
        EXPECT_EQ(1u, terrain.GetRenderers().size());
        if (madeTime)
        {
            SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
            DeleteObjectInternal(time);
        }

        // A full flush drops the sets at once; the next culling makes a new one.
        terrain.OnTerrainChanged(kFlushAll | kHeightsChanged);
        EXPECT_TRUE(terrain.GetRenderers().empty());
        EXPECT_EQ(0, terrain.GetPendingChanges());
        terrain.OnTerrainChanged(kHeightsChanged);
        EXPECT_EQ(kHeightsChanged, terrain.GetPendingChanges());
        GetPlayerFrameSteps().renderCameras();
        EXPECT_EQ(0, terrain.GetPendingChanges());
        EXPECT_EQ(1u, terrain.GetRenderers().size());
        EXPECT_TRUE(IsWhite(320, 240));

        // A camera that does not see layer 4 draws nothing of it and makes no set.
        terrain.Flush();
        camera.SetCullingMask(~(1u << 4));
        GetPlayerFrameSteps().renderCameras();
        EXPECT_TRUE(IsBlack(320, 240));
        EXPECT_TRUE(terrain.GetRenderers().empty());
        camera.SetCullingMask(~0u);

        // Device recreation: buffers go, the next frame draws with new ones.
        GetPlayerFrameSteps().renderCameras();
        terrains->UnloadTerrainsFromGfxDevice();
        terrains->ReloadTerrainsToGfxDevice();
        GetPlayerFrameSteps().renderCameras();
        EXPECT_TRUE(IsWhite(320, 240));

        // Heights read under world points, above the terrain's own origin.
        EXPECT_NEAR(0.2f, terrain.SampleHeight(Vector3f(0.0f, 50.0f, 0.0f)), 1e-4f);

        terrains->RemoveTerrain(&terrain);
        EXPECT_EQ(nullptr, terrains->GetActiveTerrain());
        EXPECT_TRUE(terrains->GetActiveTerrains().empty());
        terrain.RemoveFromTerrainDataUsers();
        EXPECT_FALSE(data->HasUser(holder));
        terrain.Flush();
        GetPlayerFrameSteps().renderCameras();
        EXPECT_TRUE(IsBlack(320, 240));
    }
    // Without terrain data nothing is made and heights read 0.
    {
        NativeTerrain bare(holder);
        EXPECT_EQ(0.0f, bare.SampleHeight(Vector3f::zero));
        bare.ApplyDelayedHeightmapModification();
        terrains->AddTerrainAndSetActive(&bare);
        GetPlayerFrameSteps().renderCameras();
        EXPECT_TRUE(bare.GetRenderers().empty());
        terrains->RemoveTerrain(&bare);
    }
    DestroyObjectHighLevel(holder, true);
    DestroyObjectHighLevel(data, true);
}

TEST(NativeTerrain, SettingsKeepTheirRanges)
{
    NativeTerrain terrain(nullptr);
    terrain.SetDetailObjectDensity(1.5f);
    EXPECT_EQ(1.0f, terrain.GetDetailObjectDensity());
    terrain.SetDetailObjectDensity(-2.0f);
    EXPECT_EQ(0.0f, terrain.GetDetailObjectDensity());
    terrain.SetLightmapSize(512);
    EXPECT_EQ(1024, terrain.GetLightmapSize());
    EXPECT_EQ(5.0f, terrain.m_HeightmapPixelError);
    EXPECT_EQ(1000.0f, terrain.m_BasemapDistance);
    EXPECT_EQ(kRenderAll, terrain.m_EditorRenderFlags);
}
