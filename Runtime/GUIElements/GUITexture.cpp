/*
 * Draws a texture as a nine-slice rectangle placed by the element's transform and pixel inset.
 * Loading, SetTexture and SetColor rebuild a property sheet that this element holds and releases,
 * while the material behind it is shared. RenderGUIElement compares the cached size and mip shift
 * with the texture's present ones and rebuilds the sheet on a difference. It then sets pixel
 * matrices and passes the screen rectangle to DrawGeometry, which writes one chunk of vertices and
 * draws it with the shader's passes. Borders and colour are read at draw time, so they need no
 * rebuild.
 */
#include "Runtime/GUIElements/GUITexture.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/SavedDeviceMatrices.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"

KAVRA_IMPLEMENT_SERIALIZE(GUITexture)

namespace
{
bool IsTextureSidePowerOfTwo(int v)
{
    // A power of two has a single bit set, which v & (v - 1) clears: 64 & 63 is 0, but 96 & 95 is
    // 64. The first test rejects 0, which would pass the second.
    return v > 0 && (v & (v - 1)) == 0;
}

int MipShiftOf(const Texture& texture)
{
    return texture.IsMipmapped() ? Texture::GetMasterTextureLimit() : 0;
}

uint8_t ChannelToByte(float c)
{
    // NaN is replaced first because clamp would let it through, and converting it to an integer is
    // undefined. Adding 0.5 rounds to nearest: 0.5 becomes 128.
    return (uint8_t)(std::clamp(std::isnan(c) ? 0.0f : c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

Transform* GUITextureTransformOf(Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}
} // namespace

GUITexture::GUITexture(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode)
{
    m_CachedMipShift = Texture::GetMasterTextureLimit();
}

GUITexture::~GUITexture()
{
    ReleaseSheet();
}

void GUITexture::CleanupClass()
{
    ReleaseGUITextureMaterial();
}

void GUITexture::ReleaseSheet()
{
    if (m_Sheet != nullptr)
        m_Sheet->Release();
    m_Sheet = nullptr;
}

void GUITexture::Reset()
{
    Super::Reset();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    // The texture reference, the sheet and the cached size are left as they are.
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0, 0, 0, 0);
}

void GUITexture::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    UpdatePropertySheet();
}

Texture* GUITexture::GetTexture() const
{
    const int32_t id = m_Texture.GetInstanceID();
    // The cast also gives null when the ID now belongs to an object that is not a texture.
    return id != 0 ? dynamic_cast<Texture*>(Object::IDToPointer(id)) : nullptr;
}

void GUITexture::CacheTextureSize(Texture* texture)
{
    if (texture != nullptr)
    {
        m_CachedWidth = texture->GetImageWidth();
        m_CachedHeight = texture->GetImageHeight();
        m_CachedMipShift = MipShiftOf(*texture);
    }
    else
        m_CachedMipShift = Texture::GetMasterTextureLimit();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
    // Must come before UpdatePropertySheet, which tests the cached size and not the texture's own.
    CacheTextureSize(texture);
    UpdatePropertySheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    UpdatePropertySheet();
}

void GUITexture::GetBorders(int32_t& left, int32_t& right, int32_t& top, int32_t& bottom) const
{
    left = m_LeftBorder;
    right = m_RightBorder;
    top = m_TopBorder;
    bottom = m_BottomBorder;
}

void GUITexture::SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::UpdatePropertySheet()
{
    Material* material = GetGUITextureMaterial();
    Texture* texture = GetTexture();
    if (material == nullptr || texture == nullptr)
        return;
    Shader* shader = material->GetShader();
    ShaderLang::PropertySheet* sheet = shader != nullptr ? shader->CreatePropertySheet() : nullptr;
    if (sheet == nullptr)
        return;
    // The old sheet is given up once its replacement exists, so each early return above leaves the
    // previous one in place.
    ReleaseSheet();
    m_Sheet = sheet;
    static const FastPropertyName s_MainTex("_MainTex");
    m_Sheet->SetTexture(s_MainTex.index, texture);
    ShaderLang::TexEnv* slot = m_Sheet->FindTexEnv(s_MainTex.index);
    if (slot == nullptr)
        return;
    // For a 2D texture with a side such as 100, where the device refuses such sizes, the slot is
    // redirected to a padded copy and the UV scale is set to go with it. This has to follow
    // SetTexture, which fills the slot that is being redirected.
    if ((!IsTextureSidePowerOfTwo(m_CachedWidth) || !IsTextureSidePowerOfTwo(m_CachedHeight)) &&
        texture->GetTextureDimension() == kTexDimension2D && !IsNPOTTextureAllowed(texture->IsMipmapped()))
    {
        float sx, sy;
        GetGUITextureScale(*texture, sx, sy);
        BindGUITexturePaddedCopy(slot, *texture);
        m_Sheet->SetTextureScale(s_MainTex.index, sx, sy);
    }
    else
        m_Sheet->SetTextureScale(s_MainTex.index, 1.0f, 1.0f);
    m_Sheet->SetTextureOffset(s_MainTex.index, 0.0f, 0.0f);
}

Rectf GUITexture::GetScreenRect(const Rectf& r)
{
    Transform* transform = GUITextureTransformOf(*this);
    const Vector3f pos = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    // The position is the rectangle's centre in viewport units, and the inset is added in pixels.
    // At x 0.5 with scale 0.5 and a camera 800 wide, the left edge is 200 and the width 400; with
    // scale 0 and an inset of x -64, width 128, they are 336 and 128.
    return Rectf((pos.x - scale.x * 0.5f) * r.width + m_PixelInset.x,
                 (pos.y - scale.y * 0.5f) * r.height + m_PixelInset.y, scale.x * r.width + m_PixelInset.width,
                 scale.y * r.height + m_PixelInset.height);
}

void GUITexture::RenderGUIElement(const Rectf& r)
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    const int mipShift = MipShiftOf(*texture);
    // The mip shift is compared too, so a changed master texture limit rebuilds the sheet of a
    // mipmapped texture whose size stayed the same.
    if (texture->GetImageWidth() != m_CachedWidth || texture->GetImageHeight() != m_CachedHeight ||
        mipShift != m_CachedMipShift || m_Sheet == nullptr)
    {
        m_CachedWidth = texture->GetImageWidth();
        m_CachedHeight = texture->GetImageHeight();
        m_CachedMipShift = mipShift;
        UpdatePropertySheet();
    }
    // Has to be constructed before the matrices are changed below, and lives until the draw is
    // done.
    SavedDeviceMatrices saved;
    LoadPixelMatrix(Rectf(0, 0, r.width, r.height), true, false);
    Matrix4x4f identity;
    identity.SetIdentity();
    GetGfxDevice().SetWorldMatrix(identity);
    DrawGeometry(GetScreenRect(r));
}

void GUITexture::DrawGeometry(const Rectf& rect)
{
    Texture* texture = GetTexture();
    Material* material = GetGUITextureMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (texture == nullptr || shader == nullptr || m_Sheet == nullptr)
        return;
    const float tw = (float)texture->GetImageWidth(), th = (float)texture->GetImageHeight();
    const float itw = tw > 0.0f ? 1.0f / tw : 0.0f, ith = th > 0.0f ? 1.0f / th : 0.0f;
    // Both edges are rounded, not the width, so rectangles that share an edge still meet. An x of
    // 10.5 with width 20.25 gives edges 11 and 31.
    const float x0 = std::floor(rect.x + 0.5f), x1 = std::floor(rect.x + rect.width + 0.5f);
    const float y0 = std::floor(rect.y + 0.5f), y1 = std::floor(rect.y + rect.height + 0.5f);
    const float l = (float)m_LeftBorder, rt = (float)m_RightBorder, t = (float)m_TopBorder, b = (float)m_BottomBorder;
    // Borders are in texture pixels and keep that size on screen, while the middle column
    // stretches. A texture 64 wide with borders of 16 has its cuts at 0, 0.25, 0.75 and 1. The
    // rows run upwards, so the bottom border comes first.
    const float xs[4] = {x0, x0 + l, x1 - rt, x1};
    const float ss[4] = {0.0f, l * itw, 1.0f - rt * itw, 1.0f};
    const float ys[4] = {y0, y0 + b, y1 - t, y1};
    const float ts[4] = {0.0f, b * ith, 1.0f - t * ith, 1.0f};
    const ColorRGBA32 color(ChannelToByte(m_Color.r), ChannelToByte(m_Color.g), ChannelToByte(m_Color.b),
                            ChannelToByte(m_Color.a));
    if (!WriteGUINineSliceChunk(xs, ss, ys, ts, GUIVertexColor(color)))
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    const int32_t subShader = shader->GetActiveSubShaderIndex();
    const int32_t passes = shader->GetPassCount();
    // The chunk is written once and drawn again for each pass; a pass that yields no channel
    // bindings is skipped.
    for (int32_t pass = 0; pass < passes; ++pass)
        if (const VertexChannelBindings* channels = shader->ApplyPass(subShader, pass, 0, m_Sheet))
            vbo.DrawChunk(*channels);
}
