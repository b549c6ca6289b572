#pragma once
// The screen-space element that shows a texture: the transform's position and scale give a
// rectangle in viewport units, widened by a pixel inset; borders keep the texture's edges
// unstretched. It draws with the shared GUI texture shader and a property sheet of its own.
#include <cstdint>

#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture.h"

namespace ShaderLang
{
class PropertySheet;
}

class GUITexture : public GUIElement
{
    KAVRA_DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
    KAVRA_DECLARE_SERIALIZE(GUITexture)

public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode);
    ~GUITexture() override;

    // Forgets the shared GUI texture material (engine shutdown).
    static void CleanupClass();

    void Reset() override;
    void PostLoad(int32_t mode) override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;
    // The nine-slice grid over the whole texture in y-up pixels, with every pass of the shared shader.
    void DrawGeometry(const Rectf& screenRect);

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void GetBorders(int32_t& left, int32_t& right, int32_t& top, int32_t& bottom) const;
    void SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom);

    // Rebuilds the sheet from the shared shader's defaults with the texture and its UV scale.
    void UpdatePropertySheet();
    const ShaderLang::PropertySheet* GetPropertySheet() const { return m_Sheet; }

private:
    void ReleaseSheet();
    void CacheTextureSize(Texture* texture);

    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset = Rectf(0, 0, 0, 0);
    ShaderLang::PropertySheet* m_Sheet = nullptr;
    int32_t m_CachedWidth = 0;
    int32_t m_CachedHeight = 0;
    int32_t m_CachedMipShift = 0;
};

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
