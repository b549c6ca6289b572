/*
 * Packs small textures with known contents into atlases and checks the result byte by byte. Solid
 * gives plain ARGB32 colours and Blocks gives DXT data in which each block carries a tag and its
 * index, so a copied block shows where it came from. The rectangles come back as fractions of the
 * atlas, and the tests multiply them by its size to find the pixels or blocks. Several tests fill
 * the rectangles or the atlas with marker values first, to tell written results from untouched
 * ones. The fixture pins the device's texture limit, which the packer obeys along with the maximum
 * it is given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Textures/PackTextureAtlas.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
class AtlasTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The limit is shared by the whole process, so it is saved here and put back in TearDown.
        // A fixed 4096 keeps the device's own limit out of the expected sizes.
        m_SavedMax = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
    }
    void TearDown() override { GetGraphicsCaps().maxTextureSize = m_SavedMax; }

    // An ARGB32 texture filled with one colour.
    std::unique_ptr<Texture2D> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool mips = false)
    {
        auto t = std::make_unique<Texture2D>();
        // This is EXPECT because the fatal ASSERT form needs a function that returns void, and
        // this one returns the texture.
        EXPECT_TRUE(t->CreateImage(w, h, kTexFormatARGB32, mips ? Texture2D::kMipmapMask : 0));
        uint8_t* p = t->GetRawImageData();
        // The loop covers the whole image data, so mip levels below the first get the colour too.
        // The bytes of a texel lie in the order alpha, red, green, blue.
        for (size_t i = 0; i < t->GetRawImageDataSize(); i += 4)
        {
            p[i] = 255;
            p[i + 1] = r;
            p[i + 2] = g;
            p[i + 3] = b;
        }
        return t;
    }

    // A DXT texture whose every block holds its block index in the first bytes.
    std::unique_ptr<Texture2D> Blocks(int w, int h, int format, uint8_t tag, bool mips = false)
    {
        auto t = std::make_unique<Texture2D>();
        EXPECT_TRUE(t->CreateImage(w, h, format, mips ? Texture2D::kMipmapMask : 0));
        // The size of a 4 x 4 image is that of one block: 8 bytes for DXT1 and 16 for DXT5.
        const int blockSize = CalculateImageSize(4, 4, format); // one block
        uint8_t* p = t->GetRawImageData();
        for (size_t i = 0; i < t->GetRawImageDataSize(); i += blockSize)
        {
            std::memset(p + i, tag, blockSize);
            // The index overwrites the first tag byte and wraps after 255. It runs on through the
            // mip levels: in a 16 x 16 texture level 0 holds blocks 0 to 15, so level 1 starts at
            // 16.
            p[i] = (uint8_t)(i / blockSize);
        }
        return t;
    }

    // Valid for the first mip level of a texture with 4 bytes per texel. In an atlas 64 wide,
    // texel (5, 5) is at (5 * 64 + 5) * 4 = 1300.
    static const uint8_t* ARGBAt(Texture2D& t, int x, int y) { return t.GetRawImageData() + ((size_t)y * t.GetDataWidth() + x) * 4; }

    int m_SavedMax = 0;
};
} // namespace

TEST_F(AtlasTests, SingleTextureFillsAtlas)
{
    auto a = Solid(64, 64, 10, 20, 30);
    Texture2D atlas;
    Texture2D* textures[] = {a.get()};
    Rectf rect;
    // The numbers are the maximum size and the texture count; after the rectangles come the
    // padding, whether to upload, and whether to drop the pixels after the upload.
    ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 1, textures, &rect, 0, false, false));
    EXPECT_EQ(atlas.GetDataWidth(), 64);
    EXPECT_EQ(atlas.GetDataHeight(), 64);
    EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(rect, Rectf(0, 0, 1, 1));
    EXPECT_EQ(ARGBAt(atlas, 63, 63)[1], 10);
    EXPECT_EQ(atlas.GetUploadCount(), 0); // no upload asked
}

TEST_F(AtlasTests, DuplicateInputPacksOnce)
{
    auto a = Solid(32, 32, 255, 0, 0);
    auto b = Solid(32, 32, 0, 255, 0);
    Texture2D atlas;
    Texture2D* textures[] = {a.get(), nullptr, a.get(), b.get()};
    Rectf rects[4];
    // Filled with 9s so that the zero rectangle expected for the null entry must have been written
    // by the packer.
    for (Rectf& r : rects)
        r = Rectf(9, 9, 9, 9);
    ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 4, textures, rects, 0, true, false));
    EXPECT_EQ(rects[0], rects[2]);
    EXPECT_EQ(rects[1], Rectf(0, 0, 0, 0));
    EXPECT_NE(rects[0], rects[3]);
    // Two 32 x 32 textures, not three: 64 x 32.
    EXPECT_EQ(atlas.GetDataWidth(), 64);
    EXPECT_EQ(atlas.GetDataHeight(), 32);
    for (int i : {0, 3})
    {
        // The fractions are turned back into texels; 5 further in on both axes is well inside a 32
        // x 32 area.
        const int x = (int)(rects[i].x * 64), y = (int)(rects[i].y * 32);
        const uint8_t* p = ARGBAt(atlas, x + 5, y + 5);
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], i == 0 ? 255 : 0);
        EXPECT_EQ(p[2], i == 3 ? 255 : 0);
    }
    EXPECT_EQ(atlas.GetUploadCount(), 1);
    EXPECT_TRUE(atlas.IsReadable());

    // Packed for the device only: uploaded, then the pixels go.
    Texture2D deviceOnly;
    // Same input with the last flag on. The size is still known after the pixels have gone.
    ASSERT_TRUE(PackTextureAtlas(&deviceOnly, 2048, 4, textures, rects, 0, true, true));
    EXPECT_EQ(deviceOnly.GetUploadCount(), 1);
    EXPECT_FALSE(deviceOnly.IsReadable());
    EXPECT_EQ(deviceOnly.GetRawImageData(), nullptr);
    EXPECT_EQ(deviceOnly.GetDataWidth(), 64);
}

TEST_F(AtlasTests, DXT1AndDXT5GiveDXT5WithConvertedBlocks)
{
    auto dxt1 = Blocks(8, 8, kTexFormatDXT1, 0x11);
    auto dxt5 = Blocks(8, 8, kTexFormatDXT5, 0x55);
    Texture2D atlas;
    Texture2D* textures[] = {dxt1.get(), dxt5.get()};
    Rectf rects[2];
    ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 2, textures, rects, 0, false, false));
    ASSERT_EQ(atlas.GetTextureFormat(), kTexFormatDXT5);
    const int aw = atlas.GetDataWidth(), ah = atlas.GetDataHeight();
    // Two 8 x 8 textures fill 128 texels, as 16 x 8 or as 8 x 16. Both are accepted, so the block
    // row length is taken from the actual width.
    EXPECT_EQ(aw * ah, 128);
    const int rowBlocks = aw / 4;
    for (int t = 0; t < 2; ++t)
    {
        // The cast applies to the product, so the position becomes a whole pixel before it is
        // divided into blocks: 0.5 of 16 is pixel 8, block 2.
        const int bx = (int)(rects[t].x * aw) / 4, by = (int)(rects[t].y * ah) / 4;
        for (int k = 0; k < 4; ++k)
        {
            // k walks the texture's 2 x 2 blocks in row order: k = 3 is one row down and one block
            // right. Each block takes 16 bytes, for the DXT1 source as well, since the atlas is
            // DXT5.
            const uint8_t* block = atlas.GetRawImageData() + ((size_t)(by + k / 2) * rowBlocks + bx + k % 2) * 16;
            if (t == 0)
            {
                for (int i = 0; i < 8; ++i)
                    EXPECT_EQ(block[i], 0xFF); // opaque alpha block
                EXPECT_EQ(block[8], k);        // the DXT1 colour block follows
                EXPECT_EQ(block[9], 0x11);
            }
            else
            {
                EXPECT_EQ(block[0], k);
                EXPECT_EQ(block[15], 0x55);
            }
        }
    }
}

TEST_F(AtlasTests, CompressedBlocksLandOnRowsOfOddBlockWidth)
{
    // A maximum of 102 makes a DXT1 atlas 102 pixels wide: rows of 26 blocks.
    auto a = Blocks(64, 64, kTexFormatDXT1, 0x0A);
    auto b = Blocks(36, 36, kTexFormatDXT1, 0x0B);
    auto c = Blocks(36, 24, kTexFormatDXT1, 0x0C);
    Texture2D atlas;
    Texture2D* textures[] = {a.get(), b.get(), c.get()};
    Rectf rects[3];
    ASSERT_TRUE(PackTextureAtlas(&atlas, 102, 3, textures, rects, 0, false, false));
    ASSERT_EQ(atlas.GetTextureFormat(), kTexFormatDXT1);
    ASSERT_EQ(atlas.GetDataWidth(), 102);
    // 102 / 4 is 25.5, and a partly covered block still takes a whole one, so the row has 26. A
    // plain integer division would give 25 and shift each further row by one block.
    const int rowBlocks = 26;
    bool anyBelowTop = false;
    for (int t = 0; t < 3; ++t)
    {
        // Rounded, not truncated: a position divided by 102 and multiplied again may land just
        // below the whole number, and truncating would lose a pixel and then a block.
        const int bx = (int)std::lround(rects[t].x * atlas.GetDataWidth()) / 4;
        const int by = (int)std::lround(rects[t].y * atlas.GetDataHeight()) / 4;
        anyBelowTop |= by > 0;
        const int tw = textures[t]->GetDataWidth() / 4, th = textures[t]->GetDataHeight() / 4;
        for (int row = 0; row < th; ++row)
            for (int col = 0; col < tw; ++col)
            {
                const uint8_t* block = atlas.GetRawImageData() + ((size_t)(by + row) * rowBlocks + bx + col) * 8;
                // The tags 0x0A, 0x0B and 0x0C follow the order of the textures, so the tag is
                // 0x0A plus the index.
                ASSERT_EQ(block[1], 0x0A + t) << t << " " << row << " " << col;
                // The largest texture has 16 x 16 = 256 blocks, so the indices 0 to 255 fit in the
                // byte and none occurs twice within a texture.
                ASSERT_EQ(block[0], (uint8_t)(row * tw + col));
            }
    }
    // At least one texture must start below the first block row, so that its vertical position
    // takes part in the address checked above.
    EXPECT_TRUE(anyBelowTop);
}

TEST_F(AtlasTests, CompressedAtlasNeedsMatchingMipSettings)
{
    Rectf rects[2];
    {
        auto a = Blocks(16, 16, kTexFormatDXT1, 1, true);
        auto b = Blocks(16, 16, kTexFormatDXT1, 2, true);
        Texture2D atlas;
        Texture2D* textures[] = {a.get(), b.get()};
        // Both inputs are DXT1 with mips, so the atlas can keep the format and carry a mip chain.
        ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 2, textures, rects, 0, false, false));
        EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatDXT1);
        EXPECT_TRUE(atlas.HasMipMap());
        // Level 1 holds the textures' level-1 blocks.
        const size_t level1 = atlas.GetMipLevelOffset(1);
        const uint8_t* block = atlas.GetRawImageData() + level1;
        // Either tag will do, because the test does not fix which texture is placed at the origin.
        EXPECT_TRUE(block[1] == 1 || block[1] == 2);
    }
    {
        auto a = Blocks(16, 16, kTexFormatDXT1, 1, true);
        auto b = Blocks(16, 16, kTexFormatDXT1, 2, false);
        Texture2D atlas;
        Texture2D* textures[] = {a.get(), b.get()};
        // Only the second texture's missing mips differ from the case above, and that is enough to
        // turn the atlas to ARGB32.
        ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 2, textures, rects, 0, false, false));
        EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatARGB32);
    }
}

TEST_F(AtlasTests, OversizedTextureIsHalvedIntoARGB32)
{
    auto a = Blocks(64, 16, kTexFormatDXT5, 3);
    Texture2D atlas;
    Texture2D* textures[] = {a.get()};
    Rectf rect;
    ASSERT_TRUE(PackTextureAtlas(&atlas, 32, 1, textures, &rect, 0, false, false));
    EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatARGB32);
    EXPECT_LE(atlas.GetDataWidth(), 32);
    // The area must be 32 x 16 texels: the width of 64 is halved to the maximum, while the height
    // already fits. The products are compared because the atlas itself may be larger than the
    // area.
    EXPECT_FLOAT_EQ(rect.width * atlas.GetDataWidth(), 32.0f);
    EXPECT_FLOAT_EQ(rect.height * atlas.GetDataHeight(), 16.0f);
}

TEST_F(AtlasTests, MaximumBelowEightIsRaisedAfterDeviceLimit)
{
    // The smaller of 2048 and the device's 4 is 4, which is then raised to 8. Raising first and
    // applying the device limit afterwards would give 4 instead of the expected 8 x 8.
    GetGraphicsCaps().maxTextureSize = 4;
    auto a = Solid(16, 16, 1, 2, 3);
    Texture2D atlas;
    Texture2D* textures[] = {a.get()};
    Rectf rect;
    ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 1, textures, &rect, 0, false, false));
    EXPECT_EQ(atlas.GetDataWidth(), 8);
    EXPECT_EQ(atlas.GetDataHeight(), 8);
    EXPECT_EQ(rect, Rectf(0, 0, 1, 1));
    EXPECT_EQ(ARGBAt(atlas, 7, 7)[3], 3); // scaled down into the 8 x 8 atlas
}

TEST_F(AtlasTests, NonPowerOfTwoMaximumIsNeverExceeded)
{
    // Grows from 64 x 64: doubling the height would give 128.
    auto a = Solid(60, 30, 1, 1, 1);
    auto b = Solid(60, 30, 2, 2, 2);
    auto c = Solid(10, 10, 3, 3, 3);
    Texture2D atlas;
    Texture2D* textures[] = {a.get(), b.get(), c.get()};
    Rectf rects[3];
    ASSERT_TRUE(PackTextureAtlas(&atlas, 100, 3, textures, rects, 0, false, false));
    EXPECT_EQ(atlas.GetDataWidth(), 64);
    // The two 60 x 30 textures stacked leave strips only 4 wide or 4 high in 64 x 64, too narrow
    // for the 10 x 10 one. The height has to grow, and stops at 100.
    EXPECT_EQ(atlas.GetDataHeight(), 100);

    // The fixed seed and the generator's standardised output give the same rounds on each run, so
    // a reported round number can be repeated.
    std::mt19937 rng(3);
    for (int round = 0; round < 25; ++round)
    {
        const int maxSize = 20 + (int)(rng() % 200);
        const int count = 1 + (int)(rng() % 12);
        std::vector<std::unique_ptr<Texture2D>> owned;
        std::vector<Texture2D*> list;
        for (int i = 0; i < count; ++i)
        {
            owned.push_back(Solid(1 + (int)(rng() % 90), 1 + (int)(rng() % 90), 0, 0, 0));
            list.push_back(owned.back().get());
        }
        std::vector<Rectf> out((size_t)count);
        const int padding = (int)(rng() % 3);
        Texture2D packed;
        // Some random sets may not fit, and a refusal is allowed here; only the atlases that were
        // made are checked.
        if (!PackTextureAtlas(&packed, maxSize, count, list.data(), out.data(), padding, false, false))
            continue;
        ASSERT_LE(packed.GetDataWidth(), maxSize) << round;
        ASSERT_LE(packed.GetDataHeight(), maxSize) << round;
        // Rectangles stay inside the atlas and do not overlap.
        for (int i = 0; i < count; ++i)
        {
            EXPECT_GE(out[i].x, 0.0f);
            EXPECT_LE(out[i].x + out[i].width, 1.0001f);
            EXPECT_LE(out[i].y + out[i].height, 1.0001f);
            for (int j = i + 1; j < count; ++j)
            {
                // Two rectangles are apart if a gap or a shared edge separates them on either
                // axis. The tolerance absorbs float rounding of touching edges; at a maximum size
                // of 219 it is about 0.002 of a texel, so an overlap of a whole texel still fails.
                const bool apart = out[i].x + out[i].width <= out[j].x + 1e-5f || out[j].x + out[j].width <= out[i].x + 1e-5f ||
                                   out[i].y + out[i].height <= out[j].y + 1e-5f || out[j].y + out[j].height <= out[i].y + 1e-5f;
                EXPECT_TRUE(apart) << round << ": " << i << " and " << j;
            }
        }
    }
}

TEST_F(AtlasTests, ZeroAreaInputIsRefused)
{
    Texture2D empty;
    // Creating a texture 0 wide succeeds, so the refusal below comes from the packer.
    ASSERT_TRUE(empty.CreateImage(0, 16, kTexFormatARGB32));
    Texture2D atlas;
    // The atlas starts with a size and format of its own, so the checks after the refusal can tell
    // that both were kept.
    ASSERT_TRUE(atlas.CreateImage(4, 4, kTexFormatRGBA32));
    Texture2D* textures[] = {&empty, &empty};
    Rectf rects[2] = {Rectf(5, 5, 5, 5), Rectf(5, 5, 5, 5)};
    EXPECT_FALSE(PackTextureAtlas(&atlas, 2048, 2, textures, rects, 0, false, false));
    EXPECT_EQ(atlas.GetDataWidth(), 4); // untouched
    EXPECT_EQ(atlas.GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_EQ(rects[0], Rectf(5, 5, 5, 5));

    // This input would be packable; the padding of -1 is the only thing wrong with the call.
    auto a = Solid(4, 4, 0, 0, 0);
    Texture2D* one[] = {a.get()};
    EXPECT_FALSE(PackTextureAtlas(&atlas, 2048, 1, one, rects, -1, false, false)); // negative padding
}

TEST_F(AtlasTests, GivesUpAfterShrinkRounds)
{
    // Textures of 4 x 4 never shrink; 20 of them cannot share an 8 x 8 atlas.
    std::vector<std::unique_ptr<Texture2D>> owned;
    std::vector<Texture2D*> list;
    for (int i = 0; i < 20; ++i)
    {
        owned.push_back(Solid(4, 4, 0, 0, 0));
        list.push_back(owned.back().get());
    }
    Texture2D atlas;
    ASSERT_TRUE(atlas.CreateImage(2, 2, kTexFormatARGB32));
    // An 8 x 8 atlas has room for four textures of 4 x 4. The 7s show whether a failed call wrote
    // any rectangles.
    std::vector<Rectf> rects(20, Rectf(7, 7, 7, 7));
    // Upload is asked for, so the count of 0 below shows that a failed packing does not get that
    // far.
    EXPECT_FALSE(PackTextureAtlas(&atlas, 8, 20, list.data(), rects.data(), 0, true, false));
    EXPECT_EQ(atlas.GetDataWidth(), 2);
    EXPECT_EQ(rects[0], Rectf(7, 7, 7, 7));
    EXPECT_EQ(atlas.GetUploadCount(), 0);
}

TEST_F(AtlasTests, CompressedInputWithoutPixelsLeavesZeroArea)
{
    auto a = Blocks(8, 8, kTexFormatDXT1, 0x22);
    auto b = Blocks(8, 8, kTexFormatDXT1, 0x33);
    // Without its pixels the texture keeps its size and format, so it still gets a rectangle and
    // the atlas stays DXT1.
    b->ReleasePixels();
    b->SetName("Unreadable");
    Texture2D atlas;
    Texture2D* textures[] = {a.get(), b.get()};
    Rectf rects[2];
    ASSERT_TRUE(PackTextureAtlas(&atlas, 2048, 2, textures, rects, 0, false, false));
    ASSERT_EQ(atlas.GetTextureFormat(), kTexFormatDXT1);
    const int aw = atlas.GetDataWidth(), ah = atlas.GetDataHeight();
    const int bx = (int)(rects[1].x * aw) / 4, by = (int)(rects[1].y * ah) / 4;
    const uint8_t* block = atlas.GetRawImageData() + ((size_t)by * (aw / 4) + bx) * 8;
    // The first block of b's area must be all zero: neither its tag 0x33 nor blocks of a may
    // appear there.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(block[i], 0);
}
