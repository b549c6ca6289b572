/*
 * Finds a FreeType face for a character and renders single glyphs from it as 8-bit gray bitmaps.
 * Initialize has to run before any face can be opened, and the library handle is shared by all
 * fonts. Faces sit in one map per font, keyed by family and style, and are filled from font data
 * in memory or on demand from the system's fonts. RenderGlyph searches the font's names, then the
 * fallback families, then the built-in font. Its result points into a buffer that later renders
 * reuse, so it has to be consumed or copied before the next call.
 */
#include "Runtime/Text/FontEngine.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include "Runtime/Foundation/ApplicationPreferences.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"

namespace FontEngine
{
namespace
{
FT_Library s_Library = nullptr;
bool s_Initialized = false;
FT_Bitmap s_ConvertedBitmap;
bool s_ConvertedBitmapCreated = false;
int32_t s_AntiAliasingThreshold = -1;

const char kUnreadableFontName[] = "Unreadeable font name.";

FT_Face OpenMemoryFace(const dynamic_array<char>& data)
{
    // FreeType reads the caller's bytes in place, so the data has to outlive the face. The size
    // check keeps the value inside a 32-bit FT_Long.
    if (s_Library == nullptr || data.empty() || data.size() > (size_t)INT32_MAX)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(s_Library, reinterpret_cast<const FT_Byte*>(data.data()), (FT_Long)data.size(), 0, &face) != 0)
        return nullptr;
    return face;
}

bool HasGlyph(FontFaceHandle face, uint32_t code)
{
    return face != nullptr && FT_Get_Char_Index(face, code) != 0;
}
} // namespace

void Initialize()
{
    // Once per process: a second start would lose the first library and its faces.
    if (s_Initialized && s_Library != nullptr)
        return;
    CreateLists();
    if (FT_Init_FreeType(&s_Library) != 0)
    {
        s_Library = nullptr;
        ErrorString("Could not initialize FreeType");
    }
    s_Initialized = true;
}

void Cleanup()
{
    // Ending the library frees every face it made: fonts still alive let go of theirs first, so
    // that none is freed twice when they go later.
    if (s_Library != nullptr)
    {
        dynamic_array<Object*> fonts(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID_Font, &fonts, false);
        for (Object* font : fonts)
            DestroyFaces(static_cast<Font*>(font)->GetFaceMap());
    }
    // The bitmap's memory comes from the library, so it is released before the library ends.
    if (s_ConvertedBitmapCreated && s_Library != nullptr)
        FT_Bitmap_Done(s_Library, &s_ConvertedBitmap);
    s_ConvertedBitmapCreated = false;
    if (s_Initialized && s_Library != nullptr)
        FT_Done_FreeType(s_Library);
    s_Library = nullptr;
    s_Initialized = false;
    ResetOSFontMap();
}

bool IsInitialized()
{
    return s_Initialized && s_Library != nullptr;
}

void DestroyFaces(FontFaceMap& faces)
{
    // Without the library its faces are gone already.
    if (s_Library != nullptr)
    {
        for (auto& entry : faces)
        {
            if (entry.second != nullptr)
                FT_Done_Face(entry.second);
        }
    }
    faces.clear();
}

void LoadFontFromMemory(Font& font)
{
    const dynamic_array<char>& data = font.GetFontData();
    if (data.empty())
        return;
    FT_Face face = OpenMemoryFace(data);
    if (face == nullptr)
    {
        ErrorString("Failed to load font from memory");
        return;
    }
    const std::string family = face->family_name != nullptr ? face->family_name : kUnreadableFontName;
    std::vector<std::string>& names = font.GetFontNamesForEngine();
    // FindFace tries names in order, so the family of the font's own data goes first; loading
    // again does not insert it a second time at the front.
    if (names.empty() || names.front() != family)
        names.insert(names.begin(), family);

    FontFaceMap& faces = font.GetFaceMap();
    const int32_t style = EngineStyleFromFaceFlags(face->style_flags);
    // An older face under the same key is closed when it is replaced, so loading again loses none.
    auto store = [&faces](const FontFaceKey& key, FT_Face handle) {
        auto found = faces.find(key);
        if (found != faces.end())
        {
            if (found->second != nullptr)
                FT_Done_Face(found->second);
            found->second = handle;
        }
        else
            faces.emplace(key, handle);
    };
    store(FontFaceKey(family, style), face);
    // Requests for the regular style find this family too.
    if (style != 0)
    {
        // A second face is opened rather than the first one shared, because DestroyFaces closes
        // each entry of the map.
        if (FT_Face regular = OpenMemoryFace(data))
            store(FontFaceKey(family, 0), regular);
    }
}

// Looks in the font's own map, then in the maps of its fallback fonts, then among the system's
// fonts. Only a face opened here enters the map; one borrowed from a fallback font stays that
// font's to close.
FontFaceHandle GetFace(FontFaceMap& faces, const FontFaceKey& key, const std::vector<PPtr<Font>>& fallbackFonts)
{
    auto found = faces.find(key);
    if (found != faces.end())
        return found->second;
    // Only faces the fallback fonts loaded already; their own fallbacks are not followed.
    for (const PPtr<Font>& fallback : fallbackFonts)
    {
        if (fallback.IsNull())
            continue;
        Font* font = fallback.Get();
        if (font == nullptr)
            continue;
        FontFaceMap& theirs = font->GetFaceMap();
        auto face = theirs.find(key);
        if (face != theirs.end())
            return face->second;
    }
    std::string path;
    int32_t faceIndex = 0;
    if (!FindOSFont(key, path, faceIndex))
        return nullptr;
    FT_Face face = nullptr;
    if (s_Library == nullptr || FT_New_Face(s_Library, path.c_str(), faceIndex, &face) != 0)
        face = nullptr;
    // A failed open is stored as null, so the same file is not tried again at each request.
    faces.emplace(key, face);
    return face;
}

// If the styled face lacks the character, the regular face of the family is tried; RenderGlyph
// then widens or slants its glyphs to imitate the style.
FontFaceHandle GetFaceForCharacter(FontFaceMap& faces, const FontFaceKey& key,
                                   const std::vector<PPtr<Font>>& fallbackFonts, uint32_t code)
{
    FontFaceHandle face = GetFace(faces, key, fallbackFonts);
    if (HasGlyph(face, code))
        return face;
    if (key.style == 0)
        return nullptr;
    face = GetFace(faces, FontFaceKey(key.family, 0), fallbackFonts);
    return HasGlyph(face, code) ? face : nullptr;
}

FontFaceHandle FindFace(FontFaceMap& faces, const std::vector<std::string>& names,
                        const std::vector<PPtr<Font>>& fallbackFonts, int32_t style, uint32_t code)
{
    for (const std::string& name : names)
    {
        if (FontFaceHandle face = GetFaceForCharacter(faces, FontFaceKey(name, style), fallbackFonts, code))
            return face;
        // "Family Bold Italic" is the family with style bits.
        std::string parsed = name;
        // Bits found in the name add to the requested style: "Foo Bold Italic" loses 5 characters,
        // then 7, and is looked up as "Foo" with both bits.
        int32_t parsedStyle = style;
        size_t at = parsed.find(" Bold");
        if (at != std::string::npos)
        {
            parsed.erase(at, 5);
            parsedStyle |= kFontStyleBold;
        }
        at = parsed.find(" Italic");
        if (at != std::string::npos)
        {
            parsed.erase(at, 7);
            parsedStyle |= kFontStyleItalic;
        }
        if (FontFaceHandle face = GetFaceForCharacter(faces, FontFaceKey(parsed, parsedStyle), fallbackFonts, code))
            return face;
    }
    for (const std::string& family : GetFallbackFontNames())
    {
        if (FontFaceHandle face = GetFaceForCharacter(faces, FontFaceKey(family, style), fallbackFonts, code))
            return face;
        // The families this machine installs in place of the usual ones.
        std::string path;
        int32_t index = 0;
        const char* alias = GetFallbackFamilyAlias(family);
        // The alias is tried only when the system has no regular face of the usual family, so an
        // installed one is not replaced.
        if (alias != nullptr && !FindOSFont(FontFaceKey(family, 0), path, index))
        {
            if (FontFaceHandle face = GetFaceForCharacter(faces, FontFaceKey(alias, style), fallbackFonts, code))
                return face;
        }
    }
    return nullptr;
}

int32_t GetAntiAliasingThreshold()
{
    if (s_AntiAliasingThreshold >= 0)
        return s_AntiAliasingThreshold;
    s_AntiAliasingThreshold = 4;
    const std::string text = GetPreferenceString("AppleAntiAliasingThreshold");
    if (!text.empty())
    {
        char* end = nullptr;
        const long value = strtol(text.c_str(), &end, 10);
        // Only a whole non-negative number replaces the default of 4: "12" does, "12px" and "-1"
        // do not.
        if (end != text.c_str() && *end == '\0' && value >= 0 && value <= INT32_MAX)
            s_AntiAliasingThreshold = (int32_t)value;
    }
    return s_AntiAliasingThreshold;
}

int32_t GetLoadFlags(int32_t renderingMode, int size)
{
    switch (renderingMode)
    {
        case 0: return FT_LOAD_NO_HINTING;
        case 1: return FT_LOAD_DEFAULT;
        case 2: return FT_LOAD_TARGET_MONO;
        // Mode 3 depends on the size: with a threshold of 4, size 12 is drawn smooth and unhinted,
        // size 4 in black and white.
        case 3: return GetAntiAliasingThreshold() < size ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_MONO;
        default:
            ErrorString("Unknown font rendering mode.");
            return FT_LOAD_NO_HINTING;
    }
}

// Null covers failures and glyphs without pixels alike. Some early returns leave the outputs
// unwritten, so the caller has to preset them, as AddCharacterToTexture does with zeros.
const uint8_t* RenderGlyph(Font& font, int& width, int& height, int& pitch, Rectf& vert, float& advance, uint32_t code,
                           int size, int style)
{
    if (size == 0)
        size = font.GetFontSize();
    // Sizes come from scripts and stored styles: FreeType takes them in 26.6 fixed point.
    if (size <= 0 || size > Font::GetDynamicTextureLimit())
    {
        width = height = pitch = 0;
        vert = Rectf(0, 0, 0, 0);
        advance = 0.0f;
        return nullptr;
    }
    style &= kFontStyleBold | kFontStyleItalic;

    FontFaceHandle face = FindFace(font.GetFaceMap(), font.GetFontNames(), font.GetFallbackFonts(), style, code);
    if (face == nullptr && AreBuiltinResourcesRegistered())
    {
        Object* builtin = GetBuiltinResourceManager().GetResource(ClassID_Font, "Arial.ttf");
        if (builtin != nullptr && builtin != &font)
        {
            Font& arial = *static_cast<Font*>(builtin);
            face = FindFace(arial.GetFaceMap(), font.GetFontNames(), arial.GetFallbackFonts(), style, code);
        }
    }
    if (face == nullptr)
        return nullptr;

    FT_Matrix matrix;
    // In 16.16 fixed point 0x14000 is a widening by 1.25, and 0x4000 on the next line a slant of
    // 0.25. Both imitate a style the face lacks and are left out when the face has it.
    matrix.xx = (style & kFontStyleBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0 ? 0x14000 : 0x10000;
    matrix.xy = (style & kFontStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0 ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    // Faces are reused and keep their last transform, so the plain matrix has to be set as well.
    FT_Set_Transform(face, &matrix, nullptr);
    // At 72 dots per inch a point is a pixel: size 16 becomes 1024 units, 16 pixels per em.
    if (FT_Set_Char_Size(face, 0, (FT_F26Dot6)((float)size * 64.0f), 72, 72) != 0)
        return nullptr;

    const FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (glyph == 0)
        return nullptr;
    const int32_t flags = GetLoadFlags(font.GetFontRenderingMode(), size);
    if (FT_Load_Glyph(face, glyph, flags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
    {
        // Load targets keep their render mode from bit 16 upwards: the shift gives mono for
        // FT_LOAD_TARGET_MONO and normal for the other flags used here.
        if (FT_Render_Glyph(slot, (FT_Render_Mode)(flags >> 16)) != 0)
            return nullptr;
    }
    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!s_ConvertedBitmapCreated)
        {
            FT_Bitmap_New(&s_ConvertedBitmap);
            s_ConvertedBitmapCreated = true;
        }
        if (FT_Bitmap_Convert(s_Library, bitmap, &s_ConvertedBitmap, 4) != 0)
            return nullptr;
        bitmap = &s_ConvertedBitmap;
        const int grays = bitmap->num_grays;
        if (grays != 256 && grays > 1)
        {
            // Two gray levels give a scale of 255, turning 0 and 1 into 0 and 255.
            const float scale = 1.0f / (float)(grays - 1) * 255.0f;
            const size_t bytes = (size_t)bitmap->rows * (size_t)(bitmap->pitch < 0 ? -bitmap->pitch : bitmap->pitch);
            for (size_t i = 0; i < bytes; ++i)
                bitmap->buffer[i] = (uint8_t)(int)((float)bitmap->buffer[i] * scale);
        }
    }
    // Rows run downwards in this engine's textures.
    if (bitmap->pitch < 0 || (unsigned)bitmap->pitch < bitmap->width)
        return nullptr;

    width = (int)bitmap->width;
    height = (int)bitmap->rows;
    pitch = bitmap->pitch;
    // Measured from the ascent and running down: a bitmap top 12 above the baseline with an ascent
    // of 15 gives y = -3.
    vert = Rectf((float)slot->bitmap_left, (float)slot->bitmap_top - font.GetAscent(), (float)width, -(float)height);
    // 26.6 fixed point rounded to whole pixels: 600 / 64 = 9.375 gives 9, and 608 / 64 = 9.5 gives
    // 10.
    advance = (float)std::floor((double)slot->advance.x / 64.0 + 0.5);
    // A space ends here with null but keeps its advance, which the caller still records.
    return (size_t)height * (size_t)width != 0 ? bitmap->buffer : nullptr;
}
} // namespace FontEngine
