#pragma once
// A material's saved property values: textures with their placement, floats and colours by name.
// Kept in memory here; the material's stored form reads and writes these maps. The exchanges with a
// runtime property sheet fill a shader's defaults with saved values and save what a shader declares.
#include <cstdint>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"

struct KavraTexEnv
{
    int32_t m_Texture = 0; // instance ID of the texture, 0 for none
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
};

class KavraPropertySheet
{
public:
    typedef ShaderLang::ShaderMap<FastPropertyName, KavraTexEnv> TexEnvMap;
    typedef ShaderLang::ShaderMap<FastPropertyName, float> FloatMap;
    typedef ShaderLang::ShaderMap<FastPropertyName, ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    // Takes every float, colour and texture of source whose name this sheet lacks.
    void AddMissingFrom(const KavraPropertySheet& source);
    // Saves the runtime sheet's floats, vectors (not the textures' "_ST" and "_TexelSize") and
    // texture slots (placement only, no texture) under names this sheet lacks; true when any was added.
    bool AddDeclaredProperties(const ShaderLang::PropertySheet& runtime);
    // The saved values of every property the runtime sheet has; colour properties go from sRGB to
    // linear when the player renders in linear space. Saved names the runtime sheet lacks are ignored.
    void ApplyTo(ShaderLang::PropertySheet& runtime) const;
};
