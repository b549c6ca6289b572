#pragma once
// What a camera needs of the lens flares, which live in a higher layer: it fills the hook when its
// module registers; until then cameras draw no flares.
struct LensFlareHooks
{
    // Fades and draws the flares for the render manager's current camera.
    void (*renderFlares)() = nullptr;
};

LensFlareHooks& GetLensFlareHooks();
