/*
 * Moves values between a material's saved maps and a shader's runtime sheet. AddDeclaredProperties
 * fills gaps in the saved maps from the runtime values, and ApplyTo writes saved values over the
 * runtime ones; Material::BuildProperties calls them in that order. Saved colours stay
 * unconverted, while the runtime sheet may hold them in linear form.
 */
#include "Runtime/Shaders/KavraPropertySheet.h"

#include <set>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/ShaderLang/TexEnvTexture.h"

namespace
{
FastPropertyName NameOf(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

ShaderLang::TexEnvTexture* ResolveTexture(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return dynamic_cast<ShaderLang::TexEnvTexture*>(Object::IDToPointer(instanceID));
}
} // namespace

void KavraPropertySheet::AddMissingFrom(const KavraPropertySheet& source)
{
    // Inserting a range skips names already present, so this sheet's own values win.
    m_Floats.insert(source.m_Floats.begin(), source.m_Floats.end());
    m_Colors.insert(source.m_Colors.begin(), source.m_Colors.end());
    m_TexEnvs.insert(source.m_TexEnvs.begin(), source.m_TexEnvs.end());
}

bool KavraPropertySheet::AddDeclaredProperties(const ShaderLang::PropertySheet& runtime)
{
    bool added = false;
    for (const auto& [id, value] : runtime.GetFloats())
        added |= m_Floats.emplace(NameOf(id), value).second;

    // The runtime vectors include those that belong to texture slots. They are recognised by
    // address, so the loop below must take each value by reference: a copy would never match.
    std::set<const Vector4f*> textureVectors;
    for (const auto& [id, entry] : runtime.GetTexEnvs())
    {
        textureVectors.insert(entry.scaleOffset);
        textureVectors.insert(entry.texelSize);
    }
    for (const auto& [id, value] : runtime.GetVectors())
        if (textureVectors.count(&value) == 0)
            added |= m_Colors.emplace(NameOf(id), ColorRGBAf(value.x, value.y, value.z, value.w)).second;

    for (const auto& [id, entry] : runtime.GetTexEnvs())
    {
        const float* matrix = entry.texEnv->GetOwnMatrix();
        KavraTexEnv saved;
        // Elements 0 and 5 hold the scale, 12 and 13 the offset. Scale (2, 3) with offset (0.5, 0)
        // is read from 2, 3, 0.5 and 0. m_Texture stays 0.
        saved.m_Scale = Vector2f(matrix[0], matrix[5]);
        saved.m_Offset = Vector2f(matrix[12], matrix[13]);
        added |= m_TexEnvs.emplace(NameOf(id), saved).second;
    }
    return added;
}

void KavraPropertySheet::ApplyTo(ShaderLang::PropertySheet& runtime) const
{
    for (auto& [id, value] : runtime.GetFloats())
    {
        FloatMap::const_iterator saved = m_Floats.find(NameOf(id));
        if (saved != m_Floats.end())
            value = saved->second;
    }
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    for (auto& [id, value] : runtime.GetVectors())
    {
        ColorMap::const_iterator saved = m_Colors.find(NameOf(id));
        if (saved == m_Colors.end())
            continue;
        ColorRGBAf color = saved->second;
        // Plain vectors and alpha are left as saved. A saved red of 0.5 becomes about 0.21.
        if (linear && runtime.IsColorProperty(id))
            color = ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b),
                               color.a);
        value = Vector4f(color.r, color.g, color.b, color.a);
    }
    for (const auto& [id, entry] : runtime.GetTexEnvs())
    {
        TexEnvMap::const_iterator saved = m_TexEnvs.find(NameOf(id));
        if (saved == m_TexEnvs.end())
            continue;
        const KavraTexEnv& texEnv = saved->second;
        runtime.SetTextureWithPlacement(id, ResolveTexture(texEnv.m_Texture), texEnv.m_Scale.x, texEnv.m_Scale.y,
                                        texEnv.m_Offset.x, texEnv.m_Offset.y);
    }
}
