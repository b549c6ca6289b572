// Immediate draws on the OpenGL device (llvmpipe), read back: a tinted sprite through the dynamic
// vertex buffer shows texel x tint, and a cube drawn with an object matrix covers the pixels its
// front face projects to, with the device's view and world matrices as they were afterwards.
#include "Gfx/GL/GLTestSupport.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Rendering/ImmediateDraws.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"
#include "Support/TestGameObjects.h"
#include "Support/TextureSamplePass.h"

namespace
{

// Four quadrants of 2 x 2 texels: bottom-left red-ish, bottom-right green-ish, top-left blue-ish,
// top-right grey.
const uint8_t kQuadrantBytes[4][4] = {{200, 40, 100, 255}, {20, 220, 60, 255}, {90, 10, 250, 255}, {128, 128, 128, 255}};

void FillQuadrants(Texture2D&, uint8_t* texel, int x, int y, int, int)
{
    const uint8_t* c = kQuadrantBytes[(y >= 2 ? 2 : 0) + (x >= 2 ? 1 : 0)];
    texel[0] = c[0], texel[1] = c[1], texel[2] = c[2], texel[3] = c[3];
}

class ImmediateDraw : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!Object::IsClassRegistered(ClassID_Sprite))
        {
            if (!Object::IsClassRegistered(ClassID_Texture2D))
            {
                Texture::RegisterClass();
                Texture2D::RegisterClass();
            }
            Sprite::RegisterClass();
            Object::BuildClassBitSets();
        }
    }
    void SetUp() override
    {
        TestGLDevice();
        InstallTextureDeviceHooks();
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        TestGLDevice().InvalidateState();
        ResetTestDeviceState();
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    }
    std::vector<Object*> m_Objects;
};

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

int Width()
{
    return TestGLDevice().GetCurrentTargetWidth();
}
int Height()
{
    return TestGLDevice().GetCurrentTargetHeight();
}
} // namespace

TEST_F(ImmediateDraw, TintedSpriteShowsTexelTimesTint)
{
    Texture2D* texture = CreateGeneratedTexture2D(4, 4, kTexFormatRGBA32, &FillQuadrants, false);
    ASSERT_NE(nullptr, texture);
    m_Objects.push_back(texture);
    Sprite* sprite = NewObject<Sprite>();
    m_Objects.push_back(sprite);
    // 4 pixels at 2 pixels per unit around the centre: the quad spans -1..1, the whole clip space.
    sprite->Initialize(texture, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 2.0f, 0, 0);

    ShaderLang::Pass* pass = NewPassFromShaderText("Shader \"T\" { SubShader { Pass { Cull Off Lighting Off "
                                       "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color "
                                       "Bind \"TexCoord\", texcoord0 } "
                                       "SetTexture [_MainTex] { combine texture * primary } } } }");
    ASSERT_NE(nullptr, pass);
    ShaderLang::PropertySheet* sheet = new ShaderLang::PropertySheet();
    sheet->SetTextureWithPlacement(FastPropertyName("_MainTex").index, texture, 1, 1, 0, 0);
    for (const ColorRGBAf tint : {ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0.5f, 1, 0.25f, 1), ColorRGBAf(2, 0.75f, -1, 1)})
    {
        SCOPED_TRACE(std::to_string(tint.r) + " " + std::to_string(tint.g) + " " + std::to_string(tint.b));
        GfxDeviceGL& device = TestGLDevice();
        device.Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
        const VertexChannelBindings* bindings = pass->ApplyPass(0, sheet);
        ASSERT_NE(nullptr, bindings);
        DrawSpriteRaw(*bindings, *sprite, tint);
        uint8_t tintBytes[4];
        SpriteColorBytes(tint, false, tintBytes);
        // The centre of each quadrant samples that quadrant's texels alone.
        for (int q = 0; q < 4; ++q)
        {
            const int x = (q & 1) != 0 ? Width() * 3 / 4 : Width() / 4;
            const int y = (q & 2) != 0 ? Height() * 3 / 4 : Height() / 4;
            int expected[4];
            for (int c = 0; c < 4; ++c)
                expected[c] = (int)std::lround(kQuadrantBytes[q][c] * tintBytes[c] / 255.0);
            EXPECT_TRUE(PixelNear(ReadPixel(x, y), expected[0], expected[1], expected[2], expected[3], 3)) << "quadrant " << q;
        }
    }
    pass->Release();
    sheet->Release();
}

TEST_F(ImmediateDraw, CubeDrawnWithAMatrixCoversItsProjectedFrontFaceAndLeavesTheMatricesAsTheyWere)
{
    GfxDeviceGL& device = TestGLDevice();
    const int w = Width(), h = Height();
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60.0f, (float)w / h, 0.3f, 1000.0f);
    view.SetScale(Vector3f(1, 1, -1)); // camera at the origin looking along +z
    world.SetTranslate(Vector3f(7, 8, 9));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    const float white[4] = {1, 1, 1, 1};
    device.SetColor(white);

    // The unit cube around the origin, two sub-meshes (three faces each).
    Mesh* cube = NewObject<Mesh>();
    m_Objects.push_back(cube);
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f));
    ASSERT_TRUE(cube->SetVertices(corners.data(), 8));
    const uint32_t first[] = {0, 1, 3, 0, 3, 2, 0, 4, 5, 0, 5, 1, 0, 2, 6, 0, 6, 4};
    const uint32_t second[] = {4, 5, 7, 4, 7, 6, 2, 6, 7, 2, 7, 3, 1, 5, 7, 1, 7, 3};
    cube->SetSubMeshCount(2);
    ASSERT_TRUE(cube->SetIndices(first, 18, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(cube->SetIndices(second, 18, 1, kMeshTopologyTriangles));
    VertexChannelBindings bindings;
    bindings.Bind(kVertexChannelVertex, kVertexTargetVertex);

    // Centred at (0.25, -0.125, 6): the near face at z 5.5 spans x -0.25..0.75, y -0.625..0.375; with
    // the view axis through that face, the cube's silhouette is the face.
    const float f = (h * 0.5f) / std::tan(30.0f * 3.14159265f / 180.0f);
    const float left = w * 0.5f - 0.25f / 5.5f * f, right = w * 0.5f + 0.75f / 5.5f * f;
    const float bottom = h * 0.5f - 0.625f / 5.5f * f, top = h * 0.5f + 0.375f / 5.5f * f;
    struct Case
    {
        const char* form;
        int32_t subMesh;
    };
    for (const Case c : {Case{"matrix", -1}, Case{"position and rotation", -1}, Case{"matrix", 0}, Case{"matrix", -7}})
    {
        SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.subMesh));
        device.Clear(kGfxClearColor | kGfxClearDepth, kBlack, 1.0f, 0);
        if (std::string(c.form) == "matrix")
        {
            Matrix4x4f matrix;
            matrix.SetTranslate(Vector3f(0.25f, -0.125f, 6));
            DrawMeshNow(bindings, *cube, matrix, c.subMesh);
        }
        else
            DrawMeshNow(bindings, *cube, Vector3f(0.25f, -0.125f, 6), Quaternionf(0, 0, 0, 1), c.subMesh);
        EXPECT_TRUE(SameMatrix(view, device.GetViewMatrix()));
        EXPECT_TRUE(SameMatrix(world, device.GetWorldMatrix()));
        std::vector<uint8_t> rgba((size_t)w * h * 4);
        ASSERT_TRUE(device.CaptureScreenshot(0, 0, w, h, rgba.data()));
        int wrong = 0, lit = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const float px = x + 0.5f, py = y + 0.5f;
                if (std::fabs(px - left) < 1 || std::fabs(px - right) < 1 || std::fabs(py - bottom) < 1 || std::fabs(py - top) < 1)
                    continue; // edge pixels
                const bool inside = px > left && px < right && py > bottom && py < top;
                const bool white = rgba[((size_t)y * w + x) * 4] == 255;
                lit += white ? 1 : 0;
                // Sub-mesh 0 holds the near face (z -0.5): alone it covers the same pixels. The last
                // (drawn for -7) holds the far face and the +x and +y sides: inside the face only.
                const bool bad = c.subMesh == -7 ? (white && !inside) : inside != white;
                if (bad && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        EXPECT_EQ(0, wrong);
        EXPECT_GT(lit, 1000);
        // The near face's lower left corner: only sub-mesh 0 reaches it.
        const int cornerX = (int)left + 2, cornerY = (int)bottom + 2;
        EXPECT_EQ(c.subMesh == -7 ? 0 : 255, rgba[((size_t)cornerY * w + cornerX) * 4]);
    }
}
