#include "Runtime/Particles/ParticleSystem.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Objects/Transform.h"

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

void ParticleSystem::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    m_Core.instanceID = GetInstanceID();
    m_Core.GetInitialModule().Reseed(m_Core.GetReadOnlyState());
    m_Shape.BindMesh(this, m_Core.GetReadOnlyState());
}

void ParticleSystem::RegisterParticleSystemClass()
{
    RegisterClass();
    ShapeModule::RegisterMeshMessageHandlers(ClassID_ParticleSystem, &ParticleSystemShapeOf);
}
