#pragma once
// A material: a shader's property values. This form keeps the property sheet (floats and colours
// or vectors by property ID) that renderers and animation read; the shader binding and the stored
// layout come with the shader system.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Material : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Material, NamedObject)

public:
    Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    bool HasProperty(FastPropertyName name) const;
    // 0 when the material has no float of that name.
    float GetFloat(FastPropertyName name) const;
    // The colour or vector property's four values; black with alpha 0 when absent.
    ColorRGBAf GetColor(FastPropertyName name) const;
    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& value);
    // Identity when the material has no matrix of that name.
    Matrix4x4f GetMatrix(FastPropertyName name) const;
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);

private:
    struct FloatProperty
    {
        int32_t nameIndex;
        float value;
    };
    struct ColorProperty
    {
        int32_t nameIndex;
        ColorRGBAf value;
    };
    dynamic_array<FloatProperty> m_Floats{kMemShader};
    struct MatrixProperty
    {
        int32_t nameIndex;
        Matrix4x4f value;
    };
    dynamic_array<ColorProperty> m_Colors{kMemShader};
    dynamic_array<MatrixProperty> m_Matrices{kMemShader};
};
