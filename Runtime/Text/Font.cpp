/*
 * Implements a font's character lookup, its loading and saving, and the hooks that tell text
 * layers to drop or refresh what they built. A code becomes a table index, and the index, size and
 * style form the key: default-size, plain characters below 256 sit in a direct table, others in a
 * list kept sorted by key. Both hold positions in m_CharacterRects, so replacing that list calls
 * for RebuildCharacterLookup. Transfer fills the fields, then PostLoad converts old grid metrics
 * to pixels, builds the lookup and, for dynamic fonts, loads the faces and resets the texture.
 * Faces read m_FontData in place, so they are destroyed before those bytes change.
 */
#include "Runtime/Text/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Textures/Texture.h"

int32_t FontUsageFrame = 0;

void AdvanceFontUsageFrame()
{
    ++FontUsageFrame;
}

namespace
{
// Stands in for an empty direct slot, so such a lookup yields zero rectangles and a zero advance
// instead of null. It is shared and const, so nothing may write through a pointer to it.
const CharacterInfo kEmptyCharacter;

FontTextHooks s_TextHooks;

// Orders by index, then size, then style. The search and the insertion both use this order; if
// they differed, lower_bound would miss entries that are present.
bool KeyLess(const CharacterInfo& a, uint32_t index, int size, int style)
{
    if (a.index != index)
        return a.index < index;
    if (a.size != size)
        return a.size < size;
    return a.style < style;
}

bool SameKey(const CharacterInfo& a, uint32_t index, int size, int style)
{
    return a.index == index && a.size == size && a.style == style;
}

// A stored size is a float: NaN, infinities and values no integer holds would be undefined as ints.
int32_t FontSizeFromStored(float stored)
{
    if (!std::isfinite(stored))
    {
        ErrorString("Font size is not a finite number; using 0.");
        return 0;
    }
    // 2147483648 is the first float above the int32 range, as INT32_MAX itself has no exact float.
    // Sizes inside the range are truncated towards zero, so 12.7 becomes 12.
    if (stored >= 2147483648.0f || stored <= -2147483649.0f)
    {
        ErrorString("Font size is out of range; clamped.");
        return stored > 0 ? INT32_MAX : INT32_MIN;
    }
    return (int32_t)stored;
}
} // namespace

FontTextHooks& GetFontTextHooks()
{
    return s_TextHooks;
}

void FlushTextCaches()
{
    // The hook stays null until a text layer fills it in through GetFontTextHooks; until then the
    // call does nothing.
    if (s_TextHooks.flushGeneratedTextMeshCache != nullptr)
        s_TextHooks.flushGeneratedTextMeshCache();
}

void RefreshTextMeshes()
{
    if (s_TextHooks.refreshTextMeshes != nullptr)
        s_TextHooks.refreshTextMeshes();
}

void ResetAllDynamicFonts()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID_Font, &fonts, false);
    for (Object* object : fonts)
        static_cast<Font*>(object)->ResetDynamicTexture();
}

Font::Font(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_CharacterRects(kMemFont), m_FontData(kMemFont)
{
    // The table has no initializer of its own, and 0 is a valid position, so each slot must be set
    // to -1 before the first lookup.
    for (int32_t& slot : m_DirectTable)
        slot = -1;
    // Packing starts from one free corner at the origin. The cursor is an iterator into this set,
    // so it is taken after the insert; before it, begin() would equal end().
    m_Corners.insert(PackingCorner{0, 0});
    m_CornerCursor = m_Corners.begin();
}

Font::~Font()
{
    // The faces read m_FontData in place: they go first.
    FontEngine::DestroyFaces(m_FaceMap);
}

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    // 0 also makes the font static, since IsDynamic tests this field for kDynamicFont.
    m_ConvertCase = 0;
}

// ---- Character lookup.

uint32_t Font::GetGlyphIndex(uint32_t code) const
{
    // Case conversion comes before the offset, because the ranges are character codes. A dynamic
    // font's value of -2 matches neither branch and leaves the code as it is.
    if (m_ConvertCase == 1 && code >= 'a' && code <= 'z')
        code = code - 'a' + 'A';
    else if (m_ConvertCase == 2 && code >= 'A' && code <= 'Z')
        code = code - 'A' + 'a';
    // Unsigned arithmetic: a code below the offset wraps to a huge index instead of going
    // negative. With an offset of 32, 'A' (65) gives 33, while code 10 gives 0xFFFFFFEA, which is
    // past the direct table.
    return code - (uint32_t)m_AsciiStartOffset;
}

void Font::NormalizeKey(int& size, int& style) const
{
    // Runs before the static check, so a static font of size 16 accepts a request for 16 without
    // an error, while 20 is reported and falls back to the default size and style.
    if (size == m_FontSize)
        size = 0;
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorString("Font size and style overrides are only supported for dynamic fonts.");
        size = 0;
        style = 0;
    }
}

const CharacterInfo* Font::FindInSortedList(uint32_t index, int size, int style)
{
    // The searched value 0 is a dummy that the comparison ignores; the real key is captured by the
    // lambda, because the list holds positions and not keys.
    auto at = std::lower_bound(m_SortedCharacters.begin(), m_SortedCharacters.end(), 0,
                               [&](int32_t position, int) { return KeyLess(m_CharacterRects[position], index, size, style); });
    if (at != m_SortedCharacters.end() && SameKey(m_CharacterRects[*at], index, size, style))
        return &m_CharacterRects[*at];
    return nullptr;
}

// Size and style are taken by value, so normalizing them here does not reach the caller. A direct
// result is never null, even for an absent character; only the sorted list reports absence with
// null.
const CharacterInfo* Font::FindCharacter(uint32_t code, int size, int style, bool& direct, uint32_t& index)
{
    NormalizeKey(size, style);
    index = GetGlyphIndex(code);
    if (index <= 255 && size == 0 && style == 0)
    {
        direct = true;
        const int32_t position = m_DirectTable[index];
        return position >= 0 ? &m_CharacterRects[position] : &kEmptyCharacter;
    }
    direct = false;
    return FindInSortedList(index, size, style);
}

void Font::InsertIntoLookup(int32_t position, bool fromRequest)
{
    const CharacterInfo& info = m_CharacterRects[position];
    if (info.index <= 255 && info.size == 0 && info.style == 0)
    {
        // A later entry with the same key replaces an earlier one here, whereas in the sorted list
        // below the first one stays.
        m_DirectTable[info.index] = position;
        m_DirectFromRequest[info.index] = fromRequest && IsDynamic();
        return;
    }
    auto at = std::lower_bound(m_SortedCharacters.begin(), m_SortedCharacters.end(), 0, [&](int32_t p, int) {
        return KeyLess(m_CharacterRects[p], info.index, info.size, info.style);
    });
    if (at != m_SortedCharacters.end() && SameKey(m_CharacterRects[*at], info.index, info.size, info.style))
        return;
    // Inserting at the lower bound keeps the list sorted, so no separate sort is needed after a
    // rebuild.
    m_SortedCharacters.insert(at, position);
}

void Font::RebuildCharacterLookup()
{
    for (int32_t& slot : m_DirectTable)
        slot = -1;
    m_DirectFromRequest.reset();
    m_SortedCharacters.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        // An entry without an index takes its place in the list: the sixth entry gets index 5. The
        // value is written back, so later rebuilds keep it even if the entry moves.
        if (m_CharacterRects[i].index == 0xFFFFFFFFu)
            m_CharacterRects[i].index = (uint32_t)i;
        InsertIntoLookup((int32_t)i, false);
    }
}

float Font::GetLineSpacing(int size) const
{
    // The stored spacing belongs to the font's own size and scales linearly: spacing 18 at font
    // size 16 gives 36 for size 32. A zero on either side returns it unscaled, which also avoids
    // dividing by zero.
    if (size != 0 && m_FontSize != 0)
        return (float)size * m_LineSpacing / (float)m_FontSize;
    return m_LineSpacing;
}

float Font::GetCharacterWidth(uint32_t code, int size, int style)
{
    bool direct = false;
    uint32_t index = 0;
    const CharacterInfo* info = FindCharacter(code, size, style, direct, index);
    return info != nullptr ? info->width * m_Kerning : 0.0f;
}

void Font::GetCharacterRenderInfo(uint32_t code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped)
{
    bool direct = false;
    uint32_t index = 0;
    const CharacterInfo* info = FindCharacter(code, size, style, direct, index);
    if (info == nullptr)
    {
        vert = Rectf(0, 0, 0, 0);
        uv = Rectf(0, 0, 0, 0);
        flipped = false;
        return;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
}

void Font::GetCharacterRenderInfo(uint32_t code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped,
                                  float& advance)
{
    bool direct = false;
    uint32_t index = 0;
    const CharacterInfo* info = FindCharacter(code, size, style, direct, index);
    if (info == nullptr)
    {
        vert = Rectf(0, 0, 0, 0);
        uv = Rectf(0, 0, 0, 0);
        flipped = false;
        advance = 0.0f;
        return;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
    advance = info->width * m_Kerning;
}

bool Font::HasCharacterInTexture(uint32_t code, int size, int style)
{
    bool direct = false;
    uint32_t index = 0;
    const CharacterInfo* info = FindCharacter(code, size, style, direct, index);
    if (direct)
    {
        const int32_t position = m_DirectTable[index];
        // A slot with no advance counts as absent unless a dynamic request filled it. The mark
        // goes through the position and not through info, which may point to the shared empty
        // record.
        if (position >= 0 && (info->width != 0.0f || m_DirectFromRequest[index]))
        {
            m_CharacterRects[position].lastUsedInFrame = FontUsageFrame;
            return true;
        }
        NormalizeKey(size, style);
        info = FindInSortedList(index, size, style);
    }
    if (info == nullptr)
        return false;
    // Casting const away is fine here, since a non-null result from the sorted list points into
    // the font's own mutable m_CharacterRects.
    const_cast<CharacterInfo*>(info)->lastUsedInFrame = FontUsageFrame;
    return true;
}

bool Font::HasCharacter(uint32_t code, int size, int style)
{
    // For a dynamic font this only tests that the code is at least 32; it neither looks in the
    // texture nor marks the character as used.
    if (IsDynamic())
        return HasCharacterDynamic(code);
    return HasCharacterInTexture(code, size, style);
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        ErrorString("Font.names can only be set for dynamic fonts.");
        return;
    }
    // An unchanged list returns early, which spares the texture reset and the rendering of every
    // character again.
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    ResetDynamicTexture();
}

void Font::SetCharacterInfos(const dynamic_array<CharacterInfo>& infos)
{
    m_CharacterRects = infos;
    for (CharacterInfo& info : m_CharacterRects)
        info.lastUsedInFrame = 0;
    RebuildCharacterLookup();
}

void Font::SetFontData(const char* data, size_t size)
{
    // The assignment can move or overwrite the bytes the faces read. No new faces are loaded here.
    FontEngine::DestroyFaces(m_FaceMap);
    m_FontData.assign(data, data + size);
}

// ---- Loading.

template<class TransferFunction>
void Font::TransferLegacyGrid(TransferFunction& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int32_t countX = 0, countY = 0;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    std::vector<std::pair<int32_t, float>> perCharacterKerning;
    transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
    // One cell per character code: the counts divide the texture and bound the cells.
    if (countX <= 0 || countY <= 0 || (int64_t)countX * (int64_t)countY > 65536)
    {
        ErrorStringFormat("Font grid of %d x %d cells is out of range; the font has no characters.", (int)countX,
                          (int)countY);
        return;
    }
    // The negative sign marks a grid font whose metrics are still in cells; PostLoad recognizes it
    // and replaces it with a positive scale.
    m_PixelScale = -(float)countX;
    const int32_t cells = countX * countY;
    // The grid's cells go after any characters already read, so the kerning loop below offsets its
    // writes by this count.
    const size_t first = m_CharacterRects.size();
    for (int32_t i = 0; i < cells; ++i)
    {
        CharacterInfo info;
        info.index = (uint32_t)i;
        // Cells run left to right from the top row, while v grows upwards. In a 16 x 16 grid, cell
        // 17 is column 1, row 1: x = 0.0625 and y = 1 - 0.0625 - 0.0625 = 0.875.
        info.uv.x = (float)(i % countX) * (1.0f / (float)countX);
        info.uv.y = 1.0f - (float)(i / countX) / (float)countY - 1.0f / (float)countY;
        info.uv.width = 1.0f / (float)countX;
        info.uv.height = 1.0f / (float)countY;
        info.vert = Rectf(0, 0, 1, -1);
        info.width = 1.0f;
        m_CharacterRects.push_back(info);
    }
    for (const auto& pair : perCharacterKerning)
    {
        // Keys are character codes, so the start offset is removed first: with an offset of 32,
        // code 65 sets the width of cell 33. Codes outside the grid are skipped.
        const int64_t cell = (int64_t)pair.first - (int64_t)m_AsciiStartOffset;
        if (cell >= 0 && cell < cells)
            m_CharacterRects[first + (size_t)cell].width = pair.second;
    }
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    // A remap pass concerns only object references, so it visits just these three fields and
    // leaves before the plain data.
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_Texture, "m_Texture", 1);
        transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", 1);
        return;
    }
    // A loaded font read again: its faces read the bytes about to be replaced.
    if (transfer.IsReading())
        FontEngine::DestroyFaces(m_FaceMap);

    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    // Version 1 stored the spacing as an amount beyond one line, so 0.1 becomes 1.1.
    if (transfer.IsOldVersion(1))
        m_LineSpacing += 1.0f;
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    // Must be read before the character list, because IsDynamic depends on it and decides below
    // whether the list is kept.
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // Dynamic fonts never store what they rendered.
    if (transfer.IsWriting() && IsDynamic())
    {
        dynamic_array<CharacterInfo> none(kMemFont);
        transfer.Transfer(none, "m_CharacterRects");
    }
    else
    {
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
        // The list is still read, so that the fields after it are found at the right place, and
        // only then dropped.
        if (transfer.IsReading() && IsDynamic())
            m_CharacterRects.clear();
    }
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Transfer(m_KerningValues, "m_KerningValues", 1);
    transfer.Transfer(m_PixelScale, "m_PixelScale");
    if (transfer.IsVersionSmallerOrEqual(3))
        TransferLegacyGrid(transfer);
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData", 1);
    transfer.Align();
    // The size is stored as a float, so it passes through a local and is checked before it becomes
    // an int.
    float fontSize = (float)m_FontSize;
    transfer.Transfer(fontSize, "m_FontSize");
    if (transfer.IsReading())
        m_FontSize = FontSizeFromStored(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent");
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    transfer.Align();
}

KAVRA_IMPLEMENT_SERIALIZE(Font)

void Font::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    if (m_PixelScale < 0.0f)
    {
        // A converted grid font: cells of the texture's width divided by the column count.
        Texture* texture = m_Texture.Get();
        if (texture == nullptr)
        {
            if (Material* material = m_DefaultMaterial.Get())
            {
                // With no texture of its own, the font takes its width from the material's main
                // texture, after checking that the object really is a texture.
                Object* mainTex = material->GetTexture(FastPropertyName("_MainTex"));
                if (mainTex != nullptr && Object::IsDerivedFromClassID(mainTex->GetClassID(), ClassID_Texture))
                    texture = static_cast<Texture*>(mainTex);
            }
        }
        const int textureWidth = texture != nullptr ? texture->GetImageWidth() : 0;
        // 16 columns on a 256 pixel wide texture give 16 / 256 = 0.0625, so a cell is 1 / 0.0625 =
        // 16 pixels. Without a usable width the scale is 1 and the metrics stay in cells.
        const float scale = textureWidth > 0 ? -m_PixelScale / (float)textureWidth : 1.0f;
        // Now positive, so a second post-load does not scale the metrics again.
        m_PixelScale = scale;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf(0, 0, 1.0f / scale, -1.0f / scale);
            info.width /= scale;
        }
        m_LineSpacing /= scale;
    }
    // Positions and default indices come from the final list, so this follows both the transfer
    // and the grid conversion.
    RebuildCharacterLookup();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        // A second post-load must not keep faces over the same bytes twice.
        FontEngine::DestroyFaces(m_FaceMap);
        FontEngine::LoadFontFromMemory(*this);
        ResetDynamicTexture();
    }
    // Bit 0 of the mode suppresses the refresh of text meshes at the end of loading.
    if ((mode & 1) == 0)
        RefreshTextMeshes();
}
