// Block-compressed levels that the device decodes on the CPU with the texture layer's decoder:
// levels smaller than a block keep their own texels in order.
#include "Gfx/GLTextures/TextureTestSupport.h"

#include <vector>

#include "Runtime/Gfx/GraphicsCaps.h"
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
