#pragma once
// How the device reads shader property values. Values live in the shader layer's property sheets;
// the device reads them only through the lookups that layer installs (the sheet, the global sheet,
// the device's built-ins, a default, with where each value was found). Until they are installed,
// every value reads as its default.
#include <cstdint>

#include "Runtime/Gfx/GfxDeviceTypes.h"
#include "Runtime/Gfx/ShaderValueRef.h"

struct TexEnvBinding;

namespace ShaderLang
{
class PropertySheet;

// Where a looked-up value was found.
enum ValueSource : int32_t
{
    kValueSourceSheet = 0,
    kValueSourceGlobal = 1,
    kValueSourceBuiltin = 2,
    kValueSourceNone = 3,    // the property ID was -1
    kValueSourceDefault = 4, // nothing holds it: a shared default
};
} // namespace ShaderLang

// A null sheet reads as an empty one. Returned pointers stay valid until the sheet holding the
// value changes.
struct ShaderValueLookups
{
    // One float (the x component for a built-in vector).
    const float* (*getFloat)(const ShaderLang::PropertySheet* sheet, int32_t id, int32_t& source);
    // Four floats.
    const float* (*getVector)(const ShaderLang::PropertySheet* sheet, int32_t id, int32_t& source);
    // A float array (a matrix is 16): wanted floats in, delivered count out.
    const float* (*getArray)(const ShaderLang::PropertySheet* sheet, int32_t id, int32_t wanted, int32_t& count,
                             int32_t& source);
    // The texture slot for a dimension code (5: any) prepared as the binding of a unit, with its matrix.
    void (*prepareTexture)(const ShaderLang::PropertySheet* sheet, int32_t id, int32_t dimension, int32_t unit,
                           TexEnvBinding& out, int32_t& source);
    // The dimension and texture-generation mode of the slot holding the ID, -1 and -1 for none.
    void (*getTextureInfo)(const ShaderLang::PropertySheet* sheet, int32_t id, int32_t& dimension, int32_t& texGen);
    int32_t (*getComputeBuffer)(const ShaderLang::PropertySheet* sheet, int32_t id, int32_t& source);
};

// Installs the lookups (null: back to the defaults); the table must outlive its use.
void SetShaderValueLookups(const ShaderValueLookups* lookups);
const ShaderValueLookups& GetShaderValueLookups();

namespace ShaderLang
{
// A literal as it is, a property through the installed lookups (missing: 0).
float EvaluateValueRef(const ValueRef& ref, const PropertySheet* sheet);
// The whole-vector property when set, else the four components one by one.
void EvaluateVectorRef(const VectorRef& ref, const PropertySheet* sheet, float out[4]);
// Fog settings of a mode with their references evaluated.
GfxFogParams EvaluateFogParams(int32_t mode, const ValueRef& start, const ValueRef& end, const ValueRef& density,
                               const VectorRef& color, const PropertySheet* sheet);
} // namespace ShaderLang
