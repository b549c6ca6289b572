// KavraEngine.ParticleRenderer: a null or destroyed self raises NullReferenceException and changes
// nothing. The tile counts and cycles go through the renderer's setters (their limits and the tile
// list they rebuild); the tile list is copied both ways.
#include "Runtime/Particles/Legacy/ParticleRendererBindings.h"

#include <cstdint>
#include <cstring>

#include <mono/metadata/object.h>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"

namespace
{
// The dereference has no test of its own: it relies on ResolveScriptSelf raising for a null or
// destroyed self before it returns, so a wrapper built on Self does not reach the accessor in that
// case.
ParticleRenderer& Self(MonoObject* self)
{
    return *ResolveScriptSelf<ParticleRenderer>(self);
}

int32_t ParticleRenderer_get_particleRenderMode(MonoObject* self) { return Self(self).GetRenderMode(); }
// The mode is stored as given, with no check against the RenderMode values; the float setters down
// to maxParticleSize store their argument untouched in the same way.
void ParticleRenderer_set_particleRenderMode(MonoObject* self, int32_t mode) { Self(self).SetRenderMode(mode); }
float ParticleRenderer_get_lengthScale(MonoObject* self) { return Self(self).GetLengthScale(); }
void ParticleRenderer_set_lengthScale(MonoObject* self, float value) { Self(self).SetLengthScale(value); }
float ParticleRenderer_get_velocityScale(MonoObject* self) { return Self(self).GetVelocityScale(); }
void ParticleRenderer_set_velocityScale(MonoObject* self, float value) { Self(self).SetVelocityScale(value); }
float ParticleRenderer_get_cameraVelocityScale(MonoObject* self) { return Self(self).GetCameraVelocityScale(); }
void ParticleRenderer_set_cameraVelocityScale(MonoObject* self, float value) { Self(self).SetCameraVelocityScale(value); }
float ParticleRenderer_get_maxParticleSize(MonoObject* self) { return Self(self).GetMaxParticleSize(); }
void ParticleRenderer_set_maxParticleSize(MonoObject* self, float value) { Self(self).SetMaxParticleSize(value); }
int32_t ParticleRenderer_get_uvAnimationXTile(MonoObject* self) { return Self(self).GetUVAnimationXTile(); }
// A changed count rebuilds the tile list, so rectangles a script assigned through uvTiles give way
// to the grid's. With y Tile at 2, setting 4 gives 4 x 2 = 8 rectangles.
void ParticleRenderer_set_uvAnimationXTile(MonoObject* self, int32_t tiles) { Self(self).SetUVAnimationXTile(tiles); }
int32_t ParticleRenderer_get_uvAnimationYTile(MonoObject* self) { return Self(self).GetUVAnimationYTile(); }
void ParticleRenderer_set_uvAnimationYTile(MonoObject* self, int32_t tiles) { Self(self).SetUVAnimationYTile(tiles); }
float ParticleRenderer_get_uvAnimationCycles(MonoObject* self) { return Self(self).GetUVAnimationCycles(); }
// The setter stores a negative value as 0, so a script that writes -2 reads back 0.
void ParticleRenderer_set_uvAnimationCycles(MonoObject* self, float cycles) { Self(self).SetUVAnimationCycles(cycles); }

// Each call asks for a new managed array, so changing an element of it does nothing to the
// renderer until the script assigns the array back.
MonoArray* ParticleRenderer_get_uvTiles(MonoObject* self)
{
    const dynamic_array<Rectf>& tiles = Self(self).GetUVTiles();
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoArray* array = CreateScriptingArray(common != nullptr ? common->rect : nullptr, (int32_t)tiles.size());
    // The block copy needs the managed elements to be laid out exactly as Rectf; it is skipped
    // when no array was made or the list is empty.
    if (array != nullptr && !tiles.empty())
        memcpy(GetScriptingArrayElements<Rectf>(array), tiles.data(), tiles.size() * sizeof(Rectf));
    return array;
}

void ParticleRenderer_set_uvTiles(MonoObject* self, MonoArray* tiles)
{
    // The array is checked before the renderer is looked up.
    RaiseIfNull(tiles);
    // SetUVTiles copies the rectangles, so the renderer keeps no pointer into memory the garbage
    // collector owns. An array of kMaxUVTiles elements or more leaves the list empty, not cut
    // short.
    Self(self).SetUVTiles(GetScriptingArrayElements<Rectf>(tiles), GetScriptingArrayLength(tiles));
}

// One NAME yields both the script-side string and the C++ function, so a wrapper must be called
// ParticleRenderer_ plus the accessor's script name. The cast drops the signature: the compiler
// cannot notice parameters that differ from the managed declaration.
#define KAVRA_PARTICLE_RENDERER_ENTRY(NAME) \
    {"KavraEngine.ParticleRenderer::" #NAME, (const void*)&ParticleRenderer_##NAME}
// A new accessor needs a wrapper above and an entry here.
const InternalCallEntry kParticleRendererBindings[] = {
    KAVRA_PARTICLE_RENDERER_ENTRY(get_particleRenderMode),
    KAVRA_PARTICLE_RENDERER_ENTRY(set_particleRenderMode),
    KAVRA_PARTICLE_RENDERER_ENTRY(get_lengthScale),
    KAVRA_PARTICLE_RENDERER_ENTRY(set_lengthScale),
    KAVRA_PARTICLE_RENDERER_ENTRY(get_velocityScale),
    KAVRA_PARTICLE_RENDERER_ENTRY(set_velocityScale),
    KAVRA_PARTICLE_RENDERER_ENTRY(get_cameraVelocityScale),
    KAVRA_PARTICLE_RENDERER_ENTRY(set_cameraVelocityScale),
    KAVRA_PARTICLE_RENDERER_ENTRY(get_maxParticleSize),
    KAVRA_PARTICLE_RENDERER_ENTRY(set_maxParticleSize),
    KAVRA_PARTICLE_RENDERER_ENTRY(get_uvAnimationXTile),
    KAVRA_PARTICLE_RENDERER_ENTRY(set_uvAnimationXTile),
    KAVRA_PARTICLE_RENDERER_ENTRY(get_uvAnimationYTile),
    KAVRA_PARTICLE_RENDERER_ENTRY(set_uvAnimationYTile),
    KAVRA_PARTICLE_RENDERER_ENTRY(get_uvAnimationCycles),
    KAVRA_PARTICLE_RENDERER_ENTRY(set_uvAnimationCycles),
    KAVRA_PARTICLE_RENDERER_ENTRY(get_uvTiles),
    KAVRA_PARTICLE_RENDERER_ENTRY(set_uvTiles),
};
#undef KAVRA_PARTICLE_RENDERER_ENTRY
} // namespace

void RegisterParticleRendererBindings()
{
    RegisterInternalCallTable(kParticleRendererBindings,
                              (int)(sizeof(kParticleRendererBindings) / sizeof(kParticleRendererBindings[0])));
}
