#pragma once
// The screen-space element that shows a string: the transform's position places the text's anchor
// in viewport units; with pixel correction the text is drawn in whole pixels at the font's size,
// else scaled by the font's pixel scale and the transform's scale. The layout comes from the text
// mesh cache at every draw and measure, so changing a field needs no rebuild.
#include <cstdint>
#include <string>

#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"

class GeneratedTextMesh;

class GUIText : public GUIElement
{
    KAVRA_DECLARE_OBJECT_CLASS(GUIText, GUIElement)
    KAVRA_DECLARE_SERIALIZE(GUIText)

public:
    GUIText(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

    void Reset() override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    // Uses the render manager's window size, not the camera rectangle.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // Both set or both null: m_Font (else the built-in font) and m_Material (else the font's).
    bool GetFontAndMaterial(Font*& font, Material*& material);
    Font* GetFont() const;
    Material* GetMaterial();
    void SetFont(PPtr<Font> font) { m_Font = font; }
    void SetMaterial(PPtr<Material> material) { m_Material = material; }
    PPtr<Material> GetMaterialReference() const { return m_Material; }
    PPtr<Font> GetFontReference() const { return m_Font; }

    std::string m_Text;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    Vector2f m_PixelOffset = Vector2f(0, 0);
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);

private:
    // The cached layout, or null when there is nothing to show.
    GeneratedTextMesh* GetLayout(Font*& font, Material*& material);

    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
};

template<class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
}
