#pragma once
// Inline markup of rich text: <b>, <i>, <color=..>, <size=..>, <material=..> and self-closing
// <quad ..> images. The tag characters stay in the text; the layout draws them as empty quads.
#include <cstdint>
#include <vector>

#include "Runtime/Math/ColorRGBA32.h"

enum RichTextTagFlags
{
    kRichTextBold = 0x1,
    kRichTextItalic = 0x2,
    kRichTextColor = 0x4,
    kRichTextSize = 0x8,
    kRichTextMaterial = 0x10,
    kRichTextQuad = 0x20,
    kRichTextClosing = 0x8000,
};

struct TextFormat
{
    int32_t style = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0; // 0: the font's own size
    int32_t material = 0;
    float quadX = 0.0f, quadY = 0.0f, quadWidth = 1.0f, quadHeight = 1.0f;
};

struct RichTextTag
{
    int32_t start = 0;
    int32_t length = 0; // 0 for the record that closes a quad
    TextFormat format;
    int32_t flags = 0;
};

namespace RichTextParser
{
// Appends the tags of the text; leaves the list empty when the markup does not nest.
void Parse(const uint16_t* text, int32_t length, std::vector<RichTextTag>& tags);

// Helpers reading at pos and moving it.
// Name index (0 b .. 9 height) of a tag starting at pos, or -1; pos moves past the name.
int ReadTagName(const uint16_t* text, int32_t length, int32_t& pos, bool& closing);
void ReadTagValue(const uint16_t* text, int32_t length, int32_t& pos, bool wordMode, std::vector<char>& value);
ColorRGBA32 ReadColor(const std::vector<char>& value);
void ReadQuadAttributes(const uint16_t* text, int32_t length, int32_t& pos, RichTextTag& tag);
bool CheckNesting(const std::vector<RichTextTag>& tags);
} // namespace RichTextParser

namespace TextFormatStack
{
void ApplyTag(std::vector<TextFormat>& stack, const RichTextTag& tag);
}
