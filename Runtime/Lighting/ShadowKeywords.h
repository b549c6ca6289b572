#pragma once
// The global shader keywords that choose a receiver's shadow variant, the device test of whether
// shadows are possible at all, and whether soft shadows are on.
#include <cstdint>

// Registers the shadow keywords and the property names shadow maps set; once at start-up.
void InitializeShadowKeywords();

// "SHADOWS_OFF" on, the other six off.
void SetNoShadowsKeywords();
// The keywords for one light (types as the light's, shadow type 0 none, 1 hard, 2 soft).
void SetShadowsKeywords(int32_t lightType, int32_t shadowType, bool screenSpace, bool softAllowed);

bool CheckPlatformSupportsShadows();
// The quality level allows soft shadows at a non-zero distance and the device does not refuse them.
bool GetSoftShadowsEnabled();
