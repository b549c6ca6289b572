// Rich-text markup: tag records, values, colours, quad attributes and the nesting check.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Text/RichText.h"
#include "Text/TextTestSupport.h"

namespace
{
// The markup goes to the parser as 16-bit units with an explicit count, so the start and length
// values checked below count UTF-16 units of the source text, markup included. An empty result
// stands for both rejected markup and text without tags; the two tests near the end cover these
// cases separately.
std::vector<RichTextTag> ParseText(const std::u16string& text)
{
    std::vector<uint16_t> units = ToUTF16(text);
    std::vector<RichTextTag> tags;
    RichTextParser::Parse(units.data(), (int32_t)units.size(), tags);
    return tags;
}

// A failed check on this helper reports only "false", so the colour table below also prints the
// markup of the failing row.
bool SameColor(ColorRGBA32 a, ColorRGBA32 b)
{
    return a == b;
}
} // namespace

TEST(RichText, BoldGivesAnOpeningAndAClosingRecord)
{
    // The opening tag covers units 0 to 2, the four letters 3 to 6, so the closing tag starts at 7
    // and is 4 units long.
    const std::vector<RichTextTag> tags = ParseText(u"<b>bold</b>");
    ASSERT_EQ(2u, tags.size());
    EXPECT_EQ(0, tags[0].start);
    EXPECT_EQ(3, tags[0].length);
    EXPECT_EQ(0x1, tags[0].flags);
    EXPECT_EQ(7, tags[1].start);
    EXPECT_EQ(4, tags[1].length);
    // A closing record repeats the flag of its opening record with 0x8000 added: 0x1 becomes
    // 0x8001.
    EXPECT_EQ(0x8001, tags[1].flags);
}

TEST(RichText, ColourValues)
{
    struct Case
    {
        std::u16string text;
        ColorRGBA32 color;
    };
    // Short hex digits are doubled, so #f008 has alpha 0x88 = 136, while #ff000080 has 0x80 = 128.
    // Names and hex digits ignore case, and either kind of quote is dropped. The last three rows
    // have five digits, no value and an unknown name: the tag still counts as markup and its
    // colour becomes opaque white.
    const Case cases[] = {
        {u"<color=red>x</color>", ColorRGBA32(255, 0, 0, 255)},
        {u"<color=#f00>x</color>", ColorRGBA32(255, 0, 0, 255)},
        {u"<color=#ff0000>x</color>", ColorRGBA32(255, 0, 0, 255)},
        {u"<color=RED>x</color>", ColorRGBA32(255, 0, 0, 255)},
        {u"<color='red'>x</color>", ColorRGBA32(255, 0, 0, 255)},
        {u"<color=\"lightblue\">x</color>", ColorRGBA32(173, 216, 230, 255)},
        {u"<color=#ff000080>x</color>", ColorRGBA32(255, 0, 0, 128)},
        {u"<color=#f008>x</color>", ColorRGBA32(255, 0, 0, 136)},
        {u"<color=#FF8000>x</color>", ColorRGBA32(255, 128, 0, 255)},
        {u"<color=#12345>x</color>", ColorRGBA32(255, 255, 255, 255)},
        {u"<color>x</color>", ColorRGBA32(255, 255, 255, 255)},
        {u"<color=nocolour>x</color>", ColorRGBA32(255, 255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        const std::vector<RichTextTag> tags = ParseText(c.text);
        // Fatal, because the next lines index tags[0]. The message narrows the text unit by unit,
        // which works as the rows are plain ASCII.
        ASSERT_EQ(2u, tags.size()) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(0x4, tags[0].flags);
        EXPECT_TRUE(SameColor(c.color, tags[0].format.color)) << std::string(c.text.begin(), c.text.end());
    }
    // The length covers the whole tag with its brackets and value: 1 + 5 + 1 + 3 + 1 = 11.
    EXPECT_EQ(11, ParseText(u"<color=red>x</color>")[0].length);
}

TEST(RichText, SizeAndMaterialValues)
{
    // Both numbers are compared on each row, so a size tag must also leave the material at 0 and
    // the other way round.
    struct Case
    {
        std::u16string text;
        int flags;
        int size, material;
    };
    // A value that is no number reads as 0 and one too large for an int stops at 2147483647;
    // neither makes the tag invalid. The parser keeps -4 as well: rejecting sizes out of range is
    // left to the layout.
    const Case cases[] = {
        {u"<size=20>x</size>", 0x8, 20, 0},
        {u"<size= 20>x</size>", 0x8, 20, 0},
        {u"<size=big>x</size>", 0x8, 0, 0},
        {u"<size=-4>x</size>", 0x8, -4, 0},
        {u"<SIZE=99999999999>x</size>", 0x8, 2147483647, 0},
        {u"<material=3>x</material>", 0x10, 0, 3},
    };
    for (const Case& c : cases)
    {
        const std::vector<RichTextTag> tags = ParseText(c.text);
        ASSERT_EQ(2u, tags.size()) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(c.flags, tags[0].flags);
        EXPECT_EQ(c.size, tags[0].format.size);
        EXPECT_EQ(c.material, tags[0].format.material);
    }
}

TEST(RichText, QuadAttributesAndSelfClosing)
{
    // A quad has no closing tag in the text, so the parser adds the closing record itself. The
    // attributes share one record: 0x20 | 0x10 | 0x8 = 0x38. The position and extent attributes
    // set no flag of their own.
    const std::vector<RichTextTag> tags =
        ParseText(u"<quad material=1 size=20 x=0.1 y=0.1 width=0.5 height=0.5>text");
    ASSERT_EQ(2u, tags.size());
    EXPECT_EQ(0x20 | 0x10 | 0x8, tags[0].flags);
    EXPECT_EQ(1, tags[0].format.material);
    EXPECT_EQ(20, tags[0].format.size);
    EXPECT_FLOAT_EQ(0.1f, tags[0].format.quadX);
    EXPECT_FLOAT_EQ(0.1f, tags[0].format.quadY);
    EXPECT_FLOAT_EQ(0.5f, tags[0].format.quadWidth);
    EXPECT_FLOAT_EQ(0.5f, tags[0].format.quadHeight);
    EXPECT_EQ(tags[0].flags | 0x8000, tags[1].flags);
    // The added record has no text behind it: zero length, at the start of the opening one. Code
    // that walks the records must therefore accept two with the same start.
    EXPECT_EQ(0, tags[1].length);
    EXPECT_EQ(tags[0].start, tags[1].start);

    const std::vector<RichTextTag> plain = ParseText(u"<quad>");
    ASSERT_EQ(2u, plain.size());
    EXPECT_EQ(0x20, plain[0].flags);
    EXPECT_EQ(6, plain[0].length);
    // Without a width attribute the quad takes the full texture width, 1, rather than 0.
    EXPECT_FLOAT_EQ(1.0f, plain[0].format.quadWidth);
}

TEST(RichText, InvalidMarkupIsDiscarded)
{
    // One mistake discards the records of the whole text, not just the bad tag: in the fifth entry
    // the correct bold pair is lost because a quad attribute is used as a tag. The others are
    // crossed nesting, a missing closing tag, closing tags with no opening one, and an opening tag
    // without its own bracket end.
    const std::u16string invalid[] = {
        u"<b><i>x</b></i>", u"<b>x", u"</quad>", u"a<x=1>b", u"<b>x</b><width=2>", u"</b>", u"<color=red x</color>",
    };
    for (const std::u16string& text : invalid)
        EXPECT_TRUE(ParseText(text).empty()) << std::string(text.begin(), text.end());
    // The counterpart of the first invalid entry: the same two tags closed in the right order give
    // four records.
    EXPECT_EQ(4u, ParseText(u"<b><i>x</i></b>").size());
    EXPECT_EQ(2u, ParseText(u"<B>x</b>").size());
}

TEST(RichText, OrdinaryTextIsNoTag)
{
    // These give no records because nothing in them is a known tag. A name must match as a whole,
    // so "bold" does not count as "b"; the entries ending in '<' leave nothing to read after the
    // bracket.
    const std::u16string texts[] = {u"<br>", u"a < b", u"<>", u"x<", u"<", u"<bold>", u"<colour=red>"};
    for (const std::u16string& text : texts)
        EXPECT_TRUE(ParseText(text).empty()) << std::string(text.begin(), text.end());
}

TEST(RichText, FormatStackPushesChangedCopiesAndPops)
{
    // The stack needs one base format before the first tag; it is what remains when the tags are
    // closed.
    std::vector<TextFormat> stack(1);
    stack[0].size = 12;
    stack[0].color = ColorRGBA32(1, 2, 3, 4);
    // The tags are fully nested, so records 0 to 3 are the openings and 4 to 7 the closings.
    const std::vector<RichTextTag> tags = ParseText(u"<b><color=red><size=30><material=2>x</material></size></color></b>");
    ASSERT_EQ(8u, tags.size());
    for (size_t i = 0; i < 4; ++i)
        TextFormatStack::ApplyTag(stack, tags[i]);
    // One base entry and four pushes. Each push copies the entry below and changes one setting,
    // which is why the top one shows all four changes together.
    ASSERT_EQ(5u, stack.size());
    EXPECT_EQ(1, stack.back().style);
    EXPECT_TRUE(SameColor(ColorRGBA32(255, 0, 0, 255), stack.back().color));
    EXPECT_EQ(30, stack.back().size);
    EXPECT_EQ(2, stack.back().material);
    for (size_t i = 4; i < 8; ++i)
        TextFormatStack::ApplyTag(stack, tags[i]);
    ASSERT_EQ(1u, stack.size());
    // The base still has its own size and style, so the pushes worked on copies.
    EXPECT_EQ(12, stack[0].size);
    EXPECT_EQ(0, stack[0].style);
}
