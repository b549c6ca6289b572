#pragma once
// The lights layer's answers to the deferred-lighting loop: what its light pass reads of a light,
// the light keyword, the culling masks of the enabled lights and the level's light probes.
struct RenderLoopLightingHooks;

void InstallDeferredLightHooks(RenderLoopLightingHooks& hooks);
