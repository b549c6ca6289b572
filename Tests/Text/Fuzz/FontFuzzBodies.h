#pragma once
// The fonts' fuzz bodies. FontData: arbitrary bytes as a dynamic font's file, its faces loaded and
// glyphs rendered at several sizes, styles and rendering modes. SerializedFont: arbitrary bytes as a
// serialized file held in memory, every Font it lists read through whichever reader the file asks
// for, post-loaded and queried (dynamic ones render from their own data); every TextMesh it lists is
// read the same way and laid out into its mesh. The installed fonts stay
// out (an empty folder list); nothing may crash, hang or read outside a block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/TextMesh.h"
#include "Support/FuzzSerializedObjects.h"

namespace FontFuzz
{
struct Outcome
{
    int fonts = 0;
    int textMeshes = 0;
    int faces = 0;
    int bitmaps = 0;
    uint32_t sum = 0;
};

inline void StartFontEngine()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    setenv("KAVRA_FONT_FOLDERS", "", 1);
    FontEngine::Initialize();
}

// Stored floats may be anything: summed by their bits, never cast.
inline uint32_t Bits(float value)
{
    uint32_t word;
    memcpy(&word, &value, sizeof(word));
    return word;
}

inline void RenderSome(Font& font, Outcome& outcome)
{
    static const uint32_t kCodes[] = {'A', 'g', ' ', 0x2014, 0x00E9, 0x4E00, 0xFFFF};
    static const int kSizes[] = {0, 1, 7, 33, -3, 5000};
    for (int mode = 0; mode < 5; ++mode)
    {
        font.SetFontRenderingMode(mode);
        for (size_t i = 0; i < sizeof(kCodes) / sizeof(kCodes[0]); ++i)
        {
            int w = 0, h = 0, pitch = 0;
            Rectf vert(0, 0, 0, 0);
            float advance = 0;
            const int size = kSizes[(i + (size_t)mode) % (sizeof(kSizes) / sizeof(kSizes[0]))];
            const uint8_t* rows =
                FontEngine::RenderGlyph(font, w, h, pitch, vert, advance, kCodes[i], size, (int)(i + (size_t)mode) & 3);
            if (rows == nullptr)
                continue;
            ++outcome.bitmaps;
            // Every byte the outputs promise.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    outcome.sum += rows[(size_t)y * (size_t)pitch + (size_t)x];
        }
    }
}

inline int RunFontData(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    StartFontEngine();
    Outcome outcome;
    {
        Font font(kMemFont, kCreateObjectDefault);
        font.Reset();
        font.SetConvertCase(Font::kDynamicFont);
        font.SetFontSize(16);
        font.SetFontData(reinterpret_cast<const char*>(data), size);
        FontEngine::LoadFontFromMemory(font);
        outcome.faces = (int)font.GetFaceMap().size();
        RenderSome(font, outcome);
        // Loaded again over the same bytes: the old faces go first.
        FontEngine::DestroyFaces(font.GetFaceMap());
        FontEngine::LoadFontFromMemory(font);
    }
    if (out != nullptr)
        *out = outcome;
    return 0;
}

inline int RunSerializedFont(const uint8_t* data, size_t size, Outcome* out = nullptr)
{
    StartFontEngine();
    Outcome outcome;
    FuzzSerializedFile file(data, size);
    file.ReadEach<Font>(ClassID_Font, "Font", [&](Font& font) {
        ++outcome.fonts;
        font.PostLoad(kPostLoadReadFromFileBit);
        outcome.faces += (int)font.GetFaceMap().size();
        outcome.sum += (uint32_t)font.GetCharacterInfos().size();
        for (uint32_t code : {0u, 31u, 32u, 65u, 97u, 287u, 288u, 0x4E00u, 0xFFFFu})
        {
            outcome.sum += Bits(font.GetCharacterWidth(code));
            outcome.sum += font.HasCharacterInTexture(code, 0, 0) ? 1u : 0u;
            Rectf vert, uv;
            bool flipped = false;
            font.GetCharacterRenderInfo(code, vert, uv, flipped);
        }
        outcome.sum += Bits(font.GetLineSpacing(0)) + Bits(font.GetLineSpacing(37));
        const uint16_t text[3] = {'H', 0x2014, 0x00E9};
        font.RequestCharactersInTexture(text, 3, 0, 0);
        if (font.IsDynamic())
            RenderSome(font, outcome);
    }, kMemFont);
    file.ReadEach<TextMesh>(ClassID_TextMesh, "TextMesh", [&](TextMesh& textMesh) {
        // Stored values straight into the layout: sizes, styles, anchors and markup unchecked.
        ++outcome.textMeshes;
        textMesh.ApplyToMesh();
        outcome.sum += (uint32_t)textMesh.GetText().size() + textMesh.GetApplyCount();
    });
    if (out != nullptr)
        *out = outcome;
    return 0;
}
} // namespace FontFuzz
