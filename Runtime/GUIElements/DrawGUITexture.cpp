/*
 * Draws a texture into a screen rectangle, either as one quad or as a nine-slice grid whose
 * borders keep their size. The full DrawGUITexture overload writes vertices and indices into the
 * device's shared dynamic buffer, places the texture in the given or the built-in material, and
 * draws the chunk once per usable pass; the shorter overloads only fill in defaults. The scale and
 * padded-copy helpers are shared with SetGUITextureProperty, which prepares a property sheet
 * instead of a material. The built-in material and its shader are cached in file-level pointers
 * until they are released.
 */
#include "Runtime/GUIElements/DrawGUITexture.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr uint32_t kGUIChannels =
    (1u << kVertexChannelVertex) | (1u << kVertexChannelColor) | (1u << kVertexChannelTexCoord0);

// Written directly into the memory reserved with kGUIChannels, so the fields must match those
// channels: 12 bytes of position, 4 of colour and 8 of texture coordinates.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "GUI vertices are 24 bytes");

// Vertices are numbered row * 4 + column. Each of the nine cells, with first corner i, uses i,
// i+4, i+1 and i+1, i+4, i+5, which makes 9 * 6 = 54 indices.
const uint16_t kNineSliceIndices[54] = {0,  4,  1,  1,  4,  5,  1,  5,  2,  2,  5,  6,  2,  6,  3,  3,  6,  7,
                                        4,  8,  5,  5,  8,  9,  5,  9,  6,  6,  9,  10, 6,  10, 7,  7,  10, 11,
                                        8,  12, 9,  9,  12, 13, 9,  13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15};
const uint16_t kQuadIndices[6] = {0, 2, 1, 1, 2, 3};

Material* s_Material = nullptr;
Shader* s_Shader = nullptr;

bool IsPowerOfTwo(int v)
{
    // Clearing the lowest set bit leaves 0 only for a power of two: 64 & 63 is 0, but 96 & 95 is
    // 64. Zero and negative sizes are refused first.
    return v > 0 && (v & (v - 1)) == 0;
}

float Snap(float v)
{
    // Halves go upwards on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2.
    return std::floor(v + 0.5f);
}

const FastPropertyName& MainTexName()
{
    // A local static builds the name on first use instead of during static initialisation.
    static const FastPropertyName s_Name("_MainTex");
    return s_Name;
}

// Expects the chunk to be committed already. The same geometry is drawn again for each pass, and a
// pass for which SetPass returns null is skipped.
void DrawChunkWithMaterial(Material& material)
{
    Shader* shader = material.GetShader();
    const uint32_t subShader = shader != nullptr ? (uint32_t)shader->GetActiveSubShaderIndex() : 0u;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    const int32_t passes = material.GetPassCount();
    for (int32_t pass = 0; pass < passes; ++pass)
        if (const VertexChannelBindings* channels = material.SetPass((uint32_t)pass, subShader))
            vbo.DrawChunk(*channels);
}
} // namespace

ColorRGBA32 GUIVertexColor(const ColorRGBA32& c)
{
    // The swap happens in the vertex data, so callers pass ordinary RGBA and must convert it just
    // once; a second call would undo the first.
    return GetGraphicsCaps().swapVertexColorRedBlue ? ColorRGBA32(c.b, c.g, c.r, c.a) : c;
}

Material* GetGUITextureMaterial()
{
    if (s_Material != nullptr)
        return s_Material;
    if (s_Shader == nullptr)
        s_Shader = dynamic_cast<Shader*>(GetBuiltinResourceManager().GetResource(ClassID_Shader, "Internal-GUITexture.shader"));
    // A failed lookup is not remembered, so the next call tries again.
    if (s_Shader == nullptr)
        return nullptr;
    s_Material = Material::CreateMaterial(*s_Shader, 13);
    return s_Material;
}

void ReleaseGUITextureMaterial()
{
    // Only the cached pointers are dropped, nothing is destroyed here. The next
    // GetGUITextureMaterial call looks up the shader and creates a material anew.
    s_Material = nullptr;
    s_Shader = nullptr;
}

// Yields the factor that maps 0..1 onto the part of the device texture holding the image. A 100x60
// image inside a 128x64 device texture multiplies the scales by 0.78125 and 0.9375.
void GetGUITextureScale(Texture& texture, float& scaleX, float& scaleY)
{
    scaleX = texture.GetUVScaleX();
    scaleY = texture.GetUVScaleY();
    const int width = texture.GetImageWidth(), height = texture.GetImageHeight();
    const bool mipmapped = texture.IsMipmapped();
    // A texture the device cannot take at its size was padded to a power of two: its texels fill
    // only part of the device texture.
    if (texture.GetTextureDimension() == kTexDimension2D && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) &&
        !IsNPOTTextureAllowed(mipmapped))
    {
        // Both sizes are shifted by the same limit so that the ratio is taken between the reduced
        // levels.
        const int s = mipmapped ? Texture::GetMasterTextureLimit() : 0;
        const int deviceWidth = texture.GetGLWidth() >> s, deviceHeight = texture.GetGLHeight() >> s;
        // A device size of 0, possible after the shift, leaves the scale as it was instead of
        // dividing by zero.
        if (deviceWidth != 0)
            scaleX *= (float)(width >> s) / (float)deviceWidth;
        if (deviceHeight != 0)
            scaleY *= (float)(height >> s) / (float)deviceHeight;
    }
}

// Swaps only the texture ID and keeps the slot's scale and offset target, so it has to run after
// the texture was assigned to the slot. An ID of 0 or one that is already bound changes nothing.
void BindGUITexturePaddedCopy(ShaderLang::TexEnv* slot, Texture& texture)
{
    if (slot == nullptr)
        return;
    const TextureID padded = texture.GetPaddedTextureID();
    if (padded != 0 && padded != slot->GetTextureID())
        slot->SetTexture(padded, texture.GetTextureDimension(), &texture, slot->GetScaleOffsetTarget());
}

void SetGUITextureProperty(ShaderLang::PropertySheet& sheet, Texture& texture)
{
    float sx, sy;
    GetGUITextureScale(texture, sx, sy);
    BindGUITexturePaddedCopy(sheet.SetTextureWithPlacement(MainTexName().index, &texture, sx, sy, 0.0f, 0.0f), texture);
}

// Each array lists four grid lines, and ss and ts must pair with xs and ys index by index. On
// false nothing was committed, so the caller must not draw.
bool WriteGUINineSliceChunk(const float xs[4], const float ss[4], const float ys[4], const float ts[4],
                            const ColorRGBA32& vertexColor)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    if (!vbo.ReserveChunk(kGUIChannels, 16, 54, kDrawIndexedTriangles, &vertexMemory, &indexMemory) ||
        vertexMemory == nullptr || indexMemory == nullptr)
        return false;
    GUIVertex* v = static_cast<GUIVertex*>(vertexMemory);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            *v++ = GUIVertex{xs[column], ys[row], 0.0f, vertexColor, ss[column], ts[row]};
    memcpy(indexMemory, kNineSliceIndices, sizeof(kNineSliceIndices));
    vbo.CommitChunk(16, 54);
    return true;
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, const ColorRGBA32& color, Material* material)
{
    Material* shared = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    const ColorRGBA32 vertexColor = GUIVertexColor(color);
    const float tw = (float)texture->GetImageWidth(), th = (float)texture->GetImageHeight();
    // The edges are snapped, not the size, so rectangles that share an edge meet without a gap;
    // the drawn width may differ from the requested one by a pixel.
    const float x0 = Snap(screenRect.x), x1 = Snap(screenRect.x + screenRect.width);
    const float y0 = Snap(screenRect.y), y1 = Snap(screenRect.y + screenRect.height);
    const float s0 = sourceRect.x, s1 = sourceRect.x + sourceRect.width;
    const float t0 = sourceRect.y, t1 = sourceRect.y + sourceRect.height;

    if (leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0)
    {
        const float l = (float)leftBorder, r = (float)rightBorder, t = (float)topBorder, b = (float)bottomBorder;
        // A texture without texels has no borders to keep.
        const float itw = tw > 0.0f ? 1.0f / tw : 0.0f, ith = th > 0.0f ? 1.0f / th : 0.0f;
        // With x 10, width 100, borders of 8 and a 64-texel texture over the full source, the
        // columns lie at 10, 18, 102 and 110 and sample 0, 0.125, 0.875 and 1.
        const float xs[4] = {x0, x0 + l, x1 - r, x1};
        const float ss[4] = {s0, s0 + l * itw, s1 - r * itw, s1};
        // The rows start at y1 because t runs against screen y: t0 belongs to the bottom edge, so
        // the bottom border comes first in both arrays.
        const float ys[4] = {y1, y1 - b, y0 + t, y0};
        const float ts[4] = {t0, t0 + b * ith, t1 - t * ith, t1};
        if (!WriteGUINineSliceChunk(xs, ss, ys, ts, vertexColor))
            return;
    }
    else
    {
        DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
        void* vertexMemory = nullptr;
        void* indexMemory = nullptr;
        if (!vbo.ReserveChunk(kGUIChannels, 4, 6, kDrawIndexedTriangles, &vertexMemory, &indexMemory) ||
            vertexMemory == nullptr || indexMemory == nullptr)
            return;
        GUIVertex* v = static_cast<GUIVertex*>(vertexMemory);
        // The quad follows the same order as the grid, with the y1 edge and t0 first, so both
        // paths show the texture the same way up.
        v[0] = GUIVertex{x0, y1, 0.0f, vertexColor, s0, t0};
        v[1] = GUIVertex{x1, y1, 0.0f, vertexColor, s1, t0};
        v[2] = GUIVertex{x0, y0, 0.0f, vertexColor, s0, t1};
        v[3] = GUIVertex{x1, y0, 0.0f, vertexColor, s1, t1};
        memcpy(indexMemory, kQuadIndices, sizeof(kQuadIndices));
        vbo.CommitChunk(4, 6);
    }

    // The caller's material wins; the built-in one is only a fallback and may be null if its
    // shader was not found.
    Material* use = material != nullptr ? material : shared;
    if (use == nullptr)
        return;
    // The runtime sheet is built before the texture is set, since the padded copy is later bound
    // through that sheet.
    if (!use->HasRuntimeSheet())
        use->BuildProperties();
    float sx, sy;
    GetGUITextureScale(*texture, sx, sy);
    // These writes stay in the material after the draw, so a material passed in keeps this texture
    // and placement.
    use->SetTexture(MainTexName(), texture);
    use->SetTextureScale(MainTexName(), Vector2f(sx, sy));
    use->SetTextureOffset(MainTexName(), Vector2f(0.0f, 0.0f));
    if (const ShaderLang::PropertySheet* sheet = use->GetRuntimeSheet())
        BindGUITexturePaddedCopy(sheet->FindTexEnv(MainTexName().index), *texture);
    DrawChunkWithMaterial(*use);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, const ColorRGBA32& color, Material* material)
{
    // The unit rectangle selects the whole texture.
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder,
                   bottomBorder, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, color, material);
}
