/*
 * Builds a serialized file that holds one GUI text and one GUI texture out of plain records whose
 * members start with ready values. Each record lists its stored fields once, in a template that
 * the data writer and the type tree builder both walk, so the bytes and their description cannot
 * differ in order. A caller changes members of the records and passes them on with a seed, which
 * decides the byte order and whether type trees are written. References become fixed path IDs
 * before the objects are added, and the file is written last.
 */
#pragma once
// GUI texts and GUI textures as the data writer stores them, written from records of their own (so
// the stored layout is checked independently of the engine's transfer): the file tests' inputs.
#include <cstdint>
#include <string>

#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Text/Fuzz/FontSeeds.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace GUIElementSeeds
{
// A named array, because a string literal cannot be a template argument and Reference takes the
// type name as one.
inline constexpr char kGameObjectReference[] = "PPtr<GameObject>";

// The behaviour part every element begins with.
struct StoredBehaviour
{
    FontSeeds::Reference<kGameObjectReference> gameObject;
    uint8_t enabled = 1;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled", 0x101);
        // The flag is a single byte, so padding follows it before the element's own fields begin.
        transfer.Align();
    }
};

struct StoredGUIText
{
    StoredBehaviour behaviour;
    std::string text = "Zw\xC3\xB6lf <b>x</b>"; // 13 bytes: the alignment after the text matters
    int16_t anchor = 4;
    int16_t alignment = 2;
    Vector2f pixelOffset = Vector2f(3.5f, -7.25f);
    float lineSpacing = 1.5f;
    float tabSize = 6.0f;
    FontSeeds::Reference<FontSeeds::kFontReference> font;
    FontSeeds::Reference<FontSeeds::kMaterialReference> material;
    int32_t fontSize = 24;
    int32_t fontStyle = 3;
    ColorRGBA32 color = ColorRGBA32(10, 20, 30, 40);
    bool pixelCorrect = false;
    bool richText = false;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        behaviour.Fields(transfer);
        transfer.Transfer(text, "m_Text");
        // The text may have any length; without this padding the fields after it would start at an
        // offset that depends on it.
        transfer.Align();
        transfer.Transfer(anchor, "m_Anchor");
        transfer.Transfer(alignment, "m_Alignment");
        transfer.Transfer(pixelOffset, "m_PixelOffset");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(tabSize, "m_TabSize");
        transfer.Transfer(font, "m_Font");
        transfer.Transfer(material, "m_Material");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(fontStyle, "m_FontStyle");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(pixelCorrect, "m_PixelCorrect");
        transfer.Transfer(richText, "m_RichText");
        transfer.Align();
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        // The type tree needs a root node around the fields. The data writer stores no such node,
        // so its overload goes straight to Fields.
        transfer.BeginTransfer("Base", "GUIText", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

struct StoredGUITexture
{
    StoredBehaviour behaviour;
    FontSeeds::Reference<FontSeeds::kTextureReference> texture;
    ColorRGBAf color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    Rectf pixelInset = Rectf(-16.0f, -8.5f, 32.0f, 17.0f);
    // Four different values, so that two borders swapped in reading would show.
    int32_t leftBorder = 1;
    int32_t rightBorder = 2;
    int32_t topBorder = 3;
    int32_t bottomBorder = 4;

    template<class TransferFunction>
    void Fields(TransferFunction& transfer)
    {
        behaviour.Fields(transfer);
        transfer.Transfer(texture, "m_Texture");
        transfer.Transfer(color, "m_Color");
        transfer.Transfer(pixelInset, "m_PixelInset");
        transfer.Transfer(leftBorder, "m_LeftBorder");
        transfer.Transfer(rightBorder, "m_RightBorder");
        transfer.Transfer(topBorder, "m_TopBorder");
        transfer.Transfer(bottomBorder, "m_BottomBorder");
    }
    void TransferEntry(DirectWriter& transfer) { Fields(transfer); }
    void TransferEntry(TypeTreeBuilder& transfer)
    {
        transfer.BeginTransfer("Base", "GUITexture", this, 0);
        Fields(transfer);
        transfer.EndTransfer();
    }
};

// A GUI text at path ID 1 and a GUI texture at path ID 2 (their font, material and texture, when
// given instance IDs, mapped to path IDs 3, 4 and 5); a texture object given is stored at 5.
inline bool WriteGUIElements(const std::string& path, const FontSeeds::Seed& seed, StoredGUIText& text,
                             StoredGUITexture& texture, Texture2D* storedTexture = nullptr)
{
    SerializedFileWriterOptions options;
    options.bigEndian = seed.bigEndian;
    options.typeTrees = seed.typeTrees;
    SerializedFileWriter writer(options);
    // An instance ID of 0 stands for no reference and is left unmapped.
    if (text.font.instanceID != 0)
        writer.MapReference(text.font.instanceID, 0, 3);
    if (text.material.instanceID != 0)
        writer.MapReference(text.material.instanceID, 0, 4);
    if (texture.texture.instanceID != 0)
        writer.MapReference(texture.texture.instanceID, 0, 5);
    if (storedTexture != nullptr)
    {
        // Maps the object's own ID to the path ID it is stored under, even when the GUI texture
        // record refers to nothing.
        writer.MapReference(storedTexture->GetInstanceID(), 0, 5);
        if (!writer.AddObject(5, ClassID_Texture2D, *storedTexture))
            return false;
    }
    // The chain stops at the first failure, so no file is written unless both elements were added.
    return writer.AddObject(1, 132, text) && writer.AddObject(2, 131, texture) && writer.WriteToFile(path);
}
} // namespace GUIElementSeeds
