// Fonts written by the data writer and read back through the asset-file manager in the whole engine,
// in both byte orders, with and without type trees: static fonts keep their table, dynamic fonts
// drop stored characters and load their faces, older stored forms convert (version-1 line spacing,
// grid fonts with their cell counts checked), stored sizes that no integer holds are refused, and
// the built-in "Arial.ttf" carries Liberation Sans with its 16-pixel metrics.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Support/LogCapture.h"
#include "Support/TempFiles.h"
#include "Text/Fuzz/FontSeeds.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"

namespace
{
// Both are system font files read at run time. DejaVu Sans is embedded as the stored data of the
// dynamic fonts, and Liberation Sans is what the built-in font is compared with.
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kLiberationSans[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// Takes the whole file unchanged. A file that cannot be opened gives an empty vector rather than
// an error, so a caller that needs the data has to check for that.
std::vector<char> ReadBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks the font up by path and object ID, with the manager turning the pair into an instance ID.
// A missing object and an object that is not a Font both come back as null, so callers assert on
// the result before using it.
Font* ReadFont(ScopedDataFiles& data, const std::string& path, int32_t pathID = 1)
{
    return dynamic_cast<Font*>(Object::IDToPointer(data.manager->GetInstanceIDFromPathAndFileID(path, pathID)));
}

} // namespace

TEST(FontFile, StaticFontsReadBackWithEveryReader)
{
    for (const FontSeeds::Seed& seed : FontSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        FontSeeds::StoredFont stored = FontSeeds::StaticFont();
        ASSERT_TRUE(FontSeeds::WriteFont(path, seed, stored));
        // The capture has to exist before the font is read, because the errors counted at the end
        // of the loop body are those logged while loading and querying.
        LogCapture log(LogCapture::kQuietConsole);
        Font* font = ReadFont(data, path);
        ASSERT_NE(nullptr, font);
        EXPECT_STREQ("Static", font->GetName());
        EXPECT_FALSE(font->IsDynamic());
        EXPECT_EQ(32, font->GetAsciiStartOffset());
        EXPECT_EQ(0.5f, font->GetKerning());
        EXPECT_EQ(18.0f, font->GetLineSpacing());
        // Spacing scales with the requested size: 18 at the stored size 16 becomes 18 * 32 / 16 =
        // 36 at size 32.
        EXPECT_EQ(36.0f, font->GetLineSpacing(32));
        EXPECT_EQ(2, font->GetCharacterSpacing());
        EXPECT_EQ(1, font->GetCharacterPadding());
        EXPECT_EQ(16, font->GetFontSize());
        EXPECT_EQ(12.5f, font->GetAscent());
        EXPECT_EQ(2u, font->GetDefaultStyle());
        EXPECT_EQ(1, font->GetFontRenderingMode());
        ASSERT_EQ(3u, font->GetCharacterInfos().size());
        // Code = index + 32; widths times the kerning factor.
        EXPECT_EQ(5.5f, font->GetCharacterWidth(65));
        EXPECT_EQ(6.0f, font->GetCharacterWidth(66));
        // Code 332 is index 300 in a table of three characters, so the lookup has to go by the
        // stored index and not by position.
        EXPECT_EQ(4.0f, font->GetCharacterWidth(332));
        Rectf vert, uv;
        bool flipped = false;
        font->GetCharacterRenderInfo(66, vert, uv, flipped);
        EXPECT_TRUE(flipped);
        EXPECT_EQ(Rectf(1, -2, 7, -9), vert);
        EXPECT_EQ(Rectf(0.25f, 0.5f, 0.125f, -0.25f), uv);
        const FontKerningValues expected = {{{65, 86}, -1.5f}, {{84, 111}, -2.0f}};
        EXPECT_EQ(expected, font->GetKerningValues());
        ASSERT_EQ(1u, font->GetFontNames().size());
        // The font has a name, but a static font is drawn from its table, so no face is loaded for
        // it.
        EXPECT_TRUE(font->GetFaceMap().empty());
        EXPECT_EQ(0, log.Count(LogType::Error));
        DeleteLoadedObjects(data, path);
    }
}

TEST(FontFile, DynamicFontsDropStoredCharactersAndLoadTheirFaces)
{
    const std::vector<char> bytes = ReadBytes(kDejaVuSans);
    ASSERT_FALSE(bytes.empty());
    for (const FontSeeds::Seed& seed : FontSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        FontSeeds::StoredFont stored = FontSeeds::StaticFont();
        // Only the mode changes here. The three characters of the static font are still written,
        // so the empty table checked below shows that loading dropped them.
        stored.convertCase = Font::kDynamicFont;
        stored.fontData = bytes;
        // The fraction is cut off, not rounded: 16.75 has to read back as 16.
        stored.fontSize = 16.75f;
        stored.fontNames = {"Arial"};
        ASSERT_TRUE(FontSeeds::WriteFont(path, seed, stored, 64));
        LogCapture log(LogCapture::kQuietConsole);
        Font* font = ReadFont(data, path);
        ASSERT_NE(nullptr, font);
        EXPECT_TRUE(font->IsDynamic());
        EXPECT_TRUE(font->GetCharacterInfos().empty());
        EXPECT_EQ(16, font->GetFontSize());
        EXPECT_EQ(bytes.size(), font->GetFontData().size());
        // The family name found in the embedded data goes ahead of the stored name.
        const std::vector<std::string> names = {"DejaVu Sans", "Arial"};
        EXPECT_EQ(names, font->GetFontNames());
        EXPECT_EQ(1u, font->GetFaceMap().count(FontFaceKey("DejaVu Sans", 0)));
        // The texture in the file became the empty dynamic texture.
        EXPECT_EQ(256u, font->GetTextureWidth());
        EXPECT_EQ(128u, font->GetPackingSide());
        ASSERT_NE(nullptr, font->GetTexture().Get());
        EXPECT_EQ(256, font->GetTexture()->GetImageWidth());
        // Neither letter is in the stored table (65, 66 and 332), so a positive width for H can
        // come only from the loaded face.
        const uint16_t text[2] = {'H', 'i'};
        EXPECT_TRUE(font->RequestCharactersInTexture(text, 2, 0, 0));
        EXPECT_GT(font->GetCharacterWidth('H'), 0.0f);
        EXPECT_EQ(0, log.Count(LogType::Error));

        // Written again, it stores no characters.
        SerializedFileWriterOptions options;
        // The copy keeps the seed's byte order and type tree setting, so the second read goes
        // through the same kind of reader as the first.
        options.bigEndian = seed.bigEndian;
        options.typeTrees = seed.typeTrees;
        SerializedFileWriter writer(options);
        // The font refers to a texture that is not itself added to this file, so its instance ID
        // is mapped by hand before the font is written. The font gets ID 5, which the read below
        // has to name instead of the default 1.
        writer.MapReference(font->GetTexture().GetInstanceID(), 0, 2);
        ASSERT_TRUE(writer.AddObject(5, ClassID_Font, *font));
        // A separate path keeps the copy apart from the first file, which is still loaded in the
        // same manager.
        const std::string again = data.Path(std::string("again-") + seed.name);
        ASSERT_TRUE(writer.WriteToFile(again));
        Font* reread = ReadFont(data, again, 5);
        ASSERT_NE(nullptr, reread);
        EXPECT_TRUE(reread->GetCharacterInfos().empty());
        // The stored list now already begins with the family name. Loading has to recognise it, or
        // the list would grow by one entry with each save and load.
        EXPECT_EQ(names, reread->GetFontNames());
        DeleteLoadedObjects(data, again);
        DeleteLoadedObjects(data, path);
    }
}

TEST(FontFile, VersionOneFontsGainALineAndOldCharactersTakeTheirQuadWidth)
{
    ScopedDataFiles data;
    const std::string path = data.Path("v1");
    FontSeeds::StoredFont stored = FontSeeds::StaticFont();
    stored.version = 1;
    // The character version is a global that the writer reads, not a part of the stored font. It
    // is put back before the assertion on the result, because a failing ASSERT leaves the test at
    // once and later tests would then write old characters.
    FontSeeds::g_StoredCharacterVersion = 1;
    const bool written = FontSeeds::WriteFont(path, FontSeeds::AllSeeds()[0], stored);
    FontSeeds::g_StoredCharacterVersion = 2;
    ASSERT_TRUE(written);
    Font* font = ReadFont(data, path);
    ASSERT_NE(nullptr, font);
    // The stored spacing is 18, and a version-1 font gains one line unit: 18 + 1 = 19.
    EXPECT_EQ(19.0f, font->GetLineSpacing());
    EXPECT_EQ(3.5f, font->GetCharacterWidth(65)); // vert width 7, kerning 0.5
    DeleteLoadedObjects(data, path);
}

TEST(FontFile, LegacyGridFontsBecomeCellsScaledByTheirTexture)
{
    for (const FontSeeds::Seed& seed : FontSeeds::AllSeeds())
    {
        SCOPED_TRACE(seed.name);
        ScopedDataFiles data;
        const std::string path = data.Path(seed.name);
        // Four columns by two rows give the eight cells expected below.
        FontSeeds::StoredFont stored = FontSeeds::GridFont(4, 2);
        ASSERT_TRUE(FontSeeds::WriteFont(path, seed, stored, 64));
        Font* font = ReadFont(data, path);
        ASSERT_NE(nullptr, font);
        // Cells of 64 / 4 = 16 pixels: the scale is 1/16.
        EXPECT_FLOAT_EQ(1.0f / 16.0f, font->GetPixelScale());
        ASSERT_EQ(8u, font->GetCharacterInfos().size());
        EXPECT_FLOAT_EQ(32.0f * 16.0f, font->GetLineSpacing());
        // Cell 5 is column 5 % 4 = 1 and row 5 / 4 = 1. Its uv starts at x = 1/4, and y = 0 means
        // that rows count down from the top of the texture, the second of two being the bottom
        // one.
        const CharacterInfo& cell5 = font->GetCharacterInfos()[5];
        EXPECT_EQ(5u, cell5.index);
        EXPECT_FLOAT_EQ(0.25f, cell5.uv.x);
        EXPECT_FLOAT_EQ(0.0f, cell5.uv.y);
        EXPECT_FLOAT_EQ(0.25f, cell5.uv.width);
        EXPECT_FLOAT_EQ(0.5f, cell5.uv.height);
        // Both sides are 1 / scale = 16, although the cell covers twice as much of the texture in
        // height as in width. The height is negative, as in the static font.
        EXPECT_EQ(Rectf(0, 0, 16, -16), cell5.vert);
        // The last width given for a code wins; codes outside the grid are ignored.
        EXPECT_FLOAT_EQ(0.75f * 16.0f, font->GetCharacterWidth(33));
        EXPECT_FLOAT_EQ(0.25f * 16.0f, font->GetCharacterWidth(34));
        EXPECT_FLOAT_EQ(16.0f, font->GetCharacterWidth(32));
        DeleteLoadedObjects(data, path);
    }
}

TEST(FontFile, GridCountsOutsideTheCodeRangeAreRefused)
{
    // Zero and negative counts come first. 65536 x 2 has valid factors but 131072 cells, more than
    // the 65536 codes. The last product wraps to 1 in 32 bits, so a check on a 32-bit product
    // would accept it.
    const std::pair<int32_t, int32_t> counts[] = {{0, 4}, {4, 0}, {-1, 8}, {8, -3}, {65536, 2}, {INT32_MAX, INT32_MAX}};
    for (const auto& c : counts)
    {
        SCOPED_TRACE(testing::Message() << c.first << " x " << c.second);
        ScopedDataFiles data;
        const std::string path = data.Path("grid");
        FontSeeds::StoredFont stored = FontSeeds::GridFont(c.first, c.second);
        ASSERT_TRUE(FontSeeds::WriteFont(path, FontSeeds::AllSeeds()[0], stored, 64));
        LogCapture log(LogCapture::kQuietConsole);
        Font* font = ReadFont(data, path);
        // A refused grid does not fail the load: the font exists, has no characters and logs
        // exactly one error.
        ASSERT_NE(nullptr, font);
        EXPECT_TRUE(font->GetCharacterInfos().empty());
        EXPECT_EQ(1, log.Count(LogType::Error));
        // A column count of 0 would make the cell size a division by zero, so the scale and
        // spacing must not be left infinite or NaN.
        EXPECT_TRUE(std::isfinite(font->GetPixelScale()));
        EXPECT_TRUE(std::isfinite(font->GetLineSpacing()));
        DeleteLoadedObjects(data, path);
    }
    // The largest grid the codes allow is kept.
    ScopedDataFiles data;
    const std::string path = data.Path("full");
    // 256 * 256 = 65536 cells, so the limit itself is still accepted.
    FontSeeds::StoredFont stored = FontSeeds::GridFont(256, 256);
    ASSERT_TRUE(FontSeeds::WriteFont(path, FontSeeds::AllSeeds()[0], stored, 64));
    Font* font = ReadFont(data, path);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(65536u, font->GetCharacterInfos().size());
    DeleteLoadedObjects(data, path);
}

TEST(FontFile, StoredSizesNoIntegerHoldsAreRefused)
{
    // Each pair is the stored size and the integer expected from it. Values that are not finite
    // give 0, values beyond the 32-bit range stop at its nearest end, and ordinary fractions are
    // cut toward zero, so -7.9 gives -7 and not -8.
    const std::pair<float, int32_t> sizes[] = {
        {NAN, 0}, {INFINITY, 0}, {-INFINITY, 0}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}, {-7.9f, -7}, {40.9f, 40}};
    for (const auto& s : sizes)
    {
        SCOPED_TRACE(s.first);
        for (const FontSeeds::Seed& seed : FontSeeds::AllSeeds())
        {
            SCOPED_TRACE(seed.name);
            ScopedDataFiles data;
            const std::string path = data.Path("size");
            FontSeeds::StoredFont stored = FontSeeds::StaticFont();
            stored.fontSize = s.first;
            ASSERT_TRUE(FontSeeds::WriteFont(path, seed, stored));
            LogCapture log(LogCapture::kQuietConsole);
            Font* font = ReadFont(data, path);
            ASSERT_NE(nullptr, font);
            EXPECT_EQ(s.second, font->GetFontSize());
            // One error is expected for the first five sizes and none for -7.9 and 40.9. The 1e9
            // only separates these table values; it is not the limit the font applies.
            EXPECT_EQ(std::isfinite(s.first) && std::fabs(s.first) < 1e9f ? 0 : 1, log.Count(LogType::Error));
            DeleteLoadedObjects(data, path);
        }
    }
}

TEST(FontFile, TheBuiltinArialFontCarriesLiberationSansWithItsSixteenPixelMetrics)
{
    TempFolder folder;
    ASSERT_TRUE(WriteBuiltinResourceFiles(folder.Path("Contents"), folder.Path("Contents/Data")));
    ScopedDataFiles data;
    std::string written;
    // The resource file may be in either of two folders. Each candidate is tried by opening it,
    // and if both exist the later one is used.
    for (const char* candidate : {"Contents/Resources/kavra default resources", "Contents/Data/kavra default resources"})
        if (std::ifstream(folder.Path(candidate)))
            written = folder.Path(candidate);
    ASSERT_FALSE(written.empty());
    // Gives the file on disk a library name, which then serves as the path for reading and
    // deleting its objects.
    ASSERT_TRUE(data.manager->LoadExternalStream("library/arial-test", written));
    Font* font = ReadFont(data, "library/arial-test", 10102);
    ASSERT_NE(nullptr, font);
    EXPECT_STREQ("Arial", font->GetName());
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(16, font->GetFontSize());
    const std::vector<char> bytes = ReadBytes(kLiberationSans);
    EXPECT_EQ(bytes.size(), font->GetFontData().size());
    // The object is named Arial, yet the embedded face's own family name comes first, as with the
    // other dynamic fonts.
    const std::vector<std::string> names = {"Liberation Sans", "Arial"};
    EXPECT_EQ(names, font->GetFontNames());
    // The metrics FreeType gives the face at 16 pixels.
    FT_Library library = nullptr;
    ASSERT_EQ(0, FT_Init_FreeType(&library));
    FT_Face face = nullptr;
    // FreeType does not copy the memory it is given, so bytes has to outlive the face.
    ASSERT_EQ(0, FT_New_Memory_Face(library, (const FT_Byte*)bytes.data(), (FT_Long)bytes.size(), 0, &face));
    // Sizes are in 1/64 point, and at 72 dpi a point is one pixel, so 16 * 64 asks for 16 pixels.
    // The width of 0 means the same as the height.
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    // The scaled metrics are also in 1/64 pixel, hence the division by 64.
    EXPECT_EQ((float)face->size->metrics.ascender / 64.0f, font->GetAscent());
    EXPECT_EQ((float)face->size->metrics.height / 64.0f, font->GetLineSpacing());
    // The face goes before its library, since closing the library destroys any faces still open in
    // it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    EXPECT_EQ(1u, font->GetFaceMap().count(FontFaceKey("Liberation Sans", 0)));
    DeleteLoadedObjects(data, "library/arial-test");
}
