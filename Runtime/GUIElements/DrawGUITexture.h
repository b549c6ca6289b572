#pragma once
// Textures drawn as flat rectangles in the current device matrices: the immediate-mode GUI's
// backgrounds, Graphics.DrawTexture, the software cursor and the GUITexture element. One shared
// material (the built-in "Internal-GUITexture.shader") and one vertex layout (position, colour,
// texture coordinate 0; 24 bytes) serve them all.
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Rectf.h"

class Texture;
class Material;
namespace ShaderLang
{
class PropertySheet;
class TexEnv;
}

// The rectangle is snapped to whole pixels; its last row (y + height) shows the source rectangle's
// bottom, so with the GUI's matrices (y growing downward) the texture is upright. Borders (in texels of the whole texture) keep the
// corners unstretched (nine slices). The tint goes to the vertices (128 is neutral for the built-in
// shader). The material is the shared one when null. A null texture is reported; nothing is drawn.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, const ColorRGBA32& color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, const ColorRGBA32& color, Material* material = nullptr);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color, Material* material = nullptr);

// The shared material, made on first use from the built-in shader (hide flags 13); null while that
// shader is missing.
Material* GetGUITextureMaterial();
// Forgets the shared material and its shader (class clean-up; a later use makes them again).
void ReleaseGUITextureMaterial();

// Binds the texture to "_MainTex" of the sheet, with the UV scale that maps a padded device texture
// back to the texture's own texels.
void SetGUITextureProperty(ShaderLang::PropertySheet& sheet, Texture& texture);
// The "_MainTex" scale for the texture: its own UV scale, corrected for padding to a power of two.
void GetGUITextureScale(Texture& texture, float& scaleX, float& scaleY);
// A texture the device could not take at its size has a padded copy beside its scaled one; the
// padding scale above is for that copy, so the slot shows it (nothing changes without one).
void BindGUITexturePaddedCopy(ShaderLang::TexEnv* slot, Texture& texture);

// The vertex colour of a tint in the device's byte order.
ColorRGBA32 GUIVertexColor(const ColorRGBA32& color);
// Writes a 4 x 4 nine-slice grid (columns xs/ss, rows ys/ts in vertex order) and its 54 indices into
// the device's dynamic buffer and commits it; false when no chunk could be had.
bool WriteGUINineSliceChunk(const float xs[4], const float ss[4], const float ys[4], const float ts[4],
                            const ColorRGBA32& vertexColor);
