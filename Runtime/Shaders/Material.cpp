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
    for (const MatrixProperty& p : m_Matrices)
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

Matrix4x4f Material::GetMatrix(FastPropertyName name) const
{
    for (const MatrixProperty& p : m_Matrices)
    {
        if (p.nameIndex == name.index)
            return p.value;
    }
    Matrix4x4f identity;
    identity.SetIdentity();
    return identity;
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    for (MatrixProperty& p : m_Matrices)
    {
        if (p.nameIndex == name.index)
        {
            p.value = value;
            return;
        }
    }
    m_Matrices.push_back(MatrixProperty{name.index, value});
}
