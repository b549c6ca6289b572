#pragma once
// A renderer's own shader property overrides: records of {property ID, rows, columns, texture
// dimension, element count, value offset} over one array of floats. Renderers keep one so that
// animating a property never touches the shared material.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Shaders/FastPropertyName.h"

class MaterialPropertyBlock
{
public:
    struct Property
    {
        int32_t nameIndex;
        uint8_t rows;
        uint8_t cols;
        uint8_t texDim; // 0 for value properties
        int32_t arraySize;
        int32_t offset; // into the value array
    };

    MaterialPropertyBlock() {}

    // Appends a property whether or not the name is present (the newest one wins on lookup).
    void AddPropertyFloat(FastPropertyName name, float value);
    void AddPropertyVector(FastPropertyName name, const Vector4f& value);
    void AddPropertyColor(FastPropertyName name, const ColorRGBAf& value);
    // Sixteen values, column by column.
    void AddPropertyMatrix(FastPropertyName name, const Matrix4x4f& value);
    void Clear();

    // A float property (1 row, 1 column); null when absent.
    const float* FindFloat(FastPropertyName name) const;
    // A 4-component property; null when absent.
    const Vector4f* FindVector(FastPropertyName name) const;
    // A 4-component property read as a colour: r, g and b go back to gamma space when rendering
    // in linear space, because colours are stored as the shader consumes them.
    bool FindColor(FastPropertyName name, ColorRGBAf& out) const;

    // Sets one component of a property with 1 row and the given column count: overwrites it in
    // place, or appends the property zero-filled with that component set. A stored property of
    // another shape is reported and left alone; returns whether the value was stored.
    bool SetPropertyComponent(FastPropertyName name, int32_t cols, int32_t component, float value);

    bool IsEmpty() const { return m_Properties.empty(); }
    size_t GetPropertyCount() const { return m_Properties.size(); }
    const Property& GetPropertyAt(size_t i) const { return m_Properties[i]; }
    const float* GetValues() const { return m_Values.data(); }
    size_t GetValueCount() const { return m_Values.size(); }
    // A hash of every record and value; equal blocks hash equal.
    uint32_t ComputeHash() const;

private:
    const Property* Find(int32_t nameIndex) const;
    Property* Find(int32_t nameIndex);
    void AddProperty(int32_t nameIndex, int32_t rows, int32_t cols, const float* values);

    dynamic_array<Property> m_Properties{kMemShader};
    // Parentheses: with braces the label (an int) would become a first value.
    dynamic_array<float> m_Values = dynamic_array<float>(kMemShader);
};
