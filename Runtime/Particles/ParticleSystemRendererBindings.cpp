// KavraEngine.ParticleSystemRenderer: plain fields read and stored as given (no limits, no job
// wait: the jobs never read the renderer). A null or destroyed self raises NullReferenceException
// and changes nothing. Only the first mesh is reachable; setting it recaches the meshes.
#include "Runtime/Particles/ParticleSystemRendererBindings.h"

#include <cstdint>

#include <mono/metadata/object.h>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Each call below gets its renderer here, so the check of self sits in one place. The dereference
// relies on ResolveScriptSelf raising the exception instead of returning null.
ParticleSystemRenderer& SystemRendererSelf(MonoObject* self)
{
    return *ResolveScriptSelf<ParticleSystemRenderer>(self);
}

int32_t ParticleSystemRenderer_get_renderMode(MonoObject* self) { return SystemRendererSelf(self).GetRenderMode(); }
// The mode is a plain integer: 7 is stored although RenderMode ends at 4. Switching to mesh mode
// needs no recache, because CacheMeshes works independently of the mode.
void ParticleSystemRenderer_set_renderMode(MonoObject* self, int32_t mode) { SystemRendererSelf(self).SetRenderMode(mode); }
float ParticleSystemRenderer_get_lengthScale(MonoObject* self) { return SystemRendererSelf(self).GetLengthScale(); }
void ParticleSystemRenderer_set_lengthScale(MonoObject* self, float value) { SystemRendererSelf(self).SetLengthScale(value); }
float ParticleSystemRenderer_get_velocityScale(MonoObject* self) { return SystemRendererSelf(self).GetVelocityScale(); }
void ParticleSystemRenderer_set_velocityScale(MonoObject* self, float value) { SystemRendererSelf(self).SetVelocityScale(value); }
float ParticleSystemRenderer_get_cameraVelocityScale(MonoObject* self) { return SystemRendererSelf(self).GetCameraVelocityScale(); }
void ParticleSystemRenderer_set_cameraVelocityScale(MonoObject* self, float value)
{
    SystemRendererSelf(self).SetCameraVelocityScale(value);
}
float ParticleSystemRenderer_get_maxParticleSize(MonoObject* self) { return SystemRendererSelf(self).GetMaxParticleSize(); }
// A negative size or NaN stays in the field until CheckConsistency turns it into 0.
void ParticleSystemRenderer_set_maxParticleSize(MonoObject* self, float value) { SystemRendererSelf(self).SetMaxParticleSize(value); }

MonoObject* ParticleSystemRenderer_get_mesh(MonoObject* self)
{
    // Reads the stored reference, not the packed cache, so a mesh that CacheMeshes skipped, such
    // as one with two sub-meshes, is still returned to the script.
    return GetScriptingWrapperForPPtr(SystemRendererSelf(self).GetMesh(0));
}

void ParticleSystemRenderer_set_mesh(MonoObject* self, MonoObject* mesh)
{
    // Resolved before the mesh argument is looked at, so a bad self raises before anything is
    // stored.
    ParticleSystemRenderer& renderer = SystemRendererSelf(self);
    // A null mesh becomes instance ID 0, an empty reference, which leaves slot 0 without a cached
    // mesh.
    renderer.SetMesh(0, PPtr<Mesh>(mesh != nullptr ? GetInstanceIDFromManagedWrapper(mesh) : 0));
}

// One name yields both the script-side string and the C++ function, so the function must be called
// ParticleSystemRenderer_ plus that name. The cast to const void* drops the signature: the
// compiler cannot check parameters against the script declaration.
#define KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(NAME) \
    {"KavraEngine.ParticleSystemRenderer::" #NAME, (const void*)&ParticleSystemRenderer_##NAME}
const InternalCallEntry kParticleSystemRendererBindings[] = {
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(get_renderMode),
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(set_renderMode),
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(get_lengthScale),
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(set_lengthScale),
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(get_velocityScale),
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(set_velocityScale),
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(get_cameraVelocityScale),
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(set_cameraVelocityScale),
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(get_maxParticleSize),
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(set_maxParticleSize),
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(get_mesh),
    KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY(set_mesh),
};
#undef KAVRA_PARTICLE_SYSTEM_RENDERER_ENTRY
} // namespace

void RegisterParticleSystemRendererBindings()
{
    // The count comes from the array itself, now 12 entries, so a new row needs no change here.
    RegisterInternalCallTable(kParticleSystemRendererBindings,
                              (int)(sizeof(kParticleSystemRendererBindings) / sizeof(kParticleSystemRendererBindings[0])));
}
