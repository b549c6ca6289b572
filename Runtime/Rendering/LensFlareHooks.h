#pragma once
// What a camera needs of the lens flares, which live in a higher layer: it fills the hook when its
// module registers; until then cameras draw no flares.
struct LensFlareHooks
{
    // Fades and draws the flares for the render manager's current camera.
    void (*renderFlares)() = nullptr;
    // A camera going away (its instance ID already unregistered) drops its fade list.
    void (*cameraDestroyed)() = nullptr;
};

LensFlareHooks& GetLensFlareHooks();
