#pragma once
// The lights that reach one camera this frame, grouped, as light culling leaves them in the
// camera's culling results. The lights layer fills and reads them; the render loops see single
// records only through the lighting hooks.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"

class Light;

struct ActiveLight
{
    Light* light;
    // The light's shadow entry when it casts shadows this frame (set after light culling).
    void* shadowedLight;
    bool insideShadowDistance;
    // Has a usable screen rectangle (the scissor of its additive passes).
    bool onScreen;
    int32_t lightmapping;
    uint32_t cullingMask;
    bool crossesNearPlane;
    bool crossesFarPlane;
    AABB bounds;
    // Viewport units 0..1.
    Rectf screenRect;
    bool hasCookie;
    int32_t renderMode;
    int32_t type;
    // The per-object importance in parts, read once per light instead of once per object:
    // importance = base * (attenuated ? range² / (range² + 25 d²) : 1) + bias. The light choice
    // reads them as two 16-byte rows: position and range², then base, bias and the flag.
    Vector3f importancePosition;
    float importanceRange2;
    float importanceBase;
    float importanceBias;
    bool importanceAttenuated;
    // Made in an off-screen group: a vertex or spherical-harmonics light only.
    bool offScreenGroup;
    float visibilityFade;
};

enum ActiveLightGroup
{
    kActiveDirectional = 0,
    kActiveOnScreenSpot = 1,
    kActiveOnScreenPoint = 2,
    kActiveOffScreenSpot = 3,
    kActiveOffScreenPoint = 4,
    kActiveLightGroupCount = 5
};

// Records in group order: the main directional light (when there is one), the other directional
// lights, on-screen spot, on-screen point, off-screen spot, off-screen point.
struct ActiveLights
{
    dynamic_array<ActiveLight> lights{kMemTempAlloc};
    bool hasMainLight = false;
    int32_t counts[kActiveLightGroupCount] = {};

    void Clear()
    {
        lights.clear();
        hasMainLight = false;
        for (int32_t& c : counts)
            c = 0;
    }
    // The index of the first record of a group.
    int32_t GroupStart(int group) const
    {
        int32_t start = 0;
        for (int g = 0; g < group; ++g)
            start += counts[g];
        return start;
    }
};
