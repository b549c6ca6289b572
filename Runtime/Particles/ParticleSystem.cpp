/*
 * Ties the particle core to its component: the constructor hands the modules to the core, and the
 * refresh methods copy scene, clock, renderer and collision settings into the job state the core
 * works from. After a read, PostLoad reports damaged values, reseeds, binds the shape's mesh and
 * starts the system if its game object is active. The refresh methods do not wait for jobs
 * themselves, so their callers must call SyncJobs first or run while no job steps the system.
 * Scheduling reaches back into the component through two hooks, one for the refresh and one for
 * collision messages.
 */
#include "Runtime/Particles/ParticleSystem.h"

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"

KAVRA_IMPLEMENT_SERIALIZE(ParticleSystem)

namespace
{
// The cast is unchecked, so this accessor may only be registered for ClassID_ParticleSystem, as
// InitializeParticleSystemClass does.
ShapeModule* ParticleSystemShapeOf(Object& owner)
{
    return &static_cast<ParticleSystem&>(owner).GetShapeModule();
}
} // namespace

// The core is given the addresses of this component's own modules, so a value read by Transfer or
// set on a module is the one the core works with. The addresses hold only as long as this
// component stays where it is.
ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
    m_Core.owner = this;
    m_Core.SetShapeModule(&m_Shape);
    ParticleSystemModules modules;
    modules.size = &sizeModule;
    modules.rotation = &rotationModule;
    modules.color = &colorModule;
    modules.uv = &uvModule;
    modules.velocity = &velocityModule;
    modules.force = &forceModule;
    modules.externalForces = &externalForcesModule;
    modules.clampVelocity = &clampVelocityModule;
    modules.sizeBySpeed = &sizeBySpeedModule;
    modules.rotationBySpeed = &rotationBySpeedModule;
    modules.colorBySpeed = &colorBySpeedModule;
    m_Core.SetModules(modules);
    m_Core.SetCollisionModule(&collisionModule);
    m_Core.SetSubModule(&subModule);
}

ParticleSystem::~ParticleSystem()
{
    // A job of this frame may still be stepping the storages about to go, and the list must not
    // keep a pointer to them.
    ParticleSystemScheduling::SyncJobs();
    m_Core.RemoveFromList();
}

namespace
{
// Returns true when nothing had to change. State and scalar are repaired independently: a curve
// with state 7 and scalar 2.5 ends as a plain scalar of 2.5, while one with a valid state and a
// NaN scalar keeps its state and gets 0.
bool RepairParticleCurve(MinMaxCurve& c)
{
    bool ok = true;
    if (c.minMaxState < kMinMaxCurveScalar || c.minMaxState > kMinMaxCurveTwoScalars)
    {
        c.minMaxState = kMinMaxCurveScalar;
        ok = false;
    }
    if (!std::isfinite(c.scalar))
    {
        c.scalar = 0.0f;
        ok = false;
    }
    // The optimized forms were built from the damaged values, so they are rebuilt after a repair;
    // an intact curve keeps its forms.
    if (!ok)
        c.BuildOptimizedForms();
    return ok;
}

// Only the counts are cut, for example 12 colour keys down to 8, so that a walk over the keys
// stays inside the fixed arrays.
bool RepairParticleGradientKeys(Gradient& g)
{
    bool ok = true;
    if (g.GetNumColorKeys() > Gradient::kMaxNumKeys)
    {
        g.SetNumColorKeys(Gradient::kMaxNumKeys);
        ok = false;
    }
    if (g.GetNumAlphaKeys() > Gradient::kMaxNumKeys)
    {
        g.SetNumAlphaKeys(Gradient::kMaxNumKeys);
        ok = false;
    }
    return ok;
}

bool RepairParticleGradient(MinMaxGradient& g)
{
    bool ok = RepairParticleGradientKeys(g.maxGradient);
    // The repair stands left of && so that it runs even when the first gradient was already
    // damaged; the other way round, short-circuiting would skip it.
    ok = RepairParticleGradientKeys(g.minGradient) && ok;
    if (g.minMaxState < kMinMaxGradientColor || g.minMaxState > kMinMaxGradientTwoGradients)
    {
        g.minMaxState = kMinMaxGradientColor;
        ok = false;
    }
    return ok;
}
} // namespace

// Goes through all the values instead of stopping at the first bad one, because the caller needs
// everything repaired as well as the verdict. Transfer calls it at the end of a read, after the
// modules' own validations.
bool ParticleSystem::CheckLoadedValues()
{
    InitialModule& initial = m_Core.GetInitialModule();
    EmissionModule& emission = m_Core.GetEmissionModule();
    // The curves are listed by hand: a curve added to a module is checked on load only once it is
    // added here too. The same goes for the gradients and ranges below.
    MinMaxCurve* curves[] = {&initial.startLifetime, &initial.startSpeed, &initial.startSize, &initial.startRotation,
        &emission.rate, &sizeModule.curve, &rotationModule.curve, &uvModule.frameOverTime, &velocityModule.x,
        &velocityModule.y, &velocityModule.z, &forceModule.x, &forceModule.y, &forceModule.z, &clampVelocityModule.x,
        &clampVelocityModule.y, &clampVelocityModule.z, &clampVelocityModule.magnitude, &sizeBySpeedModule.curve,
        &rotationBySpeedModule.curve};
    MinMaxGradient* gradients[] = {&initial.startColor, &colorModule.gradient, &colorBySpeedModule.gradient};
    bool ok = true;
    for (MinMaxCurve* c : curves)
        ok = RepairParticleCurve(*c) && ok;
    for (MinMaxGradient* g : gradients)
        ok = RepairParticleGradient(*g) && ok;
    // Module values the validations cannot bring into range: a non-finite speed range would give
    // NaN sizes, colours and spins, an infinite cycle count NaN sheet frames.
    Vector2f* ranges[] = {&sizeBySpeedModule.range, &rotationBySpeedModule.range, &colorBySpeedModule.range};
    // One bad bound replaces the whole range: (2, NaN) becomes (0, 1), not (2, 1).
    for (Vector2f* r : ranges)
        if (!std::isfinite(r->x) || !std::isfinite(r->y))
        {
            *r = Vector2f(0.0f, 1.0f);
            ok = false;
        }
    if (!std::isfinite(uvModule.cycles))
    {
        uvModule.cycles = 1.0f;
        ok = false;
    }
    // Falls back to 0 rather than to the module's default of 1, so a damaged multiplier scales the
    // external forces to nothing.
    if (!std::isfinite(externalForcesModule.multiplier))
    {
        externalForcesModule.multiplier = 0.0f;
        ok = false;
    }
    return ok;
}

void ParticleSystem::PostLoad(int32_t mode)
{
    // An activation from a script's LateUpdate comes while the jobs run; the reseed below changes
    // what a job of this system reads.
    ParticleSystemScheduling::SyncJobs();
    Super::PostLoad(mode);
    m_Core.instanceID = GetInstanceID();
    // m_LoadValid starts as true and is set only by a read, so a system created in code passes.
    // The values were already repaired by then; this branch keeps the repaired system from playing
    // with settings nobody chose.
    if (!m_LoadValid)
    {
        // Nothing of a damaged system plays; the rest of the level is unaffected.
        // Named by its game object; a loose component by its class.
        const char* name = GetGameObjectPtr() != nullptr ? GetName() : GetClassStringStatic();
        ErrorStringObjectFormat(GetInstanceID(), "Particle system '%s' has damaged stored curves, gradients or module values and plays nothing.",
            name);
        m_Core.SetMaxNumParticles(0);
        m_Core.GetEmissionModule().SetEnabled(false);
    }
    // The call clears the wrong references and returns how many there were; however many slots
    // were affected, one message is logged.
    if (subModule.ClearReferencesToOtherClasses() > 0)
    {
        const char* name = GetGameObjectPtr() != nullptr ? GetName() : GetClassStringStatic();
        ErrorStringObjectFormat(GetInstanceID(),
            "Particle system '%s' names an object that is no particle system as a sub-emitter; the slot is ignored.", name);
    }
    // The seeding and the mesh binding must come before StartAfterLoad, which may start playing at
    // once.
    m_Core.GetInitialModule().Reseed(m_Core.GetReadOnlyState());
    m_Shape.BindMesh(this, m_Core.GetReadOnlyState());
    // StartAfterLoad refreshes the scene and collision inputs but not the renderer's, so they have
    // to be current before it runs.
    RefreshRendererInputs();
    StartAfterLoad(mode);
}

void ParticleSystem::StartAfterLoad(int32_t mode)
{
    // Mode 0 is a reset, not a load or an activation.
    if (mode == kPostLoadDefault || !IsActive())
        return;
    RefreshSceneInputs();
    RefreshCollisionInputs();
    // A reference into the job state, so it shows the values refreshed just above.
    const ParticleSystemEnvironment& env = m_Core.jobState.environment;
    ParticleSystemState& state = m_Core.GetState();
    // The matrix must be in place before Play, which may already need the emitter's position. It
    // carries no scale; the scale travels separately as lossyScale.
    state.localToWorld = env.transformTR;
    Matrix4x4f::InvertAffine(state.localToWorld, state.worldToLocal);
    state.maxSize = 0.0f;
    // A read sets this flag; clearing it here lets the freshly started system use the replayed
    // form if its modules support it.
    state.invalidateProcedural = false;
    if (env.worldPlaying && m_Core.GetReadOnlyState().playOnAwake)
        m_Core.Play(env, true);
    // Only a system with something to update joins the list: one that neither plays nor holds
    // particles stays out until something else starts it.
    if (m_Core.GetParticles().array_size() > 0 || state.playing)
        m_Core.AddToList();
}

// The particles are not cleared here, so StartAfterLoad can still find them on the next activation
// and put the system back in the list.
void ParticleSystem::Deactivate(int32_t mode)
{
    ParticleSystemScheduling::SyncJobs();
    m_Core.RemoveFromList();
    Super::Deactivate(mode);
}

// Without a game object or transform the last matrix and scale stay, and only the active flag
// drops to false.
void ParticleSystem::RefreshSceneInputs()
{
    ParticleSystemEnvironment& env = m_Core.jobState.environment;
    GameObject* gameObject = GetGameObjectPtr();
    env.gameObjectActive = gameObject != nullptr && gameObject->IsActive();
    if (gameObject != nullptr)
    {
        if (Transform* transform = gameObject->QueryComponent<Transform>())
        {
            env.transformTR = transform->GetLocalToWorldMatrixNoScale();
            env.lossyScale = transform->GetWorldScaleLossy();
        }
    }
    env.worldPlaying = IsWorldPlaying();
    // Without a time manager (tools, some tests) the last values stay.
    if (TimeManager* time = GetTimeManagerPtr())
    {
        env.fixedDeltaTime = time->GetFixedDeltaTime();
        env.time = time->GetCurrentTime();
    }
}

void ParticleSystem::RefreshCollisionInputs()
{
    ParticleSystemJobState& js = m_Core.jobState;
    js.collisionEnabled = collisionModule.GetEnabled();
    js.collisionType = collisionModule.type;
    js.collisionQuality = collisionModule.GetUsedQuality();
    js.collisionMessages = collisionModule.collisionMessages;
}

namespace
{
// The refresh hook, called by the scheduling with a core; the owner set in the constructor leads
// back to the component.
void RefreshParticleSystemOwner(ParticleSystemCore& core)
{
    // A core without a component keeps the inputs its user gave it.
    if (core.owner == nullptr)
        return;
    core.owner->RefreshSceneInputs();
    core.owner->RefreshCollisionInputs();
    core.owner->RefreshRendererInputs();
}

// Looks an object up without loading it; an ID whose object is gone, or now belongs to another
// class, gives null.
GameObject* LoadedGameObject(int32_t instanceID)
{
    Object* object = Object::IDToPointerNoLoad(instanceID);
    return object != nullptr && object->GetClassID() == ClassID_GameObject ? static_cast<GameObject*>(object) : nullptr;
}

// The game object of a loaded component (a body is a rigidbody or a collider); null otherwise.
GameObject* LoadedComponentGameObject(int32_t instanceID)
{
    Object* object = Object::IDToPointerNoLoad(instanceID);
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), ClassID_Component))
        return nullptr;
    return static_cast<Component*>(object)->GetGameObjectPtr();
}

// Sends one message pair per touched body, not per event: first to the system's game object, then
// to the body's.
void DeliverParticleCollisionMessages(ParticleSystemCore& core)
{
    ParticleSystem* system = core.owner;
    if (system == nullptr)
        return;
    ParticleSystemParticles& ps = core.GetParticles();
    // The list written this frame is delivered; the other one takes the next frame's events.
    const int completed = ps.currentCollisionEventList == 0 ? 0 : 1;
    // The lists swap even when no event came in, so old events do not linger. With current 0, list
    // 0 is delivered, current becomes 1 and list 1 is cleared for writing; scripts then read list
    // 1 - current, which is list 0.
    ps.currentCollisionEventList = 1 - completed;
    ps.collisionEvents[1 - completed].clear();
    const dynamic_array<ParticleCollisionEvent>& events = ps.collisionEvents[completed];
    GameObject* own = system->GetGameObjectPtr();
    if (events.empty() || own == nullptr)
        return;

    // The events of one body lie together. Handlers may destroy the system, its game object or a
    // body: the bodies are copied out first and both sides are looked up again for every message.
    std::vector<int32_t> bodies;
    // Comparing with the last entry is enough because equal bodies are adjacent: events on bodies
    // 5, 5, 9 give 5, 9.
    for (const ParticleCollisionEvent& event : events)
        if (bodies.empty() || bodies.back() != event.bodyInstanceID)
            bodies.push_back(event.bodyInstanceID);
    const int32_t ownID = own->GetInstanceID();
    for (int32_t bodyID : bodies)
    {
        // Without the system's game object nobody is left to report, so the remaining bodies are
        // dropped; a missing body below skips only its own pair.
        GameObject* self = LoadedGameObject(ownID);
        if (self == nullptr)
            return;
        GameObject* other = LoadedComponentGameObject(bodyID);
        if (other == nullptr)
            continue;
        // The ID is taken before the first message, since the pointer may dangle once a handler
        // has run.
        const int32_t otherID = other->GetInstanceID();
        MessageData toSelf;
        toSelf.SetObject(other, ClassID_GameObject);
        self->SendMessageToComponents(kOnParticleCollision, toSelf);
        self = LoadedGameObject(ownID);
        other = LoadedGameObject(otherID);
        if (self == nullptr || other == nullptr)
            continue;
        MessageData toOther;
        toOther.SetObject(self, ClassID_GameObject);
        other->SendMessageToComponents(kOnParticleCollision, toOther);
    }
}
} // namespace

void ParticleSystem::InstallSchedulingHooks()
{
    ParticleSystemScheduling::SetRefreshHook(&RefreshParticleSystemOwner);
    ParticleSystemScheduling::SetCollisionMessageHook(&DeliverParticleCollisionMessages);
}

void ParticleSystem::RegisterParticleSystemClass()
{
    RegisterClass();
}

void ParticleSystem::InitializeParticleSystemClass()
{
    ShapeModule::RegisterMeshMessageHandlers(ClassID_ParticleSystem, &ParticleSystemShapeOf);
}

void ParticleSystem::RefreshRendererInputs()
{
    ParticleSystemRendererInputs& inputs = m_Core.jobState.environment.renderer;
    // Starts from defaults so that nothing of a removed renderer survives when none is found.
    inputs = ParticleSystemRendererInputs();
    GameObject* go = GetGameObjectPtr();
    ParticleSystemRenderer* renderer =
        go != nullptr ? static_cast<ParticleSystemRenderer*>(go->QueryComponent(ClassID_ParticleSystemRenderer)) : nullptr;
    if (renderer == nullptr)
        return;
    inputs.present = true;
    inputs.registeredInScene = renderer->IsInScene();
    inputs.renderMode = renderer->GetRenderMode();
    inputs.velocityScale = renderer->GetVelocityScale();
    inputs.lengthScale = renderer->GetLengthScale();
}

void ParticleSystem::BecameVisible()
{
    // Culling reports come on the main thread; the storages must be the system's own again.
    ParticleSystemScheduling::SyncJobs();
    RefreshRendererInputs();
    // Only the renderer inputs were refreshed; transform and time are those of the last scene
    // refresh.
    m_Core.BecameVisible(m_Core.jobState.environment);
}

void ParticleSystem::BecameInvisible()
{
    ParticleSystemScheduling::SyncJobs();
    RefreshRendererInputs();
    m_Core.BecameInvisible(m_Core.jobState.environment);
}

// An existing renderer is left untouched. If adding one fails, the error is logged and the system
// simply stays without a renderer, which RefreshRendererInputs reports as absent.
void ParticleSystem::SmartReset()
{
    Super::SmartReset();
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || go->QueryComponent(ClassID_ParticleSystemRenderer) != nullptr)
        return;
    std::string error;
    Component* added = AddComponent(*go, ClassID_ParticleSystemRenderer, nullptr, &error);
    if (added != nullptr)
        static_cast<Renderer*>(added)->SetMaterial(PPtr<Material>(), 0);
    else
        LogStringFormat("%s", error.c_str());
}
