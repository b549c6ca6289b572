// Cube maps and volume textures on the OpenGL device: uploaded by the texture objects themselves and
// sampled through a fixed-function stage that reads them from a property sheet. A cube map shows
// each face along its axis and each face's mip level where the screen's texel rate asks for it; a
// volume shows its slices at their depths.
#include "Gfx/GLTextures/TextureTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Gfx/Image.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"
#include "Shaders/ShaderTestSupport.h"
#include "Support/LogCapture.h"

namespace
{
// Face f, level L: red and green tell the face, blue the level.
ColorRGBA32 FaceLevelColor(int face, int level)
{
    return ColorRGBA32((uint8_t)(40 * face + 20), (uint8_t)(250 - 40 * face), (uint8_t)(60 * level + 10), 255);
}

// The direction of a face's point (s, t) in -1..1, s to the right and t down, in the usual cube-map
// convention (+X: s = -z, t = -y; -X: s = z; +Y: s = x, t = z; -Y: t = -z; +Z: s = x; -Z: s = -x).
void FaceDirection(int face, float s, float t, float d[3])
{
    switch (face)
    {
        case 0: d[0] = 1, d[1] = -t, d[2] = -s; break;
        case 1: d[0] = -1, d[1] = -t, d[2] = s; break;
        case 2: d[0] = s, d[1] = 1, d[2] = t; break;
        case 3: d[0] = s, d[1] = -1, d[2] = -t; break;
        case 4: d[0] = s, d[1] = -t, d[2] = 1; break;
        default: d[0] = -s, d[1] = -t, d[2] = -1; break;
    }
}

class CubemapVolumeDraw : public ShaderLangTest
{
protected:
    void SetUp() override
    {
        ShaderLang::InstallDeviceValueLookups();
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        GfxDeviceGL& device = TestGLDevice();
        TextureCombiners* none = device.CreateTextureCombiners(0, nullptr, nullptr);
        device.SetTextureCombiners(none, nullptr);
        device.DeleteTextureCombiners(none);
        device.ResetContextState();
        device.InvalidateState();
        EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
        ShaderLangTest::TearDown();
    }

    // One stage showing the texture (replace), then a quad over the size x size viewport whose four
    // corners (bottom-left, bottom-right, top-right, top-left) carry the given coordinates.
    void DrawWithCoordinates(Texture& texture, int size, const float corners[4][3])
    {
        GfxDeviceGL& device = TestGLDevice();
        ResetTestDeviceState();
        const float black[4] = {0, 0, 0, 0};
        device.Clear(kGfxClearAll, black, 1.0f, 0);
        device.SetViewport(0, 0, size, size);
        ShaderLang::PropertySheet sheet;
        const int32_t name = PropertyID("_CubeVolumeDrawTex");
        sheet.SetTexture(name, &texture);
        ShaderLang::TextureStage stage;
        stage.textureProperty = name;
        stage.colorCombiner = 1u << 16;
        stage.alphaCombiner = (1u << 16) | (1u << 18);
        TextureCombiners* combiners = device.CreateTextureCombiners(1, &stage, &sheet);
        ASSERT_NE(combiners, nullptr);
        device.SetTextureCombiners(combiners, &sheet);
        const float positions[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateColor(ColorRGBAf(1, 1, 1, 1));
        for (int i = 0; i < 4; ++i)
        {
            device.ImmediateTexCoordAll(corners[i][0], corners[i][1], corners[i][2]);
            device.ImmediateVertex(positions[i][0], positions[i][1], 0);
        }
        device.ImmediateEnd();
        device.DeleteTextureCombiners(combiners);
    }

    // Every pixel of the size x size corner near the colour.
    static int WrongPixels(int size, const ColorRGBA32& c, int tolerance = 1)
    {
        int wrong = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (!PixelNear(ReadPixel(x, y), c.r, c.g, c.b, c.a, tolerance))
                    ++wrong;
        return wrong;
    }

    GraphicsCaps m_SavedCaps;
};

// Six faces of distinct colours: looking along +X, -X, +Y, -Y, +Z and -Z shows faces 0 to 5.
TEST_F(CubemapVolumeDraw, EachAxisShowsItsFace)
{
    for (const int format : {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatARGB32})
    {
        SCOPED_TRACE(GetTextureFormatString(format));
        Cubemap cube;
        ASSERT_TRUE(cube.CreateCubeImage(4, 4, format));
        for (int f = 0; f < 6; ++f)
        {
            ImageView view;
            ASSERT_TRUE(cube.GetWriteImageView(view, f, 0));
            view.Fill(FaceLevelColor(f, 0));
        }
        cube.SetFilterMode(0);
        cube.Apply(false, false);
        ASSERT_TRUE(cube.IsTextureUploaded());
        const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (int f = 0; f < 6; ++f)
        {
            const float corners[4][3] = {{axes[f][0], axes[f][1], axes[f][2]},
                                         {axes[f][0], axes[f][1], axes[f][2]},
                                         {axes[f][0], axes[f][1], axes[f][2]},
                                         {axes[f][0], axes[f][1], axes[f][2]}};
            DrawWithCoordinates(cube, 8, corners);
            EXPECT_EQ(WrongPixels(8, FaceLevelColor(f, 0)), 0) << "axis of face " << f;
        }
    }
}

// An 8 x 8 cube map with its chain, each level of each face its own colour. A face drawn whole into
// 8 >> L pixels samples at 2^L texels per pixel, which point filtering with mipmaps serves from
// level L of that face.
TEST_F(CubemapVolumeDraw, EachFaceShowsTheMipLevelTheTexelRateAsks)
{
    Cubemap cube;
    ASSERT_TRUE(cube.CreateCubeImage(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask));
    ASSERT_EQ(cube.CountDataMipmaps(), 4);
    for (int f = 0; f < 6; ++f)
        for (int level = 0; level < 4; ++level)
        {
            ImageView view;
            ASSERT_TRUE(cube.GetWriteImageView(view, f, level));
            view.Fill(FaceLevelColor(f, level));
        }
    cube.SetFilterMode(0);
    cube.Apply(false, false);
    for (int f = 0; f < 6; ++f)
        for (int level = 0; level < 4; ++level)
        {
            SCOPED_TRACE("face " + std::to_string(f) + " level " + std::to_string(level));
            float corners[4][3];
            const float st[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
            for (int i = 0; i < 4; ++i)
                FaceDirection(f, st[i][0], st[i][1], corners[i]);
            DrawWithCoordinates(cube, 8 >> level, corners);
            EXPECT_EQ(WrongPixels(8 >> level, FaceLevelColor(f, level)), 0);
        }
}

// A 4 x 4 x 4 volume whose texel (x, y, z) is (60x, 60y, 60z + 30): drawn over 64 x 64 pixels with
// depth coordinate (z + 0.5) / 4, each 16 x 16 cell shows texel (x, y) of slice z.
TEST_F(CubemapVolumeDraw, AVolumeShowsItsSlicesAtTheirDepths)
{
    if (!GetGraphicsCaps().supports3DTextures)
        GTEST_SKIP() << "the driver has no volume textures";
    for (const int format : {kTexFormatRGBA32, kTexFormatRGB24})
    {
        SCOPED_TRACE(GetTextureFormatString(format));
        Texture3D volume;
        ASSERT_TRUE(volume.InitVolume(4, 4, 4, format, false));
        std::vector<ColorRGBAf> colors(64);
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    colors[(z * 4 + y) * 4 + x] = ColorRGBAf(60 * x / 255.0f, 60 * y / 255.0f, (60 * z + 30) / 255.0f, 1);
        volume.SetPixels(64, colors.data(), 0);
        volume.SetFilterMode(0);
        volume.Apply(false);
        ASSERT_TRUE(volume.IsTextureUploaded());
        for (int z = 0; z < 4; ++z)
        {
            const float r = (z + 0.5f) / 4.0f;
            const float corners[4][3] = {{0, 0, r}, {1, 0, r}, {1, 1, r}, {0, 1, r}};
            DrawWithCoordinates(volume, 64, corners);
            int wrong = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    if (!PixelNear(ReadPixel(16 * x + 8, 16 * y + 8), 60 * x, 60 * y, 60 * z + 30, 255, 1))
                        ++wrong;
            EXPECT_EQ(wrong, 0) << "slice " << z;
        }
    }
}

// Level 1 of a mipmapped volume (each texel the average of a 2 x 2 x 2 block, slices averaged in
// pairs) is what the device shows at two texels per pixel.
TEST_F(CubemapVolumeDraw, AVolumeMipLevelIsBuiltFromSlicePairs)
{
    if (!GetGraphicsCaps().supports3DTextures)
        GTEST_SKIP() << "the driver has no volume textures";
    Texture3D volume;
    ASSERT_TRUE(volume.InitVolume(4, 4, 4, kTexFormatRGBA32, true));
    std::vector<ColorRGBAf> colors(64);
    for (int z = 0; z < 4; ++z)
        for (int i = 0; i < 16; ++i)
            colors[z * 16 + i] = ColorRGBAf(0, (40 * z) / 255.0f, 200 / 255.0f, 1);
    volume.SetPixels(64, colors.data(), 0);
    volume.SetFilterMode(0);
    volume.Apply(true);
    // Level 1, slice 0 averages slices 0 and 1 (green 20), slice 1 averages 2 and 3 (green 100).
    for (int z = 0; z < 2; ++z)
    {
        const float r = (z + 0.5f) / 2.0f;
        const float corners[4][3] = {{0, 0, r}, {1, 0, r}, {1, 1, r}, {0, 1, r}};
        DrawWithCoordinates(volume, 2, corners);
        EXPECT_EQ(WrongPixels(2, ColorRGBA32(0, (uint8_t)(20 + 80 * z), 200, 255)), 0) << "slice " << z;
    }
}
} // namespace

// DXT cube maps whose faces are smaller than a block (1 x 1, 2 x 2), with and without their chain:
// each level is one block, and every face shows its own solid colour.
TEST_F(CubemapVolumeDraw, SmallDXTCubeMapsUploadAndShowTheirFaces)
{
    if (!GetGraphicsCaps().supportsDXT)
        GTEST_SKIP() << "the driver has no DXT textures";
    // 565 colours that survive the round trip exactly: pure channels.
    const uint16_t faceColors[6] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F};
    const ColorRGBA32 expected[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                     {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    for (const int size : {1, 2})
        for (const bool mips : {false, true})
        {
            SCOPED_TRACE("size " + std::to_string(size) + (mips ? " with mips" : " without mips"));
            Cubemap cube;
            ASSERT_TRUE(cube.CreateCubeImage(size, size, kTexFormatDXT1, mips ? Texture2D::kMipmapMask : 0));
            const int levels = mips ? cube.CountDataMipmaps() : 1;
            for (int f = 0; f < 6; ++f)
            {
                uint8_t* blocks = cube.GetRawImageData(f);
                ASSERT_NE(blocks, nullptr);
                for (int level = 0; level < levels; ++level)
                {
                    uint8_t* b = blocks + 8 * level;
                    memcpy(b, &faceColors[f], 2);
                    memcpy(b + 2, &faceColors[f], 2);
                    memset(b + 4, 0, 4);
                }
            }
            cube.SetFilterMode(0);
            cube.Apply(false, false);
            ASSERT_TRUE(cube.IsTextureUploaded());
            const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
            for (int f = 0; f < 6; ++f)
            {
                const float corners[4][3] = {{axes[f][0], axes[f][1], axes[f][2]},
                                             {axes[f][0], axes[f][1], axes[f][2]},
                                             {axes[f][0], axes[f][1], axes[f][2]},
                                             {axes[f][0], axes[f][1], axes[f][2]}};
                DrawWithCoordinates(cube, 4, corners);
                EXPECT_EQ(WrongPixels(4, expected[f], 2), 0) << "axis of face " << f;
            }
        }
}

// The same for a 2D texture: a 1 x 1 or 2 x 2 DXT1 texture with its chain goes decoded with its own
// levels (not the 4 x 4 block chain's three) and shows its colour.
TEST_F(CubemapVolumeDraw, SmallDXTTexturesWithMipmapsUpload)
{
    if (!GetGraphicsCaps().supportsDXT)
        GTEST_SKIP() << "the driver has no DXT textures";
    const uint16_t green = 0x07E0;
    for (const int size : {1, 2})
    {
        SCOPED_TRACE("size " + std::to_string(size));
        Texture2D texture;
        ASSERT_TRUE(texture.CreateImage(size, size, kTexFormatDXT1, Texture2D::kMipmapMask));
        for (int level = 0; level < texture.CountDataMipmaps(); ++level)
        {
            uint8_t* b = texture.GetRawImageData(0) + 8 * level;
            memcpy(b, &green, 2);
            memcpy(b + 2, &green, 2);
            memset(b + 4, 0, 4);
        }
        texture.SetFilterMode(0);
        LogCapture log(LogCapture::kQuietConsole);
        texture.Apply(false, false);
        EXPECT_TRUE(log.Texts().empty()) << log.Text();
        const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        DrawWithCoordinates(texture, 4, corners);
        EXPECT_EQ(WrongPixels(4, ColorRGBA32(0, 255, 0, 255), 2), 0);
    }
}
