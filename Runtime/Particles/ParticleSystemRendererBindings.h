#pragma once
// The script calls of KavraEngine.ParticleSystemRenderer; the particles module adds them once.
void RegisterParticleSystemRendererBindings();
