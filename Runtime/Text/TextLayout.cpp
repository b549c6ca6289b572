/*
 * Lays out a text as quads, keeps the results in a cache and draws them.
 * GeneratedTextMeshCache::Get looks for an entry made from the same inputs and otherwise has
 * Generate run a TextMeshBuilder over the text. The builder parses the markup, asks the font for
 * the characters, then walks the text once, writing four vertices and a cursor position per
 * character slot and indices per material. Glyph positions are relative to the anchor;
 * GetTextOffset supplies the place in a rectangle. Render stamps the entry with the current frame,
 * which EvictUnused compares to drop old entries.
 */
#include "Runtime/Text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"

namespace
{
// Render copies TextVertex records as raw bytes, so the fields of that struct must lie as these
// channels do.
constexpr uint32_t kTextChannels =
    (1u << kVertexChannelVertex) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);

// Halves go up for both signs: 2.5 gives 3 and -2.5 gives -2.
float Round(float v)
{
    return std::floor(v + 0.5f);
}

Font* FontFromID(int32_t instanceID)
{
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    // The class is checked before the cast, since the id may name an object of another class.
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), ClassID_Font))
        return nullptr;
    return static_cast<Font*>(object);
}

// Sizes come from markup and scripts: one that is 0 or less once 0 means the font's size, or above
// the texture limit, renders nothing (FreeType takes sizes in 26.6 fixed point).
int SizeLimit(const Font& font)
{
    if (!font.IsDynamic())
        return 4096;
    const int limit = Font::GetDynamicTextureLimit();
    return limit > 0 ? limit : 4096;
}

bool SizeRenders(const Font& font, int size)
{
    if (!font.IsDynamic())
        return size >= 0 && size <= SizeLimit(font); // static fonts ignore the size itself
    const int s = size == 0 ? font.GetFontSize() : size;
    return s > 0 && s <= SizeLimit(font);
}

ColorRGBA32 DeviceColor(ColorRGBA32 c, bool swizzle)
{
    return swizzle ? ColorRGBA32(c.b, c.g, c.r, c.a) : c;
}

// Holds the state of one layout run and is used once. The start members are character indices; the
// X members are pen positions on the current line. Vertex slot i always belongs to character i,
// markup included, so character indices and vertices can be converted by a factor of 4.
class TextMeshBuilder
{
public:
    TextMeshBuilder(GeneratedTextMesh& entry, Font& font) : m_Entry(entry), m_Font(font) {}
    void Run();

private:
    struct CachedGlyph
    {
        Rectf vert, uv;
        float advance;
        bool flipped;
        bool valid = false;
    };
    // The cache is indexed by the character code itself and holds one size and style at a time.
    // Callers must keep codes of 128 and more away from Glyph.
    static const int kGlyphCacheSize = 128;
    const CachedGlyph& Glyph(uint16_t c, int size, int style)
    {
        const CachedGlyph& g = m_Glyphs[c];
        if (g.valid && size == m_GlyphSize && style == m_GlyphStyle)
            return g;
        return LookUpGlyph(c, size, style);
    }
    const CachedGlyph& LookUpGlyph(uint16_t c, int size, int style);
    void PrepareTags();
    void RequestCharacters();
    void Degenerate(int index);
    void AddQuadIndices(int material, int index);
    void AlignLine(float width, int first, int n);
    void ApplyTags();
    void ImageQuad(const RichTextTag& tag, int index);
    void EndLine();
    void AddSpace();
    void AddTab();
    void AddCharacter(uint16_t c);

    GeneratedTextMesh& m_Entry;
    Font& m_Font;
    std::vector<RichTextTag> m_Tags;
    size_t m_NextTag = 0;
    // Index entries really written per material; a list may be longer than this until Run cuts it.
    size_t m_IndexCounts[kMaxTextMaterials] = {};
    CachedGlyph m_Glyphs[kGlyphCacheSize];
    int m_GlyphSize = 0, m_GlyphStyle = 0;
    bool m_TopRenders = true; // the top format's size renders
    std::vector<TextFormat> m_Stack;
    bool m_Swizzle = false;
    int m_CharIndex = 0;
    int m_PrevChar = -1;
    int m_WordStart = 0;
    int m_LineStart = 0;
    int m_Count = 0;
    int m_SubMeshCount = 1;
    int m_MaxSize = 0;
    float m_LineHeight = 0;
    float m_LineWidth = 0;
    float m_WordWidth = 0;
    // Where the blanks before the current word began, which is the line's width if that word moves
    // down.
    float m_SpaceStartX = 0;
    float m_WordStartX = 0;
    // Blanks not yet counted in m_LineWidth. AddCharacter adds them once something follows, so
    // blanks at a line's end do not shift its alignment.
    float m_SpaceWidth = 0;
    float m_MaxLineWidth = 0;
    bool m_Wrap = false;
    float m_PenX = 0, m_PenY = 0;
    float m_FirstLineOffset = 0;
};

void TextMeshBuilder::PrepareTags()
{
    const int fontSize = m_Font.GetFontSize();
    // The largest size that renders sets the height of all lines and the offset of the first one.
    // With a size 16 font, a <size=32> tag raises it to 32.
    m_MaxSize = (m_Entry.fontSize != 0 && SizeRenders(m_Font, m_Entry.fontSize)) ? m_Entry.fontSize : fontSize;
    m_SubMeshCount = 1;
    bool warned = false;
    bool overrideWarned = false;
    for (RichTextTag& tag : m_Tags)
    {
        // Markup that changes the size or style of a font that is not dynamic is ignored, and said so
        // as for the entry's own overrides (a quad's size only scales its image).
        if (!m_Font.IsDynamic() && !overrideWarned && !(tag.flags & (kRichTextClosing | kRichTextQuad)) &&
            (tag.flags & (kRichTextSize | kRichTextBold | kRichTextItalic)))
        {
            WarningString("Font size and style overrides are only supported for dynamic fonts.");
            overrideWarned = true;
        }
        if (tag.flags & kRichTextSize)
        {
            const int s = tag.format.size != 0 ? tag.format.size : fontSize;
            if (s > m_MaxSize && SizeRenders(m_Font, tag.format.size))
                m_MaxSize = s;
        }
        if (tag.flags & (kRichTextMaterial | kRichTextQuad))
        {
            if (tag.format.material > kMaxTextMaterials - 1 || tag.format.material < 0)
            {
                if (!warned)
                    WarningStringFormat("Only %d materials are allowed per TextMesh.", (int)kMaxTextMaterials);
                warned = true;
                // Written back into the tag, because ApplyTag later copies this index into the
                // format that AddQuadIndices uses to pick a list.
                tag.format.material = 0;
            }
            // The corrected index: the uncorrected one would name lists past the eighth.
            m_SubMeshCount = std::max(m_SubMeshCount, tag.format.material + 1);
        }
    }
}

// Every run of characters with one size and style is asked for in the font texture.
void TextMeshBuilder::RequestCharacters()
{
    if (!m_Font.IsDynamic())
        return;
    const uint16_t* text = m_Entry.text.data;
    const int length = m_Entry.text.length;
    // A copy, so the layout itself still starts from the base format.
    std::vector<TextFormat> stack = m_Stack;
    size_t next = 0;
    int runStart = 0;
    int i = 0;
    // Ends a run just before a tag or at the end of the text. For "a<b>c</b>" it asks for index 0
    // in the base style and index 4 in bold; the markup characters are not asked for.
    auto flush = [&](int end) {
        const TextFormat& top = stack.back();
        if (end > runStart && SizeRenders(m_Font, top.size))
            m_Font.RequestCharactersInTexture(text + runStart, end - runStart, top.size, top.style);
    };
    while (i < length)
    {
        if (next < m_Tags.size() && m_Tags[next].start <= i)
        {
            flush(i);
            const RichTextTag& tag = m_Tags[next++];
            // The maximum keeps i from going back: the record that closes a quad has the quad's
            // start and length 0.
            i = std::max(i, tag.start + tag.length);
            TextFormatStack::ApplyTag(stack, tag);
            // A quad without its '>' reaches past the text, so the next run must start no later
            // than the end.
            runStart = std::min(i, length);
            continue;
        }
        ++i;
    }
    flush(std::min(i, length));
}

// Puts the slot's four corners on the pen. The slot gets no indices and so draws nothing, but
// keeps the numbering of the later ones.
void TextMeshBuilder::Degenerate(int index)
{
    TextVertex* v = &m_Entry.vertices[(size_t)index * 4];
    for (int k = 0; k < 4; ++k)
    {
        v[k].x = m_PenX;
        v[k].y = m_PenY;
        v[k].z = 0.0f;
    }
}

inline void TextMeshBuilder::AddQuadIndices(int material, int index)
{
    // Indices have 16 bits: index * 4 + 3 must not pass 65535, so the last usable slot is 16383.
    const uint16_t q = (uint16_t)(index * 4);
    std::vector<uint16_t>& list = m_Entry.indices[material];
    size_t& used = m_IndexCounts[material];
    // Written in place and cut to size at the end: no per-quad insert.
    if (list.size() < used + 6)
        list.resize(std::max(used + 6, list.size() * 2));
    // Taken after the resize, which may move the storage.
    uint16_t* out = list.data() + used;
    // Two triangles sharing the corners q and q + 2. Slot 2 gives 9, 10, 8 and 10, 11, 8.
    out[0] = (uint16_t)(q + 1);
    out[1] = (uint16_t)(q + 2);
    out[2] = q;
    out[3] = (uint16_t)(q + 2);
    out[4] = (uint16_t)(q + 3);
    out[5] = q;
    used += 6;
}

// Lines are laid out from x = 0 and shifted when they end: by the whole width for right alignment,
// by half for centre. A centred, pixel-correct width of 25 gives -12.5, rounded to -12. The cursor
// positions move along, or hit tests would miss the glyphs.
void TextMeshBuilder::AlignLine(float width, int first, int n)
{
    if (m_Entry.alignment == kLeft || n <= 0)
        return;
    float d = -width;
    if (m_Entry.alignment == kCenter)
    {
        d = -width / 2.0f;
        if (m_Entry.pixelCorrect)
            d = Round(d);
    }
    // The slot after the last character counts too, as it holds the final cursor position.
    n = std::min(n, m_Count + 1 - first);
    for (int i = first; i < first + n; ++i)
    {
        TextVertex* v = &m_Entry.vertices[(size_t)i * 4];
        for (int k = 0; k < 4; ++k)
            v[k].x += d;
        m_Entry.cursorPositions[(size_t)i].x += d;
    }
}

void TextMeshBuilder::ImageQuad(const RichTextTag& tag, int index)
{
    const TextFormat& top = m_Stack.back();
    if (!SizeRenders(m_Font, top.size))
        return;
    const float base = m_Font.GetAscent();
    const int fontSize = m_Font.GetFontSize();
    float h = base;
    // The image is as high as the ascent at the current size. With font size 16, ascent 14 and
    // size 32 it is 28 high, and a quad of width 2 and height 1 becomes 56 wide.
    if (fontSize != 0)
        h = (float)(top.size != 0 ? top.size : fontSize) / (float)fontSize * base;
    float q = tag.format.quadWidth / tag.format.quadHeight * h;
    // A quad height of 0 ends here, as its ratio is infinite or not a number.
    if (!std::isfinite(q) || !std::isfinite(h))
        return;
    const float x0 = m_PenX, yb = m_PenY + base;
    const float x = tag.format.quadX, y = tag.format.quadY, w = tag.format.quadWidth, th = tag.format.quadHeight;
    const ColorRGBA32 color = DeviceColor(top.color, m_Swizzle);
    TextVertex* v = &m_Entry.vertices[(size_t)index * 4];
    v[0] = TextVertex{x0, yb - h, 0, color, x, y + th};
    v[1] = TextVertex{x0 + q, yb - h, 0, color, x + w, y + th};
    v[2] = TextVertex{x0 + q, yb, 0, color, x + w, y};
    v[3] = TextVertex{x0, yb, 0, color, x, y};
    AddQuadIndices(top.material, index);
    m_PenX += m_Entry.pixelCorrect ? Round(q) : q;
    m_LineWidth = m_PenX;
}

void TextMeshBuilder::ApplyTags()
{
    // A loop, because tags may touch: after "<b>" the index is 3, where an "<i>" may start at
    // once.
    while (m_NextTag < m_Tags.size() && m_Tags[m_NextTag].start <= m_CharIndex)
    {
        const RichTextTag& tag = m_Tags[m_NextTag];
        const int first = m_CharIndex;
        m_CharIndex += tag.length;
        // A tag may run past the character limit or lack its '>'. Its remaining slots are emptied
        // and the later tags are given up, so that Run goes straight to the end of the last line.
        if (m_CharIndex > m_Count)
        {
            for (int i = first; i < m_Count; ++i)
                Degenerate(i);
            m_CharIndex = m_Count;
            m_NextTag = m_Tags.size();
            return;
        }
        for (int i = first; i < m_CharIndex; ++i)
            Degenerate(i);
        TextFormatStack::ApplyTag(m_Stack, tag);
        m_TopRenders = SizeRenders(m_Font, m_Stack.back().size);
        // The image takes the tag's last slot. It is drawn after the quad's own format was pushed
        // and before its closing twin pops it, since ImageQuad reads the colour, size and material
        // from the top of the stack.
        if ((tag.flags & (kRichTextQuad | kRichTextClosing)) == kRichTextQuad && m_CharIndex > first)
            ImageQuad(tag, m_CharIndex - 1);
        ++m_NextTag;
    }
}

// Serves line feeds and the end of the text alike. The ending slot is aligned with its line, so
// the cursor behind the last character is right too.
void TextMeshBuilder::EndLine()
{
    Degenerate(m_CharIndex);
    AlignLine(m_LineWidth, m_LineStart, m_CharIndex + 1 - m_LineStart);
    m_PenX = 0;
    m_PenY += m_LineHeight;
    m_MaxLineWidth = std::max(m_LineWidth, m_MaxLineWidth);
    m_LineWidth = 0;
    m_SpaceWidth = 0;
    m_WordStart = m_LineStart = m_CharIndex + 1;
}

void TextMeshBuilder::AddSpace()
{
    Degenerate(m_CharIndex);
    const TextFormat& top = m_Stack.back();
    float adv = 0.0f;
    if (m_TopRenders)
        adv = m_Font.IsDynamic() ? Glyph(32, top.size, top.style).advance : Glyph(32, 0, 0).advance;
    // Only the first blank of a run marks where the blanks began.
    if (m_SpaceWidth == 0)
        m_SpaceStartX = m_PenX;
    m_SpaceWidth += adv;
    m_WordStart = m_CharIndex + 1;
    m_WordWidth = 0;
    // The pen moves but m_LineWidth does not: after "ab " with advances 10, 10 and 5 the pen is at
    // 25 and the line width is 20.
    m_PenX += adv;
    m_WordStartX = m_PenX;
}

void TextMeshBuilder::AddTab()
{
    if (m_SpaceWidth == 0)
        m_SpaceStartX = m_PenX;
    m_SpaceWidth = 0;
    const float tabSize = m_Entry.tabSize;
    // Without a positive tab size there are no stops: the tab stays where it is.
    const bool stops = tabSize > 0.0f && std::isfinite(tabSize);
    // The next stop lies beyond the pen even when the pen is on one: with a tab size of 40, pen 0
    // goes to 40 and pen 40 to 80.
    const float next = stops ? (std::floor(m_PenX / tabSize) + 1.0f) * tabSize : m_PenX;
    if (m_Wrap && next > m_Entry.wrapWidth)
    {
        // The tab does not fit. The line ends before it, and the new line begins at the first stop
        // with the tab already behind it.
        AlignLine(m_LineWidth, m_LineStart, m_CharIndex - m_LineStart);
        m_MaxLineWidth = std::max(m_LineWidth, m_MaxLineWidth);
        m_PenY += m_LineHeight;
        m_PenX = m_LineWidth = stops ? tabSize : 0.0f;
        m_WordStart = m_LineStart = m_CharIndex + 1;
        Degenerate(m_CharIndex);
        return;
    }
    m_PenX = m_LineWidth = next;
    Degenerate(m_CharIndex);
    m_WordStart = m_CharIndex + 1;
    m_WordWidth = 0;
    m_WordStartX = m_PenX;
}

// Reached when the code is not cached for this format. Another size or style invalidates all
// entries first, so a returned reference holds its glyph only until a call with a different
// format.
const TextMeshBuilder::CachedGlyph& TextMeshBuilder::LookUpGlyph(uint16_t c, int size, int style)
{
    // Text repeats its characters: one font lookup per code and format.
    if (size != m_GlyphSize || style != m_GlyphStyle)
    {
        for (CachedGlyph& g : m_Glyphs)
            g.valid = false;
        m_GlyphSize = size;
        m_GlyphStyle = style;
    }
    CachedGlyph& g = m_Glyphs[c];
    if (!g.valid)
    {
        m_Font.GetCharacterRenderInfo(c, size, style, g.vert, g.uv, g.flipped, g.advance);
        g.valid = true;
    }
    return g;
}

void TextMeshBuilder::AddCharacter(uint16_t c)
{
    const TextFormat& top = m_Stack.back();
    if (!m_TopRenders)
    {
        Degenerate(m_CharIndex);
        return;
    }
    // Static fonts have one size and style: asking for others only logs.
    const int size = m_Font.IsDynamic() ? top.size : 0;
    const int style = m_Font.IsDynamic() ? top.style : 0;
    // Receives glyphs of code 128 and above; it must live as long as the references taken from
    // glyph below.
    CachedGlyph uncached;
    const CachedGlyph* glyph = &uncached;
    if (c < kGlyphCacheSize)
        glyph = &Glyph(c, size, style);
    else
        m_Font.GetCharacterRenderInfo(c, size, style, uncached.vert, uncached.uv, uncached.flipped, uncached.advance);
    const Rectf& vert = glyph->vert;
    const Rectf& uv = glyph->uv;
    const bool flipped = glyph->flipped;
    float adv = glyph->advance;
    float vx = vert.x, vy = vert.y, vw = vert.width, vh = vert.height;
    const bool pc = m_Entry.pixelCorrect;
    // Rounding the advance as well keeps each following pen position on a whole pixel.
    if (pc)
    {
        adv = Round(adv);
        vx = Round(vx);
        vy = Round(vy);
        vw = Round(vw);
        vh = Round(vh);
    }
    const FontKerningValues& kerning = m_Font.GetKerningValues();
    // No pair exists before the first drawn character.
    if (!kerning.empty() && m_PrevChar != -1)
    {
        auto found = kerning.find(std::make_pair((uint16_t)m_PrevChar, c));
        if (found != kerning.end())
        {
            float k = found->second;
            if (m_Entry.fontSize != 0 && m_Font.GetFontSize() != 0)
            {
                // Kerning values are in units of the font's own size: -1 at font size 16 becomes
                // -2 for an entry size of 32.
                k = (float)m_Entry.fontSize * k / (float)m_Font.GetFontSize();
                if (pc)
                    k = Round(k);
            }
            m_PenX += k;
        }
    }
    const ColorRGBA32 color = DeviceColor(top.color, m_Swizzle);
    TextVertex* v = &m_Entry.vertices[(size_t)m_CharIndex * 4];
    const float x = m_PenX, y = m_PenY;
    const float tx = uv.x, ty = uv.y, tw = uv.width, th = uv.height;
    // The font's rectangle counts y against the direction in which lines advance, hence the
    // subtraction.
    v[0] = TextVertex{x + vx, y - vy, 0, color, tx, ty + th};
    v[1] = TextVertex{x + vx + vw, y - vy, 0, color, tx + tw, ty + th};
    v[2] = TextVertex{x + vx + vw, y - (vy + vh), 0, color, tx + tw, ty};
    v[3] = TextVertex{x + vx, y - (vy + vh), 0, color, tx, ty};
    // This glyph lies turned in the texture: moving right across the quad changes v, and moving
    // down it changes u.
    if (flipped)
    {
        v[0].u = tx + tw, v[0].v = ty;
        v[1].u = tx + tw, v[1].v = ty + th;
        v[2].u = tx, v[2].v = ty + th;
        v[3].u = tx, v[3].v = ty;
    }
    AddQuadIndices(top.material, m_CharIndex);

    // The quad is already written at the old place, so a wrap moves it together with the rest of
    // its word. With wrap width 50 and advances of 10, "aaa bbb" overflows at the second b: the
    // pen is at 50, the word started at 40, and both b's move to 0 and 10 on the next line.
    if (m_Wrap && m_PenX + adv > m_Entry.wrapWidth)
    {
        float shift;
        // An earlier word or blank stands on this line, so the whole word moves and the old line
        // is as wide as the text before its blanks.
        if (m_WordStart != m_LineStart)
            shift = m_SpaceStartX;
        else
        {
            // The word fills the line from its start, so it is broken in front of this character.
            m_WordStart = m_CharIndex;
            m_WordWidth = 0;
            m_WordStartX = m_SpaceStartX = m_PenX;
            shift = m_PenX;
        }
        // Aligns only the slots staying behind, while m_LineStart still names the old line.
        AlignLine(shift, m_LineStart, m_WordStart - m_LineStart);
        for (int i = m_WordStart; i <= m_CharIndex; ++i)
        {
            TextVertex* w = &m_Entry.vertices[(size_t)i * 4];
            for (int k = 0; k < 4; ++k)
            {
                w[k].x -= m_WordStartX;
                w[k].y += m_LineHeight;
            }
            m_Entry.cursorPositions[(size_t)i].x -= m_WordStartX;
            m_Entry.cursorPositions[(size_t)i].y += m_LineHeight;
        }
        m_MaxLineWidth = std::max(m_LineWidth, m_MaxLineWidth);
        // Uses the same shift as the moved vertices, so the advance below continues right after
        // the word on its new line.
        m_PenX -= m_WordStartX;
        m_LineWidth = m_WordWidth;
        m_PenY += m_LineHeight;
        m_LineStart = m_WordStart;
        m_WordStartX = 0;
        m_SpaceWidth = 0;
    }
    m_PenX += adv;
    m_WordWidth += adv;
    // The blanks before this character now lie inside the line and count in its width.
    m_LineWidth += m_SpaceWidth + adv;
    m_SpaceWidth = 0;
    m_PrevChar = c;
}

void TextMeshBuilder::Run()
{
    GeneratedTextMesh& e = m_Entry;
    // A wrap width of 0 means no wrapping.
    m_Wrap = e.wrapWidth != 0.0f;
    TextFormat base;
    base.style = e.fontStyle;
    base.color = e.color;
    base.size = e.fontSize;
    m_Stack.assign(1, base);
    m_TopRenders = SizeRenders(m_Font, base.size);
    m_Swizzle = GetGraphicsCaps().swapVertexColorRedBlue;

    // Markup that does not nest leaves m_Tags empty, so its characters are laid out as ordinary
    // text.
    if (e.richText && e.text.length > 0)
        RichTextParser::Parse(e.text.data, e.text.length, m_Tags);
    // Must precede the request and the layout: it corrects the material indices and finds
    // m_MaxSize, from which the line height follows.
    PrepareTags();
    RequestCharacters();

    const int fontSize = m_Font.GetFontSize();
    // A font of size 0 has no scale for a larger first line.
    m_FirstLineOffset = 0.0f;
    if (fontSize != 0)
    {
        // Moves the first line away from the origin to make room for the larger ascent. With size
        // 32 in a size 16 font of ascent 14 it is (2 - 1) * 14 = 14. Cursor positions and the text
        // rectangle leave this offset out.
        m_FirstLineOffset = ((float)m_MaxSize / (float)fontSize - 1.0f) * m_Font.GetAscent();
        if (e.pixelCorrect)
            m_FirstLineOffset = Round(m_FirstLineOffset);
    }
    m_LineHeight = m_Font.GetLineSpacing(m_MaxSize) * e.lineSpacing;
    if (e.pixelCorrect)
        m_LineHeight = Round(m_LineHeight);
    m_PenX = 0;
    m_PenY = m_FirstLineOffset;

    // The markup was parsed over the whole text, so a tag may cross this limit; ApplyTags deals
    // with that.
    m_Count = std::min(e.text.length, (int)kMaxTextCharacters);
    e.count = m_Count;
    e.vertices.assign((size_t)(m_Count + 1) * 4, TextVertex{0, 0, 0, ColorRGBA32(0, 0, 0, 0), 0, 0});
    e.colorsSwizzled = m_Swizzle;
    e.cursorPositions.assign((size_t)m_Count + 1, Vector2f(0, 0));
    for (std::vector<uint16_t>& list : e.indices)
        list.clear();
    // Room for every character in the first material, so plain text never grows the list.
    e.indices[0].resize((size_t)m_Count * 6);

    // Runs once past the last character to close the final line, so even an empty text gets one
    // line's height. ApplyTags may advance the index inside the body.
    for (m_CharIndex = 0; m_CharIndex <= m_Count; ++m_CharIndex)
    {
        ApplyTags();
        // Stored after the tags are applied, so the advance of an image is already in it, but
        // before a wrap, which moves the entry later.
        e.cursorPositions[(size_t)m_CharIndex] = Vector2f(m_PenX, m_PenY - m_FirstLineOffset);
        const uint16_t c = m_CharIndex < m_Count ? e.text.data[m_CharIndex] : 0;
        if (m_CharIndex == m_Count || c == 10)
            EndLine();
        else if (c == 32)
            AddSpace();
        else if (c == 9)
            AddTab();
        else
            AddCharacter(c);
    }

    float width = m_MaxLineWidth;
    if (e.pixelCorrect)
        width = Round(width);
    float x = 0.0f;
    if (e.alignment == kRight)
        x = -width;
    else if (e.alignment == kCenter)
        x = e.pixelCorrect ? -Round(m_MaxLineWidth / 2.0f) : -m_MaxLineWidth / 2.0f;
    // EndLine advanced the pen after each line, so two lines of height 20 give 40. The x is the
    // shift that AlignLine would give the widest line.
    e.textRect = Rectf(x, 0.0f, width, m_PenY - m_FirstLineOffset);
    for (int k = 0; k < kMaxTextMaterials; ++k)
        e.indices[k].resize(m_IndexCounts[k]);
    e.subMeshCount = m_SubMeshCount;
}

std::vector<std::unique_ptr<GeneratedTextMesh>>& Entries()
{
    // Entries are held by pointer because Get hands out their addresses, which must survive growth
    // of the vector.
    static std::vector<std::unique_ptr<GeneratedTextMesh>> s_Entries;
    return s_Entries;
}

PPtr<Font> s_DefaultFont;
bool s_DefaultFontFound = false;
} // namespace

Font* GetDefaultTextFont()
{
    // Kept once found; asked again while the built-in resources are not there yet.
    if (!s_DefaultFontFound)
    {
        Object* found = GetBuiltinResourceManager().GetResource(ClassID_Font, "Arial.ttf");
        s_DefaultFont = static_cast<Font*>(found);
        s_DefaultFontFound = found != nullptr;
    }
    return s_DefaultFont.Get();
}

// ---- Entry.

void GeneratedTextMesh::Generate()
{
    Font* f = FontFromID(font);
    if (f == nullptr)
    {
        // No font at all: the text's structure without glyphs.
        count = std::min(text.length, (int)kMaxTextCharacters);
        // One slot more than there are characters, as in a normal layout, so that cursor queries
        // still work.
        vertices.assign((size_t)(count + 1) * 4, TextVertex{0, 0, 0, ColorRGBA32(0, 0, 0, 0), 0, 0});
        cursorPositions.assign((size_t)count + 1, Vector2f(0, 0));
        for (std::vector<uint16_t>& list : indices)
            list.clear();
        subMeshCount = 1;
        textRect = Rectf(0, 0, 0, 0);
        return;
    }
    TextMeshBuilder builder(*this, *f);
    builder.Run();
}

uint32_t GeneratedTextMesh::GetIndexCount() const
{
    size_t total = 0;
    for (int k = 0; k < subMeshCount && k < kMaxTextMaterials; ++k)
        total += indices[k].size();
    return (uint32_t)total;
}

// The x needs no text width, since AlignLine has already shifted the glyphs. Only the height
// counts: for y = 10, a rectangle height of 100 and a text height of 40, the middle anchors give
// (20 + 100 - 40) / 2 = 40 and the lower ones 70.
Vector2f GeneratedTextMesh::GetTextOffset(const Rectf& rect) const
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height, H = textRect.height;
    Vector2f o(0, 0);
    switch (anchor)
    {
        case kUpperLeft: o = Vector2f(x, y); break;
        case kUpperCenter: o = Vector2f(x + w / 2, y); break;
        case kUpperRight: o = Vector2f(x + w, y); break;
        case kMiddleLeft: o = Vector2f(x, (2 * y + h - H) / 2); break;
        case kMiddleCenter: o = Vector2f(x + w / 2, (2 * y + h - H) / 2); break;
        case kMiddleRight: o = Vector2f(x + w, (2 * y + h - H) / 2); break;
        case kLowerLeft: o = Vector2f(x, y + h - H); break;
        case kLowerCenter: o = Vector2f((2 * x + w) / 2, y + h - H); break;
        case kLowerRight: o = Vector2f(x + w, y + h - H); break;
        default: break;
    }
    if (pixelCorrect)
        o = Vector2f(Round(o.x), Round(o.y));
    return o;
}

Vector2f GeneratedTextMesh::GetCursorPosition(const Rectf& rect, int32_t index) const
{
    index = std::clamp(index, 0, text.length);
    index = std::min(index, (int32_t)kMaxTextCharacters);
    // Comes out as -1 for an entry that was never generated; the caller then gets the bare offset.
    index = std::min(index, (int32_t)cursorPositions.size() - 1);
    const Vector2f o = GetTextOffset(rect);
    if (index < 0)
        return o;
    return Vector2f(o.x + cursorPositions[(size_t)index].x, o.y + cursorPositions[(size_t)index].y);
}

// Binary search over the cursor positions, first by line and then by the midpoints between
// neighbours, so a click lands on the nearer side of a character. It relies on the positions being
// in reading order.
int32_t GeneratedTextMesh::GetCursorIndex(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f o = GetTextOffset(rect);
    const Vector2f p(point.x - o.x, point.y - o.y);
    const Font* f = FontFromID(font);
    float L = f != nullptr ? f->GetLineSpacing(fontSize) : 0.0f;
    if (pixelCorrect)
        L = Round(L);
    const int last = (int)cursorPositions.size() - 1;
    int lo = 0, hi = last;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        const Vector2f c = cursorPositions[(size_t)mid];
        // A line covers the range from its y up to, but not including, y + L.
        if (p.y - L >= c.y)
            lo = mid + 1;
        else if (c.y > p.y)
            hi = mid - 1;
        else
        {
            const Vector2f& n = cursorPositions[(size_t)std::min(mid + 1, last)];
            // A neighbour on another line must not attract the point, so a far x stands in for it.
            // With positions at 10 and 20, x = 14 stays here, while 16 goes on to the next.
            const float nextX = n.y == c.y ? n.x : 10000.0f;
            if (p.x > (c.x + nextX) / 2)
            {
                lo = mid + 1;
                continue;
            }
            const Vector2f& pr = cursorPositions[(size_t)std::max(mid - 1, 0)];
            const float prevX = pr.y == c.y ? pr.x : -10000.0f;
            if ((c.x + prevX) / 2 > p.x)
                hi = mid - 1;
            else
                return mid;
        }
    }
    // No position matched: a point below the text gives the last index, one above it or an empty
    // table gives 0.
    return hi < 0 ? 0 : hi;
}

void GeneratedTextMesh::Render(const VertexChannelBindings& bindings)
{
    // Stamped before the early returns, so a text with nothing to draw also stays in the cache
    // while it is used.
    lastUsedFrame = GeneratedTextMeshCache::GetCurrentFrame();
    const uint32_t vertexCount = (uint32_t)vertices.size();
    const uint32_t indexCount = GetIndexCount();
    if (vertexCount == 0 || indexCount == 0)
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* outVertices = nullptr;
    void* outIndices = nullptr;
    // A refused chunk draws nothing.
    if (!vbo.ReserveChunk(kTextChannels, vertexCount, indexCount, kDrawIndexedTriangles, &outVertices, &outIndices) ||
        outVertices == nullptr || outIndices == nullptr)
        return;
    memcpy(outVertices, vertices.data(), (size_t)vertexCount * sizeof(TextVertex));
    uint16_t* out = static_cast<uint16_t*>(outIndices);
    // The materials' lists follow one another in a single chunk and are drawn by one call. The
    // copied total equals GetIndexCount because both loops have the same bounds.
    for (int k = 0; k < subMeshCount && k < kMaxTextMaterials; ++k)
    {
        // A material without characters has an empty list (and no storage to copy from).
        if (indices[k].empty())
            continue;
        memcpy(out, indices[k].data(), indices[k].size() * sizeof(uint16_t));
        out += indices[k].size();
    }
    vbo.CommitChunk(vertexCount, indexCount);
    vbo.DrawChunk(bindings);
}

// ---- Cache.

int32_t GeneratedTextMeshCache::GetCurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

GeneratedTextMesh* GeneratedTextMeshCache::Get(const UTF16String& text, Font* font, int32_t anchor, int32_t alignment,
                                               float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                               bool pixelCorrect, ColorRGBA32 color, int32_t fontSize,
                                               int32_t fontStyle)
{
    if (font == nullptr)
        font = GetDefaultTextFont();
    const int32_t fontID = font != nullptr ? font->GetInstanceID() : 0;
    bool overridden = false;
    if (font != nullptr && !font->IsDynamic())
    {
        // Cleared before the search, so requests that differ only in overrides share one entry.
        // The warning below is given only when an entry is built, not on each hit.
        overridden = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    // The anchors run in rows of three, left to right: anchor 4 gives 4 % 3 = 1.
    if (alignment == kAlignmentFromAnchor)
        alignment = (anchor >= 0 && anchor < kAnyAnchor) ? anchor % 3 : 0;
    const int32_t frame = GetCurrentFrame();
    for (const std::unique_ptr<GeneratedTextMesh>& entry : Entries())
    {
        GeneratedTextMesh& e = *entry;
        // kAnyAnchor accepts an entry whatever its anchor and alignment. Any other input used by
        // the layout must be compared here, or a stale mesh would be returned.
        if (e.font != fontID || (anchor != kAnyAnchor && (e.anchor != anchor || e.alignment != alignment)) ||
            e.wrapWidth != wrapWidth || e.tabSize != tabSize || e.lineSpacing != lineSpacing ||
            e.text.length != text.length || e.fontSize != fontSize || e.fontStyle != fontStyle ||
            e.richText != richText || e.pixelCorrect != pixelCorrect || !(e.color == color))
            continue;
        if (text.length > 0 && memcmp(e.text.data, text.data, (size_t)text.length * sizeof(uint16_t)) != 0)
            continue;
        e.lastUsedFrame = frame;
        return &e;
    }
    if (overridden)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    std::unique_ptr<GeneratedTextMesh> entry(new GeneratedTextMesh);
    GeneratedTextMesh& e = *entry;
    e.wrapWidth = wrapWidth;
    e.anchor = anchor == kAnyAnchor ? 0 : anchor;
    e.alignment = alignment;
    e.lineSpacing = lineSpacing;
    e.tabSize = tabSize;
    e.richText = richText;
    e.font = fontID;
    e.fontSize = fontSize;
    e.fontStyle = fontStyle;
    e.color = color;
    e.pixelCorrect = pixelCorrect;
    e.text = text;
    // Generating does not count as use: the entry stands at frame 0 until Render or a later Get
    // stamps it.
    e.lastUsedFrame = 0;
    e.Generate();
    Entries().push_back(std::move(entry));
    // The cache keeps ownership; the pointer is good until Flush or EvictUnused removes the entry.
    return Entries().back().get();
}

void GeneratedTextMeshCache::Flush()
{
    std::vector<std::unique_ptr<GeneratedTextMesh>>& entries = Entries();
    while (!entries.empty())
        entries.pop_back();
}

void GeneratedTextMeshCache::EvictUnused()
{
    EvictUnused(GetCurrentFrame());
}

void GeneratedTextMeshCache::EvictUnused(int32_t frameCount)
{
    std::vector<std::unique_ptr<GeneratedTextMesh>>& entries = Entries();
    // Goes backwards, so an erase moves only entries already examined.
    for (size_t i = entries.size(); i-- > 0;)
    {
        // An entry used in frame 10 stays through frame 15 and goes at 16. The 64-bit difference
        // cannot overflow.
        if ((int64_t)frameCount - (int64_t)entries[i]->lastUsedFrame > 5)
            entries.erase(entries.begin() + (std::ptrdiff_t)i);
    }
}

size_t GeneratedTextMeshCache::GetEntryCount()
{
    return Entries().size();
}
