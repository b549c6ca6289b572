// Dynamic glyphs on the OpenGL device: what the texture holds where the packing put each glyph is
// FreeType's own bitmap of the same face, size, flags and transform (turned for wide glyphs), for
// several codes, sizes, styles and every rendering mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include "Gfx/GL/GLTestSupport.h"
#include "Runtime/Text/FontEngine.h"
#include "Support/LogCapture.h"
#include "Text/TextTestSupport.h"

namespace
{
// Draws a glyph twice, once through the font under test and once with FreeType directly, and
// compares size, placement, advance and texels. RenderReference opens its own library and face
// over the same file bytes, so it shares no state with the engine, while TextureRegion cuts the
// glyph's cell out of the texture read back from the device. A character has to be requested
// before its rectangles are asked for. The later tests cover load flags, empty and out-of-range
// glyphs, face lookup, and replacing or failing to load the font data.
struct ReferenceGlyph
{
    int width = 0, height = 0;
    std::vector<uint8_t> coverage; // tight rows
    // Pixels from the pen to the bitmap's left edge, and from the baseline up to its top row.
    int left = 0, top = 0;
    float advance = 0;
};

// The glyph as FreeType draws it with the engine's documented calls.
ReferenceGlyph RenderReference(const std::vector<char>& bytes, uint32_t code, int size, int style, int mode)
{
    ReferenceGlyph out;
    FT_Library library = nullptr;
    EXPECT_EQ(0, FT_Init_FreeType(&library));
    FT_Face face = nullptr;
    EXPECT_EQ(0, FT_New_Memory_Face(library, (const FT_Byte*)bytes.data(), (FT_Long)bytes.size(), 0, &face));
    FT_Matrix m;
    // 16.16 fixed point: 0x14000 is 1.25, a bold widened by a quarter, and the 0x4000 below is
    // 0.25, an italic slant. Both apply only when the face lacks the style itself, or a bold face
    // would be emboldened twice.
    m.xx = (style & 1) && !(face->style_flags & FT_STYLE_FLAG_BOLD) ? 0x14000 : 0x10000;
    m.xy = (style & 2) && !(face->style_flags & FT_STYLE_FLAG_ITALIC) ? 0x4000 : 0;
    m.yx = 0;
    m.yy = 0x10000;
    // Has to precede FT_Load_Glyph, which applies the matrix while loading. The advance is
    // transformed too, so a stretched bold also advances 1.25 times as far.
    FT_Set_Transform(face, &m, nullptr);
    // Sizes are in 1/64 point; at 72 dpi a point is a pixel, so size 16 passes 1024 and gives 16
    // pixels. The zero width means the same as the height.
    FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    // Mode 3 depends on the size: 4 loads for monochrome, 13 loads without hinting.
    const FT_Int32 flags = mode == 0 ? FT_LOAD_NO_HINTING
                           : mode == 1 ? FT_LOAD_DEFAULT
                           : mode == 2 ? FT_LOAD_TARGET_MONO
                                       : (size > 4 ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_MONO);
    EXPECT_EQ(0, FT_Load_Glyph(face, FT_Get_Char_Index(face, code), flags));
    // The load target sits in bits 16 and up, so the shift turns FT_LOAD_TARGET_MONO into the
    // monochrome render mode. The other flags used here lie below bit 16 and give 0, the normal
    // grey mode.
    EXPECT_EQ(0, FT_Render_Glyph(face->glyph, (FT_Render_Mode)(flags >> 16)));
    FT_Bitmap converted;
    FT_Bitmap_New(&converted);
    const FT_Bitmap* bitmap = &face->glyph->bitmap;
    const bool mono = bitmap->pixel_mode != FT_PIXEL_MODE_GRAY;
    if (mono)
    {
        // Monochrome bitmaps pack eight pixels to a byte. The conversion gives one byte each,
        // valued 0 or 1, which the copy below widens to 0 or 255.
        EXPECT_EQ(0, FT_Bitmap_Convert(library, bitmap, &converted, 4));
        bitmap = &converted;
    }
    out.width = (int)bitmap->width;
    out.height = (int)bitmap->rows;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
        {
            // Rows are pitch bytes apart, which can exceed the width: the conversion pads rows to
            // multiples of 4. Copying pixel by pixel drops that padding.
            const uint8_t v = bitmap->buffer[y * bitmap->pitch + x];
            out.coverage.push_back(mono ? (uint8_t)(v ? 255 : 0) : v);
        }
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    // From 1/64 pixel to the nearest whole pixel, halves going up: 672 is 10.5 and becomes 11.
    out.advance = std::floor(face->glyph->advance.x / 64.0 + 0.5);
    // The bitmap and the face belong to the library, so it goes last. The coverage is already
    // copied out of the face's glyph slot.
    FT_Bitmap_Done(library, &converted);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

// The texels of a character's texture rectangle, row by row.
std::vector<uint8_t> TextureRegion(Font& font, const std::vector<uint8_t>& texels, const Rectf& uv, int& w, int& h)
{
    const float tw = (float)font.GetTextureWidth(), th = (float)font.GetTextureHeight();
    // The rectangle's height is negative, so y plus height is its first row. In a texture 256
    // high, y 20/256 and height -12/256 give row 8 and 12 rows.
    const int x = (int)std::lround(uv.x * tw), y = (int)std::lround((uv.y + uv.height) * th);
    w = (int)std::lround(uv.width * tw);
    h = (int)std::lround(-uv.height * th);
    std::vector<uint8_t> region;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            region.push_back(texels[(size_t)(y + row) * font.GetTextureWidth() + (size_t)(x + col)]);
    return region;
}

struct GlyphCase
{
    uint32_t code;
    int size;
    int style;
    int mode;
};
} // namespace

TEST(FontGlyphs, TheTextureHoldsFreeTypesBitmapWhereThePackingPutsIt)
{
    const std::vector<char> bytes = ReadFileBytes(kDejaVuSansPath);
    const GlyphCase cases[] = {
        {'A', 16, 0, 0}, {'g', 16, 0, 1}, {'W', 24, 0, 2}, {'Q', 13, 0, 3}, {'e', 4, 0, 3},
        {'k', 20, 1, 0}, {'R', 18, 2, 1}, {'M', 22, 3, 0}, {0x00E9, 16, 0, 0}, {0x0416, 30, 0, 2},
        {0x2014, 16, 0, 0}, {'m', 12, 0, 1},
    };
    for (const GlyphCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " size " << c.size << " style " << c.style << " mode "
                                        << c.mode);
        Font* font = NewDynamicFont(kDejaVuSansPath, 16, c.mode);
        // With padding the cell would be larger than the bitmap, and the exact size comparison
        // below would not hold.
        ASSERT_EQ(0, font->GetCharacterPadding());
        const uint16_t text[1] = {(uint16_t)c.code};
        ASSERT_TRUE(font->RequestCharactersInTexture(text, 1, c.size, c.style));
        ASSERT_TRUE(font->HasCharacterInTexture(c.code, c.size, c.style));
        Rectf vert, uv;
        bool flipped = false;
        font->GetCharacterRenderInfo(c.code, c.size, c.style, vert, uv, flipped);
        const ReferenceGlyph ref = RenderReference(bytes, c.code, c.size, c.style, c.mode);
        // An empty reference would let the texel comparison pass without comparing anything.
        ASSERT_GT(ref.width * ref.height, 0);
        // The quad keeps the unturned glyph's size; the pen sits m_Ascent (0 here) below the top.
        EXPECT_EQ(Rectf((float)ref.left, (float)ref.top, (float)ref.width, -(float)ref.height), vert);
        EXPECT_EQ(ref.advance, font->GetCharacterWidth(c.code, c.size, c.style));
        // Only a glyph wider than it is tall is turned; a square one stays upright.
        EXPECT_EQ(ref.width > ref.height, flipped);

        std::vector<uint8_t> expected = ref.coverage;
        int ew = ref.width, eh = ref.height;
        if (flipped)
        {
            // Columns become rows, both counted from the far end. For a 3 x 2 glyph, pixel (0, 0)
            // moves from index 0 to 2 * 2 + 1 = 5, and pixel (2, 1) to index 0.
            for (int y = 0; y < ref.height; ++y)
                for (int x = 0; x < ref.width; ++x)
                    expected[(size_t)(ref.width - 1 - x) * ref.height + (ref.height - 1 - y)] =
                        ref.coverage[(size_t)y * ref.width + x];
            std::swap(ew, eh);
        }
        const std::vector<uint8_t> texels = ReadBackFontTexture(*font);
        int w = 0, h = 0;
        const std::vector<uint8_t> region = TextureRegion(*font, texels, uv, w, h);
        EXPECT_EQ(ew, w);
        EXPECT_EQ(eh, h);
        EXPECT_EQ(expected, region);
        if (c.mode == 2 || (c.mode == 3 && c.size <= 4))
        {
            for (uint8_t v : region)
                EXPECT_TRUE(v == 0 || v == 255) << (int)v;
        }
        DestroyFont(font);
    }
}

TEST(FontGlyphs, AnEmDashIsStoredTurnedAndKeepsItsQuad)
{
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    const uint16_t dash[1] = {0x2014};
    ASSERT_TRUE(font->RequestCharactersInTexture(dash, 1, 0, 0));
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo(0x2014, vert, uv, flipped);
    EXPECT_TRUE(flipped);
    // The quad's height is negative, hence the sign: the quad itself stays wide although its
    // texels are turned.
    EXPECT_GT(vert.width, -vert.height);
    // Stored as tall as the dash is wide.
    EXPECT_FLOAT_EQ(uv.width * 256.0f, -vert.height);
    // The factor 256 is the texture's side, so this holds only while the glyph fits without the
    // texture growing.
    EXPECT_FLOAT_EQ(-uv.height * 256.0f, vert.width);
    DestroyFont(font);
}

TEST(FontGlyphs, RenderingModeThreeIsMonochromeUpToTheThreshold)
{
    EXPECT_EQ(4, FontEngine::GetAntiAliasingThreshold());
    // The threshold itself still counts as monochrome: 4 is, 5 is not.
    EXPECT_EQ(FT_LOAD_TARGET_MONO, FontEngine::GetLoadFlags(3, 4));
    EXPECT_EQ(FT_LOAD_NO_HINTING, FontEngine::GetLoadFlags(3, 5));
    LogCapture log(LogCapture::kQuietConsole);
    // An unknown mode is logged and then treated as the mode without hinting.
    EXPECT_EQ(FT_LOAD_NO_HINTING, FontEngine::GetLoadFlags(7, 12));
    EXPECT_TRUE(log.Contains("Unknown font rendering mode."));
}

TEST(FontGlyphs, ASpaceHasNoBitmapButItsAdvance)
{
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    int w = -1, h = -1, pitch = -1;
    Rectf vert(0, 0, 0, 0);
    float advance = 0;
    EXPECT_EQ(nullptr, FontEngine::RenderGlyph(*font, w, h, pitch, vert, advance, ' ', 0, 0));
    // Had the call left both at -1, the product would be 1, so this also shows that they were
    // written.
    EXPECT_EQ(0, w * h);
    EXPECT_GT(advance, 0.0f);
    DestroyFont(font);
}

TEST(FontGlyphs, SizesOutsideTheTextureLimitRenderNothing)
{
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    // The large sizes also probe the scaling to 1/64 units: 1 << 26 times 64 is 2^32, which no
    // longer fits in 32 bits.
    for (int size : {-5, -16, 4097, 1 << 26, INT32_MAX})
    {
        SCOPED_TRACE(size);
        int w = -1, h = -1, pitch = -1;
        Rectf vert(1, 1, 1, 1);
        float advance = 1;
        EXPECT_EQ(nullptr, FontEngine::RenderGlyph(*font, w, h, pitch, vert, advance, 'A', size, 0));
        EXPECT_EQ(0, w);
        EXPECT_EQ(0, h);
        EXPECT_EQ(0.0f, advance);
        // A request at such a size packs an empty cell and keeps the font usable.
        const uint16_t text[1] = {'A'};
        EXPECT_TRUE(font->RequestCharactersInTexture(text, 1, size, 0));
        EXPECT_EQ(0.0f, font->GetCharacterWidth('A', size, 0));
    }
    // The same font, after all the refused sizes, still has to deliver an ordinary glyph.
    const uint16_t text[1] = {'A'};
    EXPECT_TRUE(font->RequestCharactersInTexture(text, 1, 0, 0));
    EXPECT_GT(font->GetCharacterWidth('A'), 0.0f);
    DestroyFont(font);
}

TEST(FontGlyphs, AnItalicFaceAnswersRegularRequestsAndIsStretchedForBold)
{
    Font* font = NewDynamicFont(kDejaVuSansObliquePath, 16);
    FontFaceMap& faces = font->GetFaceMap();
    // One oblique file is entered under two keys: its own italic style and the regular one, so
    // that plain requests find a face.
    ASSERT_EQ(2u, faces.size());
    EXPECT_EQ(1u, faces.count(FontFaceKey("DejaVu Sans", 2)));
    EXPECT_EQ(1u, faces.count(FontFaceKey("DejaVu Sans", 0)));
    EXPECT_EQ("DejaVu Sans", font->GetFontNames().front());
    // Bold: the regular-style face of the oblique data, 1.25 times as wide.
    int w = 0, h = 0, pitch = 0, bw = 0, bh = 0;
    Rectf vert(0, 0, 0, 0);
    float advance = 0, boldAdvance = 0;
    ASSERT_NE(nullptr, FontEngine::RenderGlyph(*font, w, h, pitch, vert, advance, 'H', 32, 0));
    ASSERT_NE(nullptr, FontEngine::RenderGlyph(*font, bw, bh, pitch, vert, boldAdvance, 'H', 32, 1));
    // The stretch is horizontal only, so the height must not change.
    EXPECT_EQ(h, bh);
    EXPECT_GT(bw, w);
    // Advances are whole pixels, so the ratio can only hold to within a pixel.
    EXPECT_NEAR(advance * 1.25f, boldAdvance, 1.0f);
    DestroyFont(font);
}

TEST(FontGlyphs, ANameWithBoldAndItalicIsRetriedAsTheFamilyWithStyleBits)
{
    Font* font = NewDynamicFont(kDejaVuSansBoldPath, 16);
    const FontFaceHandle bold = font->GetFaceMap().at(FontFaceKey("DejaVu Sans", 1));
    // The full name is no key in the map and the style asked for is 0, yet the lookup must arrive
    // at the family's entry with style 1.
    EXPECT_EQ(bold, FontEngine::FindFace(font->GetFaceMap(), {"DejaVu Sans Bold"}, {}, 0, 'A'));
    DestroyFont(font);
}

TEST(FontGlyphs, ACharacterOnlyAFallbackFontHasRendersWithItsFace)
{
    Font* latin = NewDynamicFont(kLiberationSansPath, 16);
    Font* fallback = NewDynamicFont(kDejaVuSansPath, 16);
    latin->GetFallbackFonts().push_back(PPtr<Font>(fallback->GetInstanceID()));
    latin->SetFontNames({"Liberation Sans", "DejaVu Sans"});
    // The Liberation face has no Braille; DejaVu Sans has.
    const uint32_t braille = 0x2801;
    const FontFaceHandle face =
        FontEngine::FindFace(latin->GetFaceMap(), latin->GetFontNames(), latin->GetFallbackFonts(), 0, braille);
    // Comparing handles shows that the face comes from the fallback font's own map.
    EXPECT_EQ(fallback->GetFaceMap().at(FontFaceKey("DejaVu Sans", 0)), face);
    DestroyFont(latin);
    DestroyFont(fallback);
}

TEST(FontGlyphs, ASecondPostLoadReleasesTheFacesOverTheOldBytes)
{
    Font* font = NewDynamicFont(kDejaVuSansPath, 16);
    const uint16_t text[1] = {'A'};
    // Puts the old face to use first, so that the replacement below has something to release.
    ASSERT_TRUE(font->RequestCharactersInTexture(text, 1, 0, 0));
    const std::vector<char> other = ReadFileBytes(kLiberationSansPath);
    font->SetFontData(other.data(), other.size());
    // FreeType reads a memory face from the caller's buffer without copying it, so faces must not
    // outlive the bytes they were opened on. The map is therefore empty before PostLoad opens new
    // ones.
    EXPECT_TRUE(font->GetFaceMap().empty());
    font->PostLoad(1);
    // Loading twice must leave a single entry, not a second one or a stale DejaVu face.
    font->PostLoad(1);
    EXPECT_EQ(1u, font->GetFaceMap().count(FontFaceKey("Liberation Sans", 0)));
    EXPECT_EQ(1u, font->GetFaceMap().size());
    ASSERT_TRUE(font->RequestCharactersInTexture(text, 1, 0, 0));
    EXPECT_GT(font->GetCharacterWidth('A'), 0.0f);
    DestroyFont(font);
}

TEST(FontGlyphs, UnreadableFontDataIsReportedAndTheFontKeepsNoFace)
{
    LogCapture log(LogCapture::kQuietConsole);
    Font* font = static_cast<Font*>(Object::AllocateAndAssignInstanceID(Font::Factory(kMemBaseObject, kCreateObjectDefault)));
    font->Reset();
    font->SetConvertCase(Font::kDynamicFont);
    const char junk[] = "not a font at all";
    font->SetFontData(junk, sizeof(junk));
    font->PostLoad(1);
    EXPECT_TRUE(log.Contains("Failed to load font from memory"));
    EXPECT_TRUE(log.Contains("Font does not contain font names!"));
    EXPECT_TRUE(font->GetFaceMap().empty());
    // The name list does not stay empty: a font whose data names no family ends up with this one
    // default name.
    ASSERT_EQ(1u, font->GetFontNames().size());
    EXPECT_EQ("Arial", font->GetFontNames()[0]);
    DestroyFont(font);
}
