// Packing of the dynamic texture: corners and cells, the rebuild with this frame's characters, growth
// one side at a time under a small device limit, the limit error, and one flush per rebuild.
#include <gtest/gtest.h>

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LogCapture.h"
#include "Text/TextTestSupport.h"

namespace
{
int s_Flushes = 0;
int s_Refreshes = 0;
void CountFlush() { ++s_Flushes; }
void CountRefresh() { ++s_Refreshes; }

class FontPacking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedLimit = GetGraphicsCaps().maxTextureSize;
        m_SavedHooks = GetFontTextHooks();
        GetFontTextHooks().flushGeneratedTextMeshCache = &CountFlush;
        GetFontTextHooks().refreshTextMeshes = &CountRefresh;
        s_Flushes = s_Refreshes = 0;
    }
    void TearDown() override
    {
        GetGraphicsCaps().maxTextureSize = m_SavedLimit;
        GetFontTextHooks() = m_SavedHooks;
    }
    int m_SavedLimit = 0;
    FontTextHooks m_SavedHooks;
};

// Distinct DejaVu Sans characters from first on, count of them.
std::vector<uint16_t> Characters(uint16_t first, int count)
{
    std::vector<uint16_t> text;
    for (int i = 0; i < count; ++i)
        text.push_back((uint16_t)(first + i));
    return text;
}
} // namespace

TEST_F(FontPacking, TheFirstGlyphLandsAtTheOriginOfACellOfEightTimesTheFontSize)
{
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    EXPECT_EQ(256u, font->GetTextureWidth());
    EXPECT_EQ(128u, font->GetPackingSide());
    const uint16_t a[1] = {'A'};
    ASSERT_TRUE(font->RequestCharactersInTexture(a, 1, 0, 0));
    Rectf vert, uv;
    bool flipped = true;
    font->GetCharacterRenderInfo('A', vert, uv, flipped);
    EXPECT_FALSE(flipped);
    EXPECT_EQ(0.0f, uv.x);
    // The rectangle runs upwards from the glyph's bottom row.
    EXPECT_FLOAT_EQ(-vert.height / 256.0f, uv.y);
    EXPECT_FLOAT_EQ(vert.height / 256.0f, uv.height);
    // Spacing 1: the next glyph starts one column after the first one's right edge.
    const uint16_t b[1] = {'B'};
    ASSERT_TRUE(font->RequestCharactersInTexture(b, 1, 0, 0));
    Rectf vertB, uvB;
    font->GetCharacterRenderInfo('B', vertB, uvB, flipped);
    EXPECT_FLOAT_EQ((vert.width + 1.0f) / 256.0f, uvB.x);
    EXPECT_FLOAT_EQ(0.0f, uvB.y + uvB.height);
    EXPECT_EQ(0, s_Flushes);
    DestroyFont(font);
}

TEST_F(FontPacking, RequestsAtTheFontSizeAndAtSizeZeroShareEntries)
{
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    const uint16_t a[1] = {'A'};
    ASSERT_TRUE(font->RequestCharactersInTexture(a, 1, 16, 0));
    ASSERT_TRUE(font->RequestCharactersInTexture(a, 1, 0, 0));
    EXPECT_EQ(1u, (unsigned)font->GetCharacterInfos().size());
    EXPECT_TRUE(font->HasCharacterInTexture('A', 0, 0));
    ASSERT_TRUE(font->RequestCharactersInTexture(a, 1, 20, kFontStyleBold));
    EXPECT_EQ(2u, (unsigned)font->GetCharacterInfos().size());
    DestroyFont(font);
}

TEST_F(FontPacking, ControlCharactersAreNeverRendered)
{
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    const uint16_t text[3] = {'\n', '\t', 31};
    ASSERT_TRUE(font->RequestCharactersInTexture(text, 3, 0, 0));
    EXPECT_TRUE(font->GetCharacterInfos().empty());
    DestroyFont(font);
}

TEST_F(FontPacking, ACodeBelow256ThatNoFaceRendersIsPackedOnce)
{
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    // U+0080 is a C1 control: DejaVu Sans has no glyph for it.
    const uint16_t text[1] = {0x80};
    ASSERT_TRUE(font->RequestCharactersInTexture(text, 1, 0, 0));
    ASSERT_TRUE(font->RequestCharactersInTexture(text, 1, 0, 0));
    ASSERT_TRUE(font->RequestCharactersInTexture(text, 1, 0, 0));
    EXPECT_EQ(1u, (unsigned)font->GetCharacterInfos().size());
    EXPECT_EQ(0.0f, font->GetCharacterWidth(0x80));
    // Until the next reset.
    ASSERT_TRUE(font->ResetDynamicTexture());
    EXPECT_FALSE(font->HasCharacterInTexture(0x80, 0, 0));
    DestroyFont(font);
}

TEST_F(FontPacking, AFullTextureIsRebuiltWithThisFramesCharactersThenGrown)
{
    GetGraphicsCaps().maxTextureSize = 512;
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    // Last frame's characters are not kept by the rebuild.
    const std::vector<uint16_t> old = Characters(0x0400, 64);
    ASSERT_TRUE(font->RequestCharactersInTexture(old.data(), (int)old.size(), 0, 0));
    AdvanceFontUsageFrame();
    const std::vector<uint16_t> now = Characters('!', 94);
    ASSERT_TRUE(font->RequestCharactersInTexture(now.data(), (int)now.size(), 0, 0));
    const size_t before = font->GetCharacterInfos().size();
    EXPECT_EQ(0, s_Flushes);
    // Much more text this frame: a rebuild, then a square texture grows in height first.
    const std::vector<uint16_t> more = Characters(0x00C0, 64);
    const std::vector<uint16_t> big = Characters(0x0410, 48);
    ASSERT_TRUE(font->RequestCharactersInTexture(more.data(), (int)more.size(), 32, 0));
    ASSERT_TRUE(font->RequestCharactersInTexture(big.data(), (int)big.size(), 40, 0));
    EXPECT_GE(s_Flushes, 1);
    EXPECT_EQ(s_Flushes, s_Refreshes);
    EXPECT_EQ(256u, font->GetTextureWidth());
    EXPECT_EQ(512u, font->GetTextureHeight());
    // The cell grew with the largest size of the request.
    EXPECT_EQ(256u, font->GetPackingSide());
    for (uint16_t c : now)
        EXPECT_TRUE(font->HasCharacterInTexture(c, 0, 0)) << c;
    for (uint16_t c : old)
        EXPECT_FALSE(font->HasCharacterInTexture(c, 0, 0)) << c;
    EXPECT_GT(font->GetCharacterInfos().size(), before);
    // The texture was resized to the font's size.
    Texture* texture = font->GetTexture().Get();
    EXPECT_EQ((int)font->GetTextureWidth(), texture->GetImageWidth());
    EXPECT_EQ((int)font->GetTextureHeight(), texture->GetImageHeight());
    DestroyFont(font);
}

TEST_F(FontPacking, PastTheDeviceLimitTheRequestFailsAndTheTextureStaysAtTheLimit)
{
    GetGraphicsCaps().maxTextureSize = 256;
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    const std::vector<uint16_t> text = Characters(0x0410, 64);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_FALSE(font->RequestCharactersInTexture(text.data(), (int)text.size(), 64, 0));
        EXPECT_EQ(1, log.Count("Failed to generate dynamic font texture, because all the needed characters do not "
                               "fit onto a single texture. Try using less text or a smaller font size."));
        EXPECT_EQ(256u, font->GetTextureWidth());
        EXPECT_EQ(256u, font->GetTextureHeight());
    }
    // Text that fits works again at the clamped size.
    const uint16_t a[1] = {'A'};
    EXPECT_TRUE(font->RequestCharactersInTexture(a, 1, 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('A', 0, 0));
    DestroyFont(font);
}

TEST_F(FontPacking, EachRebuildFlushesOnce)
{
    GetGraphicsCaps().maxTextureSize = 1024;
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    const std::vector<uint16_t> text = Characters(0x0410, 32);
    ASSERT_TRUE(font->RequestCharactersInTexture(text.data(), (int)text.size(), 0, 0));
    EXPECT_EQ(0, s_Flushes);
    // One request that needs a rebuild and two growths.
    ASSERT_TRUE(font->RequestCharactersInTexture(text.data(), (int)text.size(), 60, 0));
    EXPECT_EQ(1, s_Flushes);
    EXPECT_EQ(1, s_Refreshes);
    DestroyFont(font);
}

TEST_F(FontPacking, ADeviceRestoreResetsEveryDynamicFontAndTheLowerLayersFlushThroughTheTextHooks)
{
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    const uint16_t text[2] = {'O', 'K'};
    ASSERT_TRUE(font->RequestCharactersInTexture(text, 2, 0, 0));
    ASSERT_EQ(2u, font->GetCharacterInfos().size());
    RestoreAfterGfxDeviceReset(kGfxRestoreVertexBuffers);
    EXPECT_EQ(2u, font->GetCharacterInfos().size());
    RestoreAfterGfxDeviceReset(kGfxRestoreTextures);
    EXPECT_TRUE(font->GetCharacterInfos().empty());
    ASSERT_TRUE(font->RequestCharactersInTexture(text, 2, 0, 0));
    EXPECT_TRUE(font->HasCharacterInTexture('O', 0, 0));
    // Level loads and unloading unused assets flush through the level-loading hook.
    ASSERT_NE(nullptr, GetLevelLoadingHooks().flushTextMeshCache);
    GetLevelLoadingHooks().flushTextMeshCache();
    EXPECT_EQ(1, s_Flushes);
    DestroyFont(font);
}

TEST_F(FontPacking, ThePlayerLoopStepAdvancesTheFontUsageFrame)
{
    ASSERT_NE(nullptr, GetPlayerFrameSteps().advanceFontUsageFrame);
    const int32_t before = FontUsageFrame;
    GetPlayerFrameSteps().advanceFontUsageFrame();
    EXPECT_EQ(before + 1, FontUsageFrame);
    // Characters found this frame are marked with it.
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    const uint16_t a[1] = {'A'};
    ASSERT_TRUE(font->RequestCharactersInTexture(a, 1, 0, 0));
    GetPlayerFrameSteps().advanceFontUsageFrame();
    EXPECT_TRUE(font->HasCharacterInTexture('A', 0, 0));
    EXPECT_EQ(FontUsageFrame, font->GetCharacterInfos()[0].lastUsedInFrame);
    DestroyFont(font);
}
