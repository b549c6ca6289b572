/*
 * Builds the property list of a shader, one entry per declaration. Each builder goes through
 * Append, which adds an entry and has Init reset it and sort its attributes, and then writes only
 * the default its type uses. The default must be written after Init, which would otherwise wipe
 * it.
 */
#include "Runtime/Shaders/ShaderLang/ParsedProperty.h"

#include "Runtime/Shaders/ShaderLang/ParsedShader.h"

namespace ShaderLang
{
namespace
{
// Folds only A to Z by hand, so the result does not depend on the locale; other bytes must match
// exactly.
bool EqualsIgnoringAsciiCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // Both strings must end together, so a mere prefix such as "HideIn" does not match
    // "HideInInspector".
    return i == a.size() && b[i] == 0;
}

// The returned reference holds only until the list grows again, so callers use it at once. The
// text and attributes passed in must not live inside shader.properties, because growing the list
// can move them before Init copies them.
ParsedProperty& Append(ParsedShader& shader, const std::string& name, const std::string& description, int32_t type,
                       const std::vector<std::string>& attributes)
{
    shader.properties.emplace_back();
    ParsedProperty& p = shader.properties.back();
    p.Init(name, description, type, attributes);
    return p;
}

// The caller's array must hold at least four floats, since the parameter is really a pointer.
void SetValue(ParsedProperty& p, const float value[4])
{
    for (int i = 0; i < 4; ++i)
        p.defaultValue[i] = value[i];
}
} // namespace

void ParsedProperty::Init(const std::string& propertyName, const std::string& propertyDescription, int32_t propertyType,
                          const std::vector<std::string>& propertyAttributes)
{
    name = propertyName;
    description = propertyDescription;
    type = propertyType;
    flags = 0;
    textureDefault = ParsedTextureDefault();
    for (float& v : defaultValue)
        v = 0.0f;
    // The list is emptied before the argument is read, so propertyAttributes must not be this
    // property's own list.
    attributes.clear();
    attributes.reserve(propertyAttributes.size());
    for (const std::string& a : propertyAttributes)
    {
        if (EqualsIgnoringAsciiCase(a, "HideInInspector"))
            flags |= kParsedPropertyHideInInspector;
        else if (EqualsIgnoringAsciiCase(a, "PerRendererData"))
            flags |= kParsedPropertyPerRendererData;
        else
            attributes.push_back(a);
    }
}

void AddColorProperty(ParsedShader& shader, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, const float value[4])
{
    SetValue(Append(shader, name, description, kParsedPropertyColor, attributes), value);
}

void AddVectorProperty(ParsedShader& shader, const std::string& name, const std::string& description,
                       const std::vector<std::string>& attributes, const float value[4])
{
    SetValue(Append(shader, name, description, kParsedPropertyVector, attributes), value);
}

void AddFloatProperty(ParsedShader& shader, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float value)
{
    // The other three components stay 0 from Init.
    Append(shader, name, description, kParsedPropertyFloat, attributes).defaultValue[0] = value;
}

void AddRangeProperty(ParsedShader& shader, const std::string& name, const std::string& description,
                      const std::vector<std::string>& attributes, float value, float minimum, float maximum)
{
    ParsedProperty& p = Append(shader, name, description, kParsedPropertyRange, attributes);
    // A default of 0.5 in the range 0 to 2 is stored as (0.5, 0, 2, 0).
    p.defaultValue[0] = value;
    p.defaultValue[1] = minimum;
    p.defaultValue[2] = maximum;
}

void AddTextureProperty(ParsedShader& shader, const std::string& name, const std::string& description,
                        const std::vector<std::string>& attributes, const ParsedTextureDefault& texture)
{
    // Copies the whole texture default over the blank one from Init; the numeric default stays all
    // zero.
    Append(shader, name, description, kParsedPropertyTexture, attributes).textureDefault = texture;
}
} // namespace ShaderLang
