#include "Runtime/Shaders/Material.h"

bool Material::HasProperty(FastPropertyName name) const
{
    for (const FloatProperty& p : m_Floats)
    {
        if (p.nameIndex == name.index)
            return true;
    }
    for (const ColorProperty& p : m_Colors)
    {
        if (p.nameIndex == name.index)
            return true;
    }
    return false;
}

float Material::GetFloat(FastPropertyName name) const
{
    for (const FloatProperty& p : m_Floats)
    {
        if (p.nameIndex == name.index)
            return p.value;
    }
    return 0.0f;
}

ColorRGBAf Material::GetColor(FastPropertyName name) const
{
    for (const ColorProperty& p : m_Colors)
    {
        if (p.nameIndex == name.index)
            return p.value;
    }
    return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

void Material::SetFloat(FastPropertyName name, float value)
{
    for (FloatProperty& p : m_Floats)
    {
        if (p.nameIndex == name.index)
        {
            p.value = value;
            return;
        }
    }
    m_Floats.push_back(FloatProperty{name.index, value});
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& value)
{
    for (ColorProperty& p : m_Colors)
    {
        if (p.nameIndex == name.index)
        {
            p.value = value;
            return;
        }
    }
    m_Colors.push_back(ColorProperty{name.index, value});
}
