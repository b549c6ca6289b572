// Mesh renderers drawn through the draw-call batcher on the OpenGL device (llvmpipe): 100 cubes
// merged into a dynamic batch, drawn one by one with dynamic batching switched off, and drawn from
// one combined mesh as a static batch all show the pixels of the cubes drawn one by one, with fewer
// draw calls; a cube scaled (1, 2, 1) draws its pre-scaled copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Rendering/DrawCallBatcher.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderingHelpers.h"
#include "Support/TestGameObjects.h"
#include "Support/TestMeshRenderers.h"

namespace
{
constexpr int kBatchWidth = 640, kBatchHeight = 480;
constexpr int kCubes = 100;
const ColorRGBA32 kFaceColors[6] = {ColorRGBA32(255, 0, 0, 255),   ColorRGBA32(0, 255, 0, 255),
                                    ColorRGBA32(0, 0, 255, 255),   ColorRGBA32(255, 255, 0, 255),
                                    ColorRGBA32(0, 255, 255, 255), ColorRGBA32(255, 0, 255, 255)};

// A unit cube (half edge 1), four vertices and one colour per face.
Mesh* MakeCube()
{
    static const float faces[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
        {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
    };
    std::vector<Vector3f> positions;
    std::vector<ColorRGBA32> colors;
    std::vector<uint32_t> indices;
    for (int f = 0; f < 6; ++f)
    {
        const uint32_t base = (uint32_t)positions.size();
        for (const auto& c : faces[f])
        {
            positions.push_back(Vector3f(c[0], c[1], c[2]));
            colors.push_back(kFaceColors[f]);
        }
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(base + k);
    }
    Mesh* mesh = NewObject<Mesh>();
    EXPECT_TRUE(mesh->SetVertices(positions.data(), (uint32_t)positions.size()));
    EXPECT_TRUE(mesh->SetColors32(colors.data(), (uint32_t)colors.size()));
    EXPECT_TRUE(mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles));
    return mesh;
}

// Cube i: half edge 16 pixels on a 10 x 10 grid, turned by a quarter-turn rotation that brings one of
// the six faces to the front. Every entry is an exact small number and every edge lies on a pixel
// boundary, so the CPU and the GPU transform to the same pixels.
Matrix4x4f CubeWorld(int i)
{
    static const float rotations[6][9] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1},   {0, 0, 1, 0, 1, 0, -1, 0, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, -1},
        {0, 0, -1, 0, 1, 0, 1, 0, 0},  {1, 0, 0, 0, 0, -1, 0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, -1, 0},
    };
    const float* r = rotations[i % 6];
    Matrix4x4f m;
    m.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m.Get(row, column) = 16.0f * r[row * 3 + column];
    m.Get(0, 3) = 32.0f + 64.0f * (float)(i % 10);
    m.Get(1, 3) = 24.0f + 48.0f * (float)(i / 10);
    return m;
}

class MeshBatchDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Cube = MakeCube();
        m_Bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);
        m_Bindings.Bind(kVertexChannelColor, kVertexTargetColor);
    }
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DeleteGameObjectTree(object);
        DeleteObjectInternal(m_Cube);
        if (m_Combined != nullptr)
            DeleteObjectInternal(m_Combined);
        Renderer::ProcessPendingSceneUpdates();
        ResetTestDeviceState();
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }

    MeshRenderer* MakeRenderer(Mesh* mesh, const Vector3f& scale = Vector3f(1, 1, 1),
                               const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* object = NewGameObject("Cube");
        GetTransform(*object)->SetLocalScale(scale);
        GetTransform(*object)->SetLocalPosition(position);
        MeshRenderer* renderer = AttachMeshRenderer(*object, mesh);
        m_Objects.push_back(object);
        return renderer;
    }

    // Pixel units: x 0..640, y 0..480, looking down -z; the unlit pass with vertex colours.
    void BeginFrame()
    {
        GfxDeviceGL& device = TestGLDevice();
        ResetTestDeviceState();
        device.SetViewport(0, 0, kBatchWidth, kBatchHeight);
        Matrix4x4f projection, view;
        projection.SetOrtho(0, (float)kBatchWidth, 0, (float)kBatchHeight, -100.0f, 100.0f);
        view.SetIdentity();
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        const float white[4] = {1, 1, 1, 1};
        device.SetColor(white);
        device.SetScaleParam(1.0f);
        device.ResetFrameStats();
        device.BeginFrameStats();
    }

    std::vector<uint8_t> EndFrame(DeviceFrameStats::Counters& counters)
    {
        GfxDeviceGL& device = TestGLDevice();
        counters = device.GetFrameStats().counters;
        device.EndFrameStats();
        std::vector<uint8_t> rgba((size_t)kBatchWidth * kBatchHeight * 4);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kBatchWidth, kBatchHeight, rgba.data()));
        return rgba;
    }

    // The reference: each cube's matrix, then its mesh, no batcher.
    std::vector<uint8_t> DrawOneByOne(DeviceFrameStats::Counters& counters)
    {
        BeginFrame();
        for (int i = 0; i < kCubes; ++i)
        {
            ApplyObjectMatrix(CubeWorld(i), kUniformScale);
            DrawMeshRaw(m_Bindings, *m_Cube, 0);
        }
        return EndFrame(counters);
    }

    std::vector<uint8_t> DrawThroughBatcher(const std::vector<MeshRenderer*>& renderers, bool combined,
                                            DeviceFrameStats::Counters& counters)
    {
        BeginFrame();
        DrawCallBatcher batcher;
        Matrix4x4f identity;
        identity.SetIdentity();
        for (int i = 0; i < kCubes; ++i)
            batcher.Add(*renderers[i], combined ? i : 0, &m_Bindings, combined ? identity : CubeWorld(i),
                        combined ? kNoScale : kUniformScale);
        batcher.Flush();
        return EndFrame(counters);
    }

    Mesh* m_Cube = nullptr;
    Mesh* m_Combined = nullptr;
    VertexChannelBindings m_Bindings;
    std::vector<GameObject*> m_Objects;
};

// The largest difference of any channel of any pixel.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, std::abs((int)a[i] - (int)b[i]));
    return a.size() == b.size() ? largest : 256;
}

// Pixels of the colour inside the rectangle (inclusive), over its area.
int CountColor(const std::vector<uint8_t>& rgba, const ColorRGBA32& color, int left, int right, int bottom, int top)
{
    int count = 0;
    for (int y = bottom; y <= top; ++y)
        for (int x = left; x <= right; ++x)
        {
            const uint8_t* p = &rgba[((size_t)y * kBatchWidth + x) * 4];
            if (std::abs(p[0] - color.r) <= 1 && std::abs(p[1] - color.g) <= 1 && std::abs(p[2] - color.b) <= 1)
                ++count;
        }
    return count;
}

ColorRGBA32 ColorAt(const std::vector<uint8_t>& rgba, int x, int y)
{
    const uint8_t* p = &rgba[((size_t)y * kBatchWidth + x) * 4];
    return ColorRGBA32(p[0], p[1], p[2], p[3]);
}

struct ManagedBuildSettings
{
    BuildSettings* settings = NewObject<BuildSettings>();
    Object* previous = GetManagerContext().m_Managers[ManagerContext::kBuildSettings];
    ManagedBuildSettings() { GetManagerContext().m_Managers[ManagerContext::kBuildSettings] = settings; }
    ~ManagedBuildSettings()
    {
        GetManagerContext().m_Managers[ManagerContext::kBuildSettings] = previous;
        DeleteObjectInternal(settings);
    }
};
} // namespace

TEST_F(MeshBatchDraw, HundredCubesBatchedShowThePixelsOfTheCubesDrawnOneByOne)
{
    DeviceFrameStats::Counters reference;
    const std::vector<uint8_t> expected = DrawOneByOne(reference);
    EXPECT_EQ(kCubes, reference.drawCalls);
    // Each cube shows one face colour over its 32 x 32 pixels, the faces seen edge-on cover none.
    for (int i = 0; i < kCubes; ++i)
    {
        const int cx = 32 + 64 * (i % 10), cy = 24 + 48 * (i / 10);
        const ColorRGBA32 shown = ColorAt(expected, cx, cy);
        EXPECT_NE(0, shown.r + shown.g + shown.b) << i;
        EXPECT_EQ(32 * 32, CountColor(expected, shown, cx - 16, cx + 15, cy - 16, cy + 15)) << i;
        EXPECT_EQ(32 * 32, CountColor(expected, shown, cx - 24, cx + 23, cy - 20, cy + 19)) << i;
    }

    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < kCubes; ++i)
        renderers.push_back(MakeRenderer(m_Cube));
    ManagedBuildSettings build;

    DeviceFrameStats::Counters dynamic;
    EXPECT_LE(MaxDifference(expected, DrawThroughBatcher(renderers, false, dynamic)), 1);
    EXPECT_EQ(1, dynamic.drawCalls);
    EXPECT_EQ(1, dynamic.batches);
    EXPECT_EQ(kCubes, dynamic.batchedDrawCalls);

    build.settings->enableDynamicBatching = false;
    DeviceFrameStats::Counters unbatched;
    EXPECT_LE(MaxDifference(expected, DrawThroughBatcher(renderers, false, unbatched)), 1);
    EXPECT_EQ(kCubes, unbatched.drawCalls);
    EXPECT_EQ(0, unbatched.batches);

    // Static batching: one combined mesh with a sub-mesh per cube, placed by the cubes' matrices.
    std::vector<CombineInstance> inputs(kCubes);
    for (int i = 0; i < kCubes; ++i)
    {
        inputs[i].mesh = m_Cube;
        inputs[i].transform = CubeWorld(i);
    }
    m_Combined = NewObject<Mesh>();
    ASSERT_TRUE(CombineMeshes(inputs.data(), inputs.size(), *m_Combined, false, true));
    ASSERT_EQ((uint32_t)kCubes, m_Combined->GetSubMeshCount());
    std::vector<MeshRenderer*> statics;
    for (int i = 0; i < kCubes; ++i)
    {
        statics.push_back(MakeRenderer(m_Combined));
        statics.back()->SetSubsetIndex(0, i);
        ASSERT_EQ(m_Combined->GetInstanceID(), statics.back()->GetStaticBatchKey());
    }
    DeviceFrameStats::Counters combined;
    EXPECT_LE(MaxDifference(expected, DrawThroughBatcher(statics, true, combined)), 1);
    EXPECT_EQ(1, combined.drawCalls);
    EXPECT_EQ(1, combined.batches);
    EXPECT_EQ(kCubes, combined.batchedDrawCalls);
}

// A cube scaled (16, 32, 16): the renderer keeps only rotation and translation as its matrix and
// draws its copy with the scale baked in, 32 x 64 pixels of the front face.
TEST_F(MeshBatchDraw, ANonUniformlyScaledCubeDrawsItsPrescaledCopy)
{
    MeshRenderer* scaled = MakeRenderer(m_Cube, Vector3f(16, 32, 16), Vector3f(320, 240, 0));
    MeshRenderer* plain = MakeRenderer(m_Cube, Vector3f(16, 16, 16), Vector3f(100, 100, 0));
    for (MeshRenderer* renderer : {scaled, plain})
    {
        renderer->SetTransformDirty();
        renderer->UpdateTransformInfo();
    }
    ASSERT_EQ(kNonUniformScale, scaled->GetTransformType() & kNonUniformScale);
    BeginFrame();
    DrawCallBatcher batcher;
    for (MeshRenderer* renderer : {scaled, plain})
        batcher.Add(*renderer, 0, &m_Bindings, renderer->GetWorldMatrix(), renderer->GetTransformType());
    batcher.Flush();
    DeviceFrameStats::Counters counters;
    const std::vector<uint8_t> rgba = EndFrame(counters);
    ASSERT_NE(nullptr, scaled->GetPrescaledMesh());
    EXPECT_EQ(nullptr, plain->GetPrescaledMesh());
    const ColorRGBA32 front = ColorAt(rgba, 320, 240);
    ASSERT_NE(0, front.r + front.g + front.b);
    EXPECT_EQ(32 * 64, CountColor(rgba, front, 304, 335, 208, 271));
    EXPECT_EQ(32 * 64, CountColor(rgba, front, 200, 440, 150, 330));
    const ColorRGBA32 other = ColorAt(rgba, 100, 100);
    EXPECT_EQ(32 * 32, CountColor(rgba, other, 60, 140, 60, 140));

    // Back to a uniform scale: the copy goes on the next draw.
    GetTransform(scaled->GetGameObject())->SetLocalScale(Vector3f(16, 16, 16));
    scaled->OnTransformChanged(kScaleChanged);
    EXPECT_EQ(m_Cube, scaled->GetDrawMesh());
    EXPECT_EQ(nullptr, scaled->GetPrescaledMesh());
}
