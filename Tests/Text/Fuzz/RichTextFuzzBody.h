#pragma once
// Rich-text fuzz body: byte 0 picks the layout settings, the rest is the text (one code unit per
// byte, or UTF-16 little-endian pairs when bit 7 of byte 0 is set), parsed and laid out on a static
// font with round metrics, then queried and drawn on the null device. The mesh must stay inside its
// own vertices whatever the markup says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Gfx/VertexChannels.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Textures/Texture2D.h"

namespace RichTextFuzz
{
inline Font& FixtureFont()
{
    static Font* s_Font = nullptr;
    if (s_Font != nullptr)
        return *s_Font;
    if (!Object::IsClassRegistered(ClassID_Font))
    {
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Font::RegisterClass();
        Object::BuildClassBitSets();
    }
    s_Font = static_cast<Font*>(Object::AllocateAndAssignInstanceID(Font::Factory(kMemBaseObject, kCreateObjectDefault)));
    s_Font->Reset();
    s_Font->PostLoad(1);
    s_Font->SetFontSize(16);
    s_Font->SetLineSpacing(20);
    s_Font->SetAscent(12);
    dynamic_array<CharacterInfo> infos(kMemFont);
    for (uint32_t code = 32; code < 127; ++code)
    {
        CharacterInfo info;
        info.index = code;
        info.width = code == ' ' ? 5.0f : 10.0f;
        info.vert = Rectf(1, 0, 8, -12);
        info.uv = Rectf((float)(code - 32) / 128.0f, 0.5f, 1.0f / 128.0f, 0.25f);
        infos.push_back(info);
    }
    s_Font->SetCharacterInfos(infos);
    s_Font->GetKerningValues()[std::make_pair((uint16_t)'A', (uint16_t)'V')] = -2.0f;
    return *s_Font;
}

// Returns 0; aborts when the mesh names vertices it lacks.
inline int Run(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    std::vector<uint16_t> units;
    if (options & 0x80)
    {
        for (size_t i = 1; i + 1 < size; i += 2)
            units.push_back((uint16_t)(data[i] | (data[i + 1] << 8)));
    }
    else
    {
        for (size_t i = 1; i < size; ++i)
            units.push_back(data[i]);
    }
    std::vector<RichTextTag> tags;
    RichTextParser::Parse(units.data(), (int32_t)units.size(), tags);
    if (!RichTextParser::CheckNesting(tags))
        abort();

    const float wraps[4] = {0.0f, 5.0f, 35.0f, 300.0f};
    const float tabs[4] = {4.0f, 0.0f, -3.0f, 50.0f};
    const UTF16String text = UTF16String::Borrow(units.data(), (int32_t)units.size());
    GeneratedTextMesh* mesh = GeneratedTextMeshCache::Get(
        text, &FixtureFont(), (options >> 2) % 10, options & 3, wraps[(options >> 4) & 3], tabs[(options >> 5) & 3],
        1.0f, (options & 0x40) == 0, (options & 0x2) != 0, ColorRGBA32(255, 255, 255, 255), 0, 0);
    if (mesh->subMeshCount < 1 || mesh->subMeshCount > kMaxTextMaterials)
        abort();
    if (mesh->cursorPositions.size() != (size_t)mesh->count + 1 || mesh->vertices.size() != (size_t)(mesh->count + 1) * 4)
        abort();
    for (int k = 0; k < kMaxTextMaterials; ++k)
    {
        if (mesh->indices[k].size() % 6 != 0 || (k >= mesh->subMeshCount && !mesh->indices[k].empty()))
            abort();
        for (uint16_t index : mesh->indices[k])
            if (index >= mesh->vertices.size())
                abort();
    }
    const Rectf rect(0, 0, 200, 100);
    for (int32_t i = -1; i <= mesh->count + 1; i += 1 + mesh->count / 8)
    {
        const Vector2f p = mesh->GetCursorPosition(rect, i);
        const int32_t at = mesh->GetCursorIndex(rect, p);
        if (at < 0 || at > mesh->count)
            abort();
    }
    VertexChannelBindings bindings;
    mesh->Render(bindings);
    GeneratedTextMeshCache::EvictUnused(1 << 20);
    return 0;
}
} // namespace RichTextFuzz
