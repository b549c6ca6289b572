#pragma once
// Draws a texture as a GUI quad in the current device matrices.
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Rectf.h"

class Texture;
class Material;

// The screen rectangle is rounded to whole pixels; a negative height extends the quad downward
// with the texture upright. The tint is the GUI colour (128 in every channel is neutral). Without
// a texture it logs and draws nothing.
void DrawGUITexture(const Rectf& screenRect, const Texture* texture, const ColorRGBA32& color,
                    const Material* material = nullptr);
// The same with the part of the texture to show, in texture coordinates 0...1.
void DrawGUITexture(const Rectf& screenRect, const Texture* texture, const Rectf& sourceRect, const ColorRGBA32& color,
                    const Material* material);
