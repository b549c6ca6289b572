#pragma once
// The script calls of KavraEngine.ParticleSystem; the particles module adds them once.
struct ParticleSystemEnvironment;
class ParticleSystem;

void RegisterParticleSystemBindings();

// The system's playback environment (scene, clock and renderer inputs) brought up to date, as the
// frame refresh does; stored in the system's jobState.environment, which is returned.
ParticleSystemEnvironment& RefreshParticleSystemEnvironment(ParticleSystem& system);
