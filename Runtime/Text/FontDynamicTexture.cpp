// The dynamic font texture: glyphs rendered on demand and packed cell by cell into an Alpha8
// texture that is written only through device region uploads; a full texture is rebuilt with the
// characters of the current frame, then grown one side at a time.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Keeps the script callback out of rebuilds nested in a text mesh refresh.
int s_RebuildNesting = 0;

// Glyph spacing and padding come from game files: kept within what a texture side can hold.
const int32_t kMaxGlyphMargin = 1024;

// Smallest power of two not below v: 104 gives 128, and 128 stays 128. Zero and negative values
// give 0, and the result stops at 2^31 to fit 32 bits.
uint32_t NextPowerOfTwo(int64_t v)
{
    if (v <= 0)
        return 0;
    uint64_t p = 1;
    while ((int64_t)p < v)
        p <<= 1;
    return p > 0x80000000ull ? 0x80000000u : (uint32_t)p;
}

int32_t ClampMargin(int32_t v)
{
    return v < 0 ? 0 : (v > kMaxGlyphMargin ? kMaxGlyphMargin : v);
}

// Runs script code, so the caller has to finish the texture and the character list first. Without
// a runtime, callback method or wrapper it does nothing.
void InvokeRebuildCallback(Font& font)
{
    if (!IsScriptRuntimeInitialized())
        return;
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->fontInvokeFontTextureRebuildCallback == nullptr)
        return;
    MonoObject* wrapper = GetOrCreateScriptingWrapper(&font);
    if (wrapper == nullptr)
        return;
    ManagedInvocation call(common->fontInvokeFontTextureRebuildCallback);
    call.arguments.AddObject(wrapper);
    call.Invoke(nullptr);
}
} // namespace

int Font::GetDynamicTextureLimit()
{
    const int deviceMax = GetGraphicsCaps().maxTextureSize;
    return deviceMax < 4096 ? deviceMax : 4096;
}

Texture2D* Font::GetDynamicTexture2D() const
{
    Texture* texture = m_Texture.Get();
    if (texture == nullptr || texture->GetClassID() != ClassID_Texture2D)
        return nullptr;
    return static_cast<Texture2D*>(texture);
}

// One byte per texel and no gap between rows: the byte count is width times height, so callers
// have to repack rows with a larger pitch first.
void Font::UploadToTexture(Texture2D& texture, const uint8_t* data, int x, int y, int width, int height)
{
    GetGfxDevice().UploadTextureRegion2D(texture.GetTextureID(), data, (size_t)width * (size_t)height, 0, x, y, width,
                                         height, kTexFormatAlpha8, texture.GetActiveSRGBFlag());
}

void Font::ResetPackingArea()
{
    // Positions are local to the current cell, so each new cell starts with the single corner 0,0.
    // The cursor is set last, as clearing the set invalidates it.
    m_PlacedRects.clear();
    m_Corners.clear();
    m_Corners.insert(PackingCorner{0, 0});
    m_CornerCursor = m_Corners.begin();
}

// Drops all glyphs and prepares the texture at m_TexWidth by m_TexHeight, with packing back at the
// first cell. For a dynamic font, false means that no usable texture could be set up; the
// character list is empty by then.
bool Font::ResetDynamicTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    RebuildCharacterLookup();

    const uint32_t limit = (uint32_t)std::max(GetDynamicTextureLimit(), 1);
    if (m_TexWidth > limit || m_TexHeight > limit)
    {
        ErrorString("Failed to generate dynamic font texture, because all the needed characters do not fit onto a "
                    "single texture. Try using less text or a smaller font size.");
        // Growth has doubled a side past the limit; both sides go back to it, so a later request
        // starts from an allowed size.
        m_TexWidth = limit;
        m_TexHeight = limit;
        return false;
    }
    Texture2D* texture = GetDynamicTexture2D();
    if (texture == nullptr)
        return false;
    if ((uint32_t)texture->GetDataWidth() != m_TexWidth || (uint32_t)texture->GetDataHeight() != m_TexHeight ||
        texture->GetTextureFormat() != kTexFormatAlpha8 || !texture->IsTextureUploaded())
    {
        if (!texture->CreateImage((int)m_TexWidth, (int)m_TexHeight, kTexFormatAlpha8, 0, 1))
            return false;
        // Unreadable and unreloadable: the device keeps the texture, and no copy of its texels stays
        // in memory (glyphs reach it by region uploads only).
        texture->Apply(false, true);
    }
    const size_t bytes = (size_t)m_TexWidth * (size_t)m_TexHeight;
    uint8_t* zeros = (uint8_t*)KAVRA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
    if (zeros != nullptr)
    {
        memset(zeros, 0, bytes);
        UploadToTexture(*texture, zeros, 0, 0, (int)m_TexWidth, (int)m_TexHeight);
        KAVRA_FREE(kMemTempAlloc, zeros);
    }
    ResetPackingArea();
    m_PackingCell = 0;
    // A cell has room for about eight glyphs a side: font size 13 gives 104, rounded up to 128. A
    // larger side chosen earlier is kept, but never beyond the texture width.
    const uint32_t wanted = NextPowerOfTwo(8 * (int64_t)m_FontSize);
    m_PackingSide = std::min(m_TexWidth, std::max(m_PackingSide, wanted));
    return true;
}

// Edges that only touch do not overlap: a rectangle from 0 to 10 leaves x = 10 free. The pointer
// leads into m_PlacedRects and holds until that list changes.
const Font::PackedRect* Font::FindOverlap(int32_t x, int32_t y, int32_t w, int32_t h) const
{
    // Newest first: the corners tried lie beside the rectangles placed last.
    for (size_t i = m_PlacedRects.size(); i-- > 0;)
    {
        const PackedRect& r = m_PlacedRects[i];
        if (x + w > r.x && y + h > r.y && x < r.x + r.width && y < r.y + r.height)
            return &r;
    }
    return nullptr;
}

bool Font::Overlaps(int32_t x, int32_t y, int32_t w, int32_t h) const
{
    return FindOverlap(x, y, w, h) != nullptr;
}

bool Font::FitsInCell(int32_t x, int32_t y, int32_t w, int32_t h) const
{
    const int64_t side = m_PackingSide;
    return x >= 0 && y >= 0 && (int64_t)x + w <= side && (int64_t)y + h <= side;
}

void Font::AddCharacterInfo(const Rectf& uv, const Rectf& vert, float advance, uint32_t code, bool flipped, int size,
                            int style)
{
    CharacterInfo info;
    info.index = code - (uint32_t)m_AsciiStartOffset;
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    // 0 stands for the font's own size. The frame stamp below keeps the glyph through a rebuild in
    // the same frame.
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedInFrame = FontUsageFrame;
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    InsertIntoLookup((int32_t)m_CharacterRects.size() - 1, true);
}

// Renders one glyph, finds a free place, uploads it and records it. False means only that no cell
// has room left, and nothing is recorded then; a glyph that cannot be drawn is recorded as empty
// and counts as success.
bool Font::AddCharacterToTexture(uint32_t code, int size, int style)
{
    int width = 0, height = 0, pitch = 0;
    Rectf vert(0, 0, 0, 0);
    float advance = 0.0f;
    // The default style affects the drawing alone: the record made at the end keeps the style that
    // was asked for.
    const uint8_t* bitmap = FontEngine::RenderGlyph(*this, width, height, pitch, vert, advance, code, size,
                                                    style | (int)m_DefaultStyle);
    if (bitmap == nullptr && width * height != 0)
    {
        width = height = 0;
        advance = 0.0f;
    }

    // Wider than tall: stored turned, so the cells stay narrow.
    std::vector<uint8_t> stored;
    bool flipped = false;
    if (bitmap != nullptr && width > height)
    {
        stored.resize((size_t)width * (size_t)height);
        for (int y = 0; y < height; ++y)
        {
            // Texel x, y moves to row width-1-x, column height-1-y, in rows as long as the old
            // height. In a glyph 3 wide and 2 high, the texel at 0,0 lands at index 2 * 2 + 1 = 5
            // and the one at 2,1 at index 0.
            const uint8_t* row = bitmap + (size_t)y * (size_t)pitch;
            for (int x = 0; x < width; ++x)
                stored[(size_t)(width - 1 - x) * (size_t)height + (size_t)(height - 1 - y)] = row[x];
        }
        std::swap(width, height);
        flipped = true;
        bitmap = stored.data();
    }
    else if (bitmap != nullptr && pitch > width)
    {
        stored.resize((size_t)width * (size_t)height);
        for (int y = 0; y < height; ++y)
            memcpy(stored.data() + (size_t)y * (size_t)width, bitmap + (size_t)y * (size_t)pitch, (size_t)width);
        bitmap = stored.data();
    }

    const int32_t p = ClampMargin(m_CharacterPadding);
    const int32_t spacing = ClampMargin(m_CharacterSpacing);
    // The height is negative, so adding to y and subtracting from the height grows the quad on
    // both sides: with p = 1, y 0 and height -10 become 1 and -12.
    const Rectf padded(vert.x - (float)p, vert.y + (float)p, vert.width + 2.0f * (float)p, vert.height - 2.0f * (float)p);
    // Padding counts on both sides, spacing once: width 10, spacing 1 and padding 2 reserve 15.
    const int32_t rw = width + spacing + 2 * p;
    const int32_t rh = height + spacing + 2 * p;

    // Corner search, cell by cell.
    CornerSet::iterator used;
    for (;;)
    {
        // The search starts after the last placement. If it finds nothing and did not start at the
        // first corner, it runs once more over the whole set before the cell is given up.
        const bool fromFirst = m_CornerCursor == m_Corners.begin();
        used = m_Corners.end();
        for (CornerSet::iterator it = m_CornerCursor; it != m_Corners.end();)
        {
            if (!FitsInCell(it->x, it->y, rw, rh))
            {
                ++it;
                continue;
            }
            const PackedRect* hit = FindOverlap(it->x, it->y, rw, rh);
            if (hit == nullptr)
            {
                used = it;
                break;
            }
            // A corner inside a placed rectangle never fits any glyph: dropping it changes no
            // placement, and later searches skip it.
            if (it->x >= hit->x && it->y >= hit->y && it->x < hit->x + hit->width && it->y < hit->y + hit->height)
            {
                // Erasing the corner under the cursor would leave the cursor dangling, so it moves
                // to the next one.
                const bool atCursor = it == m_CornerCursor;
                it = m_Corners.erase(it);
                if (atCursor)
                    m_CornerCursor = it;
                continue;
            }
            ++it;
        }
        if (used == m_Corners.end() && !fromFirst)
        {
            m_CornerCursor = m_Corners.begin();
            continue;
        }
        if (used != m_Corners.end())
            break;
        // Only whole cells count: 256 by 512 with a side of 128 gives 2 * 4 = 8. Cells left behind
        // are not searched again before the next reset.
        const uint64_t cells = m_PackingSide == 0 ? 0
                                                  : (uint64_t)(m_TexWidth / m_PackingSide) *
                                                        (uint64_t)(m_TexHeight / m_PackingSide);
        if ((uint64_t)m_PackingCell + 1 < cells)
        {
            ++m_PackingCell;
            ResetPackingArea();
            continue;
        }
        return false;
    }

    int32_t x = used->x, y = used->y;
    while (x - 1 > 0 && FitsInCell(x - 1, y, rw, rh) && !Overlaps(x - 1, y, rw, rh))
        --x;
    while (y - 1 > 0 && FitsInCell(x, y - 1, rw, rh) && !Overlaps(x, y - 1, rw, rh))
        --y;

    m_PlacedRects.push_back(PackedRect{x, y, rw, rh});
    // The cursor steps on before the erase, which invalidates the iterator it is taken from. The
    // new corners are the right end of the rectangle's first row and the left end of the row below
    // it.
    m_CornerCursor = std::next(used);
    m_Corners.erase(used);
    m_Corners.insert(PackingCorner{x + rw, y});
    m_Corners.insert(PackingCorner{x, y + rh});

    // Cells run row by row: side 128 in a width of 256 puts cell 3 at start 384, so x gains 384 %
    // 256 = 128 and y gains 128 * 1 = 128.
    const uint64_t cellStart = (uint64_t)m_PackingSide * (uint64_t)m_PackingCell;
    const int32_t tx = x + (int32_t)(cellStart % m_TexWidth);
    const int32_t ty = y + (int32_t)((uint64_t)m_PackingSide * (cellStart / m_TexWidth));

    if (bitmap != nullptr)
    {
        if (Texture2D* texture = GetDynamicTexture2D())
            UploadToTexture(*texture, bitmap, tx + p, ty + p, width, height);
    }
    const float tw = (float)m_TexWidth, th = (float)m_TexHeight;
    // Starts at the lower edge with a negative height, matching the vertex rectangle. It covers
    // the padding but not the spacing: ty 0, height 10, p 1 and a texture height of 256 give y
    // 12/256 and height -12/256.
    const Rectf uv((float)tx / tw, (float)(ty + height + 2 * p) / th, (float)(width + 2 * p) / tw,
                   -(float)(height + 2 * p) / th);
    AddCharacterInfo(uv, padded, advance, code, flipped, size, style);
    return true;
}

// Adds missing characters one by one. The first failure empties the texture and retries at the
// same size with what this frame uses; each later one doubles a side, until ResetDynamicTexture
// fails at the limit and the request returns false.
bool Font::RequestCharactersInTexture(const uint16_t* text, int count, int size, int style)
{
    if (!IsDynamic())
        return true;
    if (m_Texture.Get() == nullptr && !ResetDynamicTexture())
        return false;

    const uint16_t* codes = text;
    int total = count < 0 ? 0 : count;
    // After the first failure: the request followed by every character this frame still uses,
    // each with its own size and style.
    std::vector<uint16_t> extended;
    std::vector<int32_t> extraSizes, extraStyles;
    bool rebuilt = false;
    int64_t maxSize = 0;
    for (;;)
    {
        bool failed = false;
        for (int i = 0; i < total; ++i)
        {
            int charSize = size, charStyle = style;
            if (rebuilt && extraSizes[(size_t)i] != -1)
            {
                charSize = extraSizes[(size_t)i];
                charStyle = extraStyles[(size_t)i];
            }
            if (charSize == 0)
                charSize = m_FontSize;
            maxSize = std::max<int64_t>(maxSize, charSize);
            const uint32_t code = codes[i];
            // Codes below 32 are skipped and never count as a failure.
            if (code >= 32 && !HasCharacterInTexture(code, charSize, charStyle) &&
                !AddCharacterToTexture(code, charSize, charStyle))
            {
                failed = true;
                break;
            }
        }
        if (!failed)
            break;
        if (!rebuilt)
        {
            // Collected before the reset below, which clears m_CharacterRects. Glyphs added
            // earlier in the failed pass carry this frame's stamp and are collected as well.
            extended.assign(text, text + total);
            extraSizes.assign((size_t)total, -1);
            extraStyles.assign((size_t)total, -1);
            for (const CharacterInfo& info : m_CharacterRects)
            {
                if (info.lastUsedInFrame != FontUsageFrame)
                    continue;
                extended.push_back((uint16_t)(info.index + (uint32_t)m_AsciiStartOffset));
                extraSizes.push_back(info.size);
                extraStyles.push_back(info.style);
            }
            codes = extended.data();
            total = (int)extended.size();
            rebuilt = true;
        }
        else
        {
            if (m_TexWidth < m_TexHeight)
                m_TexWidth *= 2;
            else
                m_TexHeight *= 2;
            // The largest size seen widens the cells: size 100 gives 400, rounded up to 512.
            const uint32_t wanted = NextPowerOfTwo(4 * maxSize);
            m_PackingSide = std::min(m_TexWidth, std::max(m_PackingSide, wanted));
        }
        if (!ResetDynamicTexture())
            return false;
    }
    if (!rebuilt)
        return true;

    // Texels have moved, so cached text is flushed before the meshes are refreshed. A request made
    // from within the refresh sees a nesting above 0 on its way out and leaves the callback to the
    // outermost call.
    ++s_RebuildNesting;
    FlushTextCaches();
    RefreshTextMeshes();
    --s_RebuildNesting;
    if (s_RebuildNesting == 0)
        InvokeRebuildCallback(*this);
    return true;
}
