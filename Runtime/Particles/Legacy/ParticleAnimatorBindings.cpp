// KavraEngine.ParticleAnimator: a null or destroyed self raises NullReferenceException and changes
// nothing. Every setter stores its value as it is (none clamps); the colour keys cross as floats
// and are kept as bytes.
#include "Runtime/Particles/Legacy/ParticleAnimatorBindings.h"

#include <cstdint>

#include <mono/metadata/object.h>

#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"

namespace
{
// The result is dereferenced untested, because a bad self has already raised by then. The
// reference is looked up anew for each call and not kept.
ParticleAnimator& AnimatorSelf(MonoObject* self)
{
    return *ResolveScriptSelf<ParticleAnimator>(self);
}

MonoBoolean ParticleAnimator_get_doesAnimateColor(MonoObject* self) { return AnimatorSelf(self).GetDoesAnimateColor(); }
void ParticleAnimator_set_doesAnimateColor(MonoObject* self, MonoBoolean value)
{
    // Comparing with 0 turns any non-zero script byte into a proper bool.
    AnimatorSelf(self).SetDoesAnimateColor(value != 0);
}

// Vectors cross by pointer: the getter copies into storage the caller provides, and a raise for
// self leaves that storage unwritten.
void ParticleAnimator_INTERNAL_get_worldRotationAxis(MonoObject* self, Vector3f* value)
{
    *value = AnimatorSelf(self).GetWorldRotationAxis();
}
void ParticleAnimator_INTERNAL_set_worldRotationAxis(MonoObject* self, const Vector3f* value)
{
    AnimatorSelf(self).SetWorldRotationAxis(*value);
}
void ParticleAnimator_INTERNAL_get_localRotationAxis(MonoObject* self, Vector3f* value)
{
    *value = AnimatorSelf(self).GetLocalRotationAxis();
}
// This axis turns with the transform, while the world axis does not; UpdateParticles adds the two
// in the particles' space.
void ParticleAnimator_INTERNAL_set_localRotationAxis(MonoObject* self, const Vector3f* value)
{
    AnimatorSelf(self).SetLocalRotationAxis(*value);
}
void ParticleAnimator_INTERNAL_get_rndForce(MonoObject* self, Vector3f* value)
{
    *value = AnimatorSelf(self).GetRndForce();
}
// The largest random change per axis and second; the animator spreads it between plus and minus
// this value.
void ParticleAnimator_INTERNAL_set_rndForce(MonoObject* self, const Vector3f* value)
{
    AnimatorSelf(self).SetRndForce(*value);
}
void ParticleAnimator_INTERNAL_get_force(MonoObject* self, Vector3f* value) { *value = AnimatorSelf(self).GetForce(); }
void ParticleAnimator_INTERNAL_set_force(MonoObject* self, const Vector3f* value)
{
    AnimatorSelf(self).SetForce(*value);
}

float ParticleAnimator_get_sizeGrow(MonoObject* self) { return AnimatorSelf(self).GetSizeGrow(); }
// A rate per second: 1 doubles the size every second, -0.5 halves it.
void ParticleAnimator_set_sizeGrow(MonoObject* self, float value) { AnimatorSelf(self).SetSizeGrow(value); }
float ParticleAnimator_get_damping(MonoObject* self) { return AnimatorSelf(self).GetDamping(); }
// The share of velocity left after one second: 1 keeps it all, 0.25 leaves a quarter.
void ParticleAnimator_set_damping(MonoObject* self, float value) { AnimatorSelf(self).SetDamping(value); }
MonoBoolean ParticleAnimator_get_autodestruct(MonoObject* self) { return AnimatorSelf(self).GetAutodestruct(); }
void ParticleAnimator_set_autodestruct(MonoObject* self, MonoBoolean value)
{
    // After true is written, an empty array alone does not end the object: particles must be seen
    // again, or the emitter must have emitted and stopped.
    AnimatorSelf(self).SetAutodestruct(value != 0);
}

MonoArray* ParticleAnimator_get_colorAnimation(MonoObject* self)
{
    // Self is resolved first, so a bad one raises before an array is created.
    ParticleAnimator& animator = AnimatorSelf(self);
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // The array is new on each read, so changing an element in script does not reach the animator
    // until the whole array is assigned back.
    MonoArray* array = CreateScriptingArray(common != nullptr ? common->color : nullptr, ParticleAnimator::kColorKeys);
    // A failed creation is handed to the script as null instead of being filled.
    if (array != nullptr)
        animator.GetColorAnimation(GetScriptingArrayElements<ColorRGBAf>(array));
    return array;
}

void ParticleAnimator_set_colorAnimation(MonoObject* self, MonoArray* colors)
{
    // Both refusals come before the animator is looked up; neither stores anything.
    RaiseIfNull(colors);
    // SetColorAnimation reads five elements without knowing the length, so arrays of 4 or 6 must
    // be refused here.
    if (GetScriptingArrayLength(colors) != ParticleAnimator::kColorKeys)
        RaiseKavraExceptionMessage(" Array needs to contain exactly 5 Colors for colorAnimation.");
    // The elements are read in place as ColorRGBAf, so the script colour must have that same
    // layout. Index 0 is the birth colour and index 4 the death colour.
    AnimatorSelf(self).SetColorAnimation(GetScriptingArrayElements<ColorRGBAf>(colors));
}

// NAME is used twice: get_damping yields the script name
// "KavraEngine.ParticleAnimator::get_damping" and the address of ParticleAnimator_get_damping. The
// cast to const void* drops the signature, so the compiler cannot check it against the script
// declaration.
#define KAVRA_PARTICLE_ANIMATOR_ENTRY(NAME) \
    {"KavraEngine.ParticleAnimator::" #NAME, (const void*)&ParticleAnimator_##NAME}
// A new function must also be entered here, as this table is what gets registered.
const InternalCallEntry kParticleAnimatorBindings[] = {
    KAVRA_PARTICLE_ANIMATOR_ENTRY(get_doesAnimateColor),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(set_doesAnimateColor),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(INTERNAL_get_worldRotationAxis),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(INTERNAL_set_worldRotationAxis),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(INTERNAL_get_localRotationAxis),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(INTERNAL_set_localRotationAxis),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(get_sizeGrow),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(set_sizeGrow),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(INTERNAL_get_rndForce),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(INTERNAL_set_rndForce),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(INTERNAL_get_force),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(INTERNAL_set_force),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(get_damping),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(set_damping),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(get_autodestruct),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(set_autodestruct),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(get_colorAnimation),
    KAVRA_PARTICLE_ANIMATOR_ENTRY(set_colorAnimation),
};
#undef KAVRA_PARTICLE_ANIMATOR_ENTRY
} // namespace

void RegisterParticleAnimatorBindings()
{
    // The count is derived from the array, so it follows added entries. The table has static
    // storage and stays valid after this call.
    RegisterInternalCallTable(kParticleAnimatorBindings,
                              (int)(sizeof(kParticleAnimatorBindings) / sizeof(kParticleAnimatorBindings[0])));
}
