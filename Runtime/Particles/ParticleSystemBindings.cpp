// KavraEngine.ParticleSystem: every call turns the wrapper into the component (a null or destroyed
// one raises NullReferenceException), waits for the frame's particle jobs and looks the component up
// again before it touches anything. Only the collision-event reads and the collider lookup skip the
// wait: the jobs never write the readable event list.
#include "Runtime/Particles/ParticleSystemBindings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"

// Returns the core's own environment, not a snapshot, so a later refresh shows through the
// reference. It does not wait for the jobs; the entry points below go through Synced first. The
// collision inputs are not part of it.
ParticleSystemEnvironment& RefreshParticleSystemEnvironment(ParticleSystem& system)
{
    system.RefreshSceneInputs();
    system.RefreshRendererInputs();
    return system.GetCore().jobState.environment;
}

namespace
{
// Resolve, wait for the jobs, resolve again: the component can only be used once no job runs.
ParticleSystem& Synced(MonoObject* self)
{
    // The result is dropped on purpose: this call makes a null or destroyed wrapper raise before
    // any time is spent waiting.
    ResolveScriptSelf<ParticleSystem>(self);
    ParticleSystemScheduling::SyncJobs();
    return *ResolveScriptSelf<ParticleSystem>(self);
}

// Each call waits and resolves again, so a function that needs the core more than once keeps the
// reference in a local instead of calling this twice.
ParticleSystemCore& Core(MonoObject* self)
{
    return Synced(self).GetCore();
}

ParticleSystemReadOnlyState& Settings(MonoObject* self)
{
    return Core(self).GetReadOnlyState();
}

InitialModule& Initial(MonoObject* self)
{
    return Core(self).GetInitialModule();
}

// Marks the replayed form as no longer valid. Setters call it when the new value changes which
// particles exist or how they move, since a replay from the new settings would not match the
// particles already emitted under the old ones.
void Invalidate(ParticleSystemCore& core)
{
    core.GetState().invalidateProcedural = true;
}

// Changes only the scalar: the curve's state stays as it is, so a curve in another mode is not
// turned into a constant. The optimized forms depend on the scalar and would keep the old value
// without the rebuild.
void SetScalar(MinMaxCurve& curve, float value)
{
    curve.scalar = value;
    curve.BuildOptimizedForms();
}

// The elements of a managed value-type array, or none when its element size is not the record's:
// the managed signature fixes the type, so a mismatch means a managed library of another layout.
template<class T>
T* ValueArrayElements(MonoArray* array, int32_t& length)
{
    // Set first so that every early return leaves a null pointer together with length 0, which
    // callers can pass on as an empty array.
    length = 0;
    if (array == nullptr)
        return nullptr;
    MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(array));
    // The size is checked before any element is touched: with another stride, the records would be
    // read across element borders and past the end of the array.
    if (arrayClass == nullptr || mono_array_element_size(arrayClass) != (int32_t)sizeof(T))
    {
        ErrorStringFormat("Particle system script call: array elements of %d bytes where %d were expected",
            arrayClass != nullptr ? mono_array_element_size(arrayClass) : 0, (int)sizeof(T));
        return nullptr;
    }
    length = GetScriptingArrayLengthSafe(array);
    return GetScriptingArrayElements<T>(array);
}

// --- Collision events and colliders (no wait for the jobs) ---

MonoObject* ParticleSystem_InstanceIDToCollider(int32_t instanceID)
{
    // ID 0 stands for no object and is answered without a lookup.
    if (instanceID == 0)
        return nullptr;
    return GetOrCreateScriptingWrapper(Object::IDToPointer(instanceID));
}

// Counts the events of all bodies in the readable list, while GetCollisionEvents copies those of
// one game object. An array of this size is therefore always large enough for it, as long as the
// lists do not swap in between.
int32_t ParticleSystem_get_safeCollisionEventSize(MonoObject* self)
{
    const ParticleSystemParticles& ps = ResolveScriptSelf<ParticleSystem>(self)->GetCore().GetParticles();
    return (int32_t)ps.collisionEvents[1 - ps.currentCollisionEventList].size();
}

// The script's record: the event without its body.
constexpr size_t kScriptCollisionEventSize = offsetof(ParticleCollisionEvent, bodyInstanceID);
// Scripts receive the leading 40 bytes of each event. A field added or moved before bodyInstanceID
// would shift that layout, and this stops the build instead of handing scripts wrong data.
static_assert(kScriptCollisionEventSize == 40, "the scripts' collision event is 40 bytes");

// Matches through the component's game object, so several colliders on one object all count. A
// body that is no longer loaded belongs to nobody, and its events are passed over.
bool BodyBelongsTo(int32_t bodyInstanceID, GameObject* gameObject)
{
    Object* body = Object::IDToPointerNoLoad(bodyInstanceID);
    if (body == nullptr || !Object::IsDerivedFromClassID(body->GetClassID(), ClassID_Component))
        return false;
    return static_cast<Component*>(body)->GetGameObjectPtr() == gameObject;
}

// Returns the number of events copied, at most the array's length; the rest are left out without
// an error. It reads the list that delivery completed, 1 - currentCollisionEventList, which is why
// it needs no wait.
int32_t ParticleSystem_GetCollisionEvents(MonoObject* self, MonoObject* gameObjectWrapper, MonoArray* events)
{
    ParticleSystem& system = *ResolveScriptSelf<ParticleSystem>(self);
    GameObject* gameObject = ResolveScriptSelf<GameObject>(gameObjectWrapper);
    int32_t capacity = 0;
    char* out = events != nullptr ? (char*)GetScriptingArrayStart(events) : nullptr;
    if (events != nullptr)
    {
        MonoClass* arrayClass = mono_object_get_class(reinterpret_cast<MonoObject*>(events));
        // On a mismatch or a null array the capacity stays 0, so the loop never runs, out is never
        // written and the result is 0.
        if (arrayClass != nullptr && mono_array_element_size(arrayClass) == (int32_t)kScriptCollisionEventSize)
            capacity = GetScriptingArrayLengthSafe(events);
        else
            ErrorString("Particle system script call: the collision event array has elements of another size");
    }
    const ParticleSystemParticles& ps = system.GetCore().GetParticles();
    const dynamic_array<ParticleCollisionEvent>& list = ps.collisionEvents[1 - ps.currentCollisionEventList];
    // The list is sorted by body: the events of one game object's bodies come in one run, and each
    // body is looked up once.
    int32_t copied = 0;
    bool inRun = false;
    int32_t lastBody = 0;
    bool lastBelongs = false;
    for (size_t i = 0; i < list.size() && copied < capacity; ++i)
    {
        const ParticleCollisionEvent& event = list[i];
        // The test for i == 0 forces a lookup for the first event even if its body ID equals the
        // initial 0 of lastBody. For bodies 5, 5, 9 there are two lookups, not three.
        if (i == 0 || event.bodyInstanceID != lastBody)
        {
            lastBody = event.bodyInstanceID;
            lastBelongs = BodyBelongsTo(lastBody, gameObject);
        }
        if (!lastBelongs)
        {
            // Once the run has started, the first foreign body ends it, because no later event can
            // belong to this game object. This relies on the list's order; before the run, foreign
            // events are merely skipped.
            if (inRun)
                break;
            continue;
        }
        inRun = true;
        // Steps by the script's 40 bytes in the output but by the full event in the list, so the
        // body ID stays behind.
        memcpy(out + (size_t)copied * kScriptCollisionEventSize, &event, kScriptCollisionEventSize);
        ++copied;
    }
    return copied;
}

// --- Settings and state ---

float ParticleSystem_get_startDelay(MonoObject* self) { return Settings(self).startDelay; }
void ParticleSystem_set_startDelay(MonoObject* self, float value) { Settings(self).startDelay = value; }
mono_bool ParticleSystem_get_isPlaying(MonoObject* self) { return Core(self).IsPlaying(); }
mono_bool ParticleSystem_get_isStopped(MonoObject* self) { return Core(self).IsStopped(); }
mono_bool ParticleSystem_get_isPaused(MonoObject* self) { return Core(self).IsPaused(); }
mono_bool ParticleSystem_get_loop(MonoObject* self) { return Settings(self).looping; }
// mono_bool is an integer type; the comparison makes any non-zero value true.
void ParticleSystem_set_loop(MonoObject* self, mono_bool value) { Settings(self).looping = value != 0; }
mono_bool ParticleSystem_get_playOnAwake(MonoObject* self) { return Settings(self).playOnAwake; }
void ParticleSystem_set_playOnAwake(MonoObject* self, mono_bool value) { Settings(self).playOnAwake = value != 0; }
float ParticleSystem_get_time(MonoObject* self) { return Core(self).GetState().t; }
// The time is part of the running state rather than of the stored settings, hence the core's state
// and not Settings.
void ParticleSystem_set_time(MonoObject* self, float value) { Core(self).GetState().t = value; }
float ParticleSystem_get_duration(MonoObject* self) { return Settings(self).lengthInSec; }
float ParticleSystem_get_playbackSpeed(MonoObject* self) { return Settings(self).speed; }
void ParticleSystem_set_playbackSpeed(MonoObject* self, float value) { Settings(self).speed = value; }
int32_t ParticleSystem_get_particleCount(MonoObject* self) { return (int32_t)Core(self).GetParticles().array_size(); }
uint32_t ParticleSystem_get_randomSeed(MonoObject* self) { return Settings(self).randomSeed; }
// Changes the stored seed only; this call does not reseed the generators, which PostLoad does from
// this value.
void ParticleSystem_set_randomSeed(MonoObject* self, uint32_t value) { Settings(self).randomSeed = value; }

// 0 local (the system moves with its transform), 1 world.
int32_t ParticleSystem_get_simulationSpace(MonoObject* self) { return Settings(self).moveWithTransform ? 0 : 1; }
// Anything other than 0 means world space: a value of 2 is stored as false and reads back as 1.
void ParticleSystem_set_simulationSpace(MonoObject* self, int32_t value) { Settings(self).moveWithTransform = value == 0; }

// --- Emission and start values ---

mono_bool ParticleSystem_get_enableEmission(MonoObject* self) { return Core(self).GetEmissionModule().GetEnabled(); }
// Switching emission changes which particles exist, so the replayed form is dropped.
void ParticleSystem_set_enableEmission(MonoObject* self, mono_bool value)
{
    ParticleSystemCore& core = Core(self);
    core.GetEmissionModule().SetEnabled(value != 0);
    Invalidate(core);
}

// Reads the scalar whatever state the curve is in; the other scalar getters here do the same.
float ParticleSystem_get_emissionRate(MonoObject* self) { return Core(self).GetEmissionModule().rate.scalar; }
void ParticleSystem_set_emissionRate(MonoObject* self, float value)
{
    ParticleSystemCore& core = Core(self);
    SetScalar(core.GetEmissionModule().rate, value);
    Invalidate(core);
}

float ParticleSystem_get_startSpeed(MonoObject* self) { return Initial(self).startSpeed.scalar; }
// The start speed decides where each particle is at a given age, so a replay with the new value
// would make living particles jump.
void ParticleSystem_set_startSpeed(MonoObject* self, float value)
{
    ParticleSystemCore& core = Core(self);
    SetScalar(core.GetInitialModule().startSpeed, value);
    Invalidate(core);
}

// Size and rotation do not change which particles exist, so the procedural mode stays valid.
float ParticleSystem_get_startSize(MonoObject* self) { return Initial(self).startSize.scalar; }
void ParticleSystem_set_startSize(MonoObject* self, float value) { SetScalar(Initial(self).startSize, value); }
float ParticleSystem_get_startRotation(MonoObject* self) { return Initial(self).startRotation.scalar; }
void ParticleSystem_set_startRotation(MonoObject* self, float value) { SetScalar(Initial(self).startRotation, value); }

float ParticleSystem_get_startLifetime(MonoObject* self) { return Initial(self).startLifetime.scalar; }
// The lifetime decides when particles die, and with that which ones a replay would produce.
void ParticleSystem_set_startLifetime(MonoObject* self, float value)
{
    ParticleSystemCore& core = Core(self);
    SetScalar(core.GetInitialModule().startLifetime, value);
    Invalidate(core);
}

float ParticleSystem_get_gravityModifier(MonoObject* self) { return Initial(self).gravityModifier; }
// A plain float with no optimized forms to rebuild, but it bends every path, so the replayed form
// still has to go.
void ParticleSystem_set_gravityModifier(MonoObject* self, float value)
{
    ParticleSystemCore& core = Core(self);
    core.GetInitialModule().gravityModifier = value;
    Invalidate(core);
}

int32_t ParticleSystem_get_maxParticles(MonoObject* self) { return Initial(self).maxNumParticles; }
// Goes through the core instead of writing the field the getter reads, as PostLoad does when it
// sets the limit to 0 for a damaged system.
void ParticleSystem_set_maxParticles(MonoObject* self, int32_t value) { Core(self).SetMaxNumParticles(value); }

void ParticleSystem_INTERNAL_get_startColor(MonoObject* self, ColorRGBAf* color)
{
    *color = ColorRGBAf(Initial(self).startColor.maxColor);
}

uint8_t ParticleColorByte(float v)
{
    // NaN fails both comparisons and counts as 0.
    const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    // Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps the top at 255.5,
    // which truncates to 255 and cannot wrap.
    return (uint8_t)(clamped * 255.0f + 0.5f);
}

// Writes only the maximum colour, the one the getter reads; the gradient's state and its minimum
// side stay. Channels are stored as bytes, so 0.5 is kept as 128 and reads back as about 0.502.
void ParticleSystem_INTERNAL_set_startColor(MonoObject* self, const ColorRGBAf* color)
{
    ColorRGBA32& stored = Initial(self).startColor.maxColor;
    stored.r = ParticleColorByte(color->r);
    stored.g = ParticleColorByte(color->g);
    stored.b = ParticleColorByte(color->b);
    stored.a = ParticleColorByte(color->a);
}

// --- Particles ---

void ParticleSystem_SetParticles(MonoObject* self, MonoArray* particles, int32_t size)
{
    ParticleSystemCore& core = Core(self);
    int32_t length = 0;
    const ScriptParticle* records = ValueArrayElements<ScriptParticle>(particles, length);
    // A size that is negative or beyond the array means the whole array: with 8 elements, -1 and
    // 12 both give 8, and 3 gives 3. This also keeps a negative number out of the conversion to
    // size_t, where it would become huge.
    const int32_t n = size >= 0 && size <= length ? size : length;
    core.SetParticles(records, (size_t)n);
}

// The array's length bounds what the core may write, and a null or mismatched array passes 0. The
// return value is the core's count, not the array's length.
int32_t ParticleSystem_GetParticles(MonoObject* self, MonoArray* particles)
{
    ParticleSystemCore& core = Core(self);
    int32_t length = 0;
    ScriptParticle* records = ValueArrayElements<ScriptParticle>(particles, length);
    return (int32_t)core.GetParticles(records, (size_t)length);
}

// --- Playback ---

void ParticleSystem_Internal_Simulate(MonoObject* self, float t, mono_bool restart)
{
    // The component itself is kept, not just its core, because the refresh needs it. Synced must
    // come first: the refresh writes the environment that a running job may be reading.
    ParticleSystem& system = Synced(self);
    system.GetCore().Simulate(RefreshParticleSystemEnvironment(system), t, restart != 0);
}

void ParticleSystem_Internal_Play(MonoObject* self)
{
    ParticleSystem& system = Synced(self);
    system.GetCore().Play(RefreshParticleSystemEnvironment(system), true);
}

// These four take no environment, so the synced core is enough and no refresh is made.
void ParticleSystem_Internal_Stop(MonoObject* self) { Core(self).Stop(); }
void ParticleSystem_Internal_Pause(MonoObject* self) { Core(self).Pause(); }
void ParticleSystem_Internal_Clear(MonoObject* self) { Core(self).Clear(true); }
mono_bool ParticleSystem_Internal_IsAlive(MonoObject* self) { return Core(self).IsAlive(); }

// Emits a number of particles from the system's own settings; Internal_Emit below adds a single
// particle described by the script's record.
void ParticleSystem_INTERNAL_CALL_Emit(MonoObject* self, int32_t count)
{
    ParticleSystem& system = Synced(self);
    system.GetCore().Emit(RefreshParticleSystemEnvironment(system), count);
}

void ParticleSystem_Internal_Emit(MonoObject* self, const ScriptParticle* particle)
{
    ParticleSystem& system = Synced(self);
    system.GetCore().EmitParticle(RefreshParticleSystemEnvironment(system), *particle);
}

// Builds the managed name and the C++ function from one token: get_loop gives
// "KavraEngine.ParticleSystem::get_loop" and &ParticleSystem_get_loop. A misspelt entry therefore
// fails to compile.
#define KAVRA_PARTICLE_SYSTEM_ENTRY(NAME) {"KavraEngine.ParticleSystem::" #NAME, (const void*)&ParticleSystem_##NAME}
// A new binding has to be listed here as well as defined above; without its entry it is never
// registered, and the script call finds no implementation.
const InternalCallEntry kParticleSystemBindings[] = {
    KAVRA_PARTICLE_SYSTEM_ENTRY(InstanceIDToCollider),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_startDelay),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_startDelay),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_isPlaying),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_isStopped),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_isPaused),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_loop),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_loop),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_playOnAwake),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_playOnAwake),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_time),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_time),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_duration),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_playbackSpeed),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_playbackSpeed),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_particleCount),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_safeCollisionEventSize),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_enableEmission),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_enableEmission),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_emissionRate),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_emissionRate),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_startSpeed),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_startSpeed),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_startSize),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_startSize),
    KAVRA_PARTICLE_SYSTEM_ENTRY(INTERNAL_get_startColor),
    KAVRA_PARTICLE_SYSTEM_ENTRY(INTERNAL_set_startColor),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_startRotation),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_startRotation),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_startLifetime),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_startLifetime),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_gravityModifier),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_gravityModifier),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_maxParticles),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_maxParticles),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_simulationSpace),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_simulationSpace),
    KAVRA_PARTICLE_SYSTEM_ENTRY(get_randomSeed),
    KAVRA_PARTICLE_SYSTEM_ENTRY(set_randomSeed),
    KAVRA_PARTICLE_SYSTEM_ENTRY(SetParticles),
    KAVRA_PARTICLE_SYSTEM_ENTRY(GetParticles),
    KAVRA_PARTICLE_SYSTEM_ENTRY(GetCollisionEvents),
    KAVRA_PARTICLE_SYSTEM_ENTRY(Internal_Simulate),
    KAVRA_PARTICLE_SYSTEM_ENTRY(Internal_Play),
    KAVRA_PARTICLE_SYSTEM_ENTRY(Internal_Stop),
    KAVRA_PARTICLE_SYSTEM_ENTRY(Internal_Pause),
    KAVRA_PARTICLE_SYSTEM_ENTRY(Internal_Clear),
    KAVRA_PARTICLE_SYSTEM_ENTRY(Internal_IsAlive),
    KAVRA_PARTICLE_SYSTEM_ENTRY(INTERNAL_CALL_Emit),
    KAVRA_PARTICLE_SYSTEM_ENTRY(Internal_Emit),
};
#undef KAVRA_PARTICLE_SYSTEM_ENTRY
} // namespace

// The table and the functions have internal linkage, so this is the way they reach the runtime.
// The count comes from the array itself and follows every entry added or removed.
void RegisterParticleSystemBindings()
{
    RegisterInternalCallTable(kParticleSystemBindings, (int)(sizeof(kParticleSystemBindings) / sizeof(kParticleSystemBindings[0])));
}
