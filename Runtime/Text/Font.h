#pragma once
// The font asset: a static font (a prebaked texture and its character table) or a dynamic font (the
// bytes of a font file whose glyphs are rendered on demand into a texture the font owns and
// repacks). Text generation asks it for line spacing, advances, texture rectangles and kerning.
#include <bitset>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/FontFaceKey.h"
#include "Runtime/Textures/Texture.h"

class Texture2D;

// The frame number with which fonts mark the characters a frame uses; the player loop advances it
// once per frame.
extern int32_t FontUsageFrame;
void AdvanceFontUsageFrame();

// FontStyle bits.
enum
{
    kFontStyleBold = 1,
    kFontStyleItalic = 2,
};

// One character of a font.
struct CharacterInfo
{
    // Character code minus the font's start offset; all bits set: the entry's own position.
    uint32_t index = 0xFFFFFFFFu;
    Rectf uv = Rectf(0, 0, 0, 0);   // texture rectangle; a negative height runs upwards
    Rectf vert = Rectf(0, 0, 0, 0); // quad relative to the pen, y up
    float width = 0.0f;             // advance
    int32_t size = 0;               // 0: the font's size
    int32_t style = 0;
    int32_t lastUsedInFrame = 0;
    bool flipped = false; // stored rotated in the texture

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
        // Older entries had no advance of their own.
        if (transfer.IsReading() && !transfer.IsCurrentVersion())
            width = vert.width;
    }
};

// Kerning offsets in pixels at the font's size, by (left, right) character.
typedef std::map<std::pair<uint16_t, uint16_t>, float> FontKerningValues;

class Font : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Font, NamedObject)
    KAVRA_DECLARE_SERIALIZE(Font)

public:
    enum
    {
        kDynamicFont = -2 // the value of m_ConvertCase that marks a dynamic font
    };

    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    void PostLoad(int32_t mode) override;
    void Reset() override;

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // ---- Queries. Sizes equal to the font size count as 0 (the default size).
    float GetLineSpacing(int size = 0) const;
    float GetCharacterWidth(uint32_t code, int size = 0, int style = 0);
    void GetCharacterRenderInfo(uint32_t code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped);
    // The render info and the advance in one lookup (the layout asks for both per character).
    void GetCharacterRenderInfo(uint32_t code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped,
                                float& advance);
    void GetCharacterRenderInfo(uint32_t code, Rectf& vert, Rectf& uv, bool& flipped)
    {
        GetCharacterRenderInfo(code, 0, 0, vert, uv, flipped);
    }
    // Marks a present entry as used in this frame.
    bool HasCharacterInTexture(uint32_t code, int size, int style);
    bool HasCharacter(uint32_t code, int size = 0, int style = 0);
    bool HasCharacterDynamic(uint32_t code) const { return code >= 32; }
    // The table index of a character code: case conversion, then the start offset.
    uint32_t GetGlyphIndex(uint32_t code) const;

    // Dynamic fonts only: a changed list renders every character again.
    void SetFontNames(const std::vector<std::string>& names);
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }

    // Empties the lookup and fills it again from the character list.
    void RebuildCharacterLookup();

    // ---- The dynamic texture.
    // Makes sure every character of the UTF-16 text is in the texture at the size and style; false
    // only when the texture cannot be (re)made.
    bool RequestCharactersInTexture(const uint16_t* text, int count, int size, int style);
    // Renders and packs one character; false when it fits nowhere in the texture.
    bool AddCharacterToTexture(uint32_t code, int size, int style);
    // Drops every character and prepares an empty texture of the current size.
    bool ResetDynamicTexture();
    void ResetPackingArea();
    void AddCharacterInfo(const Rectf& uv, const Rectf& vert, float advance, uint32_t code, bool flipped, int size,
                          int style);

    // ---- Fields.
    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    const FontKerningValues& GetKerningValues() const { return m_KerningValues; }
    FontKerningValues& GetKerningValues() { return m_KerningValues; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    uint32_t GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(uint32_t style) { m_DefaultStyle = style; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int mode) { m_FontRenderingMode = mode; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int spacing) { m_CharacterSpacing = spacing; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int padding) { m_CharacterPadding = padding; }
    float GetPixelScale() const { return m_PixelScale; }
    const dynamic_array<CharacterInfo>& GetCharacterInfos() const { return m_CharacterRects; }
    // Replaces the character list (last-used frames 0) and rebuilds the lookup.
    void SetCharacterInfos(const dynamic_array<CharacterInfo>& infos);
    const dynamic_array<char>& GetFontData() const { return m_FontData; }
    // Releases the faces read from the old bytes first.
    void SetFontData(const char* data, size_t size);
    const std::vector<PPtr<Font>>& GetFallbackFonts() const { return m_FallbackFonts; }
    std::vector<PPtr<Font>>& GetFallbackFonts() { return m_FallbackFonts; }
    FontFaceMap& GetFaceMap() { return m_FaceMap; }
    std::vector<std::string>& GetFontNamesForEngine() { return m_FontNames; }

    // Packing state.
    uint32_t GetTextureWidth() const { return m_TexWidth; }
    uint32_t GetTextureHeight() const { return m_TexHeight; }
    uint32_t GetPackingSide() const { return m_PackingSide; }
    uint32_t GetPackingCell() const { return m_PackingCell; }

    // The dynamic texture's size limit: min(device maximum, 4096).
    static int GetDynamicTextureLimit();

private:
    struct PackedRect
    {
        int32_t x, y, width, height;
    };
    struct PackingCorner
    {
        int32_t x, y;
        bool operator<(const PackingCorner& o) const
        {
            const int32_t a = x + y, b = o.x + o.y;
            return a != b ? a < b : x < o.x;
        }
    };
    typedef std::set<PackingCorner> CornerSet;

    // The lookup entry for a key; direct is set when it is the direct table's slot.
    // The entry of a key (null when absent); direct is set for a direct table slot, whose empty
    // record is the default one.
    const CharacterInfo* FindCharacter(uint32_t code, int size, int style, bool& direct, uint32_t& index);
    const CharacterInfo* FindInSortedList(uint32_t index, int size, int style);
    void NormalizeKey(int& size, int& style) const;
    void InsertIntoLookup(int32_t position, bool fromRequest);
    bool Overlaps(int32_t x, int32_t y, int32_t w, int32_t h) const;
    const PackedRect* FindOverlap(int32_t x, int32_t y, int32_t w, int32_t h) const;
    bool FitsInCell(int32_t x, int32_t y, int32_t w, int32_t h) const;
    Texture2D* GetDynamicTexture2D() const;
    void UploadToTexture(Texture2D& texture, const uint8_t* data, int x, int y, int width, int height);

    template<class TransferFunction>
    void TransferLegacyGrid(TransferFunction& transfer);

    FontKerningValues m_KerningValues;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    int32_t m_CharacterSpacing = 1;
    int32_t m_CharacterPadding = 0;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_FontSize = 0;
    int32_t m_ConvertCase = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    // The lookup holds positions in m_CharacterRects (-1: an empty direct slot), so marking an
    // entry as used marks the listed character.
    std::vector<int32_t> m_SortedCharacters;
    int32_t m_DirectTable[256];
    // Direct slots a dynamic request filled: present even with no advance (a code no face has), so
    // it is not packed again until the next reset.
    std::bitset<256> m_DirectFromRequest;
    dynamic_array<char> m_FontData;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;

    std::vector<PackedRect> m_PlacedRects;
    CornerSet m_Corners;
    CornerSet::iterator m_CornerCursor;
    uint32_t m_TexWidth = 256;
    uint32_t m_TexHeight = 256;
    uint32_t m_PackingSide = 1;
    uint32_t m_PackingCell = 0;

    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    int32_t m_FontRenderingMode = 0;
    FontFaceMap m_FaceMap;
};

// What the text layers above fonts hand in: the generated text mesh cache's flush and the refresh of
// every text mesh. A font runs them after its texture was rebuilt; the flush also runs when unused
// assets are unloaded and when the graphics device releases its resources.
struct FontTextHooks
{
    void (*flushGeneratedTextMeshCache)() = nullptr;
    void (*refreshTextMeshes)() = nullptr;
};
FontTextHooks& GetFontTextHooks();
void FlushTextCaches();
void RefreshTextMeshes();
// ResetDynamicTexture on every font (a re-created device lost their textures).
void ResetAllDynamicFonts();
