/*
 * Turns the text and its style fields into a cached glyph mesh, then either measures it in window
 * pixels (GetScreenRect) or draws it over a camera (RenderGUIElement). Both go through GetLayout,
 * which first settles a font and a material, the default font supplying what is absent.
 * m_PixelCorrect picks the placement: whole pixels at unit scale, or viewport units scaled by the
 * transform. The placement arithmetic is written out in both methods, so a change to one usually
 * needs the same change in the other. Drawing may briefly swap the texture of a shared material.
 */
#include "Runtime/GUIElements/GUIText.h"

#include <cmath>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/SavedDeviceMatrices.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/UTF16String.h"

KAVRA_IMPLEMENT_SERIALIZE(GUIText)

namespace
{
// Whether the built-in font was found without its material (reported once; no fallback then).
bool s_DefaultMaterialMissing = false;

float Round(float v)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
    // -3.
    return std::floor(v + 0.5f);
}

Transform* TransformOf(Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

Material* MaterialOf(const Font& font)
{
    const int32_t id = font.GetMaterial().GetInstanceID();
    return id != 0 ? dynamic_cast<Material*>(Object::IDToPointer(id)) : nullptr;
}

// The texture a material draws with: its stored one, else (made in code) its runtime sheet's.
Object* ShownMainTexture(Material& material, FastPropertyName name)
{
    if (Object* stored = material.GetTexture(name))
        return stored;
    const ShaderLang::PropertySheet* sheet = material.GetRuntimeSheet();
    const ShaderLang::TexEnv* slot = sheet != nullptr ? sheet->FindTexEnv(name.index) : nullptr;
    // Every texture a sheet shows is a Texture.
    return slot != nullptr && slot->GetOwnerTexture() != nullptr ? static_cast<Texture*>(slot->GetOwnerTexture()) : nullptr;
}

Matrix4x4f Translation(float x, float y)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, 0.0f));
    return m;
}

Matrix4x4f Mul(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

Matrix4x4f Scale(float x, float y)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, 1.0f));
    return m;
}
} // namespace

void GUIText::Reset()
{
    Super::Reset();
    // Only layout fields are set here; text, colour, font and material are left alone.
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0, 0);
}

Font* GUIText::GetFont() const
{
    const int32_t id = m_Font.GetInstanceID();
    // An ID that does not resolve to a Font is treated like an unset one.
    if (Font* font = id != 0 ? dynamic_cast<Font*>(Object::IDToPointer(id)) : nullptr)
        return font;
    return GetDefaultTextFont();
}

// Font and material are settled separately. The material is the text's own, else its font's, else
// the default font's; a text with a material but no font keeps that material and takes the default
// font. On false both are null.
bool GUIText::GetFontAndMaterial(Font*& font, Material*& material)
{
    font = m_Font.GetInstanceID() != 0 ? dynamic_cast<Font*>(Object::IDToPointer(m_Font.GetInstanceID())) : nullptr;
    material = m_Material.GetInstanceID() != 0
                   ? dynamic_cast<Material*>(Object::IDToPointer(m_Material.GetInstanceID()))
                   : nullptr;
    if (font != nullptr && material == nullptr)
        material = MaterialOf(*font);
    if (font != nullptr && material != nullptr)
        return true;

    Font* fallback = GetDefaultTextFont();
    if (fallback == nullptr)
    {
        LogString("Couldn't load default font!");
        font = nullptr;
        material = nullptr;
        return false;
    }
    // Needed even when only the font is absent: without a default material the call fails although
    // the text has one of its own.
    Material* fallbackMaterial = MaterialOf(*fallback);
    if (fallbackMaterial == nullptr)
    {
        if (!s_DefaultMaterialMissing)
            LogString("Couldn't load default font material!");
        s_DefaultMaterialMissing = true;
        font = nullptr;
        material = nullptr;
        return false;
    }
    if (font == nullptr)
        font = fallback;
    if (material == nullptr)
        material = fallbackMaterial;
    return true;
}

Material* GUIText::GetMaterial()
{
    Font* font = nullptr;
    Material* material = nullptr;
    // The result can be ignored, since a failure leaves the material null.
    GetFontAndMaterial(font, material);
    return material;
}

GeneratedTextMesh* GUIText::GetLayout(Font*& font, Material*& material)
{
    // Empty text returns before font and material are written, so callers set both to null first.
    // The mesh comes from the cache, and the callers here do not free it.
    if (m_Text.empty() || !GetFontAndMaterial(font, material))
        return nullptr;
    const UTF16String text(m_Text.c_str());
    return GeneratedTextMeshCache::Get(text, font, m_Anchor, m_Alignment, 0.0f, m_TabSize, m_LineSpacing, m_RichText,
                                       m_PixelCorrect, m_Color, m_FontSize, m_FontStyle);
}

// The camera's rectangle is not used: positions are scaled by the window size, the same space
// GUILayer::HitTest converts its point to.
Rectf GUIText::GetScreenRect(const Rectf&)
{
    Font* font = nullptr;
    Material* material = nullptr;
    GeneratedTextMesh* entry = GetLayout(font, material);
    if (entry == nullptr)
        return Rectf(0, 0, 0, 0);
    const float w = entry->textRect.width, h = entry->textRect.height;
    Vector2f offset = entry->GetTextOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    if (m_PixelCorrect)
        offset = Vector2f(Round(offset.x), Round(offset.y));
    const RenderManager* manager = GetRenderManagerPtr();
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf(0, 0, 0, 0);
    const float W = window.width, H = window.height;
    Transform* transform = TransformOf(*this);
    const Vector3f pos = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    Rectf r;
    if (m_PixelCorrect)
    {
        // With W 800, pos.x 0.5 and an offset of 3 this gives 403.
        const float x = std::floor(W * pos.x + m_PixelOffset.x + 0.5f);
        const float y = std::floor(H * pos.y + m_PixelOffset.y + 0.5f);
        // The text runs down from its anchor while y grows upward, hence the negative height,
        // which is turned round below.
        r = Rectf(x + offset.x, y + offset.y, w, -h);
    }
    else
    {
        const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
        // RenderGUIElement uses the same two factors; they must stay equal or the measured
        // rectangle leaves the drawn text. The y factor is negative to flip the layout's downward
        // y.
        const float sx = font->GetPixelScale() * 0.05f * scale.x;
        const float sy = font->GetPixelScale() * -0.05f * scale.y;
        r = Rectf((offset.x * sx + pos.x) * W, (-offset.y * sy + pos.y) * H, w * sx * W, h * sy * H);
    }
    if (r.height < 0.0f)
    {
        // For example y 300 with height -20 becomes y 280 with height 20. The hit test could not
        // match a negative height.
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    Font* font = nullptr;
    Material* material = nullptr;
    GeneratedTextMesh* entry = GetLayout(font, material);
    if (entry == nullptr)
        return;
    SavedDeviceMatrices saved;
    GfxDevice& device = GetGfxDevice();
    const float w = entry->textRect.width, h = entry->textRect.height;
    Vector2f offset = entry->GetTextOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    if (m_PixelCorrect)
        offset = Vector2f(Round(offset.x), Round(offset.y));
    // The layout shifted the lines for their alignment; the anchor alone places the block.
    if (entry->alignment == kCenter)
        offset.x += m_PixelCorrect ? Round(w / 2.0f) : w / 2.0f;
    else if (entry->alignment == kRight)
        offset.x += w;
    Transform* transform = TransformOf(*this);
    const Vector3f pos = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    Matrix4x4f world;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), true, false);
        // Rounded as in GetScreenRect, but scaled by the camera's size in place of the window's.
        const float px = std::floor(m_PixelOffset.x + pos.x * cameraRect.width + 0.5f);
        const float py = std::floor(pos.y * cameraRect.height + m_PixelOffset.y + 0.5f);
        // Read from right to left: shift by the text offset, flip y, move to the anchor. A vertex
        // (x, y) lands at (px + offset.x + x, py + offset.y - y).
        world = Mul(Mul(Translation(px, py), Scale(1.0f, -1.0f)), Translation(offset.x, -offset.y));
    }
    else
    {
        Matrix4x4f projection;
        // One unit spans the whole viewport, so the transform's position serves directly as a
        // fraction: 0.5, 0.5 is the centre.
        projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(projection);
        const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
        const float sx = font->GetPixelScale() * 0.05f * scale.x;
        const float sy = font->GetPixelScale() * -0.05f * scale.y;
        // The scale applies first, so the offset is multiplied by it by hand: x becomes (x +
        // offset.x) * sx + pos.x.
        world = Mul(Translation(offset.x * sx + pos.x, pos.y - offset.y * sy), Scale(sx, sy));
    }
    device.SetWorldMatrix(world);
    // A font without a material of its own borrows the default font's, whose texture holds the
    // default font's glyphs: the layout's texture coordinates are into this font's texture, so the
    // borrowed material draws with it for this element and gets its own back afterwards.
    static const FastPropertyName kMainTex("_MainTex");
    Font* const fallback = GetDefaultTextFont();
    // The material comparison leaves out a text that has a different material of its own, whose
    // texture must not be replaced.
    const bool borrowed = fallback != nullptr && font != fallback && MaterialOf(*font) == nullptr &&
                          material == MaterialOf(*fallback) && font->GetTexture().Get() != nullptr;
    // Read before the swap below, which overwrites it.
    Object* const ownTexture = borrowed ? ShownMainTexture(*material, kMainTex) : nullptr;
    if (borrowed)
        material->SetTexture(kMainTex, font->GetTexture().Get());
    Shader* shader = material->GetShader();
    const uint32_t subShader = shader != nullptr ? (uint32_t)shader->GetActiveSubShaderIndex() : 0u;
    const int32_t passes = material->GetPassCount();
    for (int32_t pass = 0; pass < passes; ++pass)
        if (const VertexChannelBindings* channels = material->SetPass((uint32_t)pass, subShader))
            entry->Render(*channels);
    // Other texts can use this same material and would show the wrong glyphs if it kept this
    // font's texture. No return may be added between the swap and this line.
    if (borrowed)
        material->SetTexture(kMainTex, ownTexture);
}
