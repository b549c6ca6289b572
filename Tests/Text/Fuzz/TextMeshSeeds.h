#pragma once
// Text meshes as the data writer stores them, written from a record of their own (so the stored
// layout is checked independently of the engine's transfer): the file tests' inputs and seeds of the
// serialized-font fuzz target.
#include <string>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Text/Fuzz/FontSeeds.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace TextMeshSeeds
{
inline constexpr char kGameObjectReference[] = "PPtr<GameObject>";

struct StoredTextMesh
{
    FontSeeds::Reference<kGameObjectReference> gameObject;
    std::string text = "Stored text";
    float offsetZ = -0.5f;
    float characterSize = 2.5f;
    float lineSpacing = 1.25f;
    int16_t anchor = 8;
    int16_t alignment = 2;
    float tabSize = 6.0f;
    int32_t fontSize = 24;
    int32_t fontStyle = 3;
    bool richText = false;
    FontSeeds::Reference<FontSeeds::kFontReference> font;
    ColorRGBA32 color = ColorRGBA32(10, 20, 30, 40);

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(text, "m_Text");
        transfer.Transfer(offsetZ, "m_OffsetZ");
        transfer.Transfer(characterSize, "m_CharacterSize");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(anchor, "m_Anchor");
        transfer.Transfer(alignment, "m_Alignment");
        transfer.Transfer(tabSize, "m_TabSize");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(fontStyle, "m_FontStyle");
        transfer.Transfer(richText, "m_RichText");
        transfer.Align();
        transfer.Transfer(font, "m_Font");
        transfer.Transfer(color, "m_Color");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "TextMesh", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// A text mesh at path ID 1 (its font, when given an instance ID, mapped to path ID 2).
inline bool WriteTextMesh(const std::string& path, const FontSeeds::Seed& seed, StoredTextMesh& textMesh)
{
    SerializedFileWriterOptions options;
    options.bigEndian = seed.bigEndian;
    options.typeTrees = seed.typeTrees;
    SerializedFileWriter writer(options);
    if (textMesh.font.instanceID != 0)
        writer.MapReference(textMesh.font.instanceID, 0, 2);
    return writer.AddObject(1, 102, textMesh) && writer.WriteToFile(path);
}
} // namespace TextMeshSeeds
