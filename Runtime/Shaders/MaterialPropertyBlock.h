#pragma once
// Per-draw shader property overrides: records of {property ID, rows, columns, texture dimension,
// element count, value offset} over one array of 32-bit values. Renderers keep one so that
// animating a property never touches the shared material; the device applies a block after the
// pass, so its values win over the material's for that draw.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Gfx/MaterialPropertyRecord.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Shaders/FastPropertyName.h"

class GfxDevice;

class MaterialPropertyBlock
{
public:
    using Property = MaterialPropertyRecord;

    MaterialPropertyBlock() {}
    // Copies own their storage at exactly the source's sizes, also when the source is a view.
    MaterialPropertyBlock(const MaterialPropertyBlock& other);
    MaterialPropertyBlock& operator=(const MaterialPropertyBlock& other);

    // Adding always appends a record, whether or not the name is present (finders take the first).
    // rows x cols x count values are copied from the source.
    void AddProperty(FastPropertyName name, const float* values, int32_t rows, int32_t cols, int32_t count);
    void AddPropertyFloat(FastPropertyName name, float value);
    void AddPropertyVector(FastPropertyName name, const Vector4f& value);
    // Red, green and blue go to linear space first when rendering in linear space.
    void AddPropertyColor(FastPropertyName name, const ColorRGBAf& value);
    // Sixteen values in the matrix's own element order.
    void AddPropertyMatrix(FastPropertyName name, const Matrix4x4f& value);
    void AddPropertyTexture(FastPropertyName name, int32_t textureDimension, TextureID texture);

    // Replacing updates the first record of the name when its shape fits and adds one when the name
    // is absent. A record of another shape is reported and left alone; all return whether the value
    // was stored.
    // Value k of a 1 x cols record; an added record holds zeros but for value k. k must lie in
    // 0..cols-1 and cols in 1..4 (components come from animation data in files).
    bool ReplaceFloatComponent(FastPropertyName name, float value, int32_t cols, int32_t component);
    bool ReplaceFloat(FastPropertyName name, float value) { return ReplaceFloatComponent(name, value, 1, 0); }
    // The value goes to linear space first when rendering in linear space, whatever the component.
    bool ReplaceColorComponent(FastPropertyName name, float value, int32_t cols, int32_t component);
    bool ReplaceVector(FastPropertyName name, const Vector4f& value);
    bool ReplaceColor(FastPropertyName name, const ColorRGBAf& value);
    bool ReplaceTexture(FastPropertyName name, int32_t textureDimension, TextureID texture);

    // Index of the first record of the name; -1 when none.
    int32_t FindPropertyIndex(FastPropertyName name) const;
    // Values of the first value record (not a texture) of that name and shape; null when none.
    const float* FindProperty(FastPropertyName name, int32_t rows, int32_t cols) const;
    const float* FindFloat(FastPropertyName name) const { return FindProperty(name, 1, 1); }
    const Vector4f* FindVector(FastPropertyName name) const
    {
        return reinterpret_cast<const Vector4f*>(FindProperty(name, 1, 4));
    }
    const Matrix4x4f* FindMatrix(FastPropertyName name) const
    {
        return reinterpret_cast<const Matrix4x4f*>(FindProperty(name, 4, 4));
    }
    // The first 1 x 4 record read as a colour: red, green and blue back to gamma space when rendering
    // in linear space.
    bool GetColor(FastPropertyName name, ColorRGBAf& out) const;
    // The texture ID of the first texture record of the name; 0 when none.
    TextureID GetTexture(FastPropertyName name) const;

    // Makes the block a view of arrays it does not own (the owned ones are freed first). The view
    // never frees or writes them: a change copies them into storage of the block's own first.
    void AttachExternal(const MaterialPropertyRecord* records, size_t recordCount, const float* values,
                        size_t valueCount);
    bool IsExternal() const { return !m_Properties.owns_data() || !m_Values.owns_data(); }
    // Empties both arrays.
    void Clear();
    // Empties both arrays but keeps their storage, for blocks refilled with the same shape every
    // frame (a view is cleared as by Clear).
    void ClearKeepingCapacity();

    // Hands the block to the device; call after the pass is set. The pass's fixed-function state
    // that reads the block's properties is set again from them.
    bool ApplyToDevice(GfxDevice& device) const;

    bool IsEmpty() const { return m_Properties.empty(); }
    size_t GetPropertyCount() const { return m_Properties.size(); }
    const Property& GetPropertyAt(size_t i) const { return m_Properties[i]; }
    const MaterialPropertyRecord* GetRecords() const { return m_Properties.data(); }
    const float* GetValues() const { return m_Values.data(); }
    size_t GetValueCount() const { return m_Values.size(); }
    size_t GetValueCapacity() const { return m_Values.capacity(); }
    size_t GetRecordCapacity() const { return m_Properties.capacity(); }
    // A hash of every record and value; equal blocks hash equal.
    uint32_t ComputeHash() const;

private:
    MaterialPropertyRecord& AppendRecord(int32_t nameIndex, int32_t rows, int32_t cols, int32_t texDim,
                                         int32_t count);
    // The first record of the name, made writable (a view is copied out first); null when absent.
    MaterialPropertyRecord* FindForReplace(int32_t nameIndex);
    void MakeOwned();

    dynamic_array<MaterialPropertyRecord> m_Properties{kMemShader};
    // Parentheses: with braces the label (an int) would become a first value.
    dynamic_array<float> m_Values = dynamic_array<float>(kMemShader);
};
