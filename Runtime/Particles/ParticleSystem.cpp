#include "Runtime/Particles/ParticleSystem.h"

#include <cmath>
#include <string>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"

KAVRA_IMPLEMENT_SERIALIZE(ParticleSystem)

namespace
{
ShapeModule* ParticleSystemShapeOf(Object& owner)
{
    return &static_cast<ParticleSystem&>(owner).GetShapeModule();
}
} // namespace

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
}

namespace
{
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
    if (!ok)
        c.BuildOptimizedForms();
    return ok;
}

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
    ok = RepairParticleGradientKeys(g.minGradient) && ok;
    if (g.minMaxState < kMinMaxGradientColor || g.minMaxState > kMinMaxGradientTwoGradients)
    {
        g.minMaxState = kMinMaxGradientColor;
        ok = false;
    }
    return ok;
}
} // namespace

bool ParticleSystem::CheckLoadedValues()
{
    InitialModule& initial = m_Core.GetInitialModule();
    EmissionModule& emission = m_Core.GetEmissionModule();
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
    return ok;
}

void ParticleSystem::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    m_Core.instanceID = GetInstanceID();
    if (!m_LoadValid)
    {
        // Nothing of a damaged system plays; the rest of the level is unaffected.
        // Named by its game object; a loose component by its class.
        const char* name = GetGameObjectPtr() != nullptr ? GetName() : GetClassStringStatic();
        ErrorStringObjectFormat(GetInstanceID(), "Particle system '%s' has damaged stored curves or gradients and plays nothing.",
            name);
        m_Core.SetMaxNumParticles(0);
        m_Core.GetEmissionModule().SetEnabled(false);
    }
    m_Core.GetInitialModule().Reseed(m_Core.GetReadOnlyState());
    m_Shape.BindMesh(this, m_Core.GetReadOnlyState());
    RefreshRendererInputs();
}

void ParticleSystem::RegisterParticleSystemClass()
{
    RegisterClass();
    ShapeModule::RegisterMeshMessageHandlers(ClassID_ParticleSystem, &ParticleSystemShapeOf);
}

void ParticleSystem::RefreshRendererInputs()
{
    ParticleSystemRendererInputs& inputs = m_Core.jobState.environment.renderer;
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
    m_Core.BecameVisible(m_Core.jobState.environment);
}

void ParticleSystem::BecameInvisible()
{
    ParticleSystemScheduling::SyncJobs();
    RefreshRendererInputs();
    m_Core.BecameInvisible(m_Core.jobState.environment);
}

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
