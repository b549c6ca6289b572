#pragma once
// The script calls of KavraEngine.ParticleRenderer; the particles module adds them once.
void RegisterParticleRendererBindings();
