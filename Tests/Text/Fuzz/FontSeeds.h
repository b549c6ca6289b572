#pragma once
// Fonts written through the data writer in both byte orders, with and without type trees: a static
// font with characters and kerning, a dynamic font with its file data and a texture beside it, and
// older stored forms (a version-1 font, version-3 grid fonts) as older files held them. The file
// tests' inputs and the seeds of the serialized-font fuzz target.
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Math/Rectf.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace FontSeeds
{
struct Seed
{
    const char* name;
    bool bigEndian;
    bool typeTrees;
};

inline const std::vector<Seed>& AllSeeds()
{
    static const std::vector<Seed> seeds = {
        {"little-trees", false, true}, {"big-trees", true, true}, {"little", false, false}, {"big", true, false}};
    return seeds;
}

template<const char* kTypeName>
struct Reference
{
    int32_t instanceID = 0;
    int32_t GetInstanceID() const { return instanceID; }
    void SetInstanceID(int32_t id) { instanceID = id; }
    static const char* GetTypeString() { return kTypeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }
};
inline constexpr char kMaterialReference[] = "PPtr<Material>";
inline constexpr char kTextureReference[] = "PPtr<Texture>";
inline constexpr char kFontReference[] = "PPtr<Font>";

// The stored version of every character written (the tree of a vector is built from a fresh element).
inline int32_t g_StoredCharacterVersion = 2;

struct StoredCharacter
{
    uint32_t index = 0;
    Rectf uv = Rectf(0, 0, 0, 0);
    Rectf vert = Rectf(0, 0, 0, 0);
    float width = 0.0f;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const int32_t version = g_StoredCharacterVersion;
        transfer.SetVersion(version);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        if (version >= 2)
            transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
    }
};

// A font's stored form of any version; version 3 and older carry the grid fields.
struct StoredFont
{
    int32_t version = 4;
    std::string name = "Stored";
    int32_t asciiStartOffset = 0;
    float kerning = 1.0f;
    float lineSpacing = 0.1f;
    int32_t characterSpacing = 1;
    int32_t characterPadding = 0;
    int32_t convertCase = 0;
    Reference<kMaterialReference> defaultMaterial;
    std::vector<StoredCharacter> characterRects;
    Reference<kTextureReference> texture;
    std::map<std::pair<uint16_t, uint16_t>, float> kerningValues;
    float pixelScale = 0.1f;
    bool gridFont = false;
    int32_t fontCountX = 0;
    int32_t fontCountY = 0;
    std::vector<std::pair<int32_t, float>> perCharacterKerning;
    std::vector<char> fontData;
    float fontSize = 16.0f;
    float ascent = 0.0f;
    uint32_t defaultStyle = 0;
    std::vector<std::string> fontNames;
    std::vector<Reference<kFontReference>> fallbackFonts;
    int32_t fontRenderingMode = 0;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(kerning, "m_Kerning");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(characterSpacing, "m_CharacterSpacing");
        transfer.Transfer(characterPadding, "m_CharacterPadding");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(defaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(characterRects, "m_CharacterRects");
        transfer.Transfer(texture, "m_Texture", 1);
        transfer.Transfer(kerningValues, "m_KerningValues", 1);
        transfer.Transfer(pixelScale, "m_PixelScale");
        if (version <= 3)
        {
            transfer.Transfer(gridFont, "m_GridFont");
            if (gridFont)
            {
                transfer.Align();
                transfer.Transfer(fontCountX, "m_FontCountX");
                transfer.Transfer(fontCountY, "m_FontCountY");
                transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
            }
        }
        transfer.Align();
        transfer.Transfer(fontData, "m_FontData", 1);
        transfer.Align();
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(ascent, "m_Ascent");
        transfer.Transfer(defaultStyle, "m_DefaultStyle");
        transfer.Transfer(fontNames, "m_FontNames", 1);
        transfer.Transfer(fallbackFonts, "m_FallbackFonts", 1);
        transfer.Align();
        transfer.Transfer(fontRenderingMode, "m_FontRenderingMode");
        transfer.Align();
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "Font", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// A static font: three characters (one beyond the direct table, one at size 20), kerning pairs,
// spacing 18 at size 16.
inline StoredFont StaticFont()
{
    StoredFont font;
    font.name = "Static";
    font.asciiStartOffset = 32;
    font.kerning = 0.5f;
    font.lineSpacing = 18.0f;
    font.characterSpacing = 2;
    font.characterPadding = 1;
    font.fontSize = 16.0f;
    font.ascent = 12.5f;
    font.defaultStyle = 2;
    font.fontRenderingMode = 1;
    for (uint32_t i : {33u, 34u, 300u})
    {
        StoredCharacter c;
        c.index = i;
        c.uv = Rectf(0.125f * (float)(i % 8), 0.5f, 0.125f, -0.25f);
        c.vert = Rectf(1, -2, 7, -9);
        c.width = 8.0f + (float)(i % 5);
        c.flipped = i == 34u;
        font.characterRects.push_back(c);
    }
    font.kerningValues[{65, 86}] = -1.5f;
    font.kerningValues[{84, 111}] = -2.0f;
    font.fontNames = {"Unused Family"};
    return font;
}

// A one-image Alpha8 texture at path ID 2 (what a dynamic font writes into, or a grid font's cells).
inline bool AddTexture(SerializedFileWriter& writer, int width, int height)
{
    Texture2D texture(kMemBaseObject, kCreateObjectDefault);
    texture.Reset();
    if (!texture.CreateImage(width, height, kTexFormatAlpha8, 0))
        return false;
    memset(texture.GetRawImageData(), 0, texture.GetRawImageDataSize());
    return writer.AddObject(2, ClassID_Texture2D, texture);
}

inline bool WriteFont(const std::string& path, const Seed& seed, StoredFont& font, int textureWidth = 0)
{
    SerializedFileWriterOptions options;
    options.bigEndian = seed.bigEndian;
    // Older stored forms are only read through their type trees.
    options.typeTrees = seed.typeTrees || font.version != 4;
    SerializedFileWriter writer(options);
    if (textureWidth > 0)
    {
        writer.MapReference(-7, 0, 2);
        font.texture.instanceID = -7;
        if (!AddTexture(writer, textureWidth, 16))
            return false;
    }
    return writer.AddObject(1, 128, font) && writer.WriteToFile(path);
}

// A legacy grid font of countX x countY cells starting at code 32, with per-character widths.
inline StoredFont GridFont(int32_t countX, int32_t countY)
{
    StoredFont font;
    font.version = 3;
    font.name = "Grid";
    font.asciiStartOffset = 32;
    font.lineSpacing = 32.0f;
    font.gridFont = true;
    font.fontCountX = countX;
    font.fontCountY = countY;
    font.perCharacterKerning = {{33, 0.5f}, {34, 0.25f}, {33, 0.75f}, {10, 9.0f}};
    return font;
}
} // namespace FontSeeds
