#pragma once
// A material's saved property values: textures with their placement, floats and colours by name.
// The material's stored form reads and writes these maps (keys stored as name text, kept in ID
// order; a name stored twice keeps its first value). The exchanges with a runtime property sheet
// fill a shader's defaults with saved values and save what a shader declares.
#include <cstdint>
#include <utility>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"

// A texture reference typed by the texture base class, which lives in a higher layer.
struct KavraTextureReference
{
    int32_t& instanceID;
    int32_t GetInstanceID() const { return instanceID; }
    void SetInstanceID(int32_t id) { instanceID = id; }
    static const char* GetTypeString() { return "PPtr<Texture>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(*this);
    }
};

struct KavraTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};   // stored with the vector meta flag of its type
    Vector2f m_Offset{0.0f, 0.0f};
    int32_t m_Texture = 0; // instance ID of the texture, 0 for none

    static const char* GetTypeString() { return "KavraTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        KavraTextureReference texture{m_Texture};
        transfer.Transfer(texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// A saved colour: stored as "ColorRGBA" without the vector meta flag the math type carries.
struct KavraStoredColor
{
    float r = 0, g = 0, b = 0, a = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

class KavraPropertySheet
{
public:
    typedef ShaderLang::ShaderMap<FastPropertyName, KavraTexEnv> TexEnvMap;
    typedef ShaderLang::FloatMap<FastPropertyName> FloatMap;
    typedef ShaderLang::ShaderMap<FastPropertyName, ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "KavraPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Takes every float, colour and texture of source whose name this sheet lacks.
    void AddMissingFrom(const KavraPropertySheet& source);
    // Saves the runtime sheet's floats, vectors (not the textures' "_ST" and "_TexelSize") and
    // texture slots (placement only, no texture) under names this sheet lacks; true when any was added.
    bool AddDeclaredProperties(const ShaderLang::PropertySheet& runtime);
    // The saved values of every property the runtime sheet has; colour properties go from sRGB to
    // linear when the player renders in linear space. Saved names the runtime sheet lacks are ignored.
    void ApplyTo(ShaderLang::PropertySheet& runtime) const;
};

template<class TransferFunction>
void KavraPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_TexEnvs, "m_TexEnvs");
    if (transfer.IsRemapPPtrTransfer())
        return; // only the textures are references
    transfer.Transfer(m_Floats, "m_Floats");
    // Through a map of stored colours; a reader that finds no map leaves the old one.
    typedef ShaderLang::ShaderMap<FastPropertyName, KavraStoredColor> StoredColors;
    StoredColors stored;
    for (const auto& [name, color] : m_Colors)
        stored.emplace_hint(stored.end(), name, KavraStoredColor{color.r, color.g, color.b, color.a});
    transfer.Transfer(stored, "m_Colors");
    if (transfer.IsReading())
    {
        m_Colors.clear();
        for (const auto& [name, color] : stored)
            m_Colors.emplace_hint(m_Colors.end(), name, ColorRGBAf(color.r, color.g, color.b, color.a));
    }
}
