#pragma once
// The script calls of KavraEngine.ParticleSystem; the particles module adds them once.
struct ParticleSystemEnvironment;
class ParticleSystem;

void RegisterParticleSystemBindings();

// The system's playback environment brought up to date from its game object (activity, the
// transform's translate-rotate matrix and lossy scale), the world-is-playing flag and the time
// manager (fixed step, current time); the renderer inputs stay as the frame refresh left them.
// Stored in the system's jobState.environment, which is returned.
ParticleSystemEnvironment& RefreshParticleSystemEnvironment(ParticleSystem& system);
