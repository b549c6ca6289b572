// The lookup chain every property read goes through: this sheet, the global sheet, the device's
// built-in values for tagged IDs, else a shared default. Nothing here allocates or changes a map.
#include <algorithm>

#include "Runtime/Gfx/GfxDevice.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"

namespace ShaderLang
{
namespace
{
// The getters hand out the addresses of these constants, so they need static lifetime. Being
// const, they can serve all sheets at once.
const float kZeroFloat = 0.0f;
const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
const int32_t kZeroBuffer = 0;
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Built-in IDs carry a tag in their top bits; the kinds index their tables by fewer low bits.
inline bool IsTagged(int32_t id)
{
    // The unsigned cast makes IDs with the sign bit set count as tagged too. That includes -1,
    // which is why callers test for -1 before they ask.
    return (uint32_t)id > 0x3FFFFFFFu;
}
inline uint32_t VectorIndex(int32_t id)
{
    // The masks differ in width: for 0x50000003 this one gives 3, while TextureIndex keeps bit 28
    // and gives 0x10000003. An ID has to be decoded with the mask of its own kind.
    return (uint32_t)id & 0x0FFFFFFFu;
}
inline uint32_t MatrixIndex(int32_t id)
{
    return (uint32_t)id & 0x03FFFFFFu;
}
inline uint32_t TextureIndex(int32_t id)
{
    return (uint32_t)id & 0x3FFFFFFFu;
}

const Matrix4x4f* GetBuiltinMatrix(uint32_t index)
{
    // The index is unsigned, so this one comparison covers the whole range; past the table the
    // caller falls back to the identity matrix.
    if (index >= (uint32_t)kBuiltinMatrixCount)
        return nullptr;
    return &GetGfxDevice().GetBuiltinParamValues().matrices[index];
}

// A stored array is taken when more than a matrix is asked for or it holds all that is asked.
const float* TakeArray(const PropertySheet& sheet, int32_t id, int32_t wanted, int32_t& count)
{
    int32_t stored = 0;
    const float* values = sheet.FindFloatArray(id, stored);
    // Asking for 16 with 12 stored is refused, because half a matrix is no use; asking for 32 with
    // 20 stored is taken with a count of 20. On refusal count stays unchanged, so the caller has
    // to set it.
    if (values == nullptr || (wanted <= 16 && stored < wanted))
        return nullptr;
    count = std::min(stored, wanted);
    return values;
}

// A slot that exists but holds texture ID 0 counts as unset, which lets the search go on to the
// next source.
bool IsAcceptable(const TexEnv* slot, int32_t dimension)
{
    return slot != nullptr && slot->GetTextureID() != 0 &&
           (dimension == kTexDimAny || slot->GetDimension() == dimension);
}
} // namespace

const float* PropertySheet::GetValuePropBeyondSheet(int32_t id, int32_t& source) const
{
    if (id == -1)
    {
        source = kValueSourceNone;
        return &kZeroFloat;
    }
    // Tagged IDs end in this branch: one with no built-in vector gets the default and is not
    // looked up in the global sheet.
    if (IsTagged(id))
    {
        if (const Vector4f* builtin = GetBuiltinVector(VectorIndex(id)))
        {
            source = kValueSourceBuiltin;
            // A float read of a built-in vector yields its x component.
            return &builtin->x;
        }
        source = kValueSourceDefault;
        return &kZeroFloat;
    }
    // The inline part found nothing in this sheet.
    const PropertySheet& global = GetGlobalPropertySheet();
    // When this sheet is the global one, it has been searched already.
    if (&global != this)
    {
        Floats::const_iterator i = global.m_Floats.find(id);
        if (i != global.m_Floats.end())
        {
            source = kValueSourceGlobal;
            return &i->second;
        }
    }
    source = kValueSourceDefault;
    return &kZeroFloat;
}

const Vector4f* PropertySheet::GetVectorValuePropBeyondSheet(int32_t id, int32_t& source) const
{
    if (id == -1)
    {
        source = kValueSourceNone;
        return &kZeroVector;
    }
    if (IsTagged(id))
    {
        // Unlike the float read, this returns the whole built-in vector.
        if (const Vector4f* builtin = GetBuiltinVector(VectorIndex(id)))
        {
            source = kValueSourceBuiltin;
            return builtin;
        }
        source = kValueSourceDefault;
        return &kZeroVector;
    }
    const PropertySheet& global = GetGlobalPropertySheet();
    if (&global != this)
    {
        Vectors::const_iterator i = global.m_Vectors.find(id);
        if (i != global.m_Vectors.end())
        {
            source = kValueSourceGlobal;
            return &i->second;
        }
    }
    source = kValueSourceDefault;
    return &kZeroVector;
}

const float* PropertySheet::GetArrayValueProp(int32_t id, int32_t wanted, int32_t& count, int32_t& source) const
{
    // Built-in and identity matrices hold 16 floats, so a request for 40 that ends at one of them
    // reports a count of 16. Stored arrays may report more.
    const int32_t matrixCount = std::max(0, std::min(wanted, 16));
    if (id == -1)
    {
        source = kValueSourceNone;
        count = matrixCount;
        return kIdentityMatrix;
    }
    if (IsTagged(id))
    {
        count = matrixCount;
        if (const Matrix4x4f* builtin = GetBuiltinMatrix(MatrixIndex(id)))
        {
            source = kValueSourceBuiltin;
            return builtin->GetPtr();
        }
        source = kValueSourceDefault;
        return kIdentityMatrix;
    }
    if (const float* values = TakeArray(*this, id, wanted, count))
    {
        source = kValueSourceSheet;
        return values;
    }
    const PropertySheet& global = GetGlobalPropertySheet();
    if (&global != this)
        if (const float* values = TakeArray(global, id, wanted, count))
        {
            source = kValueSourceGlobal;
            return values;
        }
    source = kValueSourceDefault;
    // The two TakeArray attempts left count alone, so it is set here to match the identity matrix.
    count = matrixCount;
    return kIdentityMatrix;
}

TexEnv* PropertySheet::GetTexEnvProp(int32_t id, int32_t dimension, int32_t& source) const
{
    // A dimension outside the table is treated as "any", which also keeps the default lookup below
    // within the known dimensions.
    if (dimension < 0 || dimension >= kTexDimCount)
        dimension = kTexDimAny;
    if (id == -1)
    {
        source = kValueSourceNone;
        return &GetDefaultTexEnv(dimension);
    }
    // Unlike the vector and matrix reads, a missing or unsuitable built-in does not end the search
    // here; the ID goes on through the sheets.
    if (IsTagged(id))
    {
        TexEnv* builtin = GetBuiltinTexEnv(TextureIndex(id));
        if (IsAcceptable(builtin, dimension))
        {
            source = kValueSourceBuiltin;
            return builtin;
        }
    }
    const PropertySheet& global = GetGlobalPropertySheet();
    if (TexEnv* slot = FindTexEnv(id))
    {
        if (IsAcceptable(slot, dimension))
        {
            source = kValueSourceSheet;
            return slot;
        }
        // The slot exists but is empty or has the wrong dimension. Its own default texture name is
        // tried before the global sheet's slot of the same ID, so a property's declared default
        // wins over a global texture.
        const int32_t fallbackName = slot->GetDefaultTextureName();
        if (fallbackName != -1)
        {
            if (IsTagged(fallbackName))
            {
                TexEnv* builtin = GetBuiltinTexEnv(TextureIndex(fallbackName));
                if (IsAcceptable(builtin, dimension))
                {
                    source = kValueSourceBuiltin;
                    return builtin;
                }
            }
            else if (TexEnv* named = global.FindTexEnv(fallbackName); IsAcceptable(named, dimension))
            {
                source = kValueSourceGlobal;
                return named;
            }
        }
    }
    // Reached also when the slot's default name led nowhere. If nothing fits here either, the
    // default slot is returned, so callers get a non-null result.
    if (&global != this)
        if (TexEnv* slot = global.FindTexEnv(id); IsAcceptable(slot, dimension))
        {
            source = kValueSourceGlobal;
            return slot;
        }
    source = kValueSourceDefault;
    return &GetDefaultTexEnv(dimension);
}

// Reports on the first slot found without asking whether it holds a texture, so an empty slot in
// this sheet hides a filled global one. Both outputs are -1 when there is no slot.
void PropertySheet::GetTextureInfoProp(int32_t id, int32_t& dimension, int32_t& texGen) const
{
    const TexEnv* slot = nullptr;
    if (id != -1)
    {
        if (IsTagged(id))
            slot = GetBuiltinTexEnv(TextureIndex(id));
        else
        {
            slot = FindTexEnv(id);
            if (slot == nullptr)
                slot = GetGlobalPropertySheet().FindTexEnv(id);
        }
    }
    dimension = slot != nullptr ? slot->GetDimension() : -1;
    texGen = slot != nullptr ? slot->GetTexGen() : -1;
}

const int32_t* PropertySheet::GetComputeBufferProp(int32_t id, int32_t& source) const
{
    if (id == -1)
    {
        source = kValueSourceNone;
        return &kZeroBuffer;
    }
    ComputeBuffers::const_iterator i = m_ComputeBuffers.find(id);
    // A stored handle of 0 counts as unset, so a buffer cleared in this sheet lets the global one
    // show through.
    if (i != m_ComputeBuffers.end() && i->second != 0)
    {
        source = kValueSourceSheet;
        return &i->second;
    }
    const PropertySheet& global = GetGlobalPropertySheet();
    if (&global != this)
    {
        i = global.m_ComputeBuffers.find(id);
        if (i != global.m_ComputeBuffers.end() && i->second != 0)
        {
            source = kValueSourceGlobal;
            return &i->second;
        }
    }
    source = kValueSourceDefault;
    return &kZeroBuffer;
}
} // namespace ShaderLang
