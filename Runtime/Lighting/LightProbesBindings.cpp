// KavraEngine.LightProbes: the baked probe set's positions, coefficients and cell count, and the
// probe blended at a position. Coefficient arrays of the wrong length raise ArgumentException
// before anything else is looked at; a null or destroyed self raises NullReferenceException.
#include <cstdint>
#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Rendering/Renderer.h"

namespace
{
// Coefficient arrays are copied as whole sets.
static_assert(sizeof(ProbeCoefficientSet) == sizeof(float) * ProbeCoefficientSet::kFloatCount);

// The array length is tested before self is resolved, so a wrong length is reported even when self
// is destroyed. No start cell is passed, so the walk begins at the renderer's cell hint, or at
// cell 0 without a usable one.
void LightProbes_INTERNAL_CALL_GetInterpolatedLightProbe(MonoObject* self, const Vector3f* position,
                                                         MonoObject* renderer, MonoArray* coefficients)
{
    // The blend writes 27 floats straight into the managed array's storage, so any other length
    // has to be stopped here.
    if (GetScriptingArrayLengthSafe(coefficients) != ProbeCoefficientSet::kFloatCount)
        RaiseArgumentException("Coefficients array must have 9*3 elements");
    LightProbes* probes = ResolveScriptSelf<LightProbes>(self);
    probes->GetInterpolatedLightProbe(*position, ResolveScriptObject<Renderer>(renderer),
                                      GetScriptingArrayElements<float>(coefficients));
}

MonoArray* LightProbes_get_positions(MonoObject* self)
{
    LightProbes* probes = ResolveScriptSelf<LightProbes>(self);
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    // Without the managed vector class no array can be made; the caller gets null rather than an
    // empty array.
    if (classes == nullptr || classes->vector3 == nullptr)
        return nullptr;
    const int32_t count = probes->GetProbeCount();
    MonoArray* array = CreateScriptingArray(classes->vector3, count);
    // With no probes the new array is returned empty and the copy is skipped, since the source
    // pointer may then be null.
    if (count > 0)
        std::memcpy(GetScriptingArrayElements<Vector3f>(array), probes->GetPositions(), sizeof(Vector3f) * (size_t)count);
    return array;
}

MonoArray* LightProbes_get_coefficients(MonoObject* self)
{
    LightProbes* probes = ResolveScriptSelf<LightProbes>(self);
    const int32_t sets = probes->GetCoefficientSetCount();
    // The sets are flattened one after another: two sets give 54 floats, and green of basis 1 in
    // the second set is element 27 + 3 * 1 + 1 = 31.
    MonoArray* array = CreateScriptingArray(mono_get_single_class(), sets * ProbeCoefficientSet::kFloatCount);
    if (sets > 0)
        std::memcpy(GetScriptingArrayElements<float>(array), probes->GetCoefficients(),
                    sizeof(ProbeCoefficientSet) * (size_t)sets);
    return array;
}

void LightProbes_set_coefficients(MonoObject* self, MonoArray* coefficients)
{
    LightProbes* probes = ResolveScriptSelf<LightProbes>(self);
    const int32_t length = GetScriptingArrayLengthSafe(coefficients);
    // The product is formed in 64 bits because 80,000,000 probes * 27 = 2,160,000,000 no longer
    // fits an int32_t. Self is resolved first here, as the expected length depends on its probe
    // count.
    if ((int64_t)length != (int64_t)probes->GetProbeCount() * ProbeCoefficientSet::kFloatCount)
        RaiseArgumentException("Coefficients array must have probeCount*9*3 elements");
    // Length 0 gets this far only when there are no probes; SetCoefficients then receives null,
    // logs it and changes nothing.
    probes->SetCoefficients(length > 0 ? GetScriptingArrayElements<float>(coefficients) : nullptr, length);
}

int32_t LightProbes_get_count(MonoObject* self)
{
    return ResolveScriptSelf<LightProbes>(self)->GetProbeCount();
}

// Outer cells are counted together with the tetrahedra, since both are kept in the same array.
int32_t LightProbes_get_cellCount(MonoObject* self)
{
    return ResolveScriptSelf<LightProbes>(self)->GetTetrahedraCount();
}

// The casts to const void* drop the signatures, so the compiler cannot notice when a function's
// parameters stop matching its managed declaration. Change both sides together.
const InternalCallEntry kLightProbesBindings[] = {
    {"KavraEngine.LightProbes::INTERNAL_CALL_GetInterpolatedLightProbe",
     (const void*)&LightProbes_INTERNAL_CALL_GetInterpolatedLightProbe},
    {"KavraEngine.LightProbes::get_positions", (const void*)&LightProbes_get_positions},
    {"KavraEngine.LightProbes::get_coefficients", (const void*)&LightProbes_get_coefficients},
    {"KavraEngine.LightProbes::set_coefficients", (const void*)&LightProbes_set_coefficients},
    {"KavraEngine.LightProbes::get_count", (const void*)&LightProbes_get_count},
    {"KavraEngine.LightProbes::get_cellCount", (const void*)&LightProbes_get_cellCount},
};
} // namespace

void RegisterLightProbesBindings()
{
    RegisterInternalCallTable(kLightProbesBindings, (int)(sizeof(kLightProbesBindings) / sizeof(kLightProbesBindings[0])));
}
