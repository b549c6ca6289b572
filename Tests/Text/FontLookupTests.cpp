// The character table of a font: the direct table and the sorted list, case conversion and the
// start offset, line spacing, static fonts refusing size and style overrides, names of dynamic fonts.
#include <gtest/gtest.h>

#include "Support/LogCapture.h"
#include "Text/TextTestSupport.h"

namespace
{
// The default size and style of 0 mean the font's own, which is what the direct table serves. Both
// rectangles hold fixed nonzero values, so a test can tell a found entry from the zeroed result of
// a miss.
CharacterInfo Entry(uint32_t index, float width, int size = 0, int style = 0)
{
    CharacterInfo info;
    info.index = index;
    info.width = width;
    info.size = size;
    info.style = style;
    info.vert = Rectf(1, 2, 3, -4);
    info.uv = Rectf(0.5f, 0.25f, 0.125f, 0.0625f);
    return info;
}
} // namespace

TEST(FontLookup, ANewFontHasTheResetValuesAndNoCharacters)
{
    Font* font = NewStaticFont();
    EXPECT_EQ(1.0f, font->GetKerning());
    EXPECT_EQ(0.1f, font->GetLineSpacing());
    EXPECT_EQ(1, font->GetCharacterSpacing());
    EXPECT_EQ(0, font->GetCharacterPadding());
    EXPECT_EQ(0.1f, font->GetPixelScale());
    EXPECT_FALSE(font->IsDynamic());
    // 255 and 256 sit on either side of the boundary between the direct table and the sorted list,
    // so both lookups are asked while empty.
    for (uint32_t code : {0u, 32u, 65u, 255u, 256u, 0x4E00u})
        EXPECT_FALSE(font->HasCharacter(code)) << code;
    DestroyFont(font);
}

TEST(FontLookup, CaseConversionAndTheStartOffsetPickTheSlot)
{
    Font* font = NewStaticFont();
    font->SetConvertCase(1);
    dynamic_array<CharacterInfo> infos(kMemFont);
    infos.push_back(Entry('A', 7));
    infos.push_back(Entry(0x0141, 9));
    font->SetCharacterInfos(infos);
    EXPECT_EQ(7.0f, font->GetCharacterWidth('a'));
    EXPECT_EQ(7.0f, font->GetCharacterWidth('A'));
    EXPECT_EQ(9.0f, font->GetCharacterWidth(0x0141));
    // U+0142 is the lowercase of U+0141, but the conversion does not pair them: the lookup misses
    // and a miss has width 0.
    EXPECT_EQ(0.0f, font->GetCharacterWidth(0x0142));

    font->SetConvertCase(0);
    // The offset is subtracted from the code before the lookup: 287 - 32 = 255 is the last direct
    // slot, 288 - 32 = 256 the first index past it.
    font->SetAsciiStartOffset(32);
    infos.clear();
    infos.push_back(Entry(0, 1));   // code 32
    infos.push_back(Entry(255, 2)); // code 287
    infos.push_back(Entry(256, 3)); // code 288, sorted list
    font->SetCharacterInfos(infos);
    EXPECT_EQ(1.0f, font->GetCharacterWidth(32));
    EXPECT_EQ(2.0f, font->GetCharacterWidth(287));
    EXPECT_EQ(3.0f, font->GetCharacterWidth(288));
    EXPECT_TRUE(font->HasCharacterInTexture(288, 0, 0));
    // Below the offset: index -1 as unsigned, looked up in the sorted list, absent.
    EXPECT_FALSE(font->HasCharacterInTexture(31, 0, 0));
    // Filled with values no lookup returns, and flipped starts as true, to show that a miss
    // overwrites all three outputs instead of leaving them alone.
    Rectf vert(9, 9, 9, 9), uv(9, 9, 9, 9);
    bool flipped = true;
    font->GetCharacterRenderInfo(31, vert, uv, flipped);
    EXPECT_EQ(Rectf(0, 0, 0, 0), vert);
    EXPECT_EQ(Rectf(0, 0, 0, 0), uv);
    EXPECT_FALSE(flipped);
    font->GetCharacterRenderInfo(288, vert, uv, flipped);
    EXPECT_EQ(Rectf(1, 2, 3, -4), vert);
    DestroyFont(font);
}

TEST(FontLookup, TheLaterEntryWinsTheDirectTableAndTheEarlierOneTheSortedList)
{
    // Has to be dynamic, because the entries of size 20 below are asked for with a size override,
    // which a static font ignores.
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    dynamic_array<CharacterInfo> infos(kMemFont);
    infos.push_back(Entry('x', 1));
    infos.push_back(Entry('x', 2));
    // A nonzero size sends this pair to the sorted list, where the first of two equal keys is kept
    // (3). The 'x' pair shares one direct slot, which the second overwrites (2).
    infos.push_back(Entry('y', 3, 20));
    infos.push_back(Entry('y', 4, 20));
    font->SetCharacterInfos(infos);
    EXPECT_EQ(2.0f, font->GetCharacterWidth('x'));
    EXPECT_EQ(3.0f, font->GetCharacterWidth('y', 20, 0));
    // An index of -1 becomes the entry's position.
    infos.clear();
    infos.push_back(Entry(0xFFFFFFFFu, 5));
    infos.push_back(Entry(0xFFFFFFFFu, 6));
    font->SetCharacterInfos(infos);
    EXPECT_EQ(1u, font->GetCharacterInfos()[1].index);
    EXPECT_EQ(6.0f, font->GetCharacterWidth(1));
    DestroyFont(font);
}

TEST(FontLookup, AZeroWidthDirectEntryOfAStaticFontCountsAsAbsent)
{
    Font* font = NewStaticFont();
    dynamic_array<CharacterInfo> infos(kMemFont);
    infos.push_back(Entry('z', 0));
    font->SetCharacterInfos(infos);
    // The entry was stored, yet its width of 0 makes the lookup report it as missing.
    EXPECT_FALSE(font->HasCharacterInTexture('z', 0, 0));
    DestroyFont(font);
}

TEST(FontLookup, LineSpacingScalesWithTheSize)
{
    Font* font = NewStaticFont();
    font->SetFontSize(16);
    font->SetLineSpacing(18);
    // Size 0 asks for the font's own size, so the spacing comes back unscaled; at 32 it is 18 * 32
    // / 16 = 36.
    EXPECT_EQ(18.0f, font->GetLineSpacing(0));
    EXPECT_EQ(36.0f, font->GetLineSpacing(32));
    // With a font size of 0 there is no ratio to scale by, and the stored spacing is returned for
    // any requested size.
    font->SetFontSize(0);
    EXPECT_EQ(18.0f, font->GetLineSpacing(32));
    DestroyFont(font);
}

TEST(FontLookup, KerningScalesEveryWidth)
{
    Font* font = NewStaticFont();
    dynamic_array<CharacterInfo> infos(kMemFont);
    infos.push_back(Entry('k', 10));
    font->SetCharacterInfos(infos);
    // Set after the entries, and still applied without handing them over again: 10 * 0.5 = 5.
    font->SetKerning(0.5f);
    EXPECT_EQ(5.0f, font->GetCharacterWidth('k'));
    DestroyFont(font);
}

TEST(FontLookup, StaticFontsRefuseSizeAndStyleOverrides)
{
    Font* font = NewStaticFont();
    dynamic_array<CharacterInfo> infos(kMemFont);
    infos.push_back(Entry('a', 4));
    font->SetCharacterInfos(infos);
    LogCapture log(LogCapture::kQuietConsole);
    // The override is dropped with a logged message rather than failing the lookup, so the plain
    // entry's width is returned.
    EXPECT_EQ(4.0f, font->GetCharacterWidth('a', 20, 1));
    EXPECT_TRUE(log.Contains("Font size and style overrides are only supported for dynamic fonts."));
    // A static font has nothing to render, and an empty request with null text succeeds.
    EXPECT_TRUE(font->RequestCharactersInTexture(nullptr, 0, 0, 0));
    font->SetFontNames({"Other"});
    EXPECT_TRUE(log.Contains("Font.names can only be set for dynamic fonts."));
    EXPECT_TRUE(font->GetFontNames().empty());
    DestroyFont(font);
}

TEST(FontLookup, NewNamesRenderEveryCharacterAgainButEqualNamesChangeNothing)
{
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    const uint16_t a[1] = {'A'};
    ASSERT_TRUE(font->RequestCharactersInTexture(a, 1, 0, 0));
    // A copy, so the next call compares equal contents, not the font's list with itself.
    const std::vector<std::string> names = font->GetFontNames();
    font->SetFontNames(names);
    EXPECT_EQ(1u, font->GetCharacterInfos().size());
    font->SetFontNames({"DejaVu Sans", "Liberation Sans"});
    EXPECT_TRUE(font->GetCharacterInfos().empty());
    EXPECT_FALSE(font->GetFaceMap().empty());
    // Answered from the loaded faces, not the packed entries, which the new names have just
    // emptied.
    EXPECT_TRUE(font->HasCharacter('A'));
    EXPECT_FALSE(font->HasCharacter(31));
    DestroyFont(font);
}
