#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"

const MaterialPropertyBlock::Property* MaterialPropertyBlock::Find(int32_t nameIndex) const
{
    // Newest first, so a later add overrides an earlier one.
    for (size_t i = m_Properties.size(); i-- > 0;)
    {
        if (m_Properties[i].nameIndex == nameIndex)
            return &m_Properties[i];
    }
    return nullptr;
}

MaterialPropertyBlock::Property* MaterialPropertyBlock::Find(int32_t nameIndex)
{
    return const_cast<Property*>(static_cast<const MaterialPropertyBlock*>(this)->Find(nameIndex));
}

void MaterialPropertyBlock::AddProperty(int32_t nameIndex, int32_t rows, int32_t cols, const float* values)
{
    Property p;
    p.nameIndex = nameIndex;
    p.rows = (uint8_t)rows;
    p.cols = (uint8_t)cols;
    p.texDim = 0;
    p.arraySize = 1;
    p.offset = (int32_t)m_Values.size();
    m_Properties.push_back(p);
    for (int32_t i = 0; i < rows * cols; ++i)
        m_Values.push_back(values[i]);
}

void MaterialPropertyBlock::AddPropertyFloat(FastPropertyName name, float value)
{
    AddProperty(name.index, 1, 1, &value);
}

void MaterialPropertyBlock::AddPropertyVector(FastPropertyName name, const Vector4f& value)
{
    AddProperty(name.index, 1, 4, &value.x);
}

void MaterialPropertyBlock::AddPropertyColor(FastPropertyName name, const ColorRGBAf& value)
{
    AddProperty(name.index, 1, 4, value.GetPtr());
}

void MaterialPropertyBlock::AddPropertyMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    AddProperty(name.index, 4, 4, value.GetPtr());
}

void MaterialPropertyBlock::Clear()
{
    m_Properties.clear();
    m_Values.clear();
}

const float* MaterialPropertyBlock::FindFloat(FastPropertyName name) const
{
    const Property* p = Find(name.index);
    if (p == nullptr || p->rows != 1 || p->cols != 1 || p->arraySize != 1 || p->texDim != 0)
        return nullptr;
    return &m_Values[p->offset];
}

const Vector4f* MaterialPropertyBlock::FindVector(FastPropertyName name) const
{
    const Property* p = Find(name.index);
    if (p == nullptr || p->rows != 1 || p->cols != 4 || p->arraySize != 1 || p->texDim != 0)
        return nullptr;
    return reinterpret_cast<const Vector4f*>(&m_Values[p->offset]);
}

bool MaterialPropertyBlock::FindColor(FastPropertyName name, ColorRGBAf& out) const
{
    const Vector4f* v = FindVector(name);
    if (v == nullptr)
        return false;
    out = ColorRGBAf(v->x, v->y, v->z, v->w);
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        out.r = LinearToGammaSpace(out.r);
        out.g = LinearToGammaSpace(out.g);
        out.b = LinearToGammaSpace(out.b);
    }
    return true;
}

bool MaterialPropertyBlock::SetPropertyComponent(FastPropertyName name, int32_t cols, int32_t component, float value)
{
    if (cols < 1 || cols > 4 || component < 0 || component >= cols)
    {
        ErrorString("Material property component is out of range.");
        return false;
    }
    if (Property* p = Find(name.index))
    {
        if (p->rows != 1 || p->cols != cols || p->arraySize != 1 || p->texDim != 0)
        {
            ErrorString("The material property is different from already stored property.");
            return false;
        }
        m_Values[p->offset + component] = value;
        return true;
    }
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    values[component] = value;
    AddProperty(name.index, 1, cols, values);
    return true;
}

uint32_t MaterialPropertyBlock::ComputeHash() const
{
    if (m_Properties.empty())
        return 0;
    uint32_t crc = Crc32Init();
    for (const Property& p : m_Properties)
    {
        const int32_t record[5] = {p.nameIndex, p.rows, p.cols, p.texDim, p.arraySize};
        crc = Crc32Update(crc, record, sizeof(record));
        crc = Crc32Update(crc, &m_Values[p.offset], sizeof(float) * (size_t)p.rows * p.cols * p.arraySize);
    }
    return Crc32Finish(crc);
}
