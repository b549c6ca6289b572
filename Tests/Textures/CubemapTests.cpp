// Cube maps without a real device: creation and its refusals, per-face mip rebuilding, the upload's
// clamp and image-count rule, and edge smoothing checked against the cube's geometry (which faces
// share a texel follows from the direction each face texel points in, independently of the tables).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Textures/Cubemap.h"
#include "Support/LogCapture.h"

namespace
{
// Distinct colours per face, +X .. -Z.
const uint8_t kFaceColors[6][4] = {{240, 0, 0, 255},  {0, 240, 0, 255},   {0, 0, 240, 255},
                                   {240, 240, 0, 60}, {0, 240, 240, 120}, {240, 0, 240, 180}};

void FillFaces(Cubemap& cube)
{
    for (int f = 0; f < 6; ++f)
        for (int level = 0; level < cube.CountDataMipmaps(); ++level)
        {
            ImageView view;
            ASSERT_TRUE(cube.GetWriteImageView(view, f, level));
            view.Fill(ColorRGBA32(kFaceColors[f][0], kFaceColors[f][1], kFaceColors[f][2], kFaceColors[f][3]));
        }
}

const uint8_t* TexelOf(Cubemap& cube, int face, int level, int x, int y)
{
    ImageView view;
    EXPECT_TRUE(cube.GetWriteImageView(view, face, level));
    return view.GetData() + (size_t)y * view.GetRowBytes() + (size_t)x * 4;
}

// The faces a texel of an n x n face touches: its own and, along the cube's edges and corners, the
// faces of each direction component that reaches +-1. Face axes in the usual cube-map convention:
// +X: s = -z, t = -y; -X: s = z, t = -y; +Y: s = x, t = z; -Y: s = x, t = -z; +Z: s = x, t = -y;
// -Z: s = -x, t = -y (s to the right, t down).
std::vector<int> FacesSharing(int face, int n, int x, int y)
{
    const float s = x == 0 ? -1.0f : (x == n - 1 ? 1.0f : 0.0f);
    const float t = y == 0 ? -1.0f : (y == n - 1 ? 1.0f : 0.0f);
    float d[3] = {0, 0, 0};
    switch (face)
    {
        case 0: d[0] = 1, d[2] = -s, d[1] = -t; break;
        case 1: d[0] = -1, d[2] = s, d[1] = -t; break;
        case 2: d[1] = 1, d[0] = s, d[2] = t; break;
        case 3: d[1] = -1, d[0] = s, d[2] = -t; break;
        case 4: d[2] = 1, d[0] = s, d[1] = -t; break;
        default: d[2] = -1, d[0] = -s, d[1] = -t; break;
    }
    std::vector<int> faces;
    for (int axis = 0; axis < 3; ++axis)
        if (d[axis] != 0.0f)
            faces.push_back(axis * 2 + (d[axis] > 0 ? 0 : 1));
    return faces;
}

class CubemapTest : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }
    GraphicsCaps m_SavedCaps;
};
} // namespace

TEST_F(CubemapTest, CreationWantsSquarePowerOfTwoFaces)
{
    struct Case
    {
        int width, height, format, flags;
        const char* message; // null: created
    };
    const Case cases[] = {
        {16, 16, kTexFormatRGBA32, Texture2D::kMipmapMask, nullptr},
        {1, 1, kTexFormatRGB24, 0, nullptr},
        {8, 8, kTexFormatDXT1, 0, nullptr},
        {64, 32, kTexFormatRGBA32, 0, "Cubemap faces must be square"},
        {48, 48, kTexFormatRGBA32, 0, "Texture has non-power of two size"},
        {16, 12, kTexFormatRGBA32, 0, "Texture has non-power of two size"},
        {16, 16, 99, 0, "TextureFormat is invalid!"},
        {16384, 16384, kTexFormatRGBA32, 0, "Texture has out of range width / height"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Cubemap cube;
        ASSERT_TRUE(cube.CreateCubeImage(4, 4, kTexFormatARGB32));
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(cube.CreateCubeImage(c.width, c.height, c.format, c.flags), c.message == nullptr);
        const std::vector<std::string> errors = log.Texts(LogType::Error);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(cube.GetImageCount(), 6);
            EXPECT_EQ(cube.GetDataWidth(), c.width);
            EXPECT_EQ(cube.GetDataHeight(), c.width);
            EXPECT_EQ(cube.GetTextureFormat(), c.format);
            const int imageSize = (c.flags & Texture2D::kMipmapMask) ? GetMipChainSize(c.width, c.width, c.format)
                                                                     : CalculateImageSize(c.width, c.width, c.format);
            EXPECT_EQ(cube.GetCompleteImageSize(), imageSize);
            EXPECT_EQ(cube.GetRawImageDataSize(), 6u * (size_t)imageSize);
        }
        else
        {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.message);
            EXPECT_EQ(cube.GetDataWidth(), 4);
            EXPECT_EQ(cube.GetTextureFormat(), kTexFormatARGB32);
        }
        EXPECT_EQ(cube.GetTextureDimension(), 4);
        ASSERT_EQ(cube.GetSourceTextures().size(), 6u);
        for (const PPtr<Texture2D>& source : cube.GetSourceTextures())
            EXPECT_TRUE(source.IsNull());
    }
}

TEST_F(CubemapTest, MipChainsAreRebuiltPerFace)
{
    Cubemap cube;
    ASSERT_TRUE(cube.CreateCubeImage(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    FillFaces(cube);
    for (int f = 0; f < 6; ++f)
    {
        ImageView top;
        ASSERT_TRUE(cube.GetWriteImageView(top, f, 0));
        top.Fill(ColorRGBA32((uint8_t)(f * 40), 10, 20, 255));
        ImageView last;
        ASSERT_TRUE(cube.GetWriteImageView(last, f, 2));
        last.Fill(ColorRGBA32(0, 0, 0, 0));
    }
    cube.RegenerateMipmaps();
    for (int f = 0; f < 6; ++f)
        for (int level = 1; level < 3; ++level)
            EXPECT_EQ(TexelOf(cube, f, level, 0, 0)[0], f * 40) << "face " << f << " level " << level;

    LogCapture log(LogCapture::kQuietConsole);
    Cubemap dxt;
    ASSERT_TRUE(dxt.CreateCubeImage(8, 8, kTexFormatDXT5, Texture2D::kMipmapMask));
    dxt.RegenerateMipmaps();
    Cubemap twoImages;
    ASSERT_TRUE(twoImages.CreateImage(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 2));
    twoImages.RegenerateMipmaps();
    const std::vector<std::string> expected = {"Rebuilding mipmaps of compressed textures is not supported",
                                               "Cubemap must have 6 faces"};
    EXPECT_EQ(log.Texts(LogType::Error), expected);
}

// The upload samples clamped whatever was stored; without six images nothing reaches the device.
TEST_F(CubemapTest, UploadClampsAndWantsSixFaces)
{
    Cubemap cube;
    ASSERT_TRUE(cube.CreateCubeImage(4, 4, kTexFormatRGBA32));
    cube.GetSettings().m_WrapMode = 0;
    {
        LogCapture log(LogCapture::kQuietConsole);
        cube.Apply(false, false);
        EXPECT_TRUE(log.Texts(LogType::Error).empty());
    }
    EXPECT_TRUE(cube.IsTextureUploaded());
    EXPECT_EQ(cube.GetUploadCount(), 1);
    EXPECT_EQ(cube.GetWrapMode(), 1);
    EXPECT_NE(cube.GetRawImageData(5), nullptr);

    // Dropping the pixels keeps the faces' fields.
    cube.Apply(false, true);
    EXPECT_EQ(cube.GetUploadCount(), 2);
    EXPECT_EQ(cube.GetRawImageData(0), nullptr);
    EXPECT_EQ(cube.GetCompleteImageSize(), 0);
    EXPECT_EQ(cube.GetDataWidth(), 4);

    Cubemap five;
    ASSERT_TRUE(five.CreateImage(4, 4, kTexFormatRGBA32, 0, 5));
    LogCapture log(LogCapture::kQuietConsole);
    five.Apply(false, false);
    EXPECT_FALSE(five.IsTextureUploaded());
    const std::vector<std::string> expected = {"GetGLWidth() != GetGLHeight() || m_ImageCount != 6"};
    EXPECT_EQ(log.Texts(LogType::Error), expected);
}

// With uniform faces and width 1 every edge texel becomes the average of the faces it lies on (two
// along an edge, three at a corner, all six on a 1 x 1 level) on every level; inner texels keep
// their face's colour.
TEST_F(CubemapTest, SmoothingAveragesTheFacesThatMeetAtEachEdgeTexel)
{
    Cubemap cube;
    ASSERT_TRUE(cube.CreateCubeImage(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask));
    FillFaces(cube);
    cube.SmoothEdges(1);
    int wrong = 0;
    for (int level = 0; level < 4; ++level)
    {
        const int n = 8 >> level;
        for (int f = 0; f < 6; ++f)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                {
                    std::vector<int> faces = FacesSharing(f, n, x, y);
                    if (n == 1)
                        faces = {0, 1, 2, 3, 4, 5};
                    const uint8_t* texel = TexelOf(cube, f, level, x, y);
                    for (int c = 0; c < 4; ++c)
                    {
                        float sum = 0.0f;
                        for (int g : faces)
                            sum += kFaceColors[g][c];
                        const float expected = sum / (float)faces.size();
                        if (std::fabs(texel[c] - expected) > 1.0f)
                        {
                            if (++wrong < 8)
                                ADD_FAILURE() << "level " << level << " face " << f << " (" << x << ", " << y
                                              << ") channel " << c << ": " << (int)texel[c] << ", expected "
                                              << expected;
                        }
                    }
                }
    }
    EXPECT_EQ(wrong, 0);
}

// Width 2 on an 8 x 8 face: the first texel inward moves half way to the edge's average (weight
// 3 (1/2)^2 - 2 (1/2)^3 = 0.5); the second keeps its colour. Width 0 and cube maps without a mip
// chain are left alone; block formats cannot be drawn into.
TEST_F(CubemapTest, SmoothingWidthFallsOffInwardAndHasItsLimits)
{
    Cubemap cube;
    ASSERT_TRUE(cube.CreateCubeImage(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask));
    FillFaces(cube);
    cube.SmoothEdges(2);
    // +X's left column meets +Z: texel (1, 3) lies next to one edge only.
    for (int c = 0; c < 4; ++c)
    {
        const float edge = (kFaceColors[0][c] + kFaceColors[4][c]) * 0.5f;
        EXPECT_NEAR(TexelOf(cube, 0, 0, 0, 3)[c], edge, 1.0f);
        EXPECT_NEAR(TexelOf(cube, 0, 0, 1, 3)[c], kFaceColors[0][c] - 0.5f * (kFaceColors[0][c] - edge), 1.0f);
        EXPECT_EQ(TexelOf(cube, 0, 0, 2, 3)[c], kFaceColors[0][c]);
        // ... and the matching texel of +Z's right column moves the same way.
        EXPECT_NEAR(TexelOf(cube, 4, 0, 6, 3)[c], kFaceColors[4][c] - 0.5f * (kFaceColors[4][c] - edge), 1.0f);
    }

    Cubemap untouched;
    ASSERT_TRUE(untouched.CreateCubeImage(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    FillFaces(untouched);
    const std::vector<uint8_t> before(untouched.GetRawImageData(0),
                                      untouched.GetRawImageData(0) + untouched.GetRawImageDataSize());
    untouched.SmoothEdges(0);
    EXPECT_EQ(std::vector<uint8_t>(untouched.GetRawImageData(0),
                                   untouched.GetRawImageData(0) + untouched.GetRawImageDataSize()),
              before);

    Cubemap plain;
    ASSERT_TRUE(plain.CreateCubeImage(4, 4, kTexFormatRGBA32));
    FillFaces(plain);
    plain.SmoothEdges(2);
    EXPECT_EQ(TexelOf(plain, 0, 0, 0, 0)[0], kFaceColors[0][0]);

    Cubemap dxt;
    ASSERT_TRUE(dxt.CreateCubeImage(8, 8, kTexFormatDXT1, Texture2D::kMipmapMask));
    LogCapture log(LogCapture::kQuietConsole);
    dxt.SmoothEdges(1);
    const std::vector<std::string> expected = {"Can't draw into cubemap"};
    EXPECT_EQ(log.Texts(LogType::Error), expected);
}
