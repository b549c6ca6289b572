#pragma once
// Whether the project renders in gamma or linear colour space.
#include <cstdint>

enum ColorSpace : int32_t
{
    kUninitializedColorSpace = -1, // no player settings yet
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// The player settings' answer (their validated colour space). The player core installs it once
// the global managers are loaded and removes it (null) when they go; without it there are no
// player settings.
using ValidatedColorSpaceQuery = int32_t (*)();
void SetValidatedColorSpaceQuery(ValidatedColorSpaceQuery query);

// -1 without player settings, else their validated colour space (0 gamma, 1 linear). Lock-free;
// any thread may ask.
int32_t GetActiveColorSpace();

// The validation the player settings apply: linear only where the graphics device supports sRGB
// frame buffers.
inline int32_t ValidateColorSpace(int32_t requested, bool deviceSupportsSRGB)
{
    return deviceSupportsSRGB ? requested : kGammaColorSpace;
}

// The sRGB transfer curve for one channel. Values above 1 (HDR colours) follow the plain power
// curve instead of the piecewise one, so they convert back without a jump.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);
