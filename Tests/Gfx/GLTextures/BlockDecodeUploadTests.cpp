// Block-compressed levels that the device decodes on the CPU with the texture layer's decoder:
// levels smaller than a block keep their own texels in order.
#include "Gfx/GLTextures/TextureTestSupport.h"

#include <vector>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Textures/TextureBlockCodec.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// A DXT1 block with c0 red and c1 blue and the given index bytes (one per texel row).
void AppendRedBlueBlock(std::vector<uint8_t>& out, const uint8_t rows[4])
{
    out.insert(out.end(), {0x00, 0xF8, 0x1F, 0x00, rows[0], rows[1], rows[2], rows[3]});
}

std::vector<uint8_t> ReadLevel(GLuint name, int level, int width, int height)
{
    std::vector<uint8_t> texels((size_t)width * height * 4);
    gGL.glBindTexture(GL_TEXTURE_2D, name);
    gGL.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    gGL.glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}
} // namespace

TEST(BlockDecodeUpload, SmallLevelsAreDecodedInPlace)
{
    InstallTextureDeviceHooks();
    const GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().supportsDXT = false;
    GfxDeviceGL& device = TestGLDevice();

    // 8 x 8 (four blocks), 4 x 4, 2 x 2, 1 x 1. Index 0 is red, 1 blue. The 2 x 2 level is red, blue
    // over blue, red: its second row must come from the block's second row, not the padded first.
    const uint8_t allRed[4] = {0, 0, 0, 0};
    const uint8_t allBlue[4] = {0x55, 0x55, 0x55, 0x55};
    const uint8_t diagonal[4] = {0x04, 0x01, 0, 0};
    std::vector<uint8_t> chain;
    for (int b = 0; b < 4; ++b)
        AppendRedBlueBlock(chain, allRed);
    AppendRedBlueBlock(chain, allBlue);
    AppendRedBlueBlock(chain, diagonal);
    AppendRedBlueBlock(chain, allBlue);

    const TextureID id = device.CreateTextureID();
    device.UploadTexture2D(id, kTexDimension2D, chain.data(), chain.size(), 8, 8, 10, 4, 1, 0, 0, 0);
    const GLuint name = (GLuint)device.GetNativeTexturePointer(id);
    ASSERT_NE(name, 0u);
    const std::vector<uint8_t> level0 = ReadLevel(name, 0, 8, 8);
    EXPECT_EQ(std::vector<uint8_t>(level0.begin(), level0.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(ReadLevel(name, 1, 4, 4)[4 * 15 + 2], 255);
    EXPECT_EQ(ReadLevel(name, 2, 2, 2),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255}));
    EXPECT_EQ(ReadLevel(name, 3, 1, 1), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    device.DeleteTexture(id);
    GetGraphicsCaps() = saved;
}

// ETC2 has no GL form here: every upload decodes it, also into cube faces. A 5 x 5 level is stored in
// fewer bytes than its four blocks; the blocks outside them arrive as transparent black.
TEST(BlockDecodeUpload, ETC2IsAlwaysDecoded)
{
    InstallTextureDeviceHooks();
    GfxDeviceGL& device = TestGLDevice();
    // A planar block (blue overflow) followed by filler bytes.
    const std::vector<uint8_t> planar = {0x40, 0x40, 0xFA, 0x02, 0x7D, 0x01, 0x00, 0x7F};
    std::vector<uint8_t> level = planar;
    level.resize((size_t)CalculateImageSize(5, 5, 45), 0x5A);
    ASSERT_EQ(level.size(), 13u);
    std::vector<uint8_t> expected(5 * 5 * 4);
    ASSERT_TRUE(DecodeBlockImage(45, 5, 5, level.size(), level.data(), 5, 5, expected.data()));

    const TextureID id = device.CreateTextureID();
    device.UploadTexture2D(id, kTexDimension2D, level.data(), level.size(), 5, 5, 45, 1, 1, 0, 0, 0);
    const GLuint name = (GLuint)device.GetNativeTexturePointer(id);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(ReadLevel(name, 0, 5, 5), expected);
    EXPECT_EQ(expected[3], 255);                 // decoded block
    EXPECT_EQ(expected[(5 * 4 + 4) * 4 + 3], 0); // a block outside the level's bytes

    const TextureID cube = device.CreateTextureID();
    std::vector<uint8_t> faces;
    for (int f = 0; f < 6; ++f)
        faces.insert(faces.end(), planar.begin(), planar.end());
    device.UploadTextureCube(cube, faces.data(), faces.size(), planar.size(), 4, 45, 1, 1, 0);
    std::vector<uint8_t> face(4 * 4 * 4);
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, (GLuint)device.GetNativeTexturePointer(cube));
    gGL.glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
    gGL.glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    EXPECT_EQ(std::vector<uint8_t>(face.begin(), face.begin() + 16), std::vector<uint8_t>(expected.begin(), expected.begin() + 16));
    EXPECT_EQ(gGL.glGetError(), (GLenum)GL_NO_ERROR);
    device.DeleteTexture(id);
    device.DeleteTexture(cube);
}
