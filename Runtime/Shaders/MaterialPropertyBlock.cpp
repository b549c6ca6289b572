/*
 * Stores shader property values as records over one flat float array, with each record's offset
 * marking where its values begin. The Add methods reserve room through AppendRecord and then fill
 * it, while the Replace methods take the first record of a name, check its shape and write in
 * place, or add a record when the name is absent. Either array may be a borrowed view, so
 * replacing takes ownership before it writes. Colours are converted to the active space on the way
 * in and back to gamma by GetColor. ApplyToDevice passes both arrays on unchanged.
 */
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <cstring>

#include "Runtime/Foundation/Checksum.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"

namespace
{
const char kShapeMismatch[] = "The material property is different from already stored property.";

float ToActiveSpace(float value)
{
    return GetActiveColorSpace() == kLinearColorSpace ? GammaToLinearSpace(value) : value;
}

// Alpha is passed through unconverted in both cases, since only the colour channels are gamma
// encoded.
ColorRGBAf ColorToActiveSpace(const ColorRGBAf& c)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return c;
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// An array never counts as plain, even if its elements have the right shape. The texture dimension
// is not looked at here, so callers for which it matters test texDim themselves.
bool IsPlain(const MaterialPropertyRecord& r, int32_t rows, int32_t cols)
{
    return r.rows == rows && r.cols == cols && r.arraySize == 1;
}
}

MaterialPropertyBlock::MaterialPropertyBlock(const MaterialPropertyBlock& other)
{
    *this = other;
}

MaterialPropertyBlock& MaterialPropertyBlock::operator=(const MaterialPropertyBlock& other)
{
    // Clearing first would wipe the source too if a block were assigned to itself.
    if (this != &other)
    {
        // assign copies into fresh storage sized to the source whenever ours is borrowed or short;
        // clearing first makes it exact in every case.
        m_Properties.clear();
        m_Values.clear();
        m_Properties.assign(other.m_Properties.begin(), other.m_Properties.end());
        m_Values.assign(other.m_Values.begin(), other.m_Values.end());
    }
    return *this;
}

// Reserves a record and its value slots but leaves the values uninitialized, so each caller must
// fill all rows x cols x count of them straight away.
MaterialPropertyRecord& MaterialPropertyBlock::AppendRecord(int32_t nameIndex, int32_t rows, int32_t cols,
                                                            int32_t texDim, int32_t count)
{
    MaterialPropertyRecord r;
    r.nameIndex = nameIndex;
    r.rows = (uint8_t)rows;
    r.cols = (uint8_t)cols;
    r.texDim = (uint8_t)texDim;
    r.padding = 0;
    r.arraySize = count;
    // The offset is the value count before growth. With a float and a vector already stored, the
    // count is 5, so a new matrix gets offset 5 and the array grows to 21.
    r.offset = (int32_t)m_Values.size();
    // Records double their capacity; values grow to exactly what is needed.
    MaterialPropertyRecord& slot = m_Properties.push_back(r);
    m_Values.resize_uninitialized(m_Values.size() + (size_t)rows * cols * count);
    // Growing m_Values does not move the records, so this reference is still good here; a later
    // append may move them and leave it dangling.
    return slot;
}

void MaterialPropertyBlock::AddProperty(FastPropertyName name, const float* values, int32_t rows, int32_t cols,
                                        int32_t count)
{
    // These limits also guarantee that rows and cols fit the 8-bit fields of the record. Nothing
    // has been appended yet, so a rejected call leaves the block unchanged.
    if (rows < 1 || rows > 4 || cols < 1 || cols > 4 || count < 1)
    {
        ErrorStringFormat("Material property %s has an invalid shape (%d x %d, %d elements)", name.GetName(),
                          (int)rows, (int)cols, (int)count);
        return;
    }
    const size_t n = (size_t)rows * cols * count;
    const MaterialPropertyRecord& r = AppendRecord(name.index, rows, cols, 0, count);
    // The destination is worked out from the offset only after AppendRecord, because growing the
    // array may have moved it. Three 4 x 4 elements copy 48 floats.
    memcpy(&m_Values[(size_t)r.offset], values, n * sizeof(float));
}

void MaterialPropertyBlock::AddPropertyFloat(FastPropertyName name, float value)
{
    AddProperty(name, &value, 1, 1, 1);
}

void MaterialPropertyBlock::AddPropertyVector(FastPropertyName name, const Vector4f& value)
{
    const float v[4] = {value.x, value.y, value.z, value.w};
    AddProperty(name, v, 1, 4, 1);
}

void MaterialPropertyBlock::AddPropertyColor(FastPropertyName name, const ColorRGBAf& value)
{
    const ColorRGBAf c = ColorToActiveSpace(value);
    AddProperty(name, c.GetPtr(), 1, 4, 1);
}

void MaterialPropertyBlock::AddPropertyMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    AddProperty(name, value.GetPtr(), 4, 4, 1);
}

void MaterialPropertyBlock::AddPropertyTexture(FastPropertyName name, int32_t textureDimension, TextureID texture)
{
    // A texture takes one value slot, and its non-zero dimension is what tells finders that the
    // slot is not a float.
    const MaterialPropertyRecord& r = AppendRecord(name.index, 1, 1, textureDimension, 1);
    // Copying the bytes keeps the ID's exact bit pattern, where an assignment would convert it to
    // a floating-point number.
    memcpy(&m_Values[(size_t)r.offset], &texture, sizeof(float));
}

// Gives the block its own copy of whichever array is still borrowed. Order and offsets are
// preserved, so an index found before the call is still right after it, but pointers into a
// borrowed array no longer refer to the block's data.
void MaterialPropertyBlock::MakeOwned()
{
    // assign never writes over borrowed memory: it copies into fresh storage of the block's own.
    if (!m_Properties.owns_data())
    {
        dynamic_array<MaterialPropertyRecord> owned(kMemShader);
        owned.assign(m_Properties.begin(), m_Properties.end());
        m_Properties = std::move(owned);
    }
    if (!m_Values.owns_data())
    {
        dynamic_array<float> owned(kMemShader);
        owned.assign(m_Values.begin(), m_Values.end());
        m_Values = std::move(owned);
    }
}

MaterialPropertyRecord* MaterialPropertyBlock::FindForReplace(int32_t nameIndex)
{
    for (size_t k = 0; k < m_Properties.size(); ++k)
    {
        if (m_Properties[k].nameIndex == nameIndex)
        {
            // Ownership is taken only once a match is found, so a miss leaves a view as it is. The
            // address must be taken after this call, as the records may have just moved.
            MakeOwned();
            return &m_Properties[k];
        }
    }
    return nullptr;
}

bool MaterialPropertyBlock::ReplaceFloatComponent(FastPropertyName name, float value, int32_t cols, int32_t component)
{
    // The component and width come from animation bindings read from files: a component past the
    // record would write into the next record's values.
    if (cols < 1 || cols > 4 || component < 0 || component >= cols)
    {
        ErrorStringFormat("Material property %s: component %d is outside a %d-component value", name.GetName(),
                          (int)component, (int)cols);
        return false;
    }
    if (MaterialPropertyRecord* r = FindForReplace(name.index))
    {
        // A mismatch is refused rather than resized, because the values of the next record may
        // follow directly after this one's.
        if (r->texDim != 0 || !IsPlain(*r, 1, cols))
        {
            ErrorString(kShapeMismatch);
            return false;
        }
        // For a record at offset 5, component 2 lands in m_Values[7]; the other components keep
        // their values.
        m_Values[(size_t)r->offset + (size_t)component] = value;
        return true;
    }
    // Component 1 of a 4-wide value set to 0.5 gives 0, 0.5, 0, 0. For narrower values only the
    // first cols entries are copied.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    values[component] = value;
    AddProperty(name, values, 1, cols, 1);
    return true;
}

bool MaterialPropertyBlock::ReplaceColorComponent(FastPropertyName name, float value, int32_t cols, int32_t component)
{
    return ReplaceFloatComponent(name, ToActiveSpace(value), cols, component);
}

bool MaterialPropertyBlock::ReplaceVector(FastPropertyName name, const Vector4f& value)
{
    if (MaterialPropertyRecord* r = FindForReplace(name.index))
    {
        if (r->texDim != 0 || !IsPlain(*r, 1, 4))
        {
            ErrorString(kShapeMismatch);
            return false;
        }
        // The pointer is taken after FindForReplace, which may have replaced the storage, and the
        // shape test above ensures that four floats are there.
        float* dest = &m_Values[(size_t)r->offset];
        dest[0] = value.x;
        dest[1] = value.y;
        dest[2] = value.z;
        dest[3] = value.w;
        return true;
    }
    AddPropertyVector(name, value);
    return true;
}

bool MaterialPropertyBlock::ReplaceColor(FastPropertyName name, const ColorRGBAf& value)
{
    const ColorRGBAf c = ColorToActiveSpace(value);
    // The colour is already converted at this point, so it goes through the plain vector path,
    // which must not convert it again.
    return ReplaceVector(name, Vector4f(c.r, c.g, c.b, c.a));
}

bool MaterialPropertyBlock::ReplaceTexture(FastPropertyName name, int32_t textureDimension, TextureID texture)
{
    if (MaterialPropertyRecord* r = FindForReplace(name.index))
    {
        // Only the shape is tested, so a 1 x 1 float record is accepted as well and becomes a
        // texture record once texDim is written below.
        if (!IsPlain(*r, 1, 1))
        {
            ErrorString(kShapeMismatch);
            return false;
        }
        memcpy(&m_Values[(size_t)r->offset], &texture, sizeof(float));
        r->texDim = (uint8_t)textureDimension;
        return true;
    }
    AddPropertyTexture(name, textureDimension, texture);
    return true;
}

// Matches on the name alone, so the record may be of any shape, a texture or an array.
int32_t MaterialPropertyBlock::FindPropertyIndex(FastPropertyName name) const
{
    for (size_t i = 0; i < m_Properties.size(); ++i)
    {
        if (m_Properties[i].nameIndex == name.index)
            return (int32_t)i;
    }
    return -1;
}

const float* MaterialPropertyBlock::FindProperty(FastPropertyName name, int32_t rows, int32_t cols) const
{
    // A texture record holds an ID, not a float: value finders pass over it.
    for (const MaterialPropertyRecord& r : m_Properties)
    {
        // Records of the same name but another shape are skipped: with a float and then a vector
        // under one name, asking for 1 x 4 returns the vector. The array size is not compared, so
        // callers expecting several elements must check it on the record. The pointer is into
        // m_Values and lasts only until the block changes.
        if (r.nameIndex == name.index && r.rows == rows && r.cols == cols && r.texDim == 0)
            return &m_Values[(size_t)r.offset];
    }
    return nullptr;
}

bool MaterialPropertyBlock::GetColor(FastPropertyName name, ColorRGBAf& out) const
{
    const float* v = FindProperty(name, 1, 4);
    // The output is left untouched when no matching record exists.
    if (v == nullptr)
        return false;
    out = ColorRGBAf(v[0], v[1], v[2], v[3]);
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        out.r = LinearToGammaSpace(out.r);
        out.g = LinearToGammaSpace(out.g);
        out.b = LinearToGammaSpace(out.b);
    }
    return true;
}

TextureID MaterialPropertyBlock::GetTexture(FastPropertyName name) const
{
    for (const MaterialPropertyRecord& r : m_Properties)
    {
        if (r.nameIndex == name.index && r.texDim != 0)
        {
            TextureID id;
            memcpy(&id, &m_Values[(size_t)r.offset], sizeof(id));
            return id;
        }
    }
    return 0;
}

// The caller must keep both arrays alive for as long as the block views them, and record offsets
// must index into the given values.
void MaterialPropertyBlock::AttachExternal(const MaterialPropertyRecord* records, size_t recordCount,
                                           const float* values, size_t valueCount)
{
    // Borrowed storage is never written: every change copies it out first (MakeOwned).
    m_Properties.borrow(const_cast<MaterialPropertyRecord*>(records), recordCount);
    m_Values.borrow(const_cast<float*>(values), valueCount);
}

void MaterialPropertyBlock::Clear()
{
    m_Properties.clear();
    m_Values.clear();
}

void MaterialPropertyBlock::ClearKeepingCapacity()
{
    if (IsExternal())
    {
        Clear();
        return;
    }
    m_Properties.resize_uninitialized(0);
    // Both sizes drop to zero together, so the next record starts at offset 0 again and reuses the
    // storage.
    m_Values.resize_uninitialized(0);
}

bool MaterialPropertyBlock::ApplyToDevice(GfxDevice& device) const
{
    if (m_Properties.empty())
        return true;
    const bool taken =
        device.SetMaterialProperties(m_Properties.data(), m_Properties.size(), m_Values.data(), m_Values.size());
    // Programs take the values at the draw; the fixed-function state the pass set from the same
    // properties is set again now.
    if (&device == &GetGfxDevice())
    {
        ShaderLang::PropertyBlockOverlay overlay;
        overlay.records = m_Properties.data();
        overlay.recordCount = (uint32_t)m_Properties.size();
        overlay.values = m_Values.data();
        overlay.valueCount = (uint32_t)m_Values.size();
        ShaderLang::ApplyPropertyBlockToAppliedPass(overlay);
    }
    return taken;
}

// Records are hashed in stored order, so the same properties added in another order generally give
// another hash. An empty block gives 0 without running the checksum.
uint32_t MaterialPropertyBlock::ComputeHash() const
{
    if (m_Properties.empty())
        return 0;
    uint32_t crc = Crc32Init();
    for (const MaterialPropertyRecord& p : m_Properties)
    {
        // The fields are widened into a plain array so that the padding byte stays out of the
        // hash. The offset is left out as well, since it says only where values lie; a 1 x 4
        // record feeds in 20 bytes of header and then 16 bytes of values.
        const int32_t record[5] = {p.nameIndex, p.rows, p.cols, p.texDim, p.arraySize};
        crc = Crc32Update(crc, record, sizeof(record));
        crc = Crc32Update(crc, &m_Values[(size_t)p.offset], sizeof(float) * (size_t)p.rows * p.cols * p.arraySize);
    }
    return Crc32Finish(crc);
}
