// The installed-font scan over a fixture folder: nested folders, extensions in capitals, hidden and
// backup names left out, a two-face collection assembled here, and which of two files of one family
// and style wins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Runtime/Text/FontEngine.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TempFiles.h"
#include "Text/TextTestSupport.h"

namespace
{
// Reads big-endian, the byte order of TrueType files. Each char passes through uint8_t first:
// where char is signed, a byte such as 0x80 would otherwise widen to 0xFFFFFF80 and spoil the
// higher bytes. The caller must keep at + 4 within the vector, as nothing checks it.
uint32_t Read32(const std::vector<char>& b, size_t at)
{
    return (uint32_t)(uint8_t)b[at] << 24 | (uint32_t)(uint8_t)b[at + 1] << 16 | (uint32_t)(uint8_t)b[at + 2] << 8 |
           (uint32_t)(uint8_t)b[at + 3];
}

// Counterpart of Read32. It overwrites four bytes in place and never grows the vector, so they
// must exist already.
void Write32(std::vector<char>& b, size_t at, uint32_t v)
{
    b[at] = (char)(v >> 24);
    b[at + 1] = (char)(v >> 16);
    b[at + 2] = (char)(v >> 8);
    b[at + 3] = (char)v;
}

// A TrueType collection of the fonts: the header, then each font with its table offsets moved to
// where the font now lies.
std::vector<char> MakeCollection(const std::vector<std::vector<char>>& fonts)
{
    // Twelve fixed bytes, then a four-byte offset for each font: two fonts give 20, which is where
    // the first font starts.
    const size_t header = 12 + 4 * fonts.size();
    std::vector<char> out(header, 0);
    memcpy(out.data(), "ttcf", 4);
    Write32(out, 4, 0x00010000);
    Write32(out, 8, (uint32_t)fonts.size());
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        // Fonts start on a multiple of four, so table offsets that were aligned within their own
        // file stay aligned after base is added.
        while (out.size() % 4 != 0)
            out.push_back(0);
        const size_t base = out.size();
        Write32(out, 12 + 4 * i, (uint32_t)base);
        std::vector<char> font = fonts[i];
        // The table count is a big-endian 16-bit value at byte 4 of the font's header.
        const uint32_t tables = (uint32_t)(uint8_t)font[4] << 8 | (uint8_t)font[5];
        for (uint32_t t = 0; t < tables; ++t)
        {
            // Table records are 16 bytes each, with the offset at byte 8. In a collection it
            // counts from the start of the whole file: with base 20, a table at 300 moves to 320.
            const size_t record = 12 + 16 * t;
            Write32(font, record + 8, Read32(font, record + 8) + (uint32_t)base);
        }
        out.insert(out.end(), font.begin(), font.end());
    }
    return out;
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

class OSFonts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "one" is listed twice on purpose: its files must still be reported once.
        m_Env.Set("KAVRA_FONT_FOLDERS", (m_Folder.Path("one") + ":" + m_Folder.Path("two") + ":" +
                                         m_Folder.Path("one")).c_str());
        // The tests write their font files after this point, so a map filled by an earlier test
        // must not survive.
        FontEngine::ResetOSFontMap();
    }
    // The entries name files in this test's own folder, which later tests must not be offered.
    void TearDown() override { FontEngine::ResetOSFontMap(); }

    TempFolder m_Folder;
    EnvironmentOverride m_Env;
};
} // namespace

TEST_F(OSFonts, TheScanWalksNestedFoldersOnceAndFiltersNames)
{
    const std::vector<char> dejavu = ReadFileBytes(kDejaVuSansPath);
    WriteBytes(m_Folder.Path("one/DejaVu.TTF"), dejavu);
    WriteBytes(m_Folder.Path("one/deeper/still/Nested.otf"), dejavu);
    WriteBytes(m_Folder.Path("one/.Hidden.ttf"), dejavu);
    WriteBytes(m_Folder.Path("one/Backup.ttf~"), dejavu);
    WriteBytes(m_Folder.Path("one/Notes.txt"), {'x'});
    // Holds real font data, so only its name can keep it out.
    WriteBytes(m_Folder.Path("one/Scratch.tmp"), dejavu);
    WriteBytes(m_Folder.Path("two/Mac.dfont"), dejavu);
    // A link back into the first folder: the files must not be listed again by way of it.
    std::filesystem::create_directory_symlink(m_Folder.Path("one"), m_Folder.Path("two/loop"));
    std::vector<std::string> paths;
    FontEngine::CollectOSFontFiles(paths);
    std::vector<std::string> expected = {m_Folder.Path("one/DejaVu.TTF"), m_Folder.Path("one/deeper/still/Nested.otf"),
                                         m_Folder.Path("two/Mac.dfont")};
    // Vector equality checks the order too: folders as listed in the variable, "one" before "two".
    EXPECT_EQ(expected, paths);
}

TEST_F(OSFonts, ACollectionEntersEachFaceWithItsIndex)
{
    WriteBytes(m_Folder.Path("one/Pair.ttc"),
               MakeCollection({ReadFileBytes(kDejaVuSansBoldPath), ReadFileBytes(kDejaVuSansObliquePath)}));
    std::string path;
    int32_t index = -1;
    ASSERT_TRUE(FontEngine::FindOSFont(FontFaceKey("DejaVu Sans", kFontStyleBold), path, index));
    EXPECT_EQ(m_Folder.Path("one/Pair.ttc"), path);
    // Bold was put first into the collection, so it has index 0 and the oblique face, found under
    // the italic style, has index 1.
    EXPECT_EQ(0, index);
    ASSERT_TRUE(FontEngine::FindOSFont(FontFaceKey("DejaVu Sans", kFontStyleItalic), path, index));
    EXPECT_EQ(1, index);
    // The map counts faces, not files: one collection makes two entries.
    EXPECT_EQ(2u, FontEngine::GetOSFontMapSize());
    // The font engine opens the face it names.
    Font* font = NewDynamicFont(kLiberationSansPath, 16);
    font->SetFontNames({"Liberation Sans", "DejaVu Sans"});
    FontFaceHandle face = FontEngine::GetFace(font->GetFaceMap(), FontFaceKey("DejaVu Sans", kFontStyleItalic), {});
    ASSERT_NE(nullptr, face);
    // A face that was opened is kept in the font's map under the key asked for.
    EXPECT_EQ(1u, font->GetFaceMap().count(FontFaceKey("DejaVu Sans", kFontStyleItalic)));
    // Absent keys add no entry.
    EXPECT_EQ(nullptr, FontEngine::GetFace(font->GetFaceMap(), FontFaceKey("Nothing", 0), {}));
    EXPECT_EQ(0u, font->GetFaceMap().count(FontFaceKey("Nothing", 0)));
    DestroyFont(font);
}

TEST_F(OSFonts, OfTwoFilesOfOneFamilyTheFirstWinsUnlessTheLaterHasTheCanonicalStyleName)
{
    // DejaVu Sans calls its regular style "Book": the first file stays.
    const std::vector<char> dejavu = ReadFileBytes(kDejaVuSansPath);
    // Both copies have the same bytes, so only the scan order can tell them apart.
    WriteBytes(m_Folder.Path("one/a-DejaVu.ttf"), dejavu);
    WriteBytes(m_Folder.Path("one/b-DejaVu.ttf"), dejavu);
    // Liberation Sans calls it "Regular": the later file replaces the earlier.
    const std::vector<char> liberation = ReadFileBytes(kLiberationSansPath);
    WriteBytes(m_Folder.Path("one/c-Liberation.ttf"), liberation);
    WriteBytes(m_Folder.Path("two/d-Liberation.ttf"), liberation);
    std::string path;
    int32_t index = -1;
    ASSERT_TRUE(FontEngine::FindOSFont(FontFaceKey("DejaVu Sans", 0), path, index));
    EXPECT_EQ(m_Folder.Path("one/a-DejaVu.ttf"), path);
    ASSERT_TRUE(FontEngine::FindOSFont(FontFaceKey("Liberation Sans", 0), path, index));
    EXPECT_EQ(m_Folder.Path("two/d-Liberation.ttf"), path);
}

TEST_F(OSFonts, AbsentFallbackFamiliesResolveThroughTheirStandIns)
{
    const std::vector<std::string> expected = {"Arial",   "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei",
                                               "Gulim",   "MS Gothic",        "LastResort"};
    EXPECT_EQ(expected, FontEngine::GetFallbackFontNames());
    EXPECT_STREQ("Liberation Sans", FontEngine::GetFallbackFamilyAlias("Arial"));
    EXPECT_STREQ("DejaVu Sans", FontEngine::GetFallbackFamilyAlias("MS Gothic"));
    // A family outside the fallback list has no alias.
    EXPECT_EQ(nullptr, FontEngine::GetFallbackFamilyAlias("Helvetica"));
    // Liberation Sans, the alias of "Arial", is not installed here, so the search has to go on
    // past that name.
    WriteBytes(m_Folder.Path("one/DejaVuSans.ttf"), ReadFileBytes(kDejaVuSansPath));
    // A font of its own without Braille finds it in the installed DejaVu Sans through "Arial Unicode MS".
    Font* font = NewDynamicFont(kLiberationSansPath, 16);
    FontFaceHandle face = FontEngine::FindFace(font->GetFaceMap(), font->GetFontNames(), {}, 0, 0x2801);
    ASSERT_NE(nullptr, face);
    // This is the name FreeType read from the opened face, so it shows the real family and not the
    // fallback name that led there.
    EXPECT_STREQ("DejaVu Sans", face->family_name);
    DestroyFont(font);
}
