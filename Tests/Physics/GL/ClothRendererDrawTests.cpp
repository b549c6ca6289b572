// The cloth renderer on the OpenGL device (llvmpipe): a 2 x 2 cloth square at z = 5 before a
// 60-degree camera at the origin covers the screen centre (x = 320 + 83.14 X, y = 240 + 83.14 Y,
// so x 237-403, y 157-323). Position and normal upload a 24-byte stride; asking for texture
// coordinates too re-uploads once with 32; a mesh without colours draws opaque white vertex colours
// even with a black current colour.
#include <gtest/gtest.h>

#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Gfx/VBO.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Physics/ClothRenderer.h"
#include "Runtime/Physics/InteractiveCloth.h"
#include "Support/TestGameObjects.h"

namespace
{
constexpr int kWidth = 640, kHeight = 480;

void SetUpCamera(const float colour[4])
{
    GfxDeviceGL& device = TestGLDevice();
    ResetTestDeviceState();
    device.SetViewport(0, 0, kWidth, kHeight);
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60.0f, (float)kWidth / kHeight, 0.3f, 1000.0f);
    view.SetScale(Vector3f(1, 1, -1));
    world.SetIdentity();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    device.SetColor(colour);
}

// A 3 x 3 grid over x, y in [-1, 1] at z = 5, both windings so either side draws.
Mesh* MakeSquare()
{
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            vertices.emplace_back(-1.0f + x, -1.0f + y, 5.0f);
            normals.emplace_back(0.0f, 0.0f, -1.0f);
            uv.emplace_back(x * 0.5f, y * 0.5f);
        }
    std::vector<uint32_t> indices;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            const uint32_t a = y * 3 + x, b = a + 1, c = a + 3, d = c + 1;
            for (uint32_t i : {a, c, b, b, c, d, a, b, c, b, d, c})
                indices.push_back(i);
        }
    Mesh* mesh = NewObject<Mesh>();
    EXPECT_TRUE(mesh->SetVertices(vertices.data(), 9));
    EXPECT_TRUE(mesh->SetNormals(normals.data(), 9));
    EXPECT_TRUE(mesh->SetUv(0, uv.data(), 9));
    EXPECT_TRUE(mesh->SetIndices(indices.data(), (uint32_t)indices.size(), 0, kMeshTopologyTriangles));
    return mesh;
}

// The screen's alpha is not what these draws are about: red, green and blue only.
::testing::AssertionResult White(int x, int y)
{
    const Pixel p = ReadPixel(x, y);
    if (p.r >= 253 && p.g >= 253 && p.b >= 253)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not white";
}

VertexChannelBindings Bindings(std::initializer_list<std::pair<int, int>> pairs)
{
    VertexChannelBindings bindings;
    for (const auto& pair : pairs)
        bindings.Bind(pair.first, pair.second);
    return bindings;
}

class ClothRendererDraw : public PhysicsWorldTest
{
};
} // namespace

TEST_F(ClothRendererDraw, StridesFollowTheMaterialAndColoursDrawWhite)
{
    Mesh* mesh = MakeSquare();
    GameObject& object = MakeObject("Cloth");
    InteractiveCloth& cloth = Add<InteractiveCloth>(object);
    cloth.SetUseGravity(false);
    cloth.SetMesh(PPtr<Mesh>(mesh));
    ClothRenderer& renderer = Add<ClothRenderer>(object);
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    ASSERT_NE(nullptr, renderer.GetVertexBuffer());

    const float white[4] = {1, 1, 1, 1};
    SetUpCamera(white);
    renderer.Render(0, Bindings({{kVertexChannelVertex, kVertexTargetVertex}, {kVertexChannelNormal, kVertexTargetNormal}}));
    EXPECT_EQ(24, renderer.GetVertexBuffer()->GetStream(0).stride);
    EXPECT_EQ(3u, renderer.GetUploadedChannels());
    EXPECT_EQ(0u, cloth.GetKitVertexCounter());
    EXPECT_TRUE(White(320, 240));
    EXPECT_FALSE(White(200, 240));
    EXPECT_EQ(0, ReadPixel(200, 240).r);
    // The bounds are the cloth's world box.
    EXPECT_EQ(Vector3f(0, 0, 5), renderer.GetClothBounds().GetCenter());
    EXPECT_EQ(Vector3f(1, 1, 0), renderer.GetClothBounds().GetExtent());

    renderer.Render(0, Bindings({{kVertexChannelVertex, kVertexTargetVertex},
                                 {kVertexChannelNormal, kVertexTargetNormal},
                                 {kVertexChannelTexCoord0, kVertexTargetTexCoord0}}));
    EXPECT_EQ(32, renderer.GetVertexBuffer()->GetStream(0).stride);
    EXPECT_EQ(0x0Bu, renderer.GetUploadedChannels());
    // Tangents are not in the mesh: left out and recorded as missing.
    renderer.Render(0, Bindings({{kVertexChannelVertex, kVertexTargetVertex}, {kVertexChannelTangent, kVertexTargetAttrib0}}));
    EXPECT_EQ(1u << kVertexChannelTangent, renderer.GetMissingChannels());
    EXPECT_EQ(12, renderer.GetVertexBuffer()->GetStream(0).stride);

    // A black current colour: only the uploaded white vertex colours light the centre.
    const float black[4] = {0, 0, 0, 1};
    SetUpCamera(black);
    renderer.Render(0, Bindings({{kVertexChannelVertex, kVertexTargetVertex}, {kVertexChannelColor, kVertexTargetColor}}));
    EXPECT_EQ(16, renderer.GetVertexBuffer()->GetStream(0).stride);
    EXPECT_TRUE(White(320, 240));
    EXPECT_TRUE(White(300, 200));

    // Re-created buffers (as after a device re-creation) draw again at the next Render.
    renderer.ReleaseVertexBuffer();
    renderer.CreateVertexBuffer();
    EXPECT_EQ(0u, renderer.GetUploadedChannels());
    SetUpCamera(black);
    renderer.Render(0, Bindings({{kVertexChannelVertex, kVertexTargetVertex}, {kVertexChannelColor, kVertexTargetColor}}));
    EXPECT_TRUE(White(320, 240));
    DestroyObjectHighLevel(&object, true);
    DestroyObjectHighLevel(mesh);
}

TEST_F(ClothRendererDraw, HiddenRenderersPauseTheirClothWhenAsked)
{
    Mesh* mesh = MakeSquare();
    GameObject& object = MakeObject("Cloth");
    InteractiveCloth& cloth = Add<InteractiveCloth>(object);
    cloth.SetMesh(PPtr<Mesh>(mesh));
    ClothRenderer& renderer = Add<ClothRenderer>(object);
    ASSERT_NE(nullptr, cloth.GetKitCloth());
    EXPECT_TRUE(renderer.GetPauseWhenNotVisible());
    renderer.SetPauseWhenNotVisible(false);
    renderer.RendererBecameInvisible();
    EXPECT_EQ(0, cloth.GetSuspendCount());
    renderer.SetPauseWhenNotVisible(true);
    renderer.RendererBecameInvisible();
    EXPECT_EQ(1, cloth.GetSuspendCount());
    EXPECT_TRUE(renderer.IsPausedByVisibility());
    EXPECT_NE(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_STATIC);
    // Turning the option off keeps the pause until the renderer is seen again.
    renderer.SetPauseWhenNotVisible(false);
    EXPECT_EQ(1, cloth.GetSuspendCount());
    renderer.RendererBecameVisible();
    EXPECT_EQ(0, cloth.GetSuspendCount());
    EXPECT_EQ(0u, cloth.GetKitCloth()->getFlags() & NX_CLF_STATIC);
    DestroyObjectHighLevel(&object, true);
    DestroyObjectHighLevel(mesh);
}
