/*
 * Turns inline markup in UTF-16 text into a flat list of tag records and applies such records to a
 * stack of text formats. Parse tries ReadTagName at each position outside a recognised tag, lets
 * the value readers move the same position up to the closing bracket, and adds a record.
 * CheckNesting then decides whether the records of this text are kept or all dropped.
 * TextFormatStack::ApplyTag pushes a changed copy of the top format for an opening record and pops
 * one for a closing record, so it relies on that check. Nothing is remembered between calls.
 */
#include "Runtime/Text/RichText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The order is a contract. For the first six names 1 << index is the tag's flag (size: 1 << 3 =
// 0x8), the switches below use the indices as case numbers, and from kFirstAttributeName on the
// names are quad attributes.
const char* const kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
const int kTagNameCount = 10;
const int kFirstAttributeName = 6;
const int kQuadName = 5;

struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};
// The names must be lower case, because ReadColor lowers only the letters of the value it
// compares.
const NamedColor kNamedColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},        {"cyan", ColorRGBA32(0, 255, 255, 255)},
    {"blue", ColorRGBA32(0, 0, 255, 255)},       {"darkblue", ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", ColorRGBA32(173, 216, 230, 255)}, {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},   {"lime", ColorRGBA32(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA32(255, 0, 255, 255)},  {"white", ColorRGBA32(255, 255, 255, 255)},
    {"silver", ColorRGBA32(192, 192, 192, 255)}, {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},        {"orange", ColorRGBA32(255, 165, 0, 255)},
    {"brown", ColorRGBA32(165, 42, 42, 255)},    {"maroon", ColorRGBA32(128, 0, 0, 255)},
    {"green", ColorRGBA32(0, 128, 0, 255)},      {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},       {"teal", ColorRGBA32(0, 128, 128, 255)},
    {"aqua", ColorRGBA32(0, 255, 255, 255)},     {"magenta", ColorRGBA32(255, 0, 255, 255)},
};

uint16_t LowerAscii(uint16_t c)
{
    return (c >= 'A' && c <= 'Z') ? (uint16_t)(c - 'A' + 'a') : c;
}

// Upper-case hexadecimal letters read like lower-case ones; other characters count as 0.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Letters of name at n, followed at e by one of the accepted ends.
bool MatchName(const uint16_t* text, int32_t length, int32_t n, const char* name, int32_t& e)
{
    const int32_t len = (int32_t)strlen(name);
    for (int32_t k = 0; k < len; ++k)
    {
        // Only the text is lowered, so the name passed in must already be lower case.
        if (n + k >= length || LowerAscii(text[n + k]) != (uint16_t)name[k])
            return false;
    }
    e = n + len;
    // A name that reaches the end of the text is refused, so callers may read text[e] without a
    // range check.
    return e < length;
}

// atol of the value: leading blanks and a sign, digits up to the first other character. Kept in
// range: a markup size or index past an int is no real value.
int32_t ValueToInt(const std::vector<char>& value)
{
    std::string s(value.begin(), value.end());
    // strtoll stops at its own limits when the digits overflow, so the clamps below still get a
    // value on the right side. A value without digits gives 0.
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return (int32_t)v;
}

void ValueToFloat(const std::vector<char>& value, float& target)
{
    std::string s(value.begin(), value.end());
    // Without a readable number the target keeps its value, so a quad's width and height stay 1.
    sscanf(s.c_str(), "%f", &target);
}
} // namespace

int RichTextParser::ReadTagName(const uint16_t* text, int32_t length, int32_t& pos, bool& closing)
{
    const int32_t a = pos;
    if (a >= length || text[a] != '<' || a + 1 >= length)
        return -1;
    closing = text[a + 1] == '/';
    const int32_t n = closing ? a + 2 : a + 1;
    for (int i = 0; i < kTagNameCount; ++i)
    {
        int32_t e = 0;
        if (!MatchName(text, length, n, kTagNames[i], e))
            continue;
        // The character after the name decides. In "<bold>" the name b matches but is followed by
        // 'o', so the search goes on and ends at -1. pos moves only on success.
        if ((!closing && text[e] == '=') || (i == kQuadName && text[e] == ' ') || text[e] == '>')
        {
            pos = e;
            return i;
        }
    }
    return -1;
}

// Leaves pos on the '>', on the blank that ends a word, or at the end of the text. Without a '='
// the value is empty and pos does not move. wordMode is for quad attributes, which blanks
// separate.
void RichTextParser::ReadTagValue(const uint16_t* text, int32_t length, int32_t& pos, bool wordMode,
                                  std::vector<char>& value)
{
    value.clear();
    if (pos >= length || text[pos] != '=')
        return;
    ++pos;
    while (pos < length && text[pos] != '>' && !(wordMode && text[pos] == ' '))
        value.push_back((char)text[pos++]);
    // Quotes come off only as an equal pair with something between them; a lone pair stays in the
    // value.
    if (value.size() >= 3 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
    {
        value.pop_back();
        value.erase(value.begin());
    }
}

ColorRGBA32 RichTextParser::ReadColor(const std::vector<char>& value)
{
    // Opaque white is the answer for an unknown name and for a '#' value of another length.
    ColorRGBA32 color(255, 255, 255, 255);
    if (!value.empty() && value[0] == '#')
    {
        std::string digits(value.begin(), value.end());
        // Short forms double each digit: "#f80" becomes "#ff8800", and a fourth digit becomes the
        // alpha pair.
        if (digits.size() == 4 || digits.size() == 5)
        {
            std::string doubled = "#";
            for (size_t k = 1; k < digits.size(); ++k)
                doubled.append(2, digits[k]);
            digits = doubled;
        }
        if (digits.size() == 7 || digits.size() == 9)
        {
            uint8_t bytes[4] = {255, 255, 255, 255};
            // Seven characters give k = 0, 1 and 2 and leave alpha at 255; nine also fill alpha.
            for (size_t k = 0; k * 2 + 2 < digits.size(); ++k)
                bytes[k] = (uint8_t)(HexDigit(digits[1 + 2 * k]) * 16 + HexDigit(digits[2 + 2 * k]));
            color = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
        }
        return color;
    }
    for (const NamedColor& named : kNamedColors)
    {
        const size_t len = strlen(named.name);
        if (value.size() != len)
            continue;
        bool equal = true;
        for (size_t k = 0; k < len && equal; ++k)
            equal = LowerAscii((uint8_t)value[k]) == (uint16_t)named.name[k];
        if (equal)
            return named.color;
    }
    return color;
}

// Tries each attribute name at pos and steps one character when none fits, so blanks and unknown
// words are skipped. The flags set here stay in the tag, and ApplyTag then puts the quad's colour,
// size or material on top of the stack.
void RichTextParser::ReadQuadAttributes(const uint16_t* text, int32_t length, int32_t& pos, RichTextTag& tag)
{
    std::vector<char> value;
    while (pos < length && text[pos] != '>')
    {
        int found = -1;
        for (int i = 0; i < kTagNameCount && found < 0; ++i)
        {
            int32_t e = 0;
            if (MatchName(text, length, pos, kTagNames[i], e) && text[e] == '=')
            {
                found = i;
                pos = e;
            }
        }
        if (found < 0)
        {
            ++pos;
            continue;
        }
        switch (found)
        {
            case 2:
                tag.flags |= kRichTextColor;
                ReadTagValue(text, length, pos, true, value);
                tag.format.color = ReadColor(value);
                break;
            case 3:
                tag.flags |= kRichTextSize;
                ReadTagValue(text, length, pos, true, value);
                tag.format.size = ValueToInt(value);
                break;
            case 4:
                tag.flags |= kRichTextMaterial;
                ReadTagValue(text, length, pos, true, value);
                tag.format.material = ValueToInt(value);
                break;
            case 6: ReadTagValue(text, length, pos, true, value); ValueToFloat(value, tag.format.quadX); break;
            case 7: ReadTagValue(text, length, pos, true, value); ValueToFloat(value, tag.format.quadY); break;
            case 8: ReadTagValue(text, length, pos, true, value); ValueToFloat(value, tag.format.quadWidth); break;
            case 9: ReadTagValue(text, length, pos, true, value); ValueToFloat(value, tag.format.quadHeight); break;
            default: break; // b, i and quad name no attribute
        }
    }
}

// Each closing record must carry exactly the flags of the innermost open one. "<b><i></b></i>"
// fails at </b>, because italic is on top.
bool RichTextParser::CheckNesting(const std::vector<RichTextTag>& tags)
{
    std::vector<int32_t> open;
    for (const RichTextTag& tag : tags)
    {
        if ((tag.flags & kRichTextClosing) == 0)
        {
            open.push_back(tag.flags);
            continue;
        }
        if (open.empty() || open.back() != (tag.flags & ~kRichTextClosing))
            return false;
        open.pop_back();
    }
    return open.empty();
}

void RichTextParser::Parse(const uint16_t* text, int32_t length, std::vector<RichTextTag>& tags)
{
    // Records already in the list are neither checked nor dropped.
    const size_t first = tags.size();
    std::vector<char> value;
    int32_t a = 0;
    while (a < length)
    {
        int32_t p = a;
        bool closing = false;
        const int name = ReadTagName(text, length, p, closing);
        if (name < 0)
        {
            ++a;
            continue;
        }
        RichTextTag tag;
        tag.start = a;
        // An attribute name standing as a tag gets the closing bit alone. That matches no open
        // tag, so CheckNesting refuses the markup of the whole text.
        if (name >= kFirstAttributeName)
            tag.flags = kRichTextClosing;
        else
            tag.flags = (1 << name) | (closing ? kRichTextClosing : 0);
        if (!closing && name < kFirstAttributeName)
        {
            switch (name)
            {
                case 2:
                    ReadTagValue(text, length, p, false, value);
                    tag.format.color = ReadColor(value);
                    break;
                case 3:
                    ReadTagValue(text, length, p, false, value);
                    tag.format.size = ValueToInt(value);
                    break;
                case 4:
                    ReadTagValue(text, length, p, false, value);
                    tag.format.material = ValueToInt(value);
                    break;
                case kQuadName: ReadQuadAttributes(text, length, p, tag); break;
                default: break;
            }
        }
        // Counts both brackets: "<b>" at 0 has p = 2 and length 3. If the text ends before a '>',
        // p equals length and the record reaches one past the end, which users of a quad's record
        // have to clamp.
        tag.length = p - a + 1;
        tags.push_back(tag);
        // A quad has no closing tag in the text. This twin repeats its flags, so the nesting check
        // passes and the quad's format is popped before the next character.
        if (!closing && name == kQuadName)
        {
            RichTextTag close = tag;
            close.flags |= kRichTextClosing;
            close.length = 0;
            tags.push_back(close);
        }
        a = p + 1;
    }
    std::vector<RichTextTag> found(tags.begin() + (std::ptrdiff_t)first, tags.end());
    if (!CheckNesting(found))
        tags.resize(first);
}

// The stack must hold its base format on entry. An opening record pushes a full copy even when it
// changes nothing, because its closing record pops exactly one. Style bits add up: bold inside
// italic gives 3.
void TextFormatStack::ApplyTag(std::vector<TextFormat>& stack, const RichTextTag& tag)
{
    if ((tag.flags & kRichTextClosing) != 0)
    {
        // The base format stays.
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    TextFormat top = stack.back();
    if (tag.flags & kRichTextBold)
        top.style |= 1;
    if (tag.flags & kRichTextItalic)
        top.style |= 2;
    if (tag.flags & kRichTextColor)
        top.color = tag.format.color;
    if (tag.flags & kRichTextSize)
        top.size = tag.format.size;
    if (tag.flags & kRichTextMaterial)
        top.material = tag.format.material;
    stack.push_back(top);
}
