/*
 * Resolves shader property references to numbers through one process-wide table of function
 * pointers that can be swapped at run time. While none is installed, a fallback table answers from
 * shared constants without looking at the sheet. The Evaluate functions return literals directly
 * and send property IDs to the current table. That table is fetched again for each lookup, so a
 * swap can fall between two components of one vector or two fields of one fog setting.
 */
#include "Runtime/Gfx/ShaderValueLookups.h"

#include <atomic>

#include "Runtime/Gfx/GpuProgram.h"

namespace
{
const float kZero[4] = {0, 0, 0, 0};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

int32_t DefaultSource(int32_t id)
{
    return id == -1 ? ShaderLang::kValueSourceNone : ShaderLang::kValueSourceDefault;
}

const float* DefaultFloat(const ShaderLang::PropertySheet*, int32_t id, int32_t& source)
{
    source = DefaultSource(id);
    return kZero;
}

const float* DefaultArray(const ShaderLang::PropertySheet*, int32_t id, int32_t wanted, int32_t& count,
                          int32_t& source)
{
    source = DefaultSource(id);
    // Capped at the 16 floats kIdentity holds: wanted 4 delivers 4, wanted 64 delivers 16. Callers
    // must read up to count, not wanted.
    count = wanted < 16 ? wanted : 16;
    return kIdentity;
}

void DefaultTexture(const ShaderLang::PropertySheet*, int32_t id, int32_t, int32_t unit, TexEnvBinding& out,
                    int32_t& source)
{
    source = DefaultSource(id);
    // Resets the whole binding first, so nothing from an earlier use survives; the fields set
    // below must come after it.
    out = TexEnvBinding();
    out.textureUnit = (uint32_t)unit;
    out.flags = 2 | 0x100;
}

void DefaultTextureInfo(const ShaderLang::PropertySheet*, int32_t, int32_t& dimension, int32_t& texGen)
{
    dimension = -1;
    texGen = -1;
}

int32_t DefaultBuffer(const ShaderLang::PropertySheet*, int32_t id, int32_t& source)
{
    source = DefaultSource(id);
    return 0;
}

// Entries are positional and must follow the member order of ShaderValueLookups. DefaultFloat can
// serve both getFloat and getVector because kZero has four elements.
const ShaderValueLookups kDefaultLookups = {&DefaultFloat,   &DefaultFloat,       &DefaultArray,
                                            &DefaultTexture, &DefaultTextureInfo, &DefaultBuffer};
std::atomic<const ShaderValueLookups*> s_Lookups{nullptr};
} // namespace

void SetShaderValueLookups(const ShaderValueLookups* lookups)
{
    // Stores only the pointer. The release pairs with the acquire in GetShaderValueLookups, so a
    // thread that sees the new table also sees the contents written before this call.
    s_Lookups.store(lookups, std::memory_order_release);
}

const ShaderValueLookups& GetShaderValueLookups()
{
    const ShaderValueLookups* lookups = s_Lookups.load(std::memory_order_acquire);
    return lookups != nullptr ? *lookups : kDefaultLookups;
}

namespace ShaderLang
{
float EvaluateValueRef(const ValueRef& ref, const PropertySheet* sheet)
{
    if (ref.property == -1)
        return ref.value;
    int32_t source = kValueSourceNone;
    const float* value = GetShaderValueLookups().getFloat(sheet, ref.property, source);
    return value != nullptr ? *value : 0.0f;
}

void EvaluateVectorRef(const VectorRef& ref, const PropertySheet* sheet, float out[4])
{
    // A whole-vector property takes precedence: x, y, z and w are then not read at all.
    if (ref.property != -1)
    {
        int32_t source = kValueSourceNone;
        const float* value = GetShaderValueLookups().getVector(sheet, ref.property, source);
        for (int i = 0; i < 4; ++i)
            out[i] = value != nullptr ? value[i] : 0.0f;
        return;
    }
    out[0] = EvaluateValueRef(ref.x, sheet);
    out[1] = EvaluateValueRef(ref.y, sheet);
    out[2] = EvaluateValueRef(ref.z, sheet);
    out[3] = EvaluateValueRef(ref.w, sheet);
}

GfxFogParams EvaluateFogParams(int32_t mode, const ValueRef& start, const ValueRef& end, const ValueRef& density,
                               const VectorRef& color, const PropertySheet* sheet)
{
    GfxFogParams fog;
    fog.mode = mode;
    EvaluateVectorRef(color, sheet, fog.color);
    fog.start = EvaluateValueRef(start, sheet);
    fog.end = EvaluateValueRef(end, sheet);
    fog.density = EvaluateValueRef(density, sheet);
    return fog;
}
} // namespace ShaderLang
