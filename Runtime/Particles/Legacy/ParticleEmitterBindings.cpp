// KavraEngine.ParticleEmitter: a null or destroyed self raises NullReferenceException and changes
// nothing. The size, energy, emission and angular spread setters keep their values at 0 or above;
// the others store what they are given. Particles cross as 15-float records, angles in degrees.
#include "Runtime/Particles/Legacy/ParticleEmitterBindings.h"

#include <algorithm>
#include <cstdint>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"

namespace
{
// The result is dereferenced without a test here, so the raise for a null or destroyed self has to
// happen inside ResolveScriptSelf.
ParticleEmitter& EmitterSelf(MonoObject* self)
{
    return *ResolveScriptSelf<ParticleEmitter>(self);
}

// Only the lower bound is applied: -2 is stored as 0 and 0.5 stays 0.5. A minimum above its
// maximum is kept as given, since no setter looks at the other field of the pair.
float EmitterNotNegative(float value)
{
    return std::max(value, 0.0f);
}

MonoBoolean ParticleEmitter_get_emit(MonoObject* self) { return EmitterSelf(self).IsEmitting(); }
// Goes through SetEmit, while most setters below write the field directly. The managed flag is an
// integer, so any value other than 0 counts as true.
void ParticleEmitter_set_emit(MonoObject* self, MonoBoolean emit) { EmitterSelf(self).SetEmit(emit != 0); }
float ParticleEmitter_get_minSize(MonoObject* self) { return EmitterSelf(self).m_MinSize; }
void ParticleEmitter_set_minSize(MonoObject* self, float value) { EmitterSelf(self).m_MinSize = EmitterNotNegative(value); }
float ParticleEmitter_get_maxSize(MonoObject* self) { return EmitterSelf(self).m_MaxSize; }
void ParticleEmitter_set_maxSize(MonoObject* self, float value) { EmitterSelf(self).m_MaxSize = EmitterNotNegative(value); }
float ParticleEmitter_get_minEnergy(MonoObject* self) { return EmitterSelf(self).m_MinEnergy; }
void ParticleEmitter_set_minEnergy(MonoObject* self, float value) { EmitterSelf(self).m_MinEnergy = EmitterNotNegative(value); }
float ParticleEmitter_get_maxEnergy(MonoObject* self) { return EmitterSelf(self).m_MaxEnergy; }
void ParticleEmitter_set_maxEnergy(MonoObject* self, float value) { EmitterSelf(self).m_MaxEnergy = EmitterNotNegative(value); }
float ParticleEmitter_get_minEmission(MonoObject* self) { return EmitterSelf(self).m_MinEmission; }
void ParticleEmitter_set_minEmission(MonoObject* self, float value) { EmitterSelf(self).m_MinEmission = EmitterNotNegative(value); }
float ParticleEmitter_get_maxEmission(MonoObject* self) { return EmitterSelf(self).m_MaxEmission; }
void ParticleEmitter_set_maxEmission(MonoObject* self, float value) { EmitterSelf(self).m_MaxEmission = EmitterNotNegative(value); }
float ParticleEmitter_get_emitterVelocityScale(MonoObject* self) { return EmitterSelf(self).m_EmitterVelocityScale; }
void ParticleEmitter_set_emitterVelocityScale(MonoObject* self, float value) { EmitterSelf(self).m_EmitterVelocityScale = value; }
// The vectors cross by address: the getter fills the caller's Vector3f and the setter copies out
// of it. Neither pointer is tested, so the managed side must pass the address of a real value.
void ParticleEmitter_INTERNAL_get_worldVelocity(MonoObject* self, Vector3f* value) { *value = EmitterSelf(self).m_WorldVelocity; }
void ParticleEmitter_INTERNAL_set_worldVelocity(MonoObject* self, const Vector3f* value) { EmitterSelf(self).m_WorldVelocity = *value; }
void ParticleEmitter_INTERNAL_get_localVelocity(MonoObject* self, Vector3f* value) { *value = EmitterSelf(self).m_LocalVelocity; }
void ParticleEmitter_INTERNAL_set_localVelocity(MonoObject* self, const Vector3f* value) { EmitterSelf(self).m_LocalVelocity = *value; }
void ParticleEmitter_INTERNAL_get_rndVelocity(MonoObject* self, Vector3f* value) { *value = EmitterSelf(self).m_RndVelocity; }
void ParticleEmitter_INTERNAL_set_rndVelocity(MonoObject* self, const Vector3f* value) { EmitterSelf(self).m_RndVelocity = *value; }
MonoBoolean ParticleEmitter_get_useWorldSpace(MonoObject* self) { return EmitterSelf(self).m_UseWorldSpace; }
// The particles keep their positions: they are read in the new space from now on.
void ParticleEmitter_set_useWorldSpace(MonoObject* self, MonoBoolean value) { EmitterSelf(self).m_UseWorldSpace = value != 0; }
MonoBoolean ParticleEmitter_get_rndRotation(MonoObject* self) { return EmitterSelf(self).m_RndRotation; }
void ParticleEmitter_set_rndRotation(MonoObject* self, MonoBoolean value) { EmitterSelf(self).m_RndRotation = value != 0; }
float ParticleEmitter_get_angularVelocity(MonoObject* self) { return EmitterSelf(self).m_AngularVelocity; }
void ParticleEmitter_set_angularVelocity(MonoObject* self, float value) { EmitterSelf(self).m_AngularVelocity = value; }
float ParticleEmitter_get_rndAngularVelocity(MonoObject* self) { return EmitterSelf(self).m_RndAngularVelocity; }
// This is the width of a random spread and has no direction, so it is held at 0 or above; the
// angular velocity above keeps its sign.
void ParticleEmitter_set_rndAngularVelocity(MonoObject* self, float value) { EmitterSelf(self).m_RndAngularVelocity = EmitterNotNegative(value); }

// The element size fixes the managed record's layout; another size is another library's Particle.
bool EmitterHasParticleElements(MonoArray* array)
{
    // Reads the class out of the object's header, so the array must not be null; both callers deal
    // with null before they get here.
    MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(array));
    // The expected size is 60 bytes, fixed by the static_assert beside the record. An array of
    // references has pointer-sized elements and is turned down here too.
    if (arrayClass != nullptr && mono_array_element_size(arrayClass) == (int32_t)sizeof(LegacyScriptParticle))
        return true;
    // The mismatch is logged and not raised as an exception, so the script carries on after the
    // call.
    ErrorStringFormat("ParticleEmitter script call: array elements of %d bytes where %d were expected",
                      arrayClass != nullptr ? mono_array_element_size(arrayClass) : 0, (int)sizeof(LegacyScriptParticle));
    return false;
}

// Each call builds a managed array holding a copy of the particles as they are now. A script that
// edits the elements has to assign the array back through set_particles for the emitter to see the
// change.
MonoArray* ParticleEmitter_get_particles(MonoObject* self)
{
    ParticleEmitter& emitter = EmitterSelf(self);
    const int32_t count = (int32_t)emitter.GetParticles().size();
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoArray* array = CreateScriptingArray(common != nullptr ? common->particle : nullptr, count);
    // An empty array needs no element check. If the elements are not 60 bytes the array goes back
    // as it was created, because filling it in steps of 60 bytes would not match its layout.
    if (array == nullptr || count == 0 || !EmitterHasParticleElements(array))
        return array;
    // The array was created with this same count, so the records written from index 0 fit it
    // exactly.
    emitter.ReadParticles(GetScriptingArrayElements<LegacyScriptParticle>(array), 0, count);
    return array;
}

void ParticleEmitter_set_particles(MonoObject* self, MonoArray* particles)
{
    ParticleEmitter& emitter = EmitterSelf(self);
    // A null array counts as an empty one.
    if (particles == nullptr)
    {
        emitter.WriteParticles(nullptr, 0);
        return;
    }
    // With the wrong element size the emitter keeps the particles it has; the error is already
    // logged by the check.
    if (!EmitterHasParticleElements(particles))
        return;
    // The length comes from the array and not from the emitter's present count, so a script may
    // hand back more or fewer particles than it read.
    emitter.WriteParticles(GetScriptingArrayElements<LegacyScriptParticle>(particles), GetScriptingArrayLengthSafe(particles));
}

// Reads the live count without building the managed array that get_particles would allocate.
int32_t ParticleEmitter_get_particleCount(MonoObject* self) { return (int32_t)EmitterSelf(self).GetParticles().size(); }
void ParticleEmitter_INTERNAL_CALL_ClearParticles(MonoObject* self) { EmitterSelf(self).ClearParticles(); }

// A burst on request, outside the timed emission. The particles take their start values from the
// emitter's settings, unlike Emit3, where the script gives every value.
void ParticleEmitter_Emit2(MonoObject* self, int32_t count)
{
    ParticleEmitter& emitter = EmitterSelf(self);
    // The reset has to come before the emission, which then runs with an inverse frame time of 0
    // because the burst belongs to no time step.
    emitter.ResetEmitterPosition();
    // A negative count is no count: it would otherwise wrap to billions.
    emitter.EmitParticles(count > 0 ? (uint32_t)count : 0u, 0.0f);
}

// Self is resolved before the record is looked at, so a destroyed emitter raises even when the
// arguments are null; a null record on a live emitter adds nothing.
void ParticleEmitter_Emit3(MonoObject* self, const LegacyEmitArguments* arguments)
{
    ParticleEmitter& emitter = EmitterSelf(self);
    if (arguments == nullptr)
        return;
    const LegacyEmitArguments& a = *arguments;
    // The float colour is packed into bytes, while the angles go on in degrees, as EmitParticle
    // takes them. Size and energy are passed as given, without the lower bound that the property
    // setters apply.
    emitter.EmitParticle(a.position, a.velocity, a.size, a.energy, ColorRGBA32(a.color), a.rotation, a.angularVelocity);
}

// Runs the emitter's ordinary update once with the script's own time step, apart from the pass
// over the listed emitters. The step is handed on unchecked.
void ParticleEmitter_Simulate(MonoObject* self, float deltaTime) { EmitterSelf(self).UpdateEmitter(deltaTime); }
MonoBoolean ParticleEmitter_get_enabled(MonoObject* self) { return EmitterSelf(self).GetEnabled(); }
// Only the flag changes: SetEnabled writes m_Enabled and leaves membership of the emitter list
// alone.
void ParticleEmitter_set_enabled(MonoObject* self, MonoBoolean enabled) { EmitterSelf(self).SetEnabled(enabled != 0); }

// Builds the script name and the function address from one token: get_emit becomes
// "KavraEngine.ParticleEmitter::get_emit" and ParticleEmitter_get_emit. The C++ function must
// therefore carry the managed method's name after its prefix.
#define KAVRA_PARTICLE_EMITTER_ENTRY(NAME) {"KavraEngine.ParticleEmitter::" #NAME, (const void*)&ParticleEmitter_##NAME}
// The cast to a plain pointer drops each function's signature, so the compiler cannot compare it
// with the managed declaration. A changed parameter or return type has to be changed on both sides
// together.
const InternalCallEntry kParticleEmitterBindings[] = {
    KAVRA_PARTICLE_EMITTER_ENTRY(get_emit),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_emit),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_minSize),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_minSize),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_maxSize),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_maxSize),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_minEnergy),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_minEnergy),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_maxEnergy),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_maxEnergy),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_minEmission),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_minEmission),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_maxEmission),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_maxEmission),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_emitterVelocityScale),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_emitterVelocityScale),
    KAVRA_PARTICLE_EMITTER_ENTRY(INTERNAL_get_worldVelocity),
    KAVRA_PARTICLE_EMITTER_ENTRY(INTERNAL_set_worldVelocity),
    KAVRA_PARTICLE_EMITTER_ENTRY(INTERNAL_get_localVelocity),
    KAVRA_PARTICLE_EMITTER_ENTRY(INTERNAL_set_localVelocity),
    KAVRA_PARTICLE_EMITTER_ENTRY(INTERNAL_get_rndVelocity),
    KAVRA_PARTICLE_EMITTER_ENTRY(INTERNAL_set_rndVelocity),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_useWorldSpace),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_useWorldSpace),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_rndRotation),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_rndRotation),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_angularVelocity),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_angularVelocity),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_rndAngularVelocity),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_rndAngularVelocity),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_particles),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_particles),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_particleCount),
    KAVRA_PARTICLE_EMITTER_ENTRY(INTERNAL_CALL_ClearParticles),
    KAVRA_PARTICLE_EMITTER_ENTRY(Emit2),
    KAVRA_PARTICLE_EMITTER_ENTRY(Emit3),
    KAVRA_PARTICLE_EMITTER_ENTRY(Simulate),
    KAVRA_PARTICLE_EMITTER_ENTRY(get_enabled),
    KAVRA_PARTICLE_EMITTER_ENTRY(set_enabled),
};
#undef KAVRA_PARTICLE_EMITTER_ENTRY
// Adding or dropping an entry stops the build until the number is changed as well, so a call
// cannot fall out of the table unnoticed.
static_assert(sizeof(kParticleEmitterBindings) / sizeof(kParticleEmitterBindings[0]) == 39,
              "KavraEngine.ParticleEmitter has 39 script calls");
} // namespace

// The functions above have internal linkage, so this table is the way they are reached from
// outside.
void RegisterParticleEmitterBindings()
{
    // The table has static storage, so its address stays valid after this function returns.
    RegisterInternalCallTable(kParticleEmitterBindings,
                              (int)(sizeof(kParticleEmitterBindings) / sizeof(kParticleEmitterBindings[0])));
}
