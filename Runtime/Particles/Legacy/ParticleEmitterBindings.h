#pragma once
// The script calls of KavraEngine.ParticleEmitter; the particles module adds them once.
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector3f.h"

// The argument record of Emit3, as the managed side lays it out: angles in degrees.
struct LegacyEmitArguments
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBAf color;
    float rotation;
    float angularVelocity;
};
static_assert(sizeof(LegacyEmitArguments) == 56, "the emit argument record is 14 floats");

void RegisterParticleEmitterBindings();
