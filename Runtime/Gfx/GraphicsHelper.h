#pragma once
// Small operations between engine code and the current device: the clear, and the fixed-function
// state whose values may be shader property references. When the device records a command list
// the references go to it unevaluated (it patches them at each call); otherwise they are
// evaluated through the sheet here.
#include <cstdint>

#include "Runtime/Gfx/ShaderValueRef.h"

struct DeviceBlendState;
namespace ShaderLang
{
class PropertySheet;
}

namespace GraphicsHelper
{
void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil);
void SetFog(int32_t mode, const ShaderLang::ValueRef& start, const ShaderLang::ValueRef& end,
            const ShaderLang::ValueRef& density, const ShaderLang::VectorRef& color,
            const ShaderLang::PropertySheet* sheet);
void SetMaterial(const ShaderLang::VectorRef& ambient, const ShaderLang::VectorRef& diffuse,
                 const ShaderLang::VectorRef& specular, const ShaderLang::VectorRef& emissive,
                 const ShaderLang::ValueRef& shininess, const ShaderLang::PropertySheet* sheet);
void SetColor(const ShaderLang::VectorRef& color, const ShaderLang::PropertySheet* sheet);
void SetBlendState(const DeviceBlendState* state, const ShaderLang::ValueRef& alphaRef,
                   const ShaderLang::PropertySheet* sheet);
} // namespace GraphicsHelper
