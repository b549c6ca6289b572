#pragma once
// The script calls of KavraEngine.ParticleAnimator; the particles module adds them once.
void RegisterParticleAnimatorBindings();
