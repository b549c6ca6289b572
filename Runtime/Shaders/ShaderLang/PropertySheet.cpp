/*
 * Stores the property values of one sheet: floats, vectors, float arrays packed in one shared
 * buffer, texture slots and compute buffers. A texture slot is tied to two vectors, named after
 * the texture with "_ST" and "_TexelSize", which its entry reaches through raw pointers; these
 * point into the sheet's own vector map or at device built-ins. The texture setters therefore
 * first obtain a complete entry, then change the slot, then bring both vectors into line with it.
 * Copying a sheet has to rebuild those pointers rather than copy them.
 */
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"

#include <cstring>
#include <string>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/ShaderPropertyNames.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/ShaderLang/ShaderPass.h"
#include "Runtime/Shaders/ShaderLang/TexEnvTexture.h"

namespace ShaderLang
{
std::atomic<uint64_t> gFloatMapNodeChanges{0};

namespace
{
// Finders return the addresses of these zeros for missing IDs, so they have to outlive the sheets.
const float kSheetZeroFloat = 0.0f;
const Vector4f kSheetZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
const int32_t kSheetZeroBuffer = 0;

const char* PropertyNameText(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}
} // namespace

PropertySheet::PropertySheet() : m_FloatBuffer(kMemDynamicArray) {}

// The texture map is left out of the initializers because its entries own their TexEnv and point
// into the source's vectors. The vectors are copied first, so the loop finds the "_ST" and
// "_TexelSize" values already in this sheet and only links to them.
PropertySheet::PropertySheet(const PropertySheet& source)
    : m_Floats(source.m_Floats),
      m_Vectors(source.m_Vectors),
      m_FloatArrays(source.m_FloatArrays),
      m_FloatBuffer(source.m_FloatBuffer),
      m_ColorProperties(source.m_ColorProperties),
      m_ComputeBuffers(source.m_ComputeBuffers)
{
    for (const auto& [id, sourceEntry] : source.m_TexEnvs)
    {
        TextureEntry& entry = m_TexEnvs[id];
        entry.texEnv = KAVRA_NEW(TexEnv, kMemShader)();
        entry.texEnv->CopyFrom(*sourceEntry.texEnv);
        entry.texEnv->SetOwnerSheet(this);
        EnsureTextureVectorsFrom(id, entry, &sourceEntry);
        // The copied slot writes its UV-scale changes into this sheet's "_ST", not the source's.
        if (sourceEntry.texEnv->GetScaleOffsetTarget() != nullptr && entry.scaleOffset != nullptr)
            entry.texEnv->SetScaleOffsetTarget(&entry.scaleOffset->x);
    }
}

PropertySheet::~PropertySheet()
{
    ForgetAppliedPassSheet(this);
    for (auto& [id, entry] : m_TexEnvs)
    {
        // The sheet owns its slots, and each has to unregister while it still exists.
        entry.texEnv->Unregister();
        KAVRA_DELETE(entry.texEnv, kMemShader);
    }
}

PropertySheet* PropertySheet::Create()
{
    return KAVRA_NEW(PropertySheet, kMemShader)();
}

PropertySheet* PropertySheet::CreateCopy(const PropertySheet& source)
{
    return KAVRA_NEW(PropertySheet, kMemShader)(source);
}

void PropertySheet::Release()
{
    // The thread that takes the count from 1 to 0 deletes the sheet. The acquire-release order
    // makes the other threads' earlier writes visible to the destructor. A caller must not touch
    // the sheet after giving up its reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        PropertySheet* self = this;
        KAVRA_DELETE(self, kMemShader);
    }
}

// ---- finders

const float* PropertySheet::FindFloat(int32_t id) const
{
    Floats::const_iterator i = m_Floats.find(id);
    // A missing ID and a stored 0 look the same by value; HasProperty tells them apart.
    return i != m_Floats.end() ? &i->second : &kSheetZeroFloat;
}

const Vector4f* PropertySheet::FindVector(int32_t id) const
{
    Vectors::const_iterator i = m_Vectors.find(id);
    return i != m_Vectors.end() ? &i->second : &kSheetZeroVector;
}

const float* PropertySheet::FindFloatArray(int32_t id, int32_t& count) const
{
    FloatArrays::const_iterator i = m_FloatArrays.find(id);
    if (i == m_FloatArrays.end())
        return nullptr;
    // The count is written only when the array exists. The returned pointer goes stale once
    // SetFloatArray grows or compacts the buffer.
    count = i->second.count;
    return m_FloatBuffer.data() + i->second.offset;
}

TexEnv* PropertySheet::FindTexEnv(int32_t id) const
{
    TexEnvs::const_iterator i = m_TexEnvs.find(id);
    return i != m_TexEnvs.end() ? i->second.texEnv : nullptr;
}

const PropertySheet::TextureEntry* PropertySheet::FindTextureEntry(int32_t id) const
{
    TexEnvs::const_iterator i = m_TexEnvs.find(id);
    return i != m_TexEnvs.end() ? &i->second : nullptr;
}

PropertySheet::TextureEntry* PropertySheet::FindTextureEntry(int32_t id)
{
    TexEnvs::iterator i = m_TexEnvs.find(id);
    return i != m_TexEnvs.end() ? &i->second : nullptr;
}

const int32_t* PropertySheet::FindComputeBuffer(int32_t id) const
{
    ComputeBuffers::const_iterator i = m_ComputeBuffers.find(id);
    return i != m_ComputeBuffers.end() ? &i->second : &kSheetZeroBuffer;
}

bool PropertySheet::HasProperty(int32_t id) const
{
    // Tests for presence in this sheet alone, whatever the stored value, and does not consult the
    // global sheet.
    return m_Floats.count(id) != 0 || m_Vectors.count(id) != 0 || m_FloatArrays.count(id) != 0 ||
           m_TexEnvs.count(id) != 0 || m_ComputeBuffers.count(id) != 0;
}

// ---- setters

void PropertySheet::SetVectorComponent(int32_t id, int32_t component, float value)
{
    if (component < 0 || component > 3)
        return;
    Vectors::iterator i = m_Vectors.find(id);
    if (i == m_Vectors.end())
        i = m_Vectors.emplace(id, kSheetZeroVector).first;
    i->second[component] = value;
}

void PropertySheet::SetFloatArray(int32_t id, int32_t count, const float* values)
{
    if (count < 0 || (count > 0 && values == nullptr))
    {
        ErrorStringFormat("Invalid float array for property '%s' (%d values)", PropertyNameText(id),
                          count);
        return;
    }
    FloatArrays::iterator i = m_FloatArrays.find(id);
    // An array that fits its old place is overwritten there and keeps its capacity: after
    // shrinking from 8 to 3 values it can grow back to 8 without new storage.
    if (i != m_FloatArrays.end() && i->second.capacity >= count)
    {
        if (count > 0)
            memcpy(m_FloatBuffer.data() + i->second.offset, values, (size_t)count * sizeof(float));
        i->second.count = count;
        return;
    }
    // Places left behind by arrays that grew are dropped once they outweigh the live ones, so a
    // property written with ever-changing lengths keeps the buffer bounded.
    size_t live = 0;
    for (const auto& entry : m_FloatArrays)
        live += (size_t)entry.second.capacity;
    // Live space is counted by capacity, including the old place of the array being replaced. With
    // 100 live floats, compaction starts once the buffer holds more than 264; the added 64 spares
    // small sheets from constant repacking.
    if (m_FloatBuffer.size() > 2 * live + 64)
        CompactFloatBuffer();
    // Read after the possible compaction, which changes the buffer size.
    const size_t offset = m_FloatBuffer.size();
    // Offsets are stored as int32_t. When the limit is hit, the property keeps its previous array.
    if (offset + (size_t)count > (size_t)INT32_MAX)
    {
        ErrorString("Property sheet float storage is full");
        return;
    }
    m_FloatBuffer.resize_uninitialized(offset + (size_t)count);
    if (count > 0)
        memcpy(m_FloatBuffer.data() + offset, values, (size_t)count * sizeof(float));
    // Redirects the ID to the new place at the end; the old range stays in the buffer as dead
    // space until the next compaction.
    m_FloatArrays[id] = ArrayRange{(int32_t)offset, count, count};
}

void PropertySheet::CompactFloatBuffer()
{
    dynamic_array<float> packed(kMemDynamicArray);
    for (auto& entry : m_FloatArrays)
    {
        ArrayRange& range = entry.second;
        const size_t at = packed.size();
        // Reserves the full capacity, not just the count, so that arrays which shrank can still
        // grow in place after packing.
        packed.resize_uninitialized(at + (size_t)range.capacity);
        if (range.capacity > 0)
            memcpy(packed.data() + at, m_FloatBuffer.data() + range.offset, (size_t)range.capacity * sizeof(float));
        // Updated only after the copy above, which still needs the old offset.
        range.offset = (int32_t)at;
    }
    m_FloatBuffer.swap(packed);
}

// ---- texture slots

Vector4f* PropertySheet::EnsureTextureVector(int32_t id, const char* suffix, const Vector4f& initial)
{
    const std::string name = std::string(PropertyNameText(id)) + suffix;
    // Interning gives a device built-in vector's name its tagged ID: such a vector lives on the device.
    const int32_t vectorID = FastPropertyName(name.c_str()).index;
    // For a built-in vector the entry points at the device's value, so all sheets that use this
    // name share it. If the device has no such vector, the sheet stores its own.
    if (((uint32_t)vectorID & kShaderPropBuiltinMask) == kShaderPropBuiltinVector)
        if (Vector4f* vector = GetBuiltinVector((uint32_t)vectorID & kShaderPropIndexMask))
            return vector;
    // emplace leaves an existing vector untouched, so values set before the texture survive. The
    // entry keeps this address, so the element must neither move nor be erased while the entry is
    // in use.
    return &m_Vectors.emplace(vectorID, initial).first->second;
}

void PropertySheet::EnsureTextureVectors(int32_t id, TextureEntry& entry)
{
    // The defaults mean scale 1 and offset 0. They apply only to newly created vectors, and a
    // pointer that is already set is not looked up again.
    if (entry.scaleOffset == nullptr)
        entry.scaleOffset = EnsureTextureVector(id, "_ST", Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    if (entry.texelSize == nullptr)
        entry.texelSize = EnsureTextureVector(id, "_TexelSize", Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
}

void PropertySheet::EnsureTextureVectorsFrom(int32_t id, TextureEntry& entry, const TextureEntry* source)
{
    EnsureTextureVectors(id, entry);
    if (source == nullptr)
        return;
    // Both entries may point at the same device vector, in which case there is nothing to copy.
    if (source->scaleOffset != nullptr && source->scaleOffset != entry.scaleOffset)
        *entry.scaleOffset = *source->scaleOffset;
    if (source->texelSize != nullptr && source->texelSize != entry.texelSize)
        *entry.texelSize = *source->texelSize;
}

PropertySheet::TextureEntry& PropertySheet::GetOrCreateTextureEntry(int32_t id)
{
    TexEnvs::iterator i = m_TexEnvs.find(id);
    if (i != m_TexEnvs.end())
        return i->second;
    TextureEntry& entry = m_TexEnvs[id];
    entry.texEnv = KAVRA_NEW(TexEnv, kMemShader)();
    entry.texEnv->SetOwnerSheet(this);
    // Done at creation, so entries from this method have both vector pointers set and the setters
    // can write through them unchecked.
    EnsureTextureVectors(id, entry);
    return entry;
}

// The shader sees the slot's scale times its UV scale: scale 2 with UV scale 0.5 stores 1. The
// offset is passed on unscaled.
void PropertySheet::UpdateScaleOffset(TextureEntry& entry)
{
    const TexEnv& slot = *entry.texEnv;
    *entry.scaleOffset = Vector4f(slot.GetScaleX() * slot.GetUVScaleX(), slot.GetScaleY() * slot.GetUVScaleY(),
                                  slot.GetOffsetX(), slot.GetOffsetY());
}

TexEnv* PropertySheet::AssignTextureToSlot(int32_t id, TextureEntry& entry, TexEnvTexture* texture)
{
    EnsureTextureVectors(id, entry);
    if (texture != nullptr)
        entry.texEnv->SetTexture(texture->GetTextureID(), texture->GetTextureDimension(), texture, &entry.scaleOffset->x);
    else
        entry.texEnv->SetTexture(0, kTexDimNone, nullptr, &entry.scaleOffset->x);
    return entry.texEnv;
}

void PropertySheet::SetTexelSizeFromTexture(TextureEntry& entry, TexEnvTexture* texture)
{
    // Stores the texel size in x and y and the width and height in z and w; without a texture all
    // four are 1.
    if (texture != nullptr)
        *entry.texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetGLWidth(),
                                    (float)texture->GetGLHeight());
    else
        *entry.texelSize = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
}

void PropertySheet::CheckTextureDimension(int32_t id, const TextureEntry& entry, TexEnvTexture* texture)
{
    if (texture == nullptr)
        return;
    const int32_t declared = entry.texEnv->GetDeclaredDimension();
    const int32_t dimension = texture->GetTextureDimension();
    // A mismatch is only logged. The texture stays assigned, and a lookup that asks for the
    // declared dimension will pass over this slot.
    if (declared != kTexDimAny && declared != dimension)
        ErrorStringFormat("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                          GetTextureDimensionName(dimension), GetTextureDimensionName(declared),
                          PropertyNameText(id));
}

TexEnv* PropertySheet::SetTexture(int32_t id, TexEnvTexture* texture)
{
    TextureEntry& entry = GetOrCreateTextureEntry(id);
    AssignTextureToSlot(id, entry, texture);
    SetTexelSizeFromTexture(entry, texture);
    CheckTextureDimension(id, entry, texture);
    // Comes after the assignment, so that it uses the slot's UV scale as it stands with the new
    // texture.
    UpdateScaleOffset(entry);
    return entry.texEnv;
}

TexEnv* PropertySheet::SetTextureWithPlacement(int32_t id, TexEnvTexture* texture, float scaleX, float scaleY,
                                               float offsetX, float offsetY)
{
    TextureEntry& entry = GetOrCreateTextureEntry(id);
    AssignTextureToSlot(id, entry, texture);
    entry.texEnv->SetOffset(offsetX, offsetY);
    entry.texEnv->SetScale(scaleX, scaleY);
    // Has to follow SetOffset and SetScale, because it reads the placement back from the slot.
    UpdateScaleOffset(entry);
    SetTexelSizeFromTexture(entry, texture);
    CheckTextureDimension(id, entry, texture);
    return entry.texEnv;
}

void PropertySheet::SetTextureByID(int32_t id, TextureID texture, int32_t width, int32_t height, float texelWidth,
                                   float texelHeight, float texelScaleX, float texelScaleY)
{
    TextureEntry& entry = GetOrCreateTextureEntry(id);
    EnsureTextureVectors(id, entry);
    // There is no texture object here, so the slot is bound as 2D and the size values come from
    // the caller. An ID of 0 clears the slot and puts the texel size back to ones.
    if (texture != 0)
    {
        entry.texEnv->SetTexture(texture, kTexDim2D, nullptr, &entry.scaleOffset->x);
        entry.texEnv->SetTexelScale(texelScaleX, texelScaleY);
        *entry.texelSize = Vector4f(texelWidth, texelHeight, (float)width, (float)height);
    }
    else
    {
        entry.texEnv->SetTexture(0, kTexDimNone, nullptr, &entry.scaleOffset->x);
        *entry.texelSize = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    UpdateScaleOffset(entry);
}

void PropertySheet::SetTextureScale(int32_t id, float x, float y)
{
    TextureEntry& entry = GetOrCreateTextureEntry(id);
    entry.texEnv->SetScale(x, y);
    // Only x and y change, so the offset in z and w is kept; the slot itself holds the scale
    // without the UV factor.
    entry.scaleOffset->x = x * entry.texEnv->GetUVScaleX();
    entry.scaleOffset->y = y * entry.texEnv->GetUVScaleY();
}

void PropertySheet::SetTextureOffset(int32_t id, float x, float y)
{
    TextureEntry& entry = GetOrCreateTextureEntry(id);
    entry.texEnv->SetOffset(x, y);
    entry.scaleOffset->z = x;
    entry.scaleOffset->w = y;
}

void PropertySheet::SetTextureScaleOffsetComponent(int32_t id, int32_t component, float value)
{
    if (component < 0 || component > 3)
        return;
    TextureEntry& entry = GetOrCreateTextureEntry(id);
    entry.texEnv->SetScaleOffsetComponent(component, value);
    // The slot gets the raw value, while components 0 and 1 are multiplied for the vector: 3 with
    // a UV scale of 0.5 is stored as 1.5. Components 2 and 3 are offsets and go in as they are.
    float stored = value;
    if (component == 0)
        stored *= entry.texEnv->GetUVScaleX();
    else if (component == 1)
        stored *= entry.texEnv->GetUVScaleY();
    (*entry.scaleOffset)[component] = stored;
}

// ---- whole sheet

void PropertySheet::Lerp(const PropertySheet& a, const PropertySheet& b, float t)
{
    // Only IDs found in a are written; those only in b are ignored, and other values of this sheet
    // stay. An ID missing in b blends towards 0. With a = 2, b = 6 and t = 0.25 the result is 1.5
    // + 1.5 = 3.
    for (const auto& [id, value] : a.m_Floats)
    {
        Floats::const_iterator other = b.m_Floats.find(id);
        const float to = other != b.m_Floats.end() ? other->second : 0.0f;
        m_Floats[id] = to * t + value * (1.0f - t);
    }
    for (const auto& [id, value] : a.m_Vectors)
    {
        Vectors::const_iterator other = b.m_Vectors.find(id);
        const Vector4f& to = other != b.m_Vectors.end() ? other->second : kSheetZeroVector;
        // Blends each component like the floats above; arrays, textures and buffers are not
        // touched.
        Vector4f& out = m_Vectors[id];
        for (int c = 0; c < 4; ++c)
            out[c] = to[c] * t + value[c] * (1.0f - t);
    }
}

int32_t PropertySheet::GetMemorySize() const
{
    return (int32_t)(172 + 8 * m_Floats.size() + 20 * m_Vectors.size() + 12 * m_FloatArrays.size() +
                     m_FloatBuffer.size() + 16 * m_TexEnvs.size() + 8 * m_ColorProperties.size() +
                     8 * m_ComputeBuffers.size());
}
} // namespace ShaderLang
