#pragma once
// One particle system without the engine around it: settings, run-time state, both storages and
// the modules, with the per-frame update and the playback operations. The component wraps it and
// supplies what comes from the scene (transform, renderer, time manager) as inputs.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Particles/Modules/EmissionModule.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

class ShapeModule;
class SizeModule;
class RotationModule;
class ColorModule;
class UVModule;
class VelocityModule;
class ForceModule;
class ExternalForcesModule;
class ClampVelocityModule;
class SizeBySpeedModule;
class RotationBySpeedModule;
class ColorBySpeedModule;

// The optional per-particle modules the core calls (each only when present and enabled); the
// component owns them and sets this once.
struct ParticleSystemModules
{
    SizeModule* size = nullptr;
    RotationModule* rotation = nullptr;
    ColorModule* color = nullptr;
    UVModule* uv = nullptr;
    VelocityModule* velocity = nullptr;
    ForceModule* force = nullptr;
    ExternalForcesModule* externalForces = nullptr;
    ClampVelocityModule* clampVelocity = nullptr;
    SizeBySpeedModule* sizeBySpeed = nullptr;
    RotationBySpeedModule* rotationBySpeed = nullptr;
    ColorBySpeedModule* colorBySpeed = nullptr;
};
class CollisionModule;
class SubModule;

// What the system's renderer tells the core; absent counts as not stretched.
struct ParticleSystemRendererInputs
{
    bool present = false;
    bool registeredInScene = false;
    int32_t renderMode = 0; // 1 stretched, 4 mesh
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
};

// The scene and the clock, as the owner sees them when it calls in.
struct ParticleSystemEnvironment
{
    Matrix4x4f transformTR; // translate-rotate of the emitter, no scale
    Vector3f lossyScale{1.0f, 1.0f, 1.0f};
    bool gameObjectActive = true;
    bool worldPlaying = true;
    float fixedDeltaTime = 0.02f;
    double time = 0.0; // the time manager's time
    ParticleSystemRendererInputs renderer;

    ParticleSystemEnvironment() { transformTR.SetIdentity(); }
};

struct ParticleRenderValues
{
    ColorRGBA32* colors = nullptr;
    float* sizes = nullptr;
    // May be absent; when the sheet module is on and it is, ComputeRenderValues allocates it
    // (kMemTempAlloc, capacity floats) and the caller frees it with FreeWithLabel.
    float* sheetFrames = nullptr;
    size_t capacity = 0;
};

// Per-system inputs and bookkeeping of the frame scheduling (ParticleSystemScheduling.h). The owner
// keeps the environment and the collision settings current; the scheduler owns the rest.
struct ParticleSystemJobState
{
    ParticleSystemEnvironment environment;
    bool collisionEnabled = false;
    int32_t collisionType = 0; // 1 world collision
    int32_t collisionQuality = 0;
    bool collisionMessages = false;
    float jobDeltaTime = 0.0f;
    int32_t lastCollisionQuality = 0;
    int32_t collisionQualityInterval = 0;
    int32_t collisionQualityCountdown = 0;
    int32_t rayBudget = 0;
};

class ParticleSystemCore
{
public:
    static constexpr float kMaxStep = 0.03f;
    static constexpr float kMinStep = 0.00001f;
    static constexpr float kFrameThreshold = 0.0001f;
    static constexpr uint32_t kStartSpeedRandomOffset = 0x96AA4DE3u;
    static constexpr float kSizeMargin = 0.71f;
    static constexpr float kPrewarmGuard = 0.0001f;

    ParticleSystemCore();
    ~ParticleSystemCore();
    ParticleSystemCore(const ParticleSystemCore&) = delete;
    ParticleSystemCore& operator=(const ParticleSystemCore&) = delete;

    // Per-frame update (main thread, worker, main thread).
    void PrepareForUpdate(const ParticleSystemEnvironment& env, float frameDelta, bool fixedStep);
    void Update(float frameDelta, bool fixedStep, bool procedural, int32_t rayBudget);
    void FinishUpdate();
    void UpdateBounds();

    // Building blocks reused by sub-emission and script emission.
    void StartParticles(ParticleSystemEmissionState& emission, const Vector3f& emitterVelocity, const Matrix4x4f& emissionMatrix,
        size_t first, float dt, float emissionTime, uint32_t rateCount, uint32_t stepOffset);
    void SimulateStep(size_t first, float dt);

    // Playback.
    void Play(const ParticleSystemEnvironment& env, bool autoPrewarm);
    void Stop();
    void Pause();
    void Clear(bool updateBounds);
    void Simulate(const ParticleSystemEnvironment& env, float t, bool restart);
    bool IsAlive() const;
    bool IsPlaying() const { return m_State.playing; }
    bool IsStopped() const { return !m_State.playing && m_State.needRestart; }
    bool IsPaused() const { return !m_State.playing && !m_State.needRestart; }

    // Script emission and particle access.
    void Emit(const ParticleSystemEnvironment& env, int32_t count);
    void EmitParticle(const ParticleSystemEnvironment& env, const ScriptParticle& particle);
    void SetParticles(const ScriptParticle* records, size_t n);
    size_t GetParticles(ScriptParticle* records, size_t n);
    // Scripts can pass a negative cap; it is kept as 0, as loading does.
    void SetMaxNumParticles(int32_t value) { m_Initial.maxNumParticles = value > 0 ? value : 0; }
    uint32_t GetParticleCap() const { return m_Initial.maxNumParticles > 0 ? (uint32_t)m_Initial.maxNumParticles : 0u; }

    // Sub-emitters (ParticleSystemSubEmission.cpp). The preparation gives the storages their
    // birth carries, snapshots the sub-emitters and sizes this frame's queue; the finish plays the
    // queue and frees both.
    void PrepareSubEmissions(float frameDelta, bool fixedStep);
    int BuildSubEmitterSnapshots();
    uint32_t EstimateMaxEmissions(float frameDelta, bool fixedStep);
    void PlaybackSubEmissions();
    void ReleaseSubEmissions();
    // Around kills outside the update (scripts' particles): the death sub-emitters get snapshots
    // and receive at once. The state before is kept and restored.
    bool BeginImmediateSubEmissions();
    void EndImmediateSubEmissions(bool begun);
    // Emits one record into this system (as a sub-emitter): into the staging storage with the flag,
    // else straight into the particles. env is this system's own scene.
    void EmitSubEmission(const SubEmitterEmitRecord& record, bool staging, const ParticleSystemEnvironment& env);
    // x plus the longest chain of sub-emitter lifetimes below this system; a chain that comes
    // back to a system already on it ends there.
    float GetMaxSubEmitterLifetime(float x) const;
    // The sub-emitter module (owned by the component); null: no sub-emitters.
    void SetSubModule(SubModule* sub) { m_Sub = sub; }
    SubModule* GetSubModule() const { return m_Sub; }
    bool SubEmittersEnabled() const;

    // Procedural mode.
    bool CheckSupportsProcedural();
    void UpdateProcedural();
    bool ComputePrewarmStart(float& outPrewarmTime, float t, float fixedDeltaTime);
    bool CanUseProcedural() const;

    // Suspension while invisible.
    void Cull(const ParticleSystemEnvironment& env);
    void BecameInvisible(const ParticleSystemEnvironment& env);
    void BecameVisible(const ParticleSystemEnvironment& env);

    // For the renderer, after the update has finished.
    void GetNumTiles(int& tilesX, int& tilesY) const;
    void ComputeRenderValues(const ParticleSystemParticles& ps, ParticleRenderValues& values, size_t first, size_t end) const;

    // The process-wide list of systems that are updated every frame.
    static dynamic_array<ParticleSystemCore*>& GetActiveSystems();
    void AddToList();
    void RemoveFromList();
    bool IsInList() const { return m_ListIndex != -1; }
    // Counts every addition to and removal from the list (walks that call out detect changes).
    static uint32_t GetListChangeCount();

    ParticleSystemParticles& GetParticles() { return m_Particles; }
    ParticleSystemParticles& GetStagingParticles() { return m_ParticlesStaging; }
    ParticleSystemReadOnlyState& GetReadOnlyState() { return m_ReadOnlyState; }
    ParticleSystemState& GetState() { return m_State; }
    InitialModule& GetInitialModule() { return m_Initial; }
    EmissionModule& GetEmissionModule() { return m_Emission; }

    // The shape module that places new particles (placement and bounds); null: every particle
    // starts where the initial module puts it. It must outlive the core's use of it.
    void SetShapeModule(ShapeModule* shape) { m_Shape = shape; }
    ShapeModule* GetShapeModule() const { return m_Shape; }
    // The other modules, owned by the caller like the shape module.
    void SetModules(const ParticleSystemModules& modules) { m_Modules = modules; }
    const ParticleSystemModules& GetModules() const { return m_Modules; }
    // The collision module run after each step's integration; null: nothing collides. It must
    // outlive the core's use of it.
    void SetCollisionModule(CollisionModule* collision) { m_Collision = collision; }
    CollisionModule* GetCollisionModule() const { return m_Collision; }

    int32_t instanceID = 0; // named in log messages
    // The component the core lives in (set by it); null for a core on its own.
    ParticleSystem* owner = nullptr;
    int32_t steppedCount = 0; // simulation steps run so far (diagnostics)
    ParticleSystemJobState jobState;

private:
    void UpdateSteps(float dt, bool procedural);
    // gravity: the initial module's GetGravity, taken once per step or batch of new particles.
    void UpdateModules(size_t first, size_t end, float dt, const Vector3f& gravity);
    // The replay needs every enabled per-particle module to have a closed form.
    bool ModulesSupportProcedural() const;
    bool CollisionEnabled() const;
    void Integrate(size_t first, float dt);
    // Grows the storage by up to total (never past the cap; a cap below the count truncates);
    // returns the first new index.
    size_t GrowForEmission(uint32_t total);
    void EmptyStorages();
    bool UsesStretchedRenderer() const { return m_Renderer.present && m_Renderer.renderMode == 1; }
    Matrix4x4f EmissionMatrix() const;

    ParticleSystemParticles m_Particles;
    ParticleSystemParticles m_ParticlesStaging;
    ParticleSystemReadOnlyState m_ReadOnlyState;
    ParticleSystemState m_State;
    InitialModule m_Initial;
    EmissionModule m_Emission;
    ParticleSystemRendererInputs m_Renderer;
    ShapeModule* m_Shape = nullptr;
    ParticleSystemModules m_Modules;
    CollisionModule* m_Collision = nullptr;
    SubModule* m_Sub = nullptr;
    bool m_SavedRecordSubEmissions = false;
    float m_FixedDeltaTime = 0.02f;
    int32_t m_ListIndex = -1;
};
